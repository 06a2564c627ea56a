// The book list controller's modes and commands over the headless list and fake shelves: drags,
// mode changes, reclassifying, rearranging, category names and commands, permissions, the Delete
// key, opening and the new scrapbook. Client and screen points are the same without a window.
#include "shelfui/BookListServices.h"
#include "shelfui/BookManagementController.h"
#include "shelfui/HeadlessListControl.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/EBookStorage.h"
#include "shelf/UserTag.h"

#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"

#include "tests/support/TestFolder.h"
#include "tests/support/shelf/FakeShelf.h"

#include "ListRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// In Unix seconds this is 15 March 2021, 03:00 UTC, which is noon under the fixture's JST-9 zone,
// so neither zone puts it on another day.
constexpr DWORD kMarch2021 = 1615777200;

// Stands in for the panel around the list. Menu calls are recorded and return at once, so picking
// an entry has to be played by the test through OnCommand with that entry's id.
class CFakePanel : public CBookListPanel {
public:
    void RefreshBookCount() override { ++countRefreshes; }
    void ShowCaretBook(tag_MgrContentsTbl*, CBookShelf*) override {}
    BOOL IsMainPanel() override { return main; }
    void ShowItemMenu(int, int, int index, int count) override { itemMenus.push_back({index, count}); }
    // Stored inverted: TRUE in dropMenus means that moving was offered, FALSE that the move entry
    // was greyed.
    void ShowDropMenu(int, int, BOOL moveGreyed) override { dropMenus.push_back(!moveGreyed); }
    // Keeps the command id matching the move flag, so a test compares against ID_DROP_COPY or
    // ID_DROP_MOVE directly.
    void ShowTransferMenu(int, int, BOOL move) override { transferMenus.push_back(move ? ID_DROP_MOVE : ID_DROP_COPY); }
    // Ignores the coordinates. A drop or click outside the list finds another list when the test
    // has set target first; with the default null there is none.
    CPointedTarget* GetTargetAt(int, int) override { return target; }
    void RefreshCategoryLists() override { ++categoryRefreshes; }
    void OpenCategoryList() override { ++categoryListsOpened; }
    BOOL main = TRUE;
    CPointedTarget* target = nullptr;
    int countRefreshes = 0;
    int categoryRefreshes = 0;
    int categoryListsOpened = 0;
    std::vector<std::pair<int, int>> itemMenus;
    std::vector<BOOL> dropMenus;
    std::vector<UINT> transferMenus;
};

// Holds the key state the controller can ask for. Setting a flag sends no key event, so tests that
// need both set the flag and also call OnKeyDown or OnKeyUp with the modifier's key.
class CFakeInput : public CBookListInput {
public:
    BOOL IsControlDown() override { return control; }
    BOOL IsShiftDown() override { return shift; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    POINT GetPointerPos() override { return pointer; }
    void SetPointerPos(POINT point) override { pointer = point; }
    // Capture is reduced to one flag, whichever list asks, which is enough to check that it is
    // taken and given back along with a mode.
    void CaptureMouse(CListBoxEx*) override { captured = TRUE; }
    void ReleaseMouse(CListBoxEx*) override { captured = FALSE; }
    BOOL control = FALSE;
    BOOL shift = FALSE;
    BOOL captured = FALSE;
    // Starts left of and above the client area, so a controller asking for the pointer finds it
    // over no row.
    POINT pointer{-100, -100};
};

// Answers the dialogs from preset fields and logs what was asked. The defaults agree to
// everything: OK with choice 0 in the choice dialog, Yes in the confirmation.
class CFakeUser : public CBookListUser {
public:
    void ShowMessage(const char* text, UINT icon) override { messages.push_back({text, icon}); }
    int ConfirmRemove(UINT templateId, CBookShelf**) override
    {
        confirmations.push_back(templateId);
        return confirmAnswer;
    }
    int ChooseRemoveMethod(int* choice, BOOL only, BOOL books, BOOL both) override
    {
        // Replaced at each call, so it holds the last dialog's enable flags; left empty, it shows
        // that the dialog was not asked for.
        choiceEnables = {only, books, both};
        // The caller's choice is written on OK alone; with another answer it keeps the value it
        // came in with.
        if (chooseAnswer == IDOK)
            *choice = chosen;
        return chooseAnswer;
    }
    BOOL OpenBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark*) override
    {
        opened.push_back({record, shelf});
        openedChecksum = record->checksum;
        return TRUE;
    }
    // The operation is logged, not run, so the books are still on the shelf after a delete or
    // transfer command that ends here.
    void RunShelfOperation(CBookManagementController*, int code) override { operations.push_back(code); }
    std::vector<std::pair<std::string, UINT>> messages;
    std::vector<UINT> confirmations;
    int confirmAnswer = IDYES;
    int chooseAnswer = IDOK;
    int chosen = 0;
    std::vector<BOOL> choiceEnables;
    std::vector<std::pair<tag_MgrContentsTbl*, CBookShelf*>> opened;
    DWORD openedChecksum = 0;
    std::vector<int> operations;
};

// Title and reading are the same text and the last-read time is shared, so books from here differ
// in name and category alone. Category 0 is Others; 1 and up are the user categories in the order
// they were added.
FakeBook Book(const std::u16string& reading, WORD category)
{
    FakeBook book;
    book.title = reading;
    book.titleReading = reading;
    book.lastRead = kMarch2021;
    book.categoryId = category;
    return book;
}

// Categories A (1), B (2) and C (3, empty); books a1, a2 in A, b1 in B, o1 in Others.
struct ModesFixture : ::testing::Test {
    // "JST-9" is POSIX notation for UTC+9. As the first member it is set up before the shelf and
    // the controller and outlives them.
    CScopedTimeZone zone{"JST-9"};
    CFakeShelf fake;
    std::unique_ptr<CBookShelf> shelf;
    CListBoxEx list;
    // Not owned: the list takes ownership in Make, and the pointer is good until the next Make
    // attaches another control.
    CHeadlessListControl* control = nullptr;
    CFakePanel panel;
    CFakeInput input;
    CFakeUser user;
    // Declared last so that it is destroyed first, while the list, shelf, panel, input and user
    // whose addresses it was given still exist.
    std::unique_ptr<CBookManagementController> controller;

