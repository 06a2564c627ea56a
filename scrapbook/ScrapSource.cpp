// The source callbacks, their forwarders and the client over a book reader.
#include "scrapbook/ScrapSource.h"

#include "bookfile/KVFFile.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFStreamCursor.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Lets scrapbook code read the objects of an open book through a replaceable table of functions.
// The ScrapSource calls go to g_table, whose built-in entries pass them to the client in
// g_current, so a client must be made current first or they report failure, null or 0. The client
// opens an object into a record that holds the reader's object, a copy of its stored bytes and its
// stream size. That record is the handle for reading and releasing, and it stays in the client's
// list until it is released or the client is destroyed.
CScrapSourceClient* g_current = nullptr;
// Never null: it starts at the built-in table and registering falls back to it, so the forwarders
// call through it unchecked.
const ScrapSourceCallbackTable* g_table = &ScrapSourceCallbacks;

// -1 means that no client is current; a client without a book answers -2.
int CheckEntry(DWORD) { return g_current ? g_current->Check() : -1; }
tagQBObjInfoSet* OpenEntry(DWORD objectId) { return g_current ? g_current->Open(objectId) : nullptr; }
int ReadEntry(tagQBObjInfoSet* record, DWORD offset, DWORD length, void* destination)
{
    // The order decides the result: a null record fails even for zero bytes, while a zero length
    // succeeds without a destination or a client.
    if (!record)
        return -1;
    if (length == 0)
        return 0;
    if (!destination || !g_current)
        return -1;
    return g_current->Read(record, offset, length, destination);
}
int ReleaseEntry(tagQBObjInfoSet* record) { return g_current ? g_current->Release(record) : -1; }
WORD KeyWordEntry() { return g_current ? g_current->KeyWord() : 0; }

// The stored bytes of the object, in a buffer of the caller's. The object's own buffer of them
// is freed at once; one another user left on the object stays as it was.
std::unique_ptr<BYTE[]> CopyStoredBytes(CKVFReader* reader, CKVFObject* object, int* size)
{
    // With the field cleared, whatever GetData leaves there comes from this call and can be freed
    // without touching the buffer set aside.
    BYTE* kept = object->m_pRawData;
    object->m_pRawData = nullptr;
    *size = 0;
    BYTE* data = object->GetData(reader, size);
    std::unique_ptr<BYTE[]> copy;
    // Open skips the first 8 bytes and subtracts them from the size, so anything shorter counts as
    // a failure. Exactly 8 gives a raw count of 0.
    if (data && *size >= 8) {
        copy.reset(new (std::nothrow) BYTE[size_t(*size)]);
        if (copy)
            std::memcpy(copy.get(), data, size_t(*size));
    }
    // This must follow the copy, since data may point into this buffer.
    std::free(object->m_pRawData);
    object->m_pRawData = kept;
    return copy;
}

} // namespace

const ScrapSourceCallbackTable ScrapSourceCallbacks = {CheckEntry, OpenEntry, ReadEntry, ReleaseEntry, KeyWordEntry};

void ScrapRegisterSourceCallbacks(const ScrapSourceCallbackTable* table)
{
    g_table = table ? table : &ScrapSourceCallbacks;
}

int ScrapSourceCheckObject(DWORD objectId) { return g_table->checkObject(objectId); }
tagQBObjInfoSet* ScrapSourceOpenObject(DWORD objectId) { return g_table->openObject(objectId); }
int ScrapSourceReadBytes(tagQBObjInfoSet* record, DWORD offset, DWORD length, void* destination)
{
    return g_table->readBytes(record, offset, length, destination);
}
int ScrapSourceReleaseObject(tagQBObjInfoSet* record) { return g_table->releaseObject(record); }
WORD ScrapSourceGetKeyWord() { return g_table->getKeyWord(); }

CScrapSourceClient* ScrapCurrentClient() { return g_current; }
void ScrapSetCurrentClient(CScrapSourceClient* client) { g_current = client; }

// Gives back the objects still open, which calls the reader, so the reader must outlive the
// client. The current client is cleared only if it is this one; another set since then stays.
CScrapSourceClient::~CScrapSourceClient()
{
    for (auto& record : m_records)
        GiveBack(*record);
    m_records.clear();
    if (g_current == this)
        g_current = nullptr;
}

