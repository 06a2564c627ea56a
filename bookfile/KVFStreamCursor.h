// Reads the decoded data of one object's stream piece by piece, without loading it whole: through
// a reader of its own opened on the book file, or through the open book's reader.
#pragma once

#include "bookfile/KVFTagCodes.h"
#include "platform/Types.h"

class CKVFObjectAccess;
class CKVFReader;

// The object's stream header as read from its tags.
struct KVFStreamHeader {
    WORD objectType = 0;
    WORD streamFlags = 0;
    DWORD storedLength = 0;
    DWORD dataPosition = 0; // the access's position after tag KVF_TAG_STREAM_BEGIN
};

class CKVFStreamCursor {
public:
    CKVFStreamCursor() = default;
    ~CKVFStreamCursor();
    CKVFStreamCursor(const CKVFStreamCursor&) = delete;
    CKVFStreamCursor& operator=(const CKVFStreamCursor&) = delete;

    // Opens the book with a reader of the cursor's own (no preload), then the object's stream.
    BOOL OpenFile(const char* path, DWORD objectId);
    // Opens the object's stream through a reader that has its object table. Every read of the book
    // file holds the reader's lock, so a shared reader's other users (its preload thread) keep
    // their read position.
    BOOL Open(CKVFReader* reader, DWORD objectId);
    // Reads count decoded bytes; fails without reading when fewer remain.
    BOOL Read(void* dst, DWORD count);
    BOOL CanRead(DWORD count) const;
    // Decoded bytes the stream still holds; 0 when closed.
    DWORD GetRemaining() const;
    void Close();

    BOOL IsOpen() const { return m_access != nullptr; }
    const KVFStreamHeader& GetHeader() const { return m_header; }

private:
    BOOL ReadStreamHeader();

    CKVFObjectAccess* m_access = nullptr;
    CKVFReader* m_reader = nullptr;
    KVFStreamHeader m_header;
    BOOL m_ownReader = FALSE;
};
