// GDI over the graphics layer: memory contexts, compatible bitmaps and DIB sections, pens and
// brushes selected into a context, blits, pixels, rectangles and regions, in the shape the
// program calls them. Colours are COLORREF, 0x00BBGGRR.
//
// Coordinates are device pixels. Every drawing call clips to the bitmap it draws on and, on a
// window's paint context, to the update area; a blit also clips to its source bitmap, so pixels
// outside either are never read or written.
//
// Rectangles follow GDI: Rectangle and RoundRect outline the box (left, top, right, bottom)
// inside it with the selected pen, right and bottom edges outside, and fill the inside with the
// selected brush; with the null pen the fill covers (left, top, right - 1, bottom - 1). A pen
// wider than one pixel draws its width inside the box.
#pragma once

#include "platform/Resource.h"
#include "platform/graphics/LogFont.h"
#include "platform/window/Window.h"

#include <memory>

typedef void* HGDIOBJ;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HPEN__;
typedef HPEN__* HPEN;
struct HFONT__;
typedef HFONT__* HFONT;

inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Raster operations: SRCCOPY copies; the others fill the destination.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Background modes of text.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits; // a DIB section's pixels; null for a compatible bitmap
};

// A memory context compatible with the given one (or with the screen for null); it starts with
// a 1 x 1 bitmap, the black pen and the white brush selected.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A bitmap of 32 bits per pixel, black, for a memory context; null for a size that is not
// positive or too large.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A DIB section of 24 or 32 bits (BI_RGB) whose pixels the program reads and writes through
// *bits, rows padded to 4 bytes, bottom-up for a positive height; zeroed. Null for other formats.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Rows start..start + count - 1 counted from the bottom of the bitmap, in the format the header
// asks (24 or 32 bits, bottom-up for a positive height); with null bits only the header is
// filled. The number of rows copied, 0 on failure.
// A bitmap that takes over the picture (opaque pixels of the graphics layer); null for none.
HBITMAP CreateBitmapFromPicture(std::unique_ptr<gfx::Bitmap> picture);
// The graphics layer's pixels of a compatible bitmap; null for a DIB section or another object.
gfx::Bitmap* BitmapPicture(HBITMAP bitmap);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT count, void* bits, BITMAPINFO* info, UINT usage);
// A bitmap's BITMAP, a font's LOGFONT.
int GetObject(HGDIOBJ object, int size, void* out);

// The previous object of that kind; null when the object is unknown or a bitmap is selected
// elsewhere. Regions become the clip of the context (a copy) and give the region kind.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
HPEN CreatePen(int style, int width, COLORREF colour);

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
// Nearest pixel: destination pixel i takes source pixel floor((i + 0.5) * source / dest).
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop);
// The colour set, or CLR_INVALID outside the bitmap or the clip.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
// Width and height of the text in the selected font (the default GUI font when none is).
BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int length, SIZE* size);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);

// Regions: combining, moving, bounds, and invalidating a window's area by a region.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
HRGN CreateRectRgnIndirect(const RECT* rect);
// dest = first op second (second is not used with RGN_COPY); dest may be either source. The
// kind of the result, RGN_ERROR for an unknown mode or region.
int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* box);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
