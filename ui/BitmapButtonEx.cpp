/*
 * Turns Enter into a command for the parent window, leaves other keys to the base button and
 * reports the background as already erased.
 */
#include "ui/BitmapButtonEx.h"

CBitmapButtonEx::~CBitmapButtonEx()
{
    m_bitmap.DeleteObject();
    m_bitmapSel.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
    DestroyWindow();
}

void CBitmapButtonEx::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_RETURN) {
        CBitmapButton::OnKeyDown(key, repeat, flags);
        return;
    }
    // The zero high word is BN_CLICKED, so the parent sees the same command as for a mouse click.
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

BOOL CBitmapButtonEx::OnEraseBkgnd(CDC*) { return TRUE; }
