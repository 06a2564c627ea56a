// An image encoded into a memory stream, and its bytes read back.
#include "reader/MakeImage.h"

#include "platform/Stream.h"
#include "platform/graphics/ImageEncoder.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Turns a bitmap into an encoded file held in a stream. The constructor does all the work: it
// takes or makes a stream, looks up the encoder whose MIME type stands at the given index of this
// table, and saves the image. A failure on the way drops the stream, and GetBytes takes a null
// m_stream to mean there is no result. The table's order must match MakeImageEncoder.
const char16_t* const kEncoderTypes[] = {u"image/bmp", u"image/jpeg", u"image/gif", u"image/tiff", u"image/png"};

// The class id of the encoder of that MIME type; FALSE when the system has none.
BOOL FindEncoder(const char16_t* mimeType, CLSID* clsid)
{
    UINT count = 0, size = 0;
    if (gfx::GetImageEncodersSize(&count, &size) != gfx::Status::Ok || count == 0 || size == 0)
        return FALSE;
    // The records live in this buffer, which goes on return, so the class id is copied out to the
    // caller.
    std::vector<BYTE> storage(size);
    auto* encoders = reinterpret_cast<gfx::ImageCodecInfo*>(storage.data());
    if (gfx::GetImageEncoders(count, size, encoders) != gfx::Status::Ok)
        return FALSE;
    for (UINT i = 0; i < count; ++i) {
        if (encoders[i].MimeType != nullptr && std::u16string_view(encoders[i].MimeType) == mimeType) {
            *clsid = encoders[i].Clsid;
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

CMakeImage::CMakeImage(const gfx::Bitmap& image, int encoderIndex) : m_lastStatus(gfx::Status::Ok)
{
    // TRUE ties the memory block to the stream, so the last Release frees it too.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &m_stream)))
        m_stream = nullptr;
    Encode(image, encoderIndex);
}

CMakeImage::CMakeImage(const gfx::Bitmap& image, int encoderIndex, IStream* stream)
    : m_stream(stream),
      m_lastStatus(gfx::Status::Ok)
{
    Encode(image, encoderIndex);
}

CMakeImage::~CMakeImage() { ReleaseStream(); }

void CMakeImage::Encode(const gfx::Bitmap& image, int encoderIndex)
{
    if (m_stream == nullptr)
        return;
    CLSID clsid{};
    // A bad index or a missing encoder leaves m_lastStatus at Ok; FALSE from GetBytes is what
    // tells the caller.
    if (encoderIndex < 0 || encoderIndex >= int(std::size(kEncoderTypes)) ||
        !FindEncoder(kEncoderTypes[encoderIndex], &clsid)) {
        ReleaseStream();
        return;
    }
    const gfx::Status status = gfx::SaveImage(image, m_stream, &clsid);
    if (status != gfx::Status::Ok) {
        m_lastStatus = status;
        ReleaseStream();
    }
}

void CMakeImage::ReleaseStream()
{
    if (m_stream != nullptr)
        m_stream->Release();
    m_stream = nullptr;
}

BOOL CMakeImage::GetBytes(const BYTE** bytes, DWORD* length)
{
    if (m_stream == nullptr)
        return FALSE;
    STATSTG stat;
    if (FAILED(m_stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > 0xFFFFFFFFull)
        return FALSE;
    const auto size = static_cast<DWORD>(stat.cbSize.QuadPart);
    // This frees the copy of an earlier call, so its pointer is no longer valid. An empty stream
    // still gets one byte and succeeds with length 0.
    m_bytes.reset(new (std::nothrow) BYTE[size == 0 ? 1 : size]);
    if (!m_bytes)
        return FALSE;
    // Reading starts at the stream's current position, which saving may have moved, so it goes
    // back to the start first.
    LARGE_INTEGER start{};
    ULONG read = 0;
    if (FAILED(m_stream->Seek(start, STREAM_SEEK_SET, nullptr)) || FAILED(m_stream->Read(m_bytes.get(), size, &read)) ||
        read != size) {
        m_bytes.reset();
        return FALSE;
    }
    *bytes = m_bytes.get();
    *length = size;
    return TRUE;
}

void CMakeImage::FreeBytes() { m_bytes.reset(); }
