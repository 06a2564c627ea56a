// The drawing items a canvas places: a line across its rect, a box and an ellipse, drawn with
// the drawing manager's current pen and brush.
#pragma once

#include "render/RenderItem.h"

class CRenderLineTo : public CRenderDrawing {
public:
    // Direction bits: 1 the line goes towards smaller x, 2 it goes down.
    explicit CRenderLineTo(int32_t direction = 0) : CRenderDrawing(DrawingKind::kLineTo), m_direction(direction) {}
    DWORD Draw(DWORD flags) override;

    int32_t m_direction;
};

class CRenderDrawBox : public CRenderDrawing {
public:
    CRenderDrawBox() : CRenderDrawing(DrawingKind::kBox) {}
    DWORD Draw(DWORD flags) override;
};

class CRenderDrawEllipse : public CRenderDrawing {
public:
    CRenderDrawEllipse() : CRenderDrawing(DrawingKind::kEllipse) {}
    DWORD Draw(DWORD flags) override;
};
