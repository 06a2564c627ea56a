// The book list controller over the headless list and fake shelves: the rows of each view kind,
// expansion, selection, removal of deleted rows and the refresh after reading.
#include "shelfui/BookManagementController.h"
#include "shelfui/BookListServices.h"
#include "shelfui/HeadlessListControl.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/MgrTblFile.h"
#include "shelf/UserTag.h"

#include "tests/support/TestFolder.h"
#include "tests/support/shelf/FakeShelf.h"

#include "ListRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kDay = 86400;
// 2021-03-15 and later days, noon in Japan.
constexpr DWORD kMarch2021 = 1615777200;

// Records what the controller tells the panel: how often it asked for a new book count, and the
// record it last passed as the caret book. Tests compare the count before and after a call, since
// filling the list may already have raised it.
class CFakePanel : public CBookListPanel {
public:
    void RefreshBookCount() override { ++countRefreshes; }
    void ShowCaretBook(tag_MgrContentsTbl* record, CBookShelf*) override { shownBook = record; }
    int countRefreshes = 0;
    tag_MgrContentsTbl* shownBook = nullptr;
};

// Stands in for the keyboard state and the wait cursor. Tests set control and shift by hand, and
// the setting holds for later clicks until it is reset. waits goes up at Begin and down at End, so
// 0 after an operation means the calls were paired.
class CFakeInput : public CBookListInput {
public:
    BOOL IsControlDown() override { return control; }
    BOOL IsShiftDown() override { return shift; }
    void BeginWaitCursor() override { ++waits; }
    void EndWaitCursor() override { --waits; }
    BOOL control = FALSE;
    BOOL shift = FALSE;
    int waits = 0;
};

// The reading decides sorting and grouping, while the title is the reading with 本 in front. A
// title search for 本 therefore matches every book made here. lastRead 0 stands for a book that was
// never read.
FakeBook Titled(const std::u16string& reading, DWORD lastRead = 0)
{
    FakeBook book;
    book.title = u"本" + reading;
    book.titleReading = reading;
    book.lastRead = lastRead;
    return book;
}

struct ControllerFixture : ::testing::Test {
    // Month groups depend on local time, so the zone is fixed to Japan for the life of each test.
    CScopedTimeZone zone{"JST-9"};
    CFakeShelf fake;
    std::unique_ptr<CBookShelf> shelf;
    // Not owned: it points into the control that the list holds after Make, and is null before
    // that.
    CHeadlessListControl* control = nullptr;
    CListBoxEx list;
    CFakePanel panel;
    CFakeInput input;
    // Declared last so that it is destroyed first, while the panel, list, shelf and input it was
    // given pointers to still exist.
    std::unique_ptr<CBookManagementController> controller;

    // The list shows visible rows at a time.
    void Make(int visible = 10)
    {
        // Takes the fake's contents at this point, so tests add their books, categories and stored
        // search before calling Make.
        shelf = fake.MakeShelf();
        auto made = std::make_unique<CHeadlessListControl>(visible * kBookRowHeight);
        // The raw pointer has to be taken before the move below, which leaves made empty.
        control = made.get();
        list.AttachControl(std::move(made), kBookRowHeight);
        controller = std::make_unique<CBookManagementController>(&panel, &list, shelf.get(), &input);
    }
    tag_MgrContentsTbl* Record(int index) { return CFakeShelf::GetRecordAt(*shelf, index); }

    // One line per row: a category row's name and book count ("+" when expanded), a book row's title.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list.GetCount(); ++i) {
            // The casts tell the row kinds apart; a row that is neither a category nor a book,
            // such as a bookmark, comes out as "?".
            if (auto* tag = dynamic_cast<CTagItem*>(list.GetItem(i)))
                rows.push_back(std::string(tag->GetTag() ? tag->GetTag()->GetName().GetString() : "(none)") + " " +
                               std::to_string(tag->GetBookCount()) + (tag->IsExpanded() ? "+" : ""));
            else if (auto* book = dynamic_cast<CBookItem*>(list.GetItem(i)))
                rows.push_back("  " + std::string(CString(book->GetTitle()).GetString()));
            else
                rows.push_back("?");
        }
        return rows;
    }
    std::vector<int> Selected()
    {
        std::vector<int> selected;
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.IsItemSelected(i))
                selected.push_back(i);
        return selected;
    }
    // The cast is unchecked, so the index must be that of a category row; with an expanded
    // category, book rows lie in between.
    CTag* GroupAt(int index) { return static_cast<CTagItem*>(list.GetItem(index))->GetTag(); }
    // The name of the group row (after the first two) that holds the record.
    std::string GroupOf(const tag_MgrContentsTbl* record, int firstGroupRow = 2)
    {
        // Starts past New and Recently Read because a record there is also in its own group, and
        // the search would stop too early. It looks through the books of the tag rather than the
        // book rows, so groups need not be expanded. An empty result means no group holds the
        // record.
        for (int i = firstGroupRow; i < list.GetCount(); ++i)
            if (auto* tag = dynamic_cast<CTagItem*>(list.GetItem(i)))
                for (int b = 0; b < tag->GetBookCount(); ++b)
                    if (tag->GetTag()->GetBook(b) == record)
                        return tag->GetTag()->GetName().GetString();
        return "";
    }
    int Find(const char* name) { return FindCategoryRow(list, name); }
};

