// The four-grey picture conversion of the scrapbook.
#include "scrapbook/ScrapConvertBitmap.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Enough bytes for the fields checked below; the last is the compression field at offset 30, and
// 30 + 4 = 34.
constexpr DWORD kInputHeaderLength = 34;
// 14 bytes of file header, 40 of info header and 16 palette entries of 4 bytes: 14 + 40 + 64 =
// 118.
constexpr DWORD kOutputPixelOffset = 118;
constexpr DWORD kPixelsPerMetre = 3780;
constexpr int64_t kOne = 65536; // 1.0 in 16.16
// Rows of error kept per column beyond the picture's height.
constexpr int kErrorSlack = 10;
constexpr BYTE kGreyPalette[4][4] = {{0, 0, 0, 0}, {0x55, 0x55, 0x55, 0}, {0xAA, 0xAA, 0xAA, 0}, {0xFF, 0xFF, 0xFF, 0}};

// Needs a zero-filled buffer: the compression and image size fields and the 12 unused palette
// entries are not written here.
void WriteHeader(BYTE* out, DWORD width, DWORD height, DWORD fileLength)
{
    out[0] = 'B';
    out[1] = 'M';
    StoreLE32(out + 2, fileLength);
    StoreLE32(out + 10, kOutputPixelOffset);
    StoreLE32(out + 14, 40);
    StoreLE32(out + 18, width);
    StoreLE32(out + 22, height);
    StoreLE16(out + 26, 1);
    StoreLE16(out + 28, 4);
    StoreLE32(out + 38, kPixelsPerMetre);
    StoreLE32(out + 42, kPixelsPerMetre);
    for (int i = 0; i < 4; ++i)
        std::memcpy(out + 54 + 4 * i, kGreyPalette[i], 4);
}

// The grey level (0, 85, 170 or 255) that the accumulated value A rounds up to.
int64_t LevelOf(int64_t a)
{
    // The distance below white as a 16.16 fraction, 1.0 being black. For 128.0, q is 32639, 3 * q
    // >> 16 is 1 and the level is 170. The clamp is for values that carried error pushes outside 0
    // to 255.
    int64_t q = (0xFF0000 - a) / 255;
    int64_t k = (3 * q) >> 16;
    k = std::clamp<int64_t>(k, 0, 3);
    return 255 - 85 * k;
}

} // namespace

int ScrapConvertBitmap(const ScrapPicture& input, ScrapBitmap* output)
{
    if (!output || !input.bytes || input.length < kInputHeaderLength)
        return -1;
    const BYTE* in = input.bytes;
    if (LoadLE16(in) != 0x4D42 || LoadLE16(in + 28) != 32 || LoadLE32(in + 30) != 0)
        return -1;
    const int32_t width = static_cast<int32_t>(LoadLE32(in + 18));
    const int32_t height = static_cast<int32_t>(LoadLE32(in + 22));
    if (width <= 0 || height <= 0)
        return -1;
    const uint64_t pixelOffset = LoadLE32(in + 10);
    // Even the largest positive width and height, with the offset added, stay within 64 bits, so
    // the length check cannot wrap.
    const uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * 4;
    if (pixelOffset + pixelBytes > input.length)
        return -1;
    const uint64_t stride = 2 * ((uint64_t(width) + 3) / 4);
    const uint64_t fileLength = kOutputPixelOffset + stride * uint64_t(height);
    if (fileLength > 0xFFFFFFFFu)
        return -1;

    // The zero fill matters twice: WriteHeader leaves fields out, and pixels are merged in with
    // OR.
    BYTE* out = new (std::nothrow) BYTE[fileLength]();
    if (!out)
        return -1;
    WriteHeader(out, DWORD(width), DWORD(height), DWORD(fileLength));

    // Two columns of errors; index y + 1 holds row y, so that row -1 and row H have a slot.
    const size_t rows = size_t(height) + kErrorSlack;
    std::vector<int32_t> errors;
    try {
        errors.assign(2 * rows, 0);
    } catch (const std::bad_alloc&) {
        delete[] out;
        return -1;
    }
    int32_t* current = errors.data();
    int32_t* next = errors.data() + rows;

    const BYTE* pixels = in + pixelOffset;
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            const BYTE* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // Pixels are stored blue, green, red. The weights add up to 101, so white gives 257,
            // which the clamp below brings back to 255.
            const int64_t luminance = (31 * p[2] + 59 * p[1] + 11 * p[0]) / 100;
            // The curve darkens shadows more than highlights: luminance 100 gives t = -61 and
            // value 70, while 200 gives t = 6 and value 203.
            const int64_t t = (2 * luminance) / 3 - 127;
            const int64_t value = std::clamp<int64_t>(luminance + t / 2, 0, 255);
            const int64_t a = value * kOne + current[y + 1];
            current[y + 1] = 0;

            const int64_t level = LevelOf(a);
            // Turns the levels 0, 85, 170 and 255 into the palette indexes 0 to 3.
            const BYTE nibble = static_cast<BYTE>(level >> 6);
            BYTE& target = out[kOutputPixelOffset + size_t(y) * stride + size_t(x) / 2];
            target |= (x % 2 == 0) ? BYTE(nibble << 4) : nibble;

            // d is the negated error, hence the negative weights: 7/16 goes to the next row, and
            // 1/16, 5/16 and 3/16 go to the next column. Shares that would fall outside the
            // picture are dropped.
            const int64_t d = level * kOne - a;
            if (y + 1 < height) {
                current[y + 2] += static_cast<int32_t>((-7 * d) >> 4);
                next[y + 2] += static_cast<int32_t>((-1 * d) >> 4);
            }
            if (y > 0)
                next[y] += static_cast<int32_t>((-3 * d) >> 4);
            next[y + 1] += static_cast<int32_t>((-5 * d) >> 4);
        }
        std::swap(current, next);
        std::fill(next, next + rows, 0);
    }

    // Reached only on success, so a failure leaves output as it was. A buffer it already held is
    // overwritten, not released.
    output->bytes = out;
    output->length = DWORD(fileLength);
    output->contentType = SCRAP_CONTENT_BMP;
    return 0;
}

void ScrapFreeBitmap(ScrapBitmap* bitmap)
{
    if (!bitmap)
        return;
    delete[] bitmap->bytes;
    bitmap->bytes = nullptr;
    bitmap->length = 0;
}
