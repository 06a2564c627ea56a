/*
 * Runs one in-place edit from the creation of its window to its self-deletion. Enter, Esc and a
 * click outside hand the focus to the parent, so OnKillFocus is where the text is checked and the
 * window destroyed. The cancelled, checking and finished flags tell that handler which focus loss
 * it sees, so they must be set before a call that can move the focus.
 */
#include "shelfui/TemporaryEditBox.h"

#include "platform/Message.h"
#include "platform/TextConv.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"

CTemporaryEditBox::CTemporaryEditBox(COLORREF text, COLORREF background)
    : m_textColour(text),
      m_background(background),
      m_brush(CreateSolidBrush(background))
{}

CTemporaryEditBox::~CTemporaryEditBox() { DeleteObject(m_brush); }

void CTemporaryEditBox::SetMaxChars(int count)
{
    if (count > 0)
        m_maxChars = count;
}

BOOL CTemporaryEditBox::PreTranslateMessage(MSG* msg)
{
    // Enter, Esc, Delete and every Ctrl key go to the box at once, before the frame's
    // accelerators and dialog navigation see them.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE ||
                                       msg->wParam == VK_DELETE || (GetKeyState(VK_CONTROL) & 0x8000) != 0)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

int CTemporaryEditBox::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CEdit::OnCreate(cs);
    SetFocus();
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
    // With the capture, clicks outside the box reach OnLButtonDown too, which is how they can end
    // the edit.
    SetCapture();
    return result;
}

void CTemporaryEditBox::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (ch == VK_ESCAPE) {
        // Set before the focus moves: OnKillFocus then skips the checks and destroys the window,
        // which deletes this object, so nothing may touch a member afterwards.
        m_cancelled = TRUE;
        if (m_listener && !m_finished) {
            m_finished = TRUE;
            m_listener->OnEditFinished(CString());
        }
        if (CWnd* parent = GetParent())
            parent->SetFocus();
        return;
    }
    if (ch == VK_RETURN) {
        // Enter only gives up the focus; the text is checked in OnKillFocus.
        if (CWnd* parent = GetParent())
            parent->SetFocus();
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
}

void CTemporaryEditBox::OnLButtonDown(UINT flags, CPoint point)
{
    RECT client;
    GetClientRect(&client);
    if (point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom) {
        CEdit::OnLButtonDown(flags, point);
        return;
    }
    if (CWnd* parent = GetParent())
        parent->SetFocus();
}

void CTemporaryEditBox::OnCaptureChanged(CWnd* wnd)
{
    CEdit::OnCaptureChanged(wnd);
    // Takes back a capture lost while still editing, but not during a check, whose message box
    // needs the mouse.
    if (!m_checking && GetSafeHwnd() && GetFocus() == this && wnd != this)
        SetCapture();
}

void CTemporaryEditBox::ResumeEditing()
{
    SetFocus();
    SetCapture();
}

void CTemporaryEditBox::OnKillFocus(CWnd* newWnd)
{
    CEdit::OnKillFocus(newWnd);
    // A message box of the check takes the focus: that is no second end of the edit.
    if (m_cancelled) {
        if (GetSafeHwnd())
            DestroyWindow();
        return;
    }
    if (m_checking || m_finished)
        return;
    const std::u16string text = GetWindowText();
    const int length = static_cast<int>(text.size());
    m_checking = TRUE;
    BOOL accepted = TRUE;
    // With a limit of 16, a text of 16 units passes and one of 17 is refused.
    if (m_maxChars > 0 && length > m_maxChars) {
        CString message;
        message.Format(kEditLimitFormat, m_maxChars);
        ::ReleaseCapture();
        AfxMessageBox(Utf8ToUtf16(static_cast<const char*>(message)).c_str(), MB_ICONEXCLAMATION);
        accepted = FALSE;
    } else if (length == 0) {
        ::ReleaseCapture();
        AfxMessageBox(Utf8ToUtf16(kEditEmptyText).c_str(), MB_ICONEXCLAMATION);
        accepted = FALSE;
    } else if (m_listener) {
        ::ReleaseCapture();
        accepted = m_listener->ValidateText(CString(Utf16ToUtf8(text).c_str()));
    }
    m_checking = FALSE;
    if (!accepted) {
        ResumeEditing();
        return;
    }
    // Set before the listener runs and the window goes, since either may bring another focus loss,
    // which must not report twice.
    m_finished = TRUE;
    if (m_listener)
        m_listener->OnEditFinished(CString(Utf16ToUtf8(text).c_str()));
    DestroyWindow();
}

BOOL CTemporaryEditBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    if (message != WM_CTLCOLOREDIT)
        return FALSE;
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetTextColor(dc, m_textColour);
    ::SetBkColor(dc, m_background);
    *result = reinterpret_cast<LRESULT>(m_brush);
    return TRUE;
}

void CTemporaryEditBox::OnNcDestroy()
{
    CEdit::OnNcDestroy();
    if (GetCapture() == this)
        ::ReleaseCapture();
    // This is the window's last message; no member may be used after it.
    delete this;
}

void CEditEx::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (ch == VK_RETURN) {
        // Posted, not sent, so the parent acts after this handler has returned. The zero
        // notification code and handle give it the form of a menu command.
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), 0);
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
}