// The fourteen rows of the reading views in display order; the groups are there even when they
// hold nothing.
const std::vector<std::string> kEmptyReadingRows = {
    "New 0",    "Recently Read 0", "あ～お 0", "か～こ 0", "さ～そ 0", "た～と 0", "な～の 0",
    "は～ほ 0", "ま～も 0",        "や～よ 0", "ら～ろ 0", "わ～ん 0", "A～Z 0",   "その他 0",
};

// Which fixed rows survive without books differs by kind: the reading views keep all their groups
// and kind 6 keeps Unpurchased, but the category view has no Others row. The redraw check makes
// sure a fill that switched drawing off switched it on again.
TEST_F(ControllerFixture, AnEmptyShelfGivesEveryReadingGroupEmpty)
{
    Make();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        controller->SetViewKind(kind);
        EXPECT_EQ(kEmptyReadingRows, Rows());
        EXPECT_EQ(-1, controller->GetExpandedIndex());
        EXPECT_TRUE(control->IsRedrawOn());
    }
    controller->SetViewKind(6);
    EXPECT_EQ((std::vector<std::string>{"New 0", "Recently Read 0", "Unpurchased 0"}), Rows());
    controller->SetViewKind(4);
    EXPECT_EQ((std::vector<std::string>{"New 0", "Recently Read 0"}), Rows());
    EXPECT_EQ(0, controller->GetBookCount());
}

// Covers the edges of each group. Katakana, small and voiced kana fold to their plain row, so ゾ
// goes with さ～そ, while ヴ and the long vowel mark land in わ～ん. The Latin group takes in the signs
// between Z and a, such as [ and `, as well as full-width letters; @ just before A and { just
// after z are outside it. Kanji, digits and an empty reading go to その他.
TEST_F(ControllerFixture, ReadingsFoldIntoTheirGroups)
{
    const struct {
        std::u16string reading;
        const char* group;
    } cases[] = {
        {u"あさ", "あ～お"}, {u"カメ", "か～こ"}, {u"ゾウ", "さ～そ"}, {u"ぢ", "た～と"},  {u"ノート", "な～の"},
        {u"ぽ", "は～ほ"},   {u"モモ", "ま～も"}, {u"ゃ", "や～よ"},   {u"ロ", "ら～ろ"},  {u"ゎ", "わ～ん"},
        {u"ヴァ", "わ～ん"}, {u"ーる", "わ～ん"}, {u"ん", "わ～ん"},   {u"apple", "A～Z"}, {u"Ｚｅｎ", "A～Z"},
        {u"ｑ", "A～Z"},     {u"[x", "A～Z"},     {u"`", "A～Z"},      {u"z", "A～Z"},     {u"", "その他"},
        {u"漢字", "その他"}, {u"1984", "その他"}, {u"{", "その他"},    {u"@", "その他"},   {u"ゟ", "その他"},
    };
    for (const auto& c : cases)
        fake.AddBook(Titled(c.reading));
    // With all three flags set the record is hidden. Its reading あ would otherwise put it in あ～お,
    // so the empty group name at the end shows that it was skipped.
    FakeBook hidden = Titled(u"あ");
    hidden.flags = CONTENTS_DICTIONARY | CONTENTS_SET | CONTENTS_HIDDEN_SET;
    fake.AddBook(hidden);
    Make();
    controller->SetViewKind(0);
    // Records keep the order in which they were added, so record i belongs to case i and the
    // hidden one follows at index 25.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].group, GroupOf(Record(static_cast<int>(i))));
    }
    EXPECT_EQ("", GroupOf(Record(static_cast<int>(std::size(cases)))));
}

