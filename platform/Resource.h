// Resources of the program's own module: bitmaps by id, found, loaded and locked as the program
// calls it. A bitmap resource is a device-independent bitmap in memory: its BITMAPINFOHEADER,
// then the colour masks (16 and 32 bits per pixel) or colour table (8 bits and fewer; none for
// 24), then the rows bottom-up, each padded to four bytes.
#pragma once

#include "platform/Types.h"

#include <cstddef>

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
struct HRSRC__;
typedef HRSRC__* HRSRC;
typedef void* HGLOBAL;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;

// Resource types and names are small integers carried in a name pointer.
inline const char16_t* MakeIntResource(UINT id)
{
    return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(id));
}
inline const char16_t* const RT_BITMAP = reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(2));

// Defined in the res library, which holds the program's resources.
// Null (ERROR_RESOURCE_NAME_NOT_FOUND) for an id the program has no bitmap of, and for names
// that are not ids. The module is ignored: the program has one.
HRSRC FindResource(HINSTANCE module, const char16_t* name, const char16_t* type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
// The resource's bytes; they stay valid until the program ends.
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);

#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u
#endif

// A bitmap resource of the program: its DIB, 4-byte aligned, and its size; null for an unknown
// id. Defined in the res library, which draws the program's bitmaps.
struct SBitmapResource {
    const BITMAPINFOHEADER* dib;
    size_t size;
};
const SBitmapResource* FindBitmapResource(UINT id);

// An animation clip of the program (the AVI resources of the progress dialog): frames of one size,
// each width x height pixels 0x00RRGGBB from the top-left, shown one after another every frameMs.
// Null for an unknown id. Defined in the res library, which draws the clips.
struct SAnimationClip {
    int width;
    int height;
    int frames;
    int frameMs;
    const uint32_t* pixels; // frames x height x width
};
const SAnimationClip* FindAnimationClip(UINT id);
