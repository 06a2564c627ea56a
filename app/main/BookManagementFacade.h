// The book management facade: the open book (its shelf record, its shelf and the bookmark to open
// it at) and what the reader asks about it and about other books, answered from the shelves the
// bookshelf installs (app/BookshelfData.h). It is also the book reader's lookup of books by their
// BookID, whose second path is the found book's memo file.
#pragma once

#include "app/BookManagement.h"
#include "bookfile/KVFBookLookup.h"

class IBookshelfData;

class CBookManagementFacade : public IBookManagementFacade, public IKVFBookLookup {
public:
    CBookManagementFacade() = default;
    CBookManagementFacade(const CBookManagementFacade&) = delete;
    CBookManagementFacade& operator=(const CBookManagementFacade&) = delete;

    tag_MgrContentsTbl* GetCurrentBook() override { return m_pCurrentBook; }
    CBookShelf* GetCurrentShelf() override { return m_pCurrentShelf; }
    CKVFBookmark* GetStartBookmark() override { return m_pStartBookmark; }
    void SetCurrentBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* startAt) override;

    CString* GetBookPath(CString* out) override;
    CString* GetAnnotationPath(CString* out) override;
    CString* GetTitle(CString* out) override;
    int TouchLastRead() override;
    void AddToBookmarkHistory(const CKVFBookmark* bookmark) override;
    BOOL FindBookById(const WCHAR* bookId, tag_MgrContentsTbl** record, CBookShelf** shelf) override;
    BOOL GetBookPathById(const WCHAR* bookId, CString* path) override;
    BOOL GetBookPathById(const char16_t* bookId, CString* path, CString* annotationPath) override;
    void RefreshScrapbook() override;
    BOOL CreateNewScrapbook() override;

private:
    tag_MgrContentsTbl* m_pCurrentBook = nullptr;
    CBookShelf* m_pCurrentShelf = nullptr;
    CKVFBookmark* m_pStartBookmark = nullptr;
};
