// The widget behind each window: the toolkit's events become the program's messages (mouse with
// the MK_ flags and double clicks as the window's class asks, keys with virtual-key codes, repeat
// count and previous state, characters and input-method text, focus, context menu, close, the
// user's moving and resizing), and the widget shows the window's backing store.
#include "platform/window/WindowQt.h"

#include "platform/Clock.h"
#include "platform/window/Menu.h"
#include "platform/window/WindowFrame.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>

namespace winqt {

int g_inputPassed = 0;
int g_inputDelivered = 0;

namespace {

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
        pt->x -= source->frame.left;
        pt->y -= source->frame.top;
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

// A mouse message of a window without the capture goes by the window's hit code: the client
// message in the client area, the non-client one with the code and the screen point elsewhere.
void DeliverMouse(HWND hwnd, UINT message, UINT keys, POINT pt, bool setCursor = true)
{
    if (g_capture != nullptr) {
        DeliverInput(hwnd, message, keys, MAKELPARAM(pt.x, pt.y));
        return;
    }
    auto hit = static_cast<int>(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(g_cursorPos.x, g_cursorPos.y)));
    if (!IsWindow(hwnd))
        return;
    if (hit == HTNOWHERE || hit == HTTRANSPARENT)
        hit = HTCLIENT;
    if (setCursor)
        SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(hit, message));
    if (!IsWindow(hwnd))
        return;
    if (hit == HTCLIENT)
        DeliverInput(hwnd, message, keys, MAKELPARAM(pt.x, pt.y));
    else
        DeliverInput(hwnd, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
                     MAKELPARAM(g_cursorPos.x, g_cursorPos.y));
}

// The window that takes keys arriving at a widget: the focus window when it lies in the same
// top-level window, else the widget's own.
HWND KeyTarget(NativeWindow* source)
{
    if (g_focus != nullptr) {
        if (NativeWindow* focus = FromHandle(g_focus);
            focus && focus->widget && source->widget && focus->widget->window() == source->widget->window())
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

} // namespace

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
    if (e->type() == QEvent::DeferredDelete)
        return QWidget::event(e); // deletes the widget: nothing of it may be touched after
    ++eventDepth;
    bool result = QWidget::event(e);
    // A top-level window hears when the desktop makes it the active window or takes that away.
    if (native != nullptr && !native->IsChild() &&
        (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate))
        SendMessage(native->hwnd, WM_ACTIVATE, e->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
    --eventDepth;
    if (eventDepth == 0 && deleteWhenDone) {
        deleteWhenDone = false;
        deleteLater();
    }
    return result;
}

void Widget::paintEvent(QPaintEvent* e)
{
    if (native == nullptr || native->transparent)
        return;
    double ratio = native->Ratio();
    // The picture is retained: an exposed area shows the backing store again; a new or resized
    // backing store is painted in full first.
    native->Backing();
    // Painting the toolkit's store (not a grab), the picture is copied there below: what the
    // paint handler draws into that area needs no further paint event.
    QBackingStore* store = backingStore();
    if (store != nullptr && store->paintDevice() == redirected(nullptr))
        native->presenting = e->region();
    native->PaintNow();
    if (native == nullptr)
        return;
    native->presenting = QRegion();
    if (native->backing == nullptr)
        return;
    gfx::Bitmap* bitmap = native->backing.get();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // A window's pixels are opaque (a layered window's are not, but it paints on a translucent
    // backing store). Into an opaque backing store they go as opaque pixels, which the toolkit
    // copies row by row: as premultiplied ones it would convert them, spread over worker threads,
    // which costs more than the copy on every repaint.
    const QPaintDevice* device = painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
    const QImage::Format format = device != nullptr && device->devType() == QInternal::Image &&
                                          static_cast<const QImage*>(device)->format() == QImage::Format_RGB32
                                      ? QImage::Format_RGB32
                                      : QImage::Format_ARGB32_Premultiplied;
    QImage image(reinterpret_cast<const uchar*>(bitmap->Scanline(0)), bitmap->Width(), bitmap->Height(),
                 bitmap->Width() * 4, format);
    image.setDevicePixelRatio(ratio);
    if (gfx::Bitmap* frame = native->frameBacking.get(); frame != nullptr && native->HasFrame()) {
        QImage strips(reinterpret_cast<const uchar*>(frame->Scanline(0)), frame->Width(), frame->Height(),
                      frame->Width() * 4, format);
        strips.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), strips);
    }
    painter.drawImage(QPointF(native->frame.left / ratio, native->frame.top / ratio), image);
}

