// The bookshelf window's bitmaps. Buttons are rounded faces with a Japanese label in IPA Gothic,
// four looks per button: normal (a light raised face), selected (a dark pressed face with a white
// label), focused (an orange rim) and disabled (flat grey, a faint label). Pixels outside a face
// take the colour of the ground the button stands on, so the corners blend in. The selector's
// pictures are the shelf's name under a small sign; the titles are white text on the window's body.
#include "res/ShelfWindowBitmaps.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/FontCollection.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Pen.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using gfx::ARGB;
using gfx::PointF;
using gfx::RectF;

// Paints the window's bitmaps from tables of ids, sizes and labels. DrawShelfWindowBitmap searches
// the buttons, then the selector's pictures, then a few single ids, and calls the matching drawing
// function. That function fills a Ground, sets a face pixel by pixel where there is one, and adds
// signs and text on top, so the order of the steps decides what is seen. The drawing helpers open
// a Graphics of their own and end it on return. The label font is the one thing kept between
// calls.
enum class State { Normal, Selected, Focused, Disabled };

// Channels run from 0 to 255 but are signed ints, so that Mix can take a negative difference.
// Opaque narrows them to bytes, where a value out of range would wrap.
struct Rgb {
    int r, g, b;
};

ARGB Opaque(Rgb c) { return gfx::makeARGB(255, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)); }

