// The bookshelf data as the book management facade reaches it: a thin adapter over the shelf
// manager's shelves, their storages and the bookmark history. The manager is asked for anew on
// every call (the bookshelf view makes it with its window and deletes it with it); without one
// the facade finds no shelf.
#pragma once

#include "app/BookshelfData.h"

#include <functional>

class CBookShelfManager;

class CBookshelfDataAdapter : public IBookshelfData {
public:
    // booksChanged, when given, hears of a shelf whose books the adapter changed (the scrapbook's
    // record made or updated after a scrap, or turned into a dated book), so that its lists follow.
    explicit CBookshelfDataAdapter(std::function<CBookShelfManager*()> manager,
                                   std::function<void(CBookShelf*)> booksChanged = {})
        : m_manager(std::move(manager)),
          m_booksChanged(std::move(booksChanged))
    {}

    CBookShelf* GetHardDiskShelf() override;
    CBookShelf* GetCardShelf() override;
    tag_MgrContentsTbl* FindBookById(CBookShelf* shelf, const WCHAR* bookId) override;
    CString GetBookPath(CBookShelf* shelf, const tag_MgrContentsTbl* record) override;
    CString GetAnnotationPath(CBookShelf* shelf, const tag_MgrContentsTbl* record) override;
    std::u16string GetTitle(const tag_MgrContentsTbl* record) override;
    int TouchLastRead(CBookShelf* shelf, tag_MgrContentsTbl* record, DWORD time) override;
    void AddHistoryEntry(const tag_MgrContentsTbl* record, const CKVFBookmark* bookmark) override;
    // The scrapbook's record is saved with the table at once: a program ended before the next
    // save would lose it.
    void RefreshScrapbook(CBookShelf* hardDisk) override;
    int CreateScrapbook(CBookShelf* hardDisk) override;

private:
    CBookShelf* Shelf(int index);

    std::function<CBookShelfManager*()> m_manager;
    std::function<void(CBookShelf*)> m_booksChanged;
};
