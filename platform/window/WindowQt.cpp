// Windows on Qt widgets: classes, creation, destruction, geometry, painting and the translation of
// the toolkit's events into messages.
#include "platform/window/WindowQt.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Exception.h"
#include "platform/Sync.h"
#include "platform/window/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QAbstractEventDispatcher>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>

namespace winqt {

namespace {

// One UI thread: everything below is touched on it only, except the pump's pending flag.
std::map<std::u16string, WindowClass> g_classes;
std::vector<NativeWindow*> g_topLevels; // top first
HWND g_capture = nullptr;
HWND g_focus = nullptr;
std::array<bool, 256> g_keys{};
HCURSOR g_cursor = nullptr;
int g_waitDepth = 0;
PFNPRETRANSLATE g_preTranslate = nullptr;
PFNIDLE g_idle = nullptr;
POINT g_cursorPos; // device pixels, screen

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

int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

POINT DevicePoint(QPointF logical, double ratio)
{
    return POINT{static_cast<LONG>(std::floor(logical.x() * ratio)), static_cast<LONG>(std::floor(logical.y() * ratio))};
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

std::vector<NativeWindow*>& SiblingsOf(NativeWindow* w)
{
    return w->IsChild() && w->parent != nullptr ? w->parent->children : g_topLevels;
}

UINT MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

void NoteModifiers(Qt::KeyboardModifiers modifiers)
{
    g_keys[VK_SHIFT] = (modifiers & Qt::ShiftModifier) != 0;
    g_keys[VK_CONTROL] = (modifiers & Qt::ControlModifier) != 0;
    g_keys[VK_MENU] = (modifiers & Qt::AltModifier) != 0;
}

void NoteButtons(Qt::MouseButtons buttons)
{
    g_keys[VK_LBUTTON] = (buttons & Qt::LeftButton) != 0;
    g_keys[VK_RBUTTON] = (buttons & Qt::RightButton) != 0;
    g_keys[VK_MBUTTON] = (buttons & Qt::MiddleButton) != 0;
}

// Delivers an input message as if it had been retrieved from the queue: it sets the message time
// and position and passes the pre-translation hook first.
LRESULT DeliverInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{hwnd, message, wParam, lParam, GetTickCount(), g_cursorPos};
    NoteRetrievedMessage(msg);
    if (g_pump != nullptr)
        g_pump->NoteInput();
    if (g_preTranslate != nullptr && g_preTranslate(&msg))
        return 0;
    return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

// The window that takes a mouse event that arrived at source: the capture window when there is
// one, else source; point in the taker's client coordinates.
NativeWindow* MouseTarget(NativeWindow* source, QMouseEvent* e, POINT* pt)
{
    g_cursorPos = DevicePoint(e->globalPosition(), source->Ratio());
    SetQueueCursorPos(g_cursorPos);
    NativeWindow* target = source;
    if (g_capture != nullptr && g_capture != source->hwnd) {
        if (NativeWindow* captured = FromHandle(g_capture))
            target = captured;
    }
    if (target == source) {
        *pt = DevicePoint(e->position(), source->Ratio());
    } else {
        POINT origin = target->ScreenOrigin();
        *pt = POINT{g_cursorPos.x - origin.x, g_cursorPos.y - origin.y};
    }
    return target;
}

// A press is the second of a double click when the same button went down in the same window
// within the double-click time and distance, and the press before was not itself a second one.
struct Click {
    HWND hwnd = nullptr;
    Qt::MouseButton button = Qt::NoButton;
    DWORD time = 0;
    POINT screen;
    bool second = false;
} g_lastClick;

bool IsSecondClick(HWND hwnd, Qt::MouseButton button, double ratio)
{
    DWORD now = GetTickCount();
    const QStyleHints* hints = QGuiApplication::styleHints();
    int distance = RoundToInt(hints->mouseDoubleClickDistance() * ratio);
    bool second = !g_lastClick.second && g_lastClick.hwnd == hwnd && g_lastClick.button == button &&
                  now - g_lastClick.time <= static_cast<DWORD>(hints->mouseDoubleClickInterval()) &&
                  std::abs(g_cursorPos.x - g_lastClick.screen.x) <= distance &&
                  std::abs(g_cursorPos.y - g_lastClick.screen.y) <= distance;
    g_lastClick = Click{hwnd, button, now, g_cursorPos, second};
    return second;
}

// Whether the platform stacks and grabs for real (the offscreen one used by tests does not).
bool PlatformHasWindowManager()
{
    static const bool real = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                             QGuiApplication::platformName() != QLatin1String("minimal");
    return real;
}

UINT ButtonMessage(Qt::MouseButton button, int kind) // kind 0 down, 1 up, 2 double click
{
    static constexpr UINT left[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    static constexpr UINT right[] = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
    static constexpr UINT middle[] = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
    switch (button) {
    case Qt::LeftButton:
        return left[kind];
    case Qt::RightButton:
        return right[kind];
    case Qt::MiddleButton:
        return middle[kind];
    default:
        return 0;
    }
}

// The virtual key of a toolkit key, or 0 for a key the program has no code for.
UINT VirtualKey(const QKeyEvent* e)
{
    int key = e->key();
    bool keypad = (e->modifiers() & Qt::KeypadModifier) != 0;
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<UINT>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Clear:
        return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Print:
        return VK_SNAPSHOT;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_Menu:
        return VK_APPS;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    case Qt::Key_Asterisk:
        return keypad ? VK_MULTIPLY : '8';
    case Qt::Key_Plus:
        return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period:
        return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash:
        return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    // Shifted digits of the US layout.
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    default:
        return 0;
    }
}

bool IsExtendedKey(UINT vk)
{
    switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_APPS:
        return true;
    default:
        return false;
    }
}

// The window that takes keys arriving at a widget: the focus window when it lies in the same
// top-level window, else the widget's own.
HWND KeyTarget(NativeWindow* source)
{
    if (g_focus != nullptr) {
        if (NativeWindow* focus = FromHandle(g_focus); focus && focus->widget && source->widget &&
                                                      focus->widget->window() == source->widget->window())
            return g_focus;
    }
    return source->hwnd;
}

void DeliverText(HWND target, const QString& text, bool system, LPARAM lParam)
{
    for (QChar c : text) {
        char16_t unit = c.unicode();
        if (unit == 0 || unit == 0x7F)
            continue;
        DeliverInput(target, system ? WM_SYSCHAR : WM_CHAR, unit, lParam);
    }
}

void MoveFocus(HWND to);

Qt::CursorShape CursorShape(HCURSOR cursor)
{
    switch (reinterpret_cast<uintptr_t>(cursor)) {
    case 32513:
        return Qt::IBeamCursor;
    case 32514:
        return Qt::WaitCursor;
    case 32515:
        return Qt::CrossCursor;
    case 32644:
        return Qt::SizeHorCursor;
    case 32645:
        return Qt::SizeVerCursor;
    case 32649:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The window the mouse is over or that holds the capture: the one SetCursor shapes.
HWND g_cursorWindow = nullptr;

NativeWindow* Create(CWindowObject* object, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                     int x, int y, int width, int height, HWND parentHandle, HMENU menu, LPVOID param)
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
    CREATESTRUCTW cs{param,  nullptr,          menu,       parentHandle, height,    width,
                     y,      x,                static_cast<LONG>(style), windowName, className, exStyle};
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
        return cls.proc != nullptr ? cls.proc(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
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

gfx::Bitmap* NativeWindow::Backing()
{
    SIZE size = ClientSize();
    int width = std::max<LONG>(size.cx, 1);
    int height = std::max<LONG>(size.cy, 1);
    if (!backing || backing->Width() != width || backing->Height() != height) {
        backing = gfx::Bitmap::Create(width, height);
        invalid = QRegion(0, 0, size.cx, size.cy);
        eraseNeeded = true;
    }
    return backing.get();
}

void NativeWindow::Invalidate(const QRegion& deviceRegion, bool erase)
{
    if (!redraw)
        return;
    SIZE size = ClientSize();
    QRegion clipped = deviceRegion.intersected(QRect(0, 0, size.cx, size.cy));
    if (clipped.isEmpty())
        return;
    invalid += clipped;
    if (erase)
        eraseNeeded = true;
    if (widget != nullptr)
        widget->update(ScaleRegion(clipped, 1.0 / Ratio()));
}

void NativeWindow::PaintNow()
{
    Backing();
    if (invalid.isEmpty() || !redraw)
        return;
    HWND self = hwnd;
    // A paint handler that paints again sees the rest only.
    painting = invalid;
    paintingErase = eraseNeeded;
    paintValidated = false;
    invalid = QRegion();
    eraseNeeded = false;
    ::SendMessage(self, WM_PAINT, 0, 0);
    NativeWindow* alive = winqt::FromHandle(self);
    if (alive != nullptr && alive == this) {
        painting = QRegion();
        if (widget != nullptr && redraw)
            widget->update();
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

// ---------------------------------------------------------------- widgets

Widget::Widget(NativeWindow* n, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), native(n)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setVisible(false);
}

bool Widget::event(QEvent* e)
{
    // A widget whose window has gone takes no more input or paints; it only waits for deletion.
    if (native == nullptr && e->type() != QEvent::DeferredDelete) {
        switch (e->type()) {
        case QEvent::Paint:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Leave:
            return true;
        default:
            break;
        }
    }
    ++eventDepth;
    bool result = QWidget::event(e);
    --eventDepth;
    if (eventDepth == 0 && deleteWhenDone) {
        deleteWhenDone = false;
        deleteLater();
    }
    return result;
}

void Widget::paintEvent(QPaintEvent*)
{
    if (native == nullptr)
        return;
    double ratio = native->Ratio();
    // The picture is retained: an exposed area shows the backing store again; a new or resized
    // backing store is painted in full first.
    native->Backing();
    native->PaintNow();
    if (native == nullptr || native->backing == nullptr)
        return;
    gfx::Bitmap* bitmap = native->backing.get();
    QImage image(reinterpret_cast<const uchar*>(bitmap->Scanline(0)), bitmap->Width(), bitmap->Height(),
                 bitmap->Width() * 4, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), image);
}

void Widget::mousePressEvent(QMouseEvent* e)
{
    NoteModifiers(e->modifiers());
    NoteButtons(e->buttons());
    POINT pt;
    NativeWindow* target = MouseTarget(native, e, &pt);
    bool twice = IsSecondClick(target->hwnd, e->button(), target->Ratio());
    // Without CS_DBLCLKS the second click is a plain button down.
    UINT message = ButtonMessage(e->button(), twice && (target->cls.style & CS_DBLCLKS) ? 2 : 0);
    if (message == 0)
        return;
    HWND hwnd = target->hwnd;
    if (g_capture == nullptr)
        SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, message));
    DeliverInput(hwnd, message, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(pt.x, pt.y));
}

void Widget::mouseReleaseEvent(QMouseEvent* e)
{
    NoteModifiers(e->modifiers());
    NoteButtons(e->buttons());
    POINT pt;
    NativeWindow* target = MouseTarget(native, e, &pt);
    UINT message = ButtonMessage(e->button(), 1);
    if (message != 0)
        DeliverInput(target->hwnd, message, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(pt.x, pt.y));
}

// Double clicks are told from the presses themselves. Where the toolkit's double click follows a
// second press, that press was delivered already; where it stands in for the second press, it is
// taken as that press.
void Widget::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    HWND target = g_capture != nullptr ? g_capture : native->hwnd;
    if (g_lastClick.second && g_lastClick.hwnd == target && g_lastClick.button == e->button())
        return;
    mousePressEvent(e);
}

void Widget::mouseMoveEvent(QMouseEvent* e)
{
    NoteModifiers(e->modifiers());
    NoteButtons(e->buttons());
    POINT pt;
    NativeWindow* target = MouseTarget(native, e, &pt);
    HWND hwnd = target->hwnd;
    g_cursorWindow = hwnd;
    if (g_capture == nullptr)
        SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    DeliverInput(hwnd, WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), MAKELPARAM(pt.x, pt.y));
}

void Widget::wheelEvent(QWheelEvent* e)
{
    NoteModifiers(e->modifiers());
    g_cursorPos = DevicePoint(e->globalPosition(), native->Ratio());
    SetQueueCursorPos(g_cursorPos);
    int delta = e->angleDelta().y();
    if (delta == 0)
        return;
    HWND target = g_capture != nullptr ? g_capture : native->hwnd;
    DeliverInput(target, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(e->buttons(), e->modifiers()), delta),
                 MAKELPARAM(g_cursorPos.x, g_cursorPos.y));
}

