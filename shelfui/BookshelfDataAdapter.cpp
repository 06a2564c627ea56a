// The facade's bookshelf data over the shelf manager.
#include "shelfui/BookshelfDataAdapter.h"

#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/EBookStorage.h"

CBookShelf* CBookshelfDataAdapter::Shelf(int index)
{
    // An empty std::function throws when called, so it is tested before the manager itself; either
    // missing gives a null shelf, which the other methods accept.
    CBookShelfManager* manager = m_manager ? m_manager() : nullptr;
    return manager != nullptr ? manager->GetShelf(index) : nullptr;
}

CBookShelf* CBookshelfDataAdapter::GetHardDiskShelf() { return Shelf(SHELF_PC_DISK); }

CBookShelf* CBookshelfDataAdapter::GetCardShelf() { return Shelf(SHELF_PC_CARD); }

tag_MgrContentsTbl* CBookshelfDataAdapter::FindBookById(CBookShelf* shelf, const WCHAR* bookId)
{
    // A null shelf or ID counts as "not found", so the result of GetHardDiskShelf or GetCardShelf
    // can be passed in untested.
    return shelf != nullptr && bookId != nullptr ? shelf->FindBookById(bookId) : nullptr;
}

CString CBookshelfDataAdapter::GetBookPath(CBookShelf* shelf, const tag_MgrContentsTbl* record)
{
    CEBookStorage* storage = shelf != nullptr ? shelf->GetStorage() : nullptr;
    // An empty path stands for a missing shelf, storage or record alike; the caller cannot tell
    // which one it was.
    return storage != nullptr && record != nullptr ? storage->GetBookPath(record) : CString();
}

CString CBookshelfDataAdapter::GetAnnotationPath(CBookShelf* shelf, const tag_MgrContentsTbl* record)
{
    CEBookStorage* storage = shelf != nullptr ? shelf->GetStorage() : nullptr;
    return storage != nullptr && record != nullptr ? storage->GetAnnotationPath(record) : CString();
}

std::u16string CBookshelfDataAdapter::GetTitle(const tag_MgrContentsTbl* record)
{
    if (record == nullptr || record->title == nullptr)
        return std::u16string();
    // titleLength counts bytes and the string takes UTF-16 units of two bytes: a length of 12
    // copies 6 units. The length decides the end, not a terminator.
    return std::u16string(record->title, record->titleLength / 2);
}

int CBookshelfDataAdapter::TouchLastRead(CBookShelf* shelf, tag_MgrContentsTbl* record, DWORD time)
{
    if (shelf == nullptr || record == nullptr)
        return SHELF_FAILED;
    // The record is changed in place and then the shelf's whole table is saved, so the record has
    // to be one of this shelf's own for the new time to be stored.
    record->lastRead = time;
    return shelf->SaveBookTable();
}

void CBookshelfDataAdapter::AddHistoryEntry(const tag_MgrContentsTbl* record, const CKVFBookmark* bookmark)
{
    CBookShelfManager* manager = m_manager ? m_manager() : nullptr;
    // Both pointers are dereferenced for the call, so a null one drops the entry silently.
    if (manager != nullptr && record != nullptr && bookmark != nullptr)
        manager->GetBookmarkHistory().AddHistoryEntry(*record, *bookmark);
}

void CBookshelfDataAdapter::RefreshScrapbook(CBookShelf* hardDisk)
{
    if (hardDisk == nullptr)
        return;
    hardDisk->RefreshScrapbook();
    // Saved before the listener is told, so that lists which follow the change find the table
    // already stored.
    hardDisk->SaveBookTable();
    if (m_booksChanged)
        m_booksChanged(hardDisk);
}

int CBookshelfDataAdapter::CreateScrapbook(CBookShelf* hardDisk)
{
    if (hardDisk == nullptr)
        return SHELF_SCRAP_REFUSED;
    CString title;
    const int result = hardDisk->CreateScrapbook(&title);
    // The listener is told whatever the result is, and the result code is handed on afterwards.
    if (m_booksChanged)
        m_booksChanged(hardDisk);
    return result;
}
