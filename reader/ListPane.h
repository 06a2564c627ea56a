// CListPane: what the contents and memo list panes share. The close button at the foot of the
// pane with its three pictures, the paging arrows on the back bitmap and their clicks, the focus
// going round the rows' buttons and the close button (Up and Down, and back to the focused row
// when the pane is shown or focused), and the row menu.
#pragma once

#include "page/KVFView.h"
#include "reader/ListPaging.h"
#include "reader/PaneDrawing.h"
#include "reader/TableButton.h"

#include <memory>

class CListPane : public CKVFView {
public:
    CTableButton& CloseButton() { return m_closeButton; }
    // Row 0 to the last one shown, or kListCloseRow for the close button.
    void FocusRow(int row);
    void FocusNextRow();
    void FocusPreviousRow();

protected:
    // The pane's paging and focus rules, and the button of a row.
    virtual CListPaging& RowPaging() = 0;
    virtual CTableButton& ButtonOfRow(int row) = 0;

    void OnShowWindow(BOOL show, UINT status) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    // Inside an enabled paging arrow, the page command (ID_PAGE_LEFT, ID_PAGE_RIGHT) goes to the
    // view, whose dispatcher hands it back to the pane.
    void OnLButtonUp(UINT flags, CPoint point) override;

    // The button "close" at its place; nothing when it exists.
    void CreateCloseButton();
    // Its three pictures at the pane's zoom: the resource faces with the word written on them.
    void CreateCloseImages();
    // Moved to its place on top, and shown.
    void PlaceCloseButton();
    // The arrow's place on the back bitmap cleared, the arrow drawn there when shown.
    void DrawPageArrow(BOOL next, BOOL shown);
    // Which row's button the window is (kListCloseRow for the close button); FALSE for none.
    BOOL RowOfButton(LPARAM window, const CTableButton* rows, int count, int* row) const;
    // The row sub-menu of the reader's context menu at the screen point, unless the point is on
    // the close button.
    void ShowRowMenu(LPARAM screenPoint, int subMenu);
    // The command posted to the reader's view window.
    void PostToView(UINT command);

    // Before the button, which borrows them: the button goes first.
    std::unique_ptr<gfx::Bitmap> m_closeImages[kTableButtonFaceCount];
    CTableButton m_closeButton;
};
