// A static text drawn antialiased by the graphics layer: text kinds (left, centred, right,
// simple, left without wrapping) become owner-drawn and are drawn with a string format derived
// from the style they were made with; disabled text is drawn half transparent. Other kinds (icons,
// bitmaps, frames) are left to the static control.
#pragma once

#include "platform/graphics/Font.h"
#include "platform/window/Controls.h"

namespace NMFCContorolsEnhancedByGdiPlus {

class CStaticPlus : public CStatic {
public:
    // The kind this class draws itself: the static kind of style (bits 0-4) is a text kind.
    static bool IsTextKind(DWORD style);
    // The style the control is made with: a text kind becomes SS_OWNERDRAW.
    static DWORD OwnerDrawStyle(DWORD style);
    // The drawing format of the style the control was made with.
    static gfx::StringFormat FormatFor(DWORD style, DWORD exStyle = 0);

    // Takes the place of the dialog's item id: the same rectangle, style, text and font, drawn
    // by this class (the item is replaced, since a made control keeps its kind).
    BOOL ReplaceDlgItem(UINT id, CWnd* parent);

    DWORD GetKeptStyle() const { return m_keptStyle; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

private:
    DWORD m_keptStyle = 0;
};

} // namespace NMFCContorolsEnhancedByGdiPlus
