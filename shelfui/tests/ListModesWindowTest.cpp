// The list modes on the offscreen platform, in windowed lists driven by their controllers: a
// double click hands a book to the reader with its stored checksum, a left drag of a book onto
// another category moves it, and a drag over the sub panel's category list marks the category.
// With KVF_PICTURE_DIR set, the states are written there as list-mode-*.png.
#include "shelfui/BookListServices.h"
#include "shelfui/BookListWindowInput.h"
#include "shelfui/BookManagementController.h"
#include "shelfui/DragImageDrawing.h"
#include "shelfui/ListBoxEx.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/UserTag.h"

#include "platform/graphics/Bitmap.h"
#include "platform/window/Controls.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "platform/window/Wnd.h"

#include "tests/support/shelf/FakeShelf.h"

#include "ListRows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Read as seconds since 1970, this is noon on 15 March 2021 in the JST-9 zone that the fixture
// sets; Book() gives it to the books as their last reading.
constexpr DWORD kMarch2021 = 1615777200;

// Panels side by side: the main list and the category list, each finding the other.
class CPicturePanel : public CBookListPanel {
public:
    void RefreshBookCount() override {}
    void ShowCaretBook(tag_MgrContentsTbl*, CBookShelf*) override {}
    BOOL IsMainPanel() override { return main; }
    // The other controller is unknown until SetUp links the two, so a null link answers with no
    // target. The point is passed on unchanged; turning it into the other list's coordinates is
    // not done here.
    CPointedTarget* GetTargetAt(int x, int y) override { return other ? other->GetTargetAt(POINT{x, y}) : nullptr; }
    // Hands a drag over this panel's list to the other controller, which marks its own row.
    // Without this link the category list would show no drop mark while the main list's controller
    // runs the drag.
    void RouteDragOver(int x, int y) override
    {
        if (other)
            other->OnDragOver(POINT{x, y});
    }
    // Starts as the main panel, so the sub panel has to be switched to FALSE by hand.
    BOOL main = TRUE;
    // Not owned: it points at a controller held by the fixture.
    CBookManagementController* other = nullptr;
};

// Stands in for the user: it declines removals with IDNO and IDCANCEL, so nothing is deleted, and
// keeps what OpenBook was given for the test to compare.
class CRecordingUser : public CBookListUser {
public:
    void ShowMessage(const char* text, UINT) override { messages.push_back(text); }
    int ConfirmRemove(UINT, CBookShelf**) override { return IDNO; }
    int ChooseRemoveMethod(int*, BOOL, BOOL, BOOL) override { return IDCANCEL; }
    BOOL OpenBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark*) override
    {
        openedRecord = record;
        openedShelf = shelf;
        // Copied at the moment of the call, since the record can change afterwards. A later look
        // through openedRecord could not tell whether the checksum was there before the reader was
        // called.
        openedChecksum = record->checksum;
        return TRUE;
    }
    void RunShelfOperation(CBookManagementController*, int) override {}
    std::vector<std::string> messages;
    tag_MgrContentsTbl* openedRecord = nullptr;
    CBookShelf* openedShelf = nullptr;
    DWORD openedChecksum = 0;
};

// Makes a book without a file. The category is the number that GetCategory() takes in the tests,
// counted from 1 in the order of AddCategory; 0 names none of the three.
FakeBook Book(const std::u16string& title, WORD category)
{
    FakeBook book;
    book.title = title;
    book.titleReading = title;
    book.author = u"夏目漱石";
    book.lastRead = kMarch2021;
    book.categoryId = category;
    return book;
}

// Does nothing unless the picture folder is set. A failed capture fails the test, but the ASSERT
// leaves this function alone and the calling test runs on.
void Save(CListBoxEx& list, const char* name)
{
    if (const char* folder = std::getenv("KVF_PICTURE_DIR")) {
        auto picture = CaptureWindowPicture(list.GetWindow()->m_hWnd);
        ASSERT_NE(nullptr, picture);
        picture->SavePng(std::string(folder) + "/" + name);
    }
}

struct ListModesWindow : ::testing::Test {
    // Declared first, so it is built before the other members and destroyed after them.
    CScopedTimeZone zone{"JST-9"};
    CWnd frame;
    CFakeShelf fake;
    // Owns the shelf; both controllers hold the same raw pointer, so a move made through one list
    // changes the counts for both.
    std::unique_ptr<CBookShelf> shelf;
    CListBoxEx list;
    CListBoxEx categoryList;
    CPicturePanel panel;
    CPicturePanel subPanel;
    CBookListWindowInput input;
    CRecordingUser user;
    std::unique_ptr<CBookManagementController> controller;
    std::unique_ptr<CBookManagementController> categories;

