// Picture decoding: libpng, libjpeg-turbo and giflib, and a BMP reader of the layer's own.
#include "platform/graphics/ImageDecoder.h"
#include "platform/ByteOrder.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace gfx {

namespace {

// The limit that each decoder applies before it allocates pixels. Both sides are checked first, so
// the product is formed only from positive, capped values.
bool sizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= ImageDecoder::kMaxSide && height <= ImageDecoder::kMaxSide &&
           width * height <= ImageDecoder::kMaxPixels;
}

// Checks the size, then makes the bitmap; status says why there is none.
std::unique_ptr<Bitmap> makeBitmap(int64_t width, int64_t height, Status* status)
{
    // A size that is positive but over a limit is reported as too large, a zero or negative one as
    // a broken file. On success status is left untouched, which decodeBmp relies on.
    if (!sizeAllowed(width, height)) {
        *status = (width > 0 && height > 0) ? Status::ImageTooLarge : Status::GenericError;
        return nullptr;
    }
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(int(width), int(height));
    if (!bitmap)
        *status = Status::OutOfMemory;
    return bitmap;
}

// ---- PNG

std::unique_ptr<Bitmap> decodePng(const uint8_t* data, size_t size, Status* status)
{
    // Uses libpng's simplified interface: begin parses the header, the caller picks the output
    // format, finish converts the pixels to it. The structure must be zeroed and given its version
    // before the first call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        *status = Status::GenericError;
        return nullptr;
    }
    std::unique_ptr<Bitmap> bitmap = makeBitmap(image.width, image.height, status);
    if (!bitmap) {
        // After a successful begin the image owns decoder state, so leaving before finish has to
        // free it.
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA; // in memory, little-endian 0xAARRGGBB words
    // libpng delivers straight alpha, while the bitmap holds premultiplied pixels, so the picture
    // is read here first and converted row by row. The row stride of 0 passed below means rows
    // packed without gaps, which is what the index y * width + x expects.
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        *status = Status::GenericError;
        return nullptr;
    }
    for (uint32_t y = 0; y < image.height; ++y) {
        uint32_t* row = bitmap->Scanline(int(y));
        for (uint32_t x = 0; x < image.width; ++x)
            row[x] = Premultiply(pixels[size_t(y) * image.width + x]);
    }
    bitmap->MarkDirty();
    return bitmap;
}

// ---- JPEG

struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to base, and jpegFail casts it to
    // the whole JpegError.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that its error handler does not return. This one jumps back to the setjmp in
// decodeJpeg, which cleans up and reports the failure.
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Swallows libjpeg's warnings and trace messages, which would otherwise go to stderr. Damage that
// the library can recover from therefore does not stop the decode.
void jpegQuiet(j_common_ptr, int) {}

// Each scan of a progressive JPEG is a pass over the whole picture, and a scan takes a few bytes:
// a small hostile file of many scans would keep the decoder busy for minutes. Real pictures have
// a few dozen at most.
constexpr int kMaxJpegScans = 500;

// Hooked in as the progress monitor, which libjpeg calls again and again while it works, also
// while it reads in all scans of a progressive file. Scan 500 still passes, scan 501 ends the
// decode through jpegFail.
void jpegCountScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
        jpegFail(info);
}

// What a JPEG decode builds, kept on the heap: after a longjmp out of libjpeg only memory the
// jump did not pass through is reliable.
struct JpegWork {
    jpeg_decompress_struct info;
    JpegError error;
    jpeg_progress_mgr progress;
    std::unique_ptr<Bitmap> bitmap;
    std::vector<uint8_t> row;
};

