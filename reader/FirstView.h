// CFirstView: the cover pane. A white page with the book's title over two rules and its author,
// and four large list buttons under them: continue reading, read from the beginning, the table
// of contents and the memo list. A double click or Enter acts on a button, a single click only
// focuses it; Up and Down, Tab and Shift+Tab cycle the focus over the shown buttons.
#pragma once

#include "bookfile/KVFXMLInfo.h"
#include "page/KVFView.h"
#include "reader/CoverButtonLayout.h"
#include "reader/PaneDrawing.h"
#include "reader/ReaderPaneHost.h"
#include "reader/TableButton.h"

#include <memory>

class CFirstView : public CKVFView {
public:
    static constexpr UINT kPaneId = 338;
    // Table of contents, memo list and Close book.
    static constexpr DWORD kPanelMask = 0x4600;

    CFirstView();
    ~CFirstView() override;

    // The pane window "fv" and its four buttons "F0" to "F3".
    BOOL Create(DWORD style, const RECT& rect, IReaderPaneHost* view, UINT id);
    // Draws the title, the rules and the author into the back bitmap and lays the buttons out;
    // FALSE without a book.
    BOOL RenderCover();
    BOOL LayoutButtons();
    // New normal, focused and pressed images for every button, lent to the buttons.
    void CreateButtonImages();
    void DrawButtonImages(int index, gfx::Bitmap* normal, gfx::Bitmap* focused, gfx::Bitmap* pressed);
    // TRUE when the shown button took the focus; it is remembered.
    BOOL FocusButton(int index);
    void FocusNextButton();
    void FocusPreviousButton();

    int GetFocusedButton() const { return m_focused; }
    CTableButton& Button(int index) { return m_buttons[index]; }
    const CCoverButtonLayout& Layout() const { return m_layout; }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

private:
    void ActOn(int index);
    void PostToView(UINT message, WPARAM wParam, LPARAM lParam);

    IReaderPaneHost* m_pHost = nullptr;
    CKVFString m_title;
    CKVFString m_author;
    // Before the buttons, which borrow them: the buttons go first.
    std::unique_ptr<gfx::Bitmap> m_images[kCoverButtonCount][kTableButtonFaceCount];
    CTableButton m_buttons[kCoverButtonCount];
    CCoverButtonLayout m_layout;
    int m_focused = 0;
    // Set while the cover is being shown: the focus moves to its button.
    BOOL m_bShowing = FALSE;
};
