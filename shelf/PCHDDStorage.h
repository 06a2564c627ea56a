// The storage of the PC disk shelf: books, dictionaries and their side files in a fixed folder
// tree under a data root, the shelf's index files beside them, and the book table rebuilt from
// the files when it is lost. It is also the base of the PC card storage, which gives it four
// folders of the card instead of a root.
//
// Folders under the data root R (each ends in "/"): R/DATA/BOOKLIST/ (MgrTbl.dat, MgrTag.dat,
// SearchHistory.dat), R/DATA/EBOOK/KOVA/BOOK/ (books), R/DATA/EBOOK/KOVA/DIC/ (LIBRARY.MBF,
// dictionaries, set folders), R/DATA/READER/BOOK/KVF/ and KVX/ (annotation files),
// R/DATA/READER/FP-R/KVF/ and KVX/ (those of books on a read-only card), R/DATA/TEMP/QUILLO_FP/
// and QUILLO_RAM/ (copies of the device's index files), R/DATA/COMMON/ (the bookmark history).
#pragma once

#include "shelf/EBookStorage.h"
#include "shelf/MBFFile.h"
#include "shelf/SearchHistoryFile.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CKVFFile;

class CPCHDDStorage : public CEBookStorage {
public:
    // The PC disk storage over the data root; makes the folder tree and loads the dictionary list.
    explicit CPCHDDStorage(const char* root);
    // The card form: the four folders as given (each ending in "/"), nothing created, the
    // dictionary list in card form.
    CPCHDDStorage(const char* booklistFolder, const char* bookFolder, const char* dicFolder,
                  const char* annotationFolder);

