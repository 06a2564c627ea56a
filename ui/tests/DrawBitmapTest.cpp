// The copy of a bitmap into a drawing context.
#include "ui/DrawBitmap.h"

#include "platform/Resource.h"
#include "platform/window/DC.h"

#include <gtest/gtest.h>

namespace {

TEST(DrawBitmapTest, CopiesTheBitmapFromItsCornerIntoTheRectangle)
{
    CBitmap panel;
    ASSERT_TRUE(panel.LoadBitmap(264));
    CBitmap target;
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(target.CreateCompatibleBitmap(&dc, 100, 100));
    dc.SelectObject(&target);
    // A loud colour marks the pixels that the copy must not touch.
    dc.FillSolidRect(RECT{0, 0, 100, 100}, RGB(255, 0, 255));
    // The rectangle is 50 wide and 83 high, so the 877 by 83 bitmap is cut at the right and its
    // bottom row lands on y = 92.
    ASSERT_TRUE(DrawBitmap(dc, panel, RECT{10, 10, 60, 93}));
    const SBitmapResource* found = FindBitmapResource(264);
    const BYTE* bottomRow = reinterpret_cast<const BYTE*>(found->dib) + sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(dc.GetPixel(10, 92), RGB(bottomRow[2], bottomRow[1], bottomRow[0]));
    EXPECT_NE(dc.GetPixel(10, 10), dc.GetPixel(10, 92));
    // Columns 9 and 60 lie just outside, as the right edge is left out.
    EXPECT_EQ(dc.GetPixel(9, 50), RGB(255, 0, 255));
    EXPECT_EQ(dc.GetPixel(60, 50), RGB(255, 0, 255));
    CBitmap none;
    EXPECT_FALSE(DrawBitmap(dc, none, RECT{0, 0, 10, 10}));
}

} // namespace