TEST_F(ControllerFixture, AuthorReadingsGroupWithoutTitleFallback)
{
    FakeBook withAuthor = Titled(u"あ");
    withAuthor.author = u"夏目漱石";
    withAuthor.authorReading = u"なつめ";
    // This book has a title reading か but no author reading. It must land in その他; か～こ would mean
    // that the title reading was used instead.
    FakeBook noAuthorReading = Titled(u"か");
    fake.AddBook(withAuthor);
    fake.AddBook(noAuthorReading);
    Make();
    controller->SetViewKind(1);
    EXPECT_EQ("な～の", GroupOf(Record(0)));
    EXPECT_EQ("その他", GroupOf(Record(1)));
}

// Recently Read takes a single book, the one with the latest time, and New takes books that were
// never read. い and う share the latest time, and the tie goes to い, which comes first in title
// order.
TEST_F(ControllerFixture, NewAndRecentlyRead)
{
    fake.AddBook(Titled(u"い", kMarch2021)); // ties with う and sorts first
    fake.AddBook(Titled(u"う", kMarch2021));
    fake.AddBook(Titled(u"あ"));
    fake.AddBook(Titled(u"え", kMarch2021 - kDay));
    FakeBook dictionary = Titled(u"お");
    dictionary.flags = CONTENTS_DICTIONARY;
    fake.AddBook(dictionary);
    Make();
    controller->SetViewKind(0);
    ASSERT_EQ(1, GroupAt(1)->GetBookCount());
    EXPECT_EQ(Record(0), GroupAt(1)->GetBook(0));
    ASSERT_EQ(1, GroupAt(0)->GetBookCount()); // the dictionary is no book
    EXPECT_EQ(Record(2), GroupAt(0)->GetBook(0));
    // A book in New or Recently Read is in its reading group too.
    EXPECT_EQ(5, GroupAt(2)->GetBookCount());
    // The first two rows are the same whatever the remaining rows are grouped by.
    for (int kind : {0, 1, 4, 5, 6}) {
        SCOPED_TRACE(kind);
        controller->SetViewKind(kind);
        EXPECT_EQ("New 1", Rows()[0]);
        EXPECT_EQ("Recently Read 1", Rows()[1]);
    }
}

// Kind 6 groups by date and kind 5 by the time last read. The times fall on 15 and 18 March 2021,
// 14 April 2021, and 15 and 16 May 2020, with one 0, and are added out of order so that the
// sorting of months and of books within a month shows.
TEST_F(ControllerFixture, MonthGroupsStandNewestFirst)
{
    FakeBook book = Titled(u"あ");
    const DWORD may2020 = 1589511600;
    const DWORD times[] = {kMarch2021, may2020, kMarch2021 + 3 * kDay, 0, kMarch2021 + 30 * kDay, may2020 + kDay};
    for (DWORD time : times) {
        book.date = time;
        book.lastRead = time;
        fake.AddBook(book);
    }
    // A copy of the last book, so it keeps the last-read time of 16 May 2020 while its date is
    // cleared. In kind 6 it does not add to Unpurchased, which stays at 1; in kind 5 its time
    // makes the May 2020 count 3 instead of 2.
    FakeBook hidden = book;
    hidden.flags = CONTENTS_DICTIONARY | CONTENTS_SET | CONTENTS_HIDDEN_SET;
    hidden.date = 0;
    fake.AddBook(hidden);
    Make();
    controller->SetViewKind(6);
    EXPECT_EQ((std::vector<std::string>{"New 1", "Recently Read 1", "Unpurchased 1", "2021年04月 1", "2021年03月 2",
                                        "2020年05月 2"}),
              Rows());
    EXPECT_EQ(Record(3), GroupAt(2)->GetBook(0));
    // Within March the book of the 18th, record 2, stands before that of the 15th, record 0.
    EXPECT_EQ(Record(2), GroupAt(4)->GetBook(0));
    EXPECT_EQ(Record(0), GroupAt(4)->GetBook(1));
    controller->SetViewKind(5);
    // The never-read book is only in New; the hidden record's time is not looked past.
    EXPECT_EQ((std::vector<std::string>{"New 1", "Recently Read 1", "2021年04月 1", "2021年03月 2", "2020年05月 3"}),
              Rows());
    EXPECT_EQ(Record(3), GroupAt(0)->GetBook(0));
}

TEST_F(ControllerFixture, SizeListHoldsEveryVisibleRecordLargestFirst)
{
    for (DWORD size : {300u, 100u, 200u}) {
        FakeBook book = Titled(u"あ");
        // Puts the size into the title, so the rows show the order directly: 300 gives 本3 and 100
        // gives 本1.
        book.title = u"本" + std::u16string(1, static_cast<char16_t>(u'0' + size / 100));
        book.fileSize = size;
        fake.AddBook(book);
    }
    // Larger than all the others, so it would head the list if hidden records were not left out.
    FakeBook hidden = Titled(u"い");
    hidden.flags = CONTENTS_DICTIONARY | CONTENTS_SET | CONTENTS_HIDDEN_SET;
    hidden.fileSize = 1000;
    fake.AddBook(hidden);
    Make();
    controller->SetViewKind(2);
    EXPECT_EQ((std::vector<std::string>{"  本3", "  本2", "  本1"}), Rows());
    EXPECT_EQ(2, static_cast<CBookItem*>(list.GetItem(0))->GetColumnKind());
    EXPECT_EQ(3, controller->GetBookCount());
}

