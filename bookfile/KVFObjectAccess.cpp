// Chunked reading of one object with its stream decoded on the way.
#include "bookfile/KVFObjectAccess.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <zlib.h>

DWORD KVFMaxDecodedStreamLength(WORD objectType)
{
    switch (objectType) {
    case KVF_TYPE_IMAGE_STREAM:
    case KVF_TYPE_SOUND_DATA:
    case KVF_TYPE_FONT:
        return KVF_MAX_MEDIA_STREAM;
    default:
        return KVF_MAX_TEXT_STREAM;
    }
}

CKVFObjectAccess::CKVFObjectAccess(DWORD id, DWORD offset, DWORD size, CKVFReader* reader)
    : m_objectId(id),
      m_objectOffset(offset),
      m_objectSize(size),
      m_reader(reader)
{}

CKVFObjectAccess::~CKVFObjectAccess() { Reset(); }

uint64_t CKVFObjectAccess::LogicalEnd() const
{
    return uint64_t(m_prefixBytes) + m_decodedLength + m_objectSize - m_storedLength;
}

BOOL CKVFObjectAccess::HasBytes(DWORD n) const { return LogicalEnd() >= uint64_t(m_position) + n; }

void CKVFObjectAccess::EndInflater()
{
    if (m_inflater) {
        inflateEnd(m_inflater);
        delete m_inflater;
        m_inflater = nullptr;
    }
}

void CKVFObjectAccess::Reset()
{
    std::free(m_buffer);
    m_buffer = nullptr;
    std::free(m_pendingInput);
    m_pendingInput = nullptr;
    m_pendingStart = m_pendingLength = 0;
    EndInflater();
    m_storedLength = m_decodedLength = m_bufferLength = m_key = 0;
    m_position = m_streamStart = m_rawFetched = m_bufferEnd = m_prefixBytes = 0;
    m_accessFlags = 0;
}

BOOL CKVFObjectAccess::FinishAtEnd()
{
    if (uint64_t(m_position) != LogicalEnd())
        return FALSE;
    Reset();
    return TRUE;
}

BOOL CKVFObjectAccess::Read(void* dst, DWORD length)
{
    if (length == 0)
        return TRUE;
    // Nothing is handed out past the object's logical end, so a failed read copies nothing.
    if (!HasBytes(length))
        return FALSE;
    BYTE* out = static_cast<BYTE*>(dst);
    DWORD left = length;
    while (left) {
        if (m_position >= m_bufferEnd && out && left >= KVF_ACCESS_DIRECT_READ &&
            !(m_streamFlags & KVF_STREAM_COMPRESSED)) {
            const DWORD n = ReadDirect(out, left);
            if (n == 0) {
                m_rawFetched = m_objectSize;
                return FALSE;
            }
            out += n;
            left -= n;
            continue;
        }
        if (m_position >= m_bufferEnd) {
            // Inflated bytes go straight to the caller's buffer; only the rest of a piece is kept.
            DWORD direct = 0;
            if (!FillBuffer(out, left, &direct)) {
                // The bytes behind the position are gone and the decoding cannot go on: every
                // later read fails too, rather than hand out bytes from the wrong place.
                m_rawFetched = m_objectSize;
                std::free(m_pendingInput);
                m_pendingInput = nullptr;
                EndInflater();
                return FALSE;
            }
            if (out)
                out += direct;
            m_position += direct;
            left -= direct;
            continue;
        }
        DWORD inBuffer = m_position - (m_bufferEnd - m_bufferLength);
        DWORD n = std::min(left, m_bufferEnd - m_position);
        if (out) {
            std::memcpy(out, m_buffer + inBuffer, n);
            out += n;
        }
        m_position += n;
        left -= n;
    }
    return TRUE;
}

BYTE* CKVFObjectAccess::TakeBuffered(DWORD length)
{
    const DWORD bufferStart = m_bufferEnd - m_bufferLength;
    if (!m_buffer || length == 0 || m_position < bufferStart || uint64_t(m_position) + length > m_bufferEnd)
        return nullptr;
    const DWORD at = m_position - bufferStart;
    const DWORD tail = m_bufferLength - at - length;
    BYTE* rest = static_cast<BYTE*>(std::malloc(tail ? tail : 1));
    if (!rest)
        return nullptr;
    std::memcpy(rest, m_buffer + at + length, tail);
    BYTE* taken = m_buffer;
    std::memmove(taken, taken + at, length);
    if (BYTE* fitted = static_cast<BYTE*>(std::realloc(taken, length)))
        taken = fitted;
    m_buffer = rest;
    m_bufferLength = tail;
    m_position += length;
    return taken;
}

// Uncompressed bytes, whose positions are those of the file, go from the file to the caller
// without passing through the buffer, which is left empty at the new position.
DWORD CKVFObjectAccess::ReadDirect(BYTE* out, DWORD length)
{
    const DWORD n = std::min(length, m_objectSize - m_rawFetched);
    if (n == 0 || !m_reader || !m_reader->Seek(m_objectOffset + m_rawFetched) || !m_reader->Read(out, n))
        return 0;
    m_rawFetched += n;
    if ((m_streamFlags & KVF_STREAM_SCRAMBLED) && !Descramble(out, n))
        return 0;
    m_bufferEnd += n;
    m_bufferLength = 0;
    m_position += n;
    return n;
}

