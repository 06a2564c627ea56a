// Encoders of bitmaps into streams, listed as the program asks for them: GetImageEncodersSize and
// GetImageEncoders give one ImageCodecInfo per encoder, found by its MIME type; SaveImage writes a
// bitmap into a stream with the encoder of that class id. Two encoders exist: "image/bmp" (32 bits
// per pixel, BI_RGB, rows bottom-up, the 14-byte file header and the 40-byte info header, alpha in
// the fourth byte) and "image/png".
#pragma once

#include "platform/Types.h"
#include "platform/graphics/Bitmap.h"

class IStream;

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID CLSID;
inline bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::equal(a.Data4, a.Data4 + 8, b.Data4);
}

namespace gfx {

struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
};

// The number of encoders and the bytes GetImageEncoders needs for them.
Status GetImageEncodersSize(UINT* count, UINT* size);
// InvalidParameter when count or size differ from what GetImageEncodersSize gives.
Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
// Writes the whole picture at the stream's position; InvalidParameter for an unknown encoder,
// GenericError when the stream refuses bytes.
Status SaveImage(const Bitmap& image, IStream* stream, const CLSID* encoder, const void* parameters = nullptr);

} // namespace gfx
