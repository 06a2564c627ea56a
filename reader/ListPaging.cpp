// The list panes' paging, focus ring and arrows.
#include "reader/ListPaging.h"

#include "reader/PanelButtonMask.h"

#include <algorithm>

BOOL CListPaging::SetFirstIndex(int first, DWORD* mask)
{
    if (first < 0 || first >= m_count) {
        *mask &= ~(kListPreviousBit | kListNextBit);
        return FALSE;
    }
    m_first = first;
    // first need not be a multiple of m_rows. With 23 indexes and 10 rows, first 10 gives m_last
    // 19 and sets the next bit, while first 20 gives 22 and clears it. The other bits of *mask are
    // left alone.
    if (first + m_rows < m_count) {
        m_last = first + m_rows - 1;
        *mask |= kListNextBit;
    } else {
        m_last = m_count - 1;
        *mask &= ~kListNextBit;
    }
    if (first > 0)
        *mask |= kListPreviousBit;
    else
        *mask &= ~kListPreviousBit;
    return TRUE;
}

// With ten rows to a page, the page before index 4 starts at 0, not at -6.
int CListPaging::PreviousPageFirst() const { return m_first > 0 ? std::max(m_first - m_rows, 0) : -1; }

int CListPaging::NextPageFirst() const { return m_last >= 0 && m_last + 1 < m_count ? m_last + 1 : -1; }

int CListPaging::FocusRow(int row)
{
    // Before the first page is set, m_last - m_first is -1, the value of kListCloseRow, so
    // whatever row is asked for ends on the close button.
    m_focusedRow = std::max(std::min(row, m_last - m_first), kListCloseRow);
    return m_focusedRow;
}

int CListPaging::FocusNextRow()
{
    if (m_focusedRow == kListCloseRow)
        return FocusRow(RowsShown() > 0 ? 0 : kListCloseRow);
    return FocusRow(m_focusedRow + 1 < RowsShown() ? m_focusedRow + 1 : kListCloseRow);
}

int CListPaging::FocusPreviousRow()
{
    // With no rows shown this is -1, so the focus stays on the close button.
    if (m_focusedRow == kListCloseRow)
        return FocusRow(RowsShown() - 1);
    // Row 0 less one is kListCloseRow, which closes the ring.
    return FocusRow(m_focusedRow - 1);
}

RECT ListArrowRect(BOOL next, int zoom)
{
    const int left = MulDiv(next ? 581 : 2, zoom, 10000);
    const int top = MulDiv(763, zoom, 10000);
    return RECT{left, top, left + MulDiv(17, zoom, 10000), top + MulDiv(24, zoom, 10000)};
}

UINT ListArrowCommandAt(POINT point, int zoom, DWORD mask)
{
    const auto inside = [&point](const RECT& r) {
        return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    };
    if ((mask & kListPreviousBit) && inside(ListArrowRect(FALSE, zoom)))
        return ID_PAGE_LEFT;
    if ((mask & kListNextBit) && inside(ListArrowRect(TRUE, zoom)))
        return ID_PAGE_RIGHT;
    return 0;
}
