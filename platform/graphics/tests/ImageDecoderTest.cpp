// Picture decoding: each format from bytes written here by the formats' own rules, damaged
// pictures, and pictures whose stated size is beyond the cap.
#include "platform/graphics/ImageDecoder.h"
#include "platform/ByteOrder.h"

#include <gif_lib.h>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace gfx;

namespace {

// A BMP with a 40-byte info header; pixels are given top row first as ARGB.
std::vector<uint8_t> bmp(int width, int height, int bpp, const std::vector<ARGB>& pixels, bool topDown = false)
{
    const std::vector<ARGB> palette = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // BMP rows are padded to a multiple of four bytes. At 3 pixels wide, 24 bits give 9 bytes
    // padded to 12, and 8 bits give 3 padded to 4.
    const int stride = ((width * bpp + 31) / 32) * 4;
    const int paletteBytes = bpp == 8 ? 256 * 4 : 0;
    const int maskBytes = bpp == 32 ? 12 : 0;
    // Where the pixels begin: after 54 bytes at 24 bits, 66 at 32 bits with the three masks, and
    // 1078 at 8 bits with the full palette.
    const uint32_t offset = 14 + 40 + maskBytes + paletteBytes;
    std::vector<uint8_t> b = {'B', 'M'};
    AppendLE32(b, offset + stride * height);
    AppendLE32(b, 0);
    AppendLE32(b, offset);
    AppendLE32(b, 40);
    AppendLE32(b, uint32_t(width));
    // A negative height marks rows stored from the top down.
    AppendLE32(b, uint32_t(topDown ? -height : height));
    AppendLE16(b, 1);
    AppendLE16(b, uint32_t(bpp));
    // 3 says that colour masks follow the header, 0 that the pixels are plain.
    AppendLE32(b, bpp == 32 ? 3 : 0);
    // Image size, two resolutions and two colour counts. Zero colours used means the full 256 at 8
    // bits, so the palette below must have all its entries.
    for (int i = 0; i < 5; ++i)
        AppendLE32(b, 0);
    if (bpp == 32) {
        AppendLE32(b, 0x00FF0000);
        AppendLE32(b, 0x0000FF00);
        AppendLE32(b, 0x000000FF);
    }
    for (int i = 0; i < paletteBytes / 4; ++i)
        AppendLE32(b, i < int(palette.size()) ? palette[i] & 0xFFFFFF : 0);
    for (int row = 0; row < height; ++row) {
        // For a height of 2 stored bottom up, the first row written is y = 1.
        const int y = topDown ? row : height - 1 - row;
        std::vector<uint8_t> line;
        for (int x = 0; x < width; ++x) {
            const ARGB c = pixels[size_t(y * width + x)];
            if (bpp == 8) {
                size_t index = 0;
                // A colour outside the palette ends at index 4, which is a black entry, so callers
                // at 8 bits must keep to the four colours above.
                while (index < palette.size() && palette[index] != c)
                    ++index;
                line.push_back(uint8_t(index));
            } else {
                // Blue comes first, which also fits the 32-bit masks when the four bytes are read
                // as a little-endian number.
                line.push_back(blueOf(c));
                line.push_back(greenOf(c));
                line.push_back(redOf(c));
                // The masks name no alpha, so this zero byte must not make the pixel transparent;
                // the test expects it opaque.
                if (bpp == 32)
                    line.push_back(0);
            }
        }
        line.resize(size_t(stride));
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

ARGB pixel(const Bitmap& b, int x, int y)
{
    ARGB c = 0;
    b.GetPixel(x, y, &c);
    return c;
}

struct GifSink {
    std::vector<uint8_t> bytes;
};

// giflib calls this for each piece of output, with the sink given to EGifOpen in UserData. It must
// return the full length, as a smaller count is taken as a failed write.
int gifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    auto* sink = static_cast<GifSink*>(gif->UserData);
    sink->bytes.insert(sink->bytes.end(), data, data + length);
    return length;
}

// A GIF of two frames: the first 2 x 1 with index 1 transparent, the second all red.
std::vector<uint8_t> gif()
{
    GifSink sink;
    int error = 0;
    GifFileType* g = EGifOpen(&sink, gifWrite, &error);
    GifColorType colours[2] = {{0, 0, 255}, {255, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(g, 2, 1, 1, 0, map);
    // The control block applies to the next image alone, so it has to be written before the first
    // image descriptor. The second frame has none, and index 1 is plain red there.
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 1;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(g, 0, 0, 2, 1, false, nullptr);
    GifPixelType line[2] = {0, 1};
    EGifPutLine(g, line, 2);
    EGifPutImageDesc(g, 0, 0, 2, 1, false, nullptr);
    // A decoder that went on to this frame would give two red pixels instead of blue and
    // transparent.
    GifPixelType red[2] = {1, 1};
    EGifPutLine(g, red, 2);
    // Closing writes the end of the file, so the bytes are complete only after this.
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
    return sink.bytes;
}

std::vector<uint8_t> jpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before the compressor is created, since creation can
    // already report errors. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates one itself and leaves it to the caller, hence the
    // free below. The pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // High quality keeps a flat colour within the few levels the test allows. These settings write
    // a baseline file, whose frame marker 0xC0 the size cap test looks for.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), {r, g, b});
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// A grey progressive JPEG written marker by marker: one quantisation table, one DC Huffman table
// whose only code (a single 0 bit) means "no change", and the DC scan of its one component given
// the number of times asked.
std::vector<uint8_t> progressiveJpeg(int width, int height, int scans)
{
    // The length counts its own two bytes but not the marker's: a body of 65 bytes is written with
    // length 67.
    auto marker = [](std::vector<uint8_t>& b, uint8_t code, std::vector<uint8_t> body) {
        b.insert(b.end(), {0xFF, code});
        AppendBE16(b, uint16_t(body.size() + 2));
        b.insert(b.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> b = {0xFF, 0xD8};
    // Table 0 with 8-bit entries, then 64 divisors of 1.
    std::vector<uint8_t> quant = {0x00};
    quant.resize(65, 1);
    marker(b, 0xDB, quant);
    // Eight bits a sample, then height before width, then one component: number 1, sampled 1 x 1,
    // with quantisation table 0.
    std::vector<uint8_t> frame = {8};
    AppendBE16(frame, uint16_t(height));
    AppendBE16(frame, uint16_t(width));
    frame.insert(frame.end(), {1, 1, 0x11, 0});
    marker(b, 0xC2, frame);
    // Sixteen counts follow the table number, one for each code length. There is one code of
    // length 1 and none longer, and its symbol is the 0 pushed after them.
    std::vector<uint8_t> huffman = {0x00, 1};
    huffman.resize(17, 0);
    huffman.push_back(0);
    marker(b, 0xC4, huffman);
    for (int i = 0; i < scans; ++i) {
        marker(b, 0xDA, {1, 1, 0x00, 0, 0, 0});
        // One 0 bit for each 8 x 8 block, rounded up to whole bytes: 64 x 32 has 8 * 4 = 32
        // blocks, so 4 bytes. Width and height must be multiples of 8, or the divisions drop the
        // partial blocks.
        b.insert(b.end(), size_t((width / 8) * (height / 8) + 7) / 8, 0x00);
    }
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

} // namespace

TEST(ImageDecoderTest, ReadsBmpOfEveryDepth)
{
    // Two rows of three that differ from each other, so rows read in the wrong order are noticed.
    // All the colours are in the palette of the 8-bit case.
    const std::vector<ARGB> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0xFF0000FF, 0xFFFF0000};
    const struct {
        int bpp;
        bool topDown;
    } cases[] = {{24, false}, {24, true}, {8, false}, {32, false}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = bmp(3, 2, c.bpp, pixels, c.topDown);
        Status status;
        auto bitmap = ImageDecoder::Decode(bytes.data(), bytes.size(), &status);
        ASSERT_TRUE(bitmap) << c.bpp << " " << int(status);
        EXPECT_EQ(bitmap->Width(), 3);
        EXPECT_EQ(bitmap->Height(), 2);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(pixel(*bitmap, i % 3, i / 3), pixels[size_t(i)]) << c.bpp << " pixel " << i;
    }
}

TEST(ImageDecoderTest, ReadsGifFirstFrameWithTransparency)
{
    const std::vector<uint8_t> bytes = gif();
    auto bitmap = ImageDecoder::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(pixel(*bitmap, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(*bitmap, 1, 0), 0u);
}

TEST(ImageDecoderTest, ReadsJpegAndPng)
{
    const std::vector<uint8_t> j = jpeg(16, 8, 200, 40, 10);
    auto fromJpeg = ImageDecoder::Decode(j.data(), j.size());
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromJpeg->Width(), 16);
    const ARGB c = pixel(*fromJpeg, 8, 4);
    EXPECT_NEAR(redOf(c), 200, 4);
    EXPECT_NEAR(greenOf(c), 40, 4);

    auto picture = Bitmap::Create(4, 4);
    // A colour that is not opaque, so the alpha has to survive the PNG as well.
    picture->Clear(0x40102030);
    const std::string path = ::testing::TempDir() + "/decoder.png";
    ASSERT_EQ(picture->SavePng(path), Status::Ok);
    auto fromPng = ImageDecoder::DecodeFile(path);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(pixel(*fromPng, 1, 1), 0x40102030u);
    std::remove(path.c_str());
}

TEST(ImageDecoderTest, RefusesPicturesBeyondTheSizeCap)
{
    // The data still holds a single pixel, so the status tells whether the stated size was judged
    // before the pixels were found too short.
    std::vector<uint8_t> huge = bmp(1, 1, 24, {0xFF000000});
    huge[18] = 0x00, huge[19] = 0x00, huge[20] = 0x01, huge[21] = 0x00; // width 65536
    Status status = Status::Ok;
    EXPECT_FALSE(ImageDecoder::Decode(huge.data(), huge.size(), &status));
    EXPECT_EQ(status, Status::ImageTooLarge);

    std::vector<uint8_t> big = jpeg(8, 8, 0, 0, 0);
    // Two marker bytes, two of length and one of precision come before the height, which is
    // therefore at 5 and 6, with the width at 7 and 8. The loop bound keeps all of these inside
    // the data.
    for (size_t i = 0; i + 8 < big.size(); ++i)
        if (big[i] == 0xFF && big[i + 1] == 0xC0) { // start of frame: height and width follow
            big[i + 5] = big[i + 7] = 0x7F; // 32767 x 32767: within JPEG's limit, beyond the cap
            big[i + 6] = big[i + 8] = 0xFF;
            break;
        }
    EXPECT_FALSE(ImageDecoder::Decode(big.data(), big.size(), &status));
    EXPECT_EQ(status, Status::ImageTooLarge);

    std::vector<uint8_t> wide = gif();
    // The screen size follows the six-byte signature. The frames stay 2 x 1, so the screen alone
    // must be enough to refuse the picture.
    wide[6] = 0xFF, wide[7] = 0xFF, wide[8] = 0xFF, wide[9] = 0xFF; // a 65535 x 65535 screen
    EXPECT_FALSE(ImageDecoder::Decode(wide.data(), wide.size(), &status));
    EXPECT_EQ(status, Status::ImageTooLarge);
}

TEST(ImageDecoderTest, DamagedOrUnknownPicturesGiveNothing)
{
    const std::vector<uint8_t> whole = bmp(3, 2, 24, std::vector<ARGB>(6, 0xFF000000));
    const std::vector<uint8_t> j = jpeg(16, 16, 1, 2, 3);
    const std::vector<uint8_t> g = gif();
    // The first three are cut short but still recognised, so they fail as damaged; the last
    // matches no format and gets a status of its own.
    const struct {
        std::vector<uint8_t> bytes;
        Status status;
    } cases[] = {
        {std::vector<uint8_t>(whole.begin(), whole.end() - 4), Status::GenericError},
        {std::vector<uint8_t>(j.begin(), j.begin() + 40), Status::GenericError},
        {std::vector<uint8_t>(g.begin(), g.begin() + 20), Status::GenericError},
        {{'h', 'e', 'l', 'l', 'o'}, Status::UnknownImageFormat},
    };
    for (const auto& c : cases) {
        // Starts as Ok, so the expected error can come only from the decoder.
        Status status = Status::Ok;
        EXPECT_FALSE(ImageDecoder::Decode(c.bytes.data(), c.bytes.size(), &status));
        EXPECT_EQ(status, c.status);
    }
    Status status = Status::Ok;
    EXPECT_FALSE(ImageDecoder::DecodeFile("/nonexistent/picture.png", &status));
    EXPECT_EQ(status, Status::FileNotFound);
}

TEST(ImageDecoderTest, RefusesJpegOfEndlessScans)
{
    // Each scan takes 14 bytes, so 5000 of them make only about 70,000 bytes: it is the number of
    // scans that must be refused, not the size. Forty must still pass, so a limit has to lie
    // between the two.
    const struct {
        int scans;
        bool decodes;
    } cases[] = {{1, true}, {40, true}, {5000, false}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = progressiveJpeg(64, 32, c.scans);
        Status status = Status::Ok;
        auto bitmap = ImageDecoder::Decode(bytes.data(), bytes.size(), &status);
        EXPECT_EQ(bool(bitmap), c.decodes) << c.scans << " scans";
        EXPECT_EQ(status, c.decodes ? Status::Ok : Status::GenericError) << c.scans << " scans";
        if (bitmap) {
            // With no change coded in any block, the picture is middle grey, 0x80. The last pixel
            // is checked, in the far corner from where decoding starts.
            EXPECT_EQ(pixel(*bitmap, 63, 31), 0xFF808080u);
        }
    }
}