// A t of 0 gives a and 1 gives b, each channel rounded to the nearest whole number: from 252 to
// 208 at t = 0.5 is 230. With t in that range the result never leaves the two colours' span.
Rgb Mix(Rgb a, Rgb b, double t)
{
    auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

struct Look {
    Rgb top, bottom, rim, text;
    int rimWidth;
};

// Selected turns the gradient round, darker at the top than at the bottom, which makes the face
// look pressed in. Focused keeps the text colour of Normal and differs in its tint and its
// two-pixel rim.
Look LookOf(State state)
{
    switch (state) {
    case State::Selected:
        return Look{{62, 80, 118}, {96, 120, 164}, {24, 32, 52}, {255, 255, 255}, 1};
    case State::Focused:
        return Look{{255, 252, 240}, {220, 230, 246}, {236, 140, 30}, {20, 30, 52}, 2};
    case State::Disabled:
        return Look{{214, 214, 218}, {200, 200, 206}, {168, 168, 176}, {150, 150, 158}, 1};
    case State::Normal:
    default:
        return Look{{252, 252, 255}, {208, 216, 232}, {112, 124, 150}, {20, 30, 52}, 1};
    }
}

// kBand lies under the caption buttons and the logo, kBody under the titles. A button's ground
// must match what the window paints behind it, or its corners show.
constexpr Rgb kBand{229, 229, 229};
constexpr Rgb kBody{112, 112, 120};
constexpr Rgb kWhite{255, 255, 255};

// Moves the point to the nearest place in the box shrunk by r on each side, then asks whether it
// was more than r away. In a 12 x 12 box with r = 2.5, (0.5, 0.5) moves to (2.5, 2.5): 4 + 4 is
// over 6.25, so it is outside, while (1.5, 0.5) gives 5 and is inside. r must not exceed half of w
// or h, since std::clamp needs its lower bound not above its upper one.
bool InRounded(double px, double py, double w, double h, double r)
{
    double cx = std::clamp(px, r, w - r);
    double cy = std::clamp(py, r, h - r);
    double dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

std::unique_ptr<gfx::Bitmap> Ground(int width, int height, Rgb ground)
{
    auto bitmap = gfx::Bitmap::Create(width, height);
    if (bitmap)
        bitmap->Clear(Opaque(ground));
    return bitmap;
}

// Decides pixel by pixel, without blending at the edges. Pixels outside the rounded shape are
// skipped and keep the colour Ground gave them.
void FillFace(gfx::Bitmap& bitmap, double radius, const Look& look)
{
    const int width = bitmap.Width(), height = bitmap.Height();
    for (int y = 0; y < height; ++y) {
        // Runs from 0 on the first row to 1 on the last, so both end colours appear in full. A
        // single row would divide by zero and takes the top colour instead.
        const double t = height > 1 ? double(y) / (height - 1) : 0;
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            if (!InRounded(px, py, width, height, radius))
                continue;
            const double rw = look.rimWidth;
            // A rim pixel is inside the outer shape but outside the same shape shrunk by the rim's
            // width. For a focused 12 x 12 button the inner shape is 8 x 8 with radius 0.5. The
            // radius stops at 0 when the rim is wider than it.
            const bool rim = !InRounded(px - rw, py - rw, width - 2 * rw, height - 2 * rw, std::max(radius - rw, 0.0));
            bitmap.SetPixel(x, y, Opaque(rim ? look.rim : Mix(look.top, look.bottom, t)));
        }
    }
}

const std::shared_ptr<gfx::FontFamily>& LabelFamily()
{
    // Looked up once, on first use, and kept until the program ends. A failed search is kept too,
    // so a font installed later is not noticed before a restart.
    static const std::shared_ptr<gfx::FontFamily> family = [] {
        auto found = gfx::InstalledFontCollection::Instance().FindFamily(u"IPAGothic");
        return found ? found : gfx::InstalledFontCollection::Instance().FindFamily(u"IPAPGothic");
    }();
    return family;
}

// The text centred in the box on one line.
void DrawLabel(gfx::Bitmap& bitmap, const std::u16string& text, float size, RectF box, Rgb colour, bool bold = false)
{
    // Without either font the picture is still made, only without its text.
    if (!LabelFamily() || text.empty())
        return;
    gfx::Graphics g(&bitmap);
    g.SetTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
    gfx::Font font(LabelFamily(), size, bold ? gfx::FontStyleBold : gfx::FontStyleRegular);
    // A label wider than its box neither breaks onto a second line nor is cut at the box; being
    // centred, it runs over on both sides.
    gfx::StringFormat format(gfx::StringFormat::NoWrap | gfx::StringFormat::NoClip);
    format.SetAlignment(gfx::StringAlignment::Center);
    format.SetLineAlignment(gfx::StringAlignment::Center);
    gfx::SolidBrush brush(Opaque(colour));
    g.DrawString(text.c_str(), static_cast<int>(text.size()), font, box, format, brush);
    bitmap.Flush();
}

void Stroke(gfx::Bitmap& bitmap, std::initializer_list<PointF> points, Rgb colour, float width)
{
    gfx::Graphics g(&bitmap);
    g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    gfx::Pen pen(Opaque(colour), width);
    g.DrawLines(pen, points.begin(), int(points.size()));
}

void Outline(gfx::Bitmap& bitmap, RectF r, Rgb colour, float width)
{
    gfx::Graphics g(&bitmap);
    gfx::Pen pen(Opaque(colour), width);
    g.DrawRectangle(pen, r);
}

void FillBox(gfx::Bitmap& bitmap, RectF r, Rgb colour)
{
    gfx::Graphics g(&bitmap);
    gfx::SolidBrush brush(Opaque(colour));
    g.FillRectangle(brush, r);
}

// What a caption button shows.
enum class Symbol { Text, Minimize, Maximize, Restore, Close };

// A disabled id of 0 means the button has no disabled picture. The label and its size matter only
// for Symbol::Text; the other symbols are drawn from fixed coordinates made for 12 x 12.
struct Button {
    UINT normal, selected, focused, disabled;
    int width, height;
    const char16_t* label;
    float size;
    Symbol symbol;
    Rgb ground;
};

// Some rows give one id for both normal and disabled, such as 186. DrawShelfWindowBitmap tests
// normal first, so such an id gets the normal look.
constexpr Button kButtons[] = {
    {186, 187, 185, 186, 138, 25, u"オンラインストア", 13, Symbol::Text, kBand},
    {210, 199, 209, 208, 12, 12, u"", 0, Symbol::Minimize, kBand},
    {206, 207, 205, 204, 12, 12, u"", 0, Symbol::Maximize, kBand},
    {214, 211, 213, 212, 12, 12, u"", 0, Symbol::Restore, kBand},
    {202, 203, 201, 200, 12, 12, u"", 0, Symbol::Close, kBand},
    {218, 219, 217, 216, 54, 12, u"ファイル", 10, Symbol::Text, kBand},
    {230, 215, 229, 228, 44, 12, u"ツール", 10, Symbol::Text, kBand},
    {226, 227, 225, 224, 34, 12, u"登録", 10, Symbol::Text, kBand},
    {222, 223, 221, 220, 44, 12, u"ヘルプ", 10, Symbol::Text, kBand},
    {158, 161, 159, 158, 147, 25, u"ユーザー分類を表示", 12, Symbol::Text, kWhite},
    {180, 183, 181, 180, 109, 25, u"他の本棚を表示", 12, Symbol::Text, kWhite},
    {256, 254, 255, 0, 84, 25, u"閉じる", 12, Symbol::Text, kWhite},
    {248, 249, 247, 0, 42, 23, u"検索", 12, Symbol::Text, kWhite},
};

std::unique_ptr<gfx::Bitmap> DrawButton(const Button& b, State state)
{
    auto bitmap = Ground(b.width, b.height, b.ground);
    if (!bitmap)
        return nullptr;
    const Look look = LookOf(state);
    FillFace(*bitmap, b.height < 16 ? 2.5 : 4.0, look);
    const float w = float(b.width), h = float(b.height);
    // The pressed label moves half a pixel right and down. The caption signs stay where they are
    // and change only in colour.
    const float s = state == State::Selected ? 0.5f : 0.0f;
    switch (b.symbol) {
    case Symbol::Text:
        DrawLabel(*bitmap, b.label, b.size, RectF{s, s, w, h}, look.text);
        break;
    case Symbol::Minimize:
        Stroke(*bitmap, {PointF{3.0f, 8.5f}, PointF{9.0f, 8.5f}}, look.text, 1.6f);
        break;
    case Symbol::Maximize:
        Outline(*bitmap, RectF{3.5f, 3.5f, 5.0f, 5.0f}, look.text, 1.0f);
        Stroke(*bitmap, {PointF{3.5f, 4.0f}, PointF{8.5f, 4.0f}}, look.text, 1.4f);
        break;
    case Symbol::Restore:
        Outline(*bitmap, RectF{4.5f, 2.5f, 5.0f, 4.0f}, look.text, 1.0f);
        // The rear window is outlined first; this fill hides the part of it that lies behind the
        // front window, whose outline then goes on top.
        FillBox(*bitmap, RectF{2.5f, 5.0f, 5.0f, 4.5f}, look.bottom);
        Outline(*bitmap, RectF{2.5f, 5.0f, 5.0f, 4.5f}, look.text, 1.0f);
        break;
    case Symbol::Close:
        Stroke(*bitmap, {PointF{3.5f, 3.5f}, PointF{8.5f, 8.5f}}, look.text, 1.5f);
        Stroke(*bitmap, {PointF{8.5f, 3.5f}, PointF{3.5f, 8.5f}}, look.text, 1.5f);
        break;
    }
    return bitmap;
}

// The shelf selector's pictures (77 x 44): the shelf's name under a small sign, normal on white
// and highlighted on the selection's blue.
struct SelectorPicture {
    UINT id;
    const char16_t* name;
    bool highlighted;
};

// Each name stands twice, plain and highlighted, under separate ids. A name changed in one entry
// must be changed in the other.
constexpr SelectorPicture kSelectorPictures[] = {
    {235, u"内蔵本棚", false},   {243, u"内蔵本棚", true},   {231, u"Flashpod", false},   {244, u"Flashpod", true},
    {234, u"本体メモリ", false}, {242, u"本体メモリ", true}, {233, u"本体カード", false}, {241, u"本体カード", true},
};

std::unique_ptr<gfx::Bitmap> DrawSelectorPicture(const SelectorPicture& p)
{
    auto bitmap = Ground(77, 44, p.highlighted ? Rgb{60, 84, 130} : kWhite);
    if (!bitmap)
        return nullptr;
    const Rgb ink = p.highlighted ? kWhite : Rgb{20, 30, 52};
    // The sign is centred: it runs from 27.5 to 49.5, and 38.5 is half of 77. It ends at 21.5,
    // above the label's box at 24.
    Outline(*bitmap, RectF{27.5f, 5.5f, 22, 16}, ink, 1.0f);
    Stroke(*bitmap, {PointF{28, 13.5f}, PointF{49, 13.5f}}, ink, 1.0f);
    DrawLabel(*bitmap, p.name, 11, RectF{0, 24, 77, 18}, ink);
    return bitmap;
}

// The frame the search bar's text box stands in (123 x 23): a white field with a slate rim and a
// faint shadow under its top edge, on the panel's white.
std::unique_ptr<gfx::Bitmap> DrawSearchFrame()
{
    auto bitmap = Ground(123, 23, kWhite);
    if (!bitmap)
        return nullptr;
    // Equal top and bottom colours make the gradient a flat white. FillFace doesn't use the text
    // colour.
    FillFace(*bitmap, 3.0, Look{kWhite, kWhite, {126, 136, 158}, kWhite, 1});
    // Drawn after the face, which would otherwise cover it. It lies just under the one-pixel rim
    // and stops three pixels from each side, clear of the rounded corners.
    Stroke(*bitmap, {PointF{3, 1.5f}, PointF{120, 1.5f}}, {222, 226, 234}, 1.0f);
    return bitmap;
}

// The sub panel's titles: white on the window's body; the logo: on the caption band.
std::unique_ptr<gfx::Bitmap> DrawTitle(const char16_t* text, int width, int height)
{
    auto bitmap = Ground(width, height, kBody);
    // The letters are sized from the height, four less: 16 for a title 20 high, 12 for one 16
    // high.
    if (bitmap)
        DrawLabel(*bitmap, text, float(height) - 4, RectF{0, 0, float(width), float(height)}, kWhite, true);
    return bitmap;
}

std::unique_ptr<gfx::Bitmap> DrawLogo()
{
    auto bitmap = Ground(131, 20, kBand);
    if (!bitmap)
        return nullptr;
    const Rgb ink{34, 52, 96};
    {
        // An open book.
        gfx::Graphics g(bitmap.get());
        g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
        // The pages end at x = 10 and start again at x = 11; the gap between them forms the spine.
        gfx::Path left, right;
        left.AddLine(PointF{2, 5}, PointF{10, 3});
        left.AddLine(PointF{10, 3}, PointF{10, 17});
        left.AddLine(PointF{10, 17}, PointF{2, 16});
        left.CloseFigure();
        right.AddLine(PointF{11, 3}, PointF{19, 5});
        right.AddLine(PointF{19, 5}, PointF{19, 16});
        right.AddLine(PointF{19, 16}, PointF{11, 17});
        right.CloseFigure();
        gfx::SolidBrush brush(Opaque(ink));
        g.FillPath(brush, left);
        g.FillPath(brush, right);
    }
    // The block above has ended its Graphics before DrawLabel opens another on the same bitmap.
    // The text's box starts right of the book and reaches the edge: 22 + 109 = 131.
    DrawLabel(*bitmap, u"Quillo 本棚", 14, RectF{22, 0, 109, 20}, ink, true);
    return bitmap;
}

} // namespace

std::unique_ptr<gfx::Bitmap> DrawShelfWindowBitmap(UINT id)
{
    for (const Button& b : kButtons) {
        if (id == b.normal)
            return DrawButton(b, State::Normal);
        if (id == b.selected)
            return DrawButton(b, State::Selected);
        if (id == b.focused)
            return DrawButton(b, State::Focused);
        // Without the test for 0, id 0 would match the first row that has no disabled picture and
        // give a button instead of null.
        if (b.disabled != 0 && id == b.disabled)
            return DrawButton(b, State::Disabled);
    }
    for (const SelectorPicture& p : kSelectorPictures)
        if (id == p.id)
            return DrawSelectorPicture(p);
    switch (id) {
    case 257:
        return DrawTitle(u"ユーザー分類", 120, 20);
    case 258:
        return DrawTitle(u"書籍情報", 120, 20);
    case 259:
        return DrawTitle(u"他の本棚", 120, 16);
    case 250:
        return DrawSearchFrame();
    case 260:
        return DrawLogo();
    default:
        return nullptr;
    }
}
