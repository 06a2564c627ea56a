/*
 * Checks the conversion of 32-bit BMP pictures held in memory into 4-bit BMPs with four grey
 * levels. A shared helper runs one conversion, copies the result out and frees it, so the tests
 * compare plain byte vectors. The cases go from solid pages through hand-worked error diffusion
 * and damaged headers to a picture written by the graphics layer's own encoder.
 */
#include "scrapbook/ScrapConvertBitmap.h"

#include "platform/ByteOrder.h"
#include "platform/Stream.h"
#include "platform/graphics/ImageEncoder.h"
#include "scrapbook/tests/ScrapTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Converted {
    int result;
    std::vector<BYTE> bytes;
};

// The picture borrows input's buffer, so input must outlive the conversion. The bitmap is freed
// after a failure too, and its bytes are copied out before that; on a nonzero result the copy
// stays empty.
Converted Convert(const std::vector<BYTE>& input)
{
    ScrapPicture picture;
    picture.bytes = input.data();
    picture.length = DWORD(input.size());
    ScrapBitmap bitmap;
    Converted out{ScrapConvertBitmap(picture, &bitmap), {}};
    if (out.result == 0)
        out.bytes.assign(bitmap.bytes, bitmap.bytes + bitmap.length);
    ScrapFreeBitmap(&bitmap);
    return out;
}

TEST(ScrapConvertBitmap, WhiteAndBlackPagesBecomeSolidLevels)
{
    // Two pixels of palette index 3 (white) make the byte 0x33.
    const struct {
        BYTE channel;
        BYTE pixelByte;
    } cases[] = {{255, 0x33}, {0, 0x00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.channel));
        Converted out = Convert(Bmp32(600, 800, c.channel, c.channel, c.channel));
        ASSERT_EQ(out.result, 0);
        // At 4 bits a pixel, 600 pixels take 300 bytes and 800 rows take 240000. The headers and
        // palette add 14 + 40 + 16 x 4 = 118, which is also the pixel offset stored at byte 10.
        ASSERT_EQ(out.bytes.size(), 240118u);
        const BYTE* p = out.bytes.data();
        EXPECT_EQ(p[0], 'B');
        EXPECT_EQ(p[1], 'M');
        EXPECT_EQ(LoadLE32(p + 2), 240118u);
        EXPECT_EQ(LoadLE32(p + 10), 118u);
        EXPECT_EQ(LoadLE32(p + 14), 40u);
        EXPECT_EQ(LoadLE32(p + 18), 600u);
        EXPECT_EQ(LoadLE32(p + 22), 800u);
        EXPECT_EQ(LoadLE16(p + 26), 1);
        EXPECT_EQ(LoadLE16(p + 28), 4);
        EXPECT_EQ(LoadLE32(p + 30), 0u);
        EXPECT_EQ(LoadLE32(p + 38), 3780u);
        EXPECT_EQ(LoadLE32(p + 42), 3780u);
        const BYTE palette[16] = {0, 0, 0, 0, 0x55, 0x55, 0x55, 0, 0xAA, 0xAA, 0xAA, 0, 0xFF, 0xFF, 0xFF, 0};
        EXPECT_EQ(std::vector<BYTE>(p + 54, p + 70), std::vector<BYTE>(palette, palette + 16));
        // The palette has 16 entries. The four greys fill the first 16 bytes and the other twelve
        // entries stay zero.
        EXPECT_EQ(std::vector<BYTE>(p + 70, p + 118), std::vector<BYTE>(48, 0));
        // Counting mismatches gives one failure with a total instead of up to 240000 separate
        // ones.
        size_t wrong = 0;
        for (size_t i = 118; i < out.bytes.size(); ++i)
            wrong += p[i] != c.pixelByte;
        EXPECT_EQ(wrong, 0u);
    }
}

