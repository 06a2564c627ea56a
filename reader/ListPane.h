// CListPane: what the contents and memo list panes share. The close button at the foot of the
// pane with its three pictures, the paging arrows on the back bitmap, the focus moved to a row's
// button, and the row menu.
#pragma once

#include "page/KVFView.h"
#include "reader/PaneDrawing.h"
#include "reader/TableButton.h"

#include <memory>

class CListPane : public CKVFView {
public:
    CTableButton& CloseButton() { return m_closeButton; }

protected:
    // The button "close" at its place; nothing when it exists.
    void CreateCloseButton();
    // Its three pictures at the pane's zoom: the resource faces with the word written on them.
    void CreateCloseImages();
    // Moved to its place on top, and shown.
    void PlaceCloseButton();
    // The arrow's place on the back bitmap cleared, the arrow drawn there when shown.
    void DrawPageArrow(BOOL next, BOOL shown);
    // The button on top of its siblings, with the focus.
    static void FocusButton(CTableButton& button);
    // Which row's button the window is (kListCloseRow for the close button); FALSE for none.
    BOOL RowOfButton(LPARAM window, const CTableButton* rows, int count, int* row) const;
    // The row sub-menu of the reader's context menu at the screen point, unless the point is on
    // the close button.
    void ShowRowMenu(LPARAM screenPoint, int subMenu);

    // Before the button, which borrows them: the button goes first.
    std::unique_ptr<gfx::Bitmap> m_closeImages[kTableButtonFaceCount];
    CTableButton m_closeButton;
};
