// CWnd's calls on frames: style changes, owners and pop-ups, menus.
#include "platform/window/Wnd.h"

#include "platform/window/Menu.h"

namespace {

// Changes a window's style bits through one helper, and finds the windows above or belonging to a
// window by wrapping the handles the system gives. ModifyLong clears the remove bits before it
// sets the add bits, so a bit named in both ends up set. Its FALSE means that nothing changed, and
// the window is then left untouched.
BOOL ModifyLong(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags)
{
    auto old = static_cast<DWORD>(GetWindowLong(hwnd, index));
    DWORD next = (old & ~remove) | add;
    if (next == old)
        return FALSE;
    SetWindowLong(hwnd, index, static_cast<LONG>(next));
    // With zero flags the bits are only stored; SWP_FRAMECHANGED, for one, has the frame worked
    // out again.
    if (flags != 0)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

} // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

CWnd* CWnd::GetTopLevelParent() const { return FromHandle(GetAncestorWindow(m_hWnd)); }

CWnd* CWnd::GetTopLevelOwner() const
{
    HWND top = GetAncestorWindow(m_hWnd);
    // Each owner is raised to its top-level window before the next owner is sought, so the walk
    // ends at a top-level window without one.
    for (HWND owner = GetWindowOwner(top); owner != nullptr; owner = GetWindowOwner(top))
        top = GetAncestorWindow(owner);
    return FromHandle(top);
}

CWnd* CWnd::GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }

CWnd* CWnd::GetOwner() const
{
    HWND owner = GetWindowOwner(m_hWnd);
    return FromHandle(owner != nullptr ? owner : ::GetParent(m_hWnd));
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu != nullptr ? menu->GetSafeHmenu() : nullptr); }

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }
