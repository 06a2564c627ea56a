// The reader's frame window.
#include "reader/EBookFrame.h"

#include "platform/window/Desktop.h"
#include "platform/window/WinApp.h"
#include "reader/EBookView.h"

// Controls the reader's top-level window. System commands to close or maximise are posted to the
// active view as its own commands, so the view decides what happens. Losing the application's
// activation minimises the frame, and regaining it restores the frame and puts the view in full
// screen.
IMPLEMENT_DYNCREATE(CEBookFrame, CFrameWnd)

namespace {

constexpr WPARAM PBT_APMQUERYSUSPEND = 0x0000;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;

} // namespace

BOOL CEBookFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style &= ~WS_VISIBLE;
    // Windowed, the reader covers the screen it opens on until the user sizes it.
    DEVMODE mode;
    // If the screen mode cannot be read, the base's position and size stand.
    if (EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        cs.x = 0;
        cs.y = 0;
        cs.cx = static_cast<int>(mode.dmPelsWidth);
        cs.cy = static_cast<int>(mode.dmPelsHeight);
    }
    return TRUE;
}

int CEBookFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (HMENU menu = ::GetMenu(m_hWnd)) {
        ::SetMenu(m_hWnd, nullptr);
        ::DestroyMenu(menu);
    }
    // FALSE asks for this window's own copy of the system menu, so the removals do not affect
    // other windows.
    if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
        for (UINT item : {SC_MOVE, SC_SIZE, SC_MAXIMIZE})
            ::RemoveMenu(system, item, MF_BYCOMMAND);
    }
    return 0;
}

BOOL CEBookFrame::OnIdle(LONG count)
{
    auto* view = dynamic_cast<CEBookView*>(GetActiveView());
    return view != nullptr ? view->ResetCommandFilter(count) : FALSE;
}

void CEBookFrame::OnSysCommand(UINT id, LPARAM lParam)
{
    CView* view = GetActiveView();
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF063
    // still counts as SC_CLOSE, 0xF060.
    switch (id & 0xFFF0) {
    case SC_CLOSE:
        if (view != nullptr)
            view->PostMessage(WM_COMMAND, ID_CLOSE_BOOK, 0);
        return;
    case SC_MAXIMIZE:
        if (view != nullptr)
            view->PostMessage(WM_COMMAND, ID_SCREEN_FULL, 0);
        return;
    case SC_KEYMENU:
        // WS_CAPTION consists of two style bits, so both are compared. Without menu and caption,
        // the menu key is swallowed here.
        if (::GetMenu(m_hWnd) == nullptr && (GetStyle() & WS_CAPTION) != WS_CAPTION)
            return;
        break;
    default:
        break;
    }
    CFrameWnd::OnSysCommand(id, lParam);
}

void CEBookFrame::OnActivateApp(BOOL active, DWORD threadId)
{
    CFrameWnd::OnActivateApp(active, threadId);
    if (!active) {
        // Minimises without activating the frame, which would take the focus back from the other
        // application.
        ShowWindow(SW_SHOWMINNOACTIVE);
        return;
    }
    if (!IsIconic())
        return;
    ShowWindow(SW_RESTORE);
    // With no popup open this returns the frame itself; otherwise the open dialog gets the
    // activation back.
    if (CWnd* popup = GetLastActivePopup())
        ::SetActiveWindow(popup->m_hWnd);
    if (auto* view = dynamic_cast<CEBookView*>(GetActiveView()))
        view->SetFullScreen(TRUE);
}

void CEBookFrame::OnClose()
{
    // While a dialog or message box is open the close is dropped, since its code still relies on
    // the frame.
    if (GetLastActivePopup() != this || !IsWindowEnabled())
        return;
    // The base closing destroys this frame: the wait cursor is ended without it.
    ::BeginWaitCursor();
    CFrameWnd::OnClose();
    ::EndWaitCursor();
}

LRESULT CEBookFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_POWERBROADCAST) {
        CWinApp* app = AfxGetApp();
        // Only the application's main window answers power messages; it refuses a suspend query
        // and agrees to the rest.
        if (app == nullptr || app->GetMainWnd() != this)
            return 0;
        return wParam == PBT_APMQUERYSUSPEND ? BROADCAST_QUERY_DENY : TRUE;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}
