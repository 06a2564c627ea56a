// The storage medium under one shelf: where its files lie, how a shelf record names its file,
// and every file operation of its shelf. The PC disk (CPCHDDStorage), the PC card and the device
// storages derive from it; the base bodies below are what a storage that does not replace an
// operation does.
//
// Record paths come from index files that the device, a card or another program wrote. Only the
// file name after the last separator is used to find a file, and a name that could reach outside
// the storage's folders ("..", a separator, a drive colon, a control character) is refused: it
// gives an empty file name and so empty local paths.
//
// No lock of its own: the bookshelf's workers hold the storage locks around whole operations. The
// progress value is written by the copying worker and read by the progress dialog (atomic).
#pragma once

#include "shelf/MgrContentsTbl.h"
#include "shelf/MgrTagFile.h"
#include "shelf/MgrTblFile.h"

#include "platform/CString.h"

#include <atomic>
#include <string>
#include <vector>

enum StorageResult : int {
    STORAGE_OK = 0,
    STORAGE_NO_SPACE = 1,
    STORAGE_LINK_FAILED = 2,
    STORAGE_FAILED = 3,
    STORAGE_CANCELLED = 4,
    STORAGE_CARD_READ_ONLY = 5,
    STORAGE_NOT_WRITABLE = 6,
    STORAGE_DEVICE_CARD_MISSING = 7,
    STORAGE_MEDIUM_MISSING = 8,
    STORAGE_ACCESS_DENIED = 9,
    STORAGE_DICTIONARY_BUILT_IN = 10,
    STORAGE_SET_DELETED = 11,
    STORAGE_SET_RECORD_GONE = 12,
    STORAGE_SET_RECORD_ADDED = 13,
    STORAGE_SCRAP_NOT_MADE = 20,
    STORAGE_SCRAP_MEMO_NOT_CARRIED = 21,
    STORAGE_SCRAP_REFUSED = 22,
    STORAGE_NO_DATA_ROOT = 23,
};

enum FileKind : int {
    FILE_KIND_KVF = 0,
    FILE_KIND_KVX = 1,
    FILE_KIND_FPD = 3,
    FILE_KIND_SID = 4,
    FILE_KIND_ANT = 5,
    FILE_KIND_DAT = 6,
    FILE_KIND_OTHER = 7,
};

class CEBookStorage {
public:
    // The full paths of the storage's MgrTbl.dat and MgrTag.dat.
    CEBookStorage(const char* tblPath, const char* tagPath);
    virtual ~CEBookStorage();
    CEBookStorage(const CEBookStorage&) = delete;
    CEBookStorage& operator=(const CEBookStorage&) = delete;

    // The medium is present and unchanged since it was read. Base: TRUE.
    virtual BOOL IsAvailable();
    // The book table made anew from the medium's files and saved (caller owns it). Base: null.
    virtual tag_MgrContentsTbl* RebuildIndex();
    // Full PC paths of a record's annotation file and file. Base: empty.
    virtual CString GetAnnotationPath(const tag_MgrContentsTbl* record);
    virtual CString GetBookPath(const tag_MgrContentsTbl* record);
    // The stored last search. Base: *time = 0, nothing else touched.
    virtual void LoadSearchHistory(std::vector<CString>* paths, DWORD* field, CString* text, DWORD* time);
    // Base: does nothing, 1.
    virtual int SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>& found, DWORD field, const CString& text,
                                  DWORD time);
    // STORAGE_OK when books may be written here. Base: STORAGE_NOT_WRITABLE.
    virtual int GetWriteState();
    // Base: does nothing, STORAGE_OK.
    virtual int DeleteBook(tag_MgrContentsTbl* record);
    // Base: does nothing, STORAGE_OK.
    virtual int ImportBook(int* continueFlag, CEBookStorage* source, tag_MgrContentsTbl* record, int newSet);
    // Base: STORAGE_FAILED.
    virtual int CopySetIndexFile(int* continueFlag, const CString& destinationFolder, const tag_MgrContentsTbl* record);
    // STORAGE_OK, STORAGE_MEDIUM_MISSING or STORAGE_FAILED.
    virtual int SaveCategoryTable(const CategoryTableNode* nodes);
    // Null when MgrTag.dat cannot be read.
    virtual CategoryTableNode* LoadCategoryTable();
    // STORAGE_OK, STORAGE_MEDIUM_MISSING or STORAGE_FAILED.
    virtual int SaveBookTable(const tag_MgrContentsTbl* records);
    // Null when MgrTbl.dat cannot be read or is invalid.
    virtual tag_MgrContentsTbl* LoadBookTable();
    virtual void GetProgress(float* out);
    // A deep copy of a record of another storage, ready to be added here: this storage's device
    // path, flag 0x40 cleared, category and order 0. Null when it cannot be made.
    virtual tag_MgrContentsTbl* CloneRecord(const tag_MgrContentsTbl* record);
    // Base: TRUE.
    virtual BOOL VerifyEntry(const tag_MgrContentsTbl* record);
    // The record's path as this storage's records and the reading device name it.
    virtual CString GetDevicePath(const tag_MgrContentsTbl* record) = 0;

    void SetProgress(float value);
    void HoldProgress(int hold) { m_progressHold.store(hold); }
    // Hands over the hidden set record the last import made (the caller owns it); null when none.
    tag_MgrContentsTbl* GetAddedSetRecord();
    // Deletes MgrTag.dat and reads it anew, which writes and gives the default categories.
    CategoryTableNode* ResetCategoryTable();

    // The file name of the record's path, its extension's case set by kind; empty when refused.
    static CString GetRecordFileName(const tag_MgrContentsTbl* record);
    // The same into *name (reusing its block); false, *name empty, when refused.
    static bool GetRecordFileName(const tag_MgrContentsTbl* record, std::string* name);
    // "S" + seven characters + "/" for set records whose path names such a folder; else empty.
    static CString GetRecordSetFolder(const tag_MgrContentsTbl* record);
    static int GetFileKind(const char* name, WORD length);

    const CMgrTblFile& GetTblFile() const { return m_tblFile; }
    const CMgrTagFile& GetTagFile() const { return m_tagFile; }

protected:
    CMgrTblFile m_tblFile;
    CMgrTagFile m_tagFile;
    tag_MgrContentsTbl* m_addedSetRecord = nullptr;
    std::atomic<float> m_progress{0.0f};
    std::atomic<int> m_progressHold{0};
};

// StorageResult of an index writer's result: done, medium missing or failed.
int StorageResultOfWrite(bool written, bool mediumError);
// StorageResult of a system error of a file operation: 8 for a missing or unreadable medium,
// 9 for access denied, 3 for the rest.
int StorageResultOfError(DWORD error);
