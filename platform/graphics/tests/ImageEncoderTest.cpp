// The image encoders: their list, BMP and PNG pictures written into a memory stream, and the
// stream's own calls.
#include "platform/graphics/ImageEncoder.h"

#include "platform/ByteOrder.h"
#include "platform/Stream.h"
#include "platform/graphics/ImageDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Lists the encoders in two steps: the first call gives the count and byte size that the second
// needs to fill the array. A failed call, an empty list and an unmatched MIME type all give an
// empty optional.
std::optional<CLSID> EncoderOf(const std::u16string& mimeType)
{
    UINT count = 0, size = 0;
    if (gfx::GetImageEncodersSize(&count, &size) != gfx::Status::Ok || count == 0)
        return std::nullopt;
    std::vector<gfx::ImageCodecInfo> encoders(count);
    if (gfx::GetImageEncoders(count, size, encoders.data()) != gfx::Status::Ok)
        return std::nullopt;
    for (const gfx::ImageCodecInfo& e : encoders)
        if (e.MimeType == mimeType)
            return e.Clsid;
    return std::nullopt;
}

// The bytes of the picture saved with the encoder of the MIME type, read back through the stream.
std::vector<BYTE> Encode(const gfx::Bitmap& image, const std::u16string& mimeType)
{
    std::optional<CLSID> encoder = EncoderOf(mimeType);
    IStream* stream = nullptr;
    // The encoder is tested first, so an unknown MIME type returns before any stream exists and
    // nothing has to be released. Each failure in this function shows as an empty vector.
    if (!encoder || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return {};
    std::vector<BYTE> bytes;
    STATSTG stat;
    if (gfx::SaveImage(image, stream, &*encoder) == gfx::Status::Ok &&
        SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
        bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
        LARGE_INTEGER start{};
        ULONG read = 0;
        // Saving has moved the stream position behind the written bytes, so without this seek the
        // read would not start at the picture's first byte.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
        // Shrinks to what was really read, so a short read shows up as a wrong size in the tests.
        bytes.resize(read);
    }
    stream->Release();
    return bytes;
}

// A picture whose every pixel differs from its neighbours: the top-left corner red, a gradient
// elsewhere, some pixels half transparent.
std::unique_ptr<gfx::Bitmap> Pattern(int width, int height)
{
    auto image = gfx::Bitmap::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixel(x, y, gfx::makeARGB((x + y) % 7 == 0 ? 0x80 : 0xFF, BYTE(x), BYTE(y), BYTE(x ^ y)));
    // The loop gave this pixel alpha 0x80, since 0 % 7 is 0. Opaque red gives the BMP test a fixed
    // value to look for.
    image->SetPixel(0, 0, 0xFFFF0000);
    return image;
}

TEST(ImageEncoderTest, ListsBmpAndPngAndNoGif)
{
    EXPECT_TRUE(EncoderOf(u"image/bmp"));
    EXPECT_TRUE(EncoderOf(u"image/png"));
    EXPECT_FALSE(EncoderOf(u"image/gif"));
    UINT count = 0, size = 0;
    gfx::GetImageEncodersSize(&count, &size);
    std::vector<gfx::ImageCodecInfo> tooFew(count);
    // The array has room for every encoder, so only the size, one byte short, can be the reason
    // for the refusal.
    EXPECT_EQ(gfx::GetImageEncoders(count, size - 1, tooFew.data()), gfx::Status::InvalidParameter);
}

TEST(ImageEncoderTest, BmpIs32BitsBottomUpWithTheFiftyFourByteHeader)
{
    auto image = Pattern(600, 800);
    std::vector<BYTE> bmp = Encode(*image, u"image/bmp");
    // 54 header bytes and 600 * 800 * 4 = 1920000 pixel bytes. It is an ASSERT because the checks
    // below index far into the vector.
    ASSERT_EQ(bmp.size(), 1920054u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(LoadLE32(&bmp[2]), 1920054u);
    // The pixels start behind the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(LoadLE32(&bmp[10]), 54u);
    EXPECT_EQ(LoadLE32(&bmp[14]), 40u);
    EXPECT_EQ(LoadLE32(&bmp[18]), 600u);
    // A positive height means that the rows are stored from the bottom up.
    EXPECT_EQ(LoadLE32(&bmp[22]), 800u);
    EXPECT_EQ(LoadLE16(&bmp[28]), 32u);
    EXPECT_EQ(LoadLE32(&bmp[30]), 0u); // BI_RGB
    // The top-left pixel is the first of the last row: blue, green, red, alpha.
    const size_t topLeft = 54 + size_t(799) * 600 * 4;
    // Read as a little-endian number, the bytes 00 00 FF FF give the ARGB value 0xFFFF0000, so
    // file pixels compare directly with GetPixel values.
    EXPECT_EQ(LoadLE32(&bmp[topLeft]), 0xFFFF0000u);
    gfx::ARGB seen = 0;
    image->GetPixel(5, 0, &seen);
    EXPECT_EQ(LoadLE32(&bmp[54 + size_t(799) * 600 * 4 + 5 * 4]), seen);
}

TEST(ImageEncoderTest, PngDecodesToTheSamePixels)
{
    auto image = Pattern(37, 23);
    std::vector<BYTE> png = Encode(*image, u"image/png");
    ASSERT_FALSE(png.empty());
    auto decoded = gfx::ImageDecoder::Decode(png.data(), png.size());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->Width(), 37);
    ASSERT_EQ(decoded->Height(), 23);
    // Counting the differences gives one failure with a number, not up to 37 * 23 = 851 separate
    // messages. Alpha is compared too, so the half transparent pixels must come back exactly.
    int differing = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            gfx::ARGB a = 0, b = 0;
            image->GetPixel(x, y, &a);
            decoded->GetPixel(x, y, &b);
            differing += a != b;
        }
    EXPECT_EQ(differing, 0);
}

TEST(ImageEncoderTest, UnknownEncoderAndRefusingStreamFail)
{
    auto image = Pattern(2, 2);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const CLSID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(gfx::SaveImage(*image, stream, &unknown), gfx::Status::InvalidParameter);
    stream->Release();
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, &stream), E_INVALIDARG);
    // The pointer still held the released stream's address, so null here shows that the failing
    // call itself resets it.
    EXPECT_EQ(stream, nullptr);
}

TEST(MemoryStreamTest, SeeksReadsAndReportsItsSize)
{
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULONG n = 0;
    stream->Write("abcdef", 6, &n);
    EXPECT_EQ(n, 6u);
    LARGE_INTEGER move{};
    // Two back from the end of 6 bytes is position 4, which leaves "ef" to read.
    move.QuadPart = -2;
    ULARGE_INTEGER at{};
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at.QuadPart, 4u);
    char buffer[8] = {};
    // Asking for 8 bytes with 2 left still succeeds; only n tells how many came.
    EXPECT_EQ(stream->Read(buffer, 8, &n), S_OK);
    EXPECT_EQ(std::string(buffer, n), "ef");
    move.QuadPart = -1;
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    STATSTG stat;
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 6u);
    EXPECT_EQ(stat.pwcsName, nullptr);
    stream->AddRef();
    // Creation holds one reference and AddRef makes two, so the releases return 1 and then 0.
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(stream->Release(), 0u);
}

} // namespace
