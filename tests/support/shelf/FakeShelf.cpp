/*
 * Builds a book shelf in memory from simple descriptions, with no index file behind it. CFakeShelf
 * collects books, categories and a stored search, and MakeShelf turns them into linked lists held
 * by a storage object that hands them over when they are loaded. A book's index gives its path,
 * and that path is how records and search results are matched to books later. Saves of the book
 * and category tables are counted in a control object shared with the storage, which also sets
 * their result. Beside this stand a seeded generator of books and two scoped objects that replace
 * the bookmark history and the time zone until they are destroyed.
 */
#include "tests/support/shelf/FakeShelf.h"

#include "shelf/MgrTblFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <utility>

namespace {

// The one place where an index becomes a path: 7 gives the book folder followed by FAKE00007.kvf.
// MakeRecord, MakeShelf and GetRecordAt rely on getting the same string.
std::string FakePath(int index)
{
    char name[64];
    std::snprintf(name, sizeof name, "%sFAKE%05d.kvf", kMgrDiskBookFolder, index);
    return name;
}

// Allocates a record that passes to the list MakeShelf builds. The record length is updated last,
// once the texts and the path are in place.
tag_MgrContentsTbl* MakeRecord(const FakeBook& book, int index)
{
    auto* r = new tag_MgrContentsTbl;
    SetRecordText(r->title, r->titleLength, book.title.data(), book.title.size());
    SetRecordText(r->titleReading, r->titleReadingLength, book.titleReading.data(), book.titleReading.size());
    SetRecordText(r->author, r->authorLength, book.author.data(), book.author.size());
    SetRecordText(r->authorReading, r->authorReadingLength, book.authorReading.data(), book.authorReading.size());
    SetRecordText(r->publisher, r->publisherLength, book.publisher.data(), book.publisher.size());
    SetRecordPath(*r, FakePath(index).c_str());
    char id[32];
    std::snprintf(id, sizeof id, "FAKE%05d", index);
    // Widens the id one character at a time and stops at the field's size, without writing a
    // terminator.
    for (size_t i = 0; id[i] && i < kMgrBookIdUnits; ++i)
        r->bookId[i] = static_cast<WCHAR>(id[i]);
    std::snprintf(r->creationDate, sizeof r->creationDate, "2004-01-30");
    r->flags = book.flags;
    r->fileSize = book.fileSize;
    r->date = book.date;
    r->lastRead = book.lastRead;
    r->categoryId = book.categoryId;
    r->order = static_cast<WORD>(index);
    UpdateRecordLength(*r);
    return r;
}

// Hands the shelf what the fake made, as an index file's reader would.
class CFakeShelfStorage : public CEBookStorage {
public:
    CFakeShelfStorage(tag_MgrContentsTbl* records, CategoryTableNode* categories, DWORD field, CString text, DWORD time,
                      std::vector<CString> found, std::shared_ptr<FakeStorageControl> control)
        : CEBookStorage("", ""),
          m_control(std::move(control)),
          m_records(records),
          m_categories(categories),
          m_field(field),
          m_text(text),
          m_time(time),
          m_found(std::move(found))
    {}
    // Frees just the lists that were not loaded: a load leaves null in the member, so a list that
    // was handed out is not freed here a second time.
    ~CFakeShelfStorage() override
    {
        FreeRecordList(m_records);
        FreeCategoryList(m_categories);
    }

    // Gives the list away with its ownership, so a second call returns null.
    tag_MgrContentsTbl* LoadBookTable() override { return std::exchange(m_records, nullptr); }
    CategoryTableNode* LoadCategoryTable() override { return std::exchange(m_categories, nullptr); }
    void LoadSearchHistory(std::vector<CString>* paths, DWORD* field, CString* text, DWORD* time) override
    {
        *paths = m_found;
        *field = m_field;
        *text = m_text;
        *time = m_time;
    }
    // Reports 1 without counting the call or keeping the search; LoadSearchHistory goes on
    // returning the search given at construction.
    int SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>&, DWORD, const CString&, DWORD) override
    {
        return 1;
    }
    int SaveBookTable(const tag_MgrContentsTbl*) override
    {
        ++m_control->bookTableSaves;
        // Read at the time of the call, so a test can change the result after the shelf is made.
        return m_control->saveResult;
    }
    int SaveCategoryTable(const CategoryTableNode*) override
    {
        ++m_control->categoryTableSaves;
        return m_control->saveResult;
    }
    int GetWriteState() override { return m_control->writeState; }
    CString GetDevicePath(const tag_MgrContentsTbl* record) override { return CString(record->path); }

private:
    std::shared_ptr<FakeStorageControl> m_control;
    tag_MgrContentsTbl* m_records;
    CategoryTableNode* m_categories;
    DWORD m_field;
    CString m_text;
    DWORD m_time;
    std::vector<CString> m_found;
};

} // namespace