BOOL CKVFObjectAccess::FillBuffer(BYTE* direct, DWORD room, DWORD* produced)
{
    *produced = 0;
    std::free(m_buffer);
    m_buffer = nullptr;
    m_bufferLength = 0;
    if (m_pendingInput)
        return InflatePiece(direct, room, produced);

    if (!m_reader || !m_reader->Seek(m_objectOffset + m_rawFetched))
        return FALSE;
    // The tags at the start of an object are few: a small first fetch, so that a large stream
    // behind them is read once, straight where it goes.
    DWORD chunk = std::min(m_objectSize - m_rawFetched, m_rawFetched == 0 ? KVF_ACCESS_FIRST_FETCH : KVF_ACCESS_CHUNK);
    if (chunk == 0)
        return FALSE;
    m_buffer = static_cast<BYTE*>(std::malloc(chunk));
    if (!m_buffer || !m_reader->Read(m_buffer, chunk)) {
        std::free(m_buffer);
        m_buffer = nullptr;
        return FALSE;
    }
    m_bufferLength = chunk;
    m_rawFetched += chunk;
    if ((m_streamFlags & KVF_STREAM_SCRAMBLED) && !Descramble(m_buffer, m_bufferLength))
        return FALSE;
    const uint64_t chunkStart = uint64_t(m_rawFetched) - chunk;
    if ((m_streamFlags & KVF_STREAM_COMPRESSED) && chunkStart < uint64_t(m_streamStart) + m_storedLength) {
        // Stored bytes of the stream: the inflater takes them piece by piece.
        m_pendingInput = m_buffer;
        m_pendingStart = static_cast<DWORD>(chunkStart);
        m_pendingLength = chunk;
        m_buffer = nullptr;
        m_bufferLength = 0;
        if (m_inflater) {
            m_inflater->next_in = m_pendingInput;
            m_inflater->avail_in =
                static_cast<uInt>(std::min<uint64_t>(chunk, uint64_t(m_streamStart) + m_storedLength - chunkStart));
        }
        return InflatePiece(direct, room, produced);
    }
    m_bufferEnd += m_bufferLength;
    return TRUE;
}

BOOL CKVFObjectAccess::ReadMore(DWORD count)
{
    if (count > m_objectSize - m_rawFetched || !m_reader || !m_reader->Seek(m_objectOffset + m_rawFetched))
        return FALSE;
    BYTE* grown = static_cast<BYTE*>(std::realloc(m_buffer, m_bufferLength + count));
    if (!grown)
        return FALSE;
    m_buffer = grown;
    if (!m_reader->Read(m_buffer + m_bufferLength, count))
        return FALSE;
    m_bufferLength += count;
    m_rawFetched += count;
    m_bufferEnd += count;
    return TRUE;
}

BOOL CKVFObjectAccess::BeginStream(WORD objectType, WORD streamFlags, DWORD storedLength)
{
    if (m_streamFlags != 0 || m_streamStart != 0)
        return FALSE;
    // The stored bytes lie inside the object; this also bounds every allocation for the stream.
    if (uint64_t(m_position) + storedLength > m_objectSize)
        return FALSE;
    m_storedLength = m_decodedLength = storedLength;
    m_streamFlags = streamFlags;
    if (KVFScramblesHeadOnly(objectType))
        m_accessFlags |= KVF_ACCESS_SCRAMBLE_HEAD_ONLY;
    m_objectType = objectType;
    m_streamStart = m_position;

    if (streamFlags & KVF_STREAM_SCRAMBLED) {
        BYTE keyBase = m_reader ? m_reader->GetKeyBase() : 0;
        if (keyBase == 0)
            return FALSE;
        DWORD key = (storedLength % keyBase + KVF_STREAM_KEY_CONSTANT) % 256;
        m_key = key * 0x01010101u;
    }
    if ((streamFlags & KVF_STREAM_COMPRESSED) && !ReadSizePrefix())
        return FALSE;
    if (streamFlags & (KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED)) {
        // The stored bytes after the position are fetched again and decoded.
        DWORD ahead = m_bufferEnd > m_position ? m_bufferEnd - m_position : 0;
        m_bufferLength -= std::min(ahead, m_bufferLength);
        m_rawFetched = m_bufferEnd = m_position;
    }
    return TRUE;
}

