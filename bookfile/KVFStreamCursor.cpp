// The stream cursor.
#include "bookfile/KVFStreamCursor.h"

#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTag.h"
#include "platform/ByteOrder.h"

#include <new>

namespace {

// Opens one object's stream and hands out its decoded bytes in pieces, with the read position kept
// in the access. Open scans the header tags and starts the stream with the type, flags and stored
// length found there; Read then draws on it until GetRemaining gives 0. An Open that fails after
// taking the reader ends in Close, which resets the cursor. The guard frees each scanned tag's
// parameter on every way out of the loop.
struct TagGuard {
    tagKVFTag tag;
    ~TagGuard() { tag.FreeParameter(); }
};

} // namespace

CKVFStreamCursor::~CKVFStreamCursor() { Close(); }

BOOL CKVFStreamCursor::OpenFile(const char* path, DWORD objectId)
{
    if (IsOpen() || objectId == 0 || !path)
        return FALSE;
    CKVFReader* reader = new (std::nothrow) CKVFReader;
    if (!reader)
        return FALSE;
    if (!reader->Open(path, TRUE)) {
        delete reader;
        return FALSE;
    }
    // Set before Open, so that the Close inside a failing Open deletes this reader too.
    m_ownReader = TRUE;
    const BOOL opened = Open(reader, objectId);
    // A failure after Open took the reader has closed and deleted it already.
    if (!opened && m_ownReader) {
        delete reader;
        m_ownReader = FALSE;
    }
    return opened;
}

BOOL CKVFStreamCursor::Open(CKVFReader* reader, DWORD objectId)
{
    if (!reader || IsOpen() || !reader->m_pObjectTable)
        return FALSE;
    // Stored before anything can fail, because Close does nothing without m_reader.
    m_reader = reader;
    BOOL opened;
    {
        CKVFReaderLock lock(reader);
        m_access = reader->OpenObjectAccess(objectId);
        opened = m_access && ReadStreamHeader() &&
                 m_access->BeginStream(m_header.objectType, m_header.streamFlags, m_header.storedLength);
    }
    // Closing may delete an owned reader, and its lock with it.
    if (!opened)
        Close();
    return opened;
}

BOOL CKVFStreamCursor::ReadStreamHeader()
{
    bool sawStart = false, sawLength = false, sawFlags = false;
    while (m_access->m_position < m_access->m_objectSize) {
        TagGuard tag;
        if (!CKVFReader::ReadTag(m_access, &tag.tag, KVF_PARAM_ALLOCATE))
            return FALSE;
        switch (tag.tag.code) {
        case KVF_TAG_OBJECT_BEGIN:
            if (!tag.tag.GetParam())
                return FALSE;
            // The type is the 16-bit little-endian value in bytes 4 and 5 of the parameter.
            m_header.objectType = LoadLE16(static_cast<const BYTE*>(tag.tag.GetParam()) + 4);
            sawStart = true;
            break;
        case KVF_TAG_STORED_LENGTH:
            m_header.storedLength = tag.tag.GetValue();
            sawLength = true;
            break;
        case KVF_TAG_STREAM_FLAGS:
            m_header.streamFlags = static_cast<WORD>(tag.tag.GetValue());
            sawFlags = true;
            break;
        case KVF_TAG_STREAM_BEGIN:
            m_header.dataPosition = m_access->m_position;
            // The scan ends here either way; a header lacking one of the three tags is refused.
            return sawStart && sawLength && sawFlags;
        default:
            break;
        }
    }
    return FALSE;
}

BOOL CKVFStreamCursor::CanRead(DWORD count) const { return IsOpen() && count <= GetRemaining(); }

DWORD CKVFStreamCursor::GetRemaining() const
{
    if (!m_access)
        return 0;
    uint64_t end = uint64_t(m_access->m_prefixBytes) + m_access->m_streamStart + m_access->m_decodedLength;
    // A position at or past the end gives 0, where the subtraction would wrap to a huge count.
    return end > m_access->m_position ? static_cast<DWORD>(end - m_access->m_position) : 0;
}

BOOL CKVFStreamCursor::Read(void* dst, DWORD count)
{
    if (!IsOpen())
        return FALSE;
    // An empty read succeeds on an open cursor without taking the lock.
    if (count == 0)
        return TRUE;
    if (!CanRead(count))
        return FALSE;
    CKVFReaderLock lock(m_reader);
    return m_access->Read(dst, count);
}

void CKVFStreamCursor::Close()
{
    if (!m_reader)
        return;
    // The access goes back to its reader first, while that reader still exists.
    if (m_access)
        m_reader->FreeObjectAccess(m_access);
    if (m_ownReader) {
        m_reader->Close();
        delete m_reader;
    }
    m_access = nullptr;
    m_reader = nullptr;
    m_header = KVFStreamHeader();
    m_ownReader = FALSE;
}
