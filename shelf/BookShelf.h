// One bookshelf in memory over one storage medium: every record of the medium (hidden
// dictionary-set records included), its categories, its hidden records and its last search.
//
// Categories: a category's position in the list is its id, and its books carry that id; the
// first is the catch-all "Others" (id 0), never stored. Hidden records (flag 0x08) belong to no
// category's list but carry the id of the category they go with, and follow it when categories
// are deleted, moved or inserted.
//
// No lock of its own: the bookshelf's workers hold the storage locks while they call a shelf.
// The progress dialog reads GetTransferProgress from the UI thread while a worker copies, so the
// transfer-running and transfer-storage members are atomics.
#pragma once

#include "shelf/BookShelfPrompt.h"
#include "shelf/EBookStorage.h"
#include "shelf/UserTag.h"

#include "platform/CString.h"
#include "platform/Collections.h"

#include <atomic>

class CKVFFile;

enum ShelfResult : int {
    SHELF_OK = 0,
    SHELF_FAILED = 1,
    SHELF_NO_SPACE = 2,
    SHELF_CARD_LOCKED_DELETE = 3,
    SHELF_CARD_LOCKED_REPLACE = 4,
    SHELF_LINK_LOST = 5,
    SHELF_CANCELLED = 6,
    SHELF_READ_ONLY = 7,
    SHELF_NOT_WRITABLE = 8,
    SHELF_DEVICE_CARD_REMOVED = 9,
    SHELF_MEDIUM_MISSING = 10,
    SHELF_BUILT_IN_DICTIONARY = 11,
    SHELF_SKIPPED = 18,
    SHELF_SCRAP_EXISTS = 19,
    SHELF_NO_SCRAPBOOK = 20,
    SHELF_SCRAP_MEMO_NOT_CARRIED = 21,
    SHELF_SCRAP_REFUSED = 22,
    SHELF_NO_DATA_ROOT = 23,
};

// The overwrite prompt's apply-to-all answer.
enum ApplyToAll : int { APPLY_ASK = 0, APPLY_OVERWRITE_ALL = 1, APPLY_SKIP_ALL = 2 };

// Searched fields, also the view kinds the search sorts by.
enum SearchField : DWORD { SEARCH_TITLE = 0, SEARCH_AUTHOR = 1 };

constexpr int kMaxSearchResults = 50;

struct ShelfSearchState {
    DWORD field = SEARCH_TITLE;
    DWORD time = 0; // seconds since 1970
    CString text;
    CList<tag_MgrContentsTbl*, tag_MgrContentsTbl*> results{10}; // not owning
};

int MapStorageError(int storageResult);

// True when b sorts before a or equals it, after folding katakana to hiragana, Latin letters to
// full-width capitals and the brackets and ideographic punctuation behind everything else.
bool CompareReading(const WCHAR* a, const WCHAR* b);
// True when other belongs before pivot in the order of the view kind (0 title, 1 author, 2 file
// size, 5 last read, 6 date; any other kind keeps no order).
bool CompareBooks(int viewKind, const tag_MgrContentsTbl* pivot, const tag_MgrContentsTbl* other);

class CBookShelf {
public:
    typedef CList<tag_MgrContentsTbl*, tag_MgrContentsTbl*> RecordList;

    // Takes the storage and loads its records, categories and last search.
    explicit CBookShelf(CEBookStorage* storage);
    // An empty shelf without storage.
    CBookShelf();
    virtual ~CBookShelf();
    CBookShelf(const CBookShelf&) = delete;
    CBookShelf& operator=(const CBookShelf&) = delete;

    // While a transfer runs, the copying storage's progress (0 to 1); otherwise out is left.
    virtual void GetTransferProgress(float* out);
    virtual int SaveBookTable();
    // Copies or fetches the source shelf's record onto this shelf into category categoryId,
    // asking through the prompt when the book is already here. The tables are not saved.
    virtual int AddBookFromShelf(int* continueFlag, CBookShelf* source, tag_MgrContentsTbl* record, WORD categoryId);
    // SHELF_OK, SHELF_READ_ONLY or SHELF_NOT_WRITABLE.
    virtual int GetShelfStatus();
    virtual int SaveCategoryTable();
    virtual CEBookStorage* GetStorage() { return m_storage; }
    virtual void ResetApplyToAll() { m_overwriteAnswer = APPLY_ASK; }

    // A number no other shelf of this process has had, so that a new shelf made where a
    // freed one lay is told apart from it.
    unsigned GetSerial() const { return m_serial; }

