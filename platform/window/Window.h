// Windows: registered classes, creation and destruction, the message procedure, painting,
// geometry, input state, capture, focus and cursors, in the shape the program calls them. Every
// window is backed by a widget of the toolkit; the program sees only handles and messages.
//
// Pixels. The program works in device pixels throughout, as a program that is aware of the
// screen's resolution does: client and window rectangles, mouse coordinates, screen positions and
// every paint context are in device pixels, so that a page composed at the client size is shown
// one bitmap pixel per screen pixel, sharp also on a screen with a device pixel ratio of 2. The
// layer converts at the toolkit boundary (logical = device / ratio) and keeps each window's
// backing store at device resolution. A window's ratio is that of the screen it is on; a
// fractional ratio rounds sizes to whole device pixels.
//
// Z-order. Siblings are kept top first. A new child window goes to the bottom of its siblings
// (so children made in order lie in that order, as dialogs expect); a new top-level or pop-up
// window goes to the top.
//
// Threads. Windows are made and used on one thread, the UI thread (the one that makes the first
// window or runs the application); its message queue is served from the toolkit's event loop, so
// that what other threads post or send reaches a window at once, also while a modal loop runs.
//
// Destruction. DestroyWindow destroys owned pop-ups first, then sends WM_DESTROY to the window,
// destroys its children (each WM_DESTROY, its own children, WM_NCDESTROY), and last sends
// WM_NCDESTROY to the window. Focus and capture held by a destroyed window are dropped.
#pragma once

#include "platform/Message.h"
#include "platform/Types.h"
#include "platform/WindowStyles.h"

#include <memory>
#include <string>

namespace gfx {
class Bitmap;
class Graphics;
} // namespace gfx

struct HDC__;
typedef HDC__* HDC;
struct HCURSOR__;
typedef HCURSOR__* HCURSOR;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HRGN__;
typedef HRGN__* HRGN;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
struct HMENU__;
typedef HMENU__* HMENU;
struct HICON__;
typedef HICON__* HICON;
typedef UINT ATOM;
typedef UINT COLORREF;

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(lo)) |
                               (static_cast<DWORD>(static_cast<WORD>(hi)) << 16));
}
inline constexpr WPARAM MAKEWPARAM(int lo, int hi)
{
    return static_cast<WPARAM>(static_cast<DWORD>(static_cast<WORD>(lo)) |
                               (static_cast<DWORD>(static_cast<WORD>(hi)) << 16));
}
// Signed coordinates packed into an lParam.
inline constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(static_cast<DWORD>(l) & 0xFFFF); }
inline constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((static_cast<DWORD>(l) >> 16) & 0xFFFF); }
inline constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w)
{
    return static_cast<int16_t>((static_cast<DWORD>(w) >> 16) & 0xFFFF);
}
inline constexpr UINT GET_KEYSTATE_WPARAM(WPARAM w) { return static_cast<UINT>(w & 0xFFFF); }
inline constexpr int WHEEL_DELTA = 120;

// Messages beyond the queue's.
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_IME_CHAR = 0x0286;
// WM_ACTIVATE kinds; the other window is not named (lParam 0).
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_SAVEBITS = 0x0800;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ShowWindow commands and WM_SIZE kinds.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr UINT SIZE_RESTORED = 0;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;

// SetWindowPos.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// GetWindow.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// RedrawWindow.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;

// Mouse key flags (wParam of mouse messages).
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;

// Hit-test codes.
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;

// TrackMouseEvent.
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};

// Virtual keys. Letters and digits are their upper-case ASCII codes.
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_CANCEL = 0x03;
inline constexpr UINT VK_MBUTTON = 0x04;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_CLEAR = 0x0C;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_SNAPSHOT = 0x2C;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_HELP = 0x2F;
inline constexpr UINT VK_APPS = 0x5D;
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_NUMLOCK = 0x90;
inline constexpr UINT VK_SCROLL = 0x91;
inline constexpr UINT VK_OEM_1 = 0xBA;
inline constexpr UINT VK_OEM_PLUS = 0xBB;
inline constexpr UINT VK_OEM_COMMA = 0xBC;
inline constexpr UINT VK_OEM_MINUS = 0xBD;
inline constexpr UINT VK_OEM_PERIOD = 0xBE;
inline constexpr UINT VK_OEM_2 = 0xBF;
inline constexpr UINT VK_OEM_3 = 0xC0;
inline constexpr UINT VK_OEM_4 = 0xDB;
inline constexpr UINT VK_OEM_5 = 0xDC;
inline constexpr UINT VK_OEM_6 = 0xDD;
inline constexpr UINT VK_OEM_7 = 0xDE;

