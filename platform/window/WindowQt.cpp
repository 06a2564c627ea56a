// Windows on Qt widgets: classes, creation and destruction, the default procedure, relations,
// visibility, geometry and hit-testing, and the toolkit's application with the pump that serves
// the thread's message queue from its loop.
#include "platform/window/WindowQt.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Exception.h"
#include "platform/Sync.h"
#include "platform/window/MessageBox.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <map>

namespace winqt {

namespace {

// One UI thread: everything below is touched on it only, except the pump's pending flag.
std::map<std::u16string, WindowClass> g_classes;
std::vector<NativeWindow*> g_topLevels; // top first
PFNIDLE g_idle = nullptr;

int g_argc = 1;
char g_arg0[] = "lectoria";
char* g_argvDefault[] = {g_arg0, nullptr};
char** g_argv = g_argvDefault;
QApplication* g_app = nullptr;
bool g_ownApp = false;

const QEvent::Type kPumpEvent = static_cast<QEvent::Type>(QEvent::User + 0x4B56);

// Serves the thread's message queue from the toolkit's loop: woken by the queue's hook when a
// message arrives from any thread, and by a timer when the next queue timer is due.
class Pump : public QObject {
public:
    Pump()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Run(); });
    }
    void Wake()
    {
        if (!m_pending.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(kPumpEvent));
    }
    void Run()
    {
        m_pending = false;
        MSG msg;
        for (int n = 0; n < 512; ++n) {
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ArmTimer();
                return;
            }
            if (msg.message == WM_QUIT) {
                m_quitCode = static_cast<int>(msg.wParam);
                m_quit = true;
                QCoreApplication::exit(m_quitCode);
                continue;
            }
            m_idleCount = 0;
            m_idleArmed = true;
            if (g_preTranslate == nullptr || !g_preTranslate(&msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        Wake(); // more is waiting: let the toolkit's own events in first
    }
    void ArmTimer()
    {
        DWORD delay = GetQueueTimerDelay();
        if (delay == INFINITE)
            m_timer.stop();
        else
            m_timer.start(static_cast<int>(std::min<DWORD>(delay, 0x7FFFFFFF)));
    }
    void Idle()
    {
        if (!m_idleArmed || g_idle == nullptr)
            return;
        m_idleArmed = g_idle(m_idleCount++);
    }
    void NoteInput()
    {
        m_idleCount = 0;
        m_idleArmed = true;
    }

    bool m_quit = false;
    int m_quitCode = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kPumpEvent) {
            Run();
            return true;
        }
        return QObject::event(e);
    }

private:
    std::atomic<bool> m_pending{false};
    QTimer m_timer;
    LONG m_idleCount = 0;
    bool m_idleArmed = true;
};

Pump* g_pump = nullptr;
int g_execDepth = 0;

std::vector<NativeWindow*>& SiblingsOf(NativeWindow* w)
{
    return w->IsChild() && w->parent != nullptr ? w->parent->children : g_topLevels;
}

NativeWindow* Create(CWindowObject* object, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parentHandle, HMENU menu, LPVOID param)
{
    EnsureApplication();
    if (className == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto found = g_classes.find(className);
    if (found == g_classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    NativeWindow* parent = parentHandle != nullptr ? FromHandle(parentHandle) : nullptr;
    if ((style & WS_CHILD) && parent == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto* native = new NativeWindow;
    native->cls = found->second;
    native->style = style;
    native->exStyle = exStyle;
    native->id = (style & WS_CHILD) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(menu)) : 0;
    native->parent = parent;
    native->object = object;
    if (windowName != nullptr)
        native->text = windowName;
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    native->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    native->CreateMessageWindow();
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
            if (parent != nullptr || (exStyle & WS_EX_TOOLWINDOW))
                flags |= Qt::Tool;
        }
        if (exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        if (parent != nullptr && parent->widget != nullptr)
            parentWidget = parent->widget->window();
    }
    native->widget = new Widget(native, parentWidget, flags);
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
    if (SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 ||
        SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    native = FromHandle(hwnd);
    if (native == nullptr)
        return nullptr;
    SIZE size = native->ClientSize();
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.cx, size.cy));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(native->rect.left, native->rect.top));
    native = FromHandle(hwnd);
    if (native != nullptr && (style & WS_VISIBLE)) {
        native->style &= ~WS_VISIBLE;
        ShowWindow(hwnd, SW_SHOW);
    }
    return FromHandle(hwnd);
}

} // namespace

