// The window under a bookshelf list: the layer's owner-drawn list box with item data and no
// strings, which paints each row off-screen and copies it in one blit, erases only below the last
// row, and hands every mouse, key, focus and context-menu message to the list's listener without
// the list box's own handling (so its own selection never changes). Its private messages are
// served on the UI thread, also when another thread sends them.
#pragma once

#include "shelfui/ListBoxEx.h"

#include "platform/window/Controls.h"
#include "platform/window/GdiObject.h"

class CListBoxExWindow : public CListBox, public CListBoxControl {
public:
    CListBoxExWindow(int rowHeight, COLORREF background);
    ~CListBoxExWindow() override;

    // CListBoxControl.
    int GetCount() const override { return CListBox::GetCount(); }
    int InsertRow(int index, CListItem* row) override;
    int DeleteRow(int index) override;
    void DeleteAllRows() override;
    CListItem* GetRow(int index) const override;
    int GetTopIndex() const override { return CListBox::GetTopIndex(); }
    int SetTopIndex(int index) override { return CListBox::SetTopIndex(index); }
    int GetClientHeight() const override;
    BOOL SetRowHeight(int height) override;
    void SetRedraw(BOOL redraw) override { CWnd::SetRedraw(redraw); }
    void RedrawRow(int index) override;
    void RedrawAll() override;
    BOOL HasFocus() const override;
    void TakeFocus() override { SetFocus(); }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override { return SendMessage(message, wParam, lParam); }

    // The owner-drawing the parent reflects to the list.
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    void DeleteItem(LPDELETEITEMSTRUCT item) override;

    // Esc and Enter go to the list at once, ahead of the frame's accelerators and dialog keys;
    // Tab is held while the list has the mouse captured (a drag).
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT OnNcHitTest(CPoint point) override;

    COLORREF GetBackground() const { return m_background; }

private:
    void EraseBelowRows(HDC dc);

    int m_rowHeight;
    COLORREF m_background;
    CBrush m_backgroundBrush;
};