    // Builds a fresh control and controller over the shelf. A test may call it again; after
    // shelf.reset() it must do so before using the controller, which was given the old shelf's
    // address.
    void Make(int visible = 12)
    {
        // A shelf the test has already made is kept, so tests with their own books fill the fake
        // and assign shelf first. Loops that want the default books again reset shelf before
        // calling Make.
        if (shelf == nullptr) {
            fake.AddCategory(u"A");
            fake.AddCategory(u"B");
            fake.AddCategory(u"C");
            fake.AddBook(Book(u"a1", 1));
            fake.AddBook(Book(u"a2", 1));
            fake.AddBook(Book(u"b1", 2));
            fake.AddBook(Book(u"o1", 0));
            shelf = fake.MakeShelf();
        }
        // The height is given in whole rows. With the default 12, the six starting rows plus the
        // two books of an expanded A fit without scrolling.
        auto made = std::make_unique<CHeadlessListControl>(visible * kBookRowHeight);
        // The raw pointer has to be taken before the move below empties made.
        control = made.get();
        list.AttachControl(std::move(made), kBookRowHeight);
        controller = std::make_unique<CBookManagementController>(&panel, &list, shelf.get(), &input, &user);
        controller->SetViewKind(VIEW_KIND_CATEGORY);
    }
    // Indexes follow the order of AddBook: 0 is a1, 1 is a2, 2 is b1 and 3 is o1.
    tag_MgrContentsTbl* Record(int index) { return CFakeShelf::GetRecordAt(*shelf, index); }
    // A point on the row at an index, as the list shows it now.
    POINT RowPoint(int index, int dx = 0, int dy = 0)
    {
        // The point lies 10 below the row's top edge and counts from the top visible row: with top
        // index 1, row 3 gives y = 2 * kBookRowHeight + 10. Rows above the top get a negative y.
        // Take the point anew after anything that scrolls, inserts or removes rows.
        return {50 + dx, (index - list.GetTopIndex()) * kBookRowHeight + 10 + dy};
    }
    // The range is half open: (2, 5) gives rows 2, 3 and 4, which are A, B and C in the default
    // list. last must not exceed the row count.
    std::vector<std::string> RowNames(int first, int last)
    {
        const std::vector<std::string> rows = RowNames();
        return std::vector<std::string>(rows.begin() + first, rows.begin() + last);
    }
    // A press and a release at the same point, so no drag can start. Ctrl and Shift are not in the
    // mouse flags here; they come from input.
    void Click(int index)
    {
        controller->OnLButtonDown(MK_LBUTTON, RowPoint(index));
        controller->OnLButtonUp(0, RowPoint(index));
    }
    // Gives -1 for a missing row. Callers look the row up again each time, because expanding,
    // moving and deleting shift the indexes.
    int Find(const char* name) { return FindCategoryRow(list, name); }
    int FindBook(const char16_t* title) { return FindBookRow(list, title); }
    // A category's books by title, in the category's order.
    std::vector<std::string> BooksOf(WORD id)
    {
        std::vector<std::string> titles;
        // Reads the shelf's own category and not the list rows, so it shows what was really
        // changed. The id must exist, as the result is used without a null check.
        const CUserTag* tag = shelf->GetCategory(id);
        for (int i = 0; i < tag->GetBookCount(); ++i)
            titles.push_back(std::string(CString(tag->GetBook(i)->title).GetString()));
        return titles;
    }
    std::vector<std::string> CategoryNames()
    {
        std::vector<std::string> names;
        // Starts at 1 because category 0 is Others, which is not a user category and keeps its
        // place.
        for (int i = 1; i < shelf->GetCategoryCount(); ++i)
            names.push_back(shelf->GetCategory(static_cast<WORD>(i))->GetName().GetString());
        return names;
    }
    std::vector<std::string> RowNames()
    {
        // Book rows get two leading spaces, so a category and a book of the same name stay apart.
        // An item of another type adds no entry, and positions after it would no longer match list
        // indexes.
        std::vector<std::string> rows;
        for (int i = 0; i < list.GetCount(); ++i) {
            if (auto* tag = dynamic_cast<CTagItem*>(list.GetItem(i)))
                rows.push_back(tag->GetTag() ? tag->GetTag()->GetName().GetString() : "(none)");
            else if (auto* book = dynamic_cast<CBookItem*>(list.GetItem(i)))
                rows.push_back("  " + std::string(CString(book->GetTitle()).GetString()));
        }
        return rows;
    }
};

// The starting order the other tests build on: two group rows, then the user categories from row
// 2, then Others. C has a row although it is empty.
TEST_F(ModesFixture, CategoryViewRows)
{
    Make();
    EXPECT_EQ((std::vector<std::string>{"New", "Recently Read", "A", "B", "C", "Others"}), RowNames());
}

