// The path of the graphics layer: a list of segments replayed into cairo when drawn.
#include "platform/graphics/Path.h"

#include <algorithm>

namespace gfx {

void Path::AddLine(PointF from, PointF to)
{
    m_segments.push_back(Segment{Segment::Line, RectF{from.x, from.y, to.x, to.y}});
}

void Path::AddArc(const RectF& box, float startDegrees, float sweepDegrees)
{
    m_segments.push_back(Segment{Segment::Arc, box, startDegrees, sweepDegrees});
}

void Path::AddRectangle(const RectF& rect) { m_segments.push_back(Segment{Segment::Rectangle, rect}); }

void Path::AddEllipse(const RectF& box) { m_segments.push_back(Segment{Segment::Ellipse, box}); }

void Path::CloseFigure() { m_segments.push_back(Segment{Segment::Close, RectF{}}); }

RectF Path::GetBounds() const
{
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    auto add = [&](float x, float y) {
        if (!any) {
            left = right = x;
            top = bottom = y;
            any = true;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    for (const Segment& s : m_segments) {
        if (s.kind == Segment::Line) {
            add(s.rect.x, s.rect.y);
            add(s.rect.width, s.rect.height);
        } else if (s.kind != Segment::Close) {
            // The arc's box bounds the arc; good enough for the layer's uses.
            add(s.rect.x, s.rect.y);
            add(s.rect.right(), s.rect.bottom());
        }
    }
    return RectF{left, top, right - left, bottom - top};
}

} // namespace gfx