void Widget::leaveEvent(QEvent*)
{
    if (native == nullptr || !native->trackLeave)
        return;
    native->trackLeave = false;
    DeliverInput(native->hwnd, WM_MOUSELEAVE, 0, 0);
}

void Widget::keyPressEvent(QKeyEvent* e)
{
    NoteModifiers(e->modifiers());
    UINT vk = VirtualKey(e);
    HWND target = KeyTarget(native);
    bool system = (e->modifiers() & Qt::AltModifier) || vk == VK_F10;
    LPARAM flags = 1 | ((e->nativeScanCode() & 0xFF) << 16) | (IsExtendedKey(vk) ? (1 << 24) : 0) |
                   (system && vk != VK_F10 ? (1 << 29) : 0);
    bool wasDown = vk != 0 && (g_keys[vk] || e->isAutoRepeat());
    if (vk != 0) {
        g_keys[vk] = true;
        DeliverInput(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, flags | (wasDown ? (1 << 30) : 0));
    }
    if (FromHandle(target) != nullptr)
        DeliverText(target, e->text(), system, flags | (wasDown ? (1 << 30) : 0));
}

void Widget::keyReleaseEvent(QKeyEvent* e)
{
    if (e->isAutoRepeat())
        return;
    UINT vk = VirtualKey(e);
    HWND target = KeyTarget(native);
    bool system = (e->modifiers() & Qt::AltModifier) || vk == VK_F10 || vk == VK_MENU;
    NoteModifiers(e->modifiers());
    if (vk == 0)
        return;
    g_keys[vk] = false;
    LPARAM flags = 1 | ((e->nativeScanCode() & 0xFF) << 16) | (IsExtendedKey(vk) ? (1 << 24) : 0) | (1 << 30) |
                   (static_cast<LPARAM>(1) << 31);
    DeliverInput(target, system ? WM_SYSKEYUP : WM_KEYUP, vk, flags);
}

