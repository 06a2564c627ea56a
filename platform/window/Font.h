// Fonts of windows and controls: LOGFONT, CreateFontIndirect, the stock GUI font and CFont. A
// face the program names (Japanese faces of the system it was made for included) is shown with
// the installed font the graphics layer's alias table gives for it.
#pragma once

#include "platform/window/Gdi.h"
#include "platform/window/Window.h"

#include <string>

struct HFONT__;
typedef HFONT__* HFONT;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE VARIABLE_PITCH = 2;

typedef LOGFONTW LOGFONT;

// GetObject of a font gives its LOGFONT; GetStockObject(DEFAULT_GUI_FONT) the dialogs' and
// controls' font, 9 points of the system's Japanese UI face (platform/window/Gdi.h).
HFONT CreateFontIndirect(const LOGFONT* font);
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