// ---------------------------------------------------------------- native windows

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

POINT DevicePoint(QPointF logical, double ratio)
{
    return POINT{static_cast<LONG>(std::floor(logical.x() * ratio)),
                 static_cast<LONG>(std::floor(logical.y() * ratio))};
}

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

RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Whether the platform stacks and grabs for real (the offscreen one used by tests does not).
bool PlatformHasWindowManager()
{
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

QRect ToLogical(const RECT& r, double ratio)
{
    int left = RoundToInt(r.left / ratio);
    int top = RoundToInt(r.top / ratio);
    return QRect(left, top, RoundToInt(r.right / ratio) - left, RoundToInt(r.bottom / ratio) - top);
}

NativeWindow::~NativeWindow() = default;

double NativeWindow::Ratio() const { return widget != nullptr ? widget->devicePixelRatioF() : 1.0; }

POINT NativeWindow::ScreenOrigin() const
{
    POINT origin{rect.left, rect.top};
    for (NativeWindow* p = IsChild() ? parent : nullptr; p != nullptr; p = p->IsChild() ? p->parent : nullptr) {
        origin.x += p->rect.left;
        origin.y += p->rect.top;
    }
    return origin;
}

LRESULT NativeWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NCDESTROY) {
        if (object != nullptr)
            return object->WindowProc(message, wParam, lParam);
        return cls.proc != nullptr ? cls.proc(hwnd, message, wParam, lParam)
                                   : DefWindowProc(hwnd, message, wParam, lParam);
    }
    // Last message: the window goes.
    if (g_capture == hwnd) {
        g_capture = nullptr;
        if (widget != nullptr && PlatformHasWindowManager())
            widget->releaseMouse();
    }
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (g_cursorWindow == hwnd)
        g_cursorWindow = nullptr;
    std::erase(SiblingsOf(this), this);
    CWindowObject* owner = object;
    object = nullptr;
    if (owner != nullptr)
        owner->WindowProc(message, wParam, lParam);
    else if (cls.proc != nullptr)
        cls.proc(hwnd, message, wParam, lParam);
    if (widget != nullptr) {
        widget->native = nullptr;
        widget->hide();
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
    QRect logical = ToLogical(rect, Ratio());
    widget->setGeometry(logical);
    if (!shape.isEmpty())
        widget->setMask(ScaleRegion(shape, 1.0 / Ratio()));
    else
        widget->clearMask();
}

void NativeWindow::ApplyZOrder()
{
    auto& siblings = SiblingsOf(this);
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        if ((*it)->widget != nullptr && (*it)->IsChild())
            (*it)->widget->raise();
    }
    if (!IsChild() && widget != nullptr && widget->isVisible() && !siblings.empty() && siblings.front() == this &&
        PlatformHasWindowManager())
        widget->raise();
}

// ---------------------------------------------------------------- the application

void NoteInputForIdle()
{
    if (g_pump != nullptr)
        g_pump->NoteInput();
}

bool QuitTaken() { return g_pump != nullptr && g_pump->m_quit; }

void EnsureApplication()
{
    if (g_pump != nullptr)
        return;
    if (QApplication::instance() == nullptr) {
        g_app = new QApplication(g_argc, g_argv);
        g_ownApp = true;
    } else {
        g_app = qobject_cast<QApplication*>(QApplication::instance());
    }
    g_pump = new Pump;
    InstallExceptionReporter();
    Pump* pump = g_pump;
    SetMessageQueueWakeHook([pump] { pump->Wake(); });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, g_pump,
                     [pump] { pump->Idle(); });
    pump->Wake();
}

} // namespace winqt

using namespace winqt;

// ---------------------------------------------------------------- the calls

LRESULT CWindowObject::CallClassProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(m_hWnd);
    if (native == nullptr)
        return 0;
    if (native->cls.proc != nullptr)
        return native->cls.proc(m_hWnd, message, wParam, lParam);
    return DefWindowProc(m_hWnd, message, wParam, lParam);
}

