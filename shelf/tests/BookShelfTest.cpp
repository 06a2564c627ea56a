// The book shelf over a plain storage of index files: the reading comparison and the orders of
// the view kinds, the categories as they load, save, and are deleted, moved and inserted with
// their hidden records, the search and its history, and the prompt's title.
#include "shelf/BookShelf.h"

#include "shelf/tests/support/ShelfTestSupport.h"

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the storage of these tests keeps of the last search.
struct StoredSearch {
    int saves = 0;
    std::vector<CString> paths;
    DWORD field = 0;
    CString text;
    DWORD time = 0;
};

// The base storage over a folder's MgrTbl.dat and MgrTag.dat, its search history in memory.
class FolderStorage : public CEBookStorage {
public:
    FolderStorage(const std::string& folder, StoredSearch* search)
        : CEBookStorage((folder + "/MgrTbl.dat").c_str(), (folder + "/MgrTag.dat").c_str()),
          m_search(search)
    {}
    CString GetDevicePath(const tag_MgrContentsTbl* record) override
    {
        return CString(kMgrDiskBookFolder) + GetRecordFileName(record);
    }
    int GetWriteState() override { return STORAGE_OK; }
    void LoadSearchHistory(std::vector<CString>* paths, DWORD* field, CString* text, DWORD* time) override
    {
        *paths = m_search->paths;
        *field = m_search->field;
        *text = m_search->text;
        *time = m_search->time;
    }
    int SaveSearchHistory(const std::vector<const tag_MgrContentsTbl*>& found, DWORD field, const CString& text,
                          DWORD time) override
    {
        ++m_search->saves;
        m_search->paths.clear();
        for (const tag_MgrContentsTbl* r : found)
            m_search->paths.emplace_back(r->path);
        m_search->field = field;
        m_search->text = text;
        m_search->time = time;
        return 1;
    }

private:
    StoredSearch* m_search;
};

struct BookSpec {
    BookSpec(std::string id_, WORD category_ = 0, WORD order_ = 0, BYTE flags_ = CONTENTS_BOOK,
             std::u16string titleReading_ = {}, std::u16string title_ = {})
        : id(std::move(id_)),
          category(category_),
          order(order_),
          flags(flags_),
          titleReading(std::move(titleReading_)),
          title(std::move(title_))
    {}
    std::string id;
    WORD category;
    WORD order;
    BYTE flags;
    std::u16string titleReading;
    std::u16string title;
};

tag_MgrContentsTbl* MakeBook(const BookSpec& described, DWORD seed)
{
    TestRecordTexts texts;
    texts.bookId = std::u16string(described.id.begin(), described.id.end());
    texts.path = std::string(kMgrDiskBookFolder) + described.id + ".kvf";
    texts.titleReading = described.titleReading.empty() ? texts.bookId : described.titleReading;
    if (!described.title.empty())
        texts.title = described.title;
    texts.thumbnailBytes = 8;
    tag_MgrContentsTbl* r = MakeTestRecord(texts, seed);
    r->flags = described.flags;
    r->categoryId = described.category;
    r->order = described.order;
    return r;
}

CategoryTableNode* MakeNodes(const std::vector<std::pair<WORD, WORD>>& idsAndOrders)
{
    CategoryTableNode* head = nullptr;
    CategoryTableNode** tail = &head;
    for (auto [id, order] : idsAndOrders) {
        auto* node = new CategoryTableNode;
        node->id = id;
        node->order = order;
        const std::u16string name = u"C" + std::u16string(1, static_cast<char16_t>(u'0' + id));
        std::memcpy(node->name, name.data(), name.size() * 2);
        node->nameLength = static_cast<WORD>(name.size() * 2);
        *tail = node;
        tail = &node->next;
    }
    return head;
}

std::string IdOf(const tag_MgrContentsTbl* r)
{
    std::string id;
    for (size_t i = 0; i < kMgrBookIdUnits && r->bookId[i]; ++i)
        id += static_cast<char>(r->bookId[i]);
    return id;
}

