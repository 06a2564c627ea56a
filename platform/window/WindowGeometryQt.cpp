// Visibility, enabling, geometry, stacking and coordinate mapping of windows, and finding the
// window under a point.
#include "platform/window/WindowQt.h"

#include "platform/Errors.h"
#include "platform/window/NonClientQt.h"

using namespace winqt;

// Visibility, position and stacking are changed in the NativeWindow first and then carried over to
// its widget. SetWindowPos is the centre: MoveWindow is a call of it, and its show and hide flags
// end in ShowWindow. ShowWindow offers each command to ApplyShowState, does the plain show or hide
// itself, and returns whether the window was visible before. Messages sent on the way can destroy
// the window, so the handle is looked up again before the object is used further. Mapping and
// finding work with screen coordinates built from the windows' origins.
BOOL ShowWindow(HWND hwnd, int command)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    // Read before ApplyShowState, which may set WS_VISIBLE itself.
    BOOL wasVisible = (native->style & WS_VISIBLE) ? TRUE : FALSE;
    if (ApplyShowState(native, command))
        return wasVisible;
    native = FromHandle(hwnd);
    if (native == nullptr)
        return wasVisible;
    bool show = command != SW_HIDE;
    // A window that is already as asked gets no WM_SHOWWINDOW and is not raised.
    if (show == (wasVisible != FALSE))
        return wasVisible;
    SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    native = FromHandle(hwnd);
    if (native == nullptr)
        return wasVisible;
    if (show) {
        native->style |= WS_VISIBLE;
        if (native->widget != nullptr) {
            native->widget->setVisible(true);
            if (command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && !native->IsChild() &&
                PlatformHasWindowManager())
                native->widget->raise();
        }
        native->Invalidate(QRegion(0, 0, native->ClientSize().cx, native->ClientSize().cy), true);
        native->InvalidateFrame(QRegion(0, 0, native->WindowSize().cx, native->WindowSize().cy));
    } else {
        native->style &= ~WS_VISIBLE;
        if (native->widget != nullptr)
            native->widget->setVisible(false);
        // The focus must not stay in a hidden window or below it. It goes to the parent of a
        // child, and to no window when a top-level one is hidden.
        if (g_focus != nullptr && (g_focus == hwnd || IsChild(hwnd, g_focus)))
            MoveFocus(native->IsChild() && native->parent ? native->parent->hwnd : nullptr);
    }
    return wasVisible;
}