ATOM RegisterClass(const WNDCLASSW* wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpszClassName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string name = wc->lpszClassName;
    if (g_classes.count(name) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass cls{name, wc->style, wc->lpfnWndProc, wc->hCursor, wc->hbrBackground};
    g_classes[name] = cls;
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR className, WNDCLASSW* out)
{
    if (className == nullptr)
        return FALSE;
    auto it = g_classes.find(className);
    if (it == g_classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    if (out != nullptr) {
        *out = WNDCLASSW{};
        out->style = it->second.style;
        out->lpfnWndProc = it->second.proc;
        out->hCursor = it->second.cursor;
        out->hbrBackground = it->second.background;
        out->lpszClassName = it->first.c_str();
    }
    return TRUE;
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE)
{
    return className != nullptr && g_classes.erase(className) != 0 ? TRUE : FALSE;
}

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE, LPVOID param)
{
    NativeWindow* native =
        Create(nullptr, exStyle, className, windowName, style, x, y, width, height, parent, menu, param);
    return native != nullptr ? native->hwnd : nullptr;
}

HWND CreateWindowForObject(CWindowObject* object, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                           int x, int y, int width, int height, HWND parent, HMENU menu, LPVOID param)
{
    NativeWindow* native =
        Create(object, exStyle, className, windowName, style, x, y, width, height, parent, menu, param);
    if (native == nullptr && object != nullptr)
        object->m_hWnd = nullptr;
    return native != nullptr ? native->hwnd : nullptr;
}

CWindowObject* GetWindowObject(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? native->object : nullptr;
}

void SetIdleHook(PFNIDLE hook) { g_idle = hook; }

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        if (native->cls.background == nullptr)
            return 0;
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, native->cls.background);
        return 1;
    }
    case WM_SETCURSOR: {
        if (native->IsChild() && native->parent != nullptr &&
            SendMessage(native->parent->hwnd, WM_SETCURSOR, wParam, lParam) != 0)
            return TRUE;
        if (LOWORD(static_cast<DWORD>(lParam)) == HTCLIENT && FromHandle(hwnd) != nullptr) {
            SetCursor(FromHandle(hwnd)->cls.cursor != nullptr ? FromHandle(hwnd)->cls.cursor
                                                              : LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
        return FALSE;
    }
    case WM_RBUTTONUP: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        if (native->IsChild() && native->parent != nullptr)
            return SendMessage(native->parent->hwnd, message, wParam, lParam);
        return 0;
    case WM_SETREDRAW:
        native->redraw = wParam != 0;
        if (native->widget != nullptr)
            native->widget->setUpdatesEnabled(wParam != 0);
        if (!native->redraw) {
            native->invalid = QRegion();
            native->eraseNeeded = false;
        }
        return 0;
    case WM_SETTEXT:
        native->text = lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        if (native->widget != nullptr && !native->IsChild())
            native->widget->setWindowTitle(
                QString::fromUtf16(native->text.c_str(), static_cast<qsizetype>(native->text.size())));
        return TRUE;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(native->text.size());
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (buffer == nullptr || wParam == 0)
            return 0;
        size_t n = std::min<size_t>(native->text.size(), wParam - 1);
        std::copy_n(native->text.begin(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    default:
        return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

HWND GetParent(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr && native->parent != nullptr ? native->parent->hwnd : nullptr;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return nullptr;
    if (relation == GW_CHILD)
        return native->children.empty() ? nullptr : native->children.front()->hwnd;
    if (relation == GW_OWNER)
        return !native->IsChild() && native->parent != nullptr ? native->parent->hwnd : nullptr;
    auto& siblings = SiblingsOf(native);
    auto it = std::find(siblings.begin(), siblings.end(), native);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front()->hwnd;
    case GW_HWNDLAST:
        return siblings.back()->hwnd;
    case GW_HWNDNEXT:
        return it + 1 != siblings.end() ? (*(it + 1))->hwnd : nullptr;
    case GW_HWNDPREV:
        return it != siblings.begin() ? (*(it - 1))->hwnd : nullptr;
    default:
        return nullptr;
    }
}

HWND GetDlgItem(HWND parent, int id)
{
    NativeWindow* native = FromHandle(parent);
    if (native == nullptr)
        return nullptr;
    for (NativeWindow* child : native->children) {
        if (child->id == static_cast<UINT>(id))
            return child->hwnd;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? static_cast<int>(native->id) : 0;
}

HWND GetDesktopWindow() { return nullptr; }

BOOL IsChild(HWND parent, HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    for (; native != nullptr && native->IsChild(); native = native->parent) {
        if (native->parent != nullptr && native->parent->hwnd == parent)
            return TRUE;
    }
    return FALSE;
}

DWORD GetWindowStyle(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? native->style : 0;
}

DWORD GetWindowExStyle(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? native->exStyle : 0;
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text)
{
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : u"")) != 0;
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount)
{
    if (buffer == nullptr || maxCount <= 0)
        return 0;
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

std::u16string GetWindowTextString(HWND hwnd)
{
    auto length = SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
    std::u16string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
    int got = GetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(got));
    return text;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    BOOL wasVisible = (native->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE && command != SW_MINIMIZE;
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
    } else {
        native->style &= ~WS_VISIBLE;
        if (native->widget != nullptr)
            native->widget->setVisible(false);
        if (g_focus != nullptr && (g_focus == hwnd || IsChild(hwnd, g_focus)))
            MoveFocus(native->IsChild() && native->parent ? native->parent->hwnd : nullptr);
    }
    return wasVisible;
}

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
    if (!enable && g_focus == hwnd)
        MoveFocus(nullptr);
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
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || rect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT origin = native->ScreenOrigin();
    SIZE size = native->ClientSize();
    *rect = RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    return TRUE;
}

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
    next.right = next.left + ((flags & SWP_NOSIZE) ? old.right - old.left : std::max(cx, 0));
    next.bottom = next.top + ((flags & SWP_NOSIZE) ? old.bottom - old.top : std::max(cy, 0));
    if (!(flags & SWP_NOZORDER)) {
        auto& siblings = SiblingsOf(native);
        NativeWindow* after = insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM || insertAfter == HWND_TOPMOST ||
                                      insertAfter == HWND_NOTOPMOST
                                  ? nullptr
                                  : FromHandle(insertAfter);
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
    native->rect = next;
    if (moved || sized)
        native->ApplyGeometry();
    // The parent shows again what the window covered before.
    if ((moved || sized) && native->IsChild() && native->parent != nullptr && !(flags & SWP_NOREDRAW))
        native->parent->Invalidate(QRegion(ToQRect(old)), true);
    if (sized) {
        // A new size gets a new backing store, painted in full.
        if (!(flags & SWP_NOREDRAW))
            native->Invalidate(QRegion(0, 0, next.right - next.left, next.bottom - next.top), true);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(next.right - next.left, next.bottom - next.top));
    }
    if (moved && FromHandle(hwnd) != nullptr)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(next.left, next.top));
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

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

