// The book table of a storage, MgrTbl.dat: the shelf records back to back in the device's own
// format, read whole and written whole (replaced through a temporary file, never truncated).
//
// One record, little-endian: u16 record length R, u16 title T, title reading TR, author A,
// author reading AR, publisher P, path L, thumbnail N; u8 flags; 16 bytes content ID; 16 UTF-16
// units book ID; 15 bytes creation date; then the five UTF-16 texts, the path in code page 932,
// u32 file size, u32 date, u32 last read, u16 category id, u16 order, u32 expiry, u8 thumbnail
// type and the thumbnail. R = 101 + T + TR + A + AR + P + L + N. The file is valid only when the
// records' lengths add up to its length exactly; an empty file is a valid, empty table.
//
// A record's heap blocks are allocated with new[] and freed by FreeRecordStrings; a thumbnail read
// from the file is a slice of the file's shared bytes instead (see thumbnailBlock).
#pragma once

#include "shelf/MgrContentsTbl.h"

#include "platform/CString.h"

#include <atomic>
#include <memory>
#include <vector>

class CPCHDDStorage;
class CMBFFile;
class CKVFFile;
class CShelfByteReader;

// Set to 1 by the bookshelf window when it goes: a running book-folder scan or missing-file
// filter ends early, keeping what it has not yet looked at.
extern std::atomic<int> IndexScanAbort;

class CMgrTblFile {
public:
    enum ReadResult { TBL_READ_INVALID = 0, TBL_READ_CANNOT_OPEN = 1, TBL_READ_OK = 4 };
    enum WriteResult { TBL_WRITE_MEDIUM_ERROR = 2, TBL_WRITE_FAILED = 3, TBL_WRITE_OK = 4 };

    explicit CMgrTblFile(const char* path) : m_path(path) {}

    const CString& GetPath() const { return m_path; }

    // TBL_READ_OK with the chain in *records (null for an empty table); otherwise nothing is
    // handed out.
    int ReadTblFile(tag_MgrContentsTbl** records) const;
    // Both replace the file with the chain; WriteTblFile stores every expiry as 0. A record whose
    // length is not 101 plus its parts is refused: TBL_WRITE_FAILED, the old file untouched.
    int WriteTblFile(const tag_MgrContentsTbl* records) const { return Write(records, FALSE); }
    int WriteTblFileForCard(const tag_MgrContentsTbl* records) const { return Write(records, TRUE); }
    BOOL DeleteTblFile() const;

    // The storage's table: read, with the records whose files are gone dropped (and the table
    // written back when one was), or rebuilt when it is missing or invalid.
    tag_MgrContentsTbl* LoadOrRebuildTblFile(CPCHDDStorage* storage, CMBFFile* dictionaries) const;
    // A new table of the book folder's books, then the dictionary list's records, also written.
    tag_MgrContentsTbl* RebuildTblFromFolder(CPCHDDStorage* storage, CMBFFile* dictionaries) const;
    // Appends to *list a record of every book of the storage's book folder named after its BookID
    // and returns their number. A file read and found not to be a book, or a book under another
    // name, is deleted; a file that could not be read, or whose record cannot be stored, stays.
    static int ScanBookFolder(CPCHDDStorage* storage, tag_MgrContentsTbl** list);
    // A new record of the open book, or null: a book not under its canonical name (with
    // checkName), one whose texts and path pass 65,535 bytes or whose file name has no exact code
    // page 932 form. A record that would pass 65,535 bytes with its thumbnail is made without it.
    static tag_MgrContentsTbl* MakeRecordFromBook(CPCHDDStorage* storage, CKVFFile& file, BOOL checkName);
    // Book ID, path, creation date, title, title reading, author, author reading and file size
    // from the open book; the rest stays. FALSE, changing nothing, when the record cannot hold them.
    static BOOL FillRecordFromBook(tag_MgrContentsTbl* record, CKVFFile& file);
    // 1 when the book file on the storage carries the record's book ID, else 0.
    static int VerifyRecordBookId(CPCHDDStorage* storage, const tag_MgrContentsTbl* record);
    // The chain without the records whose files are gone; *changed -1 when one was dropped. While
    // the book folder cannot be read, no book record is dropped; once IndexScanAbort is raised,
    // every record not yet tested is kept.
    static tag_MgrContentsTbl* RemoveMissingRecords(CPCHDDStorage* storage, tag_MgrContentsTbl* chain, int* changed);

    // One record from the reader, or null at the end of the table or for an invalid record. With
    // the shared block the reader reads, the thumbnail is a slice of it; else a copy.
    static tag_MgrContentsTbl* ReadTblRecord(CShelfByteReader& in, const std::shared_ptr<BYTE[]>& block = nullptr);
    // Appends one record; FALSE, appending nothing, when its lengths do not add up to R.
    static BOOL WriteTblRecord(std::vector<BYTE>& out, const tag_MgrContentsTbl& record, BOOL keepExpiry);

private:
    int Write(const tag_MgrContentsTbl* records, BOOL keepExpiry) const;

    CString m_path;
};

void FreeRecordStrings(tag_MgrContentsTbl* record);
// Lets go of the thumbnail (its own block, or its hold on a shared one) and nulls it.
void FreeThumbnail(tag_MgrContentsTbl& record);
void FreeRecordList(tag_MgrContentsTbl* records);
DWORD GetBookFileChecksum(const char* path);

// Record building: each sets a field's block and its length (in the file's bytes) and FALSE,
// changing nothing, when the value cannot be stored (over 65,535 bytes; a path that has no exact
// code page 932 form).
BOOL SetRecordText(WCHAR*& field, WORD& length, const char16_t* units, size_t count);
BOOL SetRecordPath(tag_MgrContentsTbl& record, const char* path);
BOOL SetRecordThumbnail(tag_MgrContentsTbl& record, const BYTE* bytes, size_t count, BYTE type);
// R from the seven lengths; FALSE, leaving R, when the sum passes 65,535.
BOOL UpdateRecordLength(tag_MgrContentsTbl& record);
// A deep copy with next null; null when memory runs out.
tag_MgrContentsTbl* CopyRecord(const tag_MgrContentsTbl& record);
