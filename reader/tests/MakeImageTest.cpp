// An image encoded into memory: the BMP the scrapbook engine takes, the other encoders, and the
// failures that leave no bytes.
#include "reader/MakeImage.h"

#include "platform/ByteOrder.h"
#include "platform/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "scrapbook/ScrapConvertBitmap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A stream that takes no bytes.
class RefusingStream : public IStream {
public:
    ULONG AddRef() override { return ++count; }
    ULONG Release() override
    {
        --count;
        ++releases;
        return ULONG(count);
    }
    HRESULT Read(void*, ULONG, ULONG* read) override
    {
        *read = 0;
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_FAIL; }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return S_OK; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_FAIL; }
    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        stat->cbSize.QuadPart = 0;
        return S_OK;
    }
    int count = 1;
    int releases = 0;
};

TEST(MakeImageTest, A600x800ImageAsBmpIsTheWholeFileTheScrapbookTakes)
{
    std::unique_ptr<gfx::Bitmap> image = gfx::Bitmap::Create(600, 800);
    image->Clear(0xFFFFFFFF);
    image->SetPixel(0, 0, 0xFF000000);
    CMakeImage made(*image, MAKE_IMAGE_BMP);
    const BYTE* bytes = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(made.GetBytes(&bytes, &length));
    EXPECT_EQ(length, 14u + 40u + 600u * 800u * 4u);
    EXPECT_EQ(LoadLE16(bytes), 0x4D42);
    EXPECT_EQ(LoadLE32(bytes + 2), length);
    EXPECT_EQ(LoadLE16(bytes + 28), 32);
    EXPECT_EQ(LoadLE32(bytes + 30), 0u);

    ScrapBitmap converted;
    ASSERT_EQ(0, ScrapConvertBitmap(ScrapPicture{length, bytes, SCRAP_CONTENT_BMP}, &converted));
    EXPECT_EQ(converted.length, 240118u);
    // Rows bottom-up: the black top-left pixel is the high nibble of the last row's first byte.
    EXPECT_EQ(converted.bytes[118 + 300 * 799] >> 4, 0);
    EXPECT_EQ(converted.bytes[118] >> 4, 3);
    ScrapFreeBitmap(&converted);

    // The bytes may be taken again after they were freed.
    made.FreeBytes();
    const BYTE* again = nullptr;
    DWORD againLength = 0;
    ASSERT_TRUE(made.GetBytes(&again, &againLength));
    EXPECT_EQ(againLength, length);
}

TEST(MakeImageTest, APngIsMadeAndEncodersTheSystemLacksOrAFailedEncodeGiveNoBytes)
{
    std::unique_ptr<gfx::Bitmap> image = gfx::Bitmap::Create(8, 8);
    {
        CMakeImage png(*image, MAKE_IMAGE_PNG);
        const BYTE* bytes = nullptr;
        DWORD length = 0;
        ASSERT_TRUE(png.GetBytes(&bytes, &length));
        ASSERT_GT(length, 8u);
        EXPECT_EQ(0, std::memcmp(bytes, "\x89PNG", 4));
    }
    for (int index : {int(MAKE_IMAGE_JPEG), int(MAKE_IMAGE_GIF), int(MAKE_IMAGE_TIFF), 5, -1}) {
        SCOPED_TRACE(index);
        CMakeImage made(*image, index);
        const BYTE* bytes = nullptr;
        DWORD length = 0;
        EXPECT_FALSE(made.GetBytes(&bytes, &length));
    }
    RefusingStream stream;
    {
        CMakeImage made(*image, MAKE_IMAGE_BMP, &stream);
        const BYTE* bytes = nullptr;
        DWORD length = 0;
        EXPECT_FALSE(made.GetBytes(&bytes, &length));
        EXPECT_NE(made.GetLastStatus(), gfx::Status::Ok);
        // The refused stream is let go at once, not at the end.
        EXPECT_EQ(stream.releases, 1);
    }
    EXPECT_EQ(stream.releases, 1);
}

} // namespace
