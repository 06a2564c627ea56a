// The bookmark history: the 50 bookmarks most recently made in any book, newest first, kept in
// the data root's "/DATA/COMMON/BOOKMARKHISTORY.dat". Each entry names its book by book ID and
// book-file checksum, and says whether the book lay on the PC card.
//
// File, little-endian: u32 magic 0x000CDBEA, u32 total (the bytes of the records), u16 count,
// then the records newest first: u8 card flag (0 or 0xFF), u32 checksum, u16 title bytes T, the
// title (UTF-16LE), 16 UTF-16LE units book ID, and the bookmark in its record encoding.
//
// Used on the UI thread only.
#pragma once

#include "shelf/MgrContentsTbl.h"

#include "bookfile/KVFBookmark.h"
#include "platform/CString.h"
#include "platform/Collections.h"

#include <string>

class CBookShelf;
class CBookShelfManager;

constexpr DWORD kBookmarkHistoryMagic = 0x000CDBEA;
constexpr int kBookmarkHistoryMaxEntries = 50;

class CBookmarkHistoryRecord {
public:
    CBookmarkHistoryRecord() = default;
    virtual ~CBookmarkHistoryRecord() = default;

    void GetBookmark(CKVFBookmark* out) const { *out = m_bookmark; }
    WORD GetTitleLength() const { return static_cast<WORD>(m_title.size() * 2); }
    // Copies min(title bytes, destinationBytes) bytes; adds no terminator.
    void GetTitle(WCHAR* destination, WORD destinationBytes) const;
    void GetBookId(WCHAR destination[kMgrBookIdUnits]) const;
    DWORD GetChecksum() const { return m_checksum; }
    BOOL IsOnHardDisk() const { return m_cardFlag == 0; }

    // From a shelf record and a bookmark made in its book.
    void SetFrom(const tag_MgrContentsTbl& record, const CKVFBookmark& bookmark);
    // The bytes of the record in the file.
    DWORD GetRecordBytes() const { return 39 + GetTitleLength() + m_bookmark.GetRecordBytes(); }
    void AppendRecord(std::vector<BYTE>& out) const;
    // A record from the bytes; FALSE when it does not fit in them. *bytesRead: its size.
    BOOL ReadRecord(const BYTE* bytes, size_t available, DWORD* bytesRead);

private:
    DWORD m_checksum = 0;
    BYTE m_cardFlag = 0;
    WCHAR m_bookId[kMgrBookIdUnits] = {};
    std::u16string m_title;
    CKVFBookmark m_bookmark;
};

class CBookmarkHistoryFile {
public:
    CBookmarkHistoryFile() = default;
    virtual ~CBookmarkHistoryFile();
    CBookmarkHistoryFile(const CBookmarkHistoryFile&) = delete;
    CBookmarkHistoryFile& operator=(const CBookmarkHistoryFile&) = delete;

    // Sets the path under dataRoot and the manager, and loads the file.
    void Open(const char* dataRoot, CBookShelfManager* manager);
    // 0 = newest; null outside 0 to count - 1.
    CBookmarkHistoryRecord* GetEntry(int index) const;
    int GetEntryCount() const { return static_cast<int>(m_entries.GetCount()); }
    // A new newest entry; the oldest beyond 50 goes; the file is rewritten.
    void AddHistoryEntry(const tag_MgrContentsTbl& record, const CKVFBookmark& bookmark);

    // The entry's book on the PC disk or the PC card shelf, the card's first for a bookmark made
    // on the card: the first record of its book ID whose file has the entry's checksum. 1 with
    // both outs, else 0.
    int FindHistoryBook(const CBookmarkHistoryRecord* entry, CBookShelf** shelf, tag_MgrContentsTbl** record) const;
    // The manager's PC disk shelf and PC card shelf (null without one).
    CBookShelf* GetHardDiskShelf() const;
    CBookShelf* GetCardShelf() const;

    CBookShelfManager* GetManager() const { return m_manager; }
    const CString& GetPath() const { return m_path; }

    static CBookmarkHistoryFile* Instance();
    static void SetInstance(CBookmarkHistoryFile* history);

    // Replaces the entries with the file's. A damaged or empty file (read to its end) gives no
    // entries and is deleted; a file that could not be read gives none and stays.
    void LoadHistory();
    // Replaces the file with the entries; a failure leaves the old file whole.
    BOOL SaveHistory();

private:
    void DeleteAllEntries();

    CList<CBookmarkHistoryRecord*, CBookmarkHistoryRecord*> m_entries{10};
    CBookShelfManager* m_manager = nullptr;
    CString m_path;
    DWORD m_total = 0;
};
