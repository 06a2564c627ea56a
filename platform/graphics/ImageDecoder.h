// Decodes pictures (PNG, JPEG, the first frame of a GIF, BMP) into ARGB bitmaps, from memory or
// from a file. Pictures come from books and imported files, so every size is checked against a
// cap before anything is allocated for it.
#pragma once

#include "platform/graphics/Bitmap.h"

#include <cstddef>
#include <memory>
#include <string>

namespace gfx {

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Bmp };

class ImageDecoder {
public:
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = 32LL * 1024 * 1024;

    static ImageFormat DetectFormat(const uint8_t* data, size_t size);
    // Null on failure, with the reason in status when given: UnknownImageFormat, ImageTooLarge,
    // GenericError for damaged data, OutOfMemory, FileNotFound.
    static std::unique_ptr<Bitmap> Decode(const void* data, size_t size, Status* status = nullptr);
    static std::unique_ptr<Bitmap> DecodeFile(const std::string& path, Status* status = nullptr);
};

} // namespace gfx
