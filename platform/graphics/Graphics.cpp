// The drawing context of the graphics layer, on cairo.
#include "platform/graphics/Graphics.h"

#include "platform/graphics/CairoGlue.h"
#include "platform/graphics/FontFace.h"
#include "platform/graphics/GlyphRun.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gfx {

namespace {

struct CodeRange {
    char16_t first;
    char16_t last;
};

const CodeRange kUpright[] = {
    {0x00A7, 0x00A7}, {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x00B1, 0x00B1}, {0x00BC, 0x00BE}, {0x00D7, 0x00D7},
    {0x00F7, 0x00F7}, {0x1100, 0x11FF}, {0x2016, 0x2016}, {0x2020, 0x2021}, {0x2030, 0x2031}, {0x203B, 0x203C},
    {0x2100, 0x218F}, {0x221E, 0x221E}, {0x2234, 0x2235}, {0x2300, 0x2307}, {0x230C, 0x231F}, {0x2460, 0x24FF},
    {0x25A0, 0x2619}, {0x2620, 0x2767}, {0x2776, 0x2793}, {0x2E80, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF},
    {0xE000, 0xFAFF}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE6F}, {0xFF00, 0xFFEF},
};

struct GlyphLayout {
    uint32_t glyph = 0;
    RectF cell;
    PointF origin; // the glyph's horizontal origin (baseline start) in world space
    bool sideways = false; // turned 90 degrees clockwise about the origin
    FontBox ink;
};

GlyphLayout layoutGlyph(FontFace& face, char16_t code, float size, bool vertical, PointF at)
{
    const float scale = size / float(face.EmHeight());
    GlyphLayout out;
    if (!vertical) {
        const GlyphPlacement g = face.Horizontal(code);
        out.glyph = g.glyph;
        out.ink = g.ink;
        out.cell = RectF{at.x, at.y, g.advance * scale, size};
        out.origin = PointF{at.x, at.y + face.CellAscent() * scale};
    } else if (IsUprightInVertical(code)) {
        const GlyphPlacement g = face.VerticalUpright(code);
        out.glyph = g.glyph;
        out.ink = g.ink;
        out.cell = RectF{at.x, at.y, size, g.advance * scale};
        out.origin = PointF{at.x + size / 2 + g.xOffset * scale, at.y - g.yOffset * scale};
    } else {
        const GlyphPlacement g = face.Horizontal(code);
        out.glyph = g.glyph;
        out.ink = g.ink;
        out.cell = RectF{at.x, at.y, size, g.advance * scale};
        // The em box centred across the line.
        const float baseline = at.x + size / 2 - (face.BoxAscent() - face.BoxDescent()) * scale / 2;
        out.origin = PointF{baseline, at.y};
        out.sideways = true;
    }
    return out;
}

// The device pixels a glyph drawn at `at` may reach: its outline's box, widened by an eighth of the
// em for synthetic bold, through the font matrix and the transform, plus a pixel of smoothing and
// rounding on each side. False when the face cannot tell; an empty box for a blank glyph.
struct DeviceBox {
    int left = 0, top = 0, right = 0, bottom = 0; // end exclusive
};

// Whole pixels around a coordinate the caller keeps within +-1e9.
int floorOf(double v)
{
    const int i = int(v);
    return v < i ? i - 1 : i;
}

int ceilOf(double v)
{
    const int i = int(v);
    return v > i ? i + 1 : i;
}

bool glyphReach(const FontBox& ink, int emHeight, const cairo_matrix_t& fontMatrix, const cairo_matrix_t& toDevice,
                double atX, double atY, DeviceBox* box)
{
    if (!ink.known)
        return false;
    if (ink.xMin >= ink.xMax || ink.yMin >= ink.yMax) {
        *box = DeviceBox{};
        return true;
    }
    const double em = emHeight > 0 ? emHeight : 1000;
    const double pad = em / 8;
    // The box in em units (y down), its centre taken to device space through both matrices and
    // its half sides through their linear part.
    const double halfX = (ink.xMax - ink.xMin + 2 * pad) / (2 * em), halfY = (ink.yMax - ink.yMin + 2 * pad) / (2 * em);
    const double midX = (ink.xMin + ink.xMax) / (2 * em), midY = -(ink.yMin + ink.yMax) / (2 * em);
    cairo_matrix_t m;
    cairo_matrix_multiply(&m, &fontMatrix, &toDevice);
    const double ox = toDevice.xx * atX + toDevice.xy * atY + toDevice.x0;
    const double oy = toDevice.yx * atX + toDevice.yy * atY + toDevice.y0;
    const double cx = m.xx * midX + m.xy * midY + ox, cy = m.yx * midX + m.yy * midY + oy;
    const double rx = std::fabs(m.xx) * halfX + std::fabs(m.xy) * halfY;
    const double ry = std::fabs(m.yx) * halfX + std::fabs(m.yy) * halfY;
    constexpr double kFar = 1e9;
    if (!(std::fabs(cx) + rx < kFar && std::fabs(cy) + ry < kFar))
        return false;
    *box = DeviceBox{floorOf(cx - rx) - 1, floorOf(cy - ry) - 1, ceilOf(cx + rx) + 2, ceilOf(cy + ry) + 2};
    return true;
}

