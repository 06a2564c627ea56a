// Windows on Qt widgets: creation and destruction, the native window behind a handle, the default
// procedure, and the conversions between device and logical pixels.
#include "platform/window/WindowQt.h"

#include "platform/window/NonClientQt.h"

#include "platform/Errors.h"

#include <QGuiApplication>

#include <cmath>

namespace winqt {

NativeWindow* g_finalMessageWindow = nullptr;

namespace {

// Touched on the UI thread only.
std::vector<NativeWindow*> g_topLevels; // top first

// One-shot hand-over of an object to the next window made without one. A null waiting means either
// "never hooked" or "already taken", so set tells the two apart.
struct CreateHook {
    bool set = false;
    CWindowObject* waiting = nullptr; // null once a window has taken it
};
thread_local CreateHook t_createHook;

// Handlers run by the messages sent here may destroy the window, so after sending, native is
// looked up again from hwnd before it is used. Null is returned when the window was refused or did
// not outlive its creation.
NativeWindow* Create(CWindowObject* object, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parentHandle, HMENU menu, LPVOID param)
{
    EnsureApplication();
    if (className == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const WindowClass* found = FindWindowClass(className);
    if (found == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // Only a child needs a valid parent: for other windows a handle that is not found just means
    // no owner.
    NativeWindow* parent = parentHandle != nullptr ? FromHandle(parentHandle) : nullptr;
    if ((style & WS_CHILD) && parent == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The hook is emptied before any message goes out, so a window created inside this one's
    // WM_CREATE cannot take the same object.
    if (object == nullptr && t_createHook.waiting != nullptr) {
        object = t_createHook.waiting;
        t_createHook.waiting = nullptr;
    }
    auto* native = new NativeWindow;
    // The class is copied, so the window does not depend on the registered entry staying in place.
    native->cls = *found;
    native->style = style;
    native->exStyle = exStyle;
    // For a child the menu argument carries its control id.
    native->id = (style & WS_CHILD) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(menu)) : 0;
    native->parent = parent;
    native->object = object;
    if (windowName != nullptr)
        native->text = windowName;
    // The default in x discards y as well, and the default in width discards height, whatever the
    // caller passed there.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    // Negative sizes count as zero: x = 10 with width = -5 gives left = right = 10.
    native->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    native->CreateMessageWindow();
    // The window and its object both need the handle before WM_NCCREATE is sent, because handlers
    // may already use it.
    native->hwnd = native->m_hWnd;
    if (object != nullptr)
        object->m_hWnd = native->hwnd;

    QWidget* parentWidget = nullptr;
    Qt::WindowFlags flags;
    if (style & WS_CHILD) {
        parentWidget = parent->widget;
    } else {
        flags = Qt::Window;
        if (style & WS_POPUP) {
            // A pop-up has a frame only when it has a caption (dialogs).
            if ((style & WS_CAPTION) != WS_CAPTION)
                flags |= Qt::FramelessWindowHint;
            // Qt keeps a tool window above its parent, which gives an owned pop-up its place over
            // the owner.
            if (parent != nullptr || (exStyle & WS_EX_TOOLWINDOW))
                flags |= Qt::Tool;
        }
        if (exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        // The owner may itself be a child, so the Qt parent is the top-level widget around it,
        // while native->parent stays the owner that was named.
        if (parent != nullptr && parent->widget != nullptr)
            parentWidget = parent->widget->window();
    }
    native->widget = new Widget(native, parentWidget, flags);
    // A top-level window shows its creation name as its title from the start.
    if (!native->IsChild())
        native->widget->setWindowTitle(
            QString::fromUtf16(native->text.c_str(), static_cast<qsizetype>(native->text.size())));
    ApplyExtendedStyle(native);
    // Both lists run top first: a new child goes in at the bottom of its siblings, a new top-level
    // window at the top.
    auto& siblings = SiblingsOf(native);
    if (style & WS_CHILD)
        siblings.push_back(native);
    else
        siblings.insert(siblings.begin(), native);
    native->ApplyGeometry();
    native->ApplyZOrder();
    native->widget->setEnabled((style & WS_DISABLED) == 0);

    HWND hwnd = native->hwnd;
    CREATESTRUCTW cs{param,      nullptr,   menu,   parentHandle, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // A zero answer to WM_NCCREATE refuses the window, and WM_CREATE is then not sent. Otherwise
    // the strips are computed in between, so that WM_CREATE handlers already see the right client
    // size.
    bool made = SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) != 0;
    if (made && (native = FromHandle(hwnd)) != nullptr)
        native->RecalcFrame();
    if (!made || SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // The error is set after the teardown, whose handlers could overwrite it.
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    native = FromHandle(hwnd);
    if (native == nullptr)
        return nullptr;
    // A frame starts within its tracking sizes.
    int cx = native->rect.right - native->rect.left;
    int cy = native->rect.bottom - native->rect.top;
    ApplyTrackSizes(native, &cx, &cy);
    if ((native = FromHandle(hwnd)) == nullptr)
        return nullptr;
    // The top left corner stays and the far edges move: left = 10 with cx raised from 50 to 120
    // gives right = 130. The strips are computed again for the new size.
    if (cx != native->rect.right - native->rect.left || cy != native->rect.bottom - native->rect.top) {
        native->rect.right = native->rect.left + cx;
        native->rect.bottom = native->rect.top + cy;
        native->ApplyGeometry();
        native->RecalcFrame();
        if ((native = FromHandle(hwnd)) == nullptr)
            return nullptr;
    }
    SIZE size = native->ClientSize();
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.cx, size.cy));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(native->rect.left, native->rect.top));
    native = FromHandle(hwnd);
    if (native != nullptr && (style & WS_VISIBLE)) {
        // The bit came in with the creation style although nothing is on screen yet. It is cleared
        // so that ShowWindow finds a hidden window to show.
        native->style &= ~WS_VISIBLE;
        ShowWindow(hwnd, SW_SHOW);
    }
    // Showing can run handlers too, hence one more lookup for the result.
    return FromHandle(hwnd);
}

} // namespace

std::vector<NativeWindow*>& TopLevelWindows() { return g_topLevels; }

// An owned pop-up also has a parent, but it is stacked among the top-level windows, so the style
// decides first.
std::vector<NativeWindow*>& SiblingsOf(NativeWindow* w)
{
    return w->IsChild() && w->parent != nullptr ? w->parent->children : g_topLevels;
}

// Destroying one window can take others with it, so the loop starts from the front each time
// instead of keeping an iterator. An entry that cannot be destroyed is dropped from the list, or
// the loop would not end.
void DestroyTopLevelWindows()
{
    while (!g_topLevels.empty()) {
        NativeWindow* top = g_topLevels.front();
        if (!DestroyWindow(top->hwnd))
            std::erase(g_topLevels, top);
    }
}

// ---------------------------------------------------------------- native windows

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

// Rounds down on both sides of zero, so a point maps to the device pixel that contains it: -0.5 at
// ratio 1.5 is -0.75 and gives -1, where a cast would give 0.
POINT DevicePoint(QPointF logical, double ratio)
{
    return POINT{static_cast<LONG>(std::floor(logical.x() * ratio)),
                 static_cast<LONG>(std::floor(logical.y() * ratio))};
}

// Rounds each rectangle outwards so that the result covers the whole source. QRect's right and
// bottom are inclusive, hence the + 1: columns 1 to 2 at factor 1.5 run from floor(1.5) = 1 to
// ceil(4.5) = 5, a width of 4.
QRegion ScaleRegion(const QRegion& region, double factor)
{
    QRegion out;
    for (const QRect& r : region) {
        int left = static_cast<int>(std::floor(r.left() * factor));
        int top = static_cast<int>(std::floor(r.top() * factor));
        int right = static_cast<int>(std::ceil((r.right() + 1) * factor));
        int bottom = static_cast<int>(std::ceil((r.bottom() + 1) * factor));
        out += QRect(left, top, right - left, bottom - top);
    }
    return out;
}

// A RECT's right and bottom lie one past the last pixel, a QRect's on it.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Whether the platform stacks and grabs for real (the offscreen one used by tests does not).
bool PlatformHasWindowManager()
{
    // Worked out once and kept, so the first call must come after the application exists and its
    // platform name is known.
    static const bool real = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                             QGuiApplication::platformName() != QLatin1String("minimal");
    return real;
}

NativeWindow* FromHandle(HWND hwnd)
{
    if (hwnd == nullptr)
        return nullptr;
    return dynamic_cast<NativeWindow*>(CMessageWindow::FromHandle(hwnd));
}

// Rounds the edges and takes the size from them, so neighbours still meet. At ratio 1.5, device
// spans 0 to 5 and 5 to 10 become 0 to 3 and 3 to 7; rounding the widths alone would make both 3
// and leave a gap.
QRect ToLogical(const RECT& r, double ratio)
{
    int left = RoundToInt(r.left / ratio);
    int top = RoundToInt(r.top / ratio);
    return QRect(left, top, RoundToInt(r.right / ratio) - left, RoundToInt(r.bottom / ratio) - top);
}

NativeWindow::~NativeWindow() { ForgetLayered(hwnd); }

double NativeWindow::Ratio() const { return widget != nullptr ? widget->devicePixelRatioF() : 1.0; }

// Climbs the parents by way of ScreenOrigin, which adds each one's strips. With a parent at 100
// and a left strip of 4, a child at 10 lies at 114. An owned pop-up's rect is already in screen
// pixels and is not shifted.
POINT NativeWindow::WindowOrigin() const
{
    POINT origin{rect.left, rect.top};
    if (IsChild() && parent != nullptr) {
        POINT client = parent->ScreenOrigin();
        origin.x += client.x;
        origin.y += client.y;
    }
    return origin;
}

POINT NativeWindow::ScreenOrigin() const
{
    POINT origin = WindowOrigin();
    return POINT{origin.x + frame.left, origin.y + frame.top};
}

// An attached object comes before the class procedure. By WM_NCDESTROY object has been cleared, so
// that message goes to finalObject.
LRESULT NativeWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowObject* target = message == WM_NCDESTROY ? finalObject : object;
    if (target != nullptr)
        return target->WindowProc(message, wParam, lParam);
    return cls.proc != nullptr ? cls.proc(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT LayerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    // A procedure in place of the layer's may pass WM_NCDESTROY on to here when the handle is no
    // longer found.
    if (native == nullptr && g_finalMessageWindow != nullptr && g_finalMessageWindow->hwnd == hwnd)
        native = g_finalMessageWindow;
    return native != nullptr ? native->Dispatch(message, wParam, lParam) : 0;
}

// A procedure set in proc sees messages before Dispatch does. WM_NCDESTROY deletes this window, so
// the caller must not touch it afterwards.
LRESULT NativeWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NCDESTROY)
        return proc != nullptr ? proc(hwnd, message, wParam, lParam) : Dispatch(message, wParam, lParam);
    // Last message: the window goes.
    if (g_capture == hwnd) {
        // These globals hold bare handles and would otherwise go on naming a window that is gone.
        g_capture = nullptr;
        if (widget != nullptr && PlatformHasWindowManager())
            widget->releaseMouse();
    }
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (g_cursorWindow == hwnd)
        g_cursorWindow = nullptr;
    // Must run while style and parent are intact, since SiblingsOf picks the list from them.
    std::erase(SiblingsOf(this), this);
    DestroyWindowMenus(this);
    // The last message goes through the procedure in place, which may put back an earlier one
    // as it passes the message on.
    finalObject = object;
    // From here other messages no longer reach the object, which may delete itself while handling
    // the last one.
    object = nullptr;
    // A WM_NCDESTROY handler may destroy another window, so the outer value is kept and put back.
    NativeWindow* outer = g_finalMessageWindow;
    g_finalMessageWindow = this;
    if (proc != nullptr)
        proc(hwnd, message, wParam, lParam);
    else if (finalObject != nullptr || cls.proc != nullptr)
        Dispatch(message, wParam, lParam);
    g_finalMessageWindow = outer;
    finalObject = nullptr;
    if (widget != nullptr) {
        widget->native = nullptr;
        widget->hide();
        // Deleting the widget inside one of its own event handlers would return into freed memory,
        // so it is only marked. It is also detached, because a Qt parent deletes its children.
        if (widget->eventDepth > 0) {
            widget->deleteWhenDone = true;
            widget->setParent(nullptr);
        } else {
            delete widget;
        }
        widget = nullptr;
    }
    delete this;
    return 0;
}

