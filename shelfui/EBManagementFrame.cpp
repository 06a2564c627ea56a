// The bookshelf frame: creation without caption and menu bar, the stored placement, the size
// limits of the layout modes and the refresh when the bookshelf is shown again.
#include "shelfui/EBManagementFrame.h"

#include "shelfui/BookListOperations.h"
#include "shelfui/EBManagementView.h"

#include "app/AppEnvironment.h"
#include "platform/CString.h"
#include "platform/TextConv.h"
#include "platform/window/Desktop.h"
#include "platform/window/DropFiles.h"
#include "platform/window/WinApp.h"

// Creates the shelf window, strips its standard decoration and carries its placement from one run
// to the next. LoadFrame creates the window through the base class, which brings in
// PreCreateWindow and OnCreate, and then applies the stored placement or a centred default;
// OnDestroy writes the placement back while the view can still report its layout mode. OnClose is
// the common way out: it lets running shelf operations end first, and OnEndSession cancels them
// before using it. WindowProc takes the power and session-end messages itself and leaves the
// others to the base class.
IMPLEMENT_DYNCREATE(CEBManagementFrame, CFrameWnd)

namespace {

constexpr UINT kAppTitleString = 57344;
constexpr WPARAM PBT_APMQUERYSUSPEND = 0x0000;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;

RECT DesktopRect()
{
    RECT desktop{};
    ::GetWindowRect(GetDesktopWindow(), &desktop);
    return desktop;
}

} // namespace

// On a 1920 wide desktop a rectangle from 1700 to 2162 is 242 too far right and ends at 1458 to
// 1920.
void ClampPlacementToDesktop(WINDOWPLACEMENT* placement, const RECT& desktop)
{
    RECT& r = placement->rcNormalPosition;
    auto shift = [&r](LONG dx, LONG dy) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    };
    // The left and top corrections come first, so the right and bottom ones have the last word. A
    // 2000 wide rectangle at -50 first moves to 0..2000 and then, on a 1920 wide desktop, to
    // -80..1920.
    if (r.left < 0)
        shift(-r.left, 0);
    if (r.top < 0)
        shift(0, -r.top);
    const LONG overRight = desktop.left + r.right - desktop.right;
    if (overRight > 0)
        shift(-overRight, 0);
    const LONG overBottom = desktop.top + r.bottom - desktop.bottom;
    if (overBottom > 0)
        shift(0, -overBottom);
}

// A 1920 x 1080 desktop gives x = (1920 - 462) / 2 = 729 and y = (1080 - 636) / 2 = 222. A desktop
// smaller than the frame gives a negative origin.
RECT CenteredShelfFrameRect(const RECT& desktop)
{
    const LONG x = (desktop.right - desktop.left - kShelfFrameWidth) / 2;
    const LONG y = (desktop.bottom - desktop.top - kShelfFrameHeight) / 2;
    return RECT{x, y, x + kShelfFrameWidth, y + kShelfFrameHeight};
}

// Null while no view is active or when the active view is of another class, so callers test the
// result.
CEBManagementView* CEBManagementFrame::GetShelfView() const
{
    return dynamic_cast<CEBManagementView*>(GetActiveView());
}

BOOL CEBManagementFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Cleared after the base call, so that styles the base class adds are removed as well. Without
    // FWS_ADDTOTITLE the framework does not mix a document name into the title that OnCreate sets.
    cs.style &= ~(WS_CAPTION | FWS_ADDTOTITLE | FWS_PREFIXTITLE);
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

int CEBManagementFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    ShowWindow(SW_HIDE);
    ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0, 0);
    // Windows caches the frame's border sizes; SWP_FRAMECHANGED makes it recompute them after the
    // style change. The other flags leave position, size and z-order alone.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    CString title;
    if (title.LoadString(kAppTitleString))
        SetWindowText(Utf8ToUtf16(static_cast<const char*>(title)).c_str());
    // The view pops the menu's sub-menus up under its own buttons.
    if (HMENU menu = ::GetMenu(m_hWnd)) {
        ::SetMenu(m_hWnd, nullptr);
        ::DestroyMenu(menu);
    }
    DragAcceptFiles(m_hWnd, TRUE);
    // Called for its effect: the window gets its own copy of the system menu, which can then be
    // changed without touching other windows.
    GetSystemMenu(FALSE);
    return 0;
}

