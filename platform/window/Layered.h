// Layered windows: top-level pop-ups with WS_EX_LAYERED show a picture with transparency, given
// whole by UpdateLayeredWindow (per-pixel alpha, premultiplied as GDI keeps it) or painted as
// usual with SetLayeredWindowAttributes (a colour key and a constant alpha). A layered window is
// never activated; with WS_EX_TRANSPARENT it also never takes the mouse and WindowFromPoint
// passes over it, so a picture can follow the pointer over other windows. Transparency shows only
// on a compositing desktop; elsewhere the transparent parts are black.
#pragma once

#include "platform/WindowStyles.h"
#include "platform/window/Gdi.h"

inline constexpr DWORD ULW_COLORKEY = 0x00000001;
inline constexpr DWORD ULW_ALPHA = 0x00000002;
inline constexpr DWORD ULW_OPAQUE = 0x00000004;
inline constexpr DWORD LWA_COLORKEY = 0x00000001;
inline constexpr DWORD LWA_ALPHA = 0x00000002;
inline constexpr BYTE AC_SRC_OVER = 0x00;
inline constexpr BYTE AC_SRC_ALPHA = 0x01;

struct BLENDFUNCTION {
    BYTE BlendOp = AC_SRC_OVER;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0; // AC_SRC_ALPHA: the source pixels carry premultiplied alpha
};

// Moves the window to *at and sizes it to *size (each when given) and shows the source's pixels
// from *from: with ULW_ALPHA their alpha (AC_SRC_ALPHA) times the constant alpha, with ULW_COLORKEY
// the key's pixels transparent, with ULW_OPAQUE all opaque. FALSE for a window that is not layered.
BOOL UpdateLayeredWindow(HWND hwnd, HDC screen, POINT* at, SIZE* size, HDC source, POINT* from, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags);
// After each paint, pixels of the key (LWA_COLORKEY) are transparent and the rest take the alpha
// (LWA_ALPHA).
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);

// The screen as the program's windows make it up, in device pixels: the visible top-level windows
// from the bottom up, each blended over what lies below it (white where no window is), and a menu
// being tracked on top.
std::unique_ptr<gfx::Bitmap> CaptureScreenPicture();