bool HoldsPoint(const NativeWindow* native, POINT screen)
{
    POINT origin = native->ScreenOrigin();
    SIZE size = native->ClientSize();
    int x = screen.x - origin.x;
    int y = screen.y - origin.y;
    if (x < 0 || y < 0 || x >= size.cx || y >= size.cy)
        return false;
    return native->shape.isEmpty() || native->shape.contains(QPoint(x, y));
}

NativeWindow* DeepestAt(NativeWindow* native, POINT screen)
{
    for (NativeWindow* child : native->children) {
        if ((child->style & WS_VISIBLE) && !(child->style & WS_DISABLED) && HoldsPoint(child, screen))
            return DeepestAt(child, screen);
    }
    return native;
}

} // namespace

HWND WindowFromPoint(POINT pt)
{
    for (NativeWindow* top : g_topLevels) {
        if ((top->style & WS_VISIBLE) && HoldsPoint(top, pt))
            return DeepestAt(top, pt)->hwnd;
    }
    return nullptr;
}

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

void RunModalLoop(bool (*done)(void* context), void* context)
{
    EnsureApplication();
    while (!done(context)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A quit taken from the queue ends the modal loops inside the program's loop too.
        if (g_pump != nullptr && g_pump->m_quit && g_execDepth > 0)
            break;
    }
}

int RunEventLoop()
{
    EnsureApplication();
    g_pump->m_quit = false;
    g_pump->Wake();
    ++g_execDepth;
    QApplication::exec();
    --g_execDepth;
    g_pump->m_quit = false;
    return g_pump->m_quitCode;
}

void PumpWindowEvents()
{
    EnsureApplication();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    g_pump->Run();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void InitWindowLayer(int argc, char** argv)
{
    if (g_pump != nullptr || argc <= 0 || argv == nullptr)
        return;
    g_argc = argc;
    g_argv = argv;
}

void ShutdownWindowLayer()
{
    if (g_pump == nullptr)
        return;
    while (!g_topLevels.empty()) {
        NativeWindow* top = g_topLevels.front();
        if (!DestroyWindow(top->hwnd))
            std::erase(g_topLevels, top);
    }
    SetMessageQueueWakeHook({});
    AfxSetExceptionReporter(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete g_pump;
    g_pump = nullptr;
    if (g_ownApp) {
        delete g_app;
        g_ownApp = false;
    }
    g_app = nullptr;
    g_classes.clear();
}
