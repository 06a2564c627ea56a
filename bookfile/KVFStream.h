// The stream part of the object classes that carry a stream: its tags, its decoded data, and the
// access of a stream left for lazy reading.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Types.h"

class CKVFObjectAccess;
class CKVFReader;
struct tagKVFTag;

// Set bits of a stream part.
constexpr DWORD KVF_STREAM_HAS_STORED_LENGTH = 1;
constexpr DWORD KVF_STREAM_HAS_FLAGS = 2;
constexpr DWORD KVF_STREAM_HAS_START = 4;
constexpr DWORD KVF_STREAM_LOADED = 8;

class CKVFStream {
public:
    CKVFStream() = default;
    virtual ~CKVFStream();
    // Reads the whole decoded stream from the access into memory.
    virtual BOOL LoadStream(CKVFObjectAccess* access);

    // Copies every field as it is, pointers included; the caller clears the pointers of whichever
    // copy must not free them.
    CKVFStream& operator=(const CKVFStream& other);
    CKVFStream(const CKVFStream&) = delete;

    // 0 taken, 2 stream data follows, -1 not a stream tag.
    int ApplyStreamTag(const tagKVFTag* tag);
    // A new buffer (freed with std::free) with the object's bytes up to and including KVF_TAG_STREAM_BEGIN.
    BYTE* GetHeaderBytes(CKVFReader* reader, DWORD objectId, int* size) const;

    BOOL IsLoaded() const { return (m_streamBits & KVF_STREAM_LOADED) != 0; }
    WORD GetContentType() const { return static_cast<WORD>(m_streamFlags & 0xFF); }

    DWORD m_streamBits = 0;
    WORD m_streamFlags = 0;
    DWORD m_decodedLength = 0;
    DWORD m_storedLength = 0;
    DWORD m_start = 0;
    BYTE* m_pData = nullptr;
    CKVFObjectAccess* m_access = nullptr;
};