    int GetApplyToAll() const { return m_overwriteAnswer; }
    // A value outside 0-2 is not taken.
    void SetApplyToAll(int answer);
    // The prompt AddBookFromShelf asks; not owned. Without one, a duplicate gives SHELF_FAILED.
    void SetOverwritePrompt(CBookShelfPrompt* prompt) { m_prompt = prompt; }

    // Records and categories.
    tag_MgrContentsTbl* GetRecords() const { return m_records; }
    int GetCategoryCount() const { return static_cast<int>(m_categories.GetCount()); }
    CUserTag* GetCategory(WORD index) const;
    int CountVisibleBooks() const;
    void ClearWorkMarks();
    // The record leaves the storage, its category, the chain and the search results; it is not
    // freed. SHELF_FAILED, touching no file, for a record not in the chain.
    int DeleteBook(tag_MgrContentsTbl* record);
    tag_MgrContentsTbl* FindBookById(const WCHAR* bookId) const;
    int FindByContentId(const BYTE* contentId) const;
    // For a set member: removes and frees the first hidden record with its content ID.
    void RemoveHiddenSetRecord(const tag_MgrContentsTbl* record);
    const RecordList& GetHiddenRecords() const { return m_hidden; }

    // Appends every record, hidden ones included, in the order of the view kind.
    void SortBooks(int viewKind, RecordList& out) const;
    // Records whose title (field 0) or author (field 1) holds any of the text's words, at most
    // 50; stored as the last search, also when the continue flag stopped it.
    const RecordList& SearchBooks(int* continueFlag, DWORD field, const CString& text, DWORD time);
    const ShelfSearchState& GetLastSearch() const { return m_lastSearch; }
    void LoadLastSearch();

    // Removes and deletes a user category; books still in it go to "Others".
    void DeleteCategory(CUserTag* category);
    // Puts moved in front of before (behind "Others" when before is it or is not found).
    void MoveCategory(CUserTag* before, CUserTag* moved);
    // A new, unnamed category in front of before, or at the end.
    CUserTag* InsertUserCategory(CUserTag* before);

    // Rebuilds the shelf from its medium, every book in "Others", the default categories.
    void Reload();
    // PC disk shelf only: the book file added to the shelf and the tables saved; null on failure
    // (*status from the storage). With replace, the record of the same book ID gives way.
    tag_MgrContentsTbl* ImportBookFile(CKVFFile* file, int* status, BOOL replace);

    // The scrapbook on the PC disk shelf.
    tag_MgrContentsTbl* FindCurrentScrapbook() const;
    int HasTodaysScrapbook() const;
    // Closes the current scrapbook into today's dated book; *title gets its title. A memo file
    // that could not follow gives SHELF_SCRAP_MEMO_NOT_CARRIED with the book on the shelf.
    int CreateScrapbook(CString* title);
    void RefreshScrapbook();

protected:
    void LoadCategories(CategoryTableNode* nodes);
    void InsertCategoryByOrder(CUserTag* category);
    void RenumberCategories();
    void DeleteAllCategories();

private:
    class CHiddenAnchors;
    CUserTag* CategoryOf(const tag_MgrContentsTbl* record) const;
    BOOL UnlinkRecord(tag_MgrContentsTbl* record);
    void AddToHead(tag_MgrContentsTbl* record);
    int SearchIndexOf(const tag_MgrContentsTbl* record) const;
    void RemoveFromSearch(const tag_MgrContentsTbl* record);
    void InsertIntoSearch(int index, tag_MgrContentsTbl* record);
    int AskOverwrite(const tag_MgrContentsTbl* record);
    // The storage's import with the transfer members set around it: a StorageResult.
    int Transfer(int* continueFlag, CEBookStorage* from, tag_MgrContentsTbl* record, int newSet);
    int ReplaceInPlace(int* continueFlag, CBookShelf* source, tag_MgrContentsTbl* sourceRecord,
                       tag_MgrContentsTbl* existing, tag_MgrContentsTbl* record);

    static unsigned NextSerial();
    unsigned m_serial = NextSerial();
    std::atomic<int> m_transferRunning{0};
    tag_MgrContentsTbl* m_records = nullptr;
    ShelfSearchState m_lastSearch;
    CList<CUserTag*, CUserTag*> m_categories{10};
    RecordList m_hidden{10};
    int m_overwriteAnswer = APPLY_ASK;
    std::atomic<CEBookStorage*> m_transferStorage{nullptr};
    CEBookStorage* m_storage = nullptr;
    CBookShelfPrompt* m_prompt = nullptr;
};
