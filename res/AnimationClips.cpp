// The progress dialog's animation clips, drawn by this code the first time one is asked for:
// 165 a page carried from a folder to another (copy), 166 a page dropped into a bin (delete), 167
// a page carried while its folder empties (move), 169 a magnifier passing over lines of text
// (search). The pictures are the project's own simple designs.
#include "platform/Resource.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// FindAnimationClip draws a clip's twelve frames on the first request for its id and keeps them in
// a static map, so later requests get the same pointer back. The frames lie one after another in a
// single buffer, w * h pixels each with no row padding. For each frame a Canvas wraps that frame's
// slice of the buffer and DrawFrame paints it for a time t. One mutex covers both the lookup and
// the drawing.
constexpr int kFrames = 12;
constexpr int kFrameMs = 100;
constexpr uint32_t kBack = 0xF0F0F0, kFolder = 0xE8B84A, kFolderDark = 0xB88A2A, kPage = 0xFFFFFF, kInk = 0x5A6A80,
                   kBin = 0x8894A4, kGlass = 0x3C6FB0;

// Borrows the pixel memory and never frees it. The constructor already writes w * h values, so the
// buffer must be allocated before a Canvas is made.
class Canvas {
public:
    Canvas(int w, int h, uint32_t* pixels) : m_w(w), m_h(h), m_p(pixels) { std::fill_n(m_p, w * h, kBack); }
    void Box(int x, int y, int w, int h, uint32_t c)
    {
        // Clipping here lets shapes overhang the frame: at the top of its arc the carried page has
        // y = 0 and its outline starts at row -1.
        for (int j = std::max(y, 0); j < std::min(y + h, m_h); ++j)
            for (int i = std::max(x, 0); i < std::min(x + w, m_w); ++i)
                m_p[j * m_w + i] = c;
    }
    void Ring(double cx, double cy, double r, double width, uint32_t c)
    {
        for (int j = 0; j < m_h; ++j)
            for (int i = 0; i < m_w; ++i) {
                const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
                if (d <= r && d >= r - width)
                    m_p[j * m_w + i] = c;
            }
    }
    void Folder(int x, int y, bool full)
    {
        Box(x, y + 6, 56, 38, kFolderDark);
        Box(x, y, 22, 8, kFolderDark);
        Box(x + 2, y + 10, 52, 32, kFolder);
        if (full)
            Page(x + 14, y + 2, 0.6);
    }
    void Page(int x, int y, double scale = 1.0)
    {
        const int w = int(24 * scale), h = int(30 * scale);
        Box(x - 1, y - 1, w + 2, h + 2, kInk);
        Box(x, y, w, h, kPage);
        for (int line = 0; line < 4; ++line)
            Box(x + 3, y + 4 + line * int(6 * scale), w - 6, 2, kInk);
    }

private:
    int m_w, m_h;
    uint32_t* m_p;
};

// One frame of a clip; t runs from 0 to 1 over the clip.
void DrawFrame(UINT id, Canvas& c, int w, double t)
{
    switch (id) {
    case 165:
    case 167: {
        // With t = f / 11, a moved page's source folder is full in frames 0 to 5 and empty from
        // frame 6; the target fills only in the last frame.
        c.Folder(8, 10, id == 165 || t < 0.5);
        c.Folder(w - 64, 10, t > 0.95);
        const double x = 40 + (w - 120) * t, lift = std::sin(t * M_PI) * 8;
        c.Page(int(x), int(8 - lift));
        break;
    }
    case 166: {
        c.Folder(8, 10, true);
        c.Box(w - 56, 18, 36, 36, kBin);
        c.Box(w - 60, 14, 44, 5, kBin);
        // The sideways travel ends at t = 1 / 1.4, about 0.71, just after the fall begins at 0.7.
        const double x = 40 + (w - 110) * std::min(t * 1.4, 1.0);
        const double y = t < 0.7 ? 6 - std::sin(t / 0.7 * M_PI) * 6 : 6 + (t - 0.7) / 0.3 * 30;
        if (t < 0.98)
            c.Page(int(x), int(y), t < 0.7 ? 1.0 : 0.7);
        break;
    }
    default: { // 169
        for (int line = 0; line < 5; ++line)
            c.Box(12, 8 + line * 9, w - 24, 3, kInk);
        // Both terms return to their start at t = 1, so the last frame matches the first and the
        // clip loops without a jump.
        const double cx = 24 + (w - 48) * (0.5 - 0.5 * std::cos(t * 2 * M_PI)), cy = 26 + 8 * std::sin(t * 2 * M_PI);
        c.Ring(cx, cy, 12, 3, kGlass);
        for (int k = 0; k < 10; ++k)
            c.Box(int(cx + 8 + k), int(cy + 8 + k), 3, 3, kGlass);
        break;
    }
    }
}

// The clip points into pixels, so that vector must not be resized once the clip is filled in.
struct Made {
    SAnimationClip clip;
    std::vector<uint32_t> pixels;
};

} // namespace

const SAnimationClip* FindAnimationClip(UINT id)
{
    static std::mutex lock;
    static std::map<UINT, std::unique_ptr<Made>> made;
    if (id != 165 && id != 166 && id != 167 && id != 169)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<Made>& slot = made[id];
    if (!slot) {
        const int w = id == 169 ? 150 : 272, h = 60;
        slot = std::make_unique<Made>();
        slot->pixels.resize(size_t(w) * h * kFrames);
        for (int f = 0; f < kFrames; ++f) {
            Canvas canvas(w, h, slot->pixels.data() + size_t(f) * w * h);
            // Dividing by kFrames - 1 makes the last frame reach t = 1 exactly.
            DrawFrame(id, canvas, w, double(f) / (kFrames - 1));
        }
        slot->clip = SAnimationClip{w, h, kFrames, kFrameMs, slot->pixels.data()};
    }
    return &slot->clip;
}
