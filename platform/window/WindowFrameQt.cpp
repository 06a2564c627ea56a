// Frames of top-level windows on the toolkit: window longs, decoration, minimised and maximised
// states, placement, size limits, the system commands and the default procedure's non-client
// messages, and system metrics.
#include "platform/window/WindowFrame.h"

#include "platform/window/NonClient.h"

#include "platform/Clock.h"
#include "platform/window/Menu.h"
#include "platform/window/WindowQt.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

using namespace winqt;

namespace {

// Each window's style bits are the record of its state, and the toolkit widget is brought into
// line with them. A change made by the desktop enters at DesktopStateRequest, which turns it into
// WM_SYSCOMMAND; DefFrameProc maps that to ShowWindow, and ApplyShowState runs Minimize, Maximize
// or Restore. These set the style first, then the widget through SetToolkitState, then send
// WM_SIZE. A message handler can destroy the window, so code that goes on after a send looks the
// handle up again with FromHandle. The list g_modals is filled by the NoteModal calls and read by
// GetLastActivePopup.
struct OpenModal {
    HWND top;
    HWND marker;
};
std::vector<OpenModal> g_modals; // innermost last

// Climbs only while WS_CHILD is set, so it stops at the first top-level window and does not go on
// to that window's owner. A null handle gives null.
HWND TopOf(HWND hwnd)
{
    while (hwnd != nullptr && (GetWindowStyle(hwnd) & WS_CHILD))
        hwnd = GetParent(hwnd);
    return hwnd;
}

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so it must be compared with the whole
// mask: a window with WS_BORDER alone has no title bar and counts as frameless.
bool HasDecoration(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) != 0; }

// The frames that take part in size limits: overlapped windows and pop-ups with a frame.
bool TakesMinMax(const NativeWindow* native)
{
    return !native->IsChild() && (!(native->style & WS_POPUP) || HasDecoration(native->style));
}

// Returns early when the widget's flag already agrees with the style, because changing the flag
// hides the widget and would make it flicker for nothing.
void ApplyDecoration(NativeWindow* native)
{
    if (native->widget == nullptr || native->IsChild())
        return;
    bool frameless = !HasDecoration(native->style);
    if (native->widget->windowFlags().testFlag(Qt::FramelessWindowHint) == frameless)
        return;
    // Qt hides a widget whose window flags change, so the visibility is read before the change and
    // put back after the geometry has been applied again.
    bool visible = native->widget->isVisible();
    native->widget->setWindowFlag(Qt::FramelessWindowHint, frameless);
    native->ApplyGeometry();
    if (visible)
        native->widget->setVisible(true);
}

// The part of the screen that maximised windows fill, in device pixels. Without any screen it
// falls back to 1024 by 768.
RECT WorkArea(NativeWindow* native)
{
    QScreen* screen = native->widget != nullptr ? native->widget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return RECT{0, 0, 1024, 768};
    double ratio = screen->devicePixelRatio();
    QRect area = screen->availableGeometry();
    // QRect's right() and bottom() name the last pixel inside, while RECT's edges lie one past it,
    // hence the + 1 before scaling. An area 1920 wide from 0 has right() 1919; at ratio 1.5 the
    // edge becomes 1920 * 1.5 = 2880.
    return RECT{RoundToInt(area.left() * ratio), RoundToInt(area.top() * ratio), RoundToInt((area.right() + 1) * ratio),
                RoundToInt((area.bottom() + 1) * ratio)};
}

// Minimised, maximised or normal: the platform may report a minimised window as maximised too.
int PlainState(Qt::WindowStates state)
{
    return (state & Qt::WindowMinimized) ? 1 : (state & Qt::WindowMaximized) ? 2 : 0;
}

// Every state change made by the layer itself goes through here, so that DesktopStateRequest can
// tell it from one made by the desktop. When the widget is in the state already nothing is
// recorded, as no notice would come to use the entry up.
void SetToolkitState(NativeWindow* native, Qt::WindowStates state)
{
    if (native->widget == nullptr || native->widget->windowState() == state)
        return;
    // The flag covers notices that arrive inside setWindowState; the time-stamped echo covers
    // those the platform delivers after the call has returned.
    native->applyingState = true;
    native->stateEchoes.emplace_back(PlainState(state), GetTickCount());
    native->widget->setWindowState(state);
    native->applyingState = false;
}