// Others appears only when some book has no category, unlike 空, which keeps its row with no books.
// Deleting the one uncategorised book must therefore remove the Others row as well as lower New
// from 2 to 1.
TEST_F(ControllerFixture, CategoryListShowsOthersOnlyWhileItHoldsABook)
{
    const WORD novels = fake.AddCategory(u"小説");
    fake.AddCategory(u"空");
    FakeBook inNovels = Titled(u"あ");
    inNovels.categoryId = novels;
    fake.AddBook(inNovels);
    fake.AddBook(Titled(u"い")); // Others
    Make();
    controller->SetViewKind(4);
    EXPECT_EQ((std::vector<std::string>{"New 2", "Recently Read 0", "小説 1", "空 0", "Others 1"}), Rows());
    // The record outlives DeleteBook: the controller still needs the pointer to find it in its
    // rows, and the test frees it afterwards.
    tag_MgrContentsTbl* gone = Record(1);
    ASSERT_EQ(SHELF_OK, shelf->DeleteBook(gone));
    DeletedRecordList deleted;
    deleted.AddTail(gone);
    const int refreshes = panel.countRefreshes;
    controller->OnNotify(LIST_NOTIFY_REMOVE_DELETED, reinterpret_cast<LPARAM>(&deleted));
    EXPECT_EQ((std::vector<std::string>{"New 1", "Recently Read 0", "小説 1", "空 0"}), Rows());
    EXPECT_EQ(refreshes + 1, panel.countRefreshes);
    // Cut from its neighbours first, so that freeing the list starting here takes this record
    // alone. This may happen only after the controller has dropped it from the rows.
    gone->next = nullptr;
    FreeRecordList(gone);
    // A fresh fill from the shelf must agree with the rows left by the removal.
    controller->SetViewKind(4);
    EXPECT_EQ(4, list.GetCount());
}

TEST_F(ControllerFixture, StoredSearchAndBookmarkHistory)
{
    FakeBook a = Titled(u"あ");
    a.author = u"作者";
    fake.AddBook(a);
    fake.AddBook(Titled(u"い"));
    fake.AddBook(Titled(u"う"));
    // The result lists record 2 before record 0, against title order, so the rows below prove that
    // the stored order is kept.
    fake.SetStoredSearch(SEARCH_AUTHOR, u"作者", 1234, {2, 0});
    Make();
    // The starting values differ from the stored ones, so the checks pass only if each output is
    // really written.
    int count = 0;
    DWORD field = 9, time = 0;
    CString text;
    controller->ShowStoredSearch(&count, &field, &text, &time);
    EXPECT_EQ(2, count);
    EXPECT_EQ(SEARCH_AUTHOR, field);
    EXPECT_EQ(CString("作者"), text);
    EXPECT_EQ(1234u, time);
    EXPECT_EQ(VIEW_KIND_SEARCH, controller->GetViewKind());
    EXPECT_EQ((std::vector<std::string>{"  本う", "  本あ"}), Rows());
    EXPECT_EQ(1, static_cast<CBookItem*>(list.GetItem(0))->GetColumnKind());
    EXPECT_EQ(2, controller->GetBookCount());
    // The same stored result under another view kind: the rows match, but their column kind is now
    // 7 rather than the 1 of an author search.
    controller->SetViewKind(7);
    EXPECT_EQ((std::vector<std::string>{"  本う", "  本あ"}), Rows());
    EXPECT_EQ(7, static_cast<CBookItem*>(list.GetItem(0))->GetColumnKind());

    // The search runs in two steps; the second makes the rows without changing the view kind.
    int go = 1;
    // The first step only finds the records; the list still holds the two rows of the view before.
    const CBookShelf::RecordList& found = controller->SearchRecords(&go, SEARCH_TITLE, "本い", 99);
    EXPECT_EQ(1, found.GetCount());
    EXPECT_EQ(2, list.GetCount());
    controller->ShowSearchResults(found, SEARCH_TITLE);
    EXPECT_EQ((std::vector<std::string>{"  本い"}), Rows());
    // Does both steps in one call and, unlike ShowSearchResults alone, also switches the view kind
    // to search.
    EXPECT_EQ(3, controller->RunSearch(&go, SEARCH_TITLE, "本", 100));
    EXPECT_EQ(3, list.GetCount());
    EXPECT_EQ(0, static_cast<CBookItem*>(list.GetItem(0))->GetColumnKind());
    EXPECT_EQ(VIEW_KIND_SEARCH, controller->GetViewKind());
    EXPECT_EQ(3, controller->GetBookCount());

    TestFolder folder;
    CFakeBookmarkHistory history(folder.Path());
    // One entry with text and one without; both get a row, in the order of the history.
    history.AddEntry(*Record(0), u"一");
    history.AddEntry(*Record(1), u"");
    controller->ShowBookmarkHistory();
    EXPECT_EQ(VIEW_KIND_BOOKMARKS, controller->GetViewKind());
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ(history.History().GetEntry(0), static_cast<CBookmarkItem*>(list.GetItem(0))->GetEntry());
    EXPECT_EQ(history.History().GetEntry(1), static_cast<CBookmarkItem*>(list.GetItem(1))->GetEntry());
    controller->SelectAllItems(); // nothing in the bookmark history
    EXPECT_TRUE(Selected().empty());
    controller->SetViewKind(8);
    EXPECT_EQ(0, list.GetCount());
}

