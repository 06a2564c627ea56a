// The list logic over the headless control: rows owned and deleted once, selection, scrolling,
// enumeration through the list's messages, and what an index outside the rows does.
#include "shelfui/ListBoxEx.h"
#include "shelfui/HeadlessListControl.h"
#include "shelfui/ListItem.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A row that counts its deletions.
class CCountedItem : public CListItem {
public:
    // The counter is the caller's and has to outlive the row, since the destructor writes through
    // it.
    explicit CCountedItem(int* deletions, int id = 0) : m_deletions(deletions), m_id(id) {}
    ~CCountedItem() override { ++*m_deletions; }
    // A null or foreign row gives false, because dynamic_cast yields null for both.
    BOOL IsSameKind(const CListItem* other) const override
    {
        return dynamic_cast<const CCountedItem*>(other) != nullptr;
    }
    void Draw(int, int, int, int, CDC*) override {}
    void DrawPlain(int, int, int, int, CDC*) override {}
    int Id() const { return m_id; }

private:
    int* m_deletions;
    int m_id;
};

struct ListFixture : ::testing::Test {
    // Declared ahead of list: members are destroyed in reverse order, so rows deleted by the
    // list's destructor still find a live counter.
    int deletions = 0;
    // Borrowed: Fill hands the control to the list and keeps this address. It is null before Fill
    // and must not be used once list is reset.
    CHeadlessListControl* control = nullptr;
    std::unique_ptr<CListBoxEx> list = std::make_unique<CListBoxEx>();

    // rows rows, 10 of 25 pixels visible.
    void Fill(int rows)
    {
        auto made = std::make_unique<CHeadlessListControl>(250);
        // The address is taken before the move, which leaves made null.
        control = made.get();
        list->AttachControl(std::move(made), 25);
        // Ids start out equal to the indexes, so after a removal or an insertion IdAt tells which
        // row has moved where.
        for (int i = 0; i < rows; ++i)
            list->AddItem(new CCountedItem(&deletions, i));
    }
    // The index must lie inside the rows: GetItem gives null outside them, and Id would then read
    // through null.
    int IdAt(int index) { return static_cast<CCountedItem*>(list->GetItem(index))->Id(); }
};

TEST_F(ListFixture, PagesAndScrolls)
{
    Fill(30);
    EXPECT_EQ(10, list->GetVisibleCount());
    // With 30 rows and 250 / 25 = 10 in view, the top can be 0 to 20. A page from 5 gives 15, and
    // the next stops at 20 instead of 25.
    list->ScrollTo(5);
    list->PageDown();
    EXPECT_EQ(15, list->GetTopIndex());
    list->PageDown();
    EXPECT_EQ(20, list->GetTopIndex()); // the last full page
    list->PageUp();
    EXPECT_EQ(10, list->GetTopIndex());
    // A page up from 3 would give -7 and stops at 0.
    list->ScrollTo(3);
    list->PageUp();
    EXPECT_EQ(0, list->GetTopIndex());
    list->ScrollTo(25);
    EXPECT_EQ(20, list->GetTopIndex());
    EXPECT_EQ(0, list->ScrollTo(20)); // already the top
    EXPECT_EQ(0, list->ScrollTo(-1));
    // There is no row 35, and the top stays where it was.
    list->EnsureVisible(35);
    EXPECT_EQ(20, list->GetTopIndex());
    list->EnsureVisible(12);
    EXPECT_EQ(12, list->GetTopIndex());
    // Rows 12 to 21 are in view, so the list moves just far enough to show row 25 at the bottom:
    // 25 - 10 + 1 = 16.
    list->EnsureVisible(25);
    EXPECT_EQ(16, list->GetTopIndex()); // the last visible row
    // Row 20 is already among rows 16 to 25, so nothing scrolls.
    list->EnsureVisible(20);
    EXPECT_EQ(16, list->GetTopIndex());
}

TEST_F(ListFixture, ShortListsPageWithinThemselves)
{
    // The last full page of 15 rows starts at 15 - 10 = 5, which cuts the page down short.
    Fill(15);
    list->PageDown();
    EXPECT_EQ(5, list->GetTopIndex());
    list->ResetContent();
    // Six rows fit into a view of ten, so the top must stay 0 and not become 6 - 10 = -4.
    for (int i = 0; i < 6; ++i)
        list->AddItem(new CCountedItem(&deletions, i));
    list->PageDown();
    EXPECT_EQ(0, list->GetTopIndex());
    list->ScrollTo(3);
    EXPECT_EQ(0, list->GetTopIndex());
}

