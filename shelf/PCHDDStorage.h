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

    // Whether the record's file is still there: for a dictionary, set member or hidden set record
    // the dictionary list holds its entry; for a book its file exists at GetBookPath. A file
    // whose presence cannot be told (an error other than a missing file) counts as there.
    virtual BOOL RecordFileExists(const tag_MgrContentsTbl* record);

    const CString& GetBookFolder() const { return m_bookFolder; }
    const CString& GetDictionaryFolder() const { return m_dicFolder; }
    const CString& GetAnnotationFolder() const { return m_annotationFolder; }
    CMBFFile& GetDictionaryList() { return m_dictionaryList; }
    // Records made here carry the card form ("a:" paths, flag 0x40).
    BOOL IsCardForm() const { return m_dictionaryList.GetPathForm() == 0; }

protected:
    // The annotation folder a record's file goes to; the card storage's read-only form differs.
    virtual CString AnnotationFolderFor(const tag_MgrContentsTbl* record);
    // folder + name made absolute; empty for an empty name or a path over MAX_PATH bytes.
    static CString JoinAbsolute(const CString& folder, const CString& name);

    CMBFFile m_dictionaryList;
    CSearchHistoryFile m_searchHistory;
    CString m_bookFolder;
    CString m_dicFolder;
    CString m_annotationFolder;
};
