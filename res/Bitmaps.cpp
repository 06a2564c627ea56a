// The program's bitmap resources and the calls that find them. The bitmaps are drawn by this code the first time one is asked for: panels, buttons in
// their states, page arrows and the cover placeholder, as 24-bit bottom-up DIBs of the sizes the
// windows lay them out at; the reader's controls are drawn in ControlBitmaps.cpp. The pictures
// are the project's own simple designs.
#include "platform/Resource.h"

#include "platform/Errors.h"
#include "platform/Handle.h"
#include "platform/graphics/Bitmap.h"
#include "res/ControlBitmaps.h"
#include "res/ShelfBitmaps.h"
#include "res/ShelfWindowBitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace {

enum class Look {
    Panel, // a vertical gradient with a light top edge and a dark bottom edge
    Button, // a rounded button face
    ArrowLeft, // a page arrow on white
    ArrowRight,
    Cover, // a paper page with a frame and a closed book drawn in the middle
    Splash, // the start-up picture: an open book on a dark gradient with a light frame
    Gutter, // the fold between two pages: paper shading into a shadow in the middle
    Scrap, // the scrap button: a rounded face with a page and a paper clip on it
};

struct Colour {
    int r, g, b;
};

struct Design {
    UINT id;
    int width;
    int height;
    Look look;
    Colour base;
};

// Sizes as the windows place them; colours tell states apart (normal, hover or selected,
// pressed, focused, disabled).
constexpr Colour kSlate{60, 72, 92};
constexpr Colour kNormal{88, 112, 150};
constexpr Colour kHover{120, 150, 196};
constexpr Colour kPressed{52, 70, 104};
constexpr Colour kFocused{96, 128, 176};
constexpr Colour kDisabled{150, 150, 150};
constexpr Colour kPaper{246, 242, 230};

constexpr Design kDesigns[] = {
    {264, 877, 83, Look::Panel, kSlate},      {327, 169, 46, Look::Button, kPressed},
    {328, 169, 46, Look::Button, kFocused},   {329, 169, 46, Look::Button, kNormal},
    {330, 600, 56, Look::Panel, kSlate},      {331, 17, 24, Look::ArrowLeft, kNormal},
    {332, 17, 24, Look::ArrowRight, kNormal}, {335, 600, 56, Look::Panel, kNormal},
    {342, 187, 30, Look::Button, kHover},     {343, 187, 30, Look::Button, kFocused},
    {344, 187, 30, Look::Button, kNormal},    {350, 300, 400, Look::Cover, kPaper},
    {367, 55, 55, Look::Scrap, kDisabled},    {368, 55, 55, Look::Scrap, kPressed},
    {369, 55, 55, Look::Scrap, kNormal},      {370, 55, 55, Look::Scrap, kFocused},
    {375, 55, 55, Look::Scrap, kHover},       {361, 400, 240, Look::Splash, kSlate},
    {388, 11, 800, Look::Gutter, kPaper},
};