// System colours for class backgrounds (COLOR_x + 1 as the brush).
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
COLORREF GetSysColor(int index);
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (static_cast<COLORREF>(b) << 16); }

// Cursors. The ids are the system's; LoadCursor takes them with a null instance.
inline const LPCWSTR IDC_ARROW = reinterpret_cast<LPCWSTR>(32512);
inline const LPCWSTR IDC_IBEAM = reinterpret_cast<LPCWSTR>(32513);
inline const LPCWSTR IDC_WAIT = reinterpret_cast<LPCWSTR>(32514);
inline const LPCWSTR IDC_CROSS = reinterpret_cast<LPCWSTR>(32515);
inline const LPCWSTR IDC_SIZENWSE = reinterpret_cast<LPCWSTR>(32642);
inline const LPCWSTR IDC_SIZENESW = reinterpret_cast<LPCWSTR>(32643);
inline const LPCWSTR IDC_SIZEWE = reinterpret_cast<LPCWSTR>(32644);
inline const LPCWSTR IDC_SIZENS = reinterpret_cast<LPCWSTR>(32645);
inline const LPCWSTR IDC_SIZEALL = reinterpret_cast<LPCWSTR>(32646);
inline const LPCWSTR IDC_NO = reinterpret_cast<LPCWSTR>(32648);
inline const LPCWSTR IDC_HAND = reinterpret_cast<LPCWSTR>(32649);
inline const LPCWSTR IDC_APPSTARTING = reinterpret_cast<LPCWSTR>(32650);
inline LPCWSTR MAKEINTRESOURCE(UINT id) { return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(id)); }
HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR id);
// The previous cursor; the cursor shows over the window that has the mouse (or the capture).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The wait cursor shows over every window of the program, dialogs opened meanwhile included,
// until as many ends as begins (platform/window/Desktop.h: CWaitCursor, RestoreWaitCursor).
void BeginWaitCursor();
void EndWaitCursor();

// A class background of COLOR_x + 1, or a solid colour.
inline HBRUSH SysColorBrush(int colorIndex) { return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(colorIndex + 1)); }
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL DeleteObject(void* object);

struct WNDCLASSW {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
};
typedef WNDCLASSW WNDCLASS;

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTW CREATESTRUCT;
typedef CREATESTRUCTW* LPCREATESTRUCT;

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

// Classes are registered by name; a second registration of a name fails
// (ERROR_CLASS_ALREADY_EXISTS). The atom is non-zero on success.
ATOM RegisterClass(const WNDCLASSW* wc);
BOOL GetClassInfo(HINSTANCE instance, LPCWSTR className, WNDCLASSW* out);
BOOL UnregisterClass(LPCWSTR className, HINSTANCE instance);
#ifndef ERROR_CLASS_ALREADY_EXISTS
#define ERROR_CLASS_ALREADY_EXISTS 1410u
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407u
#endif

// A child's menu argument is its id. Positions of children are in the parent's client area,
// those of top-level and pop-up windows on the screen. Null when the class is unknown, a child
// has no parent, or WM_NCCREATE answers FALSE or WM_CREATE -1 (the window is then destroyed).
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// The default procedure: WM_ERASEBKGND fills with the class background; WM_SETCURSOR asks the
// parent first, then sets the class cursor in the client area; WM_CLOSE destroys the window;
// WM_RBUTTONUP sends WM_CONTEXTMENU; WM_CONTEXTMENU and WM_MOUSEWHEEL go on to the parent;
// WM_SETREDRAW switches drawing; WM_SETTEXT/WM_GETTEXT keep the window text.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
// The desktop: a handle of its own whose window and client rectangles are the primary screen's
// (DesktopQt.cpp); no window can be drawn on it.
HWND GetDesktopWindow();
BOOL IsChild(HWND parent, HWND hwnd);
DWORD GetWindowStyle(HWND hwnd);
DWORD GetWindowExStyle(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCWSTR text);
int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount);
std::u16string GetWindowTextString(HWND hwnd);