// The returned index is the one GetRecordAt and SetStoredSearch expect.
int CFakeShelf::AddBook(const FakeBook& book)
{
    m_books.push_back(book);
    return static_cast<int>(m_books.size()) - 1;
}

// Ids start at 1, since the size is taken after the name is added; 0 is left for books without a
// category. MakeShelf numbers its nodes by the same rule.
WORD CFakeShelf::AddCategory(const std::u16string& name)
{
    m_categories.push_back(name);
    return static_cast<WORD>(m_categories.size());
}

// The range is cut at the last book: with 3 books, first 2 and count 5 change book 2 alone. The
// first index must not be negative.
void CFakeShelf::SetCategoryOfBooks(int first, int count, WORD categoryId)
{
    for (int i = first; i < first + count && i < static_cast<int>(m_books.size()); ++i)
        m_books[static_cast<size_t>(i)].categoryId = categoryId;
}

// Replaces an earlier search. The indices become paths in MakeShelf, not here.
void CFakeShelf::SetStoredSearch(DWORD field, const std::u16string& text, DWORD time, const std::vector<int>& books)
{
    m_search = Search{field, text, time, books};
}

// Each call builds new lists from the descriptions, so shelves made from one fake share no
// records, though they do share the control object.
std::unique_ptr<CBookShelf> CFakeShelf::MakeShelf() const
{
    tag_MgrContentsTbl* head = nullptr;
    // Points at the link to fill next, first the head and then each record's next, so records are
    // appended in index order without a special case for the first.
    tag_MgrContentsTbl** tail = &head;
    for (size_t i = 0; i < m_books.size(); ++i) {
        *tail = MakeRecord(m_books[i], static_cast<int>(i));
        tail = &(*tail)->next;
    }
    CategoryTableNode* nodes = nullptr;
    // Goes backwards and puts each node in front, so three categories end up as 1, 2, 3. The
    // decrement inside the test lets the unsigned index reach 0 without wrapping past it.
    for (size_t i = m_categories.size(); i-- > 0;) {
        auto* node = new CategoryTableNode;
        node->id = static_cast<WORD>(i + 1);
        node->order = static_cast<WORD>(i + 1);
        // Longer names are cut to the field's size; the length is then stored in bytes, two for
        // each unit.
        const size_t units = std::min<size_t>(m_categories[i].size(), kCategoryNameUnits);
        std::copy_n(m_categories[i].data(), units, node->name);
        node->nameLength = static_cast<WORD>(units * 2);
        node->next = nodes;
        nodes = node;
    }
    std::vector<CString> found;
    for (int book : m_search.books)
        found.emplace_back(FakePath(book));
    return std::make_unique<CBookShelf>(new CFakeShelfStorage(
        head, nodes, m_search.field, CString(m_search.text.c_str()), m_search.time, found, m_control));
}

