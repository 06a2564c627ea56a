// The book table's rebuild from the book folder, the missing-file filter, and records made from
// opened books.
#include "shelf/MgrTblFile.h"

#include "shelf/MBFFile.h"
#include "shelf/PCHDDStorage.h"

#include "bookfile/KVFFile.h"
#include "bookfile/KVFXMLInfo.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFind.h"
#include "platform/TextConv.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {

// The folder can be listed: it exists, and an empty one counts.
bool IsFolderReadable(const CString& folder)
{
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(folder + "*.*", &found);
    // An empty folder may give no entry at all, so the two "nothing found" errors still count as
    // readable; any other error means the folder cannot be listed.
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return true;
}

void DeleteBookFolderFile(const CString& path)
{
    // The attribute goes first because DeleteFileA refuses a read-only file.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
}

// The creation date in code page 932, cut to 15 bytes at a whole character.
void SetCreationDate(tag_MgrContentsTbl& record, const CKVFString& date)
{
    // Zeroed first so that a shorter date is padded with zeros. A date of exactly 15 bytes fills
    // the field and has no terminator.
    std::memset(record.creationDate, 0, sizeof record.creationDate);
    std::u16string_view units(date, static_cast<size_t>(date.GetLength()));
    std::string stored = Utf16ToCp932(units);
    // Dropping one UTF-16 unit and converting afresh never splits a two-byte character, as a plain
    // cut of the bytes could. Eight two-byte characters make 16 bytes; one is dropped, 14 are
    // stored and the last byte stays 0.
    while (stored.size() > kMgrCreationDateBytes && !units.empty()) {
        units.remove_suffix(1);
        stored = Utf16ToCp932(units);
    }
    std::memcpy(record.creationDate, stored.data(), std::min<size_t>(stored.size(), kMgrCreationDateBytes));
}

BOOL SetText(WCHAR*& field, WORD& length, const CKVFString& text)
{
    return SetRecordText(field, length, text, static_cast<size_t>(text.GetLength()));
}

// The device path of the book's canonical name: the card or disk book folder, everything after
// the first "." in lower case.
CString CanonicalPath(CKVFFile& file, bool onCard)
{
    // A book without a canonical name gives an empty path, which FillFromBook takes as failure.
    const char* name = file.GetCanonicalName();
    if (!name)
        return CString();
    std::string path = std::string(onCard ? kMgrCardBookFolder : kMgrDiskBookFolder) + name;
    const size_t dot = path.find('.');
    if (path.size() >= 5 && dot != std::string::npos)
        for (size_t i = dot + 1; i < path.size(); ++i)
            if (static_cast<unsigned char>(path[i]) < 0x80)
                path[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    return CString(path.c_str());
}

DWORD OpenFileSize(CKVFFile& file)
{
    // The record's size field has 32 bits, so a size that cannot be read or passes 4,294,967,295
    // is stored as 0 and does not fail the record.
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.m_hFile, &size) || size.QuadPart > 0xFFFFFFFFll)
        return 0;
    return static_cast<DWORD>(size.QuadPart);
}

// Fills the fields a record takes from the book, FillRecordFromBook's part of it.
bool FillFromBook(tag_MgrContentsTbl& r, CKVFFile& file, bool onCard)
{
    // Tested before anything is written. A failure further down leaves r partly filled, so callers
    // must pass a record they can throw away: MakeRecordFromBook a new one, FillRecordFromBook a
    // copy.
    if (!file.m_pBookHeader || !file.m_pBookHeader->xmlInfo)
        return false;
    const CKVFXMLInfo& info = *file.m_pBookHeader->xmlInfo;
    // VerifyRecordBookId compares the whole field, so units that the copy does not set must be
    // zero.
    std::memset(r.bookId, 0, sizeof r.bookId);
    file.CopyBookId(r.bookId);
    SetCreationDate(r, info.CreationDate);
    const CString path = CanonicalPath(file, onCard);
    r.fileSize = OpenFileSize(file);
    // Each step sets a block and its own length but not the record length R, so a caller must run
    // UpdateRecordLength afterwards.
    return !path.IsEmpty() && SetRecordPath(r, path) && SetText(r.title, r.titleLength, info.Title) &&
           SetText(r.titleReading, r.titleReadingLength, info.TitleReading) &&
           SetText(r.author, r.authorLength, info.Author) &&
           SetText(r.authorReading, r.authorReadingLength, info.AuthorReading);
}

} // namespace

