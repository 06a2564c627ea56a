// The memo list's rules without windows: pages of seven, the previous-page step, deletes, a new
// memo, the 40-memo limit, the focus ring, the row commands and the position bar.
#include "reader/MemoList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bits that must survive each change of the mask. The expected masks are built from them plus the
// arrow bits.
constexpr DWORD kOtherBits = 0x4204;

// A memo file of count memos, memo k (index k, newest first) with the text "k".
void FillMemos(CAnnotationFile& file, int count)
{
    file.SetLastPosition(CKVFBookmark());
    // Runs from the oldest memo down to k = 0, which gets the latest time. With three memos, k = 2
    // gets 1000001 and k = 0 gets 1000003.
    for (int k = count - 1; k >= 0; --k) {
        CKVFBookmark memo;
        memo.m_time = 1000000 + static_cast<uint64_t>(count - k);
        // The text is "m" and the last digit of k, so memo 12 reads "m2". Texts repeat every ten
        // memos, but neighbours differ, which the delete test needs to tell the next memo from the
        // deleted one.
        const std::u16string text = u"m" + std::u16string(1, static_cast<char16_t>(u'0' + k % 10));
        // SetText takes its length in bytes, two for each UTF-16 unit.
        memo.SetText(text.data(), static_cast<DWORD>(text.size() * 2));
        file.AddMemo(memo);
    }
}

struct MemoListSetup {
    explicit MemoListSetup(int count)
    {
        FillMemos(file, count);
        list.SetFile(&file);
    }
    // Declared before the list, which holds on to its address, so the file is destroyed after the
    // list.
    CAnnotationFile file;
    CMemoList list;
    DWORD mask = kOtherBits;
};

TEST(MemoListTest, EightMemosMakeAPageOfSevenAndAPageOfOne)
{
    MemoListSetup s(8);
    ASSERT_EQ(s.list.GetCount(), 8);
    ASSERT_TRUE(s.list.ShowFrom(0, &s.mask));
    EXPECT_EQ(s.list.Paging().RowsShown(), 7);
    EXPECT_EQ(s.mask, kOtherBits | kListNextBit);
    EXPECT_EQ(s.list.GetRowMemo(6), s.list.GetMemo(6));
    // Memo 7 exists but stands on the next page. Rows count from the page's first memo and end
    // with the rows shown.
    EXPECT_EQ(s.list.GetRowMemo(7), nullptr);

    ASSERT_TRUE(s.list.ShowNext(&s.mask));
    EXPECT_EQ(s.list.Paging().GetFirst(), 7);
    EXPECT_EQ(s.list.Paging().RowsShown(), 1);
    EXPECT_EQ(s.mask, kOtherBits | kListPreviousBit);
    EXPECT_FALSE(s.list.ShowNext(&s.mask));

    ASSERT_TRUE(s.list.ShowPrevious(&s.mask));
    EXPECT_EQ(s.list.Paging().GetFirst(), 0);
    EXPECT_FALSE(s.list.ShowPrevious(&s.mask));
}

TEST(MemoListTest, ThePreviousPageStepsSevenBackOrStartsAtTheFirstMemo)
{
    MemoListSetup s(30);
    const struct {
        int first;
        int previous;
    } cases[] = {{0, -1}, {1, 0}, {6, 0}, {7, 0}, {8, 1}, {14, 7}, {20, 13}, {29, 22}};
    // A page may start at any memo, not just at multiples of seven. The step back is first - 7,
    // but not below 0: 8 gives 1 and 6 gives 0. Only a page starting at 0 has no page before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(s.list.ShowFrom(c.first, &s.mask));
        EXPECT_EQ(s.list.Paging().PreviousPageFirst(), c.previous);
        EXPECT_EQ((s.mask & kListPreviousBit) != 0, c.first > 0);
    }
}

