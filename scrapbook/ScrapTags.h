// The tag codes the scrapbook engine writes and rewrites, and a builder of object bytes.
#pragma once

#include "platform/ByteOrder.h"
#include "platform/Types.h"

#include <vector>

enum ScrapTag : WORD {
    SCRAP_TAG_OBJECT_BEGIN = 0xF500, // u32 id, u16 type
    SCRAP_TAG_OBJECT_END = 0xF501,
    SCRAP_TAG_LINK = 0xF503, // u32 object id
    SCRAP_TAG_STORED_LENGTH = 0xF504, // u32
    SCRAP_TAG_STREAM_BEGIN = 0xF505,
    SCRAP_TAG_STREAM_END = 0xF506,
    SCRAP_TAG_CONTENTS = 0xF50B, // u16 count, count x u32 ids
    SCRAP_TAG_SPACE = 0xF546, // u16
    SCRAP_TAG_IMAGE_RECT = 0xF54A, // 4 x u16
    SCRAP_TAG_IMAGE_SIZE = 0xF54B, // 2 x u16
    SCRAP_TAG_IMAGE_STREAM = 0xF54C, // u32 id
    SCRAP_TAG_STREAM_FLAGS = 0xF554, // u16
    SCRAP_TAG_PAGE_LIST = 0xF55C, // u16 count, count x u32 ids
    SCRAP_TAG_PAGE_TREE = 0xF57C, // u32 id
    SCRAP_TAG_BUTTON_KIND = 0xF561, // u16
    SCRAP_TAG_BUTTON_JUMP = 0xF56C, // u32 page id, u32 object id
    SCRAP_TAG_PARAGRAPH = 0xF5A1, // u32
    SCRAP_TAG_PARAGRAPH_END = 0xF5A2,
    SCRAP_TAG_DATE_BEGIN = 0xF5BB,
    SCRAP_TAG_DATE_END = 0xF5BC,
    SCRAP_TAG_SPACING = 0xF5C5, // u16
};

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
    CScrapBytes& Begin(DWORD id, WORD type) { return Tag(SCRAP_TAG_OBJECT_BEGIN).U32(id).U16(type); }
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
        Tag(SCRAP_TAG_STREAM_FLAGS).U16(flags).Tag(SCRAP_TAG_STORED_LENGTH).U32(DWORD(stream.Size()));
        return Tag(SCRAP_TAG_STREAM_BEGIN).Append(stream).Tag(SCRAP_TAG_STREAM_END);
    }

    const std::vector<BYTE>& Data() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<BYTE> m_bytes;
};
