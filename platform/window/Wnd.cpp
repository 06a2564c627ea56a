// CWnd's creation, dispatch and default handlers, and its calls on its window.
#include "platform/window/Wnd.h"

#include "platform/window/DropFiles.h"

#include "platform/Errors.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/Menu.h"
#include "platform/window/WinApp.h"

#include <map>

namespace {

// Stand-ins for windows without an object of their own, owned here until the window goes.
std::map<HWND, std::unique_ptr<CWnd>>& StandIns()
{
    static auto* standIns = new std::map<HWND, std::unique_ptr<CWnd>>;
    return *standIns;
}

class CStandInWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    }
};

// The program object decides first when there is one, and its override can filter messages before
// any window sees them. Without it the walk runs with a null stop, so it ends only at a window
// that is not a child.
bool PreTranslateHook(MSG* msg)
{
    if (CWinApp* app = AfxGetApp())
        return app->PreTranslateMessage(msg) != FALSE;
    return CWnd::WalkPreTranslateTree(nullptr, msg) != FALSE;
}

} // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::CWnd() { SetPreTranslateHook(&PreTranslateHook); }

CWnd::~CWnd()
{
    // A window whose object goes first is destroyed with it, as the class library does.
    if (m_hWnd != nullptr && GetWindowObject(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) { return dynamic_cast<CWnd*>(GetWindowObject(hwnd)); }

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (hwnd == nullptr || !IsWindow(hwnd))
        return nullptr;
    if (CWnd* own = FromHandlePermanent(hwnd))
        return own;
    auto& standIns = StandIns();
    // Handles are not reused while a window lives, but a stand-in of a gone window may remain.
    for (auto it = standIns.begin(); it != standIns.end();) {
        if (!IsWindow(it->first))
            it = standIns.erase(it);
        else
            ++it;
    }
    // Indexing adds an empty slot for a new handle, which is filled once. Later calls return the
    // same object, so pointers for one living window compare equal.
    auto& slot = standIns[hwnd];
    if (!slot) {
        slot = std::make_unique<CStandInWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

// The child style is added whatever the caller passes, so this cannot make a top-level window. The
// last argument is ignored, and the creation parameter is left null.
BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param)
{
    // The rectangle becomes a position and a size: left 10, top 20, right 110, bottom 70 gives a
    // window at 10, 20 that is 100 wide and 50 high. The control id travels in the menu argument,
    // widened first so that the cast to a pointer type is well formed.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    // An object holds one window at a time; a second creation fails and leaves the first window
    // untouched.
    if (m_hWnd != nullptr)
        return FALSE;
    // The fields are filled by position, with height before width and y before x. Swapping two of
    // them would still compile.
    CREATESTRUCT cs{param,      nullptr,   idOrMenu, parent, height, width, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
    // An override may change any field or refuse the creation by returning FALSE. The call below
    // therefore reads everything back from cs, not from the arguments.
    if (!PreCreateWindow(cs))
        return FALSE;
    HWND hwnd = CreateWindowForObject(this, cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                                      cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.lpCreateParams);
    return hwnd != nullptr ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() { return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Asks the window the message is for, then its ancestors, and stops at the first that takes it.
// Windows without a CWnd of their own are passed over.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    for (HWND hwnd = msg->hwnd; hwnd != nullptr && hwnd != stop; hwnd = ::GetParent(hwnd)) {
        if (CWnd* wnd = FromHandlePermanent(hwnd); wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        // The check comes after the window was asked, so the top-level window still gets its turn.
        // Without it GetParent would go on to the owner, and a dialog's keys would be offered to
        // the frame behind it.
        if (!(GetWindowStyle(hwnd) & WS_CHILD))
            break;
    }
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers can cause further messages to the same object before they return. Saving the outer
    // message lets a mouse handler that sets the window's text still call Default() afterwards and
    // pass on the mouse message, not WM_SETTEXT.
    CurrentMessage saved = m_current;
    m_current = CurrentMessage{message, wParam, lParam};
    LRESULT result = 0;
    // OnNcDestroy clears m_hWnd and the object may be deleted, so the handle is kept in a local
    // that outlives both.
    HWND self = m_hWnd;
    // On FALSE, whatever the dispatch left in result is replaced by the answer of the default
    // processing.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    // A handler may have destroyed the window, and the object with it (PostNcDestroy): only an
    // object that still has its window is touched again.
    if (self != nullptr && GetWindowObject(self) == this)
        m_current = saved;
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallClassProc(message, wParam, lParam);
}

// Works from the stored message, so it is meaningful only while a handler runs. An override that
// wants the default processing with other parameters must call DefWindowProc with them.
LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

// Unpacks the message's parameters and calls the matching handler. TRUE ends the processing with
// the answer in result, which stays 0 for handlers that return nothing; FALSE makes WindowProc
// call DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Both values are decoded for every message, but they mean something only in the cases that
    // use them.
    CPoint point(lParam);
    UINT flags = static_cast<UINT>(wParam);
    *result = 0;
    switch (message) {
    case WM_CREATE:
        *result = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    case WM_NCDESTROY:
        OnNcDestroy();
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_ERASEBKGND: {
        CDC dc(reinterpret_cast<HDC>(wParam));
        *result = OnEraseBkgnd(&dc);
        return TRUE;
    }
    case WM_SIZE:
        // The size is packed in two 16-bit words: 300 by 200 arrives as 0x00C8012C, with the width
        // 0x012C in the low word and the height 0x00C8 in the high one.
        OnSize(flags, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    case WM_MOVE:
        OnMove(point.x, point.y);
        return TRUE;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        return TRUE;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        return TRUE;
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_TIMER:
        OnTimer(wParam);
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(flags, point);
        return TRUE;
    case WM_LBUTTONDOWN:
        OnLButtonDown(flags, point);
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp(flags, point);
        return TRUE;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(flags, point);
        return TRUE;
    case WM_RBUTTONDOWN:
        OnRButtonDown(flags, point);
        return TRUE;
    case WM_RBUTTONUP:
        OnRButtonUp(flags, point);
        return TRUE;
    case WM_RBUTTONDBLCLK:
        OnRButtonDblClk(flags, point);
        return TRUE;
    case WM_MBUTTONDOWN:
        OnMButtonDown(flags, point);
        return TRUE;
    case WM_MBUTTONUP:
        OnMButtonUp(flags, point);
        return TRUE;
    case WM_MOUSEWHEEL:
        *result = OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), static_cast<short>(GET_WHEEL_DELTA_WPARAM(wParam)), point);
        return TRUE;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return TRUE;
    // The six key messages are packed alike: 0x001E0001 in lParam means a repeat count of 1 and
    // key flags of 0x001E. Only the handler differs.
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: {
        UINT repeat = LOWORD(static_cast<DWORD>(lParam));
        UINT keyFlags = HIWORD(static_cast<DWORD>(lParam));
        UINT key = static_cast<UINT>(wParam);
        if (message == WM_KEYDOWN)
            OnKeyDown(key, repeat, keyFlags);
        else if (message == WM_KEYUP)
            OnKeyUp(key, repeat, keyFlags);
        else if (message == WM_CHAR)
            OnChar(key, repeat, keyFlags);
        else if (message == WM_SYSKEYDOWN)
            OnSysKeyDown(key, repeat, keyFlags);
        else if (message == WM_SYSKEYUP)
            OnSysKeyUp(key, repeat, keyFlags);
        else
            OnSysChar(key, repeat, keyFlags);
        return TRUE;
    }
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return TRUE;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return TRUE;
    case WM_SETCURSOR:
        *result = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(static_cast<DWORD>(lParam)),
                              HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    case WM_CONTEXTMENU:
        OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), point);
        return TRUE;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // The scroll code and position share wParam, so the position has only 16 bits and cannot
        // exceed 65535. The bar is null when lParam names no window.
        UINT code = LOWORD(static_cast<DWORD>(wParam));
        UINT pos = HIWORD(static_cast<DWORD>(wParam));
        CWnd* bar = FromHandle(reinterpret_cast<HWND>(lParam));
        if (message == WM_HSCROLL)
            OnHScroll(code, pos, bar);
        else
            OnVScroll(code, pos, bar);
        return TRUE;
    }
    case WM_COMMAND:
        // A command that nobody takes returns FALSE, so it still reaches the class procedure.
        if (OnCommand(wParam, lParam)) {
            *result = 1;
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // Unlike most cases, the return value is passed through, so a message that neither the
        // control nor a handler takes gets the default processing.
        return OnOwnerMessage(message, wParam, lParam, result);
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(static_cast<DWORD>(lParam)),
                        HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return TRUE;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case WM_ACTIVATEAPP:
        OnActivateApp(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam));
        return TRUE;
    case WM_NCHITTEST:
        *result = OnNcHitTest(point);
        return TRUE;
    case WM_NCLBUTTONDOWN:
        // For the two non-client mouse messages wParam carries the hit-test code, so flags here is
        // not a set of key states.
        OnNcLButtonDown(flags, point);
        return TRUE;
    case WM_NCRBUTTONUP:
        OnNcRButtonUp(flags, point);
        return TRUE;
    case WM_GETDLGCODE:
        *result = OnGetDlgCode();
        return TRUE;
    case WM_IDLEUPDATECMDUI:
        *result = OnIdleUpdateCmdUI(wParam, lParam);
        return TRUE;
    case WM_NOTIFY:
        // The base OnNotify takes nothing, so unless an override does, the notification goes on to
        // the class procedure.
        return OnNotify(wParam, lParam, result);
    default:
        return FALSE;
    }
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