BOOL ShowWindow(HWND hwnd, int command);
// Visible when the window and all its parents are shown.
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

BOOL GetClientRect(HWND hwnd, RECT* rect);
// In screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// A null window stands for the screen. The result packs the offset (x low word, y high word).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
BOOL GetCursorPos(POINT* pt);
BOOL SetCursorPos(int x, int y);
// The deepest visible, enabled window under the screen point whose shape holds it.
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT clientPt);

// Window shapes: the region (in window coordinates) becomes the window's visible shape and its
// hit area; the window owns it afterwards. A null region restores the full rectangle.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
BOOL PtInRegion(HRGN region, int x, int y);
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);

// Painting. The update area collects what InvalidateRect marks until the window paints; a
// WM_PAINT handler calls BeginPaint (which sends WM_ERASEBKGND when erasing was asked for) and
// EndPaint. The update area is taken when WM_PAINT is sent, so a handler that paints nothing is
// not sent it again; the backing store keeps its picture.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Paints the window now when its update area is not empty.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// The graphics of a paint context draw into the window's backing store in device pixels,
// clipped to the update area; the bitmap is the backing store itself.
gfx::Graphics* GetDCGraphics(HDC dc);
gfx::Bitmap* GetDCBitmap(HDC dc);
BOOL FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A context for drawing outside WM_PAINT, on the whole client area; what is drawn shows once the
// context is released.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// The window as it shows now, painted afresh, in device pixels (null for an invalid window).
std::unique_ptr<gfx::Bitmap> CaptureWindowPicture(HWND hwnd);
// The same, with the pop-up menu or drop-down list that is open now drawn over it at its place
// (the parts of the pop-up outside the window are cut off).
std::unique_ptr<gfx::Bitmap> CaptureWindowWithOpenPopup(HWND hwnd);

// Input state: capture, focus, keys, mouse leave.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
// Negative (high bit set) while the key is down, as of the input message last delivered.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

// An object that takes a window's messages in place of its class procedure (the class library's
// window objects). It gets every message up to and including WM_NCDESTROY, after which the layer
// no longer touches it, so it may delete itself there.
class CWindowObject {
public:
    virtual ~CWindowObject() = default;
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The class procedure, for the object's default processing.
    LRESULT CallClassProc(UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd = nullptr;
};
// As CreateWindowEx, with the object taking the messages from WM_NCCREATE on; m_hWnd is set
// before the first message.
HWND CreateWindowForObject(CWindowObject* object, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                           int x, int y, int width, int height, HWND parent, HMENU menu, LPVOID param);
CWindowObject* GetWindowObject(HWND hwnd);
// Gives an existing window an object (null takes it away); FALSE for an invalid window, or one
// that has an object already when an object is given.
BOOL SetWindowObject(HWND hwnd, CWindowObject* object);
// The next window the calling thread creates without an object of its own (CreateWindowEx, a
// message box's window) gets object, from WM_NCCREATE on; one window at most. The hook stays
// until UnhookWindowCreate, which gives FALSE when no window took the object.
void HookWindowCreate(CWindowObject* object);
BOOL UnhookWindowCreate();

// Called with every input message the layer delivers and every message it takes from the queue,
// before the window gets it; true when the message was taken. The application object sets it.
typedef bool (*PFNPRETRANSLATE)(MSG* msg);
void SetPreTranslateHook(PFNPRETRANSLATE hook);
// Called when the event loop has nothing left to do, with the idle count since the last message;
// true asks for another call. The application object sets it.
typedef bool (*PFNIDLE)(LONG count);
void SetIdleHook(PFNIDLE hook);

// Runs the toolkit's event loop for as long as a modal loop lasts: until the function returns
// true, checked after each batch of events; messages posted and sent to the thread are served.
void RunModalLoop(bool (*done)(void* context), void* context);
// Runs the toolkit's event loop until WM_QUIT is taken from the thread's queue; its exit code.
int RunEventLoop();
// Hands every window event and queued message that is waiting to its window, without waiting.
void PumpWindowEvents();
// Ends the window layer: destroys the windows that are left and the toolkit's application.
void ShutdownWindowLayer();
// Command line for the toolkit, before the first window; otherwise it starts with none.
void InitWindowLayer(int argc, char** argv);