TEST_F(ListFixture, RemovingRowsKeepsTheRowsInView)
{
    Fill(30);
    list->ScrollTo(10);
    // A removal above the top lowers the top by one, so the row with id 10 stays first in view.
    list->RemoveItem(4); // above the top
    EXPECT_EQ(9, list->GetTopIndex());
    EXPECT_EQ(10, IdAt(list->GetTopIndex()));
    // Here the top's number stays and the next row, id 11, moves up into it.
    list->RemoveItem(9); // the top row itself
    EXPECT_EQ(9, list->GetTopIndex());
    EXPECT_EQ(11, IdAt(9));
    list->RemoveItems(2, 3); // three rows above the top
    EXPECT_EQ(6, list->GetTopIndex());
    EXPECT_EQ(11, IdAt(6));
    // 25 rows are left by now, so the count of 100 is cut to the five rows 20 to 24.
    list->RemoveItems(20, 100); // to the end
    EXPECT_EQ(20, list->GetCount());
    list->RemoveItem(20);
    list->RemoveItem(-1);
    list->RemoveItems(20, 1);
    EXPECT_EQ(20, list->GetCount());
    // 1 + 1 + 3 + 5 rows were deleted; the three calls outside the rows add nothing.
    EXPECT_EQ(10, deletions);
}

TEST_F(ListFixture, EveryRowIsDeletedOnce)
{
    Fill(8);
    list->RemoveItem(0);
    list->RemoveItems(0, 2);
    EXPECT_EQ(3, deletions);
    list->ResetContent();
    EXPECT_EQ(8, deletions);
    for (int i = 0; i < 4; ++i)
        list->AddItem(new CCountedItem(&deletions, i));
    // The list's destructor deletes the four rows added after the reset: 8 + 4 = 12.
    list.reset();
    EXPECT_EQ(12, deletions);
}

TEST_F(ListFixture, SelectionWithAndWithoutFocus)
{
    Fill(12);
    EXPECT_EQ(1, list->SetItemSelected(2, TRUE));
    EXPECT_FALSE(list->GetItem(2)->IsListFocused());
    control->SetFocused(TRUE);
    EXPECT_TRUE(list->GetItem(2)->IsListFocused()); // recoloured by the focus alone
    list->SetItemSelected(11, TRUE); // out of view: not repainted
    EXPECT_TRUE(list->GetItem(11)->IsListFocused());
    control->SetFocused(FALSE);
    EXPECT_FALSE(list->GetItem(2)->IsListFocused());
    EXPECT_FALSE(list->GetItem(11)->IsListFocused());
    EXPECT_EQ(2, list->GetSelectedCount());
    // Row 2 covers y 50 to 74, so 74 is its last pixel and 75 already belongs to row 3, which is
    // not selected.
    EXPECT_TRUE(list->IsSelectedAt(POINT{3, 2 * 25 + 24}));
    EXPECT_FALSE(list->IsSelectedAt(POINT{3, 3 * 25}));

    // The index -1 addresses the whole list, and the result matches the number of rows then
    // selected.
    EXPECT_EQ(12, list->SetItemSelected(-1, TRUE));
    EXPECT_EQ(12, list->GetSelectedCount());
    EXPECT_EQ(0, list->SetItemSelected(-1, FALSE));
    EXPECT_EQ(0, list->GetSelectedCount());
}

TEST_F(ListFixture, IndexesOutsideTheRowsAreIgnored)
{
    Fill(3);
    // -1 is left out on purpose, because for SetItemSelected it means the whole list.
    for (int index : {-2, 3, 100}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(nullptr, list->GetItem(index));
        EXPECT_FALSE(list->IsItemSelected(index));
        EXPECT_EQ(0, list->SetItemSelected(index, TRUE));
        EXPECT_EQ(0, list->RedrawItem(index));
        list->SetItemMark(index, ITEM_MARK_DASHED);
    }
    EXPECT_EQ(0, list->GetSelectedCount());
    // Three rows cover y 0 to 74, so these points lie above the first row and below the last.
    EXPECT_FALSE(list->IsSelectedAt(POINT{3, -1}));
    EXPECT_FALSE(list->IsSelectedAt(POINT{3, 80}));
    list->SetItemMark(1, ITEM_MARK_INSERT);
    EXPECT_TRUE(list->GetItem(1)->HasMark(ITEM_MARK_INSERT));
    EXPECT_EQ(-1, list->FindItem(nullptr));
    EXPECT_EQ(2, list->FindItem(list->GetItem(2)));
}