std::unique_ptr<Bitmap> decodeJpeg(const uint8_t* data, size_t size, Status* status)
{
    // The pointer is not changed after setjmp, so it is still valid in the error branch.
    // make_unique also zeroes the libjpeg structures, so destroying info is harmless even if
    // creating it fails.
    const std::unique_ptr<JpegWork> work = std::make_unique<JpegWork>();
    jpeg_decompress_struct& info = work->info;
    info.err = jpeg_std_error(&work->error.base);
    work->error.base.error_exit = jpegFail;
    work->error.base.emit_message = jpegQuiet;
    // Returns 0 when first called and 1 when jpegFail jumps here. It has to come before the first
    // libjpeg call that can fail, or the jump would have no target.
    if (setjmp(work->error.jump)) {
        jpeg_destroy_decompress(&work->info);
        *status = Status::GenericError;
        return nullptr;
    }
    jpeg_create_decompress(&info);
    work->progress.progress_monitor = jpegCountScans;
    // Set after jpeg_create_decompress, because that call clears the structure apart from its
    // error handler.
    info.progress = &work->progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // libjpeg does not convert the four-ink spaces to RGB; it can only turn YCCK into CMYK. Those
    // pictures are therefore taken as CMYK and converted in the loop below, the others arrive
    // directly as BGRA.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    // The header already gives the size, so an oversized picture is turned away before
    // decompression starts. No scaling is asked for, so the output size equals the image size.
    work->bitmap = makeBitmap(info.image_width, info.image_height, status);
    if (!work->bitmap) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    work->row.resize(size_t(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        // Read before jpeg_read_scanlines, which advances output_scanline.
        const int y = int(info.output_scanline);
        JSAMPROW rows[1] = {work->row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        uint32_t* out = work->bitmap->Scanline(y);
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            const uint8_t* p = &work->row[size_t(x) * info.output_components];
            if (cmyk) {
                // Adobe writes CMYK inverted: each byte is already 255 - ink.
                const uint32_t k = p[3];
                // With the inverted bytes, red is simply cyan times black: p[0] = 200 and k = 128
                // give 200 * 128 / 255 = 100. JPEG pixels are opaque, so neither branch needs to
                // premultiply.
                out[x] = 0xFF000000u | ((p[0] * k / 255) << 16) | ((p[1] * k / 255) << 8) | (p[2] * k / 255);
            } else {
                out[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    work->bitmap->MarkDirty();
    // A member is not moved implicitly on return, hence the std::move. The rest of work is freed
    // here.
    return std::move(work->bitmap);
}

// ---- GIF

struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// giflib's read callback over the memory block. Near the end it returns fewer bytes than asked
// for, or 0, which giflib takes as a read error, so a cut-off file fails instead of being read
// past its end.
int gifRead(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* src = static_cast<GifSource*>(gif->UserData);
    const size_t n = std::min(size_t(length), src->size - src->pos);
    std::memcpy(buffer, src->data + src->pos, n);
    src->pos += n;
    return int(n);
}

// Walks the records until the first image, draws that one frame and stops; later frames are not
// read. Status begins as GenericError, so a break out of the loop reports a failure unless a step
// has set something more exact.
std::unique_ptr<Bitmap> decodeGif(const uint8_t* data, size_t size, Status* status)
{
    GifSource source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, gifRead, &error);
    if (!gif) {
        *status = Status::GenericError;
        return nullptr;
    }
    std::unique_ptr<Bitmap> result;
    *status = Status::GenericError;
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                break;
            // ext[0] is the block's length, bit 0 of ext[1] says whether there is a transparent
            // colour and ext[4] is its palette index. The index is kept for the image record that
            // follows.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            // The remaining sub-blocks must be read through, or the next record would start in the
            // middle of this extension. On a read error type is set to the terminator, which
            // serves as the signal to leave the outer loop.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
                    ext = nullptr;
                    type = TERMINATE_RECORD_TYPE;
                }
            }
            if (type == TERMINATE_RECORD_TYPE)
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR)
            break;
        // The first frame on the logical screen, which starts transparent.
        const int64_t screenW = gif->SWidth ? gif->SWidth : gif->Image.Width;
        // A screen side of 0 falls back to the frame's own side.
        const int64_t screenH = gif->SHeight ? gif->SHeight : gif->Image.Height;
        const GifImageDesc& d = gif->Image;
        // A frame's own palette takes precedence over the file's global one.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // The frame is checked apart from the screen because it can be larger, and its width and
        // height size the two vectors below.
        if (!map || !sizeAllowed(d.Width, d.Height)) {
            if (map && d.Width > 0 && d.Height > 0)
                *status = Status::ImageTooLarge;
            break;
        }
        std::unique_ptr<Bitmap> bitmap = makeBitmap(screenW, screenH, status);
        if (!bitmap)
            break;
        bitmap->Clear(0);
        std::vector<GifPixelType> line(size_t(d.Width));
        std::vector<int> order;
        if (d.Interlace) {
            // Interlaced rows are stored in four passes. For a height of 10 the order is 0, 8,
            // then 4, then 2, 6, then 1, 3, 5, 7, 9.
            const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < d.Height; y += steps[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < d.Height; ++y)
                order.push_back(y);
        }
        bool ok = true;
        for (int y : order) {
            if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
                ok = false;
                break;
            }
            // The frame may stick out of the screen. Its row is skipped only after DGifGetLine has
            // consumed it, so the decoder stays in step with the data.
            const int64_t py = int64_t(d.Top) + y;
            if (py < 0 || py >= screenH)
                continue;
            uint32_t* out = bitmap->Scanline(int(py));
            for (int x = 0; x < d.Width; ++x) {
                const int64_t px = int64_t(d.Left) + x;
                const int index = line[size_t(x)];
                // Pixels left out here stay transparent from the Clear: those off the screen,
                // those of the transparent index and those beyond the palette.
                if (px < 0 || px >= screenW || index == transparent || index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                out[px] = 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
            }
        }
        // A frame with an unreadable row is dropped whole; no partial picture is returned.
        if (ok) {
            bitmap->MarkDirty();
            result = std::move(bitmap);
            *status = Status::Ok;
        }
        break;
    }
    DGifCloseFile(gif, &error);
    return result;
}