    // The order matters: the fake is filled before the shelf is made from it, and the windows
    // exist before the controllers that work on their lists.
    void SetUp() override
    {
        CBookItem::LoadBookRowBitmaps();
        CBookmarkItem::LoadBookmarkRowBitmap();
        RegisterStandardControls();
        fake.AddCategory(u"小説");
        fake.AddCategory(u"随筆");
        fake.AddCategory(u"詩集");
        // The tests count on this spread: three books in category 1, one in category 2, none in
        // category 3 and one with category 0.
        fake.AddBook(Book(u"吾輩は猫である", 1));
        fake.AddBook(Book(u"坊っちゃん", 1));
        fake.AddBook(Book(u"草枕", 1));
        fake.AddBook(Book(u"硝子戸の中", 2));
        fake.AddBook(Book(u"道草", 0));
        shelf = fake.MakeShelf();
        ASSERT_TRUE(frame.CreateEx(0, WC_STATIC, u"本棚", WS_POPUP | WS_VISIBLE, 0, 0, 640, 300, nullptr, nullptr));
        ASSERT_TRUE(list.Create(WS_VISIBLE, CRect(0, 0, 400, 300), &frame, 117, kBookRowHeight, 0xFFFFFF));
        // Starts 20 pixels right of the main list, which ends at 400, so a point over this list
        // lies outside the main one.
        ASSERT_TRUE(categoryList.Create(WS_VISIBLE, CRect(420, 0, 640, 300), &frame, 118, kBookRowHeight, 0xFFFFFF));
        controller = std::make_unique<CBookManagementController>(&panel, &list, shelf.get(), &input, &user);
        categories = std::make_unique<CBookManagementController>(&subPanel, &categoryList, shelf.get(), &input, &user);
        subPanel.main = FALSE;
        // The links cross, each panel leading to the other panel's controller, and can be set once
        // both controllers exist.
        panel.other = categories.get();
        subPanel.other = controller.get();
        categories->SetBookListFlag(0);
        categories->ShowCategoryList();
        controller->SetViewKind(VIEW_KIND_CATEGORY);
        list.GetWindow()->SetFocus();
        PumpWindowEvents();
    }
    // Takes things down from the users to the used: a drag still running after a failed check is
    // ended first, then the controllers go, then the rows they worked on, and the parent window
    // last.
    void TearDown() override
    {
        controller->CancelDrag();
        controller.reset();
        categories.reset();
        list.ResetContent();
        categoryList.ResetContent();
        frame.DestroyWindow();
        PumpWindowEvents();
    }
    // A client point 12 pixels below the row's top. With the list scrolled to row 2, row 5 gives 3
    // * kBookRowHeight + 12. Meant for rows at or below the top one; a row above it gets a
    // negative y.
    POINT RowPoint(int index) { return {120, (index - list.GetTopIndex()) * kBookRowHeight + 12}; }
    // Look rows up again after the list changes, since expanding a category or moving a book
    // shifts the indices.
    int Find(const char* name) { return FindCategoryRow(list, name); }
    int FindBook(const char16_t* title) { return FindBookRow(list, title); }
    void Press(int index) { controller->OnLButtonDown(MK_LBUTTON, RowPoint(index)); }
};

TEST_F(ListModesWindow, DoubleClickHandsTheBookWithItsStoredChecksumToTheReader)
{
    // A book has a row once its category is expanded; before that FindBook would return -1.
    controller->ExpandCategoryRow(Find("小説"));
    const int row = FindBook(u"坊っちゃん");
    panel.main = TRUE;
    // Press, release, then double click: the order in which Windows reports a real double click.
    Press(row);
    controller->OnLButtonUp(0, RowPoint(row));
    controller->OnLButtonDblClk(MK_LBUTTON, RowPoint(row));
    tag_MgrContentsTbl* record = static_cast<CBookItem*>(list.GetItem(row))->GetRecord();
    EXPECT_EQ(record, user.openedRecord);
    EXPECT_EQ(shelf.get(), user.openedShelf);
    // The fake's books have no file: the checksum stored is that of a missing file, 0, and it
    // was stored in the record before the reader got it.
    EXPECT_EQ(record->checksum, user.openedChecksum);
}

