// The in-place rename box of a category row and the search panel's one-line edit.
//
// CTemporaryEditBox lies over the row with the row's colours and holds the focus and the mouse
// capture while it edits. Esc cancels (the listener hears an empty text, unvalidated); Enter or a
// click elsewhere ends the edit, which checks the length, an empty text and the listener's
// validation, and reports the text once. Each refusal shows its message (the listener's own for a
// validation) and returns to editing; the message box it shows does not start a second check. The
// box is made on the heap and deletes itself when its window goes.
#pragma once

#include "platform/CString.h"
#include "platform/window/Controls.h"
#include "platform/window/Font.h"

class CTemporaryEditBoxListener {
public:
    virtual ~CTemporaryEditBoxListener() = default;
    // The edit is over: the accepted text, or an empty text after Esc.
    virtual void OnEditFinished(CString text) = 0;
    // FALSE keeps the box open; the listener shows its own message.
    virtual BOOL ValidateText(const CString& text) = 0;
};

// The messages of the end of an edit (UTF-8).
inline constexpr const char* kEditLimitFormat = "制限文字数(%d文字）以下で入力してください";
inline constexpr const char* kEditEmptyText = "文字を入力してから決定してください";

class CTemporaryEditBox : public CEdit {
public:
    CTemporaryEditBox(COLORREF text, COLORREF background);
    ~CTemporaryEditBox() override;

    void SetListener(CTemporaryEditBoxListener* listener) { m_listener = listener; }
    // Ignored unless count > 0; in UTF-16 units, checked when the edit ends.
    void SetMaxChars(int count);
    CFont& GetFont() { return m_font; }
    BOOL IsCancelled() const { return m_cancelled; }
    COLORREF GetTextColour() const { return m_textColour; }
    COLORREF GetBackgroundColour() const { return m_background; }

    BOOL PreTranslateMessage(MSG* msg) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnCaptureChanged(CWnd* wnd) override;
    void OnNcDestroy() override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // Back to editing after a refusal: the focus and the capture.
    void ResumeEditing();

    COLORREF m_textColour;
    COLORREF m_background;
    HBRUSH m_brush;
    CFont m_font;
    CTemporaryEditBoxListener* m_listener = nullptr;
    BOOL m_cancelled = FALSE;
    int m_maxChars = 0;
    // While the end of the edit is being checked (its message boxes take the focus).
    BOOL m_checking = FALSE;
    BOOL m_finished = FALSE;
};

// The search panel's text box: Enter posts the box's command to its parent.
class CEditEx : public CEdit {
public:
    CEditEx() = default;
    ~CEditEx() override = default;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
};
