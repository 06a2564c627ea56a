// What the drawn bitmaps of the controls and the bookshelf window share: opaque colours and their
// blends, a button's four states and the look of each, the rounded shape of a button face, the
// face filled pixel by pixel with its look's gradient inside its rim, and the IPA Gothic family
// of the labels.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/FontCollection.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace facepaint {

struct Rgb {
    int r, g, b;
};

enum class State { Normal, Selected, Focused, Disabled };

struct Look {
    Rgb top, bottom, rim, text;
    int rimWidth;
    int textShift = 0; // the label moves down and right by this when pressed
};

inline gfx::ARGB Opaque(Rgb c) { return gfx::makeARGB(255, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)); }

inline Rgb Mix(Rgb a, Rgb b, double t)
{
    auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Inside a rectangle of w x h with corners of radius r, for the pixel centre.
inline bool InRounded(double px, double py, double w, double h, double r)
{
    double cx = std::clamp(px, r, w - r);
    double cy = std::clamp(py, r, h - r);
    double dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

// A face of width x height at (left, top), filled with the look's gradient (top to bottom) inside
// a rounded rectangle, with its rim.
inline void FillFace(gfx::Bitmap& bitmap, int left, int top, int width, int height, double radius, const Look& look)
{
    for (int y = 0; y < height; ++y) {
        const double t = height > 1 ? double(y) / (height - 1) : 0;
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            if (!InRounded(px, py, width, height, radius))
                continue;
            const double rw = look.rimWidth;
            const bool rim = !InRounded(px - rw, py - rw, width - 2 * rw, height - 2 * rw, std::max(radius - rw, 0.0));
            bitmap.SetPixel(left + x, top + y, Opaque(rim ? look.rim : Mix(look.top, look.bottom, t)));
        }
    }
}

inline const std::shared_ptr<gfx::FontFamily>& LabelFamily()
{
    static const std::shared_ptr<gfx::FontFamily> family = [] {
        auto found = gfx::InstalledFontCollection::Instance().FindFamily(u"IPAGothic");
        return found ? found : gfx::InstalledFontCollection::Instance().FindFamily(u"IPAPGothic");
    }();
    return family;
}

} // namespace facepaint