TEST_F(ListModesWindow, PicturesOfTheModes)
{
    // Move mode: the selected rows plain.
    controller->ExpandCategoryRow(Find("小説"));
    Press(FindBook(u"吾輩は猫である"));
    controller->OnLButtonUp(0, RowPoint(FindBook(u"吾輩は猫である")));
    // Works on the selection that the click above made, so the click must come first.
    ASSERT_TRUE(controller->BeginListMode(LIST_MODE_MOVE));
    PumpWindowEvents();
    Save(list, "list-mode-move.png");
    // The states share one list, so this mode has to end before the next picture is set up.
    controller->EndListMode();

    // A Ctrl keyboard target: the dashed frame on the row below the caret.
    controller->OnKeyDown(VK_CONTROL, 1, 0);
    // The controller sets the mark when Ctrl goes down; -1 would mean that no row has it.
    const int mark = controller->GetMarkIndex();
    ASSERT_NE(-1, mark);
    // The marks are moved on the list directly, one row down, to get the picture. The added one is
    // cleared by hand again before Ctrl is released.
    list.SetItemMark(mark, ITEM_MARK_NONE);
    list.SetItemMark(mark + 1, ITEM_MARK_DASHED);
    PumpWindowEvents();
    Save(list, "list-mode-ctrl.png");
    list.SetItemMark(mark + 1, ITEM_MARK_NONE);
    controller->OnKeyUp(VK_CONTROL, 1, 0);

    // A left drag of a book onto a book of its category: the insertion bar.
    const int cat = FindBook(u"吾輩は猫である");
    POINT from = RowPoint(cat);
    controller->OnLButtonDown(MK_LBUTTON, from);
    // Three pixels of movement with the button held are enough to turn the press into a drag.
    controller->OnMouseMove(MK_LBUTTON, POINT{from.x + 3, from.y});
    ASSERT_TRUE(controller->IsDragging());
    ASSERT_NE(nullptr, controller->GetDragImage());
    controller->OnMouseMove(MK_LBUTTON, RowPoint(FindBook(u"草枕")));
    // The target is a book of the same category, so the row shows an insertion bar and not the
    // drop mark of a category.
    EXPECT_EQ(ITEM_MARK_INSERT, list.GetItem(FindBook(u"草枕"))->GetMark());
    PumpWindowEvents();
    Save(list, "list-mode-rearrange.png");
    // Over the category list: its row takes the drop mark.
    RECT rect;
    categoryList.GetWindow()->GetWindowRect(&rect);
    // One full row plus 12 pixels below the list's top falls in the second row, index 1, which is
    // category 2.
    const POINT over{rect.left + 60, rect.top + kBookRowHeight + 12};
    // The controller takes points in the main list's client coordinates even when the mouse is
    // elsewhere. Here x is about 420 + 60 = 480, beyond the list's width of 400, which sends the
    // drag to the other list.
    controller->OnMouseMove(MK_LBUTTON, input.ListScreenToClient(&list, over));
    EXPECT_EQ(ITEM_MARK_DROP, categoryList.GetItem(1)->GetMark());
    PumpWindowEvents();
    Save(categoryList, "list-mode-drag-over-categories.png");
    if (const char* folder = std::getenv("KVF_PICTURE_DIR")) {
        auto picture = CaptureWindowPicture(frame.m_hWnd);
        if (picture && controller->GetDragImage())
            picture->SavePng(std::string(folder) + "/list-mode-drag-frame.png");
    }
    // Released there: the book goes into that category.
    controller->OnLButtonUp(0, input.ListScreenToClient(&list, over));
    // One book went over: 3 - 1 = 2 here and 1 + 1 = 2 in the second category. Passing over the
    // other book earlier moved nothing, as the button was still down.
    EXPECT_EQ(2, shelf->GetCategory(1)->GetBookCount());
    EXPECT_EQ(2, shelf->GetCategory(2)->GetBookCount());
}

TEST_F(ListModesWindow, LeftDragOntoAnotherCategoryRowMovesTheBook)
{
    controller->ExpandCategoryRow(Find("小説"));
    const int row = FindBook(u"草枕");
    const POINT from = RowPoint(row);
    controller->OnLButtonDown(MK_LBUTTON, from);
    controller->OnMouseMove(MK_LBUTTON, POINT{from.x, from.y + 3});
    ASSERT_TRUE(controller->IsDragging());
    controller->OnMouseMove(MK_LBUTTON, RowPoint(Find("詩集")));
    EXPECT_EQ(ITEM_MARK_DROP, list.GetItem(Find("詩集"))->GetMark());
    PumpWindowEvents();
    Save(list, "list-mode-reclassify-drop.png");
    controller->OnLButtonUp(0, RowPoint(Find("詩集")));
    EXPECT_FALSE(controller->IsDragging());
    EXPECT_EQ(1, shelf->GetCategory(3)->GetBookCount());
    // The book left the expanded category, and its new one was not expanded, so no row shows it.
    EXPECT_EQ(-1, FindBook(u"草枕"));
}

TEST_F(ListModesWindow, ReclassifyModeMarksTheCategoryListRow)
{
    Press(Find("随筆"));
    controller->OnLButtonUp(0, RowPoint(Find("随筆")));
    ASSERT_TRUE(controller->BeginListMode(LIST_MODE_RECLASSIFY));
    RECT rect;
    categoryList.GetWindow()->GetWindowRect(&rect);
    const POINT over{rect.left + 60, rect.top + 12};
    // No button is held: in this mode plain movement marks the target, unlike a drag.
    controller->OnMouseMove(0, input.ListScreenToClient(&list, over));
    EXPECT_EQ(ITEM_MARK_DROP, categoryList.GetItem(0)->GetMark());
    PumpWindowEvents();
    Save(categoryList, "list-mode-reclassify-sub-panel.png");
    // A click there puts the category's book into the clicked one.
    controller->OnLButtonDown(MK_LBUTTON, input.ListScreenToClient(&list, over));
    // Checked before the release, so the press itself does the move: 3 + 1 = 4.
    EXPECT_EQ(4, shelf->GetCategory(1)->GetBookCount());
    controller->OnLButtonUp(0, input.ListScreenToClient(&list, over));
    EXPECT_EQ(LIST_MODE_NONE, controller->GetListMode());
}

} // namespace