tag_MgrContentsTbl* CMgrTblFile::MakeRecordFromBook(CPCHDDStorage* storage, CKVFFile& file, BOOL checkName)
{
    if (checkName && !file.IsCanonicalName())
        return nullptr;
    if (!file.m_pBookHeader || !file.m_pBookHeader->xmlInfo)
        return nullptr;
    auto* r = new tag_MgrContentsTbl;
    const bool onCard = storage && storage->IsCardForm();
    r->flags = GetBookFileKind(file.m_strPath) == BookFileKindStoreBook ? CONTENTS_BOOK_PROTECTED : CONTENTS_BOOK;
    if (onCard)
        r->flags |= CONTENTS_ON_CARD;
    const tagKVFBookHeader& header = *file.m_pBookHeader;
    bool ok = FillFromBook(*r, file, onCard) && SetText(r->publisher, r->publisherLength, header.xmlInfo->Publisher);
    // A thumbnail longer than its 16-bit length field can tell is left out, and the record is
    // still made.
    if (ok && header.thumbnail && header.thumbnailLength <= 0xFFFF)
        ok = SetRecordThumbnail(*r, header.thumbnail, header.thumbnailLength, LOBYTE(header.thumbnailType));
    // Each part may fit its own field while the sum does not. With 5,000 bytes of texts and path
    // and a thumbnail of 65,000, R would be 101 + 5,000 + 65,000 = 70,101, over 65,535; without
    // the thumbnail it is 5,101 and the record is kept.
    if (ok && !UpdateRecordLength(*r)) {
        // Too large with its thumbnail: the record goes without it.
        FreeThumbnail(*r);
        // The length must go with the block, or the second sum would count the thumbnail again and
        // fail in the same way.
        r->thumbnailLength = 0;
        r->thumbnailType = 0;
        ok = UpdateRecordLength(*r);
    }
    if (!ok) {
        FreeRecordList(r);
        return nullptr;
    }
    return r;
}

BOOL CMgrTblFile::FillRecordFromBook(tag_MgrContentsTbl* record, CKVFFile& file)
{
    if (!record)
        return FALSE;
    // All the work is done on a deep copy, so a failure at any step leaves the caller's record as
    // it was. The copy also carries over what the book does not set here, such as publisher,
    // thumbnail and flags.
    tag_MgrContentsTbl* copy = CopyRecord(*record);
    if (!copy)
        return FALSE;
    // With no storage at hand, the record's own flag decides between the card and the disk folder
    // for the path.
    if (!FillFromBook(*copy, file, (record->flags & CONTENTS_ON_CARD) != 0) || !UpdateRecordLength(*copy)) {
        FreeRecordList(copy);
        return FALSE;
    }
    // CopyRecord leaves next null; without this line the assignment below would cut off the rest
    // of the caller's chain.
    copy->next = record->next;
    // The old blocks must be freed before the assignment overwrites the only pointers to them.
    FreeRecordStrings(record);
    *record = *copy;
    delete copy; // its blocks now belong to record
    return TRUE;
}

int CMgrTblFile::VerifyRecordBookId(CPCHDDStorage* storage, const tag_MgrContentsTbl* record)
{
    if (!storage || !record || !IsBookRecord(*record))
        return 0;
    char16_t bookId[KVF_BOOKID_MAX] = {};
    // The ID comes from inside the file, so another book stored under the same file name is told
    // apart.
    if (!ReadBookIdFromFile(storage->GetBookPath(record), bookId))
        return 0;
    return std::memcmp(bookId, record->bookId, sizeof bookId) == 0 ? 1 : 0;
}

