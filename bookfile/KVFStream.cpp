// The stream part of object classes.
#include "bookfile/KVFStream.h"

#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"

#include <cstdlib>

// Collects an object's stream tags, then reads the decoded stream through an access into a malloc
// buffer held in m_pData. The stored length has to arrive before the stream begins, and a set
// loaded bit makes a further LoadStream fail. GetHeaderBytes works apart from that buffer, through
// a temporary access that it opens and frees under the reader's lock.
CKVFStream::~CKVFStream()
{
    std::free(m_pData);
    delete m_access;
}

CKVFStream& CKVFStream::operator=(const CKVFStream& other)
{
    m_streamBits = other.m_streamBits;
    m_streamFlags = other.m_streamFlags;
    m_decodedLength = other.m_decodedLength;
    m_storedLength = other.m_storedLength;
    m_start = other.m_start;
    m_pData = other.m_pData;
    m_access = other.m_access;
    return *this;
}

int CKVFStream::ApplyStreamTag(const tagKVFTag* tag)
{
    switch (tag->code) {
    case KVF_TAG_STORED_LENGTH:
        m_storedLength = tag->GetValue();
        m_streamBits |= KVF_STREAM_HAS_STORED_LENGTH;
        return 0;
    case KVF_TAG_STREAM_FLAGS:
        m_streamFlags = static_cast<WORD>(tag->GetValue());
        m_streamBits |= KVF_STREAM_HAS_FLAGS;
        return 0;
    case KVF_TAG_STREAM_BEGIN:
        // A begin tag that comes before the stored length is refused with -1.
        return (m_streamBits & KVF_STREAM_HAS_STORED_LENGTH) ? 2 : -1;
    case KVF_TAG_STREAM_END:
        return 0;
    default:
        return -1;
    }
}

BOOL CKVFStream::LoadStream(CKVFObjectAccess* access)
{
    if (!access || IsLoaded())
        return FALSE;
    // Summed in 64 bits so that large lengths cannot wrap. With prefix 10, start 100, decoded
    // length 50 and position 120, the end is 160 and n is 40.
    uint64_t end = uint64_t(access->m_prefixBytes) + access->m_streamStart + access->m_decodedLength;
    if (end < access->m_position)
        return FALSE;
    DWORD n = static_cast<DWORD>(end - access->m_position);
    BYTE* data = access->TakeBuffered(n);
    if (!data) {
        // malloc(0) may return null, which would look like running out of memory, so an empty
        // stream still gets one byte.
        data = static_cast<BYTE*>(std::malloc(n ? n : 1));
        if (!data)
            return FALSE;
        if (!access->Read(data, n)) {
            std::free(data);
            return FALSE;
        }
    }
    std::free(m_pData);
    m_pData = data;
    m_decodedLength = n;
    m_streamBits |= KVF_STREAM_LOADED;
    return TRUE;
}

BYTE* CKVFStream::GetHeaderBytes(CKVFReader* reader, DWORD objectId, int* size) const
{
    if (!reader || !size || !(m_streamBits & KVF_STREAM_HAS_START))
        return nullptr;
    CKVFReaderLock lock(reader);
    CKVFObjectAccess* access = reader->OpenObjectAccess(objectId);
    if (!access)
        return nullptr;
    BYTE* bytes = static_cast<BYTE*>(std::malloc(m_start ? m_start : 1));
    BOOL ok = bytes && access->Read(bytes, m_start);
    // The access is freed whether or not the read worked; *size is set only on success.
    reader->FreeObjectAccess(access);
    if (!ok) {
        std::free(bytes);
        return nullptr;
    }
    *size = static_cast<int>(m_start);
    return bytes;
}
