// The BMP and PNG encoders.
#include "platform/graphics/ImageEncoder.h"

#include "platform/ByteOrder.h"
#include "platform/Stream.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

// Class ids of the project's own encoders; the format ids name the file formats.
constexpr CLSID kBmpEncoder = {0x6b7e5c01, 0x4a1f, 0x4c3d, {0x9e, 0x21, 0x4c, 0x56, 0x54, 0x4f, 0x52, 0x01}};
// SaveImage picks an encoder by these class ids alone. A format id differs from them in Data1, so
// passing one as the encoder ends in InvalidParameter.
constexpr CLSID kPngEncoder = {0x6b7e5c02, 0x4a1f, 0x4c3d, {0x9e, 0x21, 0x4c, 0x56, 0x54, 0x4f, 0x52, 0x02}};
constexpr GUID kBmpFormat = {0x6b7e5d01, 0x4a1f, 0x4c3d, {0x9e, 0x21, 0x4c, 0x56, 0x54, 0x4f, 0x52, 0x01}};
constexpr GUID kPngFormat = {0x6b7e5d02, 0x4a1f, 0x4c3d, {0x9e, 0x21, 0x4c, 0x56, 0x54, 0x4f, 0x52, 0x02}};

// A new encoder needs a row here and a branch in SaveImage as well, since SaveImage does not read
// this table.
const ImageCodecInfo kEncoders[] = {
    {kBmpEncoder, kBmpFormat, u"BMP encoder", nullptr, u"BMP", u"*.BMP;*.DIB", u"image/bmp", 0, 1},
    {kPngEncoder, kPngFormat, u"PNG encoder", nullptr, u"PNG", u"*.PNG", u"image/png", 0, 1},
};

// A stream can report success and still take fewer bytes than it was given, so a short count is
// treated as a failure too.
bool WriteAll(IStream* stream, const void* bytes, size_t count)
{
    ULONG written = 0;
    return SUCCEEDED(stream->Write(bytes, static_cast<ULONG>(count), &written)) && written == count;
}

Status SaveBmp(const Bitmap& image, IStream* stream)
{
    const int width = image.Width(), height = image.Height();
    // Four bytes per pixel make each row a multiple of four, so the row padding BMP asks for is
    // always zero. A 3 x 2 picture gives 12 bytes per row, 24 bytes of pixels and a file size of
    // 78.
    const uint32_t rowBytes = static_cast<uint32_t>(width) * 4;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    StoreLE32(header + 2, 54 + pixelBytes);
    // The pixels start right after the two headers: 14 + 40 = 54. Fields not stored here stay zero
    // from the initialiser, and a zero at offset 30 means uncompressed BI_RGB.
    StoreLE32(header + 10, 54);
    StoreLE32(header + 14, 40);
    StoreLE32(header + 18, static_cast<uint32_t>(width));
    StoreLE32(header + 22, static_cast<uint32_t>(height)); // positive: bottom-up
    StoreLE16(header + 26, 1);
    StoreLE16(header + 28, 32);
    StoreLE32(header + 34, pixelBytes);
    // The field counts pixels per metre: 96 / 0.0254 is about 3779.5, rounded up.
    StoreLE32(header + 38, 3780); // 96 dots per inch
    StoreLE32(header + 42, 3780);
    if (!WriteAll(stream, header, sizeof header))
        return Status::GenericError;
    std::vector<uint8_t> row(rowBytes);
    // The last row goes first, to match the positive height in the header.
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t* pixels = image.Scanline(y);
        // The bitmap holds premultiplied colours and the file gets straight ones. Little-endian
        // order puts blue first and alpha last: 0x80FF0000 becomes 00 00 FF 80.
        for (int x = 0; x < width; ++x)
            StoreLE32(&row[static_cast<size_t>(x) * 4], Unpremultiply(pixels[x]));
        // A failure here leaves the header and the earlier rows in the stream; nothing is rolled
        // back.
        if (!WriteAll(stream, row.data(), row.size()))
            return Status::GenericError;
    }
    return Status::Ok;
}

// libpng calls this for each piece of output. It has no return value to report failure with, so
// png_error jumps back to the setjmp in SavePng and does not return here.
void WritePngBytes(png_structp png, png_bytep bytes, png_size_t count)
{
    if (!WriteAll(static_cast<IStream*>(png_get_io_ptr(png)), bytes, count))
        png_error(png, "stream write failed");
}

Status SavePng(const Bitmap& image, IStream* stream)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return Status::OutOfMemory;
    png_infop info = png_create_info_struct(png);
    // The row is built before setjmp, so a jump back from libpng does not skip its destructor;
    // creating such an object after setjmp would risk a leak.
    std::vector<uint8_t> row(static_cast<size_t>(image.Width()) * 4);
    // setjmp gives 0 when first called and non-zero when libpng reports an error, so this block is
    // the cleanup for every later failure as well as for a null info.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Status::GenericError;
    }
    // This must come before png_write_info, which already sends bytes through the callback.
    png_set_write_fn(png, stream, WritePngBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* pixels = image.Scanline(y);
        for (int x = 0; x < image.Width(); ++x) {
            // PNG stores straight alpha in the byte order red, green, blue, alpha, so 0x80FF0000
            // becomes FF 00 00 80.
            const ARGB c = Unpremultiply(pixels[x]);
            uint8_t* p = &row[static_cast<size_t>(x) * 4];
            p[0] = redOf(c);
            p[1] = greenOf(c);
            p[2] = blueOf(c);
            p[3] = alphaOf(c);
        }
        png_write_row(png, row.data());
    }
    // Writes the closing chunk, which can still fail and jump back, so the structs are destroyed
    // only afterwards.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return Status::Ok;
}

} // namespace

Status GetImageEncodersSize(UINT* count, UINT* size)
{
    if (count == nullptr || size == nullptr)
        return Status::InvalidParameter;
    *count = static_cast<UINT>(std::size(kEncoders));
    *size = static_cast<UINT>(sizeof kEncoders);
    return Status::Ok;
}

Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders)
{
    // Both numbers must match exactly; a larger buffer is refused too, and nothing is written to
    // it.
    if (encoders == nullptr || count != std::size(kEncoders) || size != sizeof kEncoders)
        return Status::InvalidParameter;
    // The copied records point at the string literals of the table, so the caller must not free
    // the names.
    std::copy(std::begin(kEncoders), std::end(kEncoders), encoders);
    return Status::Ok;
}

Status SaveImage(const Bitmap& image, IStream* stream, const CLSID* encoder, const void*)
{
    if (stream == nullptr || encoder == nullptr)
        return Status::InvalidParameter;
    if (*encoder == kBmpEncoder)
        return SaveBmp(image, stream);
    if (*encoder == kPngEncoder)
        return SavePng(image, stream);
    return Status::InvalidParameter;
}

} // namespace gfx