// A child counts as visible only if each window up to its top-level one is visible too. The walk
// ends there, so a hidden owner does not matter.
BOOL IsWindowVisible(HWND hwnd)
{
    for (NativeWindow* native = FromHandle(hwnd); native != nullptr;
         native = native->IsChild() ? native->parent : nullptr) {
        if (!(native->style & WS_VISIBLE))
            return FALSE;
        if (!native->IsChild())
            return TRUE;
    }
    return FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    BOOL wasDisabled = (native->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        native->style &= ~WS_DISABLED;
    else
        native->style |= WS_DISABLED;
    if (native->widget != nullptr)
        native->widget->setEnabled(enable != FALSE);
    // The toolkit disables a widget's whole tree, owned pop-ups included; an owned window keeps its
    // own state (a panel over a disabled frame is not greyed).
    if (!enable) {
        for (NativeWindow* top : TopLevelWindows())
            if (top->widget != nullptr && !(top->style & WS_DISABLED) && !top->widget->isEnabled())
                top->widget->setEnabled(true);
    }
    if (!enable && g_focus == hwnd)
        MoveFocus(nullptr);
    // WM_ENABLE is sent only on a real change: enabling a disabled window compares TRUE with FALSE
    // and sends, enabling an enabled one compares FALSE with FALSE and does not.
    if (wasDisabled != (enable ? FALSE : TRUE))
        SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr && !(native->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (hwnd == GetDesktopWindow() && rect != nullptr)
        return GetDesktopRect(rect);
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SIZE size = native->ClientSize();
    *rect = RECT{0, 0, size.cx, size.cy};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (hwnd == GetDesktopWindow() && rect != nullptr)
        return GetDesktopRect(rect);
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT origin = native->WindowOrigin();
    SIZE size = native->WindowSize();
    *rect = RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    return TRUE;
}

// The order matters: size limits, decoration, stacking, geometry, frame, then the messages, and
// showing or hiding last, so that handlers find the new rectangle in place.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT old = native->rect;
    RECT next = old;
    if (!(flags & SWP_NOMOVE)) {
        next.left = x;
        next.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Sends WM_GETMINMAXINFO to frames and may change cx and cy, so it has to run before the
        // new rectangle is worked out.
        ApplyTrackSizes(native, &cx, &cy);
        if ((native = FromHandle(hwnd)) == nullptr)
            return FALSE;
    }
    // With SWP_NOSIZE the old extent is kept and cx is ignored; a negative size becomes 0.
    next.right = next.left + ((flags & SWP_NOSIZE) ? old.right - old.left : std::max(cx, 0));
    next.bottom = next.top + ((flags & SWP_NOSIZE) ? old.bottom - old.top : std::max(cy, 0));
    if (flags & SWP_FRAMECHANGED)
        FrameChanged(native);
    if (!(flags & SWP_NOZORDER)) {
        auto& siblings = SiblingsOf(native);
        // The four special values are not windows and must not be looked up. They leave after
        // null, as does a handle that is not found.
        NativeWindow* after = insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM || insertAfter == HWND_TOPMOST ||
                                      insertAfter == HWND_NOTOPMOST
                                  ? nullptr
                                  : FromHandle(insertAfter);
        // Placing a window after itself leaves the order alone. Otherwise it is taken out before
        // the search, so the position found is valid for the shortened list: with A, B, C, placing
        // A after C gives B, C and then B, C, A. Without a usable sibling it goes to the front,
        // which is the top.
        if (after != native) {
            std::erase(siblings, native);
            if (insertAfter == HWND_BOTTOM)
                siblings.push_back(native);
            else if (after != nullptr && std::find(siblings.begin(), siblings.end(), after) != siblings.end())
                siblings.insert(std::find(siblings.begin(), siblings.end(), after) + 1, native);
            else
                siblings.insert(siblings.begin(), native);
            native->ApplyZOrder();
        }
    }
    bool moved = next.left != old.left || next.top != old.top;
    bool sized = next.right - next.left != old.right - old.left || next.bottom - next.top != old.bottom - old.top;
    // Measured before rect changes, because a new frame can alter the client area even when the
    // outer size stays the same.
    SIZE clientBefore = native->ClientSize();
    native->rect = next;
    if (moved || sized)
        native->ApplyGeometry();
    if (sized || (flags & SWP_FRAMECHANGED)) {
        native->RecalcFrame();
        // The window may be gone after RecalcFrame; the new position was already applied, so this
        // still counts as success.
        if ((native = FromHandle(hwnd)) == nullptr)
            return TRUE;
    }
    SIZE client = native->ClientSize();
    bool clientSized = client.cx != clientBefore.cx || client.cy != clientBefore.cy;
    // The parent shows again what the window covered before.
    if ((moved || sized) && native->IsChild() && native->parent != nullptr && !(flags & SWP_NOREDRAW))
        native->parent->Invalidate(QRegion(ToQRect(old)), true);
    if (sized || clientSized) {
        // A new size gets a new backing store, painted in full.
        if (!(flags & SWP_NOREDRAW)) {
            native->Invalidate(QRegion(0, 0, client.cx, client.cy), true);
            native->InvalidateFrame(QRegion(0, 0, next.right - next.left, next.bottom - next.top));
        }
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
    }
    if (moved && FromHandle(hwnd) != nullptr)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(next.left, next.top));
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

// Without repaint, SetWindowPos invalidates neither the window nor the part of the parent it
// uncovers; the messages are sent all the same.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// A null window stands for the screen, with its origin at (0, 0). From a client origin of (100,
// 50) to one of (40, 20), every point moves by (60, 30). The result packs the two offsets into its
// low and high words, so 0 means either a bad handle or equal origins.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT a{}, b{};
    if (from != nullptr) {
        NativeWindow* native = FromHandle(from);
        if (native == nullptr)
            return 0;
        a = native->ScreenOrigin();
    }
    if (to != nullptr) {
        NativeWindow* native = FromHandle(to);
        if (native == nullptr)
            return 0;
        b = native->ScreenOrigin();
    }
    int dx = a.x - b.x;
    int dy = a.y - b.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL ClientToScreen(HWND hwnd, POINT* pt)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || pt == nullptr)
        return FALSE;
    POINT origin = native->ScreenOrigin();
    pt->x += origin.x;
    pt->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || pt == nullptr)
        return FALSE;
    POINT origin = native->ScreenOrigin();
    pt->x -= origin.x;
    pt->y -= origin.y;
    return TRUE;
}

namespace {

// The right and bottom edges lie outside: in a window 100 wide, x = 99 hits and x = 100 does not.
// An empty shape means the whole rectangle; otherwise the point must also lie in the shape, which
// is relative to the window's origin.
bool HoldsPoint(const NativeWindow* native, POINT screen)
{
    POINT origin = native->WindowOrigin();
    SIZE size = native->WindowSize();
    int x = screen.x - origin.x;
    int y = screen.y - origin.y;
    if (x < 0 || y < 0 || x >= size.cx || y >= size.cy)
        return false;
    return native->shape.isEmpty() || native->shape.contains(QPoint(x, y));
}

// The first child that holds the point wins, and the search goes down into it without trying its
// siblings. Hidden and disabled children are passed over, so a point on a disabled control finds
// the window behind it.
NativeWindow* DeepestAt(NativeWindow* native, POINT screen)
{
    // A group box lets the controls it frames be found beneath it.
    for (NativeWindow* child : native->children) {
        if ((child->style & WS_VISIBLE) && !(child->style & WS_DISABLED) && !child->transparent &&
            HoldsPoint(child, screen))
            return DeepestAt(child, screen);
    }
    return native;
}

} // namespace

// Disabled top-level windows are found as well; only below them are disabled children left out.
HWND WindowFromPoint(POINT pt)
{
    for (NativeWindow* top : TopLevelWindows()) {
        if ((top->style & WS_VISIBLE) && !PassesOverPoints(top) && HoldsPoint(top, pt))
            return DeepestAt(top, pt)->hwnd;
    }
    return nullptr;
}

// Looks at direct children only and, unlike DeepestAt, takes hidden, disabled and transparent ones
// too. A point in the parent but in no child gives the parent, and a point outside gives null.
HWND ChildWindowFromPoint(HWND parent, POINT clientPt)
{
    NativeWindow* native = FromHandle(parent);
    if (native == nullptr)
        return nullptr;
    POINT origin = native->ScreenOrigin();
    POINT screen{clientPt.x + origin.x, clientPt.y + origin.y};
    if (!HoldsPoint(native, screen))
        return nullptr;
    for (NativeWindow* child : native->children) {
        if (HoldsPoint(child, screen))
            return child->hwnd;
    }
    return parent;
}
