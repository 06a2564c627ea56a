// The base of every book object class.
#include "bookfile/KVFObject.h"

#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"

#include <cstdlib>

// Handles the tags common to book objects and fetches an object's raw bytes on demand. GetData
// keeps them in m_pRawData, which the object owns and frees with std::free, so whatever fills that
// field must come from malloc.
CKVFObject::~CKVFObject() { std::free(m_pRawData); }

int CKVFObject::ApplyTag(tagKVFTag* tag, int /*mode*/)
{
    switch (tag->code) {
    case KVF_TAG_OBJECT_END:
        return KVF_TAG_ENDS_OBJECT;
    case KVF_TAG_INFO_LINK:
        m_infoLink = tag->GetValue();
        return KVF_TAG_TAKEN;
    default:
        return KVF_TAG_REFUSED;
    }
}

namespace {

BYTE* ReadWholeObject(CKVFReader* reader, DWORD id, int* size)
{
    // Held until return, so opening, reading and freeing the access happen under one lock.
    CKVFReaderLock lock(reader);
    CKVFObjectAccess* access = reader->OpenObjectAccess(id);
    if (!access)
        return nullptr;
    DWORD length = access->m_objectSize;
    // malloc(0) may return null, which would look like a failure; an empty object therefore gets
    // one byte.
    BYTE* bytes = static_cast<BYTE*>(std::malloc(length ? length : 1));
    BOOL ok = bytes && access->Read(bytes, length);
    reader->FreeObjectAccess(access);
    if (!ok) {
        std::free(bytes);
        return nullptr;
    }
    *size = static_cast<int>(length);
    return bytes;
}

} // namespace

BYTE* CKVFObject::GetData(CKVFReader* reader, int* size)
{
    if (m_id == 0 || !reader || !size)
        return nullptr;
    if (m_pRawData)
        return m_pRawData;
    CKVFStream* stream = GetStreamPart();
    if (stream) {
        m_pRawData = stream->GetHeaderBytes(reader, m_id, size);
        // Only a block list falls back to reading the whole object when its stream part yields no
        // header bytes.
        if (!m_pRawData && m_type == KVF_TYPE_BLOCK_LIST)
            m_pRawData = ReadWholeObject(reader, m_id, size);
    } else {
        m_pRawData = ReadWholeObject(reader, m_id, size);
    }
    return m_pRawData;
}
