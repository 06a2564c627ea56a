// The list panes' paging, focus ring and arrows without windows.
#include "reader/ListPaging.h"

#include "reader/PanelButtonMask.h"

#include <gtest/gtest.h>

namespace {

// The tests mix these bits into the mask before a call and expect them back afterwards. A call
// that wrote the whole mask, instead of changing just the two arrow bits, would fail here.
constexpr DWORD kOtherBits = 0x4404;

TEST(ListPagingTest, TwentyFiveEntriesPageByTen)
{
    CListPaging paging;
    paging.SetCount(25);
    struct Case {
        int first;
        int last;
        DWORD bits;
        int previous;
        int next;
    } cases[] = {
        {0, 9, kListNextBit, -1, 10},
        {10, 19, kListNextBit | kListPreviousBit, 0, 20},
        {20, 24, kListPreviousBit, 10, -1},
    };
    // Both arrow bits are set before each call, so the expected mask shows that a bit is cleared
    // as well as set. From 20 the next page would start at 30, past the last index 24, so the next
    // bit must go.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        DWORD mask = kOtherBits | kListPreviousBit | kListNextBit;
        ASSERT_TRUE(paging.SetFirstIndex(c.first, &mask));
        EXPECT_EQ(paging.GetLast(), c.last);
        EXPECT_EQ(mask, kOtherBits | c.bits);
        EXPECT_EQ(paging.PreviousPageFirst(), c.previous);
        EXPECT_EQ(paging.NextPageFirst(), c.next);
    }
    // This reads the page left by the last case, so the order of the cases matters: rows 20 to 24
    // give 24 - 20 + 1 = 5.
    EXPECT_EQ(paging.RowsShown(), 5);
}

TEST(ListPagingTest, TenEntriesAreOnePageWithoutArrows)
{
    CListPaging paging;
    // Ten entries fill the page exactly. Index 9 ends both the page and the list, so no empty page
    // may be offered at 10.
    paging.SetCount(10);
    DWORD mask = kOtherBits | kListNextBit;
    ASSERT_TRUE(paging.SetFirstIndex(0, &mask));
    EXPECT_EQ(paging.GetLast(), 9);
    EXPECT_EQ(mask, kOtherBits);
    EXPECT_EQ(paging.PreviousPageFirst(), -1);
    EXPECT_EQ(paging.NextPageFirst(), -1);
}

TEST(ListPagingTest, FirstOutsideTheEntriesClearsBothBitsAndKeepsThePage)
{
    CListPaging paging;
    paging.SetCount(25);
    DWORD mask = 0;
    // A valid page comes first, so that the refused calls below have a page to keep.
    ASSERT_TRUE(paging.SetFirstIndex(10, &mask));
    // 25 is the first index past the last entry, 24. The value -10 is what a plain step of ten
    // back from the first page would give.
    for (int first : {-10, 25, 30}) {
        SCOPED_TRACE(first);
        mask = kOtherBits | kListNextBit | kListPreviousBit;
        EXPECT_FALSE(paging.SetFirstIndex(first, &mask));
        EXPECT_EQ(mask, kOtherBits);
        EXPECT_EQ(paging.GetFirst(), 10);
    }
    // With no entries even index 0 is outside, and the next bit must still be cleared.
    CListPaging empty;
    mask = kListNextBit;
    EXPECT_FALSE(empty.SetFirstIndex(0, &mask));
    EXPECT_EQ(mask, 0u);
}

TEST(ListPagingTest, FocusRingRunsThroughTheCloseButton)
{
    CListPaging paging;
    paging.SetCount(12);
    DWORD mask = 0;
    ASSERT_TRUE(paging.SetFirstIndex(10, &mask)); // two rows
    EXPECT_EQ(paging.FocusRow(7), 1); // limited to the shown rows
    EXPECT_EQ(paging.FocusNextRow(), kListCloseRow);
    EXPECT_EQ(paging.FocusNextRow(), 0);
    EXPECT_EQ(paging.FocusPreviousRow(), kListCloseRow);
    EXPECT_EQ(paging.FocusPreviousRow(), 1);
    EXPECT_EQ(paging.FocusPreviousRow(), 0);
    // The two ends differ: a row past the end is limited to the last shown row, but a negative row
    // means the close button.
    EXPECT_EQ(paging.FocusRow(-5), kListCloseRow);
}

TEST(ListPagingTest, ArrowClicksCountOnlyInsideAnEnabledArrow)
{
    struct Case {
        POINT point;
        int zoom;
        DWORD mask;
        UINT command;
    } cases[] = {
        {{10, 770}, 10000, kListPreviousBit, ID_PAGE_LEFT},
        {{10, 770}, 10000, kListNextBit, 0},
        {{590, 780}, 10000, kListNextBit, ID_PAGE_RIGHT},
        {{590, 780}, 10000, 0, 0},
        {{581, 763}, 10000, kListNextBit, ID_PAGE_RIGHT},
        {{598, 763}, 10000, kListNextBit, 0}, // past the right edge
        {{590, 790}, 10000, kListNextBit, 0}, // under the arrow
        {{466, 626}, 8000, kListNextBit, ID_PAGE_RIGHT},
        {{590, 780}, 8000, kListNextBit, 0},
    };
    // Zoom counts in ten-thousandths, and the arrow moves with it. At 8000 its left edge 581 comes
    // to about 465 and its right edge 598 to about 478, so x = 466 hits and x = 590 misses.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " at " << c.zoom);
        EXPECT_EQ(ListArrowCommandAt(c.point, c.zoom, c.mask), c.command);
    }
    // The right edge is exclusive: 581 + 17 = 598, the x that already misses in the table above.
    const RECT next = ListArrowRect(TRUE, 10000);
    EXPECT_EQ(next.left, 581);
    EXPECT_EQ(next.top, 763);
    EXPECT_EQ(next.right - next.left, 17);
    EXPECT_EQ(next.bottom - next.top, 24);
}

} // namespace