// The distance is compared squared: 2*2 + 2*2 = 8 is too short, while 3*3 + 0 = 9 is just enough,
// in either direction. The last two cases go well past it and still start nothing, one for the
// running mode, the other because the pointer is already on a row that the press did not select.
TEST_F(ModesFixture, DragStartsAtASquaredDistanceOfNine)
{
    struct Case {
        const char* name;
        int dx, dy;
        int mode;
        bool fromUnselected;
        bool drags;
    };
    const Case cases[] = {
        {"2,2 is 8", 2, 2, LIST_MODE_NONE, false, false},
        {"3,0 is 9", 3, 0, LIST_MODE_NONE, false, true},
        {"0,-3 is 9", 0, -3, LIST_MODE_NONE, false, true},
        {"in copy mode", 5, 5, LIST_MODE_COPY, false, false},
        {"onto an unselected row", 0, kBookRowHeight, LIST_MODE_NONE, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shelf.reset();
        Make();
        const int a = Find("A");
        controller->OnLButtonDown(MK_LBUTTON, RowPoint(a));
        if (c.mode != LIST_MODE_NONE) {
            // The mode starts after the press, so the move that follows has a pressed button
            // behind it and it is the mode that prevents the drag.
            ASSERT_TRUE(controller->BeginListMode(c.mode));
        }
        controller->OnMouseMove(MK_LBUTTON, RowPoint(a, c.dx, c.dy));
        EXPECT_EQ(c.drags, controller->IsDragging() == TRUE);
        // Esc ends a drag that did start and is harmless where none did.
        controller->OnKeyDown(VK_ESCAPE, 1, 0);
        EXPECT_FALSE(controller->IsDragging());
    }
}

// The pointer moves 10, far past the threshold of 3, so it is the history view that refuses the
// drag.
TEST_F(ModesFixture, NoDragInTheBookmarkHistory)
{
    TestFolder folder;
    CFakeBookmarkHistory history(folder.Path());
    Make();
    // Needs a record from the shelf, so Make has to come first; the entry has to be in before the
    // view is shown for its row to appear.
    history.AddEntry(*Record(0), u"memo");
    controller->ShowBookmarkHistory();
    ASSERT_EQ(1, list.GetCount());
    controller->OnLButtonDown(MK_LBUTTON, RowPoint(0));
    controller->OnMouseMove(MK_LBUTTON, RowPoint(0, 10, 0));
    EXPECT_FALSE(controller->IsDragging());
}

// Reclassify and rearrange finish when the button is released. Copy and move outlast a release and
// end at the next press, whether it hits a row of this list or nothing at all.
TEST_F(ModesFixture, ModesEndOnEscFocusLossReleaseAndClicks)
{
    enum Event { ESC, KILL_FOCUS, RELEASE, CLICK_OWN_ROW, CLICK_OUTSIDE };
    struct Case {
        int mode;
        Event event;
        int modeAfter;
    };
    const Case cases[] = {
        {LIST_MODE_RECLASSIFY, ESC, LIST_MODE_NONE},     {LIST_MODE_REARRANGE, ESC, LIST_MODE_NONE},
        {LIST_MODE_COPY, ESC, LIST_MODE_NONE},           {LIST_MODE_MOVE, KILL_FOCUS, LIST_MODE_NONE},
        {LIST_MODE_RECLASSIFY, RELEASE, LIST_MODE_NONE}, {LIST_MODE_REARRANGE, RELEASE, LIST_MODE_NONE},
        {LIST_MODE_COPY, RELEASE, LIST_MODE_COPY},       {LIST_MODE_MOVE, RELEASE, LIST_MODE_MOVE},
        {LIST_MODE_COPY, CLICK_OWN_ROW, LIST_MODE_NONE}, {LIST_MODE_MOVE, CLICK_OUTSIDE, LIST_MODE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " event " << c.event);
        shelf.reset();
        Make();
        // Gives the mode a selected row to work on. The events below then aim at A, a different
        // row.
        Click(Find("B"));
        ASSERT_TRUE(controller->BeginListMode(c.mode));
        EXPECT_TRUE(input.captured);
        switch (c.event) {
        case ESC:
            controller->OnKeyDown(VK_ESCAPE, 1, 0);
            break;
        case KILL_FOCUS:
            controller->OnKillFocus(nullptr);
            break;
        case RELEASE:
            controller->OnLButtonUp(0, RowPoint(Find("A")));
            break;
        case CLICK_OWN_ROW:
            controller->OnLButtonDown(MK_LBUTTON, RowPoint(Find("A")));
            break;
        case CLICK_OUTSIDE:
            // Above the first row, and panel.target is null, so the press finds neither a row nor
            // another list.
            controller->OnLButtonDown(MK_LBUTTON, POINT{50, -40});
            break;
        }
        EXPECT_EQ(c.modeAfter, controller->GetListMode());
        // Mode and mouse capture go together: a mode that is still on must keep the capture, and
        // one that ended must have given it back.
        EXPECT_EQ(c.modeAfter != LIST_MODE_NONE, input.captured == TRUE);
    }
}

TEST_F(ModesFixture, MoveModeMarksTheSelectedRowsAndNeedsADeletableShelf)
{
    Make();
    Click(Find("B"));
    ASSERT_TRUE(controller->BeginListMode(LIST_MODE_MOVE));
    EXPECT_EQ(ITEM_MARK_MOVING, list.GetItem(Find("B"))->GetMark());
    controller->EndListMode();
    EXPECT_EQ(ITEM_MARK_NONE, list.GetItem(Find("B"))->GetMark());

    // The fake's storage state can be changed after the shelf was made, and the next permission
    // check sees it. B is still selected, so the refusal comes from the storage.
    fake.StorageControl().writeState = STORAGE_CARD_READ_ONLY;
    EXPECT_FALSE(controller->BeginListMode(LIST_MODE_MOVE));
    EXPECT_EQ(LIST_MODE_NONE, controller->GetListMode());
    ASSERT_EQ(1u, user.messages.size());
    EXPECT_EQ(BookListText::kDeleteReadOnly, user.messages[0].first);
}

TEST_F(ModesFixture, LeftDragOfABookOntoAnotherCategoryMovesItThere)
{
    Make();
    controller->ExpandCategoryRow(Find("A"));
    const int a1 = FindBook(u"a1");
    controller->OnLButtonDown(MK_LBUTTON, RowPoint(a1));
    // This short move, 5*5 = 25 against 9, starts the drag while still on the pressed row. Going
    // straight to B would start none.
    controller->OnMouseMove(MK_LBUTTON, RowPoint(a1, 0, 5));
    ASSERT_TRUE(controller->IsDragging());
    controller->OnMouseMove(MK_LBUTTON, RowPoint(Find("B")));
    EXPECT_EQ(ITEM_MARK_DROP, list.GetItem(Find("B"))->GetMark());
    controller->OnLButtonUp(0, RowPoint(Find("B")));
    EXPECT_EQ((std::vector<std::string>{"a2"}), BooksOf(1));
    // The moved book goes to the end of its new category, behind b1.
    EXPECT_EQ((std::vector<std::string>{"b1", "a1"}), BooksOf(2));
    // The record's own id has to agree with the category lists, so both sides of the move are
    // checked.
    EXPECT_EQ(2, Record(0)->categoryId);
    // One drop touches two categories and a record, yet each table is written once.
    EXPECT_EQ(1, fake.StorageControl().bookTableSaves);
    EXPECT_EQ(1, fake.StorageControl().categoryTableSaves);
    EXPECT_EQ(-1, FindBook(u"a1")); // its row left the expanded A
}

TEST_F(ModesFixture, LeftDragOntoABookOfItsCategoryInsertsItInFront)
{
    fake.AddCategory(u"A");
    fake.AddBook(Book(u"x1", 1));
    fake.AddBook(Book(u"x2", 1));
    fake.AddBook(Book(u"x3", 1));
    fake.AddBook(Book(u"y1", 0));
    shelf = fake.MakeShelf();
    // The shelf is set already, so Make adds none of its default books and wraps this one.
    Make();
    controller->ExpandCategoryRow(Find("A"));
    const int x3 = FindBook(u"x3");
    controller->OnLButtonDown(MK_LBUTTON, RowPoint(x3));
    controller->OnMouseMove(MK_LBUTTON, RowPoint(x3, 4, 0));
    controller->OnMouseMove(MK_LBUTTON, RowPoint(FindBook(u"x1")));
    // A book row of the dragged book's own category takes the insert mark and means a new
    // position; a category row takes the drop mark and means a new category.
    EXPECT_EQ(ITEM_MARK_INSERT, list.GetItem(FindBook(u"x1"))->GetMark());
    controller->OnLButtonUp(0, RowPoint(FindBook(u"x1")));
    EXPECT_EQ((std::vector<std::string>{"x3", "x1", "x2"}), BooksOf(1));
    EXPECT_EQ((std::vector<std::string>{"A", "  x3", "  x1", "  x2"}), RowNames(2, 6));
    // The selection follows the book to its new row and does not stay at the old index.
    EXPECT_TRUE(list.IsItemSelected(FindBook(u"x3")));
}

// The three steps build on each other. Books end up behind those already in the target, and the
// number of saves follows the calls, not the books.
TEST_F(ModesFixture, ReclassifyingCategoriesAndGroupRows)
{
    Make();
    // Category rows: all of A's books go to B; A stays, empty.
    Click(Find("A"));
    // The argument is the target's row index, not a category id; what moves is the selection.
    controller->ReclassifyBooks(Find("B"));
    EXPECT_EQ((std::vector<std::string>{}), BooksOf(1));
    EXPECT_EQ((std::vector<std::string>{"b1", "a1", "a2"}), BooksOf(2));
    // The last book of Others: its row goes.
    Click(Find("Others"));
    controller->ReclassifyBooks(Find("C"));
    EXPECT_EQ((std::vector<std::string>{"o1"}), BooksOf(3));
    // Others has a row while it holds books, so it goes with o1, whereas the emptied A kept its
    // row.
    EXPECT_EQ(-1, Find("Others"));
    // A group row: Recently Read hands its one book over.
    Click(Find("Recently Read"));
    controller->ReclassifyBooks(Find("A"));
    EXPECT_EQ(1u, BooksOf(1).size());
    // Four books moved in three calls, two of them in the first, which makes three saves.
    EXPECT_EQ(3, fake.StorageControl().bookTableSaves);
}

TEST_F(ModesFixture, ReclassifyModeClickPutsTheSelectedBooksIntoTheClickedCategory)
{
    Make();
    controller->ExpandCategoryRow(Find("B"));
    Click(FindBook(u"b1"));
    // The command starts the mode and opens the category list; nothing moves until a category is
    // clicked.
    ASSERT_TRUE(controller->OnCommand(ID_BOOK_RECLASSIFY));
    EXPECT_EQ(1, panel.categoryListsOpened);
    // The pointer marks the category under it.
    controller->OnMouseMove(0, RowPoint(Find("C")));
    EXPECT_EQ(ITEM_MARK_DROP, list.GetItem(Find("C"))->GetMark());
    // During the mode a press names the target and does not change the selection, so b1 is still
    // what gets moved.
    controller->OnLButtonDown(MK_LBUTTON, RowPoint(Find("C")));
    controller->OnLButtonUp(0, RowPoint(Find("C")));
    EXPECT_EQ(LIST_MODE_NONE, controller->GetListMode());
    EXPECT_EQ((std::vector<std::string>{"b1"}), BooksOf(3));
}

// The arrow keys move the selected row in the list, and Enter writes the order to the shelf. For C
// moved up twice the order runs A C B, then C A B. For A moved down three times the third step has
// no effect, since Others is next.
TEST_F(ModesFixture, RearrangeMovesRowsByTheNeighbourRulesAndCommits)
{
    Make();
    struct Case {
        const char* start;
        std::vector<BOOL> moves; // TRUE down
        std::vector<std::string> categories;
    };
    const Case cases[] = {
        {"A", {TRUE}, {"B", "A", "C"}},
        {"A", {TRUE, TRUE, TRUE}, {"B", "C", "A"}}, // never past Others
        {"C", {FALSE, FALSE}, {"C", "A", "B"}},
        {"A", {FALSE}, {"A", "B", "C"}}, // Recently Read is no user category
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        shelf.reset();
        // The previous case saved its order, so the fake is replaced as well; the shelf made from
        // it is dropped first.
        fake = CFakeShelf();
        Make();
        Click(Find(c.start));
        ASSERT_TRUE(controller->OnCommand(ID_REARRANGE));
        for (BOOL down : c.moves)
            controller->OnKeyDown(down ? VK_DOWN : VK_UP, 1, 0);
        controller->OnKeyDown(VK_RETURN, 1, 0);
        EXPECT_EQ(LIST_MODE_NONE, controller->GetListMode());
        EXPECT_EQ(c.categories, CategoryNames());
        // The rows moved during the mode and the shelf changed on Enter, so both are checked to
        // agree.
        EXPECT_EQ(c.categories, RowNames(2, 5));
    }
}

TEST_F(ModesFixture, EscAfterRearrangingGivesTheRowsBackTheShelfsOrder)
{
    Make();
    Click(Find("A"));
    ASSERT_TRUE(controller->BeginListMode(LIST_MODE_REARRANGE));
    controller->OnKeyDown(VK_DOWN, 1, 0);
    // Shows that the row did move before Esc; otherwise the restored order below would prove
    // nothing.
    EXPECT_EQ(Find("A"), Find("B") + 1);
    controller->OnKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_EQ((std::vector<std::string>{"New", "Recently Read", "A", "B", "C", "Others"}), RowNames());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), CategoryNames());
    // The caret goes back with A and does not stay on the row where A had been moved.
    EXPECT_EQ(Find("A"), controller->GetCaretIndex());
}

