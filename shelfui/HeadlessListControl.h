// A list control without a window, for tests, benchmarks and tools: rows in memory, a client
// height set by its user, a focus flag, and messages handled at once on the calling thread. It
// keeps the top index where a list box would: never beyond the last full page.
#pragma once

#include "shelfui/ListBoxEx.h"

#include <vector>

class CHeadlessListControl : public CListBoxControl {
public:
    explicit CHeadlessListControl(int clientHeight = 250) : m_clientHeight(clientHeight) {}
    ~CHeadlessListControl() override;

    int GetCount() const override { return static_cast<int>(m_rows.size()); }
    int InsertRow(int index, CListItem* row) override;
    int DeleteRow(int index) override;
    void DeleteAllRows() override;
    CListItem* GetRow(int index) const override;
    int GetTopIndex() const override { return m_top; }
    int SetTopIndex(int index) override;
    int GetClientHeight() const override { return m_clientHeight; }
    BOOL SetRowHeight(int height) override;
    void SetRedraw(BOOL redraw) override { m_redraw = redraw; }
    void RedrawRow(int index) override;
    void RedrawAll() override;
    BOOL HasFocus() const override { return m_focused; }
    void TakeFocus() override;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override { return Deliver(message, wParam, lParam); }

    void SetClientHeight(int height) { m_clientHeight = height; }
    // Gives or takes the focus as a window would, telling the list.
    void SetFocused(BOOL focused);
    BOOL IsRedrawOn() const { return m_redraw; }
    // Rows repainted while redrawing was on, and whole repaints.
    int GetRowRedraws() const { return m_rowRedraws; }
    int GetFullRedraws() const { return m_fullRedraws; }
    int GetRowHeight() const { return m_rowHeight; }

private:
    void KeepTopInRange();

    std::vector<CListItem*> m_rows;
    int m_top = 0;
    int m_clientHeight;
    int m_rowHeight = 25;
    BOOL m_redraw = TRUE;
    BOOL m_focused = FALSE;
    int m_rowRedraws = 0;
    int m_fullRedraws = 0;
};
