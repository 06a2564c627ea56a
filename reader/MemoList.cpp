// The memo list's pages, adding, deleting and replacing without windows.
#include "reader/MemoList.h"

#include <algorithm>

// Keeps a page of memos in step with an annotation file's list. GetCount and PositionOf hide the
// list's leading element, so the other methods work with memo indexes, and a row becomes an index
// by adding the page's first. ShowFrom takes the count from the file anew before it moves the
// page, which is why adding and deleting go through it. The file must outlive its use here, or be
// replaced through SetFile first.
void CMemoList::SetFile(CAnnotationFile* file)
{
    m_file = file;
    m_paging = CListPaging(kMemoRowsPerPage);
    m_paging.SetCount(GetCount());
    DWORD unused = 0;
    m_paging.SetFirstIndex(0, &unused);
}

int CMemoList::GetCount() const
{
    return m_file != nullptr ? std::max(static_cast<int>(m_file->GetList().GetCount()) - 1, 0) : 0;
}

POSITION CMemoList::PositionOf(int index) const
{
    if (m_file == nullptr || index < 0 || index >= GetCount())
        return nullptr;
    return m_file->GetList().FindIndex(index + 1);
}

CKVFBookmark* CMemoList::GetMemo(int index)
{
    POSITION position = PositionOf(index);
    return position != nullptr ? &m_file->GetList().GetAt(position) : nullptr;
}

CKVFBookmark* CMemoList::GetRowMemo(int row)
{
    if (row < 0 || row >= m_paging.RowsShown())
        return nullptr;
    return GetMemo(m_paging.GetFirst() + row);
}

BOOL CMemoList::ShowFrom(int first, DWORD* mask)
{
    m_paging.SetCount(GetCount());
    return m_paging.SetFirstIndex(first, mask);
}

BOOL CMemoList::ShowPrevious(DWORD* mask)
{
    // A negative first means there is no such page; the result is then FALSE and the mask stays as
    // it was.
    const int first = m_paging.PreviousPageFirst();
    return first >= 0 && ShowFrom(first, mask);
}

BOOL CMemoList::ShowNext(DWORD* mask)
{
    const int first = m_paging.NextPageFirst();
    return first >= 0 && ShowFrom(first, mask);
}

BOOL CMemoList::Add(const CKVFBookmark& memo, DWORD* mask)
{
    if (m_file == nullptr || GetCount() >= CAnnotationFile::kMaxMemos)
        return FALSE;
    // The memos follow the last reading position, which a new file may not have yet.
    if (m_file->GetList().IsEmpty())
        m_file->GetList().AddTail(CKVFBookmark());
    m_file->AddMemo(memo);
    ShowFrom(0, mask);
    m_paging.FocusRow(0);
    return TRUE;
}

MemoDeleteResult CMemoList::Delete(int row, DWORD* mask)
{
    if (GetRowMemo(row) == nullptr)
        return MemoDeleteResult::NotDeleted;
    const int first = m_paging.GetFirst();
    const int index = first + row;
    // Worked out before the removal, while the count still includes this memo. With 8 memos and a
    // page starting at 7, row 0 gives 7 + 1 < 8, which is false: the page would be left empty.
    const BOOL pageKeepsMemos = row != 0 || index + 1 < GetCount();
    m_file->RemoveAt(PositionOf(index));
    if (pageKeepsMemos) {
        ShowFrom(first, mask);
        return MemoDeleteResult::Shown;
    }
    // ShowFrom is not called for an empty list, so the paging is started afresh and both page bits
    // are cleared here.
    if (GetCount() == 0) {
        m_paging = CListPaging(kMemoRowsPerPage);
        *mask &= ~(kListPreviousBit | kListNextBit);
        return MemoDeleteResult::Empty;
    }
    // The deleted memo was the first of its page, so the page before starts seven earlier: index 7
    // leads to 0, index 14 to 7.
    ShowFrom(std::max(index - kMemoRowsPerPage, 0), mask);
    return MemoDeleteResult::Shown;
}

BOOL CMemoList::Replace(int row, const CKVFBookmark& memo)
{
    if (GetRowMemo(row) == nullptr)
        return FALSE;
    m_file->ReplaceAt(PositionOf(m_paging.GetFirst() + row), memo);
    return TRUE;
}

int CMemoList::RowOfCommand(UINT id)
{
    return id >= IDC_MEMO_ROW_FIRST && id < IDC_MEMO_ROW_FIRST + kMemoRowsPerPage
               ? static_cast<int>(id - IDC_MEMO_ROW_FIRST)
               : -1;
}

int MemoBarLength(DWORD page, DWORD last)
{
    if (last == 0) {
        page = 0;
        last = 1;
    }
    // Without this cap a page beyond the last would make the unsigned last - page wrap round.
    page = std::min(page, last);
    // Adding half of last rounds to the nearest whole: page 1 of 3 gives (200 + 1) / 3 = 67. The
    // product is taken in 64 bits because a large last times 100 overflows 32.
    return static_cast<int>((static_cast<uint64_t>(last - page) * 100 + last / 2) / last);
}

void FitPageToWord(DWORD* page, DWORD* last)
{
    // Halving both keeps their ratio, apart from the bits dropped: 1000 of 98304 becomes 500 of
    // 49152 in one step.
    while (*last > 0xFFFF) {
        *page >>= 1;
        *last >>= 1;
    }
}
