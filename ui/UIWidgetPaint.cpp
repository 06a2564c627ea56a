/*
 * Paints flat buttons, their shadows and arrow triangles with GDI, taking each colour by role from
 * one row of kSchemes. DrawButton puts frame and face in the same place in both states and leaves
 * out the shadow when pressed, while DrawArrow centres its triangle in GetFaceRect and so moves
 * with the press. The button must be drawn before its arrow, because the face fill would cover it.
 */
#include "ui/UIWidgetPaint.h"

#include "platform/window/Gdi.h"

#include <algorithm>

// The row names seven colours, one for each Role; the other nine entries are zero. A COLORREF is
// 0x00BBGGRR, so 0x797171 has blue 0x79 and red and green 0x71.
const COLORREF UIWidgetPaint::kSchemes[][kRoles] = {
    {0xCACACA, 0xE5E5E5, 0xB8B8B8, 0xB8B8B8, 0xB8B8B8, 0xB8B8B8, 0x797171},
};

namespace {

// Made before the program's own code runs and gone at exit.
UIWidgetPaint g_widgetPaint(0);

// A rectangle with GDI's rules (right and bottom edges left out): outlined with a one-pixel pen,
// filled with a brush or left hollow.
void Box(CDC* dc, int left, int top, int right, int bottom, COLORREF pen, const COLORREF* brush)
{
    HDC hdc = dc->GetSafeHdc();
    HGDIOBJ framePen = ::CreatePen(PS_SOLID, 1, pen);
    HGDIOBJ fill = brush != nullptr ? ::CreateSolidBrush(*brush) : ::GetStockObject(NULL_BRUSH);
    // The old pen and brush are selected back before the deletes, as a GDI object must not be
    // deleted while a context holds it.
    HGDIOBJ oldPen = ::SelectObject(hdc, framePen);
    HGDIOBJ oldBrush = ::SelectObject(hdc, fill);
    ::Rectangle(hdc, left, top, right, bottom);
    ::SelectObject(hdc, oldBrush);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(framePen);
    // The stock hollow brush belongs to the system; a brush created here has to be freed.
    if (brush != nullptr)
        ::DeleteObject(fill);
}

} // namespace

// Clamping keeps Colour inside the table: with one row, both -1 and 5 give row 0.
UIWidgetPaint::UIWidgetPaint(int scheme)
    : m_scheme(std::clamp(scheme, 0, static_cast<int>(std::size(kSchemes)) - 1)),
      m_shadowOffset{1, 1},
      m_pressedOffset{1, 1}
{}

UIWidgetPaint::~UIWidgetPaint() = default;

UIWidgetPaint& UIWidgetPaint::Instance() { return g_widgetPaint; }

void UIWidgetPaint::FillBackground(CDC* dc, const RECT& rect) const { dc->FillSolidRect(rect, Colour(kBackground)); }

void UIWidgetPaint::DrawButton(CDC* dc, const RECT& rect, BOOL pressed) const
{
    const LONG l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (!pressed) {
        // The face moved by the shadow offset and grown back at the left and top.
        const COLORREF shadow = Colour(kShadow);
        // For a rectangle 0,0,17,17 this fills pixels 0 to 16. The frame and face drawn later
        // cover 0 to 15, which leaves column 16 and row 16 as the shadow.
        Box(dc, l + m_shadowOffset.cx - 1, t + m_shadowOffset.cy - 1, r - 1 + m_shadowOffset.cx,
            b - 1 + m_shadowOffset.cy, shadow, &shadow);
        dc->SetPixel(r - 1, t, Colour(kShadowCorner));
        dc->SetPixel(l, b - 1, Colour(kShadowCorner));
    }
    Box(dc, l, t, r - 1, b - 1, Colour(kFramePen), nullptr);
    dc->SetPixel(l, t, Colour(kFrameCorner));
    const COLORREF face = Colour(kFace);
    // Starts one pixel inside the frame but ends on its right and bottom lines, so the frame stays
    // visible at the left and top.
    Box(dc, l + 1, t + 1, r - 1, b - 1, face, &face);
}

RECT UIWidgetPaint::GetFaceRect(const RECT& rect, BOOL pressed) const
{
    RECT face{rect.left, rect.top, rect.right - m_shadowOffset.cx, rect.bottom - m_shadowOffset.cy};
    if (pressed) {
        face.left += m_pressedOffset.cx;
        face.right += m_pressedOffset.cx;
        face.top += m_pressedOffset.cy;
        face.bottom += m_pressedOffset.cy;
    }
    return face;
}

void UIWidgetPaint::DrawArrow(CDC* dc, const RECT& rect, int direction, BOOL pressed) const
{
    const RECT face = GetFaceRect(rect, pressed);
    const RECT inner{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    const int w = inner.right - inner.left;
    const int h = inner.bottom - inner.top;
    // Six tenths of the shorter side, rounded down to even so that the tip falls on a middle
    // pixel. A 16 by 16 face has an inner side of 14, which gives d = 8, half = 4 and five lines
    // of 1, 3, 5, 7 and 9 pixels.
    int d = std::min(w * 6 / 10, h * 6 / 10);
    d -= d % 2;
    if (d < 1)
        return;
    const int half = d / 2;
    const int x0 = inner.left + (w - d) / 2;
    const int y0 = inner.top + (h - d) / 2;
    const int start = d / 4;
    const COLORREF colour = Colour(kArrow);
    for (int i = 0; i <= half; ++i) {
        switch (direction) {
        case kUp:
            for (int x = x0 + half - i; x <= x0 + half + i; ++x)
                dc->SetPixel(x, y0 + start + i, colour);
            break;
        case kDown:
            for (int x = x0 + i; x <= x0 + 2 * half - i; ++x)
                dc->SetPixel(x, y0 + start + i, colour);
            break;
        case kLeft:
            for (int y = y0 + half - i; y <= y0 + half + i; ++y)
                dc->SetPixel(x0 + start + i, y, colour);
            break;
        case kRight:
            for (int y = y0 + i; y <= y0 + 2 * half - i; ++y)
                dc->SetPixel(x0 + start + i, y, colour);
            break;
        // Directions are compared whole, so two of them combined draw nothing.
        default:
            return;
        }
    }
}
