// A drawing manager with a fake reader view, and small bitmap helpers for the pixel tests.
#pragma once

#include "render/KVFBmpMemManager.h"

#include <gtest/gtest.h>

// Gives fixed answers that a test can change through the public fields, and keeps the last wait
// time. The start value -999 tells a view that was never asked from one asked with 0.
class FakeBookView : public IEBookView {
public:
    int GetDisplayScale() const override { return scale; }
    int ShowWaitSign(SHORT time) override
    {
        lastWait = time;
        return 7;
    }
    BOOL ScreenHasBookmark(const SRenderLocation*) override { return hasBookmark; }

    int scale = 10000;
    SHORT lastWait = -999;
    BOOL hasBookmark = TRUE;
};

class ManagerTest : public ::testing::Test {
protected:
    // Smoothed edges would blend into near-white pixels, which IsWhite counts as ink.
    ManagerTest() { manager.Antialiasing = 0; }

    static std::shared_ptr<gfx::Bitmap> White(int w, int h) { return CKVFBmpMemManager::CreateWhiteBitmap(w, h); }
    static gfx::ARGB Pixel(const gfx::Bitmap& b, int x, int y)
    {
        gfx::ARGB c = 0;
        b.GetPixel(x, y, &c);
        return c;
    }
    // The mask drops alpha, so only the colour decides.
    static bool IsWhite(const gfx::Bitmap& b, int x, int y) { return (Pixel(b, x, y) & 0xFFFFFF) == 0xFFFFFF; }
    // Bounds of everything that is not white.
    static gfx::RectF Ink(const gfx::Bitmap& b)
    {
        // Start values lie outside the bitmap on the far side, so the first ink pixel sets all
        // four; right stays -1 only when there is no ink.
        int left = b.Width(), top = b.Height(), right = -1, bottom = -1;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if (!IsWhite(b, x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right < 0)
            return gfx::RectF{};
        // Both ends are inclusive, hence the + 1: a single pixel at (3, 4) gives 3, 4, 1, 1.
        return gfx::RectF{float(left), float(top), float(right - left + 1), float(bottom - top + 1)};
    }
    // One row as text: '#' for ink, '.' for white.
    static std::string Row(const gfx::Bitmap& b, int y, int from, int to)
    {
        // The range is half open: to itself is not read.
        std::string s;
        for (int x = from; x < to; ++x)
            s += IsWhite(b, x, y) ? '.' : '#';
        return s;
    }
    static std::string Column(const gfx::Bitmap& b, int x, int from, int to)
    {
        std::string s;
        for (int y = from; y < to; ++y)
            s += IsWhite(b, x, y) ? '.' : '#';
        return s;
    }

    FakeBookView view;
    CKVFBmpMemManager manager{&view};
};
