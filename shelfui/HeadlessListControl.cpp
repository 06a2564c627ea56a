/*
 * Keeps list rows as pointers in a vector and imitates the scrolling of a list box without
 * drawing: repaints are only counted. Deleting a row, scrolling and changing the row height all
 * end in KeepTopInRange, which pulls the top index back to the last full page. Removed rows are
 * handed to ItemDeleted, and focus changes go to the list's owner.
 */
#include "shelfui/HeadlessListControl.h"

#include <algorithm>

CHeadlessListControl::~CHeadlessListControl() { DeleteAllRows(); }

int CHeadlessListControl::InsertRow(int index, CListItem* row)
{
    if (index < -1 || index > GetCount())
        return -1;
    if (index == -1)
        index = GetCount();
    m_rows.insert(m_rows.begin() + index, row);
    return index;
}

int CHeadlessListControl::DeleteRow(int index)
{
    if (index < 0 || index >= GetCount())
        return -1;
    CListItem* row = m_rows[static_cast<size_t>(index)];
    m_rows.erase(m_rows.begin() + index);
    ItemDeleted(row);
    KeepTopInRange();
    return GetCount();
}

void CHeadlessListControl::DeleteAllRows()
{
    // The rows are moved out first, so ItemDeleted already sees an empty list.
    std::vector<CListItem*> rows;
    rows.swap(m_rows);
    m_top = 0;
    for (CListItem* row : rows)
        ItemDeleted(row);
}

CListItem* CHeadlessListControl::GetRow(int index) const
{
    return index >= 0 && index < GetCount() ? m_rows[static_cast<size_t>(index)] : nullptr;
}

int CHeadlessListControl::SetTopIndex(int index)
{
    if (index < 0 || (index > 0 && index >= GetCount()))
        return -1;
    m_top = index;
    KeepTopInRange();
    return 0;
}

BOOL CHeadlessListControl::SetRowHeight(int height)
{
    if (height < 1 || height > 255)
        return FALSE;
    m_rowHeight = height;
    KeepTopInRange();
    return TRUE;
}

void CHeadlessListControl::RedrawRow(int)
{
    if (m_redraw)
        ++m_rowRedraws;
}

void CHeadlessListControl::RedrawAll() { ++m_fullRedraws; }

void CHeadlessListControl::TakeFocus() { SetFocused(TRUE); }

void CHeadlessListControl::SetFocused(BOOL focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    if (CListBoxEx* owner = GetListOwner())
        owner->FocusChanged(focused, nullptr);
}

void CHeadlessListControl::KeepTopInRange()
{
    // With height 250 and rows of 25, 10 rows fit, so 12 rows allow a top of at most 2. A row
    // taller than the client area counts as one visible row.
    const int visible = m_clientHeight / m_rowHeight;
    m_top = std::max(0, std::min(m_top, GetCount() - std::max(visible, 1)));
}