// The base handlers leave their arguments unused because Default() takes the stored message. An
// override that passes changed arguments to its base version therefore does not change the default
// processing.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }

// The order matters. The default processing comes first, while the handle is still set, and
// PostNcDestroy comes last because an override may delete the object. Nothing may touch the object
// after it. An override of this handler must call the base version for the handle to be cleared.
void CWnd::OnNcDestroy()
{
    Default();
    // The main window going ends the program.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        // Cleared before the quit message is posted, so the program object does not keep a pointer
        // to an object that may be deleted below.
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    m_hWnd = nullptr;
    PostNcDestroy();
}

void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
// The default procedure does nothing with a drop: the drop is freed here.
void CWnd::OnDropFiles(HDROP drop) { DragFinish(drop); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
// The answer of a colour message is a brush handle carried in the integer result, so the cast only
// changes its type.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonUp(UINT, CPoint) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
LRESULT CWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) { return Default(); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // The global qualifier is needed: the member of the same name would hide the function that
    // takes a handle.
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }

// A null insertAfter means the top of the order, so a caller that only moves or sizes the window
// must pass SWP_NOZORDER to leave its place alone.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // The class library's wndTop and wndBottom stand-ins are the handles themselves.
    HWND after = insertAfter != nullptr ? insertAfter->m_hWnd : HWND_TOP;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