// Goes through SetWindowPos, so the size limits and the WM_SIZE and WM_MOVE messages apply.
// SWP_NOZORDER makes the null insertAfter mean no change of stacking rather than the top.
void Place(HWND hwnd, const RECT& r)
{
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The command is SC_MOVE or SC_SIZE with the edge in its low four bits: SC_SIZE | 4 is
// WMSZ_TOPLEFT and resizes from the top and left edges. The request is noted in LastSystemDrag
// before the checks, so it is recorded even when there is no toolkit window to drag.
void StartSystemDrag(NativeWindow* native, UINT command)
{
    LastSystemDrag() = SystemDrag{native->hwnd, command};
    NativeWindow* top = FromHandle(TopOf(native->hwnd));
    if (top == nullptr || top->widget == nullptr || top->widget->windowHandle() == nullptr)
        return;
    QWindow* window = top->widget->windowHandle();
    // The low bits are masked off because DragCommandOf delivers a caption press as SC_MOVE | 2.
    if ((command & 0xFFF0) == SC_MOVE) {
        window->startSystemMove();
        return;
    }
    Qt::Edges edges;
    switch (command & 0x000F) {
    case WMSZ_LEFT:
        edges = Qt::LeftEdge;
        break;
    case WMSZ_RIGHT:
        edges = Qt::RightEdge;
        break;
    case WMSZ_TOP:
        edges = Qt::TopEdge;
        break;
    case WMSZ_TOPLEFT:
        edges = Qt::TopEdge | Qt::LeftEdge;
        break;
    case WMSZ_TOPRIGHT:
        edges = Qt::TopEdge | Qt::RightEdge;
        break;
    case WMSZ_BOTTOM:
        edges = Qt::BottomEdge;
        break;
    case WMSZ_BOTTOMLEFT:
        edges = Qt::BottomEdge | Qt::LeftEdge;
        break;
    // Takes WMSZ_BOTTOMRIGHT and also a bare SC_SIZE, whose edge bits are 0.
    default:
        edges = Qt::BottomEdge | Qt::RightEdge;
        break;
    }
    window->startSystemResize(edges);
}

// The system command of a border or caption hit code; 0 for the others.
UINT DragCommandOf(int hit)
{
    switch (hit) {
    case HTCAPTION:
        return SC_MOVE | 2;
    case HTLEFT:
        return SC_SIZE | WMSZ_LEFT;
    case HTRIGHT:
        return SC_SIZE | WMSZ_RIGHT;
    case HTTOP:
        return SC_SIZE | WMSZ_TOP;
    case HTTOPLEFT:
        return SC_SIZE | WMSZ_TOPLEFT;
    case HTTOPRIGHT:
        return SC_SIZE | WMSZ_TOPRIGHT;
    case HTBOTTOM:
        return SC_SIZE | WMSZ_BOTTOM;
    case HTBOTTOMLEFT:
        return SC_SIZE | WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT:
        return SC_SIZE | WMSZ_BOTTOMRIGHT;
    default:
        return 0;
    }
}

// WS_MAXIMIZE is left set on purpose: both bits together tell Restore to go back to the maximised
// state instead of the normal one.
void Minimize(NativeWindow* native)
{
    if (native->style & WS_MINIMIZE)
        return;
    // While the window is maximised, rect holds the maximised rectangle; saving it would lose the
    // normal one that Maximize stored.
    if (!(native->style & WS_MAXIMIZE))
        native->normalRect = native->rect;
    native->style |= WS_MINIMIZE;
    native->style |= WS_VISIBLE;
    if (native->widget != nullptr)
        native->widget->setVisible(true);
    SetToolkitState(native, Qt::WindowMinimized);
    SendMessage(native->hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

// The target comes from the work area, which the window may change through WM_GETMINMAXINFO. If
// its handler sets ptMaxPosition to (10, 10) and ptMaxSize to 800 by 600, the window is placed at
// 10, 10, 810, 610.
void Maximize(NativeWindow* native)
{
    HWND hwnd = native->hwnd;
    // Only a window in the normal state has its normal rectangle in rect; coming from the
    // minimised state, normalRect has been saved already.
    if (!(native->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        native->normalRect = native->rect;
    native->style &= ~WS_MINIMIZE;
    native->style |= WS_MAXIMIZE | WS_VISIBLE;
    if (native->widget != nullptr)
        native->widget->setVisible(true);
    SetToolkitState(native, Qt::WindowMaximized);
    // The fields are filled in before the message is sent, so a handler that changes nothing
    // leaves the work area as the target. Windows outside TakesMinMax are not asked and get the
    // work area as it is.
    MINMAXINFO info{};
    RECT area = WorkArea(native);
    info.ptMaxSize = POINT{area.right - area.left, area.bottom - area.top};
    info.ptMaxPosition = POINT{area.left, area.top};
    info.ptMaxTrackSize = info.ptMaxSize;
    if (TakesMinMax(native))
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The handler of WM_GETMINMAXINFO may have destroyed the window.
    if ((native = FromHandle(hwnd)) == nullptr)
        return;
    RECT target{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                info.ptMaxPosition.y + info.ptMaxSize.y};
    Place(hwnd, target);
    // Place may have sent WM_SIZE with SIZE_RESTORED for the new size. SIZE_MAXIMIZED goes out
    // after it, so the last message a handler sees tells the true state.
    if ((native = FromHandle(hwnd)) != nullptr)
        SendMessage(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(target.right - target.left, target.bottom - target.top));
}

// There are three ways back. Minimised over maximised returns to maximised; maximised alone
// returns to normalRect; minimised alone only drops the state, since Minimize never changed rect.
void Restore(NativeWindow* native)
{
    if (!(native->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        return;
    // Both cases have to be worked out before the style bits they are read from are cleared.
    bool wasMaximized = (native->style & WS_MAXIMIZE) != 0 && (native->style & WS_MINIMIZE) == 0;
    bool backToMaximized = (native->style & WS_MINIMIZE) != 0 && (native->style & WS_MAXIMIZE) != 0;
    native->style &= ~WS_MINIMIZE;
    // Here WS_MAXIMIZE stays set and rect still holds the maximised rectangle, so only the toolkit
    // state changes and the window is told its size.
    if (backToMaximized) {
        SetToolkitState(native, Qt::WindowMaximized);
        SIZE size = native->ClientSize();
        SendMessage(native->hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(size.cx, size.cy));
        return;
    }
    native->style &= ~WS_MAXIMIZE;
    SetToolkitState(native, Qt::WindowNoState);
    HWND hwnd = native->hwnd;
    if (wasMaximized)
        Place(hwnd, native->normalRect);
    if ((native = FromHandle(hwnd)) != nullptr) {
        SIZE size = native->ClientSize();
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.cx, size.cy));
    }
}

} // namespace

namespace winqt {

// One record for the whole process, handed out by reference: StartSystemDrag overwrites it with
// each new drag.
SystemDrag& LastSystemDrag()
{
    static SystemDrag drag;
    return drag;
}

// The owner is reduced to its top-level window, so a dialog opened from a child control is found
// later by the handle of the frame.
void NoteModalOpened(HWND owner, HWND marker) { g_modals.push_back(OpenModal{TopOf(owner), marker}); }

// Removes by marker instead of popping the last entry, so the order in which dialogs close does
// not matter.
void NoteModalClosed(HWND marker)
{
    std::erase_if(g_modals, [marker](const OpenModal& m) { return m.marker == marker; });
}

// The handles are copied first, because a handler of WM_ACTIVATEAPP may create or destroy windows
// and change the list during the loop. IsWindow then skips those that have gone in the meantime.
void SendActivateApp(bool active)
{
    std::vector<HWND> tops;
    for (NativeWindow* top : TopLevelWindows())
        tops.push_back(top->hwnd);
    for (HWND hwnd : tops)
        if (IsWindow(hwnd))
            SendMessage(hwnd, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// Filters out the layer's own changes and turns the rest into commands. When the desktop maximises
// a normal window, requested is 2 and own is 0: the widget is set back to normal, then SC_MAXIMIZE
// is sent, and Maximize changes the state for good if the window passes the command on.
void DesktopStateRequest(NativeWindow* native, Qt::WindowStates requested)
{
    if (native->applyingState || native->widget == nullptr)
        return;
    DWORD now = GetTickCount();
    // Echoes older than a second are dropped, so one that never came cannot swallow a later
    // request by the user. The unsigned subtraction survives the wrap of the tick count: a stamp
    // of 0xFFFFFFFB and a now of 5 give an age of 10.
    std::erase_if(native->stateEchoes, [now](const auto& echo) { return now - echo.second > 1000; });
    auto echo = std::find_if(native->stateEchoes.begin(), native->stateEchoes.end(),
                             [requested](const auto& e) { return e.first == PlainState(requested); });
    // Each echo answers for one notice only; it is removed so that the next request for the same
    // state gets through.
    if (echo != native->stateEchoes.end()) {
        native->stateEchoes.erase(echo);
        return;
    }
    // The toolkit has changed the state already: it goes back to the window's own until the
    // window carries the command out.
    Qt::WindowStates own = (native->style & WS_MINIMIZE)   ? Qt::WindowMinimized
                           : (native->style & WS_MAXIMIZE) ? Qt::WindowMaximized
                                                           : Qt::WindowNoState;
    if (PlainState(requested) == PlainState(own))
        return;
    // The style must not be touched here. It changes only when the command below reaches
    // ShowWindow, so a handler that keeps the command leaves style and widget in agreement.
    SetToolkitState(native, own);
    UINT command = (requested & Qt::WindowMinimized)   ? SC_MINIMIZE
                   : (requested & Qt::WindowMaximized) ? SC_MAXIMIZE
                                                       : SC_RESTORE;
    SendMessage(native->hwnd, WM_SYSCOMMAND, command, 0);
}

// The entries follow the style at the time of the call, so this has to run whenever the menu is
// about to show. For a maximised window with both boxes, Restore and Minimise are enabled while
// Move, Size and Maximise are greyed.
void SetSystemMenuStates(HWND hwnd, HMENU menu)
{
    DWORD style = GetWindowStyle(hwnd);
    bool iconic = (style & WS_MINIMIZE) != 0;
    bool zoomed = (style & WS_MAXIMIZE) != 0;
    auto set = [menu](UINT command, bool enabled) {
        EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    };
    set(SC_RESTORE, iconic || zoomed);
    set(SC_MOVE, !iconic && !zoomed);
    set(SC_SIZE, !iconic && !zoomed && (style & WS_THICKFRAME) != 0);
    set(SC_MINIMIZE, !iconic && (style & WS_MINIMIZEBOX) != 0);
    set(SC_MAXIMIZE, !zoomed && (style & WS_MAXIMIZEBOX) != 0);
}

// Returns true when the message is dealt with, with the answer in result, and false to leave it to
// the caller. The answer is 0 unless a case sets another.
bool DefFrameProc(NativeWindow* native, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND hwnd = native->hwnd;
    *result = 0;
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits carry the edge of SC_SIZE or the 2 of a caption move, so they are
        // masked off for the choice, while the full wParam goes on to StartSystemDrag.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            return true;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return true;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return true;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return true;
        case SC_MOVE:
        case SC_SIZE:
            // A minimised or maximised window is not dragged, yet the command still counts as
            // handled.
            if (!(native->style & (WS_MINIMIZE | WS_MAXIMIZE)))
                StartSystemDrag(native, static_cast<UINT>(wParam));
            return true;
        case SC_KEYMENU:
            if (lParam == ' ') {
                POINT origin = native->ScreenOrigin();
                ShowSystemMenu(hwnd, origin);
            }
            return true;
        default:
            return true;
        }
    case WM_POPUPSYSTEMMENU:
        ShowSystemMenu(TopOf(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    case WM_SYSCHAR:
        // Alt+Space arrives here. It is sent as SC_KEYMENU to the top-level window, so it works
        // from any child and the window can still refuse it; other characters are taken without
        // effect.
        if (wParam == ' ')
            SendMessage(TopOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return true;
    case WM_NCHITTEST: {
        // The macros read the halves of lParam as signed numbers, which matters on screens left of
        // or above the primary one, where coordinates are negative.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &pt);
        SIZE size = native->ClientSize();
        *result = pt.x >= 0 && pt.y >= 0 && pt.x < size.cx && pt.y < size.cy ? HTCLIENT : HTNOWHERE;
        return true;
    }
    case WM_NCLBUTTONDOWN: {
        int hit = static_cast<int>(wParam);
        if (hit == HTSYSMENU) {
            ShowSystemMenu(TopOf(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        } else if (UINT command = DragCommandOf(hit); command != 0) {
            // Sent as a command instead of starting the drag directly, so the window's own
            // procedure can refuse it. A press on HTLEFT in a child becomes SC_SIZE | WMSZ_LEFT
            // for its top-level window, and StartSystemDrag resizes by the left edge.
            SendMessage(TopOf(hwnd), WM_SYSCOMMAND, command, lParam);
        }
        return true;
    }
    case WM_SETCURSOR: {
        // The border codes show the sizing cursors.
        LPCWSTR shape = nullptr;
        switch (static_cast<int>(static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))))) {
        case HTLEFT:
        case HTRIGHT:
            shape = IDC_SIZEWE;
            break;
        case HTTOP:
        case HTBOTTOM:
            shape = IDC_SIZENS;
            break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            shape = IDC_SIZENWSE;
            break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            shape = IDC_SIZENESW;
            break;
        // Codes without a sizing cursor, HTCLIENT among them, leave the choice of cursor to the
        // caller.
        default:
            return false;
        }
        SetCursor(LoadCursor(nullptr, shape));
        *result = TRUE;
        return true;
    }
    case WM_NCRBUTTONUP:
        if (wParam == HTCAPTION || wParam == HTSYSMENU)
            ShowSystemMenu(TopOf(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    default:
        return false;
    }
}

} // namespace winqt

// The cast cuts the value to LONG. Where pointers are wider than that, a window procedure or an
// owner handle has to be read and set with the Ptr form.
LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }

LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value)); }

namespace {

// The window of a handle, also while its WM_NCDESTROY passes (its procedure is put back then).
NativeWindow* LiveOrFinal(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr && g_finalMessageWindow != nullptr && g_finalMessageWindow->hwnd == hwnd)
        native = g_finalMessageWindow;
    return native;
}

} // namespace

// An unknown index gives 0 without setting an error, while a bad handle sets
// ERROR_INVALID_WINDOW_HANDLE. A true value can also be 0, so the result alone does not tell
// failure.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    if (index == GWLP_WNDPROC) {
        NativeWindow* native = LiveOrFinal(hwnd);
        if (native == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A null proc stands for the layer's own procedure. Its address is returned instead, so a
        // caller that replaces the procedure gets something it can chain to.
        return reinterpret_cast<LONG_PTR>(native->proc != nullptr ? native->proc : &LayerWindowProc);
    }
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        // Passing through LONG extends the sign: a style with WS_POPUP (0x80000000) comes back
        // negative where LONG_PTR has 64 bits, and must be cast to DWORD before it is compared as
        // a whole.
        return static_cast<LONG>(native->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(native->exStyle);
    case GWL_ID:
        return static_cast<LONG>(native->id);
    case GWL_HWNDPARENT:
        // The same field holds the parent of a child and the owner of a top-level window.
        return native->parent != nullptr ? reinterpret_cast<LONG_PTR>(native->parent->hwnd) : 0;
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    if (index == GWLP_WNDPROC) {
        NativeWindow* native = LiveOrFinal(hwnd);
        if (native == nullptr || value == 0) {
            SetLastError(native == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
            return 0;
        }
        LONG_PTR previous = GetWindowLongPtr(hwnd, index);
        auto proc = reinterpret_cast<WNDPROC>(value);
        // Stored as null for the layer's procedure, so that putting back the value
        // GetWindowLongPtr returned restores the first state exactly.
        native->proc = proc == &LayerWindowProc ? nullptr : proc;
        return previous;
    }
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWL_STYLE: {
        // Visibility, enabling and the window states keep their own calls.
        constexpr DWORD kept = WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD;
        // The kept bits come from the window, the others from the value: writing a style without
        // WS_VISIBLE does not hide a visible window. The decoration is untouched until
        // SetWindowPos is called with SWP_FRAMECHANGED.
        native->style = (native->style & kept) | (static_cast<DWORD>(value) & ~kept);
        break;
    }
    case GWL_EXSTYLE:
        native->exStyle = static_cast<DWORD>(value);
        break;
    case GWL_ID:
        native->id = static_cast<UINT>(value);
        break;
    case GWL_HWNDPARENT:
        // A child keeps its parent; for it the call changes nothing and returns the present
        // parent.
        if (!native->IsChild()) {
            NativeWindow* owner = FromHandle(reinterpret_cast<HWND>(value));
            native->parent = owner;
            if (native->widget != nullptr && native->widget->windowHandle() != nullptr)
                native->widget->windowHandle()->setTransientParent(
                    owner != nullptr && owner->widget != nullptr ? owner->widget->window()->windowHandle() : nullptr);
        }
        break;
    default:
        return 0;
    }
    return previous;
}

BOOL IsIconic(HWND hwnd) { return (GetWindowStyle(hwnd) & WS_MINIMIZE) ? TRUE : FALSE; }
BOOL IsZoomed(HWND hwnd) { return (GetWindowStyle(hwnd) & WS_MAXIMIZE) ? TRUE : FALSE; }

HWND GetAncestorWindow(HWND hwnd) { return TopOf(hwnd); }

HWND GetWindowOwner(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr && !native->IsChild() && native->parent != nullptr ? native->parent->hwnd : nullptr;
}

// Dialogs noted in g_modals go first, searched from the innermost outwards; only then are the
// owned pop-ups looked at in the order of TopLevelWindows.
HWND GetLastActivePopup(HWND owner)
{
    if (FromHandle(owner) == nullptr)
        return nullptr;
    for (auto it = g_modals.rbegin(); it != g_modals.rend(); ++it)
        if (it->top == owner && IsWindow(it->marker))
            return it->marker;
    for (NativeWindow* top : TopLevelWindows()) {
        if (top->hwnd == owner)
            continue;
        // Follows the chain of owners, so a pop-up owned by another pop-up of the owner counts
        // too. The walk ends at a child, whose parent field is not an owner.
        for (NativeWindow* o = top->parent; o != nullptr; o = o->IsChild() ? nullptr : o->parent) {
            if (o->hwnd == owner && (top->style & WS_VISIBLE) && !(top->style & WS_DISABLED))
                return top->hwnd;
        }
    }
    return owner;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || placement == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *placement = WINDOWPLACEMENT{};
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->showCmd = (native->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (native->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                         : (native->style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                                         : SW_HIDE;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // In the minimised and maximised states rect is not the normal rectangle, so the saved one is
    // reported.
    placement->rcNormalPosition = (native->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? native->normalRect : native->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT) ||
        native->IsChild()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT& r = placement->rcNormalPosition;
    // A maximised window is not moved now; Restore places it at this rectangle when it leaves that
    // state.
    if (native->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        native->normalRect = r;
    } else {
        Place(hwnd, r);
        if ((native = FromHandle(hwnd)) == nullptr)
            return FALSE;
        // Takes the rectangle as SetWindowPos left it, which the size limits may have made
        // different from the one asked for.
        native->normalRect = native->rect;
    }
    switch (placement->showCmd) {
    case SW_SHOWMAXIMIZED:
        ShowWindow(hwnd, SW_MAXIMIZE);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
        break;
    case SW_HIDE:
        break;
    default:
        if (native->style & (WS_MINIMIZE | WS_MAXIMIZE))
            ShowWindow(hwnd, SW_RESTORE);
        else if (native->style & WS_VISIBLE)
            ShowWindow(hwnd, SW_SHOWNORMAL);
        break;
    }
    return TRUE;
}

// Sizes are fixed logical values multiplied by the screen's ratio: a scroll bar of 17 is 34 device
// pixels at ratio 2. The application object must exist before the screen is asked for, hence
// EnsureApplication first. An unknown index gives 0.
int GetSystemMetrics(int index)
{
    EnsureApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    QRect whole = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    QRect area = screen != nullptr ? screen->availableGeometry() : whole;
    auto scaled = [ratio](int logical) { return RoundToInt(logical * ratio); };
    switch (index) {
    case SM_CXSCREEN:
        return scaled(whole.width());
    case SM_CYSCREEN:
        return scaled(whole.height());
    case SM_CXMAXIMIZED:
        return scaled(area.width());
    case SM_CYMAXIMIZED:
        return scaled(area.height());
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return scaled(17);
    case SM_CXBORDER:
    case SM_CYBORDER:
        return scaled(1);
    case SM_CXEDGE:
    case SM_CYEDGE:
        return scaled(2);
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return scaled(3);
    case SM_CYCAPTION:
        return scaled(19);
    case SM_CXSIZE:
    case SM_CYSIZE:
        return scaled(18);
    case SM_CXFRAME:
    case SM_CYFRAME:
        return scaled(4);
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
        return scaled(12);
    case SM_CXMINTRACK:
        return scaled(112);
    case SM_CYMINTRACK:
        return scaled(27);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- used by the geometry calls

namespace winqt {

// ShowWindow's minimise, maximise and restore commands; false for the plain show and hide.
bool ApplyShowState(NativeWindow* native, int command)
{
    if (native->IsChild())
        return false;
    switch (command) {
    case SW_MAXIMIZE:
        Maximize(native);
        return true;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        Minimize(native);
        return true;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        // A window already in the normal state has nothing to restore; false lets ShowWindow go on
        // with the plain show.
        if (!(native->style & (WS_MINIMIZE | WS_MAXIMIZE)))
            return false;
        Restore(native);
        if (FromHandle(native->hwnd) != nullptr && !(native->style & WS_VISIBLE))
            return false;
        return true;
    default:
        return false;
    }
}

// The tracking sizes of a frame applied to a new size; the toolkit keeps them for the desktop's
// resizing.
void ApplyTrackSizes(NativeWindow* native, int* cx, int* cy)
{
    if (!TakesMinMax(native))
        return;
    HWND hwnd = native->hwnd;
    MINMAXINFO info{};
    RECT area = WorkArea(native);
    info.ptMaxSize = POINT{area.right - area.left, area.bottom - area.top};
    // With a minimum of 0 and this maximum, a handler that changes nothing leaves ordinary sizes
    // as they are.
    info.ptMaxTrackSize = POINT{0x7FFF, 0x7FFF};
    // The upper bound of the clamp is raised to the minimum when a handler sets them the wrong way
    // round, as std::clamp needs ordered bounds. With a minimum of 300 and a maximum of 200, every
    // width becomes 300.
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if ((native = FromHandle(hwnd)) == nullptr)
        return;
    *cx = std::clamp<int>(*cx, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
    *cy = std::clamp<int>(*cy, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
    if (native->widget != nullptr) {
        double ratio = native->Ratio();
        // The limits are in device pixels and the widget counts in logical ones: 300 at ratio 1.5
        // becomes 200.
        native->widget->setMinimumSize(RoundToInt(info.ptMinTrackSize.x / ratio),
                                       RoundToInt(info.ptMinTrackSize.y / ratio));
    }
}

void FrameChanged(NativeWindow* native) { ApplyDecoration(native); }

} // namespace winqt
