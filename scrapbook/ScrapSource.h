// What the engine reads of the book open in the reader window: five plain entries in the static
// table ScrapSourceCallbacks, which find the book through the current scrap client. The engine
// calls them only through the forwarders below.
#pragma once

#include "platform/Types.h"

#include <list>
#include <memory>

class CKVFObject;
class CKVFReader;

// One object of the open book as the open entry hands it to the engine.
struct tagQBObjInfoSet {
    DWORD objectId = 0;
    // Estimate of the object's size when written again: raw byte count + stream size + 10, and 4
    // more when there is a stream.
    DWORD writtenSize = 0;
    WORD type = 0;
    // The content type of the stream (the low byte of its flags, never the compression or
    // scramble bits); 0 without a stream part.
    WORD streamContentType = 0;
    DWORD streamSize = 0;
    DWORD rawByteCount = 0;
    DWORD streamSizeCopy = 0; // the one the engine reads
    // The object's stored bytes after its first 8-byte tag: up to and including the tag that
    // starts the stream for objects with a stream part, else the whole object.
    const BYTE* rawBytes = nullptr;
    // The decoded stream held by the book object; null when the stream is read through the read
    // entry instead.
    const BYTE* decodedStream = nullptr;
    CKVFObject* bookObject = nullptr;
    // The record's own copy of the stored bytes (rawBytes points 8 bytes into it), so records of
    // one object opened twice never share a buffer.
    std::unique_ptr<BYTE[]> ownedBytes;
};

// The entries in their order: check object, open object, read stream bytes, release object, key
// word.
struct ScrapSourceCallbackTable {
    int (*checkObject)(DWORD objectId);
    tagQBObjInfoSet* (*openObject)(DWORD objectId);
    int (*readBytes)(tagQBObjInfoSet* record, DWORD offset, DWORD length, void* destination);
    int (*releaseObject)(tagQBObjInfoSet* record);
    WORD (*getKeyWord)();
};

// The table over the current scrap client; every entry fails softly while there is none.
extern const ScrapSourceCallbackTable ScrapSourceCallbacks;

// For tests: a table to use instead (null restores ScrapSourceCallbacks).
void ScrapRegisterSourceCallbacks(const ScrapSourceCallbackTable* table);

// The forwarders: each calls its entry with the same arguments and returns its result.
int ScrapSourceCheckObject(DWORD objectId);
tagQBObjInfoSet* ScrapSourceOpenObject(DWORD objectId);
int ScrapSourceReadBytes(tagQBObjInfoSet* record, DWORD offset, DWORD length, void* destination);
int ScrapSourceReleaseObject(tagQBObjInfoSet* record);
WORD ScrapSourceGetKeyWord();

// The scrap source over one book reader (null: no book). The reader window makes it current for
// the duration of one scrap; it keeps every record it hands out until that is released.
class CScrapSourceClient {
public:
    explicit CScrapSourceClient(CKVFReader* reader) : m_reader(reader) {}
    // Gives back the records still open (their book objects too) and stops being current.
    ~CScrapSourceClient();
    CScrapSourceClient(const CScrapSourceClient&) = delete;
    CScrapSourceClient& operator=(const CScrapSourceClient&) = delete;

    // 0 with an open book, -2 without one.
    int Check() const;
    tagQBObjInfoSet* Open(DWORD objectId);
    int Read(tagQBObjInfoSet* record, DWORD offset, DWORD length, void* destination);
    // 0, also for a record that is not (or no longer) open.
    int Release(tagQBObjInfoSet* record);
    // The key word of the book's file header; 0 without a book or header.
    WORD KeyWord() const;
    size_t OpenRecords() const { return m_records.size(); }

private:
    bool HasBook() const;
    std::list<std::unique_ptr<tagQBObjInfoSet>>::iterator Find(const tagQBObjInfoSet* record);
    void GiveBack(tagQBObjInfoSet& record);

    CKVFReader* m_reader;
    std::list<std::unique_ptr<tagQBObjInfoSet>> m_records; // newest first
};

// The current scrap client, or null.
CScrapSourceClient* ScrapCurrentClient();
void ScrapSetCurrentClient(CScrapSourceClient* client);
