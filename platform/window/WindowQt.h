// Inside the window layer: the native window behind a handle, its widget, and the application of
// the toolkit. Only the layer's own sources include this header.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/GdiObjects.h"
#include "platform/window/Window.h"

#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace winqt {

class Widget;

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// The state of a standard control behind its window: the toolkit widget that shows it, when it
// has one (ControlQt.h).
class Control {
public:
    virtual ~Control() = default;
};

class NativeWindow : public CMessageWindow {
public:
    NativeWindow() = default;
    ~NativeWindow() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The layer's own handling of a message: the window's object, else its class procedure.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void DestroyOwnedWindows() override;
    void DestroyChildWindows() override;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    double Ratio() const;
    // Client size in device pixels: the window less its non-client strips.
    SIZE ClientSize() const
    {
        return SIZE{std::max<LONG>(0, rect.right - rect.left - frame.left - frame.right),
                    std::max<LONG>(0, rect.bottom - rect.top - frame.top - frame.bottom)};
    }
    SIZE WindowSize() const { return SIZE{rect.right - rect.left, rect.bottom - rect.top}; }
    bool HasFrame() const { return frame.left != 0 || frame.top != 0 || frame.right != 0 || frame.bottom != 0; }
    // Window and client origins on the screen, in device pixels.
    POINT WindowOrigin() const;
    POINT ScreenOrigin() const;
    void Invalidate(const QRegion& deviceRegion, bool erase);
    // Marks non-client area (window coordinates) for WM_NCPAINT.
    void InvalidateFrame(const QRegion& windowRegion);
    // Sends WM_NCPAINT when the non-client area needs it and WM_PAINT when the update area is not
    // empty; then shows the backing stores.
    void PaintNow();
    // Asks the toolkit to show the backing store again, less what the paint event under way
    // copies to the toolkit's store when the paint handler returns.
    void ShowBacking();
    gfx::Bitmap* Backing();
    // The picture of the whole window that the non-client strips are drawn into (window
    // coordinates), or null for a window without strips (NonClientQt.cpp).
    gfx::Bitmap* FrameBacking();
    // Asks the window for its client area (WM_NCCALCSIZE); true when the strips changed.
    bool RecalcFrame();
    // A client region as the widget's (window) coordinates in logical pixels.
    QRegion WidgetRegion(const QRegion& clientRegion) const;
    void ApplyGeometry();
    void ApplyZOrder();

    HWND hwnd = nullptr;
    WindowClass cls;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    NativeWindow* parent = nullptr; // parent of a child, owner of a pop-up
    std::vector<NativeWindow*> children; // top first
    CWindowObject* object = nullptr;
    CWindowObject* finalObject = nullptr; // the object while WM_NCDESTROY passes
    Widget* widget = nullptr;
    std::u16string text;
    // Device pixels: the window rectangle, in the parent's client area for a child, on the screen
    // otherwise (a top-level window's desktop frame lies outside it).
    RECT rect;
    RECT frame{}; // widths of the non-client strips at the left, top, right and bottom
    std::unique_ptr<gfx::Bitmap> frameBacking;
    QRegion frameInvalid; // window coordinates
    SCROLLINFO bars[2]; // SB_HORZ, SB_VERT
    bool barTracking[2] = {false, false}; // the thumb is being dragged: nTrackPos is live
    WNDPROC proc = nullptr; // a procedure set with GWLP_WNDPROC, in place of the layer's dispatch
    QRegion invalid; // device pixels, client coordinates
    bool eraseNeeded = false;
    bool redraw = true;
    bool trackLeave = false;
    bool destroying = false;
    std::unique_ptr<gfx::Bitmap> backing;
    // Set while a WM_PAINT is handled: the area being painted.
    QRegion painting;
    // Set while the widget's paint event for the toolkit's store runs (widget coordinates).
    QRegion presenting;
    bool paintingErase = false;
    QRegion shape; // device pixels, window coordinates; empty for the full rectangle
    RECT normalRect{}; // the restored place while minimised or maximised
    bool applyingState = false; // the layer itself changes the toolkit's window state
    // States the layer gave the toolkit whose report from the platform may still come, with the
    // time they were set: such a report is no request of the desktop.
    std::vector<std::pair<int, DWORD>> stateEchoes;
    void* font = nullptr; // HFONT of WM_SETFONT, not owned
    std::unique_ptr<Control> control; // a standard control's state
    bool transparent = false; // shows what lies beneath (group boxes)
    HMENU menu = nullptr; // the menu bar, destroyed with the window
    HMENU systemMenu = nullptr;
};

class Widget : public QWidget {
public:
    Widget(NativeWindow* native, QWidget* parent, Qt::WindowFlags flags);

    // An event of a control's toolkit widget, as if it had come to this widget: it becomes the
    // window's message; true when the message's default handling let the toolkit have it.
    bool ForwardControlEvent(QEvent* e);

    NativeWindow* native;
    int eventDepth = 0;
    bool deleteWhenDone = false;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
};