// This list has a row for each category and nothing else: no New, Recently Read or Others. That
// puts 随筆, the second category added, at index 1.
TEST_F(ControllerFixture, CategoryListOfTheSubPanel)
{
    fake.AddCategory(u"小説");
    const WORD essays = fake.AddCategory(u"随筆");
    FakeBook book = Titled(u"あ");
    book.categoryId = essays;
    fake.AddBook(book);
    Make();
    controller->SetBookListFlag(0);
    controller->ShowCategoryList();
    ASSERT_EQ(2, list.GetCount());
    auto* fixed = static_cast<CFixedTagItem*>(list.GetItem(1));
    EXPECT_EQ(essays, fixed->GetId());
    EXPECT_EQ(1, fixed->GetCountAtCreation());
    // A shelf bound while the category list shows keeps its rows.
    controller->SetListShelf(shelf.get());
    EXPECT_EQ(2, list.GetCount());
    // With the flag set, binding a shelf empties the list, even if it is the same shelf.
    controller->SetBookListFlag(1);
    controller->SetListShelf(shelf.get());
    EXPECT_EQ(0, list.GetCount());
}

// A ready category view for the tests of expansion and selection. The readings are in kana order,
// so the books of a category stand in record order, and the rows can be worked out from the record
// index.
struct CategoryRowsFixture : ControllerFixture {
    // Rows: New, Recently Read, 小説 (5 books), 随筆 (3), 空 (none), Others (2).
    void SetUp() override
    {
        const WORD novels = fake.AddCategory(u"小説");
        const WORD essays = fake.AddCategory(u"随筆");
        fake.AddCategory(u"空");
        for (int i = 0; i < 10; ++i) {
            // Later books have later times, so New is empty and Recently Read holds record 9, こ.
            FakeBook book = Titled(std::u16string(1, u"あいうえおかきくけこ"[i]), kMarch2021 + i);
            // Records 0-4 go to 小説 and 5-7 to 随筆; 8 and 9 get no category and so count as Others.
            book.categoryId = i < 5 ? novels : i < 8 ? essays : 0;
            fake.AddBook(book);
        }
        // Four visible rows make even the six collapsed rows scroll, with 2 as the highest top
        // index.
        Make(4);
        controller->SetViewKind(4);
    }
};