int CMgrTblFile::ScanBookFolder(CPCHDDStorage* storage, tag_MgrContentsTbl** list)
{
    const CString folder = storage->GetBookFolder();
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(folder + "*.*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    // The caller's *list must be null or a valid chain. Holding the address of the last link makes
    // an empty list and an append the same case.
    tag_MgrContentsTbl** tail = list;
    while (*tail)
        tail = &(*tail)->next;
    int count = 0;
    // Cleared here, so only a raise from now on ends the scan. It is looked at between files: the
    // file in hand is finished and the records already linked are kept.
    IndexScanAbort = 0;
    for (BOOL more = TRUE; more && IndexScanAbort == 0; more = FindNextFileA(find, &found)) {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || std::strcmp(found.cFileName, ".") == 0 ||
            std::strcmp(found.cFileName, "..") == 0)
            continue;
        const CString path = folder + found.cFileName;
        CKVFFile book;
        if (!book.Open(path)) {
            // Only a file that was read and is not a book goes; one that could not be read stays.
            if (book.GetOpenError() == ERROR_INVALID_DATA)
                DeleteBookFolderFile(path);
            continue;
        }
        if (!book.IsCanonicalName()) {
            // Closed first, so that the deletion does not meet this object's own open handle.
            book.Close();
            DeleteBookFolderFile(path);
            continue;
        }
        tag_MgrContentsTbl* record = nullptr;
        // Running out of memory counts like a record that cannot be stored: the file stays in the
        // folder, gets no record, and the scan goes on.
        try {
            record = MakeRecordFromBook(storage, book, TRUE);
        } catch (const std::bad_alloc&) {
            record = nullptr;
        }
        book.Close();
        if (record) {
            *tail = record;
            tail = &record->next;
            ++count;
        }
    }
    FindClose(find);
    return count;
}

tag_MgrContentsTbl* CMgrTblFile::RemoveMissingRecords(CPCHDDStorage* storage, tag_MgrContentsTbl* chain, int* changed)
{
    IndexScanAbort = 0;
    *changed = 0;
    // The folder read once for the whole table (whether it can be read at all is that read's
    // answer); the listing dropped however this ends.
    struct ListingHold {
        CPCHDDStorage* storage;
        ~ListingHold() { storage->DropBookFolderListing(); }
    } hold{storage};
    // Once this is false it stays false: every later book that seems missing is kept without
    // another look at the folder. Records that are not books do not depend on it.
    bool folderReadable = storage->HoldBookFolderListing() != FALSE;
    tag_MgrContentsTbl* head = nullptr;
    tag_MgrContentsTbl** tail = &head;
    while (chain) {
        tag_MgrContentsTbl* record = chain;
        // The chain is taken over and relinked, so the caller must go on with the returned head;
        // the old one may have been freed.
        chain = chain->next;
        // Cutting the link first lets FreeRecordList below free this one record and not the rest
        // of the chain.
        record->next = nullptr;
        // After an abort no more files are tested, but the loop runs on, because the remaining
        // records still have to be linked into the result.
        bool keep = IndexScanAbort != 0 || storage->RecordFileExists(record);
        // A book seems gone: it is dropped only while its folder can still be read (the folder
        // may have vanished since, as a card pulled out).
        if (!keep && IsBookRecord(*record))
            keep = !(folderReadable = folderReadable && IsFolderReadable(storage->GetBookFolder()));
        if (keep) {
            *tail = record;
            tail = &record->next;
        } else {
            FreeRecordList(record);
            *changed = -1;
        }
    }
    return head;
}

tag_MgrContentsTbl* CMgrTblFile::RebuildTblFromFolder(CPCHDDStorage* storage, CMBFFile* dictionaries) const
{
    tag_MgrContentsTbl* dictionaryRecords = dictionaries ? dictionaries->DictionaryRecordsForTable() : nullptr;
    tag_MgrContentsTbl* records = nullptr;
    ScanBookFolder(storage, &records);
    // The scan returns a count, not its last link, so the end is looked up again to hang the
    // dictionary records behind the books.
    tag_MgrContentsTbl** tail = &records;
    while (*tail)
        tail = &(*tail)->next;
    *tail = dictionaryRecords;
    // The records are returned whatever the write gives, so the shelf can be shown even from a
    // medium that takes no file.
    WriteTblFile(records);
    return records;
}

tag_MgrContentsTbl* CMgrTblFile::LoadOrRebuildTblFile(CPCHDDStorage* storage, CMBFFile* dictionaries) const
{
    tag_MgrContentsTbl* records = nullptr;
    // Any other result hands out no chain, so there is nothing to free before the rebuild.
    if (ReadTblFile(&records) != TBL_READ_OK)
        return RebuildTblFromFolder(storage, dictionaries);
    int changed = 0;
    records = RemoveMissingRecords(storage, records, &changed);
    if (changed)
        WriteTblFile(records);
    return records;
}
