// A real CBookShelf over a storage that hands it records, categories and a stored search made in
// memory, so the shelf's own loading, sorts and counts run without book files. Records keep the
// order in which they were added (the order of an index file); categories get ids 1, 2 ... in
// the order added; the shelf adds "Others" (id 0) itself.
#pragma once

#include "shelf/BookShelf.h"
#include "shelf/BookmarkHistoryFile.h"

#include <memory>
#include <string>
#include <vector>

struct FakeBook {
    std::u16string title = u"本";
    std::u16string titleReading;
    std::u16string author;
    std::u16string authorReading;
    std::u16string publisher = u"出版社";
    DWORD fileSize = 1048576;
    DWORD date = 0; // seconds since 1970, 0 none
    DWORD lastRead = 0; // 0 never read
    BYTE flags = CONTENTS_BOOK;
    WORD categoryId = 0;
};

// What the storages of a fake's shelves answer and count; shared by every shelf it made.
struct FakeStorageControl {
    int writeState = 0; // a StorageResult: 0 writable
    int saveResult = 0; // what the table saves return
    int bookTableSaves = 0;
    int categoryTableSaves = 0;
};

class CFakeShelf {
public:
    // The index the book's record will have in GetRecordAt.
    int AddBook(const FakeBook& book);
    // The new category's id.
    WORD AddCategory(const std::u16string& name);
    // Puts count books from the first onwards into the category.
    void SetCategoryOfBooks(int first, int count, WORD categoryId);
    // The stored last search: the records of the given book indexes, in that order.
    void SetStoredSearch(DWORD field, const std::u16string& text, DWORD time, const std::vector<int>& books);

    // A shelf over a fresh copy of everything added so far.
    std::unique_ptr<CBookShelf> MakeShelf() const;

    FakeStorageControl& StorageControl() { return *m_control; }

    // The record of a shelf made here, by its index.
    static tag_MgrContentsTbl* GetRecordAt(const CBookShelf& shelf, int index);

private:
    struct Search {
        DWORD field = 0;
        std::u16string text;
        DWORD time = 0;
        std::vector<int> books;
    };
    std::vector<FakeBook> m_books;
    std::vector<std::u16string> m_categories;
    Search m_search;
    std::shared_ptr<FakeStorageControl> m_control = std::make_shared<FakeStorageControl>();
};

// count books with realistic readings (hiragana, katakana, Latin and other first units), sizes,
// dates and last-read times over several years, some never read, spread over categories; a
// few hidden dictionary-set records and dictionaries among them.
void AddRealisticBooks(CFakeShelf& shelf, int count, int categories, unsigned seed);

// The application's bookmark history, with its file under dataRoot, installed as the instance
// while this lives.
class CFakeBookmarkHistory {
public:
    explicit CFakeBookmarkHistory(const std::string& dataRoot);
    ~CFakeBookmarkHistory();
    CFakeBookmarkHistory(const CFakeBookmarkHistory&) = delete;
    CFakeBookmarkHistory& operator=(const CFakeBookmarkHistory&) = delete;

    // A new newest entry for the record, with the memo text.
    void AddEntry(const tag_MgrContentsTbl& record, const std::u16string& memo);
    CBookmarkHistoryFile& History() { return m_history; }

private:
    CBookmarkHistoryFile m_history;
    CBookmarkHistoryFile* m_previous;
};

// The local time zone set to zone (a TZ value such as "JST-9") while this lives.
class CScopedTimeZone {
public:
    explicit CScopedTimeZone(const char* zone);
    ~CScopedTimeZone();
    CScopedTimeZone(const CScopedTimeZone&) = delete;
    CScopedTimeZone& operator=(const CScopedTimeZone&) = delete;

private:
    std::string m_saved;
    bool m_hadZone = false;
};
