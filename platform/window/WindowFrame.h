// Frames of top-level windows: styles read and changed through the window longs, the desktop's
// decoration, minimised and maximised states, placement, size limits, system commands, the
// non-client hit codes that let a frameless window be moved and sized, and system metrics.
//
// Decoration. A top-level window shows the desktop's title bar and border while it has
// WS_CAPTION or WS_THICKFRAME; a style change takes effect with SWP_FRAMECHANGED. The desktop's
// own buttons and its close request arrive as WM_SYSCOMMAND, which DefWindowProc carries out: a
// handler that does not pass a command on keeps the window as it was.
//
// Mouse input first asks the window for its hit code (WM_NCHITTEST, screen point): any code but
// HTCLIENT makes the press, release or move a non-client message (WM_NCLBUTTONDOWN, ...) with
// the code in wParam and the screen point in lParam. DefWindowProc of a caption press starts the
// desktop's move, of a border press the desktop's resize, of a system-menu press or a right
// click on the caption the layer's system menu.
#pragma once

#include "platform/window/Window.h"

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_HWNDPARENT = -8;

inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWDEFAULT = 10;

// Hit-test codes beyond HTNOWHERE and HTCLIENT.
inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTSYSMENU = 3;
inline constexpr int HTGROWBOX = 4;
inline constexpr int HTHSCROLL = 6;
inline constexpr int HTVSCROLL = 7;
inline constexpr int HTMINBUTTON = 8;
inline constexpr int HTMAXBUTTON = 9;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;
inline constexpr int HTBORDER = 18;
inline constexpr int HTCLOSE = 20;

inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;

// The edge of SC_SIZE in the command's low four bits.
inline constexpr UINT WMSZ_LEFT = 1;
inline constexpr UINT WMSZ_RIGHT = 2;
inline constexpr UINT WMSZ_TOP = 3;
inline constexpr UINT WMSZ_TOPLEFT = 4;
inline constexpr UINT WMSZ_TOPRIGHT = 5;
inline constexpr UINT WMSZ_BOTTOM = 6;
inline constexpr UINT WMSZ_BOTTOMLEFT = 7;
inline constexpr UINT WMSZ_BOTTOMRIGHT = 8;

LONG GetWindowLong(HWND hwnd, int index);
// The previous value. GWL_HWNDPARENT sets the owner of a top-level window.
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
// The top-level window of a child, the window itself for a top-level one.
HWND GetAncestorWindow(HWND hwnd);
// The owner of a top-level window, or null.
HWND GetWindowOwner(HWND hwnd);
// The window that is open over an owner: the topmost visible, enabled pop-up it owns, or an open
// message box or dialog of it; the owner itself when there is none.
HWND GetLastActivePopup(HWND owner);

// The placement of Types.h (44 bytes); the rectangles are in screen coordinates of the client area.
static_assert(sizeof(WINDOWPLACEMENT) == 44);
// GetWindowPlacement sets the length; SetWindowPlacement refuses any length but 44
// (ERROR_INVALID_PARAMETER).
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

// Sent to a top-level frame (one without WS_POPUP, or with a caption or sizing border) before its
// size changes and when the desktop asks for its limits; SetWindowPos and the desktop keep the
// tracking sizes.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// System metrics in device pixels of the primary screen.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXSMSIZE = 52;
inline constexpr int SM_CYSMSIZE = 53;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
int GetSystemMetrics(int index);