// Mid grey: Y = 129, V = 109, A = 109 x 65536 at the first pixel, which rounds up to 170 (index
// 2) and spreads D = 61 x 65536. Worked by hand down column 0 and into column 1:
//   (0,1): A = 7143424 - 1748992 = 5394432 -> 85 (1), D = 176128
//   (0,2): A = 7143424 - 77056 = 7066368 -> 170 (2), D = 4074752
//   (1,0): A = 7143424 - 1249280 - 33024 = 5861120 -> 170 (2), D = 5280000
//   (1,1): A = 7143424 - 249856 - 55040 - 764016 - 2310000 = 3764512 -> 85 (1)
TEST(ScrapConvertBitmap, MidGreyDiffusesDownEachColumnThenAcross)
{
    Converted out = Convert(Bmp32(2, 3, 128, 128, 128));
    ASSERT_EQ(out.result, 0);
    // Two pixels fill one byte, yet a row takes 2, so the rows start at 118, 120 and 122. The left
    // pixel is the high half; the last check drops the low half because pixel (1,2) is not worked
    // out above.
    ASSERT_EQ(out.bytes.size(), 118u + 2 * 3);
    EXPECT_EQ(out.bytes[118], 0x22);
    EXPECT_EQ(out.bytes[120], 0x11);
    EXPECT_EQ(out.bytes[122] >> 4, 2);
}

TEST(ScrapConvertBitmap, RejectsWhatIsNotAnUncompressed32BitPictureInsideItsLength)
{
    // Taking the bytes by value leaves good untouched, so each case differs from it in one field.
    auto with = [](std::vector<BYTE> bytes, size_t offset, DWORD value, int width) {
        if (width == 2)
            StoreLE16(&bytes[offset], WORD(value));
        else
            StoreLE32(&bytes[offset], value);
        return bytes;
    };
    const std::vector<BYTE> good = Bmp32(4, 4, 1, 2, 3);
    std::vector<BYTE> cut = good;
    cut.pop_back();
    // The pixel offset 0xFFFFFFF0 plus 64 bytes of pixels wraps in 32 bits to 48, which would seem
    // to lie inside the 118-byte file. The 30-byte header ends just before the compression field.
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"not BM", with(good, 0, 0x4D43, 2)},
        {"24 bits", with(good, 28, 24, 2)},
        {"bit fields", with(good, 30, 3, 4)},
        {"width 0", with(good, 18, 0, 4)},
        {"negative height", with(good, 22, DWORD(-4), 4)},
        {"pixels past the end", cut},
        {"pixel offset past the end", with(good, 10, 0xFFFFFFF0u, 4)},
        {"huge width", with(good, 18, 0x7FFFFFFF, 4)},
        {"header cut short", std::vector<BYTE>(good.begin(), good.begin() + 30)},
    };
    // Shows that the unaltered picture converts, so each rejection below comes from its own
    // change.
    EXPECT_EQ(Convert(good).result, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(c.bytes).result, -1);
    }
}

} // namespace

namespace {

// The page picture as the reader encodes it: a bitmap of the graphics layer through the BMP encoder.
std::vector<BYTE> EncodedBmp(const gfx::Bitmap& image)
{
    UINT count = 0, size = 0;
    gfx::GetImageEncodersSize(&count, &size);
    std::vector<gfx::ImageCodecInfo> encoders(count);
    gfx::GetImageEncoders(count, size, encoders.data());
    IStream* stream = nullptr;
    // TRUE ties the memory to the stream, so the final Release frees both.
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    for (const gfx::ImageCodecInfo& e : encoders)
        if (std::u16string(e.MimeType) == u"image/bmp")
            gfx::SaveImage(image, stream, &e.Clsid);
    STATSTG stat;
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    // Saving leaves the stream position behind the picture; without the seek the read would start
    // there.
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    stream->Release();
    return bytes;
}

TEST(ScrapConvertBitmap, TakesThePagePictureTheEncoderWrites)
{
    auto page = gfx::Bitmap::Create(600, 800);
    page->Clear(0xFF808080);
    // Plain grey looks the same upside down; the black row makes a wrong row order show.
    for (int x = 0; x < 600; ++x)
        page->SetPixel(x, 0, 0xFF000000); // a black top row: the last row of the file
    const std::vector<BYTE> bmp = EncodedBmp(*page);
    ASSERT_EQ(bmp.size(), 1920054u);
    std::vector<BYTE> expected = Bmp32(600, 800, 128, 128, 128);
    // A row is 600 x 4 = 2400 bytes and rows run from the bottom up, so the top row is number 799
    // after the 54 header bytes.
    for (int x = 0; x < 600; ++x)
        StoreLE32(&expected[54 + size_t(799) * 2400 + x * 4], 0xFF000000);
    Converted fromEncoder = Convert(bmp);
    Converted fromHand = Convert(expected);
    ASSERT_EQ(fromEncoder.result, 0);
    ASSERT_EQ(fromHand.result, 0);
    EXPECT_TRUE(fromEncoder.bytes == fromHand.bytes);
}

} // namespace
