// An image encoded into a file in memory: the scrapbook client hands the page picture to the
// scrapbook engine as the bytes of a BMP file made here.
#pragma once

#include "platform/Types.h"

#include <memory>

class IStream;

namespace gfx {
class Bitmap;
enum class Status;
} // namespace gfx

// Encoder indexes and the MIME types they name.
enum MakeImageEncoder : int {
    MAKE_IMAGE_BMP = 0, // "image/bmp": 32 bits per pixel, uncompressed, as the scrapbook takes it
    MAKE_IMAGE_JPEG = 1,
    MAKE_IMAGE_GIF = 2,
    MAKE_IMAGE_TIFF = 3,
    MAKE_IMAGE_PNG = 4,
};

class CMakeImage {
public:
    // Encodes the image into a new memory stream; an unknown index, a missing encoder or a failed
    // encode leaves the object without a stream.
    CMakeImage(const gfx::Bitmap& image, int encoderIndex);
    // The same into the given stream, whose reference the object takes.
    CMakeImage(const gfx::Bitmap& image, int encoderIndex, IStream* stream);
    ~CMakeImage();
    CMakeImage(const CMakeImage&) = delete;
    CMakeImage& operator=(const CMakeImage&) = delete;

    // The whole encoded file, in a copy the object keeps until FreeBytes or its end. FALSE without
    // a stream, or when the stream cannot be measured or read back whole.
    BOOL GetBytes(const BYTE** bytes, DWORD* length);
    void FreeBytes();

    // Why the encode failed (Ok when it did not, or when it never ran).
    gfx::Status GetLastStatus() const { return m_lastStatus; }

private:
    void Encode(const gfx::Bitmap& image, int encoderIndex);
    void ReleaseStream();

    IStream* m_stream = nullptr;
    std::unique_ptr<BYTE[]> m_bytes;
    gfx::Status m_lastStatus;
};