BOOL CEBManagementFrame::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    if (!CFrameWnd::LoadFrame(resourceId, style, parent, context))
        return FALSE;
    WINDOWPLACEMENT placement{};
    if (CAppEnvironment::Instance()->GetMainFramePlacement(&placement)) {
        // SetWindowPlacement fails unless length holds the structure's size, so it is set here
        // whatever the settings delivered.
        placement.length = sizeof(WINDOWPLACEMENT);
        ClampPlacementToDesktop(&placement, DesktopRect());
        if (SetWindowPlacement(&placement)) {
            // The stored show state also becomes the application's start-up show command, so that
            // a later ShowWindow with m_nCmdShow does not undo it.
            if (CWinApp* app = AfxGetApp())
                app->m_nCmdShow = static_cast<int>(placement.showCmd);
            return TRUE;
        }
    }
    // Reached when no placement is stored or when Windows refuses the stored one.
    const RECT frame = CenteredShelfFrameRect(DesktopRect());
    SetWindowPos(nullptr, frame.left, frame.top, kShelfFrameWidth, kShelfFrameHeight, SWP_NOZORDER);
    return TRUE;
}

void CEBManagementFrame::OnDestroy()
{
    WINDOWPLACEMENT placement{};
    CEBManagementView* view = GetShelfView();
    // Without the view the layout mode is unknown and the earlier stored placement stays. With two
    // panels from 100 to 1024, right becomes (100 + 1024) / 2 = 562, which leaves a width of 462.
    if (view != nullptr && GetWindowPlacement(&placement)) {
        // The stored width is always the one-panel width.
        if (view->GetLayoutMode() != LAYOUT_MAIN_ONLY)
            placement.rcNormalPosition.right = (placement.rcNormalPosition.left + placement.rcNormalPosition.right) / 2;
        CAppEnvironment::Instance()->SetMainFramePlacement(&placement);
    }
    CFrameWnd::OnDestroy();
}

void CEBManagementFrame::OnClose()
{
    if (IsShelfOperationRunning()) {
        // The close comes back once the last operation has ended; posted, so that the frame is
        // not destroyed under the runner that is still on the stack.
        if (!m_closeWaiting) {
            // The flag keeps repeated close requests from queueing more than one callback. The
            // callback clears it before posting, so a close that meets a newly started operation
            // can wait again.
            m_closeWaiting = TRUE;
            RunAfterShelfOperations([this] {
                m_closeWaiting = FALSE;
                PostMessage(WM_CLOSE, 0, 0);
            });
        }
        return;
    }
    CFrameWnd::OnClose();
}

void CEBManagementFrame::OnEndSession(BOOL ending)
{
    if (!ending)
        return;
    // Cancelling comes before OnClose, which would otherwise wait for the operations to run to
    // their natural end.
    CancelShelfOperations();
    OnClose();
}

void CEBManagementFrame::OnShowWindow(BOOL show, UINT status)
{
    CFrameWnd::OnShowWindow(show, status);
    CEBManagementView* view = GetShelfView();
    if (view == nullptr)
        return;
    if (show) {
        SetFocus();
        // The first show finds the flag FALSE and skips the refresh; a refresh needs a hide in
        // between.
        if (m_hiddenSinceShown) {
            m_hiddenSinceShown = FALSE;
            view->RefreshKeepingCaretBook();
        }
    } else {
        m_hiddenSinceShown = TRUE;
    }
}

void CEBManagementFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // Windows asks for these limits while the window is still being created, before there is a
    // view; its defaults then stand.
    if (CEBManagementView* view = GetShelfView()) {
        info->ptMinTrackSize.x = view->GetLayoutMode() == LAYOUT_MAIN_ONLY ? kShelfFrameWidth : kShelfFrameWideWidth;
        info->ptMinTrackSize.y = kShelfFrameHeight;
        info->ptMaxTrackSize = info->ptMaxSize;
    }
    CFrameWnd::OnGetMinMaxInfo(info);
}

void CEBManagementFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    // The base class runs first, so that the enabling below is not overwritten by it.
    CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
    // Sizing goes through the view's border hit codes, so the frame's Size item stays usable.
    if (sysMenu && popup != nullptr && !IsZoomed() && !IsIconic())
        ::EnableMenuItem(popup->GetSafeHmenu(), SC_SIZE, MF_BYCOMMAND | MF_ENABLED);
}

void CEBManagementFrame::OnDropFiles(HDROP__* drop)
{
    CWaitCursor wait;
    CFrameWnd::OnDropFiles(drop);
}

LRESULT CEBManagementFrame::OnPowerBroadcast(WPARAM event)
{
    if (AfxGetMainWnd() != this)
        return 0;
    // Other power events are acknowledged with TRUE.
    return event == PBT_APMQUERYSUSPEND ? BROADCAST_QUERY_DENY : TRUE;
}

LRESULT CEBManagementFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_POWERBROADCAST)
        return OnPowerBroadcast(wParam);
    if (message == WM_ENDSESSION) {
        OnEndSession(static_cast<BOOL>(wParam));
        return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}