// Searches by path and not by position, so the record is found even after the list is reordered.
// Returns null when no record has that path.
tag_MgrContentsTbl* CFakeShelf::GetRecordAt(const CBookShelf& shelf, int index)
{
    const std::string path = FakePath(index);
    for (tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
        if (r->path && path == r->path)
            return r;
    return nullptr;
}

// The seed fixes the random sequence, and each pick uses some of it, so adding or removing one
// changes the books that follow.
void AddRealisticBooks(CFakeShelf& shelf, int count, int categories, unsigned seed)
{
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    static const std::u16string titles[] = {u"吾輩は猫である", u"坊っちゃん", u"羅生門", u"銀河鉄道の夜",
                                            u"Snow Country",   u"こころ",     u"舞姫",   u"山月記"};
    static const std::u16string authors[] = {u"夏目漱石", u"芥川龍之介", u"宮沢賢治", u"川端康成", u"森鴎外"};
    std::vector<WORD> ids;
    // The digit repeats after ten categories, so the eleventh has the name of the first but an id
    // of its own.
    for (int c = 0; c < categories; ++c)
        ids.push_back(shelf.AddCategory(u"分類" + std::u16string(1, static_cast<char16_t>(u'０' + c % 10))));
    auto reading = [&]() {
        std::u16string text;
        // Chosen once for the whole reading: six in ten are hiragana, two katakana, one Latin
        // letters and one kanji.
        const int kind = pick(0, 9);
        for (int i = 0; i < 10; ++i) {
            if (kind < 6)
                text += static_cast<char16_t>(pick(0x3041, 0x3093));
            else if (kind < 8)
                text += static_cast<char16_t>(pick(0x30A1, 0x30F3));
            else if (kind < 9)
                text += static_cast<char16_t>(pick(0, 1) ? pick('a', 'z') : pick('A', 'Z'));
            else
                text += static_cast<char16_t>(pick(0x4E00, 0x4FFF));
        }
        return text;
    };
    const DWORD start = 1262304000; // 2010-01-01
    for (int n = 0; n < count; ++n) {
        FakeBook book;
        book.title = titles[pick(0, 7)];
        book.titleReading = reading();
        book.author = pick(0, 9) ? authors[pick(0, 4)] : std::u16string();
        book.authorReading = book.author.empty() ? std::u16string() : reading();
        book.publisher = u"青空文庫";
        book.fileSize = static_cast<DWORD>(pick(20000, 30000000));
        // One book in twenty has no date. The others fall on a whole day within 5475 days of the
        // start, whereas lastRead below adds a time of day.
        book.date = pick(0, 19) ? start + static_cast<DWORD>(pick(0, 15 * 365)) * 86400u : 0;
        book.lastRead = pick(0, 3) ? start + static_cast<DWORD>(pick(0, 15 * 365)) * 86400u + pick(0, 86399) : 0;
        book.flags = pick(0, 9) ? CONTENTS_BOOK : CONTENTS_BOOK_PROTECTED;
        // Books 7, 507 and so on become dictionaries, and the one after each a hidden set,
        // replacing the flags picked above. A shelf of seven books or fewer has neither.
        if (n % 500 == 7)
            book.flags = CONTENTS_DICTIONARY;
        if (n % 500 == 8)
            book.flags = CONTENTS_DICTIONARY | CONTENTS_SET | CONTENTS_HIDDEN_SET;
        // Category 0 goes to one book in five, and to all when there are no categories.
        book.categoryId = ids.empty() || pick(0, 4) == 0 ? 0 : ids[static_cast<size_t>(pick(0, categories - 1))];
        shelf.AddBook(book);
    }
}

// Notes the current instance before putting its own history in place. The installed pointer refers
// to a member, so this object must outlive whatever uses the history.
CFakeBookmarkHistory::CFakeBookmarkHistory(const std::string& dataRoot) : m_previous(CBookmarkHistoryFile::Instance())
{
    std::filesystem::create_directories(dataRoot + "/DATA/COMMON");
    m_history.Open(dataRoot.c_str(), nullptr);
    CBookmarkHistoryFile::SetInstance(&m_history);
}

// Puts back the instance noted at construction, so nested objects must end in reverse order.
CFakeBookmarkHistory::~CFakeBookmarkHistory() { CBookmarkHistoryFile::SetInstance(m_previous); }

void CFakeBookmarkHistory::AddEntry(const tag_MgrContentsTbl& record, const std::u16string& memo)
{
    CKVFBookmark bookmark;
    // The length is in bytes, two for each UTF-16 unit.
    bookmark.SetText(memo.data(), static_cast<DWORD>(memo.size() * 2));
    m_history.AddHistoryEntry(record, bookmark);
}

// Copies the old value before setenv, which may invalidate the pointer getenv returned. The zone
// applies to the whole process, and tzset makes the C library read it again.
CScopedTimeZone::CScopedTimeZone(const char* zone)
{
    if (const char* saved = std::getenv("TZ")) {
        m_saved = saved;
        m_hadZone = true;
    }
    setenv("TZ", zone, 1);
    tzset();
}

CScopedTimeZone::~CScopedTimeZone()
{
    // A variable that was unset is removed again, not left behind as an empty string.
    if (m_hadZone)
        setenv("TZ", m_saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
