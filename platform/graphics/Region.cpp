// Regions of the graphics layer, applied to cairo as intersected clips.
#include "platform/graphics/Region.h"

#include "platform/graphics/CairoGlue.h"

#include <cmath>

namespace gfx {

namespace {

// Big enough to stand for "everything" in any bitmap the layer makes.
constexpr float kFar = 1.0e6f;

// Maps a unit circle onto the box. The box {10, 20, 40, 20} gives the centre (30, 30) and radii 20
// and 10, so 90 degrees is the point (30, 40), at the bottom since y grows downwards. If there is
// a current point, cairo joins it to the start of the arc with a line.
void appendArcSegment(cairo_t* cr, const Path::Segment& s)
{
    const double rx = s.rect.width / 2, ry = s.rect.height / 2;
    const double cx = s.rect.x + rx, cy = s.rect.y + ry;
    const double a1 = s.start * M_PI / 180.0, a2 = (s.start + s.sweep) * M_PI / 180.0;
    // A zero radius would make the scale below singular and put the context in an error state, so
    // a flat arc becomes a straight line between its end points.
    if (rx <= 0 || ry <= 0) {
        const double x1 = cx + rx * std::cos(a1), y1 = cy + ry * std::sin(a1);
        if (cairo_has_current_point(cr))
            cairo_line_to(cr, x1, y1);
        else
            cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, cx + rx * std::cos(a2), cy + ry * std::sin(a2));
        return;
    }
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // cairo_arc raises a smaller end angle by full turns: start 90 with sweep -30 would run from
    // 90 to 420 degrees. A negative sweep therefore needs the other call.
    if (s.sweep >= 0)
        cairo_arc(cr, 0, 0, 1, a1, a2);
    else
        cairo_arc_negative(cr, 0, 0, 1, a1, a2);
    // Points are transformed as they are added, so the arc keeps its shape while a later stroke is
    // not stretched by the scale.
    cairo_set_matrix(cr, &saved);
}

} // namespace

cairo_matrix_t ToCairo(const Matrix& m)
{
    const float* e = m.Elements();
    cairo_matrix_t c;
    cairo_matrix_init(&c, e[0], e[1], e[2], e[3], e[4], e[5]);
    return c;
}

void AppendRect(cairo_t* cr, const RectF& r) { cairo_rectangle(cr, r.x, r.y, r.width, r.height); }

// Adds to the current path without clearing it, so callers start with cairo_new_path. Cairo's
// current point stands for the open figure: while there is one, the next line or arc is joined to
// it.
void AppendPath(cairo_t* cr, const Path& path)
{
    for (const Path::Segment& s : path.Segments()) {
        switch (s.kind) {
        case Path::Segment::Line:
            if (cairo_has_current_point(cr))
                cairo_line_to(cr, s.rect.x, s.rect.y);
            else
                cairo_move_to(cr, s.rect.x, s.rect.y);
            cairo_line_to(cr, s.rect.width, s.rect.height);
            break;
        case Path::Segment::Arc:
            appendArcSegment(cr, s);
            break;
        case Path::Segment::Rectangle:
            cairo_new_sub_path(cr);
            AppendRect(cr, s.rect);
            cairo_new_sub_path(cr);
            break;
        case Path::Segment::Ellipse: {
            cairo_new_sub_path(cr);
            Path::Segment arc{Path::Segment::Arc, s.rect, 0, 360};
            appendArcSegment(cr, arc);
            cairo_close_path(cr);
            // Closing leaves the current point at the start of the figure. Dropping it keeps the
            // next line or arc from being joined to the ellipse.
            cairo_new_sub_path(cr);
            break;
        }
        case Path::Segment::Close:
            if (cairo_has_current_point(cr))
                cairo_close_path(cr);
            cairo_new_sub_path(cr);
            break;
        }
    }
}