void setMatrix(cairo_t* cr, const Matrix& world, double offset)
{
    cairo_matrix_t m = ToCairo(world);
    m.x0 += offset;
    m.y0 += offset;
    cairo_set_matrix(cr, &m);
}

// Dashes of the pen in device lengths. Round dash caps lie inside each dash, as dots do.
void setDashes(cairo_t* cr, const Pen& pen, double width)
{
    const std::vector<float>& pattern = pen.GetDashPattern();
    if (pattern.empty()) {
        cairo_set_dash(cr, nullptr, 0, 0);
        return;
    }
    std::vector<double> lengths;
    double offset = pen.GetDashOffset() * width;
    const bool round = pen.GetDashCap() == LineCap::Round;
    for (size_t i = 0; i < pattern.size(); ++i) {
        double length = pattern[i] * width;
        if (round) {
            if (i % 2 == 0)
                length = std::max(0.0, length - width);
            else
                length += std::min(double(pattern[i - 1]) * width, width);
        }
        lengths.push_back(length);
    }
    if (lengths.size() % 2 == 1)
        lengths.push_back(lengths.back());
    if (round)
        offset -= width / 2;
    cairo_set_dash(cr, lengths.data(), int(lengths.size()), offset);
    cairo_set_line_cap(cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
}

void setPen(cairo_t* cr, const Pen& pen, double width)
{
    const ARGB c = pen.GetColor();
    cairo_set_source_rgba(cr, redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, pen.GetLineJoin() == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    setDashes(cr, pen, width);
}

} // namespace

bool IsUprightInVertical(char16_t code)
{
    // The ranges are sorted and apart: the one that could hold the code is the last starting at or before it.
    const CodeRange* next = std::upper_bound(std::begin(kUpright), std::end(kUpright), code,
                                             [](char16_t c, const CodeRange& r) { return c < r.first; });
    return next != std::begin(kUpright) && code <= (next - 1)->last;
}

Graphics::Graphics(Bitmap* target) : m_target(target) {}

// The bitmap's own context is borrowed when no other Graphics holds it; its state is saved here
// and restored when this Graphics ends, so each Graphics starts from a clean context. A second
// Graphics on the same bitmap meanwhile makes a context of its own. Glyphs still pending on the
// bitmap are drawn first, so that everything reaches the pixels in the order it was drawn.
bool Graphics::Ready()
{
    if (!m_target)
        return false;
    if (!m_cr) {
        if (!m_target->m_contextLent.exchange(true)) {
            if (!m_target->m_context)
                m_target->m_context = cairo_create(m_target->m_surface);
            m_cr = m_target->m_context;
            m_borrowed = true;
            cairo_save(m_cr);
        } else {
            m_cr = cairo_create(m_target->m_surface);
        }
    }
    m_target->DrawPendingGlyphs(m_cr);
    if (m_deferredClip) {
        const Region region = std::move(*m_deferredClip);
        m_deferredClip.reset();
        CutClip(region, m_deferredSpace, CombineMode::Replace, m_deferredSmoothing);
    }
    return true;
}

bool Graphics::Begin()
{
    if (!Ready())
        return false;
    m_target->FillAllPending(Bitmap::Access::Write);
    return true;
}

Graphics::~Graphics()
{
    if (!m_cr)
        return;
    if (m_borrowed) {
        cairo_restore(m_cr);
        // A context in an error state stays in it: the next Graphics gets a fresh one.
        if (cairo_status(m_cr) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(m_cr);
            m_target->m_context = nullptr;
        }
        m_target->m_contextLent.store(false);
    } else {
        cairo_destroy(m_cr);
    }
    cairo_surface_flush(m_target->m_surface);
}

// A clip that replaces the last by one rectangle upright in device space waits until something is
// drawn that it may cut: glyphs wholly inside it join the bitmap's pending run without it.
void Graphics::ApplyClip(const Region& region, const Matrix& space, CombineMode mode)
{
    if (!m_target)
        return;
    m_clipped = true;
    const cairo_matrix_t m = ToCairo(space);
    if (mode == CombineMode::Replace && region.BaseRect() && region.Excluded().empty() && m.xy == 0 && m.yx == 0) {
        const RectF& r = *region.BaseRect();
        double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        cairo_matrix_transform_point(&m, &x0, &y0);
        cairo_matrix_transform_point(&m, &x1, &y1);
        constexpr double kFar = 1e9;
        m_clipInsideKnown =
            std::fabs(x0) < kFar && std::fabs(y0) < kFar && std::fabs(x1) < kFar && std::fabs(y1) < kFar;
        if (m_clipInsideKnown) {
            // The pixels the clip covers whole.
            m_clipInside[0] = ceilOf(std::min(x0, x1));
            m_clipInside[1] = ceilOf(std::min(y0, y1));
            m_clipInside[2] = floorOf(std::max(x0, x1));
            m_clipInside[3] = floorOf(std::max(y0, y1));
        }
        m_deferredClip = region;
        m_deferredSpace = space;
        m_deferredSmoothing = m_smoothing;
        return;
    }
    m_clipInsideKnown = false;
    if (!Ready())
        return;
    CutClip(region, space, mode, m_smoothing);
}

void Graphics::CutClip(const Region& region, const Matrix& space, CombineMode mode, SmoothingMode smoothing)
{
    if (mode == CombineMode::Replace)
        cairo_reset_clip(m_cr);
    setMatrix(m_cr, space, 0);
    cairo_set_antialias(m_cr, smoothing == SmoothingMode::None ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    ClipToRegion(m_cr, region);
    cairo_identity_matrix(m_cr);
}

void Graphics::SetClip(const RectF& rect, CombineMode mode)
{
    if (mode == CombineMode::Exclude) {
        Region everything;
        everything.Exclude(rect);
        ApplyClip(everything, m_world, CombineMode::Intersect);
        return;
    }
    ApplyClip(Region(rect), m_world, mode);
}

void Graphics::SetClip(const Region& region, CombineMode mode)
{
    // Regions are device areas: the world transform does not move them.
    ApplyClip(region, Matrix(), mode == CombineMode::Exclude ? CombineMode::Intersect : mode);
}

void Graphics::SetClip(const Path& path, CombineMode mode)
{
    ApplyClip(Region(path), m_world, mode == CombineMode::Exclude ? CombineMode::Intersect : mode);
}

void Graphics::ResetClip()
{
    m_clipped = false;
    m_clipInsideKnown = false;
    m_deferredClip.reset();
    if (m_cr)
        cairo_reset_clip(m_cr);
}

void Graphics::UseStrokeSpace()
{
    setMatrix(m_cr, m_world, 0.5);
    cairo_set_antialias(m_cr, m_smoothing == SmoothingMode::None ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
}

void Graphics::UseFillSpace()
{
    setMatrix(m_cr, m_world, 0);
    cairo_set_antialias(m_cr, m_smoothing == SmoothingMode::None ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
}

Status Graphics::StrokeCurrentPath(const Pen& pen, bool closed)
{
    // A pen thinner than one device pixel, width 0 included, draws one pixel wide.
    double pixelX = 1, pixelY = 0;
    cairo_device_to_user_distance(m_cr, &pixelX, &pixelY);
    const double width = std::max(double(pen.GetWidth()), std::hypot(pixelX, pixelY));
    setPen(m_cr, pen, width);
    if (closed && pen.GetAlignment() == PenAlignment::Inset) {
        // Inside the outline only: the outer half of a stroke twice as wide is clipped away.
        cairo_save(m_cr);
        cairo_clip_preserve(m_cr);
        cairo_set_line_width(m_cr, width * 2.0);
        cairo_stroke(m_cr);
        cairo_restore(m_cr);
        cairo_new_path(m_cr);
    } else {
        cairo_stroke(m_cr);
    }
    return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS ? Status::Ok : Status::GenericError;
}

Status Graphics::FillCurrentPath(const Brush& brush)
{
    cairo_pattern_t* pattern = CreatePattern(brush);
    if (dynamic_cast<const TextureBrush*>(&brush))
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(m_cr, pattern);
    cairo_fill(m_cr);
    cairo_pattern_destroy(pattern);
    return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS ? Status::Ok : Status::GenericError;
}

Status Graphics::Clear(ARGB colour)
{
    if (!Begin())
        return Status::InvalidParameter;
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(m_cr, redOf(colour) / 255.0, greenOf(colour) / 255.0, blueOf(colour) / 255.0,
                          alphaOf(colour) / 255.0);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
    return Status::Ok;
}

Status Graphics::DrawLine(const Pen& pen, PointF from, PointF to)
{
    const PointF points[2] = {from, to};
    return DrawLines(pen, points, 2);
}

Status Graphics::DrawLines(const Pen& pen, const PointF* points, int count)
{
    if (!Begin() || !points || count < 2)
        return Status::InvalidParameter;
    UseStrokeSpace();
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        cairo_line_to(m_cr, points[i].x, points[i].y);
    return StrokeCurrentPath(pen, false);
}

Status Graphics::DrawRectangle(const Pen& pen, const RectF& rect)
{
    if (!Begin())
        return Status::InvalidParameter;
    UseStrokeSpace();
    cairo_new_path(m_cr);
    AppendRect(m_cr, rect);
    return StrokeCurrentPath(pen, true);
}

Status Graphics::FillRectangle(const Brush& brush, const RectF& rect)
{
    if (!Begin())
        return Status::InvalidParameter;
    UseFillSpace();
    cairo_new_path(m_cr);
    AppendRect(m_cr, rect);
    return FillCurrentPath(brush);
}

Status Graphics::DrawEllipse(const Pen& pen, const RectF& box)
{
    Path path;
    path.AddEllipse(box);
    return DrawPath(pen, path);
}

Status Graphics::FillEllipse(const Brush& brush, const RectF& box)
{
    Path path;
    path.AddEllipse(box);
    return FillPath(brush, path);
}

Status Graphics::DrawPath(const Pen& pen, const Path& path)
{
    if (!Begin())
        return Status::InvalidParameter;
    UseStrokeSpace();
    cairo_new_path(m_cr);
    AppendPath(m_cr, path);
    const bool closed = !path.IsEmpty() && (path.Segments().back().kind == Path::Segment::Close ||
                                            path.Segments().back().kind == Path::Segment::Rectangle ||
                                            path.Segments().back().kind == Path::Segment::Ellipse);
    return StrokeCurrentPath(pen, closed);
}

Status Graphics::FillPath(const Brush& brush, const Path& path)
{
    if (!Begin())
        return Status::InvalidParameter;
    UseFillSpace();
    cairo_new_path(m_cr);
    cairo_set_fill_rule(m_cr, path.GetFillMode() == Path::FillMode::Winding ? CAIRO_FILL_RULE_WINDING
                                                                            : CAIRO_FILL_RULE_EVEN_ODD);
    AppendPath(m_cr, path);
    const Status status = FillCurrentPath(brush);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    return status;
}

Status Graphics::DrawImage(const Bitmap& image, const RectF& dest, const RectF& source, bool invert)
{
    if (!Begin() || dest.isEmpty() || source.isEmpty())
        return Status::InvalidParameter;
    cairo_surface_t* surface = image.Surface();
    cairo_surface_reference(surface);
    RectF src = source;
    if (invert) {
        // An inverted copy of the pixels the source rectangle touches.
        const int x0 = std::max(0, int(std::floor(source.x))), y0 = std::max(0, int(std::floor(source.y)));
        const int x1 = std::min(image.Width(), int(std::ceil(source.right())));
        const int y1 = std::min(image.Height(), int(std::ceil(source.bottom())));
        if (x1 <= x0 || y1 <= y0) {
            cairo_surface_destroy(surface);
            return Status::Ok;
        }
        cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
        const int stride = cairo_image_surface_get_stride(copy);
        unsigned char* data = cairo_image_surface_get_data(copy);
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = image.Scanline(y);
            auto* out = reinterpret_cast<uint32_t*>(data + size_t(y - y0) * stride);
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = in[x], a = p >> 24;
                // Premultiplied: a channel c becomes a - c.
                out[x - x0] =
                    (a << 24) | ((a - ((p >> 16) & 0xFF)) << 16) | ((a - ((p >> 8) & 0xFF)) << 8) | (a - (p & 0xFF));
            }
        }
        cairo_surface_mark_dirty(copy);
        cairo_surface_destroy(surface);
        surface = copy;
        src.x -= x0;
        src.y -= y0;
    }
    UseFillSpace();
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // Pixels copied one to one from within the image need no edge: without one the copy takes
    // the renderer's direct path (a page picture drawn whole on every repaint).
    const bool oneToOne = src.width == dest.width && src.height == dest.height && src.x == std::floor(src.x) &&
                          src.y == std::floor(src.y) && dest.x == std::floor(dest.x) && dest.y == std::floor(dest.y) &&
                          src.x >= 0 && src.y >= 0 && src.right() <= float(cairo_image_surface_get_width(surface)) &&
                          src.bottom() <= float(cairo_image_surface_get_height(surface));
    cairo_pattern_set_extend(pattern, oneToOne ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, m_interpolation == InterpolationMode::NearestNeighbor ? CAIRO_FILTER_NEAREST
                                                                                            : CAIRO_FILTER_GOOD);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, src.x, src.y);
    cairo_matrix_scale(&m, double(src.width) / dest.width, double(src.height) / dest.height);
    cairo_matrix_translate(&m, -dest.x, -dest.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_new_path(m_cr);
    AppendRect(m_cr, dest);
    cairo_set_source(m_cr, pattern);
    cairo_fill(m_cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(surface);
    return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS ? Status::Ok : Status::GenericError;
}

Status Graphics::MeasureGlyph(char16_t code, const Font& font, const StringFormat& format, PointF origin,
                              RectF* cell) const
{
    if (!cell || !font.GetFamily() || font.GetSize() <= 0)
        return Status::InvalidParameter;
    *cell = layoutGlyph(*font.GetFamily()->Face(), code, font.GetSize(), format.IsVertical(), origin).cell;
    return Status::Ok;
}

Status Graphics::DrawGlyph(char16_t code, const Font& font, const StringFormat& format, PointF origin,
                           const Brush& brush)
{
    if (!m_target || !font.GetFamily() || font.GetSize() <= 0)
        return Status::InvalidParameter;
    FontFace& face = *font.GetFamily()->Face();
    const GlyphLayout layout = layoutGlyph(face, code, font.GetSize(), format.IsVertical(), origin);
    if (layout.glyph == 0)
        return Status::Ok;
    const double size = font.GetSize();
    cairo_matrix_t fontMatrix;
    cairo_matrix_init(&fontMatrix, size, 0, (font.GetStyle() & FontStyleItalic) ? -0.2 * size : 0, size, 0, 0);
    // Where the glyph is drawn from in device space, turned for a sideways glyph.
    cairo_matrix_t toDevice = ToCairo(m_world);
    PointF at = layout.origin;
    if (layout.sideways) {
        cairo_matrix_translate(&toDevice, at.x, at.y);
        cairo_matrix_rotate(&toDevice, M_PI / 2);
        at = PointF{0, 0};
    }
    const bool lines = (font.GetStyle() & (FontStyleUnderline | FontStyleStrikeout)) != 0;
    DeviceBox reach;
    const bool reachKnown = !lines && glyphReach(layout.ink, face.EmHeight(), fontMatrix, toDevice, at.x, at.y, &reach);
    const bool clipCuts = m_clipped && !(reachKnown && m_clipInsideKnown && reach.left >= m_clipInside[0] &&
                                         reach.top >= m_clipInside[1] && reach.right <= m_clipInside[2] &&
                                         reach.bottom <= m_clipInside[3]);
    auto fillUnder = [&] {
        if (reachKnown)
            m_target->FillPending(reach.left, reach.top, reach.right, reach.bottom, Bitmap::Access::Write);
        else
            m_target->FillAllPending(Bitmap::Access::Write);
    };
    const auto* solid = dynamic_cast<const SolidBrush*>(&brush);
    if (solid && !lines && !clipCuts) {
        fillUnder();
        QueueGlyph(face, font, layout.glyph, fontMatrix, toDevice, at, solid->GetColor());
        return Status::Ok;
    }
    if (!Ready())
        return Status::InvalidParameter;
    fillUnder();

    cairo_save(m_cr);
    setMatrix(m_cr, m_world, 0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, m_textHint == TextRenderingHint::Aliased ? CAIRO_ANTIALIAS_NONE
                                                                                       : CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_face(m_cr, face.CairoFace((font.GetStyle() & FontStyleBold) != 0));
    cairo_set_font_matrix(m_cr, &fontMatrix);

    // The brush is fixed to world space before the glyph's own turn.
    cairo_pattern_t* pattern = CreatePattern(brush);
    cairo_set_source(m_cr, pattern);
    cairo_glyph_t glyph{layout.glyph, layout.origin.x, layout.origin.y};
    if (layout.sideways) {
        cairo_translate(m_cr, layout.origin.x, layout.origin.y);
        cairo_rotate(m_cr, M_PI / 2);
        glyph.x = 0;
        glyph.y = 0;
    }
    cairo_show_glyphs(m_cr, &glyph, 1);
    // Underline and strikeout run along the cell in the glyph's own frame (y down from the
    // baseline); an upright glyph of vertical writing takes the frame of a turned one.
    if (lines) {
        const double scale = size / face.EmHeight();
        double along = layout.sideways ? layout.cell.height : layout.cell.width;
        if (format.IsVertical() && !layout.sideways) {
            along = layout.cell.height;
            const double baseline = layout.cell.x + size / 2 - (face.BoxAscent() - face.BoxDescent()) * scale / 2;
            cairo_translate(m_cr, baseline, layout.cell.y);
            cairo_rotate(m_cr, M_PI / 2);
        } else if (!layout.sideways) {
            cairo_translate(m_cr, layout.cell.x, layout.origin.y);
        }
        if (font.GetStyle() & FontStyleUnderline)
            cairo_rectangle(m_cr, 0, -face.UnderlinePosition() * scale, along,
                            std::max(1.0, face.UnderlineThickness() * scale));
        if (font.GetStyle() & FontStyleStrikeout)
            cairo_rectangle(m_cr, 0, -face.StrikeoutPosition() * scale, along,
                            std::max(1.0, face.StrikeoutThickness() * scale));
        cairo_fill(m_cr);
    }
    cairo_pattern_destroy(pattern);
    const Status status = cairo_status(m_cr) == CAIRO_STATUS_SUCCESS ? Status::Ok : Status::GenericError;
    cairo_restore(m_cr);
    return status;
}

// A plain glyph in a solid colour that no clip cuts joins the bitmap's pending run, placed in
// device space as the drawing path would place it: drawn from `at` through toDevice.
void Graphics::QueueGlyph(FontFace& face, const Font& font, uint32_t glyph, const _cairo_matrix& fontMatrix,
                          const _cairo_matrix& toDevice, PointF at, ARGB colour)
{
    cairo_matrix_t transform = toDevice;
    double x = at.x, y = at.y;
    cairo_matrix_transform_point(&transform, &x, &y);
    const double deviceX = x, deviceY = y;
    transform.x0 = 0;
    transform.y0 = 0;
    cairo_matrix_t inverse = transform;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return; // a transform that flattens everything draws nothing
    cairo_matrix_transform_point(&inverse, &x, &y);

    const double size = font.GetSize();
    cairo_font_face_t* cairoFace = face.CairoFace((font.GetStyle() & FontStyleBold) != 0);
    const bool aliased = m_textHint == TextRenderingHint::Aliased;
    if (!m_target->m_glyphRun)
        m_target->m_glyphRun = std::make_unique<GlyphRun>();
    GlyphRun& run = *m_target->m_glyphRun;
    const double reach =
        2 * size *
        std::max({std::fabs(transform.xx), std::fabs(transform.yx), std::fabs(transform.xy), std::fabs(transform.yy)});
    const bool near =
        !run.glyphs.empty() && std::fabs(deviceX - run.lastX) <= reach && std::fabs(deviceY - run.lastY) <= reach;
    if (!near || !run.SameStyle(cairoFace, fontMatrix, transform, aliased, colour)) {
        m_target->DrawPendingGlyphs(m_cr);
        run.Restyle(cairoFace, fontMatrix, transform, aliased, colour);
    }
    run.glyphs.push_back(cairo_glyph_t{glyph, x, y});
    run.lastX = deviceX;
    run.lastY = deviceY;
}

} // namespace gfx