TEST(MemoListTest, DeletesKeepThePageOrShowThePreviousOneOrEmptyTheList)
{
    // Deleting the only memo of the page from 14 leaves 14 memos, so the page from 7 is shown with
    // rows 7 to 13 and no next bit. Deleting one of 8 from the first page leaves 7, which fit on
    // one page, so the next bit goes too.
    const struct {
        int count;
        int first;
        int row;
        MemoDeleteResult result;
        int firstAfter;
        int rowsAfter;
        DWORD bitsAfter;
    } cases[] = {
        // The only memo of the last page: the page before.
        {8, 7, 0, MemoDeleteResult::Shown, 0, 7, 0},
        {15, 14, 0, MemoDeleteResult::Shown, 7, 7, kListPreviousBit},
        // A memo inside a page: the page stays, the memos move up.
        {8, 0, 3, MemoDeleteResult::Shown, 0, 7, 0},
        {9, 0, 0, MemoDeleteResult::Shown, 0, 7, kListNextBit},
        {10, 7, 0, MemoDeleteResult::Shown, 7, 2, kListPreviousBit},
        // The last memo of all.
        {1, 0, 0, MemoDeleteResult::Empty, 0, 0, 0},
        // A row without a memo.
        {3, 0, 5, MemoDeleteResult::NotDeleted, 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " memos from " << c.first << " row " << c.row);
        MemoListSetup s(c.count);
        ASSERT_TRUE(s.list.ShowFrom(c.first, &s.mask));
        const CKVFBookmark* next = s.list.GetMemo(c.first + c.row + 1);
        // The text is copied before the delete, so the later comparison doesn't rely on the memo
        // pointer staying valid.
        const std::u16string nextText = next != nullptr ? next->GetText() : u"";
        EXPECT_EQ(s.list.Delete(c.row, &s.mask), c.result);
        EXPECT_EQ(s.list.GetCount(), c.result == MemoDeleteResult::NotDeleted ? c.count : c.count - 1);
        EXPECT_EQ(s.list.Paging().RowsShown(), c.rowsAfter);
        if (c.rowsAfter > 0) {
            EXPECT_EQ(s.list.Paging().GetFirst(), c.firstAfter);
        }
        EXPECT_EQ(s.mask, kOtherBits | c.bitsAfter);
        // The following memo moves up into the deleted row only when the page stays where it was
        // and there was a following memo.
        if (c.result == MemoDeleteResult::Shown && c.firstAfter == c.first && next != nullptr) {
            EXPECT_EQ(std::u16string(s.list.GetRowMemo(c.row)->GetText()), nextText);
        }
    }
}

TEST(MemoListTest, ANewMemoStandsFirstAndFocusedUntilFortyAreHeld)
{
    MemoListSetup s(39);
    // Page and focus are moved away from the start first, so the zeros expected below show that
    // Add resets both.
    ASSERT_TRUE(s.list.ShowFrom(14, &s.mask));
    s.list.Paging().FocusRow(3);
    CKVFBookmark memo;
    memo.m_time = 2000000;
    memo.SetText(u"新", 2);
    ASSERT_TRUE(s.list.Add(memo, &s.mask));
    EXPECT_EQ(s.list.GetCount(), 40);
    EXPECT_EQ(s.list.Paging().GetFirst(), 0);
    EXPECT_EQ(s.list.Paging().GetFocusedRow(), 0);
    EXPECT_EQ(std::u16string(s.list.GetRowMemo(0)->GetText()), u"新");
    // The previous bit, set while the page stood at 14, must be gone again.
    EXPECT_EQ(s.mask, kOtherBits | kListNextBit);

    memo.m_time = 3000000;
    EXPECT_FALSE(s.list.Add(memo, &s.mask));
    EXPECT_EQ(s.list.GetCount(), 40);

    // A file without its last-position element yet: the memo follows a fresh one.
    CAnnotationFile empty;
    CMemoList list;
    list.SetFile(&empty);
    ASSERT_TRUE(list.Add(memo, &s.mask));
    EXPECT_EQ(list.GetCount(), 1);
    // The file's list also counts the last-position element, while the memo list counts memos
    // alone.
    EXPECT_EQ(empty.GetList().GetCount(), 2);
}

TEST(MemoListTest, TheFocusRingGoesRoundTheShownRowsAndTheCloseButton)
{
    MemoListSetup s(3);
    ASSERT_TRUE(s.list.ShowFrom(0, &s.mask));
    CListPaging& paging = s.list.Paging();
    paging.FocusRow(2);
    EXPECT_EQ(paging.FocusNextRow(), kListCloseRow);
    EXPECT_EQ(paging.FocusPreviousRow(), 2);
    EXPECT_EQ(paging.FocusRow(6), 2);
}

TEST(MemoListTest, OnlyTheSevenRowButtonsNameARow)
{
    const struct {
        UINT id;
        int row;
    } cases[] = {{2059, -1}, {2060, 0}, {2063, 3}, {2066, 6}, {2067, -1}, {2068, -1}, {2069, -1}};
    // A row is the id less 2060, so 2063 is row 3. The ids on either side of 2060 to 2066 must
    // give -1, not a row off the page.
    for (const auto& c : cases)
        EXPECT_EQ(CMemoList::RowOfCommand(c.id), c.row) << c.id;
}

TEST(MemoListTest, ThePositionBarShowsThePartOfTheBookAfterTheMemo)
{
    const struct {
        DWORD page;
        DWORD last;
        int length;
    } cases[] = {{0, 100, 100}, {50, 100, 50}, {100, 100, 0}, {1, 3, 67},     {2, 3, 33},
                 {0, 0, 100},   {7, 0, 100},   {120, 100, 0}, {1, 65535, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(MemoBarLength(c.page, c.last), c.length) << c.page << " of " << c.last;

    DWORD page = 20001, last = 70000;
    // 70000 doesn't fit in 16 bits, so both numbers are halved, which keeps their ratio. 20001
    // becomes 10000 because the half is cut off.
    FitPageToWord(&page, &last);
    EXPECT_EQ(last, 35000u);
    EXPECT_EQ(page, 10000u);
    page = 5;
    last = 65535;
    // 65535 is the largest value that fits, so nothing may change.
    FitPageToWord(&page, &last);
    EXPECT_EQ(page, 5u);
    EXPECT_EQ(last, 65535u);
}

} // namespace