// The selected rows are put in front of the target in their present order. Others as the target
// therefore means the end of the user categories: A and B in front of Others give C, A, B.
TEST_F(ModesFixture, RearrangeClickMovesTheSelectionInFrontOfTheClickedRow)
{
    struct Case {
        std::vector<const char*> selected;
        const char* target;
        std::vector<std::string> categories;
    };
    const Case cases[] = {
        {{"C"}, "A", {"C", "A", "B"}},
        {{"A"}, "Others", {"B", "C", "A"}},
        {{"A", "B"}, "Others", {"C", "A", "B"}},
        {{"B"}, "B", {"A", "B", "C"}}, // the target itself goes in front of the next: no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        shelf.reset();
        fake = CFakeShelf();
        Make();
        Click(Find(c.selected[0]));
        // With Ctrl held each further click adds to the selection; without it the selection would
        // shrink to the last row clicked.
        input.control = TRUE;
        for (size_t i = 1; i < c.selected.size(); ++i)
            Click(Find(c.selected[i]));
        // Let go before the mode starts, so the target click is a plain one.
        input.control = FALSE;
        ASSERT_TRUE(controller->BeginListMode(LIST_MODE_REARRANGE));
        controller->OnLButtonDown(MK_LBUTTON, RowPoint(Find(c.target)));
        controller->OnLButtonUp(0, RowPoint(Find(c.target)));
        EXPECT_EQ(c.categories, CategoryNames());
        EXPECT_EQ(c.categories, RowNames(2, 5));
    }
}

