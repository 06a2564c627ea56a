// The non-client strips of windows the desktop does not frame (children, and pop-ups without a
// caption), and what goes with them: a window's procedure replaced and chained, its class name.
//
// Strips, from the outside in: WS_DLGFRAME (SM_CXDLGFRAME) or else WS_BORDER (SM_CXBORDER),
// WS_EX_CLIENTEDGE (SM_CXEDGE), WS_EX_STATICEDGE (SM_CXBORDER); then the scroll bars, of any
// window: WS_VSCROLL, SM_CXVSCROLL wide at the right of the client area (the left with
// WS_EX_LEFTSCROLLBAR), and WS_HSCROLL, SM_CYHSCROLL high below it, with the size box in the
// corner when both are there. GetWindowRect gives the window with its strips, GetClientRect the
// area inside them.
//
// DefWindowProc answers WM_NCCALCSIZE (wParam FALSE, lParam the window rectangle, made the client
// rectangle) by these styles; the layer asks at creation, at each size change, with
// SWP_FRAMECHANGED and when ShowScrollBar changes a bar. WM_NCHITTEST gives HTBORDER, HTVSCROLL,
// HTHSCROLL or HTGROWBOX over the strips. The layer sends WM_NCPAINT before WM_PAINT when strips
// need painting (after a size or frame change, on showing, and when a bar's state changes), with
// wParam 1 for the whole frame or a region in screen coordinates that the handler must not
// delete. Only DefWindowProc's WM_NCPAINT draws the strips: a procedure that takes the message
// owns their look, and draws them through GetWindowDC (window coordinates).
//
// A press on a bar (WM_NCLBUTTONDOWN with HTVSCROLL or HTHSCROLL) becomes WM_SYSCOMMAND with
// SC_VSCROLL | HTVSCROLL (0xF077) or SC_HSCROLL | HTHSCROLL (0xF086) and the point; its default
// handling tracks the mouse until the left button is released, sending WM_VSCROLL or WM_HSCROLL:
// a line code from an arrow (again after 400 ms, then every 50 ms, while the pointer stays on it),
// a page code from the track (repeated so until the thumb reaches the pointer), SB_THUMBTRACK
// with the position while the thumb is dragged and SB_THUMBPOSITION at its release, and
// SB_ENDSCROLL last. Mouse input goes to the tracking meanwhile, not to the window; the thread's
// message hooks see it first.
#pragma once

#include "platform/window/ControlMessages.h"
#include "platform/window/WindowFrame.h"

inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
inline constexpr UINT SC_VSCROLL = 0xF070;
inline constexpr UINT SC_HSCROLL = 0xF080;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr int SB_BOTH = 3;

// A context over the whole window, strips included, in window coordinates; ReleaseDC ends it.
HDC GetWindowDC(HWND hwnd);
// Adds or removes a bar (SB_HORZ, SB_VERT or SB_BOTH): the style changes and the client area
// follows (WM_SIZE when its size changed).
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
int GetScrollPos(HWND hwnd, int bar);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);

// The window's procedure: GWLP_WNDPROC of GetWindowLongPtr gives it (the layer's own dispatch to
// the window's object or class until one is set), SetWindowLongPtr replaces it and gives the
// previous one, which the new one calls with CallWindowProc. WM_NCDESTROY goes through the
// procedure in place at the time, as every other message.
inline constexpr int GWLP_WNDPROC = -4;

// The registered class name of the window, cut to fit maxCount - 1 units and terminated; its
// length, 0 for an invalid window.
int GetClassName(HWND hwnd, LPWSTR buffer, int maxCount);