TEST_F(ListFixture, RowsInViewAreRedrawnOnlyWhileRedrawingIsOn)
{
    Fill(20);
    // Filling may have redrawn rows already, so the test compares with this count and not with 0.
    const int before = control->GetRowRedraws();
    // Row 3 is in view and row 15 is not (rows 0 to 9 are), hence one redraw for two selections.
    list->SetItemSelected(3, TRUE);
    list->SetItemSelected(15, TRUE);
    EXPECT_EQ(before + 1, control->GetRowRedraws());
    list->SetRedraw(FALSE);
    list->SetItemMark(4, ITEM_MARK_DASHED);
    EXPECT_EQ(before + 1, control->GetRowRedraws());
    list->SetRedraw(TRUE);
}

TEST_F(ListFixture, SelectionIsCollectedInRowOrder)
{
    Fill(10);
    // Selected out of order, so that 1, 4, 7 below can come only from the order of the rows.
    for (int index : {7, 1, 4})
        list->SetItemSelected(index, TRUE);
    // This list receives pointers to rows the list box still owns, so they are read here and not
    // deleted.
    ListItemList items;
    list->GetSelectedItems(&items);
    ListIndexList indexes;
    list->GetSelectedIndexes(&indexes);
    std::vector<int> itemIds, indexValues;
    for (POSITION pos = items.GetHeadPosition(); pos;)
        itemIds.push_back(static_cast<CCountedItem*>(items.GetNext(pos))->Id());
    for (POSITION pos = indexes.GetHeadPosition(); pos;)
        indexValues.push_back(static_cast<int>(indexes.GetNext(pos)));
    EXPECT_EQ((std::vector<int>{1, 4, 7}), itemIds);
    EXPECT_EQ((std::vector<int>{1, 4, 7}), indexValues);
}

// Throws a platform exception at the second selected row.
class CThrowingVisitor : public CListBoxEx::IEnumSelectedItems {
public:
    BOOL OnItem(int index, CListItem*, CListBoxEx*) override
    {
        // The count goes up before the test, so the second row throws without being recorded in
        // visited.
        if (++seen == 2)
            throw new CException;
        visited.push_back(index);
        return TRUE;
    }
    int seen = 0;
    std::vector<int> visited;
};

TEST_F(ListFixture, PrivateMessages)
{
    Fill(5);
    list->SetItemSelected(1, TRUE);
    list->SetItemSelected(3, TRUE);
    CThrowingVisitor visitor;
    // The exception at row 3 ends inside the message, which answers 0. The pointer is cast to the
    // interface first, because the receiver gets a bare integer and can only turn it back into
    // that type.
    EXPECT_EQ(0, control->Send(UM_LIST_ENUM_SELECTED,
                               reinterpret_cast<WPARAM>(static_cast<CListBoxEx::IEnumSelectedItems*>(&visitor)), 0));
    EXPECT_EQ(std::vector<int>{1}, visitor.visited);
    EXPECT_EQ(0, control->Send(UM_LIST_ENUM_SELECTED, 0, 0));

    ListItemList rows;
    rows.AddTail(new CCountedItem(&deletions, 100));
    rows.AddTail(new CCountedItem(&deletions, 101));
    // Both rows go in before index 2 in their order, which pushes the old row 2 to index 4.
    EXPECT_EQ(1, control->Send(UM_LIST_INSERT_ITEMS, 2, reinterpret_cast<LPARAM>(&rows)));
    EXPECT_EQ(100, IdAt(2));
    EXPECT_EQ(101, IdAt(3));
    EXPECT_EQ(2, IdAt(4));
    ListItemList tail;
    tail.AddTail(new CCountedItem(&deletions, 102));
    // An index of -1 appends: 5 + 2 rows are there, so the new one gets index 7.
    EXPECT_EQ(1, control->Send(UM_LIST_INSERT_ITEMS, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&tail)));
    EXPECT_EQ(0, control->Send(UM_LIST_INSERT_ITEMS, 0, 0));
    EXPECT_EQ(8, list->GetCount());
    EXPECT_EQ(102, IdAt(7));
    EXPECT_EQ(1, list->SendNotify(LIST_NOTIFY_REBUILD, 0)); // no listener: still handled
}

TEST_F(ListFixture, RowHeightBelowOnePixelIsRefused)
{
    Fill(30);
    EXPECT_EQ(-1, list->SetItemHeight(0));
    EXPECT_EQ(-1, list->SetItemHeight(-5));
    EXPECT_EQ(25, list->GetItemHeight());
    // Accepted heights answer 0, and the view is counted anew: 250 / 50 = 5.
    EXPECT_EQ(0, list->SetItemHeight(50));
    EXPECT_EQ(5, list->GetVisibleCount());
}

} // namespace