BOOL CKVFObjectAccess::ReadSizePrefix()
{
    if (m_storedLength < 4)
        return FALSE;
    DWORD held = m_bufferEnd > m_position ? m_bufferEnd - m_position : 0;
    if (held < 4 && !ReadMore(4 - held))
        return FALSE;
    const BYTE* p = m_buffer + (m_position - (m_bufferEnd - m_bufferLength));
    DWORD size = LoadLE32(p);
    if (m_streamFlags & KVF_STREAM_SCRAMBLED)
        size ^= m_key;
    // A size the stored bytes cannot inflate to is a damaged stream; nothing is allocated for it.
    if (uint64_t(size) > uint64_t(m_storedLength - 4) * KVF_MAX_INFLATE_RATIO ||
        size > KVFMaxDecodedStreamLength(m_objectType))
        return FALSE;
    // Positions are 32-bit: the object must end within their reach.
    if (uint64_t(4) + size + m_objectSize - m_storedLength > 0xFFFFFFFFu)
        return FALSE;
    m_decodedLength = size;
    m_prefixBytes = 4;
    m_position += 4;

    EndInflater();
    m_inflater = new (std::nothrow) z_stream{};
    if (!m_inflater)
        return FALSE;
    if (inflateInit(m_inflater) != Z_OK) {
        delete m_inflater;
        m_inflater = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CKVFObjectAccess::Descramble(BYTE* bytes, DWORD length)
{
    if (!bytes || m_storedLength == 0)
        return FALSE;
    uint64_t limit = m_storedLength;
    if (m_accessFlags & KVF_ACCESS_SCRAMBLE_HEAD_ONLY)
        limit = std::min<uint64_t>(limit, KVF_SCRAMBLE_HEAD_LENGTH);
    uint64_t first = uint64_t(m_rawFetched) - m_streamStart - length;
    if (first >= limit)
        return TRUE;
    size_t count = static_cast<size_t>(std::min<uint64_t>(length, limit - first));
    BYTE key = KeyByte();
    for (size_t i = 0; i < count; ++i)
        bytes[i] ^= key;
    return TRUE;
}

BOOL CKVFObjectAccess::InflatePiece(BYTE* direct, DWORD room, DWORD* produced)
{
    if (!m_pendingInput || m_storedLength == 0)
        return FALSE;
    const uint64_t end = uint64_t(m_streamStart) + m_storedLength;
    const DWORD inputLength = static_cast<DWORD>(std::min<uint64_t>(m_pendingLength, end - m_pendingStart));
    const DWORD tailLength = m_pendingLength - inputLength;
    const bool lastStoredBytes = uint64_t(m_pendingStart) + m_pendingLength >= end;

    // The inflated bytes never pass the declared size.
    const uint64_t done = uint64_t(m_bufferEnd) - m_streamStart - m_prefixBytes;
    if (done > m_decodedLength)
        return FALSE;
    const uint64_t allowed = m_decodedLength - done;

    // Straight into the caller's buffer while the declared size leaves room; otherwise into a
    // piece of at most a chunk, one byte more than allowed so that a stream longer than declared
    // shows.
    if (!direct || room == 0 || allowed == 0)
        direct = nullptr;
    bool streamEnded = (m_inflater == nullptr);
    bool inputUsed = streamEnded;
    size_t capacity = 0;
    BYTE* out = direct;
    if (direct)
        capacity = static_cast<size_t>(std::min<uint64_t>(room, allowed));
    else if (!streamEnded)
        capacity = static_cast<size_t>(std::min<uint64_t>(KVF_ACCESS_CHUNK, allowed + 1));
    if (!direct) {
        out = static_cast<BYTE*>(std::malloc(capacity + tailLength ? capacity + tailLength : 1));
        if (!out)
            return FALSE;
    }
    auto fail = [&] {
        if (!direct)
            std::free(out);
        return FALSE;
    };

    size_t outLength = 0;
    if (!streamEnded) {
        for (;;) {
            m_inflater->next_out = out + outLength;
            m_inflater->avail_out = static_cast<uInt>(capacity - outLength);
            int result = inflate(m_inflater, Z_NO_FLUSH);
            outLength = capacity - m_inflater->avail_out;
            if (outLength > allowed || (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END))
                return fail();
            if (result == Z_STREAM_END) {
                streamEnded = inputUsed = true;
                break;
            }
            if (m_inflater->avail_out == 0)
                break; // the piece is full; zlib may hold more output for the next one
            if (m_inflater->avail_in == 0 || result == Z_BUF_ERROR) {
                inputUsed = true;
                break;
            }
        }
        if (streamEnded) {
            EndInflater();
            // The stream must give exactly the declared size; the closing tags follow it.
            if (outLength != allowed)
                return fail();
        }
    }
    if (inputUsed && lastStoredBytes && !streamEnded)
        return fail();

    DWORD kept = 0;
    if (inputUsed) {
        // The bytes after the stored stream in this chunk (the closing tags) follow the output.
        if (tailLength) {
            BYTE* tail = direct ? static_cast<BYTE*>(std::malloc(tailLength)) : out + outLength;
            if (!tail)
                return fail();
            std::memcpy(tail, m_pendingInput + inputLength, tailLength);
            if (direct)
                m_buffer = tail;
            kept = tailLength;
        }
        std::free(m_pendingInput);
        m_pendingInput = nullptr;
    }
    if (direct) {
        *produced = static_cast<DWORD>(outLength);
        m_bufferLength = kept;
    } else {
        m_buffer = out;
        m_bufferLength = static_cast<DWORD>(outLength) + kept;
    }
    m_bufferEnd += static_cast<DWORD>(outLength) + kept;
    return TRUE;
}
