// A path of figures made of lines, arcs, rectangles and ellipses, in the coordinates it is drawn in.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <vector>

namespace gfx {

class Path {
public:
    enum class FillMode { Alternate, Winding };

    struct Segment {
        enum Kind { Line, Arc, Rectangle, Ellipse, Close } kind;
        RectF rect; // Arc, Rectangle, Ellipse: the box; Line: x, y to width, height as points
        float start = 0; // Arc: degrees clockwise from the x axis
        float sweep = 0;
    };

    // A line continues the open figure: it is joined to the figure's last point.
    void AddLine(PointF from, PointF to);
    // An arc of the ellipse inscribed in the box, joined to the open figure's last point.
    void AddArc(const RectF& box, float startDegrees, float sweepDegrees);
    void AddRectangle(const RectF& rect);
    void AddEllipse(const RectF& box);
    void CloseFigure();
    void Reset() { m_segments.clear(); }

    bool IsEmpty() const { return m_segments.empty(); }
    RectF GetBounds() const;
    void SetFillMode(FillMode mode) { m_fillMode = mode; }
    FillMode GetFillMode() const { return m_fillMode; }
    const std::vector<Segment>& Segments() const { return m_segments; }

private:
    std::vector<Segment> m_segments;
    FillMode m_fillMode = FillMode::Alternate;
};

} // namespace gfx