TEST_F(CategoryRowsFixture, OneCategoryIsExpandedAtATime)
{
    // The five books are inserted below the row, giving 6 + 5 = 11 rows, and the category is
    // scrolled to the top.
    controller->ExpandCategoryRow(2);
    EXPECT_EQ(2, controller->GetExpandedIndex());
    EXPECT_EQ(2, list.GetTopIndex());
    EXPECT_EQ(11, list.GetCount());
    EXPECT_EQ("小説 5+", Rows()[2]);
    EXPECT_EQ("  本あ", Rows()[3]);
    EXPECT_EQ(static_cast<CTagItem*>(list.GetItem(2)), static_cast<CBookItem*>(list.GetItem(3))->GetGroupRow());
    EXPECT_EQ(0, input.waits);

    // Collapsing 小説 first takes out five rows above the one asked for, so 随筆 moves from 8 to 3.
    // The expanded index and top index must both use the new place.
    controller->ExpandCategoryRow(8); // 随筆, below the expanded books
    EXPECT_EQ((std::vector<std::string>{"New 0", "Recently Read 1", "小説 5", "随筆 3+", "  本か", "  本き", "  本く",
                                        "空 0", "Others 2"}),
              Rows());
    EXPECT_EQ(3, controller->GetExpandedIndex());
    EXPECT_EQ(3, list.GetTopIndex());
    EXPECT_TRUE(control->IsRedrawOn());

    // Neither an empty category nor a book row can be expanded, and trying must not collapse the
    // category that is open.
    controller->ExpandCategoryRow(7); // empty
    EXPECT_EQ(3, controller->GetExpandedIndex());
    controller->ExpandCategoryRow(4); // a book row
    EXPECT_EQ(3, controller->GetExpandedIndex());

    list.ScrollTo(5);
    controller->CollapseCategoryRow(3);
    EXPECT_EQ(-1, controller->GetExpandedIndex());
    EXPECT_EQ(6, list.GetCount());
    EXPECT_EQ(2, list.GetTopIndex()); // as far as the shorter list allows

    controller->ExpandCategoryRow(1); // Recently Read expands too
    EXPECT_EQ((std::vector<std::string>{"New 0", "Recently Read 1+", "  本こ", "小説 5", "随筆 3", "空 0", "Others 2"}),
              Rows());
}

// A rebuild replaces the rows, yet the scroll position and the expanded category carry over: 6 + 3
// = 9 rows with 4 still at the top.
TEST_F(CategoryRowsFixture, RebuildKeepsPositionAndExpansion)
{
    controller->ExpandCategoryRow(3);
    list.ScrollTo(4);
    controller->OnNotify(LIST_NOTIFY_REBUILD, 0);
    EXPECT_EQ(3, controller->GetExpandedIndex());
    EXPECT_EQ(4, list.GetTopIndex());
    EXPECT_EQ(9, list.GetCount());
    // The position 100 is cut down to what fits: with nothing expanded there are six rows, four of
    // them visible, so the top is 2.
    controller->RebuildList(100, 0); // New is empty: nothing to expand
    EXPECT_EQ(-1, controller->GetExpandedIndex());
    EXPECT_EQ(2, list.GetTopIndex());
}

// Follows three things that move separately: the selected rows, the caret and the dashed mark a
// Control click leaves. The steps build on each other, so the state before each click matters. The
// selection holds either category rows or book rows, not both.
TEST_F(CategoryRowsFixture, ClicksWithAndWithoutModifiers)
{
    controller->ExpandCategoryRow(2); // books at 3-7, then 随筆 8, 空 9, Others 10
    controller->SelectListItem(4);
    EXPECT_EQ(std::vector<int>{4}, Selected());
    EXPECT_EQ(4, controller->GetCaretIndex());
    EXPECT_EQ(Record(1), panel.shownBook);
    EXPECT_EQ(Record(1), controller->GetCaretBookRecord());

    input.control = TRUE;
    controller->SelectListItem(6);
    EXPECT_EQ((std::vector<int>{4, 6}), Selected());
    EXPECT_EQ(6, controller->GetCaretIndex());
    EXPECT_TRUE(list.GetItem(6)->HasMark(ITEM_MARK_DASHED));
    controller->SelectListItem(9); // a category row is not of the caret's kind
    EXPECT_EQ((std::vector<int>{4, 6}), Selected());
    // The caret needs a selected row, so it falls back to 4, while the mark stays on the row just
    // clicked.
    controller->SelectListItem(6); // toggled off: the caret goes to the first selected row
    EXPECT_EQ(std::vector<int>{4}, Selected());
    EXPECT_EQ(4, controller->GetCaretIndex());
    EXPECT_TRUE(list.GetItem(6)->HasMark(ITEM_MARK_DASHED));
    // With the last row deselected there is no caret, but the mark still moves from 6 to 4.
    controller->SelectListItem(4);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(-1, controller->GetCaretIndex());
    EXPECT_TRUE(list.GetItem(6)->HasMark(ITEM_MARK_NONE));
    EXPECT_TRUE(list.GetItem(4)->HasMark(ITEM_MARK_DASHED));
    // Control is still down. Without a caret there is no row kind to match, so a category row can
    // be selected now.
    controller->SelectListItem(2); // no caret: a plain click
    EXPECT_EQ(std::vector<int>{2}, Selected());
    input.control = FALSE;

    // Shift from the caret over rows of its kind only.
    controller->ClearSelection();
    EXPECT_EQ(-1, controller->GetMarkIndex());
    controller->SelectListItem(1);
    input.shift = TRUE;
    // The range 1-9 passes over the book rows 3-7, because the caret stands on a category row.
    controller->SelectListItem(9);
    EXPECT_EQ((std::vector<int>{1, 2, 8, 9}), Selected());
    EXPECT_EQ(9, controller->GetCaretIndex());
    // The range now runs from 9 back to 0; starting from row 1 would have covered just 0 and 1.
    controller->SelectListItem(0); // the anchor is the caret the last Shift click moved
    EXPECT_EQ((std::vector<int>{0, 1, 2, 8, 9}), Selected());
    input.shift = FALSE;

    // A plain click on a selected row keeps the selection; on another it starts anew.
    controller->SelectListItem(8);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 8, 9}), Selected());
    EXPECT_EQ(8, controller->GetCaretIndex());
    controller->SelectListItem(5);
    EXPECT_EQ(std::vector<int>{5}, Selected());
    // Past the end of the eleven rows, so the click changes nothing.
    controller->SelectListItem(50);
    EXPECT_EQ(5, controller->GetCaretIndex());
}