void Widget::inputMethodEvent(QInputMethodEvent* e)
{
    if (!e->commitString().isEmpty())
        DeliverText(KeyTarget(native), e->commitString(), false, 1);
    e->accept();
}

void Widget::focusInEvent(QFocusEvent*)
{
    if (native != nullptr && g_focus != native->hwnd)
        MoveFocus(native->hwnd);
}

void Widget::focusOutEvent(QFocusEvent* e)
{
    // Only the program leaving the foreground takes the focus away; moves within it are made by
    // SetFocus.
    if (native != nullptr && g_focus == native->hwnd && e->reason() == Qt::ActiveWindowFocusReason)
        MoveFocus(nullptr);
}

void Widget::contextMenuEvent(QContextMenuEvent* e)
{
    e->accept();
    // Mouse-made menus come from WM_RBUTTONUP as on Windows.
    if (e->reason() == QContextMenuEvent::Keyboard)
        DeliverInput(KeyTarget(native), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(KeyTarget(native)), -1);
}

void Widget::closeEvent(QCloseEvent* e)
{
    e->ignore();
    if (native != nullptr)
        SendMessage(native->hwnd, WM_CLOSE, 0, 0);
}

void Widget::resizeEvent(QResizeEvent* e)
{
    // Sizes the program set are reported by SetWindowPos; only the user's resizing of a
    // top-level window arrives here.
    if (native == nullptr || native->IsChild() || !e->spontaneous())
        return;
    double ratio = native->Ratio();
    int width = RoundToInt(e->size().width() * ratio);
    int height = RoundToInt(e->size().height() * ratio);
    SIZE old = native->ClientSize();
    if (old.cx == width && old.cy == height)
        return;
    native->rect.right = native->rect.left + width;
    native->rect.bottom = native->rect.top + height;
    native->Invalidate(QRegion(0, 0, width, height), true);
    SendMessage(native->hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

void Widget::moveEvent(QMoveEvent* e)
{
    if (native == nullptr || native->IsChild() || !e->spontaneous())
        return;
    double ratio = native->Ratio();
    int x = RoundToInt(e->pos().x() * ratio);
    int y = RoundToInt(e->pos().y() * ratio);
    if (x == native->rect.left && y == native->rect.top)
        return;
    SIZE size = native->ClientSize();
    native->rect = RECT{x, y, x + size.cx, y + size.cy};
    SendMessage(native->hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
}

// ---------------------------------------------------------------- the application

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

namespace {

void MoveFocus(HWND to)
{
    HWND from = g_focus;
    if (from == to)
        return;
    g_focus = to;
    if (from != nullptr && IsWindow(from))
        SendMessage(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    if (to != nullptr && g_focus == to) {
        if (NativeWindow* native = FromHandle(to); native && native->widget) {
            native->widget->setFocus(Qt::OtherFocusReason);
        }
        SendMessage(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
    }
}

} // namespace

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
    NativeWindow* native = Create(nullptr, exStyle, className, windowName, style, x, y, width, height, parent, menu, param);
    return native != nullptr ? native->hwnd : nullptr;
}

HWND CreateWindowForObject(CWindowObject* object, DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                           DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu, LPVOID param)
{
    NativeWindow* native = Create(object, exStyle, className, windowName, style, x, y, width, height, parent, menu, param);
    if (native == nullptr && object != nullptr)
        object->m_hWnd = nullptr;
    return native != nullptr ? native->hwnd : nullptr;
}

CWindowObject* GetWindowObject(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    return native != nullptr ? native->object : nullptr;
}

void SetPreTranslateHook(PFNPRETRANSLATE hook) { g_preTranslate = hook; }
void SetIdleHook(PFNIDLE hook) { g_idle = hook; }

COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_WINDOWTEXT:
        return RGB(0, 0, 0);
    default:
        return RGB(255, 255, 255);
    }
}

namespace {

// Brushes and regions made by the program, freed by DeleteObject.
struct GdiObject {
    virtual ~GdiObject() = default;
};

struct SolidBrush : GdiObject {
    explicit SolidBrush(COLORREF c) : colour(c) {}
    COLORREF colour;
};

// Brushes below this value are system colour indexes + 1.
constexpr uintptr_t kSysBrushLimit = 0x100;

gfx::ARGB BrushColour(HBRUSH brush)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    COLORREF c = value < kSysBrushLimit ? GetSysColor(static_cast<int>(value) - 1) : static_cast<SolidBrush*>(reinterpret_cast<GdiObject*>(brush))->colour;
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace

HBRUSH CreateSolidBrush(COLORREF colour) { return reinterpret_cast<HBRUSH>(static_cast<GdiObject*>(new SolidBrush(colour))); }

BOOL DeleteObject(void* object)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(object);
    if (object == nullptr || value < kSysBrushLimit)
        return FALSE;
    delete static_cast<GdiObject*>(object);
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, LPCWSTR id) { return reinterpret_cast<HCURSOR>(const_cast<char16_t*>(id)); }

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    HWND target = g_capture != nullptr ? g_capture : g_cursorWindow;
    if (NativeWindow* native = FromHandle(target); native && native->widget)
        native->widget->setCursor(CursorShape(cursor));
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

void BeginWaitCursor()
{
    EnsureApplication();
    if (g_waitDepth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndWaitCursor()
{
    if (g_waitDepth > 0 && --g_waitDepth == 0)
        QApplication::restoreOverrideCursor();
}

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
            SetCursor(FromHandle(hwnd)->cls.cursor != nullptr ? FromHandle(hwnd)->cls.cursor : LoadCursor(nullptr, IDC_ARROW));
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
            native->widget->setWindowTitle(QString::fromUtf16(native->text.c_str(), static_cast<qsizetype>(native->text.size())));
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
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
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
            if (command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && !native->IsChild() && PlatformHasWindowManager())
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
    for (NativeWindow* native = FromHandle(hwnd); native != nullptr; native = native->IsChild() ? native->parent : nullptr) {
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
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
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

BOOL GetCursorPos(POINT* pt)
{
    if (pt == nullptr)
        return FALSE;
    *pt = g_cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    g_cursorPos = POINT{x, y};
    SetQueueCursorPos(g_cursorPos);
    if (g_app != nullptr) {
        double ratio = g_app->devicePixelRatio();
        QCursor::setPos(RoundToInt(x / ratio), RoundToInt(y / ratio));
    }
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

namespace {

struct RegionObject : GdiObject {
    explicit RegionObject(QRegion r) : region(std::move(r)) {}
    QRegion region;
};

RegionObject* AsRegion(HRGN region) { return static_cast<RegionObject*>(reinterpret_cast<GdiObject*>(region)); }

QRegion* RegionOf(HRGN region) { return region != nullptr ? &AsRegion(region)->region : nullptr; }

HRGN MakeRegion(QRegion region) { return reinterpret_cast<HRGN>(static_cast<GdiObject*>(new RegionObject(std::move(region)))); }

// A region from a filled path, rasterized at pixel centres.
QRegion RegionFromPath(const QPainterPath& path)
{
    QRect bounds = path.boundingRect().toAlignedRect();
    QRegion out;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        int start = -1;
        for (int x = bounds.left(); x <= bounds.right() + 1; ++x) {
            bool inside = x <= bounds.right() && path.contains(QPointF(x + 0.5, y + 0.5));
            if (inside && start < 0)
                start = x;
            if (!inside && start >= 0) {
                out += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return out;
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return MakeRegion(QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), widthEllipse / 2.0, heightEllipse / 2.0);
    return MakeRegion(RegionFromPath(path));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    QPolygon polygon;
    for (int i = 0; points != nullptr && i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return MakeRegion(RegionFromPath(path));
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    QRegion* r = RegionOf(region);
    return r != nullptr && r->contains(QPoint(x, y)) ? TRUE : FALSE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    native->shape = region != nullptr ? *RegionOf(region) : QRegion();
    delete AsRegion(region);
    native->ApplyGeometry();
    if (redraw)
        native->Invalidate(QRegion(0, 0, native->ClientSize().cx, native->ClientSize().cy), true);
    return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    SIZE size = native->ClientSize();
    native->Invalidate(rect != nullptr ? QRegion(ToQRect(*rect)) : QRegion(0, 0, size.cx, size.cy), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    if (rect == nullptr) {
        native->invalid = QRegion();
        native->eraseNeeded = false;
    } else {
        native->invalid -= QRegion(ToQRect(*rect));
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    if (rect != nullptr)
        *rect = native->invalid.isEmpty() ? RECT{} : ToRect(native->invalid.boundingRect());
    return native->invalid.isEmpty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    if (IsWindowVisible(hwnd))
        native->PaintNow();
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    SIZE size = native->ClientSize();
    QRegion area = region != nullptr ? *RegionOf(region) : rect != nullptr ? QRegion(ToQRect(*rect)) : QRegion(0, 0, size.cx, size.cy);
    if (flags & RDW_INVALIDATE)
        native->Invalidate(area, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE)
        native->invalid -= area;
    if (flags & RDW_ALLCHILDREN) {
        for (NativeWindow* child : std::vector<NativeWindow*>(native->children))
            RedrawWindow(child->hwnd, nullptr, nullptr, flags);
    }
    if ((flags & RDW_UPDATENOW) && FromHandle(hwnd) != nullptr)
        UpdateWindow(hwnd);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || ps == nullptr)
        return nullptr;
    // Called outside a paint, it takes the update area there is.
    if (native->painting.isEmpty() && !native->invalid.isEmpty()) {
        native->painting = native->invalid;
        native->paintingErase = native->eraseNeeded;
        native->invalid = QRegion();
        native->eraseNeeded = false;
        if (native->widget != nullptr)
            native->widget->update();
    }
    auto* context = new PaintContext;
    context->target = native->Backing();
    context->graphics = std::make_unique<gfx::Graphics>(context->target);
    QRect bounds = native->painting.boundingRect();
    // Clipped to the bounds of the update area; the rest of the backing store keeps its picture.
    context->graphics->SetClip(native->painting.isEmpty()
                                   ? gfx::RectF{0, 0, 0, 0}
                                   : gfx::RectF{static_cast<float>(bounds.left()), static_cast<float>(bounds.top()),
                                                static_cast<float>(bounds.width()), static_cast<float>(bounds.height())});
    ps->hdc = reinterpret_cast<HDC>(context);
    ps->rcPaint = native->painting.isEmpty() ? RECT{} : ToRect(bounds);
    ps->fErase = FALSE;
    if (native->paintingErase) {
        native->paintingErase = false;
        ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) == 0 ? TRUE : FALSE;
    }
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (ps == nullptr || ps->hdc == nullptr)
        return FALSE;
    delete reinterpret_cast<PaintContext*>(ps->hdc);
    if (NativeWindow* native = FromHandle(hwnd)) {
        native->painting = QRegion();
        if (native->widget != nullptr)
            native->widget->update();
    }
    return TRUE;
}

gfx::Graphics* GetDCGraphics(HDC dc) { return dc != nullptr ? reinterpret_cast<PaintContext*>(dc)->graphics.get() : nullptr; }

gfx::Bitmap* GetDCBitmap(HDC dc) { return dc != nullptr ? reinterpret_cast<PaintContext*>(dc)->target : nullptr; }

BOOL FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    gfx::Graphics* graphics = GetDCGraphics(dc);
    if (graphics == nullptr || rect == nullptr || brush == nullptr)
        return FALSE;
    gfx::SolidBrush solid(BrushColour(brush));
    graphics->FillRectangle(solid, gfx::RectF{static_cast<float>(rect->left), static_cast<float>(rect->top),
                                              static_cast<float>(rect->right - rect->left),
                                              static_cast<float>(rect->bottom - rect->top)});
    return TRUE;
}

std::unique_ptr<gfx::Bitmap> CaptureWindowPicture(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || native->widget == nullptr)
        return nullptr;
    QImage image = native->widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto bitmap = gfx::Bitmap::Create(image.width(), image.height());
    if (!bitmap)
        return nullptr;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap->Scanline(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    bitmap->MarkDirty();
    return bitmap;
}

HWND SetCapture(HWND hwnd)
{
    HWND old = g_capture;
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return old;
    g_capture = hwnd;
    if (old != nullptr && old != hwnd) {
        if (NativeWindow* previous = FromHandle(old); previous && previous->widget && PlatformHasWindowManager())
            previous->widget->releaseMouse();
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    if (native->widget != nullptr && native->widget->isVisible() && PlatformHasWindowManager())
        native->widget->grabMouse();
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = g_capture;
    g_capture = nullptr;
    if (old != nullptr) {
        if (NativeWindow* previous = FromHandle(old); previous && previous->widget && PlatformHasWindowManager())
            previous->widget->releaseMouse();
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() { return g_capture; }

HWND SetFocus(HWND hwnd)
{
    HWND old = g_focus;
    if (hwnd != nullptr && FromHandle(hwnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hwnd != nullptr && !IsWindowEnabled(hwnd))
        return nullptr;
    if (NativeWindow* native = FromHandle(hwnd); native && native->widget && !native->widget->window()->isActiveWindow() &&
                                                 native->widget->window()->isVisible())
        native->widget->window()->activateWindow();
    MoveFocus(hwnd);
    return old;
}

HWND GetFocus() { return g_focus; }

HWND GetActiveWindow()
{
    QWidget* active = QApplication::activeWindow();
    auto* widget = dynamic_cast<Widget*>(active);
    return widget != nullptr && widget->native != nullptr ? widget->native->hwnd : nullptr;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    if (NativeWindow* native = FromHandle(hwnd); native && native->widget)
        native->widget->window()->activateWindow();
    return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) != nullptr || FromHandle(hwnd) != nullptr; }

SHORT GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    return g_keys[static_cast<size_t>(virtualKey)] ? static_cast<SHORT>(0x8000 | 1) : 0;
}

SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (track == nullptr)
        return FALSE;
    NativeWindow* native = FromHandle(track->hwndTrack);
    if (native == nullptr)
        return FALSE;
    if (track->dwFlags & TME_LEAVE)
        native->trackLeave = (track->dwFlags & TME_CANCEL) == 0;
    return TRUE;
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
    while (!g_topLevels.empty())
        DestroyWindow(g_topLevels.front()->hwnd);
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