// A reader alone is not enough: without its object table no object can be looked up.
bool CScrapSourceClient::HasBook() const { return m_reader && m_reader->m_pObjectTable; }

int CScrapSourceClient::Check() const { return HasBook() ? 0 : -2; }

tagQBObjInfoSet* CScrapSourceClient::Open(DWORD objectId)
{
    if (!HasBook())
        return nullptr;
    std::unique_ptr<tagQBObjInfoSet> record(new (std::nothrow) tagQBObjInfoSet{});
    if (!record)
        return nullptr;
    // From here on the object is held, so each way out must either release it or leave it to a
    // record in the list.
    CKVFObject* object = m_reader->GetObject(objectId, KVF_LOAD_NORMAL);
    if (!object)
        return nullptr;
    record->bookObject = object;
    record->objectId = object->m_id;
    record->type = object->m_type;

    if (CKVFStream* stream = object->GetStreamPart()) {
        DWORD size = 0;
        // A stream already in memory is lent, not copied: the pointer holds only while the object
        // does. Otherwise a cursor is opened just to learn the length, and the size stays 0 if
        // that fails.
        if (stream->m_pData && !stream->m_access) {
            record->decodedStream = stream->m_pData;
            size = stream->IsLoaded() ? stream->m_decodedLength : 0;
        } else {
            CKVFStreamCursor cursor;
            if (cursor.Open(m_reader, objectId))
                size = cursor.GetRemaining();
        }
        record->streamContentType = stream->GetContentType();
        record->streamSize = record->streamSizeCopy = size;
    }

    int size = 0;
    record->ownedBytes = CopyStoredBytes(m_reader, object, &size);
    // The record is not in the list yet, so Release could not find it and the object has to be
    // given back here.
    if (!record->ownedBytes) {
        m_reader->ReleaseObject(object);
        return nullptr;
    }
    record->rawBytes = record->ownedBytes.get() + 8;
    record->rawByteCount = DWORD(size - 8);
    // With 108 stored bytes and a stream of 500 this is 100 + 500 + 10 + 4 = 614; without a stream
    // it is 110.
    record->writtenSize = record->rawByteCount + record->streamSize + 10 + (record->streamSize ? 4 : 0);
    // List nodes own the records by pointer, so the address handed out stays valid while other
    // records come and go.
    m_records.push_front(std::move(record));
    return m_records.front().get();
}

int CScrapSourceClient::Read(tagQBObjInfoSet* record, DWORD offset, DWORD length, void* destination)
{
    if (!record || !destination)
        return -1;
    if (length == 0)
        return 0;
    // The record is looked up by address before any field of it is used, so one already released
    // gives -1 instead of being read.
    auto it = Find(record);
    if (it == m_records.end())
        return -1;
    CKVFStream* stream = record->bookObject ? record->bookObject->GetStreamPart() : nullptr;
    if (!stream)
        return -1;
    if (stream->m_pData && !stream->m_access) {
        // The sum is 64-bit: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (uint64_t(offset) + length > stream->m_decodedLength)
            return -1;
        std::memcpy(destination, stream->m_pData + offset, length);
        return 0;
    }
    // A lazily read stream comes in order from its start: the offset does not reposition.
    if (stream->m_access && !stream->m_pData)
        return stream->m_access->Read(destination, length) ? 0 : -1;
    return -1;
}

int CScrapSourceClient::Release(tagQBObjInfoSet* record)
{
    auto it = Find(record);
    // An unknown, null or already released record counts as success.
    if (it == m_records.end())
        return 0;
    // Must come before the erase, which destroys the record and its byte copy.
    GiveBack(**it);
    m_records.erase(it);
    return 0;
}

WORD CScrapSourceClient::KeyWord() const
{
    return HasBook() && m_reader->m_pFileHeader ? m_reader->m_pFileHeader->keyWord : 0;
}

std::list<std::unique_ptr<tagQBObjInfoSet>>::iterator CScrapSourceClient::Find(const tagQBObjInfoSet* record)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it)
        if (it->get() == record)
            return it;
    return m_records.end();
}

void CScrapSourceClient::GiveBack(tagQBObjInfoSet& record)
{
    if (record.bookObject && m_reader)
        m_reader->ReleaseObject(record.bookObject);
    // Cleared so that a second call for the same record does not release the object twice.
    record.bookObject = nullptr;
}