// ---- BMP

int maskShift(uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Takes one channel out of a pixel and stretches it to 0..255. With mask 0x7C00 the maximum is 31,
// so a stored 16 becomes 16 * 255 / 31 = 131. An absent channel gives 0, which also avoids
// dividing by zero.
uint32_t maskValue(uint32_t pixel, uint32_t mask)
{
    if (!mask)
        return 0;
    const uint32_t max = mask >> maskShift(mask);
    return ((pixel & mask) >> maskShift(mask)) * 255 / max;
}

std::unique_ptr<Bitmap> decodeBmp(const uint8_t* data, size_t size, Status* status)
{
    *status = Status::GenericError;
    // 14 bytes of file header plus 12 of the smallest info header, so the fixed reads below stay
    // inside the data.
    if (size < 26)
        return nullptr;
    const uint32_t pixelOffset = LoadLE32(data + 10);
    const uint32_t headerSize = LoadLE32(data + 14);
    // Added in 64 bits, so a huge header size cannot wrap around and pass.
    if (headerSize < 12 || 14 + uint64_t(headerSize) > size)
        return nullptr;
    const uint8_t* h = data + 14;
    int64_t width, height;
    uint16_t bpp;
    uint32_t compression = 0, coloursUsed = 0;
    // The 12-byte header has 16-bit sides and neither a compression field nor a colour count.
    if (headerSize == 12) {
        width = LoadLE16(h + 4);
        height = int16_t(LoadLE16(h + 6));
        bpp = LoadLE16(h + 10);
    } else {
        if (headerSize < 40)
            return nullptr;
        width = int32_t(LoadLE32(h + 4));
        height = int32_t(LoadLE32(h + 8));
        bpp = LoadLE16(h + 14);
        compression = LoadLE32(h + 16);
        coloursUsed = LoadLE32(h + 32);
    }
    // A negative height means that the first stored row is the top one. Height is 64 bits wide, so
    // negating even the lowest 32-bit value does not overflow.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    // Red, green, blue, alpha. The defaults are 8 bits per colour, or 5 for 16-bit pixels; an
    // alpha mask of 0 makes the picture opaque.
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    if (bpp == 16)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (compression == 3) { // BI_BITFIELDS
        // Headers of 52 bytes or more contain the colour masks; with a shorter one they follow
        // directly after it. Alpha has a mask only from 56 bytes on.
        const uint8_t* m = headerSize >= 52 ? h + 40 : data + 14 + headerSize;
        if (m + 12 > data + size)
            return nullptr;
        masks[0] = LoadLE32(m), masks[1] = LoadLE32(m + 4), masks[2] = LoadLE32(m + 8);
        if (headerSize >= 56)
            masks[3] = LoadLE32(h + 52);
    } else if (compression != 0) {
        return nullptr; // run-length BMPs are not read
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return nullptr;
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        const size_t entry = headerSize == 12 ? 3 : 4;
        // A colour count of 0 means the full palette: 16 entries at 4 bits per pixel.
        const size_t count = coloursUsed ? std::min<size_t>(coloursUsed, 256) : (size_t(1) << bpp);
        // The palette begins after the header, and after the 12 bytes of masks where these stand
        // outside it.
        const size_t start = 14 + headerSize + (compression == 3 && headerSize < 52 ? 12 : 0);
        // A palette cut off by the end of the file just ends early; indices past it are drawn
        // opaque black.
        for (size_t i = 0; i < count && start + (i + 1) * entry <= size; ++i) {
            const uint8_t* p = data + start + i * entry;
            palette.push_back(0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
        }
    }
    std::unique_ptr<Bitmap> bitmap = makeBitmap(width, height, status);
    if (!bitmap)
        return nullptr;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, rounded up to 128,
    // so 16 bytes.
    const uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
    // The offset is tested first, so the subtraction cannot wrap below zero. After this check no
    // row read in the loop leaves the data.
    if (pixelOffset > size || stride * uint64_t(height) > size - pixelOffset) {
        *status = Status::GenericError;
        return nullptr;
    }
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* in = data + pixelOffset + stride * uint64_t(row);
        uint32_t* out = bitmap->Scanline(int(topDown ? row : height - 1 - row));
        for (int64_t x = 0; x < width; ++x) {
            uint32_t argb = 0xFF000000;
            if (bpp <= 8) {
                const int perByte = 8 / bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0; at 1 bit, x = 10 is in byte 1 and shifts by 8 - 3 = 5.
                const int shift = 8 - bpp * int(x % perByte + 1);
                const uint32_t index = (in[x / perByte] >> shift) & ((1u << bpp) - 1);
                argb = index < palette.size() ? palette[index] : 0xFF000000;
            } else if (bpp == 24) {
                const uint8_t* p = in + x * 3;
                argb = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            } else {
                const uint32_t v = bpp == 16 ? LoadLE16(in + x * 2) : LoadLE32(in + x * 4);
                const uint32_t a = masks[3] ? maskValue(v, masks[3]) : 255;
                argb =
                    (a << 24) | (maskValue(v, masks[0]) << 16) | (maskValue(v, masks[1]) << 8) | maskValue(v, masks[2]);
            }
            out[x] = Premultiply(argb);
        }
    }
    bitmap->MarkDirty();
    *status = Status::Ok;
    return bitmap;
}

} // namespace