TEST_F(CategoryRowsFixture, ShiftRangesStartAtTheMarkRow)
{
    controller->ExpandCategoryRow(2);
    controller->SelectListItem(3);
    input.control = TRUE;
    controller->SelectListItem(5); // mark row 5
    input.control = FALSE;
    input.shift = TRUE;
    // The range runs from 5 to 7 and replaces the selection, so row 3 from the first click drops
    // out.
    controller->SelectListItem(7);
    EXPECT_EQ((std::vector<int>{5, 6, 7}), Selected());
    EXPECT_EQ(7, controller->GetCaretIndex());
}

TEST_F(CategoryRowsFixture, SelectAllAndTheCaretKeys)
{
    controller->ExpandCategoryRow(2);
    // Without a caret it is the category rows that get selected; the five books at 3-7 are left
    // out.
    controller->SelectAllItems();
    EXPECT_TRUE(control->HasFocus());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 8, 9, 10}), Selected());
    // The size list has no category rows, so all ten books are taken.
    controller->SetViewKind(2);
    controller->SelectAllItems();
    EXPECT_EQ(10u, Selected().size());
    EXPECT_TRUE(list.GetItem(0)->IsListFocused());

    controller->SelectListItem(0);
    controller->MoveCaret(FALSE); // at the top: stays
    EXPECT_EQ(std::vector<int>{0}, Selected());
    EXPECT_EQ(0, controller->GetCaretIndex());
    controller->MoveCaret(TRUE);
    EXPECT_EQ(std::vector<int>{1}, Selected());
    EXPECT_EQ(1, controller->GetCaretIndex());
    controller->SelectListItem(9);
    // The caret cannot go further, but its row must still be in view: with four visible rows, 9 is
    // the bottom one when the top is 6.
    controller->MoveCaret(TRUE); // at the bottom: stays
    EXPECT_EQ(std::vector<int>{9}, Selected());
    EXPECT_EQ(9, list.GetTopIndex() + list.GetVisibleCount() - 1);
    controller->MoveCaret(FALSE);
    EXPECT_EQ(std::vector<int>{8}, Selected());

    // Scrolls away from the top first, so that the check for index 0 means something.
    list.ScrollTo(5);
    controller->FocusListTop();
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(-1, controller->GetCaretIndex());
    EXPECT_EQ(0, list.GetTopIndex());
}

// Removal has to keep the counts, the book rows, the selection, the caret and the expanded index
// in step, first with part of a category gone and then with all of it.
TEST_F(CategoryRowsFixture, DeletedBooksLeaveTheirRows)
{
    controller->ExpandCategoryRow(3); // 随筆: books at 4-6
    controller->SelectListItem(4);
    input.control = TRUE;
    controller->SelectListItem(5);
    controller->SelectListItem(6); // the caret
    input.control = FALSE;
    ASSERT_EQ(6, controller->GetCaretIndex());
    // Two of the three books of the expanded category and one of Others are deleted.
    std::vector<tag_MgrContentsTbl*> freed = {Record(5), Record(7), Record(9)};
    tag_MgrContentsTbl* lastOfEssays = Record(6);
    DeletedRecordList deleted;
    for (tag_MgrContentsTbl* record : freed) {
        ASSERT_EQ(SHELF_OK, shelf->DeleteBook(record));
        deleted.AddTail(record);
    }
    // Goes through the list rather than straight to the controller, so it also checks that the
    // list passes notifications on.
    list.SendNotify(LIST_NOTIFY_REMOVE_DELETED, reinterpret_cast<LPARAM>(&deleted));
    // Record 9 was the Recently Read book. That row drops to 0 and is not filled with the next
    // latest one.
    EXPECT_EQ((std::vector<std::string>{"New 0", "Recently Read 0", "小説 5", "随筆 1+", "  本き", "空 0", "Others 1"}),
              Rows());
    // Of the three selected books only き, record 6, is left, and it moves up from 5 to 4. The
    // caret was on the deleted record 7 and goes to this remaining selected row.
    EXPECT_EQ(std::vector<int>{4}, Selected());
    EXPECT_EQ(4, controller->GetCaretIndex());
    EXPECT_EQ(3, controller->GetExpandedIndex());

    // The last book of the expanded category goes: it counts as collapsed.
    DeletedRecordList last;
    last.AddTail(lastOfEssays);
    ASSERT_EQ(SHELF_OK, shelf->DeleteBook(lastOfEssays));
    freed.push_back(lastOfEssays);
    controller->RemoveDeletedRows(last);
    EXPECT_EQ((std::vector<std::string>{"New 0", "Recently Read 0", "小説 5", "随筆 0", "空 0", "Others 1"}), Rows());
    EXPECT_EQ(-1, controller->GetExpandedIndex());
    EXPECT_EQ(-1, controller->GetCaretIndex());
    // Freed only now, once no row refers to them; each is unlinked so that it is released by
    // itself.
    for (tag_MgrContentsTbl* record : freed) {
        record->next = nullptr;
        FreeRecordList(record);
    }
}