std::string Ids(const CBookShelf::RecordList& list)
{
    std::string text;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        text += (text.empty() ? "" : " ") + IdOf(list.GetNext(pos));
    return text;
}

class ShelfOverFiles : public testing::Test {
protected:
    // Writes the index files, then loads a shelf over them.
    void Load(const std::vector<BookSpec>& books, const std::vector<std::pair<WORD, WORD>>& categories)
    {
        tag_MgrContentsTbl* head = nullptr;
        tag_MgrContentsTbl** tail = &head;
        DWORD seed = 1;
        for (const BookSpec& described : books) {
            *tail = MakeBook(described, seed++);
            tail = &(*tail)->next;
        }
        ASSERT_EQ(CMgrTblFile::TBL_WRITE_OK, CMgrTblFile(m_folder.File("MgrTbl.dat").c_str()).WriteTblFile(head));
        FreeRecordList(head);
        CategoryTableNode* nodes = MakeNodes(categories);
        ASSERT_EQ(CMgrTagFile::TAG_WRITE_OK, CMgrTagFile(m_folder.File("MgrTag.dat").c_str()).WriteTagFile(nodes));
        FreeCategoryList(nodes);
        Reopen();
    }
    void Reopen()
    {
        m_shelf.reset();
        m_shelf = std::make_unique<CBookShelf>(new FolderStorage(m_folder.Path(), &m_search));
    }

    // Each category as "name(id): book@order ...", then the hidden records as "id@category".
    std::string Layout() const
    {
        std::string text;
        for (int i = 0; i < m_shelf->GetCategoryCount(); ++i) {
            const CUserTag* tag = m_shelf->GetCategory(static_cast<WORD>(i));
            EXPECT_EQ(i, tag->GetId());
            text += tag->GetName().str() + ":";
            for (int b = 0; b < tag->GetBookCount(); ++b) {
                const tag_MgrContentsTbl* r = tag->GetBook(b);
                EXPECT_EQ(i, r->categoryId);
                EXPECT_EQ(b, r->order);
                text += " " + IdOf(r);
            }
            text += " | ";
        }
        text += "hidden:";
        for (POSITION pos = m_shelf->GetHiddenRecords().GetHeadPosition(); pos;) {
            const tag_MgrContentsTbl* r = m_shelf->GetHiddenRecords().GetNext(pos);
            text += " " + IdOf(r) + "@" + std::to_string(r->categoryId);
        }
        return text;
    }
    CUserTag* Category(int index) const { return m_shelf->GetCategory(static_cast<WORD>(index)); }
    tag_MgrContentsTbl* Record(const std::string& id) const
    {
        for (tag_MgrContentsTbl* r = m_shelf->GetRecords(); r; r = r->next)
            if (IdOf(r) == id)
                return r;
        return nullptr;
    }

    TestFolder m_folder;
    StoredSearch m_search;
    std::unique_ptr<CBookShelf> m_shelf;
};

} // namespace

TEST(CompareReading, FoldsKanaLettersAndBrackets)
{
    // Whether b sorts before a or equals it.
    const struct {
        const char16_t* a;
        const char16_t* b;
        bool expected;
    } cases[] = {
        {u"あいう", u"アイウ", true}, // katakana folds to hiragana: equal both ways
        {u"アイウ", u"あいう", true}, {u"abc", u"ＡＢＣ", true}, // ASCII and full-width, either case, are equal
        {u"ＡＢＣ", u"ABC", true},    {u"ａｂｃ", u"Abc", true}, {u"Abc", u"ａｂｃ", true}, {u"b", u"ａ", true},
        {u"ａ", u"B", false},         {u"「あ", u"ん", true}, // an opening bracket after every letter and kana
        {u"ん", u"「あ", false},      {u"z", u"」", false},      {u"あ　", u"あい", true}, // the ideographic space after the kana
        {u"あいう", u"あい", true}, // a prefix sorts before the longer text
        {u"あい", u"あいう", false},  {u"", u"", true},          {u"か", u"が", false}, // other units compare as they stand
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CString(c.a).str()) + " / " + CString(c.b).str());
        EXPECT_EQ(c.expected, CompareReading(c.a, c.b));
    }
}

