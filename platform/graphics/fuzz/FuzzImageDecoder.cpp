// Fuzz target: a picture decoded from memory (PNG, JPEG, GIF, BMP), then drawn scaled into an
// ARGB bitmap. Run with --write-seeds=DIR once to get a starting corpus of small pictures of
// every format, written by the formats' own encoders and by the BMP layout.
#include "platform/ByteOrder.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImageDecoder.h"
#include "tests/fuzz/FuzzSeeds.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace gfx;

namespace {

using Bytes = std::vector<uint8_t>;

// A 4 x 3 picture of a few colours, as ARGB.
ARGB sample(int x, int y)
{
    // Colours run along diagonals, so neighbouring pixels differ in both directions. The last
    // colour is half transparent, which gives the formats with alpha something to carry.
    static const ARGB colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
    return colours[(x + y) % 4];
}

constexpr int kWidth = 4, kHeight = 3;

Bytes png()
{
    // The simplified libpng interface expects a cleared structure with the version filled in
    // before any call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const ARGB c = sample(x, y);
            pixels.insert(pixels.end(), {redOf(c), greenOf(c), blueOf(c), uint8_t(c >> 24)});
        }
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second one writes. A row stride
    // of 0 means that the rows are tightly packed.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Enlarges the sample to 16 x 12, each colour filling a 4 x 4 square. The height is not a multiple
// of 8, so the file also has blocks that are only partly covered by the picture.
Bytes jpeg(bool progressive, bool gray)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one and may replace it as it grows. Buffer and size
    // are final only after jpeg_finish_compress, and the caller must free the memory, since
    // destroying the compressor does not.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kWidth * 4;
    info.image_height = kHeight * 4;
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They would also
    // overwrite the progressive script, so that comes after.
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(info.image_width * info.input_components);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        for (JDIMENSION x = 0; x < info.image_width; ++x) {
            const ARGB c = sample(int(x / 4), int(info.next_scanline / 4));
            if (gray)
                row[x] = greenOf(c);
            else
                row[x * 3] = redOf(c), row[x * 3 + 1] = greenOf(c), row[x * 3 + 2] = blueOf(c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Output callback for giflib, which hands back the pointer given to EGifOpen as UserData.
// Returning anything but the full length would be taken as a write error.
int gifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A frame with a transparent index placed inside a larger screen, then a second frame.
Bytes gif(bool interlaced)
{
    Bytes out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, gifWrite, &error);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(g, kWidth + 2, kHeight + 2, 2, 0, map);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 3;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control extension applies to the image that follows it, so it goes before the
    // first descriptor and makes index 3 transparent in that frame only.
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    // The 4 x 3 frame at (1, 1) leaves a border of one pixel on the 6 x 5 screen. The null map
    // makes the frame use the screen's colours.
    EGifPutImageDesc(g, 1, 1, kWidth, kHeight, interlaced, nullptr);
    for (int y = 0; y < kHeight; ++y) {
        GifPixelType line[kWidth];
        for (int x = 0; x < kWidth; ++x)
            line[x] = GifPixelType((x + y) % 4);
        EGifPutLine(g, line, kWidth);
    }
    EGifPutImageDesc(g, 0, 0, 1, 1, false, nullptr);
    GifPixelType one[1] = {1};
    EGifPutLine(g, one, 1);
    // Closing writes the trailer through gifWrite, so out is complete only after this. The colour
    // map is still the caller's to free.
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
    return out;
}

// A BMP of the sample picture: core (12-byte) or info (40-byte) header, paletted or direct,
// 32-bit ones with bit fields (and an alpha mask in the 56-byte header).
Bytes bmp(int bpp, uint32_t headerSize, bool topDown)
{
    const bool paletted = bpp <= 8;
    const int paletteCount = paletted ? 4 : 0;
    const size_t entry = headerSize == 12 ? 3 : 4;
    const bool fields = bpp == 16 || bpp == 32;
    // A 40-byte header has no room for the masks, so they follow it as 12 extra bytes. Longer
    // headers hold them inside their own size.
    const uint32_t maskBytes = fields && headerSize == 40 ? 12 : 0;
    // Rows are padded to whole 32-bit units: 4 pixels at 24 bits are 96 bits or 12 bytes, while at
    // 1 bit they still take 4 bytes.
    const uint32_t stride = ((kWidth * bpp + 31) / 32) * 4;
    // Pixel data follows the file header, info header, masks and palette. For 16 bits with a
    // 40-byte header that is 14 + 40 + 12 = 66; for 8 bits with the core header, 14 + 12 + 12 =
    // 38. The bytes appended below must add up to this.
    const uint32_t offset = 14 + headerSize + maskBytes + uint32_t(paletteCount * entry);
    Bytes b = {'B', 'M'};
    AppendLE32(b, offset + stride * kHeight);
    AppendLE32(b, 0);
    AppendLE32(b, offset);
    AppendLE32(b, headerSize);
    if (headerSize == 12) {
        AppendLE16(b, kWidth);
        AppendLE16(b, kHeight);
        AppendLE16(b, 1);
        AppendLE16(b, uint32_t(bpp));
    } else {
        AppendLE32(b, kWidth);
        // A negative height marks rows stored from the top down; -3 is written as 0xFFFFFFFD.
        AppendLE32(b, uint32_t(topDown ? -kHeight : kHeight));
        AppendLE16(b, 1);
        AppendLE16(b, uint32_t(bpp));
        AppendLE32(b, fields ? 3 : 0);
        AppendLE32(b, stride * kHeight);
        AppendLE32(b, 2835);
        AppendLE32(b, 2835);
        AppendLE32(b, uint32_t(paletteCount));
        AppendLE32(b, 0);
        const uint32_t masks[4] = {bpp == 16 ? 0xF800u : 0xFF0000u, bpp == 16 ? 0x07E0u : 0xFF00u,
                                   bpp == 16 ? 0x001Fu : 0xFFu, bpp == 32 ? 0xFF000000u : 0u};
        if (fields)
            for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i)
                AppendLE32(b, masks[i]);
        // Fills the rest of a long header: with 124 bytes, 56 are written so far and 68 zeros
        // follow.
        while (b.size() < 14 + headerSize + maskBytes)
            b.push_back(0);
    }
    static const ARGB palette[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < paletteCount; ++i) {
        b.insert(b.end(), {blueOf(palette[i]), greenOf(palette[i]), redOf(palette[i])});
        if (entry == 4)
            b.push_back(0);
    }
    for (int row = 0; row < kHeight; ++row) {
        // Without topDown the file starts with the bottom row, so row 0 holds y = 2.
        const int y = topDown ? row : kHeight - 1 - row;
        Bytes line(stride, 0);
        for (int x = 0; x < kWidth; ++x) {
            const ARGB c = sample(x, y);
            const int index = (x + y) % 4;
            if (paletted) {
                const int bit = x * bpp;
                // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 0 is shifted
                // by 4 and x = 1 by 0.
                line[size_t(bit / 8)] |= uint8_t(index << (8 - bpp - bit % 8));
            } else if (bpp == 16) {
                // Packs 5, 6 and 5 bits to match the masks above: pure red becomes 31 << 11, or
                // 0xF800.
                const uint32_t v = ((redOf(c) >> 3) << 11) | ((greenOf(c) >> 2) << 5) | (blueOf(c) >> 3);
                StoreLE16(&line[size_t(x * 2)], uint16_t(v));
            } else {
                uint8_t* p = &line[size_t(x * bpp / 8)];
                p[0] = blueOf(c), p[1] = greenOf(c), p[2] = redOf(c);
                if (bpp == 32)
                    p[3] = uint8_t(c >> 24);
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

std::vector<FuzzSeed> MakeSeeds()
{
    return {
        {"picture.png", png()},
        {"baseline.jpg", jpeg(false, false)},
        {"progressive.jpg", jpeg(true, false)},
        {"gray.jpg", jpeg(false, true)},
        {"frames.gif", gif(false)},
        {"interlaced.gif", gif(true)},
        {"core-8.bmp", bmp(8, 12, false)},
        {"core-24.bmp", bmp(24, 12, false)},
        {"info-1.bmp", bmp(1, 40, false)},
        {"info-4.bmp", bmp(4, 40, true)},
        {"info-8.bmp", bmp(8, 40, false)},
        {"info-16.bmp", bmp(16, 40, false)},
        {"info-24.bmp", bmp(24, 40, true)},
        {"info-32.bmp", bmp(32, 40, false)},
        {"v3-32.bmp", bmp(32, 56, false)},
        {"v5-32.bmp", bmp(32, 124, true)},
    };
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, MakeSeeds);
    return 0;
}

// Checks the decoder's contract as well as its memory use: no picture must come with an error
// status, and a picture must come with Ok and a positive size. Breaking either aborts, which the
// fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Status status = Status::Ok;
    const std::unique_ptr<Bitmap> picture = ImageDecoder::Decode(data, size, &status);
    if (!picture) {
        if (status == Status::Ok)
            std::abort(); // a failure must say why
        return 0;
    }
    if (status != Status::Ok || picture->Width() <= 0 || picture->Height() <= 0)
        std::abort();
    // Failing to get a target says nothing about the decoder, so the input is passed over. The
    // target is declared before graphics, which holds a pointer to it, and so is destroyed after
    // it.
    const std::unique_ptr<Bitmap> target = Bitmap::Create(64, 64);
    if (!target)
        return 0;
    Graphics graphics(target.get());
    const RectF source{0, 0, float(picture->Width()), float(picture->Height())};
    graphics.DrawImage(*picture, RectF{0, 0, 64, 64}, source);
    graphics.DrawImage(*picture, RectF{8, 8, 16, 16}, source, true);
    ARGB corner = 0;
    // Reads the last pixel of the last row, the far end of what the reported size promises.
    picture->GetPixel(picture->Width() - 1, picture->Height() - 1, &corner);
    return 0;
}