bool Widget::ForwardControlEvent(QEvent* e)
{
    int passedBefore = g_inputPassed;
    int deliveredBefore = g_inputDelivered;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::MouseButtonDblClick:
        mouseDoubleClickEvent(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::Wheel:
        wheelEvent(static_cast<QWheelEvent*>(e));
        break;
    case QEvent::KeyPress:
        keyPressEvent(static_cast<QKeyEvent*>(e));
        break;
    case QEvent::KeyRelease:
        keyReleaseEvent(static_cast<QKeyEvent*>(e));
        break;
    case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(e);
        if (im->commitString().isEmpty())
            return true; // composition shows in the toolkit's widget
        DeliverText(KeyTarget(native), im->commitString(), false, 1);
        break;
    }
    default:
        return true;
    }
    // The toolkit gets the event when every message made of it reached the control's default
    // handling: a handler that keeps a key down or a character keeps the widget out.
    int delivered = g_inputDelivered - deliveredBefore;
    return delivered > 0 && g_inputPassed - passedBefore == delivered;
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
    DeliverMouse(target->hwnd, message, MouseKeys(e->buttons(), e->modifiers()), pt);
}

void Widget::mouseReleaseEvent(QMouseEvent* e)
{
    NoteModifiers(e->modifiers());
    NoteButtons(e->buttons());
    POINT pt;
    NativeWindow* target = MouseTarget(native, e, &pt);
    UINT message = ButtonMessage(e->button(), 1);
    if (message != 0)
        DeliverMouse(target->hwnd, message, MouseKeys(e->buttons(), e->modifiers()), pt, false);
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
    DeliverMouse(hwnd, WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), pt);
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
    UINT vk = VirtualKey(e);
    // Taken before the event's modifiers are noted: a modifier key's press already counts itself
    // as held.
    bool wasDown = vk != 0 && (g_keys[vk] || e->isAutoRepeat());
    NoteModifiers(e->modifiers());
    HWND target = KeyTarget(native);
    bool system = (e->modifiers() & Qt::AltModifier) || vk == VK_F10;
    LPARAM flags = 1 | ((e->nativeScanCode() & 0xFF) << 16) | (IsExtendedKey(vk) ? (1 << 24) : 0) |
                   (system && vk != VK_F10 ? (1 << 29) : 0);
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
    // A key let go while Alt is held carries the context bit; Alt's own release does not.
    bool context = system && vk != VK_F10 && vk != VK_MENU;
    LPARAM flags = 1 | ((e->nativeScanCode() & 0xFF) << 16) | (IsExtendedKey(vk) ? (1 << 24) : 0) |
                   (context ? (1 << 29) : 0) | (1 << 30) | (static_cast<LPARAM>(1) << 31);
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
    // The desktop's close button is the system menu's Close.
    if (native != nullptr)
        SendMessage(native->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Widget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Only the desktop's own changes are requests; the program's go through ShowWindow.
    if (native != nullptr && !native->IsChild() && e->type() == QEvent::WindowStateChange && e->spontaneous())
        DesktopStateRequest(native, windowState());
}

void Widget::resizeEvent(QResizeEvent* e)
{
    // A control's toolkit widget fills its window.
    if (QWidget* face = focusProxy(); face != nullptr && face->parentWidget() == this)
        face->setGeometry(rect());
    // Sizes the program set are reported by SetWindowPos; only the user's resizing of a
    // top-level window arrives here.
    if (native == nullptr || native->IsChild() || !e->spontaneous())
        return;
    double ratio = native->Ratio();
    int width = RoundToInt(e->size().width() * ratio);
    int height = RoundToInt(e->size().height() * ratio);
    SIZE old = native->WindowSize();
    if (old.cx == width && old.cy == height)
        return;
    HWND hwnd = native->hwnd;
    native->rect.right = native->rect.left + width;
    native->rect.bottom = native->rect.top + height;
    native->RecalcFrame();
    if (FromHandle(hwnd) != native)
        return;
    SIZE client = native->ClientSize();
    native->Invalidate(QRegion(0, 0, client.cx, client.cy), true);
    native->InvalidateFrame(QRegion(0, 0, width, height));
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
}

void Widget::moveEvent(QMoveEvent* e)
{
    if (native == nullptr || native->IsChild() || !e->spontaneous())
        return;
    // The client area's place: a top-level window's position includes the desktop's frame.
    double ratio = native->Ratio();
    int x = RoundToInt(geometry().x() * ratio);
    int y = RoundToInt(geometry().y() * ratio);
    if (x == native->rect.left && y == native->rect.top)
        return;
    SIZE size = native->WindowSize();
    native->rect = RECT{x, y, x + size.cx, y + size.cy};
    SendMessage(native->hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
}

} // namespace winqt
