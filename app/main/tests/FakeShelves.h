// Shelves of the program's tests: records made in memory, five shelves in the manner of the shelf
// manager, and what the facade asked of them.
#pragma once

#include "app/BookshelfData.h"
#include "platform/TextConv.h"
#include "shelf/BookShelf.h"
#include "shelf/MgrContentsTbl.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A record with its id and title.
struct Book {
    explicit Book(std::u16string id, std::u16string titleText = u"") : title(std::move(titleText))
    {
        std::copy_n(id.begin(), std::min<size_t>(id.size(), kMgrBookIdUnits), record.bookId);
        record.title = title.data();
        record.titleLength = static_cast<WORD>(title.size() * 2);
    }
    ~Book() { record.title = nullptr; }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    std::u16string title;
    tag_MgrContentsTbl record;
};

// Five shelves in the manner of the shelf manager: the PC disk, the PC card (taken out by
// removing it), the device memory and card; each holds the records put on it and says which
// shelves were searched.
class FakeShelves : public IBookshelfData {
public:
    FakeShelves() { SetInstance(this); }
    ~FakeShelves() override { SetInstance(nullptr); }
    FakeShelves(const FakeShelves&) = delete;
    FakeShelves& operator=(const FakeShelves&) = delete;

    CBookShelf* GetHardDiskShelf() override { return &disk; }
    CBookShelf* GetCardShelf() override { return cardPresent ? &card : nullptr; }

    tag_MgrContentsTbl* FindBookById(CBookShelf* shelf, const WCHAR* bookId) override
    {
        searched.push_back(NameOf(shelf));
        for (tag_MgrContentsTbl* record : books[shelf])
            if (std::memcmp(record->bookId, bookId, sizeof record->bookId) == 0)
                return record;
        return nullptr;
    }
    CString GetBookPath(CBookShelf* shelf, const tag_MgrContentsTbl* record) override
    {
        return CString(PathOf(shelf, record) + ".kvf");
    }
    CString GetAnnotationPath(CBookShelf* shelf, const tag_MgrContentsTbl* record) override
    {
        return CString(PathOf(shelf, record) + ".ant");
    }
    std::u16string GetTitle(const tag_MgrContentsTbl* record) override
    {
        return std::u16string(record->title, record->titleLength / 2);
    }
    int TouchLastRead(CBookShelf* shelf, tag_MgrContentsTbl* record, DWORD time) override
    {
        record->lastRead = time;
        saved.push_back(NameOf(shelf));
        return saveResult;
    }
    void AddHistoryEntry(const tag_MgrContentsTbl* record, const CKVFBookmark* bookmark) override
    {
        history.emplace_back(record, bookmark);
    }
    void RefreshScrapbook(CBookShelf* hardDisk) override { refreshed.push_back(NameOf(hardDisk)); }
    int CreateScrapbook(CBookShelf* hardDisk) override
    {
        made.push_back(NameOf(hardDisk));
        return scrapbookResult;
    }

    std::string NameOf(CBookShelf* shelf) const
    {
        return shelf == &disk         ? "disk"
               : shelf == &card       ? "card"
               : shelf == &device     ? "device"
               : shelf == &deviceCard ? "device card"
                                      : "?";
    }
    std::string PathOf(CBookShelf* shelf, const tag_MgrContentsTbl* record) const
    {
        const WCHAR* id = record->bookId;
        return "/" + NameOf(shelf) + "/" + Utf16ToUtf8(std::u16string(id, std::find(id, id + kMgrBookIdUnits, 0)));
    }

    CBookShelf disk, card, device, deviceCard;
    bool cardPresent = true;
    std::map<CBookShelf*, std::vector<tag_MgrContentsTbl*>> books;
    std::vector<std::string> searched, saved, refreshed, made;
    std::vector<std::pair<const tag_MgrContentsTbl*, const CKVFBookmark*>> history;
    int saveResult = SHELF_OK;
    int scrapbookResult = SHELF_OK;
};
