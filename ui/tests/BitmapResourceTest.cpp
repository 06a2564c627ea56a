// Bitmap resources as GDI bitmaps.
#include "ui/BitmapResource.h"

#include "platform/Resource.h"
#include "platform/window/DC.h"

#include <gtest/gtest.h>

namespace {

TEST(BitmapResourceTest, GivesTheResourcePixelsTopRowFirst)
{
    CBitmap bitmap;
    ASSERT_TRUE(LoadBitmapResource(bitmap, 264));
    SIZE size = BitmapSize(bitmap);
    EXPECT_EQ(size.cx, 877);
    EXPECT_EQ(size.cy, 83);
    const SBitmapResource* found = FindBitmapResource(264);
    // The pixels follow the header directly, bottom row first and blue before red, so the first
    // three bytes are the pixel at (0, 82) of the 83 rows.
    const BYTE* bottomRow = reinterpret_cast<const BYTE*>(found->dib) + sizeof(BITMAPINFOHEADER);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    memory.SelectObject(&bitmap);
    EXPECT_EQ(memory.GetPixel(0, 82), RGB(bottomRow[2], bottomRow[1], bottomRow[0]));
    // Differing corners make the check above fail for a picture loaded upside down.
    EXPECT_NE(memory.GetPixel(0, 0), memory.GetPixel(0, 82));
    EXPECT_FALSE(LoadBitmapResource(bitmap, 264)); // it holds one already
}

TEST(BitmapResourceTest, UnknownIdGivesNoBitmap)
{
    CBitmap bitmap;
    EXPECT_FALSE(LoadBitmapResource(bitmap, 1));
    // A failed load must leave the object empty, with a size of 0.
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_EQ(BitmapSize(bitmap).cx, 0);
}

} // namespace
