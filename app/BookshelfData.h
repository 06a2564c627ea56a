// What the book management facade reaches of the bookshelf data: the PC disk and PC card shelves,
// the books on a shelf, their files and the bookmark history. The shelves implement it and install
// it while they are loaded; while none is installed the facade finds no shelf.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <string>

class CBookShelf;
class CKVFBookmark;
struct tag_MgrContentsTbl;

class IBookshelfData {
public:
    virtual ~IBookshelfData() = default;

    // The shelf manager's PC disk shelf (shelf 0) and PC card shelf (shelf 1, null without a card).
    virtual CBookShelf* GetHardDiskShelf() = 0;
    virtual CBookShelf* GetCardShelf() = 0;

    // The shelf's record of the book whose BookID equals the 16 units of bookId (zero-padded);
    // null when the shelf holds none.
    virtual tag_MgrContentsTbl* FindBookById(CBookShelf* shelf, const WCHAR* bookId) = 0;
    // Full paths of the record's book file and memo file on the shelf's storage.
    virtual CString GetBookPath(CBookShelf* shelf, const tag_MgrContentsTbl* record) = 0;
    virtual CString GetAnnotationPath(CBookShelf* shelf, const tag_MgrContentsTbl* record) = 0;
    // The record's title, UTF-16.
    virtual std::u16string GetTitle(const tag_MgrContentsTbl* record) = 0;
    // The record's last-read time := time (seconds since 1970), then the shelf's index file
    // rewritten; its ShelfResult.
    virtual int TouchLastRead(CBookShelf* shelf, tag_MgrContentsTbl* record, DWORD time) = 0;
    // A new newest entry of the application-wide bookmark history.
    virtual void AddHistoryEntry(const tag_MgrContentsTbl* record, const CKVFBookmark* bookmark) = 0;
    // The scrapbook of the PC disk shelf: its record refreshed from its file; a new one made in
    // place of the full one (the ShelfResult of the making).
    virtual void RefreshScrapbook(CBookShelf* hardDisk) = 0;
    virtual int CreateScrapbook(CBookShelf* hardDisk) = 0;

    // The installed shelves; null while none are.
    static IBookshelfData* GetInstance() { return s_pInstance; }
    static void SetInstance(IBookshelfData* shelves) { s_pInstance = shelves; }

private:
    static inline IBookshelfData* s_pInstance = nullptr;
};