NativeWindow* FromHandle(HWND hwnd);
// The procedure GWLP_WNDPROC names until another is set: the window's own dispatch.
LRESULT LayerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The registered class of a name, or null (WindowClassQt.cpp).
const WindowClass* FindWindowClass(LPCWSTR className);
void ForgetWindowClasses();
// Top-level windows, top first, and the list a window is stacked in (WindowQt.cpp).
std::vector<NativeWindow*>& TopLevelWindows();
std::vector<NativeWindow*>& SiblingsOf(NativeWindow* w);
void DestroyTopLevelWindows();
// Destroys the window's menu bar and system menu as the window goes (MenuQt.cpp).
void DestroyWindowMenus(NativeWindow* native);
// Ends the menu being tracked when its owner is the window going (MenuQt.cpp).
void DropMenusOf(HWND hwnd);
// Grays the system menu's items that do not apply to the window as it stands (WindowFrameQt.cpp).
void SetSystemMenuStates(HWND hwnd, HMENU menu);
// The default procedure's frame messages: system commands, non-client hit-testing and clicks,
// the system menu, size limits (WindowFrameQt.cpp). FALSE for a message it does not take.
// Hands a window state the desktop asks for (its buttons) to the window as WM_SYSCOMMAND.
void DesktopStateRequest(NativeWindow* native, Qt::WindowStates requested);
// Tells the top-level windows that the application became active or inactive.
void SendActivateApp(bool active);
// A modal box or dialog open over an owner's top-level window, for GetLastActivePopup.
void NoteModalOpened(HWND owner, HWND marker);
void NoteModalClosed(HWND marker);
// The desktop move or resize last started for a window (SC_MOVE, or SC_SIZE with the WMSZ_ edge):
// the offscreen platform of the tests has no desktop to carry it out.
struct SystemDrag {
    HWND hwnd = nullptr;
    UINT command = 0;
};
SystemDrag& LastSystemDrag();
// ShowWindow's minimise, maximise and restore commands; false for a plain show or hide.
bool ApplyShowState(NativeWindow* native, int command);
// Keeps a frame's new size within the tracking sizes its WM_GETMINMAXINFO gives.
void ApplyTrackSizes(NativeWindow* native, int* cx, int* cy);
// A style change of SWP_FRAMECHANGED: the desktop's decoration follows the style.
void FrameChanged(NativeWindow* native);
bool DefFrameProc(NativeWindow* native, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// A frameless top-level window that covers the screen is shown full screen (DesktopQt.cpp).
void ApplyFullScreen(NativeWindow* native);
// Layered windows (LayeredQt.cpp): the toolkit flags of WS_EX_LAYERED and WS_EX_TRANSPARENT at
// creation, whether WindowFromPoint passes over a window, the colour key and alpha applied to the
// backing store after each paint, and forgetting them with the window.
void ApplyExtendedStyle(NativeWindow* native);
bool PassesOverPoints(const NativeWindow* native);
void ApplyLayeredAttributes(NativeWindow* native);
void ForgetLayered(HWND hwnd);
// The screen's rectangle, for the desktop window's rectangles (DesktopQt.cpp).
BOOL GetDesktopRect(RECT* rect);
// Makes the toolkit's application when there is none yet, and the queue's wake hook.
void EnsureApplication();
// Whether the loop has taken a quit message and is ending: the toolkit's modal loops then return
// at once.
bool QuitTaken();
// While a modal dialog runs, the idle step is the dialog's (WM_KICKIDLE) instead of the
// application's; innermost last.
void PushModalIdle(bool (*idle)(void* context, LONG count), void* context);
void PopModalIdle();
// An edit control takes text as an input method commits it; false for other windows
// (EditQt.cpp).
bool CommitInputText(HWND control, const std::u16string& text);
// Input restarts the idle count of the application's loop.
void NoteInputForIdle();
// Whether the platform stacks windows and grabs the mouse (the offscreen one of the tests does
// not).
bool PlatformHasWindowManager();

// Counts the input messages whose default handling let a control's toolkit widget have the event.
extern int g_inputPassed;
extern int g_inputDelivered;
// Input state of the UI thread (InputQt.cpp).
extern HWND g_capture;
extern HWND g_focus;
// The window the mouse is over or that holds the capture: the one SetCursor shapes.
extern HWND g_cursorWindow;
// The window whose WM_NCDESTROY is being handled: its handle is no longer found, yet its object's
// default processing still reaches the class procedure.
extern NativeWindow* g_finalMessageWindow;
// Keys and buttons down, as of the input message last delivered.
extern std::array<bool, 256> g_keys;
// The cursor as last seen, device pixels on the screen.
extern POINT g_cursorPos;
extern PFNPRETRANSLATE g_preTranslate;
// Delivers an input message as if it had been retrieved from the queue: it sets the message time
// and position and passes the pre-translation hook first.
LRESULT DeliverInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Moves the focus, sending WM_KILLFOCUS and WM_SETFOCUS each naming the other window.
void MoveFocus(HWND to);

// The colour a brush fills with (PaintQt.cpp).
gfx::ARGB BrushColour(HBRUSH brush);

// Device and logical pixels, and rectangles of both kinds.
int RoundToInt(double v);
POINT DevicePoint(QPointF logical, double ratio);
QRegion ScaleRegion(const QRegion& region, double factor);
RECT ToRect(const QRect& r);
QRect ToQRect(const RECT& r);
QRect ToLogical(const RECT& r, double ratio);

} // namespace winqt