// Goes by the leading bytes alone, not by a file name. Each test checks the size before it touches
// the data, so short or empty input is simply Unknown.
ImageFormat ImageDecoder::DetectFormat(const uint8_t* d, size_t size)
{
    if (!d)
        return ImageFormat::Unknown;
    if (size >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return ImageFormat::Png;
    if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return ImageFormat::Jpeg;
    if (size >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return ImageFormat::Gif;
    if (size >= 2 && d[0] == 'B' && d[1] == 'M')
        return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

std::unique_ptr<Bitmap> ImageDecoder::Decode(const void* data, size_t size, Status* status)
{
    Status local = Status::Ok;
    // The decoders write their status without a null check, so a caller who passes none gets a
    // local one. It starts as Ok because the PNG and JPEG decoders set it only on failure.
    Status* s = status ? status : &local;
    *s = Status::Ok;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::unique_ptr<Bitmap> bitmap;
    switch (DetectFormat(bytes, size)) {
    case ImageFormat::Png:
        bitmap = decodePng(bytes, size, s);
        break;
    case ImageFormat::Jpeg:
        bitmap = decodeJpeg(bytes, size, s);
        break;
    case ImageFormat::Gif:
        bitmap = decodeGif(bytes, size, s);
        break;
    case ImageFormat::Bmp:
        bitmap = decodeBmp(bytes, size, s);
        break;
    case ImageFormat::Unknown:
        *s = Status::UnknownImageFormat;
        break;
    }
    // Makes sure that a missing bitmap never goes with Ok.
    if (!bitmap && *s == Status::Ok)
        *s = Status::GenericError;
    return bitmap;
}

// Only a file that cannot be opened gives FileNotFound. An empty one goes on to Decode with size 0
// and ends as UnknownImageFormat.
std::unique_ptr<Bitmap> ImageDecoder::DecodeFile(const std::string& path, Status* status)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (status)
            *status = Status::FileNotFound;
        return nullptr;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(bytes.data(), bytes.size(), status);
}

} // namespace gfx