Colour Mix(Colour a, Colour b, double t)
{
    auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return Colour{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Colour Lighter(Colour c, double t) { return Mix(c, Colour{255, 255, 255}, t); }
Colour Darker(Colour c, double t) { return Mix(c, Colour{0, 0, 0}, t); }

// Inside a rectangle with rounded corners of radius r (pixel centres).
bool InRounded(int x, int y, int w, int h, double r)
{
    double cx = std::clamp(x + 0.5, r, w - r);
    double cy = std::clamp(y + 0.5, r, h - r);
    double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    return dx * dx + dy * dy <= r * r;
}

// A rounded button face with its rim, lighter at the top.
Colour ButtonFace(const Design& d, int x, int y)
{
    const int w = d.width, h = d.height;
    const double fy = h > 1 ? static_cast<double>(y) / (h - 1) : 0;
    const Colour white{255, 255, 255};
    double radius = std::min(w, h) * 0.25;
    if (!InRounded(x, y, w, h, radius))
        return white;
    if (!InRounded(x - 1, y - 1, w - 2, h - 2, radius - 1) || x == 0 || y == 0 || x == w - 1 || y == h - 1)
        return Darker(d.base, 0.35); // rim
    return Mix(Lighter(d.base, 0.35), d.base, fy);
}

// Colour of pixel (x, y), y from the top.
Colour PixelOf(const Design& d, int x, int y)
{
    const int w = d.width, h = d.height;
    const double fy = h > 1 ? static_cast<double>(y) / (h - 1) : 0;
    switch (d.look) {
    case Look::Panel:
        if (y == 0)
            return Lighter(d.base, 0.45);
        if (y == h - 1)
            return Darker(d.base, 0.45);
        return Mix(Lighter(d.base, 0.2), Darker(d.base, 0.2), fy);
    case Look::Button:
        return ButtonFace(d, x, y);
    case Look::Scrap: {
        // A page with lines of text and a folded corner, a clip over its top edge.
        const Colour ink = Darker(d.base, 0.55);
        const int left = w * 3 / 10, right = w * 7 / 10, top = h / 4, bottom = h * 4 / 5, fold = w / 9;
        if (x >= left && x <= right && y >= top && y <= bottom) {
            if (x - left + y - top < fold)
                return ButtonFace(d, x, y); // the cut corner shows the face
            if (x == left || x == right || y == top || y == bottom || x - left + y - top == fold)
                return ink;
            if (x > left + 3 && x < right - 3 && y > top + fold && (y - top) % 6 == 0)
                return Lighter(ink, 0.3);
            return Colour{255, 255, 255};
        }
        const int clip = right - w / 8;
        // Outside the rounded face the reader's grey desk shows, as the button stands on it.
        if (!InRounded(x, y, w, h, std::min(w, h) * 0.25))
            return Colour{0x70, 0x70, 0x78};
        if (y >= top - h / 10 && y <= top + h / 6 && (x == clip || x == clip + 3))
            return ink;
        if ((y == top - h / 10 || y == top + h / 6) && x >= clip && x <= clip + 3)
            return ink;
        return ButtonFace(d, x, y);
    }
    case Look::ArrowLeft:
    case Look::ArrowRight: {
        // A triangle pointing out of the page, centred.
        double u = (x + 0.5) / w, v = (y + 0.5) / h;
        double along = d.look == Look::ArrowLeft ? 1.0 - u : u; // 0 at the base, 1 at the tip
        double half = 0.4 * (1.0 - along);
        bool inside = along >= 0.15 && along <= 0.85 && std::abs(v - 0.5) <= half;
        return inside ? d.base : Colour{255, 255, 255};
    }
    case Look::Cover: {
        int margin = w / 12;
        if (x < margin / 2 || y < margin / 2 || x >= w - margin / 2 || y >= h - margin / 2)
            return Darker(d.base, 0.08);
        if (x == margin || y == margin || x == w - 1 - margin || y == h - 1 - margin)
            return Darker(d.base, 0.4);
        // The book: a rectangle with a spine on its right (books open to the left).
        int bx0 = w * 3 / 10, bx1 = w * 7 / 10, by0 = h * 3 / 10, by1 = h * 7 / 10;
        if (x >= bx0 && x < bx1 && y >= by0 && y < by1)
            return x >= bx1 - w / 20 ? Darker(kNormal, 0.3) : kNormal;
        return d.base;
    }
    case Look::Splash: {
        if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3)
            return Lighter(d.base, 0.6);
        // Two pages opening from a spine in the middle, each with lines of text.
        const int top = h / 4, bottom = h * 3 / 4, left = w / 4, right = w * 3 / 4, spine = w / 2;
        if (y >= top && y < bottom && x >= left && x < right) {
            if (std::abs(x - spine) <= 1)
                return Darker(kPaper, 0.35);
            const bool margin = x < left + 12 || x >= right - 12 || (x > spine - 10 && x < spine + 10);
            if (!margin && y >= top + 14 && y < bottom - 14 && (y - top) % 12 < 3)
                return Darker(kPaper, 0.5);
            return Mix(kPaper, Darker(kPaper, 0.15), std::abs(x - spine) < 20 ? 1.0 - std::abs(x - spine) / 20.0 : 0);
        }
        return Mix(Lighter(d.base, 0.25), Darker(d.base, 0.35), fy);
    }
    case Look::Gutter: {
        const double middle = (w - 1) / 2.0;
        const double t = middle > 0 ? std::abs(x - middle) / middle : 0;
        return Mix(Darker(d.base, 0.45), Darker(d.base, 0.06), t * t);
    }
    }
    return d.base;
}

struct Made {
    std::unique_ptr<uint32_t[]> storage; // keeps the DIB 4-byte aligned
    SBitmapResource resource{};
};

// A DIB of the size with the colour of each pixel, y from the top.
std::unique_ptr<Made> MakeDib(int width, int height, const std::function<Colour(int, int)>& pixel)
{
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    const size_t imageSize = stride * static_cast<size_t>(height);
    const size_t total = sizeof(BITMAPINFOHEADER) + imageSize;
    auto made = std::make_unique<Made>();
    made->storage = std::make_unique<uint32_t[]>((total + 3) / 4);
    auto* bytes = reinterpret_cast<BYTE*>(made->storage.get());
    auto* header = new (bytes) BITMAPINFOHEADER{};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height; // bottom-up
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageSize);
    header->biXPelsPerMeter = 3780; // 96 dpi
    header->biYPelsPerMeter = 3780;
    BYTE* bits = bytes + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < height; ++y) {
        BYTE* row = bits + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            Colour c = pixel(x, y);
            row[x * 3] = static_cast<BYTE>(std::clamp(c.b, 0, 255));
            row[x * 3 + 1] = static_cast<BYTE>(std::clamp(c.g, 0, 255));
            row[x * 3 + 2] = static_cast<BYTE>(std::clamp(c.r, 0, 255));
        }
    }
    made->resource = SBitmapResource{header, total};
    return made;
}

