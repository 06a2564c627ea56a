// The control panel's Enter button.
#include "reader/ViewReturnButton.h"

void CViewReturnButton::OnLButtonDown(UINT, CPoint)
{
    m_pressed = TRUE;
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_KEYDOWN, VK_RETURN, kReturnKeyDown);
    Default();
}

void CViewReturnButton::Release()
{
    // Releasing the mouse and losing the focus both end here; the flag lets only the first of them
    // post, so one key-down gets one key-up.
    if (!m_pressed)
        return;
    m_pressed = FALSE;
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_KEYUP, VK_RETURN, kReturnKeyUp);
}

void CViewReturnButton::OnLButtonUp(UINT, CPoint)
{
    Release();
    Default();
}

void CViewReturnButton::OnKillFocus(CWnd*)
{
    Release();
    Default();
}