TEST_F(ModesFixture, RearrangeStoppingAtTheLastCategoryStillSavesWhatMoved)
{
    Make();
    Click(Find("A"));
    input.control = TRUE;
    Click(Find("C"));
    input.control = FALSE;
    // Called directly, without the mode or a click. The target is itself part of the selection
    // here.
    controller->RearrangeItems(Find("C"));
    // A went in front of C; C, the target itself, would go to the end where it already is, which
    // stops the run: A's move is saved all the same.
    EXPECT_EQ((std::vector<std::string>{"B", "A", "C"}), CategoryNames());
    EXPECT_EQ((std::vector<std::string>{"B", "A", "C"}), RowNames(2, 5));
    EXPECT_EQ(1, fake.StorageControl().categoryTableSaves);
}

TEST_F(ModesFixture, CategoryNamesRefusedAndAccepted)
{
    Make();
    Click(Find("A"));
    struct Case {
        const char* name;
        bool accepted;
    };
    // The group names and Others are taken although they are no user categories. A is accepted
    // because it is the selected category's own name, and "b" because the comparison with B minds
    // the case.
    const Case cases[] = {{"New", false}, {"Recently Read", false}, {"Others", false}, {"B", false}, {"A", true},
                          {"b", true},    {"Novels", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        EXPECT_EQ(c.accepted, controller->ValidateText(CString(c.name)) == TRUE);
        EXPECT_EQ(c.accepted ? 0u : 1u, user.messages.size());
        if (!c.accepted) {
            EXPECT_EQ(BookListText::kNameExists, user.messages[0].first);
        }
    }
    // The text goes to the clicked A, although RenameCategory was not called before.
    controller->OnEditFinished(CString("Novels"));
    EXPECT_EQ((std::vector<std::string>{"Novels", "B", "C"}), CategoryNames());
    EXPECT_EQ(1, panel.categoryRefreshes);
}

// A new category exists on the shelf from the start, with an empty name, while its name is being
// typed. Finishing with empty text takes it away again, and the shelf and the rows are as before.
TEST_F(ModesFixture, CreatingOnOthersAppendsAndEscRemovesItAgain)
{
    Make();
    Click(Find("Others"));
    controller->OnCommand(ID_CATEGORY_NEW);
    EXPECT_TRUE(controller->IsRenaming());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", ""}), CategoryNames());
    // The new row sits directly above Others and takes the caret, so that the typed name applies
    // to it.
    EXPECT_EQ(Find("Others") - 1, controller->GetCaretIndex());
    controller->OnEditFinished(CString()); // Esc
    EXPECT_FALSE(controller->IsRenaming());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), CategoryNames());
    EXPECT_EQ((std::vector<std::string>{"New", "Recently Read", "A", "B", "C", "Others"}), RowNames());
}

TEST_F(ModesFixture, CreatingBeyondAHundredUserCategoriesIsRefused)
{
    // The names are "c", the units digit and then the tens digit: 42 gives c24. They stay distinct
    // for all the indexes up to 99.
    for (int i = 0; i < kMaxUserCategories; ++i)
        fake.AddCategory(u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                         std::u16string(1, static_cast<char16_t>(u'0' + i / 10)));
    fake.AddBook(Book(u"z", 1));
    shelf = fake.MakeShelf();
    Make();
    // The first row after the two group rows, a user category.
    Click(2);
    controller->OnCommand(ID_CATEGORY_NEW);
    ASSERT_EQ(1u, user.messages.size());
    // Passes when the text contains 100, with or without brackets. With "(100)" the value compared
    // is 0; otherwise it is the position of "100", or npos if that is missing too, which fails.
    EXPECT_NE(std::string::npos,
              user.messages[0].first.find("(100)") == std::string::npos ? user.messages[0].first.find("100") : 0);
    EXPECT_NE(std::string::npos, user.messages[0].first.find("不要のユーザー分類を削除してから作成してください。"));
    EXPECT_EQ(MB_ICONEXCLAMATION, user.messages[0].second);
    // The extra one is Others at index 0. The count is unchanged, so the refusal came before
    // anything was added.
    EXPECT_EQ(kMaxUserCategories + 1, shelf->GetCategoryCount());
    EXPECT_FALSE(controller->IsRenaming());
}