TEST_F(ShelfOverFiles, EachViewKindOrdersTheShelf)
{
    Load({{"BIG", 0, 0, CONTENTS_BOOK, u"だい"},
          {"NEVER", 0, 1, CONTENTS_BOOK, u"あ"},
          {"SMALL", 0, 2, CONTENTS_BOOK, u"ショウ"},
          {"KATA", 0, 3, CONTENTS_BOOK, u"カ"},
          {"NEVER2", 0, 4, CONTENTS_BOOK, u"い"}},
         {});
    Record("BIG")->fileSize = 2 * 1024 * 1024;
    Record("SMALL")->fileSize = 1024 * 1024;
    Record("NEVER")->fileSize = 30;
    Record("NEVER2")->fileSize = 20;
    Record("KATA")->fileSize = 10;
    Record("BIG")->lastRead = 300;
    Record("SMALL")->lastRead = 500;
    Record("KATA")->lastRead = 100;
    Record("NEVER")->lastRead = Record("NEVER2")->lastRead = 0;
    Record("BIG")->date = 5;
    Record("SMALL")->date = 7;
    Record("KATA")->date = 6;
    Record("NEVER")->date = Record("NEVER2")->date = 0;
    // The author key falls back to the title reading when the author reading is empty.
    SetRecordText(Record("KATA")->authorReading, Record("KATA")->authorReadingLength, u"", 0);
    SetRecordText(Record("BIG")->authorReading, Record("BIG")->authorReadingLength, u"ん", 1);
    SetRecordText(Record("NEVER")->authorReading, Record("NEVER")->authorReadingLength, u"き", 1);
    SetRecordText(Record("NEVER2")->authorReading, Record("NEVER2")->authorReadingLength, u"く", 1);
    SetRecordText(Record("SMALL")->authorReading, Record("SMALL")->authorReadingLength, u"け", 1);

    const struct {
        int kind;
        const char* expected;
    } cases[] = {
        {0, "NEVER NEVER2 KATA SMALL BIG"}, {1, "KATA NEVER NEVER2 SMALL BIG"}, {2, "BIG SMALL NEVER NEVER2 KATA"},
        {5, "SMALL BIG KATA NEVER NEVER2"}, {6, "SMALL KATA BIG NEVER NEVER2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CBookShelf::RecordList sorted;
        m_shelf->SortBooks(c.kind, sorted);
        EXPECT_EQ(c.expected, Ids(sorted));
    }
}

TEST_F(ShelfOverFiles, EqualKeysComeOutInTheOrderOfTheSortSteps)
{
    // Four equal readings in chain order A B C D: the partition steps leave D C A B; a stable
    // sort would keep A B C D. Hidden records are sorted too.
    Load({{"A", 0, 0, CONTENTS_BOOK, u"おなじ"},
          {"B", 0, 1, CONTENTS_BOOK, u"オナジ"},
          {"C", 0, 2, CONTENTS_HIDDEN_SET, u"おなじ"},
          {"D", 0, 3, CONTENTS_BOOK, u"おなじ"}},
         {});
    CBookShelf::RecordList sorted;
    m_shelf->SortBooks(0, sorted);
    EXPECT_EQ("D C A B", Ids(sorted));
    // A kind without an order moves the pivot of each interval to its front.
    CBookShelf::RecordList unordered;
    m_shelf->SortBooks(3, unordered);
    EXPECT_EQ("B C A D", Ids(unordered));
}

TEST_F(ShelfOverFiles, ReadingsSharingTheirFirstUnitsOrderByWhatFollows)
{
    // Readings that agree in their first three to five units, one a prefix of another, one in
    // katakana, one empty; by title and, with no dates, by date.
    Load({{"L4", 0, 0, CONTENTS_BOOK, u"あいうお"},
          {"E6", 0, 1, CONTENTS_BOOK, u"あいうえおか"},
          {"E4", 0, 2, CONTENTS_BOOK, u"あいうえ"},
          {"Z", 0, 3, CONTENTS_BOOK, u"ん"},
          {"F6", 0, 4, CONTENTS_BOOK, u"アイウエオあ"},
          {"E5", 0, 5, CONTENTS_BOOK, u"あいうえお"},
          {"K5", 0, 6, CONTENTS_BOOK, u"あいうえか"},
          {"E3", 0, 7, CONTENTS_BOOK, u"あいう"}},
         {});
    SetRecordText(Record("Z")->titleReading, Record("Z")->titleReadingLength, u"", 0);
    for (const char* id : {"L4", "E6", "E4", "Z", "F6", "E5", "K5", "E3"})
        Record(id)->date = 0;
    for (int kind : {0, 6}) {
        SCOPED_TRACE(kind);
        CBookShelf::RecordList sorted;
        m_shelf->SortBooks(kind, sorted);
        EXPECT_EQ("Z E3 E4 E5 F6 E6 K5 L4", Ids(sorted));
    }
}

TEST_F(ShelfOverFiles, CategoriesLoadByOrderWithHiddenRecordsAndAStrayId)
{
    // Categories stored out of sequence: id 7 order 9, id 3 order 2, id 5 order 4. Books by
    // stored order inside their categories; STRAY carries an id no category has; the hidden
    // records go with the category of their stored id.
    Load({{"A", 3, 1},
          {"B", 7, 0},
          {"C", 3, 0},
          {"STRAY", 9, 0},
          {"H3", 3, 5, CONTENTS_HIDDEN_SET},
          {"D", 0, 0},
          {"H7", 7, 2, CONTENTS_HIDDEN_SET},
          {"HX", 4, 0, CONTENTS_HIDDEN_SET}},
         {{7, 9}, {3, 2}, {5, 4}});
    EXPECT_EQ("Others: D STRAY | C3: C A | C5: | C7: B | hidden: H3@1 H7@3 HX@0", Layout());
    EXPECT_EQ(4, m_shelf->GetCategoryCount());
    EXPECT_EQ(nullptr, m_shelf->GetCategory(4));

    // Saved and loaded again, the shelf is the same; the stored orders are the positions now and
    // the hidden records are numbered after their categories' books.
    ASSERT_EQ(SHELF_OK, m_shelf->SaveBookTable());
    ASSERT_EQ(SHELF_OK, m_shelf->SaveCategoryTable());
    EXPECT_EQ(2, Record("H3")->order);
    EXPECT_EQ(1, Record("H7")->order);
    const std::string before = Layout();
    Reopen();
    EXPECT_EQ(before, Layout());
    CategoryTableNode* nodes = nullptr;
    ASSERT_EQ(CMgrTagFile::TAG_READ_OK, CMgrTagFile(m_folder.File("MgrTag.dat").c_str()).ReadTagFile(&nodes));
    std::string stored;
    for (const CategoryTableNode* n = nodes; n; n = n->next)
        stored += std::to_string(n->id) + "/" + std::to_string(n->order) + "/" + std::to_string(n->bookCount) + " ";
    FreeCategoryList(nodes);
    EXPECT_EQ("1/1/3 2/2/0 3/3/2 ", stored); // book counts include the hidden records
}

TEST_F(ShelfOverFiles, ADuplicateCategoryIdKeepsItsBooksInTheFirst)
{
    Load({{"A", 2, 0}, {"B", 2, 1}}, {{2, 1}, {2, 2}});
    EXPECT_EQ("Others: | C2: A B | C2: | hidden:", Layout());
}

TEST_F(ShelfOverFiles, CategoryNamesAreCutTo16Units)
{
    Load({{"A", 1, 0}}, {{1, 1}});
    Category(1)->SetName(CString(u"あいうえおかきくけこさしすせそたちつ")); // 18 characters
    ASSERT_EQ(SHELF_OK, m_shelf->SaveCategoryTable());
    Reopen();
    EXPECT_EQ(CString(u"あいうえおかきくけこさしすせそた"), Category(1)->GetName());
}

TEST_F(ShelfOverFiles, DeleteMoveAndInsertKeepHiddenRecordsWithTheirCategories)
{
    const std::vector<BookSpec> books = {{"A", 1, 0},
                                         {"B", 2, 0},
                                         {"C", 3, 0},
                                         {"H1", 1, 1, CONTENTS_HIDDEN_SET},
                                         {"H2", 2, 1, CONTENTS_HIDDEN_SET},
                                         {"H3", 3, 1, CONTENTS_HIDDEN_SET}};
    const std::vector<std::pair<WORD, WORD>> categories = {{1, 1}, {2, 2}, {3, 3}};

    Load(books, categories);
    m_shelf->DeleteCategory(Category(2)); // its books, when the caller left any, go to "Others"
    EXPECT_EQ("Others: B | C1: A | C3: C | hidden: H1@1 H2@0 H3@2", Layout());

    Load(books, categories);
    CUserTag* made = m_shelf->InsertUserCategory(Category(2));
    EXPECT_EQ(2, made->GetId());
    EXPECT_EQ("Others: | C1: A | : | C2: B | C3: C | hidden: H1@1 H2@3 H3@4", Layout());
    m_shelf->InsertUserCategory(nullptr);
    m_shelf->InsertUserCategory(Category(0)); // in front of "Others": at the end
    EXPECT_EQ(7, m_shelf->GetCategoryCount());
    EXPECT_EQ(6, Category(6)->GetId());

    Load(books, categories);
    m_shelf->MoveCategory(Category(1), Category(3));
    EXPECT_EQ("Others: | C3: C | C1: A | C2: B | hidden: H1@2 H2@3 H3@1", Layout());
    m_shelf->MoveCategory(Category(0), Category(3)); // in front of "Others": first after it
    EXPECT_EQ("Others: | C2: B | C3: C | C1: A | hidden: H1@3 H2@1 H3@2", Layout());
    const std::string unchanged = Layout();
    m_shelf->MoveCategory(Category(1), Category(1));
    m_shelf->MoveCategory(Category(1), Category(0)); // "Others" stays first
    m_shelf->MoveCategory(nullptr, Category(2));
    m_shelf->DeleteCategory(Category(0));
    EXPECT_EQ(unchanged, Layout());
}

TEST_F(ShelfOverFiles, SearchFindsEitherWordCaseSensitivelyAndKeepsFifty)
{
    std::vector<BookSpec> books;
    for (int i = 0; i < 55; ++i)
        books.push_back(
            {"M" + std::to_string(100 + i), 0, static_cast<WORD>(i), CONTENTS_BOOK,
             u"よみ" + std::u16string{static_cast<char16_t>(u'A' + i / 26), static_cast<char16_t>(u'A' + i % 26)},
             i % 2 ? u"Rain on glass" : u"A quiet sun"});
    books.push_back({"LOWER", 0, 60, CONTENTS_BOOK, u"ん", u"rain and SUN"});
    books.push_back({"HIDDEN", 0, 61, CONTENTS_HIDDEN_SET, u"ん", u"Rain"});
    Load(books, {});

    int keepGoing = 1;
    const CBookShelf::RecordList& found = m_shelf->SearchBooks(&keepGoing, SEARCH_TITLE, CString(u"　Rain　sun "), 77);
    EXPECT_EQ(50, found.GetCount()); // 55 match; the 51st is left out
    for (POSITION pos = found.GetHeadPosition(); pos;) {
        const std::string id = IdOf(found.GetNext(pos));
        EXPECT_TRUE(id != "LOWER" && id != "HIDDEN") << id;
    }
    // In the order of the sort by the searched field.
    EXPECT_EQ("M100", IdOf(found.GetHead()));
    EXPECT_EQ("M149", IdOf(found.GetTail()));
    EXPECT_EQ(1, m_search.saves);
    EXPECT_EQ(50u, m_search.paths.size());
    EXPECT_EQ(77u, m_search.time);

    // The author field searches authors only.
    EXPECT_EQ(0, m_shelf->SearchBooks(&keepGoing, SEARCH_AUTHOR, CString("Rain"), 78).GetCount());
    EXPECT_EQ(50, m_shelf->SearchBooks(&keepGoing, SEARCH_AUTHOR, CString(u"漱石"), 78).GetCount());

    // Stopped before the first record: nothing found, and that is stored too.
    keepGoing = 0;
    EXPECT_EQ(0, m_shelf->SearchBooks(&keepGoing, SEARCH_TITLE, CString("Rain"), 79).GetCount());
    EXPECT_EQ(4, m_search.saves);
    EXPECT_EQ(CString("Rain"), m_search.text);
    EXPECT_TRUE(m_search.paths.empty());
}

TEST_F(ShelfOverFiles, LastSearchComesBackInStoredOrderAfterANewLoad)
{
    Load({{"A", 0, 0}, {"B", 0, 1}, {"C", 0, 2}}, {});
    m_search.paths = {CString(std::string(kMgrDiskBookFolder) + "C.kvf"), CString("/elsewhere/X.kvf"),
                      CString(std::string(kMgrDiskBookFolder) + "A.kvf")};
    m_search.text = "word";
    m_search.field = SEARCH_AUTHOR;
    Reopen();
    EXPECT_EQ("C A", Ids(m_shelf->GetLastSearch().results));
    EXPECT_EQ(CString("word"), m_shelf->GetLastSearch().text);
    EXPECT_EQ(DWORD(SEARCH_AUTHOR), m_shelf->GetLastSearch().field);
}

TEST_F(ShelfOverFiles, ApplyToAllTakesOnlyItsThreeValues)
{
    Load({}, {});
    m_shelf->SetApplyToAll(APPLY_SKIP_ALL);
    m_shelf->SetApplyToAll(3);
    m_shelf->SetApplyToAll(-1);
    EXPECT_EQ(APPLY_SKIP_ALL, m_shelf->GetApplyToAll());
    m_shelf->ResetApplyToAll();
    EXPECT_EQ(APPLY_ASK, m_shelf->GetApplyToAll());
}

TEST(MapStorageError, EveryStorageResult)
{
    const int rows[][2] = {{0, 0},   {1, 2},   {2, 5},   {3, 1},  {4, 6},  {5, 7},  {6, 8},  {7, 9},
                           {8, 10},  {9, 3},   {10, 11}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {20, 19},
                           {21, 21}, {22, 22}, {23, 23}, {24, 1}, {-1, 1}, {18, 1}, {19, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(row[1], MapStorageError(row[0]));
    }
}

TEST(CutPromptTitle, FortyBytesOfCodePage932OnACharacterBoundary)
{
    const struct {
        const char16_t* title;
        const char16_t* shown;
    } cases[] = {
        {u"短い題", u"短い題"},
        {u"あいうえおかきくけこさしすせそたちつてと", u"あいうえおかきくけこさしすせそたちつてと"}, // 40 bytes
        {u"あいうえおかきくけこさしすせそたちつてとな", u"あいうえおかきくけこさしすせそたちつてと..."},
        {u"aあいうえおかきくけこさしすせそたちつてと", u"aあいうえおかきくけこさしすせそたちつて..."}, // 39 bytes
        {u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙ", u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘ..."}, // one byte each
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.title).str());
        EXPECT_EQ(CString(c.shown), CutPromptTitle(CString(c.title)));
    }
}
