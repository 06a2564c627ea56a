// Fonts of windows and controls: LOGFONT, CreateFontIndirect, the stock GUI font and CFont. A
// face the program names (Japanese faces of the system it was made for included) is shown with
// the installed font the graphics layer's alias table gives for it.
#pragma once

#include "platform/window/Window.h"

#include <string>

struct HFONT__;
typedef HFONT__* HFONT;
struct HGDIOBJ__;
typedef HGDIOBJ__* HGDIOBJ;

inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight = 0; // device pixels; negative: the character height, positive: the cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[LF_FACESIZE] = {};
};
typedef LOGFONTW LOGFONT;

HFONT CreateFontIndirect(const LOGFONT* font);
int GetObject(HGDIOBJ object, int size, void* out);
// DEFAULT_GUI_FONT: the dialogs' and controls' font, 9 points of the system's Japanese UI face.
inline constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int index);
// The character height in device pixels of a point size on the primary screen.
LONG PointsToPixels(int points);

class CFont {
public:
    CFont() = default;
    ~CFont() { DeleteObject(); }
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // A temporary object for a handle (stock fonts included), valid until the program ends.
    static CFont* FromHandle(HFONT font);
    HFONT GetSafeHandle() const { return m_hObject; }
    operator HFONT() const { return m_hObject; }

    BOOL CreateFontIndirect(const LOGFONT* font);
    // Height in tenths of a point.
    BOOL CreatePointFont(int pointSize, LPCWSTR faceName);
    int GetLogFont(LOGFONT* out) const;
    BOOL Attach(HFONT font);
    HFONT Detach();
    BOOL DeleteObject();

    HFONT m_hObject = nullptr;
};