// One storage state is put to three questions: deleting, transferring to the shelf and editing
// categories. A read-only card refuses all three; a storage that is not writable refuses the first
// two but lets categories be edited.
TEST_F(ModesFixture, PermissionMessagesByStatus)
{
    Make();
    struct Case {
        int writeState;
        const char* deleteText;
        UINT deleteIcon;
        // Null means that editing is allowed and no message is expected; deleteText works the same
        // way.
        const char* editText;
    };
    const Case cases[] = {
        {STORAGE_OK, nullptr, 0, nullptr},
        {STORAGE_CARD_READ_ONLY, BookListText::kDeleteReadOnly, MB_ICONEXCLAMATION, BookListText::kEditReadOnly},
        {STORAGE_NOT_WRITABLE, BookListText::kDeleteFailed, MB_ICONSTOP, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeState);
        fake.StorageControl().writeState = c.writeState;
        user.messages.clear();
        EXPECT_EQ(c.deleteText == nullptr, controller->CanDeleteFromShelf() == TRUE);
        if (c.deleteText) {
            ASSERT_EQ(1u, user.messages.size());
            EXPECT_EQ(c.deleteText, user.messages[0].first);
            EXPECT_EQ(c.deleteIcon, user.messages[0].second);
        }
        user.messages.clear();
        // Transfer gives the same verdict as delete in each state, so deleteText decides here too;
        // just the wording differs.
        EXPECT_EQ(c.deleteText == nullptr, controller->CanTransferTo(shelf.get()) == TRUE);
        if (c.deleteText) {
            EXPECT_EQ(c.writeState == STORAGE_CARD_READ_ONLY ? BookListText::kTransferReadOnly
                                                             : BookListText::kTransferFailed,
                      user.messages[0].first);
        }
        user.messages.clear();
        EXPECT_EQ(c.editText == nullptr, controller->CanEditCategories() == TRUE);
        if (c.editText) {
            EXPECT_EQ(c.editText, user.messages[0].first);
        }
    }
    fake.StorageControl().writeState = STORAGE_CARD_READ_ONLY;
    user.messages.clear();
    // A refresh is refused on a read-only card before any operation is started.
    controller->RefreshShelf();
    EXPECT_EQ(BookListText::kRefreshReadOnly, user.messages.at(0).first);
    EXPECT_TRUE(user.operations.empty());
}