    tag_MgrContentsTbl* RebuildIndex() override;
    CString GetAnnotationPath(const tag_MgrContentsTbl* record) override;
    CString GetBookPath(const tag_MgrContentsTbl* record) override;
    CString GetDevicePath(const tag_MgrContentsTbl* record) override;
    // Deletes SearchHistory.dat when it reads as bad.
    void LoadSearchHistory(std::vector<CString>* paths, DWORD* field, CString* text, DWORD* time) override;
    int SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>& found, DWORD field, const CString& text,
                          DWORD time) override;
    int GetWriteState() override { return STORAGE_OK; }
    // MgrTbl.dat read, or rebuilt when missing or invalid.
    tag_MgrContentsTbl* LoadBookTable() override;
    // MgrTag.dat read, or the default categories written.
    CategoryTableNode* LoadCategoryTable() override;

    int DeleteBook(tag_MgrContentsTbl* record) override;
    int ImportBook(int* continueFlag, CEBookStorage* source, tag_MgrContentsTbl* record, int newSet) override;
    int CopySetIndexFile(int* continueFlag, const CString& destinationFolder,
                         const tag_MgrContentsTbl* record) override;
    BOOL VerifyEntry(const tag_MgrContentsTbl* record) override;

    // Copies sourcePath to destinationPath in chunks with progress while *continueFlag stays
    // non-zero. The copy goes to a temporary file beside the destination and is renamed over it
    // only when complete: a failed, cancelled or interrupted copy leaves an existing destination
    // as it was and no partial file. STORAGE_OK, NO_SPACE, FAILED, CANCELLED, MEDIUM_MISSING
    // (also when the destination's folder vanished) or ACCESS_DENIED.
    int CopyFileWithProgress(int* continueFlag, const CString& destinationPath, const CString& sourcePath);
    // 1 when the folder's volume has room for size bytes with 8192 and one cluster to spare, 0
    // when not, -1 when the free space cannot be queried.
    static int CheckFreeSpace(const CString& folder, ULONGLONG size);
    // For tests: the free-space query CheckFreeSpace asks (null: the volume's own); FALSE when
    // the free space cannot be had, else the bytes free to the caller and, when it can be had
    // (*clusterBytes non-zero), the volume's cluster size.
    typedef BOOL (*FreeSpaceQuery)(const char* folder, ULONGLONG* freeBytes, DWORD* clusterBytes);
    static void SetFreeSpaceQuery(FreeSpaceQuery query);

    // A dictionary file or set member just arrived in this storage's folders, entered into the
    // dictionary list: STORAGE_OK, SET_RECORD_ADDED or FAILED (the file then deleted).
    int RegisterDictionaryFile(const tag_MgrContentsTbl* record);
    // A set folder (its name in the DIC folder) just arrived: STORAGE_OK, SET_RECORD_ADDED or
    // FAILED (the folder deleted).
    int RegisterDictionarySet(const CString& setFolder);
    // A record of the open book (anywhere on the PC) with the book copied into the BOOK folder
    // under its canonical name, or null with *status 0 (no room) or -1 (any other failure, a
    // BookID that cannot name a file or has no code page 932 form among them).
    tag_MgrContentsTbl* AddBookFromFile(CKVFFile* openBook, int* status, int replace);
    // Turns the current scrapbook (the record of "CBSCRAP") into the day's dated book: the record
    // follows the new book, its memo file is carried over to the new book ID. STORAGE_OK,
    // SCRAP_MEMO_NOT_CARRIED (the book is in place, its memo file not), NO_SPACE, SCRAP_NOT_MADE,
    // SCRAP_REFUSED, NO_DATA_ROOT or FAILED (among them a record of another book).
    int ImportScrapbook(tag_MgrContentsTbl* record);
    // Sets the file size of the current scrapbook's record from its file.
    void RefreshScrapbookSize(tag_MgrContentsTbl* record);
    // A record of BOOK/"CBSCRAP.kvf", or null when it does not open as a book.
    tag_MgrContentsTbl* MakeScrapbookRecord();

    // Whether the record's file is still there: for a dictionary, set member or hidden set record
    // the dictionary list holds its entry; for a book its file exists at GetBookPath. A file
    // whose presence cannot be told (an error other than a missing file) counts as there.
    virtual BOOL RecordFileExists(const tag_MgrContentsTbl* record);
    // While a listing of the BOOK folder is held, RecordFileExists answers for a book directly in
    // that folder from it: one read of the folder for a whole table instead of a look per record.
    // FALSE, and nothing held, when the folder cannot be read.
    BOOL HoldBookFolderListing();
    void DropBookFolderListing() { m_bookFolderListing.reset(); }

    const CString& GetBookFolder() const { return m_bookFolder; }
    const CString& GetDictionaryFolder() const { return m_dicFolder; }
    const CString& GetAnnotationFolder() const { return m_annotationFolder; }
    CMBFFile& GetDictionaryList() { return m_dictionaryList; }
    // Records made here carry the card form ("a:" paths, flag 0x40).
    BOOL IsCardForm() const { return m_dictionaryList.GetPathForm() == 0; }

protected:
    class CStagedCopy;
    // Hashes a name as a string or a view of one, so that a view is looked up without a copy.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };

    // Writes the copy of sourcePath into a temporary file beside destinationPath, held by staged.
    int StageCopy(int* continueFlag, const CString& destinationPath, const CString& sourcePath, CStagedCopy& staged);
    int DeleteDictionaryFile(const CString& path);
    int ImportSetMember(int* continueFlag, CPCHDDStorage* source, tag_MgrContentsTbl* record, int newSet);

    // folder + name made absolute; empty for an empty name or a path over MAX_PATH bytes.
    static CString JoinAbsolute(const CString& folder, const CString& name);

    CMBFFile m_dictionaryList;
    CSearchHistoryFile m_searchHistory;
    CString m_bookFolder;
    CString m_dicFolder;
    CString m_annotationFolder;
    // The BOOK folder's entry names with A-Z folded, while held.
    std::unique_ptr<std::unordered_set<std::string, NameHash, std::equal_to<>>> m_bookFolderListing;
    size_t m_bookFolderPathLength = 0; // of the listed folder's absolute path
};