std::unique_ptr<Made> Draw(const Design& d)
{
    return MakeDib(d.width, d.height, [&d](int x, int y) { return PixelOf(d, x, y); });
}

// A control's or the bookshelf's picture, drawn over an opaque ground, as a DIB.
std::unique_ptr<Made> DrawControl(UINT id)
{
    std::unique_ptr<gfx::Bitmap> picture = DrawControlBitmap(id);
    if (!picture)
        picture = DrawShelfBitmap(id);
    if (!picture)
        picture = DrawShelfWindowBitmap(id);
    if (!picture)
        return nullptr;
    return MakeDib(picture->Width(), picture->Height(), [&picture](int x, int y) {
        gfx::ARGB c = 0;
        picture->GetPixel(x, y, &c);
        return Colour{gfx::redOf(c), gfx::greenOf(c), gfx::blueOf(c)};
    });
}

} // namespace

const SBitmapResource* FindBitmapResource(UINT id)
{
    // Recursive: a control's drawing reads the panel picture it stands on.
    static std::recursive_mutex mutex;
    static auto* made = new std::map<UINT, std::unique_ptr<Made>>;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    auto found = made->find(id);
    if (found != made->end())
        return &found->second->resource;
    const Design* design =
        std::find_if(std::begin(kDesigns), std::end(kDesigns), [id](const Design& d) { return d.id == id; });
    std::unique_ptr<Made> drawn = design != std::end(kDesigns) ? Draw(*design) : DrawControl(id);
    if (!drawn)
        return nullptr;
    auto& slot = (*made)[id];
    slot = std::move(drawn);
    return &slot->resource;
}

HRSRC FindResource(HINSTANCE, const char16_t* name, const char16_t* type)
{
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (type != RT_BITMAP || id == 0 || id > 0xFFFF) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const SBitmapResource* found = FindBitmapResource(static_cast<UINT>(id));
    if (found == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<SBitmapResource*>(found));
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) { return resource; }

LPVOID LockResource(HGLOBAL loaded)
{
    if (loaded == nullptr)
        return nullptr;
    return const_cast<BITMAPINFOHEADER*>(static_cast<const SBitmapResource*>(loaded)->dib);
}

DWORD SizeofResource(HINSTANCE, HRSRC resource)
{
    if (resource == nullptr)
        return 0;
    return static_cast<DWORD>(reinterpret_cast<const SBitmapResource*>(resource)->size);
}
