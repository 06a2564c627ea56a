// The small parts of the program's own scroll bars: the bar background, flat buttons with a
// one-pixel shadow and the arrow triangles on them, drawn with GDI on a given context. One
// process-wide instance (scheme 0) exists for the whole run.
#pragma once

#include "platform/window/DC.h"

class UIWidgetPaint {
public:
    // Arrow directions.
    static constexpr int kUp = 1;
    static constexpr int kDown = 2;
    static constexpr int kLeft = 4;
    static constexpr int kRight = 8;
    // Colour roles: the columns of a scheme row.
    enum Role {
        kBackground,
        kFace,
        kFramePen,
        kFrameCorner,
        kShadow,
        kShadowCorner,
        kArrow,
    };
    static constexpr int kRoles = 16;
    // Sixteen COLORREFs a scheme, 64 bytes a row.
    static const COLORREF kSchemes[][kRoles];

    explicit UIWidgetPaint(int scheme = 0);
    virtual ~UIWidgetPaint();

    // The process-wide painter.
    static UIWidgetPaint& Instance();

    void FillBackground(CDC* dc, const RECT& rect) const;
    // A button in the normal look (face, frame at the top and left, shadow at the right and
    // bottom) or the pressed one (no shadow; the background shows there).
    void DrawButton(CDC* dc, const RECT& rect, BOOL pressed) const;
    // A filled triangle pointing the direction, one pixel right and down when pressed; nothing on
    // a button too small for one.
    void DrawArrow(CDC* dc, const RECT& rect, int direction, BOOL pressed) const;
    // The rectangle less the shadow at the right and bottom, moved by the pressed offset when
    // pressed.
    RECT GetFaceRect(const RECT& rect, BOOL pressed) const;
    COLORREF Colour(Role role) const { return kSchemes[m_scheme][role]; }

private:
    int m_scheme;
    SIZE m_shadowOffset;
    SIZE m_pressedOffset;
};
static_assert(sizeof(UIWidgetPaint::kSchemes[0]) == 64);
