// Window resources of the program's own module: menus, accelerator tables and dialog templates,
// held as data in the project's own layout (the res library defines them). The window layer
// builds menus and dialogs from them.
#pragma once

#include "platform/Types.h"

#include <cstddef>

// Menu item flags of a menu resource (the values the menu calls take too).
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// One item of a menu resource; a pop-up item holds its own items.
struct SMenuItemResource {
    UINT flags;
    UINT id;
    const char16_t* text;
    const SMenuItemResource* items;
    size_t count;
};

struct SMenuResource {
    UINT id;
    const SMenuItemResource* items; // the menu bar's items (pop-ups)
    size_t count;
};

// Accelerator flags (the key is a virtual key with FVIRTKEY).
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

struct SAcceleratorResource {
    UINT id;
    const ACCEL* entries;
    size_t count;
};

// One control of a dialog template: any registered window class ("Button", "Edit", "Static",
// "ListBox", "ComboBox", "msctls_progress32", "RichEdit20A", "SysAnimate32", or the program's
// own), its id, style, place and size in dialog units, and its text.
struct SDialogItemResource {
    const char16_t* className;
    UINT id;
    DWORD style;
    DWORD exStyle;
    short x;
    short y;
    short cx;
    short cy;
    const char16_t* text;
};

// A dialog template: the dialog's style, place and size in dialog units, caption and font, and
// its controls in tab order.
struct SDialogResource {
    UINT id;
    DWORD style;
    DWORD exStyle;
    short x;
    short y;
    short cx;
    short cy;
    const char16_t* caption;
    const char16_t* fontName;
    WORD pointSize;
    const SDialogItemResource* items;
    size_t count;
};

// Null for an id the program has no such resource of.
const SMenuResource* FindMenuResource(UINT id);
const SAcceleratorResource* FindAcceleratorResource(UINT id);
const SDialogResource* FindDialogResource(UINT id);