TEST_F(CategoryRowsFixture, ARowWithoutCategoryIsRemoved)
{
    // Row 4 is 空. An empty category normally stays, as 随筆 0 does after its last book is deleted;
    // it is the missing tag that gets this row removed, even with no deleted records passed.
    static_cast<CTagItem*>(list.GetItem(4))->SetTag(nullptr);
    controller->RemoveDeletedRows(DeletedRecordList());
    EXPECT_EQ((std::vector<std::string>{"New 0", "Recently Read 1", "小説 5", "随筆 3", "Others 2"}), Rows());
}

// The refresh fills the list anew, so the caret must be restored by looking for the same record,
// near its old index, instead of trusting the index.
TEST_F(ControllerFixture, RefreshAfterReadingFindsTheCaretBookAgain)
{
    // Title order: あ い う, all read; the book read last (う) is in Recently Read.
    fake.AddBook(Titled(u"あ", kMarch2021));
    fake.AddBook(Titled(u"い", kMarch2021 + 1));
    fake.AddBook(Titled(u"う", kMarch2021 + 2));
    Make();
    controller->SetViewKind(2);
    controller->SelectListItem(1);
    tag_MgrContentsTbl* caret = controller->GetCaretBookRecord();
    ASSERT_NE(nullptr, caret);
    controller->RefreshKeepingCaretBook();
    EXPECT_EQ(1, controller->GetCaretIndex());
    EXPECT_EQ(std::vector<int>{1}, Selected());
    EXPECT_EQ(caret, controller->GetCaretBookRecord());

    // In the reading view, under the expanded group: the book is found at its old index.
    controller->SetViewKind(0);
    controller->ExpandCategoryRow(2); // あ～お with its three books at 3-5
    controller->SelectListItem(4); // い
    const int refreshes = panel.countRefreshes;
    controller->RefreshKeepingCaretBook();
    EXPECT_EQ(4, controller->GetCaretIndex());
    EXPECT_EQ(refreshes + 1, panel.countRefreshes);

    // The refill puts the book one row further down: it is found at the next index.
    controller->SelectListItem(3); // あ
    // Changes the sort keys in place without touching the titles. The order becomes record 1, 0,
    // 2, so the caret book moves from row 3 to row 4.
    Record(0)->titleReading[0] = u'い'; // sorts after い now, before う
    Record(1)->titleReading[0] = u'あ';
    controller->RefreshKeepingCaretBook();
    EXPECT_EQ(4, controller->GetCaretIndex());
    EXPECT_EQ(Record(0), controller->GetCaretBookRecord());
    EXPECT_EQ(std::vector<int>{4}, Selected());
}

// For a book with last-read time 0 the refresh does nothing at all: no new count, no full redraw,
// and the caret stays where it was.
TEST_F(ControllerFixture, RefreshNeedsACaretBookThatWasRead)
{
    fake.AddBook(Titled(u"あ"));
    Make();
    controller->SetViewKind(2);
    controller->SelectListItem(0);
    // Both counts are taken after the view is filled and the row selected, so any increase would
    // come from the refresh.
    const int refreshes = panel.countRefreshes;
    const int fills = control->GetFullRedraws();
    controller->RefreshKeepingCaretBook();
    EXPECT_EQ(refreshes, panel.countRefreshes);
    EXPECT_EQ(fills, control->GetFullRedraws());
    EXPECT_EQ(0, controller->GetCaretIndex());
}

} // namespace