// Each owned window is marked before it is destroyed, so one that fails is not found again and the
// loop ends. The search restarts every time because destruction changes the list.
void NativeWindow::DestroyOwnedWindows()
{
    destroying = true;
    for (;;) {
        auto it = std::find_if(g_topLevels.begin(), g_topLevels.end(),
                               [this](NativeWindow* w) { return w->parent == this && !w->destroying; });
        if (it == g_topLevels.end())
            break;
        (*it)->destroying = true;
        ::DestroyWindow((*it)->hwnd);
    }
    if (widget != nullptr)
        widget->hide();
}

// Relies on a destroyed child erasing itself from children in WindowProc; one that fails is erased
// here instead.
void NativeWindow::DestroyChildWindows()
{
    while (!children.empty()) {
        NativeWindow* child = children.front();
        if (!::DestroyWindow(child->hwnd))
            std::erase(children, child);
    }
}

void NativeWindow::ApplyGeometry()
{
    if (widget == nullptr)
        return;
    // A child's widget lies in its parent's widget, whose client area starts inside the strips.
    RECT placed = rect;
    // With a parent strip of 4 at the left, a child spanning 10 to 50 is placed at 14 to 54.
    if (IsChild() && parent != nullptr) {
        placed.left += parent->frame.left;
        placed.right += parent->frame.left;
        placed.top += parent->frame.top;
        placed.bottom += parent->frame.top;
    }
    QRect logical = ToLogical(placed, Ratio());
    widget->setGeometry(logical);
    ApplyFullScreen(this);
    if (!shape.isEmpty())
        widget->setMask(ScaleRegion(shape, 1.0 / Ratio()));
    else
        widget->clearMask();
}