// Narrows the clip already set, in the current coordinates. It cannot widen it again, so a caller
// that needs the old clip must save and restore the context. The fill rule is put back, but the
// current path is lost.
void ClipToRegion(cairo_t* cr, const Region& region)
{
    const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
    if (region.BaseRect()) {
        cairo_new_path(cr);
        AppendRect(cr, *region.BaseRect());
        cairo_clip(cr);
    } else if (region.BasePath()) {
        cairo_new_path(cr);
        cairo_set_fill_rule(cr, region.BasePath()->GetFillMode() == Path::FillMode::Winding ? CAIRO_FILL_RULE_WINDING
                                                                                            : CAIRO_FILL_RULE_EVEN_ODD);
        AppendPath(cr, *region.BasePath());
        cairo_clip(cr);
    }
    // Each excluded rectangle: keep everything outside it.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // Under the even-odd rule a point in r lies inside two rectangles and drops out. Each
    // rectangle gets its own clip, because in a shared path the overlap of two would count three
    // and stay visible.
    for (const RectF& r : region.Excluded()) {
        cairo_new_path(cr);
        cairo_rectangle(cr, -kFar, -kFar, 2 * kFar, 2 * kFar);
        AppendRect(cr, r);
        cairo_clip(cr);
    }
    cairo_set_fill_rule(cr, rule);
    cairo_new_path(cr);
}

// The caller owns the returned pattern and must destroy it. A brush that is none of the three
// kinds makes the reference cast throw.
cairo_pattern_t* CreatePattern(const Brush& brush)
{
    if (auto* solid = dynamic_cast<const SolidBrush*>(&brush)) {
        const ARGB c = solid->GetColor();
        return cairo_pattern_create_rgba(redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0);
    }
    if (auto* gradient = dynamic_cast<const LinearGradientBrush*>(&brush)) {
        cairo_pattern_t* p = cairo_pattern_create_linear(gradient->GetStart().x, gradient->GetStart().y,
                                                         gradient->GetEnd().x, gradient->GetEnd().y);
        const ARGB colours[2] = {gradient->GetStartColor(), gradient->GetEndColor()};
        for (int i = 0; i < 2; ++i)
            cairo_pattern_add_color_stop_rgba(p, i, redOf(colours[i]) / 255.0, greenOf(colours[i]) / 255.0,
                                              blueOf(colours[i]) / 255.0, alphaOf(colours[i]) / 255.0);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        return p;
    }
    auto& texture = dynamic_cast<const TextureBrush&>(brush);
    if (!texture.GetImage())
        return cairo_pattern_create_rgba(0, 0, 0, 0);
    cairo_surface_flush(texture.GetImage()->Surface());
    cairo_pattern_t* p = cairo_pattern_create_for_surface(texture.GetImage()->Surface());
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    // The pattern matrix maps user space to pattern space: the inverse of the brush transform.
    Matrix inverse = texture.GetTransform();
    // Without an inverse the pattern keeps its identity matrix, so the texture is laid
    // untransformed.
    if (inverse.Invert()) {
        cairo_matrix_t m = ToCairo(inverse);
        cairo_pattern_set_matrix(p, &m);
    }
    return p;
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, ARGB startColour, ARGB endColour, LinearGradientMode mode)
    : m_start{rect.x, rect.y},
      m_end{rect.right(), rect.y},
      m_colours{startColour, endColour}
{
    switch (mode) {
    case LinearGradientMode::Horizontal:
        break;
    case LinearGradientMode::Vertical:
        m_end = PointF{rect.x, rect.bottom()};
        break;
    case LinearGradientMode::ForwardDiagonal:
        m_end = PointF{rect.right(), rect.bottom()};
        break;
    case LinearGradientMode::BackwardDiagonal:
        m_start = PointF{rect.right(), rect.y};
        m_end = PointF{rect.x, rect.bottom()};
        break;
    }
}

bool Region::IsVisible(float x, float y) const
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Puts the point on the centre of the only pixel: for (7, 3) the shift is (-6.5, -2.5), which
    // lands on (0.5, 0.5). The pixel starts at zero and becomes nonzero only if the clip lets the
    // paint through.
    cairo_translate(cr, 0.5 - x, 0.5 - y);
    ClipToRegion(cr, *this);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const bool inside = cairo_image_surface_get_data(s)[0] != 0;
    cairo_surface_destroy(s);
    return inside;
}

} // namespace gfx