// Takes edges, not a size: left 10 and right 110 give a width of 100.
void CWnd::MoveWindow(const RECT& rect, BOOL repaint)
{
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}
void CWnd::ClientToScreen(POINT* pt) const { ::ClientToScreen(m_hWnd, pt); }
// The rectangle is mapped as two points, its top left and bottom right corners. This relies on its
// four fields lying in memory as two consecutive POINT values.
void CWnd::ClientToScreen(RECT* rect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2); }
void CWnd::ScreenToClient(POINT* pt) const { ::ScreenToClient(m_hWnd, pt); }
void CWnd::ScreenToClient(RECT* rect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2); }
// The null rectangle stands for the whole client area.
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::ValidateRect(const RECT* rect) { ::ValidateRect(m_hWnd, rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags)
{
    return ::RedrawWindow(m_hWnd, rect, region, flags);
}
void CWnd::SetRedraw(BOOL redraw) { ::SendMessage(m_hWnd, WM_SETREDRAW, static_cast<WPARAM>(redraw), 0); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
// The window returned is the one that held the capture before, not this one; it is null when there
// was none.
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
int CWnd::SetWindowRgn(HRGN region, BOOL redraw) { return ::SetWindowRgn(m_hWnd, region, redraw); }
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowText(m_hWnd, text); }
std::u16string CWnd::GetWindowText() const { return GetWindowTextString(m_hWnd); }
DWORD CWnd::GetStyle() const { return GetWindowStyle(m_hWnd); }
DWORD CWnd::GetExStyle() const { return GetWindowExStyle(m_hWnd); }

// Works in screen coordinates until the end. The alternate window wins over the parent or owner,
// and only the position changes, not the size or the stacking order.
void CWnd::CenterWindow(CWnd* alternate)
{
    CRect mine;
    GetWindowRect(&mine);
    HWND around = alternate != nullptr ? alternate->m_hWnd : ::GetParent(m_hWnd);
    CRect area;
    // A fixed area of 1920 by 1080 is used when there is no window to centre on or its rectangle
    // cannot be read.
    if (around == nullptr || !::GetWindowRect(around, &area))
        area = CRect(0, 0, 1920, 1080);
    // Half the spare room goes on each side: a window 400 wide in an area from 0 to 1920 starts at
    // 760. A window wider than the area gets a negative offset, so it overhangs both sides
    // equally.
    int x = area.left + (area.Width() - mine.Width()) / 2;
    int y = area.top + (area.Height() - mine.Height()) / 2;
    // A child is positioned relative to its parent's client area, so the screen point is
    // converted. The real parent is used even when the window is centred on an alternate one,
    // because the position is read in the parent's coordinates.
    if (GetStyle() & WS_CHILD) {
        POINT pt{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &pt);
        x = pt.x;
        y = pt.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