void NativeWindow::ApplyZOrder()
{
    auto& siblings = SiblingsOf(this);
    // Raising from the bottom up leaves the first entry on top: for A, B, C the calls go C, B, A.
    // Top-level entries are skipped here.
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        if ((*it)->widget != nullptr && (*it)->IsChild())
            (*it)->widget->raise();
    }
    // A top-level window is raised only when it is visible and already first in its list.
    if (!IsChild() && widget != nullptr && widget->isVisible() && !siblings.empty() && siblings.front() == this &&
        PlatformHasWindowManager())
        widget->raise();
}

} // namespace winqt

using namespace winqt;

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE, LPVOID param)
{
    // No object is given, so one waiting in the creation hook is taken.
    NativeWindow* native =
        Create(nullptr, exStyle, className, windowName, style, x, y, width, height, parent, menu, param);
    return native != nullptr ? native->hwnd : nullptr;
}

HWND CreateWindowForObject(CWindowObject* object, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                           int x, int y, int width, int height, HWND parent, HMENU menu, LPVOID param)
{
    // A window that was made and destroyed again has given its object WM_NCDESTROY, after which
    // the object may be gone: it is not touched; one that was never made never set its handle.
    NativeWindow* native =
        Create(object, exStyle, className, windowName, style, x, y, width, height, parent, menu, param);
    return native != nullptr ? native->hwnd : nullptr;
}