// The row and the panel decide what is asked. A category in the main panel goes through the choice
// dialog first; book rows, group rows and the sub panel go straight to the confirmation. The
// choice then picks the confirmation text and the operation code, and an empty category needs no
// operation.
TEST_F(ModesFixture, DeleteKeyDispatchAndTheChoicesOf162)
{
    Make();
    struct Case {
        const char* name;
        // Runs after Make has rebuilt the list. The lambdas capture the fixture by reference and
        // look up the rows when called, so they see the new controller and rows.
        std::function<void()> select;
        BOOL main;
        int chosen;
        std::vector<UINT> confirmations;
        std::vector<int> operations;
        std::vector<BOOL> enables; // empty: no dialog 162
    };
    const Case cases[] = {
        {"book row",
         [&] {
             controller->ExpandCategoryRow(Find("A"));
             Click(FindBook(u"a1"));
         },
         TRUE,
         0,
         {IDD_REMOVE_BOOK_CONFIRM},
         {0},
         {}},
        {"New group", [&] { Click(Find("New")); }, TRUE, 0, {IDD_REMOVE_BOOKS_IN_TAG_CONFIRM}, {2}, {}},
        {"category in the sub panel", [&] { Click(Find("A")); }, FALSE, 0, {IDD_REMOVE_BOOKS_IN_TAG_CONFIRM}, {2}, {}},
        {"empty category, one row",
         [&] { Click(Find("C")); },
         TRUE,
         0,
         {IDD_REMOVE_TAG_CONFIRM},
         {},
         {TRUE, FALSE, FALSE}},
        {"category with books, choice 1",
         [&] { Click(Find("A")); },
         TRUE,
         1,
         {IDD_REMOVE_BOOKS_IN_TAG_CONFIRM},
         {2},
         {TRUE, TRUE, TRUE}},
        {"category with books, choice 2",
         [&] { Click(Find("A")); },
         TRUE,
         2,
         {IDD_REMOVE_TAG_WITH_BOOKS_CONFIRM},
         {1},
         {TRUE, TRUE, TRUE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shelf.reset();
        fake = CFakeShelf();
        // Assigned in place, so the address handed to the controllers stays the same while the
        // logs and answers start afresh.
        user = CFakeUser();
        Make();
        // The panel is not rebuilt between cases, so FALSE from the sub panel case would otherwise
        // carry over.
        panel.main = c.main;
        user.chosen = c.chosen;
        c.select();
        controller->OnKeyDown(VK_DELETE, 1, 0);
        EXPECT_EQ(c.confirmations, user.confirmations);
        EXPECT_EQ(c.operations, user.operations);
        EXPECT_EQ(c.enables, user.choiceEnables);
    }
}

// Runs with the default answers: choice 0, which keeps the books, and Yes.
TEST_F(ModesFixture, DeleteCategoryKeepingBooksSendsThemToOthers)
{
    Make();
    Click(Find("A"));
    controller->OnCommand(ID_CATEGORY_DELETE);
    EXPECT_EQ((std::vector<std::string>{"B", "C"}), CategoryNames());
    // The freed books go behind o1 in the order they had in A.
    EXPECT_EQ((std::vector<std::string>{"o1", "a1", "a2"}), BooksOf(0));
    EXPECT_EQ(-1, Find("A"));
    EXPECT_EQ(1, panel.categoryRefreshes);

    // No: nothing changes.
    user.confirmAnswer = IDNO;
    Click(Find("B"));
    // The choice dialog still says OK and the confirmation says No, so a No at the second step is
    // enough to stop the deletion.
    controller->OnCommand(ID_CATEGORY_DELETE);
    EXPECT_EQ((std::vector<std::string>{"B", "C"}), CategoryNames());
}

// An edit writes one or two tables, but the user gets one message for it. The cases share one
// shelf and run in order, so each must pick rows that the earlier ones left: A is renamed and B
// deleted before C and Others are used.
TEST_F(ModesFixture, AFailingSaveIsReported)
{
    Make();
    // Stays set for the whole test, so every save in the cases below fails.
    fake.StorageControl().saveResult = STORAGE_FAILED;
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"rename",
         [&] {
             Click(Find("A"));
             controller->RenameCategory();
             controller->OnEditFinished(CString("Z"));
         }},
        {"delete keeping books",
         [&] {
             Click(Find("B"));
             controller->DeleteCategoryKeepBooks();
         }},
        {"commit rearrange",
         [&] {
             Click(Find("C"));
             controller->BeginListMode(LIST_MODE_REARRANGE);
             controller->OnKeyDown(VK_UP, 1, 0);
             controller->OnKeyDown(VK_RETURN, 1, 0);
         }},
        {"reclassify",
         [&] {
             Click(Find("Others"));
             controller->ReclassifyBooks(Find("C"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        c.edit();
        ASSERT_EQ(1u, user.messages.size());
        EXPECT_EQ(BookListText::kSaveFailed, user.messages[0].first);
        EXPECT_EQ(MB_ICONEXCLAMATION, user.messages[0].second);
    }
}

TEST_F(ModesFixture, AssigningACategoryGoneFromTheShelfDoesNothing)
{
    Make();
    CListBoxEx categoryList;
    categoryList.AttachControl(std::make_unique<CHeadlessListControl>(10 * kBookRowHeight), kBookRowHeight);
    CFakePanel subPanel;
    // Input and user are left to their defaults, since this controller just supplies the category
    // rows.
    CBookManagementController categories(&subPanel, &categoryList, shelf.get());
    categories.ShowCategoryList();
    categories.SetBookListFlag(0);
    ASSERT_EQ(3, categoryList.GetCount()); // A, B, C
    // This view has plain book rows from index 0, so the first row can be clicked without
    // expanding anything and the cast to CBookItem holds.
    controller->SetViewKind(VIEW_KIND_SIZE);
    Click(0);
    const tag_MgrContentsTbl* moved = static_cast<CBookItem*>(list.GetItem(0))->GetRecord();
    // C is deleted meanwhile: its copied row stays in the other list.
    shelf->DeleteCategory(shelf->GetCategory(3));
    // RowPoint counts from this fixture's list, but the point is used on the other one. That works
    // because both are scrolled to the top and have the same row height. Row 2 is the stale C.
    controller->AssignCategoryFromList(&categories, RowPoint(2));
    EXPECT_NE(3, moved->categoryId);
    EXPECT_EQ(0, fake.StorageControl().bookTableSaves);
    // B still is there.
    controller->AssignCategoryFromList(&categories, RowPoint(1));
    // B keeps id 2, as the deleted category came after it.
    EXPECT_EQ(2, moved->categoryId);
    EXPECT_EQ(1, fake.StorageControl().bookTableSaves);
}

TEST_F(ModesFixture, PagingAndShiftOverAnExpandedCategory)
{
    // The names run from pA through the 30 characters starting at A, the last few being
    // punctuation. All go to Others, which gives it far more books than the five visible rows.
    for (int i = 0; i < 30; ++i)
        fake.AddBook(Book(u"p" + std::u16string(1, static_cast<char16_t>(u'A' + i)), 0));
    fake.AddCategory(u"A");
    fake.AddCategory(u"B");
    fake.AddBook(Book(u"a1", 1));
    fake.AddBook(Book(u"b1", 2));
    shelf = fake.MakeShelf();
    Make(5);
    // Shift+Down from an expanded category goes past its books to the next category.
    Click(Find("A"));
    controller->ExpandCategoryRow(Find("A"));
    Click(Find("A"));
    input.shift = TRUE;
    // The key event is sent in addition to the flag, since the controller handles the key going
    // down and also asks for its state.
    controller->OnKeyDown(VK_SHIFT, 1, 0);
    controller->OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(Find("B"), controller->GetCaretIndex());
    EXPECT_TRUE(list.IsItemSelected(Find("A")));
    // The book lies between the two categories in the list, yet the extended selection leaves it
    // out.
    EXPECT_FALSE(list.IsItemSelected(FindBook(u"a1")));
    controller->OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(Find("A"), controller->GetCaretIndex());
    input.shift = FALSE;
    controller->OnKeyUp(VK_SHIFT, 1, 0);

    // Page Down with Ctrl moves the keyboard target to the new page's top row.
    controller->CollapseCategoryRow(Find("A"));
    // From the top, the rows New, Recently Read, A, B and Others are 0 to 4 and just fill the five
    // visible ones, so Others can be clicked.
    list.ScrollTo(0);
    Click(Find("Others"));
    controller->ExpandCategoryRow(Find("Others"));
    Click(Find("Others") + 1);
    input.control = TRUE;
    controller->OnKeyDown(VK_CONTROL, 1, 0);
    const int mark = controller->GetMarkIndex();
    controller->OnKeyDown(VK_NEXT, 1, 0);
    // With Ctrl it is the dashed mark that moves; releasing Ctrl takes the mark away again.
    EXPECT_EQ(list.GetTopIndex(), controller->GetMarkIndex());
    EXPECT_NE(mark, controller->GetMarkIndex());
    EXPECT_EQ(ITEM_MARK_DASHED, list.GetItem(controller->GetMarkIndex())->GetMark());
    input.control = FALSE;
    controller->OnKeyUp(VK_CONTROL, 1, 0);
    EXPECT_EQ(-1, controller->GetMarkIndex());

    // Page Down with Shift extends the selection to the new page's top row.
    const int caret = controller->GetCaretIndex();
    input.shift = TRUE;
    controller->OnKeyDown(VK_SHIFT, 1, 0);
    controller->OnKeyDown(VK_NEXT, 1, 0);
    const int top = list.GetTopIndex();
    EXPECT_EQ(top, controller->GetCaretIndex());
    // Both ends count: the row the caret started from and the new top row are selected, and so is
    // every row between.
    for (int i = caret; i <= top; ++i)
        EXPECT_TRUE(list.IsItemSelected(i)) << i;
    input.shift = FALSE;
}

TEST_F(ModesFixture, EnterOpensOnlyInTheMainPanel)
{
    Make();
    controller->ExpandCategoryRow(Find("B"));
    Click(FindBook(u"b1"));
    // The same row and key are tried with both panel kinds, so the panel alone makes the
    // difference.
    panel.main = FALSE;
    controller->OnKeyDown(VK_RETURN, 1, 0);
    EXPECT_TRUE(user.opened.empty());
    panel.main = TRUE;
    controller->OnKeyDown(VK_RETURN, 1, 0);
    ASSERT_EQ(1u, user.opened.size());
    // Index 2 is b1, the third book added; the shelf has to be passed along with the record.
    EXPECT_EQ(Record(2), user.opened[0].first);
    EXPECT_EQ(shelf.get(), user.opened[0].second);
    // Enter on a category row toggles it.
    Click(Find("A"));
    controller->OnKeyDown(VK_RETURN, 1, 0);
    EXPECT_EQ(Find("A"), controller->GetExpandedIndex());
}

TEST_F(ModesFixture, NewScrapbookMessages)
{
    // The fake's shelf has no scrapbook: a shelf whose making fails with each result is what the
    // table needs, so the results are checked through the message table the command shows.
    Make();
    controller->ExpandCategoryRow(Find("A"));
    Click(FindBook(u"a1"));
    // Failure is reported twice: the return value is FALSE and the user sees one message.
    EXPECT_FALSE(controller->CreateNewScrapbook());
    ASSERT_EQ(1u, user.messages.size());
    EXPECT_EQ(MB_ICONEXCLAMATION, user.messages[0].second);
    // Not on a book row: nothing, and success.
    user.messages.clear();
    Click(Find("A"));
    EXPECT_TRUE(controller->CreateNewScrapbook());
    EXPECT_TRUE(user.messages.empty());
}

// The target shelf decides whether there is a menu at all; the source shelf decides whether moving
// is offered in it, as a move also deletes from the source.
TEST_F(ModesFixture, RightDragOntoAnotherListOffersTheDropMenu)
{
    Make();
    CFakeShelf otherFake;
    otherFake.AddBook(Book(u"q", 0));
    auto otherShelf = otherFake.MakeShelf();
    CListBoxEx otherList;
    otherList.AttachControl(std::make_unique<CHeadlessListControl>(), kBookRowHeight);
    CFakePanel otherPanel;
    // Has no user of its own; the refusal for its shelf is shown by the controller where the drag
    // began.
    CBookManagementController other(&otherPanel, &otherList, otherShelf.get());
    struct Case {
        int otherState, ownState;
        std::vector<BOOL> menus;
        const char* message;
    };
    const Case cases[] = {
        {STORAGE_OK, STORAGE_OK, {TRUE}, nullptr},
        {STORAGE_OK, STORAGE_CARD_READ_ONLY, {FALSE}, nullptr},
        {STORAGE_CARD_READ_ONLY, STORAGE_OK, {}, BookListText::kTransferReadOnly},
    };
    for (const Case& c : cases) {
        otherFake.StorageControl().writeState = c.otherState;
        fake.StorageControl().writeState = c.ownState;
        panel.dropMenus.clear();
        user.messages.clear();
        Click(Find("B"));
        controller->OnRButtonDown(MK_RBUTTON, RowPoint(Find("B")));
        // Exactly 3 to the side, 9 squared, the shortest move that starts a drag.
        controller->OnMouseMove(MK_RBUTTON, RowPoint(Find("B"), 3, 0));
        ASSERT_TRUE(controller->IsDragging());
        // Set after the drag has begun and cleared after the release, so the other list is under
        // the pointer for the drop alone.
        panel.target = &other;
        controller->OnRButtonUp(0, POINT{50, 2000}); // outside this list
        panel.target = nullptr;
        EXPECT_EQ(c.menus, panel.dropMenus);
        EXPECT_EQ(c.message ? 1u : 0u, user.messages.size());
        // The target is remembered even when the transfer was refused and after the pointer has
        // left, because the menu command arrives later and has to know where to go.
        EXPECT_EQ(&other, controller->GetPointedTarget());
    }
    // "Copy Here" runs the copy to the other list.
    fake.StorageControl().writeState = STORAGE_OK;
    // The last case left the other shelf read-only, which would refuse both commands.
    otherFake.StorageControl().writeState = STORAGE_OK;
    controller->OnCommand(ID_DROP_COPY);
    controller->OnCommand(ID_DROP_MOVE);
    EXPECT_EQ((std::vector<int>{4, 6}), user.operations);
}

TEST_F(ModesFixture, CopyModeClickOnAnotherListOffersTransferHere)
{
    Make();
    CListBoxEx otherList;
    otherList.AttachControl(std::make_unique<CHeadlessListControl>(), kBookRowHeight);
    CFakePanel otherPanel;
    // Both lists show the same shelf, so it is the other controller and not another shelf that
    // brings up the menu.
    CBookManagementController other(&otherPanel, &otherList, shelf.get());
    Click(Find("B"));
    input.control = TRUE;
    // The letter alone arrives as the key; Ctrl is read from the input, so the flag has to be set
    // around the call.
    controller->OnKeyDown('C', 1, 0);
    input.control = FALSE;
    EXPECT_EQ(LIST_MODE_COPY, controller->GetListMode());
    panel.target = &other;
    controller->OnLButtonDown(MK_LBUTTON, POINT{50, 2000});
    EXPECT_EQ((std::vector<UINT>{ID_DROP_COPY}), panel.transferMenus);
    // The mode is over as soon as the menu has been shown, without a release and before any entry
    // is chosen.
    EXPECT_EQ(LIST_MODE_NONE, controller->GetListMode());
}

} // namespace
