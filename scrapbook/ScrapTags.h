// A builder of the object bytes the scrapbook engine writes.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/ByteOrder.h"
#include "platform/Types.h"

#include <vector>

// The bytes of one object or stream, little-endian.
class CScrapBytes {
public:
    CScrapBytes& U16(WORD v)
    {
        BYTE b[2];
        StoreLE16(b, v);
        m_bytes.insert(m_bytes.end(), b, b + 2);
        return *this;
    }
    CScrapBytes& U32(DWORD v)
    {
        BYTE b[4];
        StoreLE32(b, v);
        m_bytes.insert(m_bytes.end(), b, b + 4);
        return *this;
    }
    CScrapBytes& Tag(WORD code) { return U16(code); }
    CScrapBytes& Begin(DWORD id, WORD type) { return Tag(KVF_TAG_OBJECT_BEGIN).U32(id).U16(type); }
    CScrapBytes& Bytes(const void* data, size_t n)
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
        return *this;
    }
    CScrapBytes& Append(const CScrapBytes& other) { return Bytes(other.m_bytes.data(), other.m_bytes.size()); }
    // A plain stream part: flags, stored length, the bytes, the stream's end.
    CScrapBytes& PlainStream(WORD flags, const CScrapBytes& stream)
    {
        Tag(KVF_TAG_STREAM_FLAGS).U16(flags).Tag(KVF_TAG_STORED_LENGTH).U32(DWORD(stream.Size()));
        return Tag(KVF_TAG_STREAM_BEGIN).Append(stream).Tag(KVF_TAG_STREAM_END);
    }

    const std::vector<BYTE>& Data() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<BYTE> m_bytes;
};