// Replaces any hook still pending on this thread.
void HookWindowCreate(CWindowObject* object) { t_createHook = CreateHook{true, object}; }

// TRUE only when a window took the object. The reset also keeps an object left over from a failed
// creation from going to some later window.
BOOL UnhookWindowCreate()
{
    bool taken = t_createHook.set && t_createHook.waiting == nullptr;
    t_createHook = CreateHook{};
    return taken ? TRUE : FALSE;
}

CWindowObject* GetWindowObject(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? native->object : nullptr;
}

// Attaching fails when the window already has an object, so the old one must be detached first
// with null. Detaching leaves the former object's m_hWnd as it was.
BOOL SetWindowObject(HWND hwnd, CWindowObject* object)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || (object != nullptr && native->object != nullptr))
        return FALSE;
    native->object = object;
    if (object != nullptr)
        object->m_hWnd = hwnd;
    return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    switch (message) {
    // Create gives up on a zero answer, so the default has to accept.
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // The empty pair validates the update area; without it WM_PAINT would be due again.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Zero reports that the background was not erased.
        if (native->cls.background == nullptr)
            return 0;
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, native->cls.background);
        return 1;
    }
    case WM_SETCURSOR: {
        // The parent is asked first, and its default processing asks its own parent in turn, so an
        // outer window can override the cursor of those inside it.
        if (native->IsChild() && native->parent != nullptr &&
            SendMessage(native->parent->hwnd, WM_SETCURSOR, wParam, lParam) != 0)
            return TRUE;
        if (LRESULT sized = 0; DefFrameProc(native, message, wParam, lParam, &sized))
            return sized;
        // The handlers asked above may have destroyed the window, hence the new lookup.
        if (LOWORD(static_cast<DWORD>(lParam)) == HTCLIENT && FromHandle(hwnd) != nullptr) {
            SetCursor(FromHandle(hwnd)->cls.cursor != nullptr ? FromHandle(hwnd)->cls.cursor
                                                              : LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
        return FALSE;
    }
    case WM_RBUTTONUP: {
        // The signed macros keep coordinates left of or above the client area negative.
        // WM_CONTEXTMENU carries screen coordinates.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    // Unhandled, these climb from child to parent until a top-level window answers 0.
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        if (native->IsChild() && native->parent != nullptr)
            return SendMessage(native->parent->hwnd, message, wParam, lParam);
        return 0;
    case WM_SETREDRAW:
        native->redraw = wParam != 0;
        if (native->widget != nullptr)
            native->widget->setUpdatesEnabled(wParam != 0);
        // The pending update area is dropped and does not come back when drawing is turned on
        // again, so the caller has to invalidate what changed.
        if (!native->redraw) {
            native->invalid = QRegion();
            native->eraseNeeded = false;
        }
        return 0;
    case WM_SETTEXT:
        // A null pointer clears the text. A child's text is only stored; nothing is repainted
        // here.
        native->text = lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        if (native->widget != nullptr && !native->IsChild())
            native->widget->setWindowTitle(
                QString::fromUtf16(native->text.c_str(), static_cast<qsizetype>(native->text.size())));
        return TRUE;
    case WM_SETFONT:
        native->font = reinterpret_cast<void*>(wParam);
        if (LOWORD(static_cast<DWORD>(lParam)) != 0)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(native->font);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(native->text.size());
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (buffer == nullptr || wParam == 0)
            return 0;
        // wParam counts the terminator: "Hello" with room for 4 copies "Hel" plus the zero and
        // returns 3. The check for 0 above keeps wParam - 1 from wrapping round.
        size_t n = std::min<size_t>(native->text.size(), wParam - 1);
        std::copy_n(native->text.begin(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    default: {
        LRESULT result = 0;
        // The non-client strips get the message first, then the frame handling; the answer is 0
        // when neither sets one.
        if (!DefNonClient(native, message, wParam, lParam, &result))
            DefFrameProc(native, message, wParam, lParam, &result);
        return result;
    }
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}
