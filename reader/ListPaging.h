// The paging and focus rules of the reader's list panes (the table of contents, ten rows to a
// page, and the memo list, seven), without windows: the first and last index shown, the
// page-button bits 0 and 1 of the panel mask, the paging arrows they stand for, and the focus
// ring of the shown rows and the close button.
#pragma once

#include "platform/Types.h"

inline constexpr int kListRowsPerPage = 10;
// The focused row that stands for the close button.
inline constexpr int kListCloseRow = -1;
inline constexpr DWORD kListPreviousBit = 0x1;
inline constexpr DWORD kListNextBit = 0x2;

class CListPaging {
public:
    explicit CListPaging(int rowsPerPage = kListRowsPerPage) : m_rows(rowsPerPage) {}
    int GetRowsPerPage() const { return m_rows; }
    void SetCount(int count) { m_count = count; }
    int GetCount() const { return m_count; }
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    int GetFocusedRow() const { return m_focusedRow; }
    // The rows the page shows (0 before the first page is set).
    int RowsShown() const { return m_last >= m_first ? m_last - m_first + 1 : 0; }

    // Makes first the first shown index and sets bits 0 (an earlier page) and 1 (a later page)
    // of *mask. FALSE, with both bits cleared and the page kept, when first is not an index.
    BOOL SetFirstIndex(int first, DWORD* mask);
    // The first index of the page before or after the shown one; -1 when there is none. The page
    // before starts a page's rows back, or at index 0 when fewer stand before the shown one.
    int PreviousPageFirst() const;
    int NextPageFirst() const;

    // The row limited to the shown rows (kListCloseRow and below stand for the close button),
    // remembered as the focused row.
    int FocusRow(int row);
    // The ring: the shown rows in order, then the close button, then the first row again.
    int FocusNextRow();
    int FocusPreviousRow();

private:
    int m_rows;
    int m_count = 0;
    int m_first = 0;
    int m_last = -1;
    int m_focusedRow = 0;
};

// The paging arrows of a list pane at the zoom (ten-thousandths): the previous one at the
// left, the next one at the right, both beside the close button.
RECT ListArrowRect(BOOL next, int zoom);
// The page command (2007 ID_PAGE_LEFT, 2008 ID_PAGE_RIGHT) of a click released at the point,
// when the arrow there is enabled by the mask; 0 otherwise.
UINT ListArrowCommandAt(POINT point, int zoom, DWORD mask);
