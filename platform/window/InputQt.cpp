// Input state of the UI thread: capture, focus, key state, mouse tracking and cursors, and the
// delivery of input messages as if they came from the queue.
#include "platform/window/WindowQt.h"

#include "platform/window/NonClientQt.h"
#include "platform/window/SimulatedInput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "platform/window/Desktop.h"

#include "platform/Clock.h"
#include "platform/Errors.h"

#include <QApplication>
#include <QCursor>

namespace winqt {

// Keeps the input state of the UI thread in globals and turns input into window messages.
// DeliverInput passes each message through the hooks, the tracker and the pre-translate hook
// before it reaches the window procedure, and the first taker ends the trip. Capture and focus
// changes store the new window before they notify anyone, so handlers that ask see the new state.
// The Simulate functions build toolkit events and send them to the widget under the capture,
// pointer or focus.
HWND g_capture = nullptr;
HWND g_focus = nullptr;
// SetCursor shows the cursor on this window while no window has the capture.
HWND g_cursorWindow = nullptr;
// Indexed by virtual key code, 0 to 255; true while the key counts as down.
std::array<bool, 256> g_keys{};
POINT g_cursorPos;
PFNPRETRANSLATE g_preTranslate = nullptr;

namespace {

HCURSOR g_cursor = nullptr;

Qt::CursorShape CursorShape(HCURSOR cursor)
{
    // Cursor handles are the resource ids themselves, cast by LoadCursor, so a lookup compares
    // pointer values and there is no cursor object to free.
    static const struct {
        LPCWSTR id;
        Qt::CursorShape shape;
    } shapes[] = {
        {IDC_IBEAM, Qt::IBeamCursor},        {IDC_WAIT, Qt::WaitCursor},       {IDC_CROSS, Qt::CrossCursor},
        {IDC_SIZEWE, Qt::SizeHorCursor},     {IDC_SIZENS, Qt::SizeVerCursor},  {IDC_SIZENWSE, Qt::SizeFDiagCursor},
        {IDC_SIZENESW, Qt::SizeBDiagCursor}, {IDC_SIZEALL, Qt::SizeAllCursor}, {IDC_HAND, Qt::PointingHandCursor},
        {IDC_NO, Qt::ForbiddenCursor},       {IDC_APPSTARTING, Qt::BusyCursor}};
    for (const auto& entry : shapes) {
        if (reinterpret_cast<HCURSOR>(const_cast<char16_t*>(entry.id)) == cursor)
            return entry.shape;
    }
    // Null and ids outside the table show the arrow.
    return Qt::ArrowCursor;
}

} // namespace

// Returns the window procedure's result, or 0 when the tracker or the pre-translate hook took the
// message. The steps before the send run even for a message that is then taken.
LRESULT DeliverInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{hwnd, message, wParam, lParam, GetTickCount(), g_cursorPos};
    ++g_inputDelivered;
    NoteRetrievedMessage(msg);
    NoteInputForIdle();
    CallGetMessageHooks(&msg);
    if (TrackerTakes(msg))
        return 0;
    if (g_preTranslate != nullptr && g_preTranslate(&msg))
        return 0;
    // Sent from msg rather than from the parameters, because the hooks received its address and
    // may have changed it.
    return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

// Moving to the window that already has the focus sends nothing. Otherwise the old window gets
// WM_KILLFOCUS with the new handle, then the new one gets WM_SETFOCUS with the old handle.
void MoveFocus(HWND to)
{
    HWND from = g_focus;
    if (from == to)
        return;
    g_focus = to;
    // The old window may already be destroyed, so it is checked before the send.
    if (from != nullptr && IsWindow(from))
        SendMessage(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    // The WM_KILLFOCUS handler may itself have moved the focus; the nested call has then told the
    // final window, and this one must not announce a stale target.
    if (to != nullptr && g_focus == to) {
        if (NativeWindow* native = FromHandle(to); native && native->widget) {
            native->widget->setFocus(Qt::OtherFocusReason);
        }
        SendMessage(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
    }
}

} // namespace winqt

using namespace winqt;

void SetPreTranslateHook(PFNPRETRANSLATE hook) { g_preTranslate = hook; }

HCURSOR LoadCursor(HINSTANCE, LPCWSTR id) { return reinterpret_cast<HCURSOR>(const_cast<char16_t*>(id)); }

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    // During a capture the capturing window decides the visible cursor, wherever the pointer is.
    HWND target = g_capture != nullptr ? g_capture : g_cursorWindow;
    if (NativeWindow* native = FromHandle(target); native && native->widget)
        native->widget->setCursor(CursorShape(cursor));
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

void BeginWaitCursor() { AfxDoWaitCursor(1); }

void EndWaitCursor() { AfxDoWaitCursor(-1); }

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
    // The stored position changes even before the application exists; the real pointer moves only
    // once it does.
    if (QCoreApplication::instance() != nullptr) {
        // The toolkit counts in logical pixels: x = 300 at a ratio of 1.5 places the pointer at
        // 200.
        double ratio = qApp->devicePixelRatio();
        QCursor::setPos(RoundToInt(x / ratio), RoundToInt(y / ratio));
    }
    return TRUE;
}

// Returns the previous capture. A null or unknown handle changes nothing; ReleaseCapture is the
// way to end a capture.
HWND SetCapture(HWND hwnd)
{
    HWND old = g_capture;
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return old;
    g_capture = hwnd;
    // Capturing again with the same window sends no WM_CAPTURECHANGED.
    if (old != nullptr && old != hwnd) {
        if (NativeWindow* previous = FromHandle(old); previous && previous->widget && PlatformHasWindowManager())
            previous->widget->releaseMouse();
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    // The toolkit grab needs a visible widget; without it the capture still holds in g_capture,
    // which this layer consults.
    if (native->widget != nullptr && native->widget->isVisible() && PlatformHasWindowManager())
        native->widget->grabMouse();
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = g_capture;
    // Cleared before the message goes out, so a WM_CAPTURECHANGED handler that calls GetCapture
    // gets null.
    g_capture = nullptr;
    if (old != nullptr) {
        if (NativeWindow* previous = FromHandle(old); previous && previous->widget && PlatformHasWindowManager())
            previous->widget->releaseMouse();
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() { return g_capture; }

// Null is accepted and takes the focus from every window. An unknown handle or a disabled window
// returns null and leaves the focus where it was.
HWND SetFocus(HWND hwnd)
{
    HWND old = g_focus;
    if (hwnd != nullptr && FromHandle(hwnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hwnd != nullptr && !IsWindowEnabled(hwnd))
        return nullptr;
    // The top-level window is activated before the focus moves, and only if it is visible and not
    // active yet.
    if (NativeWindow* native = FromHandle(hwnd); native && native->widget &&
                                                 !native->widget->window()->isActiveWindow() &&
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
    // Null when the active window is not one of this layer's widgets or its native part is gone.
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
    // A held key gives 0x8001, which is negative as a SHORT, so tests for < 0 and for & 0x8000
    // both work.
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
    // TME_LEAVE arms the leave notice, and together with TME_CANCEL disarms it; other flags
    // succeed with no effect.
    if (track->dwFlags & TME_LEAVE)
        native->trackLeave = (track->dwFlags & TME_CANCEL) == 0;
    return TRUE;
}

void SimulateMouse(UINT message, POINT screen)
{
    EnsureApplication();
    // Kept between calls, so moves sent between a press and a release carry the left button as
    // held.
    static Qt::MouseButtons held;
    HWND hwnd = g_capture != nullptr ? g_capture : WindowFromPoint(screen);
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || native->widget == nullptr)
        return;
    double ratio = native->Ratio();
    POINT origin = native->WindowOrigin();
    // Device pixels become logical ones relative to the window: screen x 330, origin 300 and ratio
    // 1.5 give 20.
    QPointF local((screen.x - origin.x) / ratio, (screen.y - origin.y) / ratio);
    QPointF global(screen.x / ratio, screen.y / ratio);
    QEvent::Type type = message == WM_LBUTTONDOWN ? QEvent::MouseButtonPress
                        : message == WM_LBUTTONUP ? QEvent::MouseButtonRelease
                                                  : QEvent::MouseMove;
    // Updated before the event is built, because the toolkit's button state includes the button on
    // its press and excludes it on its release.
    if (type == QEvent::MouseButtonPress)
        held |= Qt::LeftButton;
    else if (type == QEvent::MouseButtonRelease)
        held &= ~Qt::LeftButton;
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(native->widget, &event);
}

void SimulateTyping(const std::u16string& text)
{
    EnsureApplication();
    QString all = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    for (qsizetype i = 0; i < all.size();) {
        // A surrogate pair goes out as one keystroke of two code units; a lone surrogate goes
        // alone.
        qsizetype length = all[i].isHighSurrogate() && i + 1 < all.size() ? 2 : 1;
        QString character = all.mid(i, length);
        i += length;
        // Looked up again for each character, since handling the previous one may have moved the
        // focus or closed the window; with no focus the rest of the text is dropped.
        NativeWindow* native = FromHandle(g_focus);
        if (native == nullptr || native->widget == nullptr)
            return;
        // Key events go to the focus proxy when the widget has one, as real typing would.
        QWidget* face = native->widget->focusProxy() != nullptr ? native->widget->focusProxy() : native->widget;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QCoreApplication::sendEvent(face, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QCoreApplication::sendEvent(face, &release);
    }
}

namespace {

// The toolkit's key of a virtual key, with the text the desktop gives it (Ctrl with a letter
// types its control character); Qt::Key_unknown for a key the simulation does not make.
int SimulatedQtKey(UINT vk, bool shift, bool control, QString* text)
{
    *text = QString();
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl+C gives 'C' - 'A' + 1 = 3; without Ctrl the letter is upper case with Shift and
        // lower case otherwise.
        const char16_t c = static_cast<char16_t>(vk);
        *text = control ? QString(QChar(static_cast<char16_t>(c - 'A' + 1)))
                        : QString(QChar(shift ? c : static_cast<char16_t>(c - 'A' + 'a')));
        return Qt::Key_A + static_cast<int>(vk - 'A');
    }
    if (vk >= '0' && vk <= '9') {
        // A digit with Ctrl keeps its key code but carries no text.
        if (!control)
            *text = QString(QChar(static_cast<char16_t>(vk)));
        return Qt::Key_0 + static_cast<int>(vk - '0');
    }
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    static const struct {
        UINT vk;
        int key;
        char16_t text;
    } keys[] = {
        {VK_BACK, Qt::Key_Backspace, u'\b'},  {VK_TAB, Qt::Key_Tab, u'\t'},    {VK_RETURN, Qt::Key_Return, u'\r'},
        {VK_ESCAPE, Qt::Key_Escape, u'\x1b'}, {VK_SPACE, Qt::Key_Space, u' '}, {VK_PRIOR, Qt::Key_PageUp, 0},
        {VK_NEXT, Qt::Key_PageDown, 0},       {VK_END, Qt::Key_End, 0},        {VK_HOME, Qt::Key_Home, 0},
        {VK_LEFT, Qt::Key_Left, 0},           {VK_UP, Qt::Key_Up, 0},          {VK_RIGHT, Qt::Key_Right, 0},
        {VK_DOWN, Qt::Key_Down, 0},           {VK_INSERT, Qt::Key_Insert, 0},  {VK_DELETE, Qt::Key_Delete, 0}};
    for (const auto& k : keys)
        if (k.vk == vk) {
            // Zero marks keys that type nothing, such as the arrows; their text stays empty.
            if (k.text != 0)
                *text = QString(QChar(k.text));
            return k.key;
        }
    return Qt::Key_unknown;
}

} // namespace

void SimulateKeyStroke(UINT virtualKey, UINT modifiers)
{
    EnsureApplication();
    NativeWindow* native = FromHandle(g_focus);
    if (native == nullptr || native->widget == nullptr)
        return;
    // A guarded pointer, because any of the events below may destroy the widget.
    QPointer<QWidget> widget = native->widget;
    const bool shift = (modifiers & MK_SHIFT) != 0;
    const bool control = (modifiers & MK_CONTROL) != 0;
    QString text;
    const int key = SimulatedQtKey(virtualKey, shift, control, &text);
    if (key == Qt::Key_unknown)
        return;
    const auto send = [&](QEvent::Type type, int k, Qt::KeyboardModifiers held, const QString& t) {
        if (widget.isNull())
            return; // the stroke closed the window
        QKeyEvent event(type, k, held, t);
        QCoreApplication::sendEvent(widget, &event);
    };
    // The desktop reports a modifier as held from its own press on, and free from its release on.
    Qt::KeyboardModifiers held = Qt::NoModifier;
    if (shift)
        send(QEvent::KeyPress, Qt::Key_Shift, held |= Qt::ShiftModifier, QString());
    if (control)
        send(QEvent::KeyPress, Qt::Key_Control, held |= Qt::ControlModifier, QString());
    // Modifiers go down before the key and come up after it in reverse order, so Ctrl+Shift+A is
    // Shift, Ctrl, A down, then A, Ctrl, Shift up.
    send(QEvent::KeyPress, key, held, text);
    send(QEvent::KeyRelease, key, held, text);
    if (control)
        send(QEvent::KeyRelease, Qt::Key_Control, held &= ~Qt::ControlModifier, QString());
    if (shift)
        send(QEvent::KeyRelease, Qt::Key_Shift, held &= ~Qt::ShiftModifier, QString());
}

// Sends the close event a desktop would send; child windows are ignored, as only top-level ones
// can be closed that way.
void SimulateDesktopClose(HWND window)
{
    EnsureApplication();
    NativeWindow* native = FromHandle(window);
    if (native == nullptr || native->widget == nullptr || native->IsChild())
        return;
    QCloseEvent close;
    QCoreApplication::sendEvent(native->widget, &close);
}

void RunLater(DWORD delay, std::function<void()> function)
{
    EnsureApplication();
    // Runs from the event loop, so even a delay of 0 returns to the caller first. The application
    // object is the timer's context: if it is destroyed before the delay ends, the function is not
    // called.
    QTimer::singleShot(static_cast<int>(delay), QCoreApplication::instance(), std::move(function));
}
