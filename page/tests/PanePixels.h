// Pixel helpers of the pane drawing tests.
#pragma once

#include "platform/graphics/Bitmap.h"

#include <memory>
#include <string>

#ifndef KVF_TEST_OUTPUT_DIR
// Used unless the build defines the macro: saved images then land in the working directory of the
// test run.
#define KVF_TEST_OUTPUT_DIR "."
#endif

inline std::unique_ptr<gfx::Bitmap> WhiteBitmap(int width, int height)
{
    auto bitmap = gfx::Bitmap::Create(width, height);
    bitmap->Clear(0xFFFFFFFF);
    return bitmap;
}

// Judged by the red channel alone: pure blue or green drawn on white counts as ink, pure red does
// not.
inline bool IsInk(const gfx::Bitmap& bitmap, int x, int y)
{
    gfx::ARGB c = 0;
    bitmap.GetPixel(x, y, &c);
    return gfx::redOf(c) < 128;
}

// The smallest rectangle holding every dark pixel; empty when there is none.
inline gfx::RectF InkBounds(const gfx::Bitmap& bitmap)
{
    // The bounds start inside out, so the first ink pixel sets all four; right stays -1 only when
    // no pixel is ink.
    int left = bitmap.Width(), top = bitmap.Height(), right = -1, bottom = -1;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (IsInk(bitmap, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return gfx::RectF{};
    // Adding 1 turns inclusive pixel indexes into a size: ink in columns 3 to 5 gives a width of
    // 3.
    return gfx::RectF{float(left), float(top), float(right - left + 1), float(bottom - top + 1)};
}

// The number of pixels that differ.
inline int DifferingPixels(const gfx::Bitmap& a, const gfx::Bitmap& b)
{
    // The loops run over the size of a, so b must be at least as large for the comparison to mean
    // anything.
    int count = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            gfx::ARGB p = 0, q = 0;
            a.GetPixel(x, y, &p);
            b.GetPixel(x, y, &q);
            count += p != q;
        }
    return count;
}

inline void SaveForReader(const gfx::Bitmap& bitmap, const std::string& name)
{
    bitmap.SavePng(std::string(KVF_TEST_OUTPUT_DIR) + "/" + name);
}
