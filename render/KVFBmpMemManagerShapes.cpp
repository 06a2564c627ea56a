// The drawing manager's pens, brushes, lines, shapes, frames and clip regions.
#include "render/KVFBmpMemManager.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The high four bits of a style hold one line kind, so they are compared as a whole and not tested
// bit by bit; the arrow bits lie outside the compared value.
bool isDouble(int32_t style) { return (style & 0xF0) == SRenderPen::kDouble; }

// The arrow bits belong to a line kind: a style below 0x10 (the books' own default of 1 for
// emphasis lines and rules) is a plain solid line, never a bare arrow.
int32_t arrowsOf(int32_t style)
{
    return (style & 0xF0) != 0 ? style & (SRenderPen::kStartArrow | SRenderPen::kEndArrow) : 0;
}

// Moves all four sides outwards by the same amount; a negative amount shrinks the box. A width of
// 10 grown by -2 becomes 6. Nothing is clamped.
gfx::RectF grown(const gfx::RectF& r, float by)
{
    return gfx::RectF{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

} // namespace

// Each drawing call gets a context of its own, so transforms and clips set on it end with the
// call. The clip region is taken here, which is why changes to it must come before this call. The
// callers test the target first.
std::unique_ptr<gfx::Graphics> CKVFBmpMemManager::BeginDraw(gfx::Bitmap* target, bool smooth)
{
    auto graphics = std::make_unique<gfx::Graphics>(target);
    if (m_clipRegion)
        graphics->SetClip(*m_clipRegion);
    if (smooth && Antialiasing)
        graphics->SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    graphics->SetInterpolationMode(gfx::InterpolationMode::HighQualityBicubic);
    return graphics;
}

// Builds the pen that lines and outlines use and keeps the record beside it. The record must stay
// alive while selected: style is read from it at drawing time, and DrawFrame takes colour and
// width from it, not from the built pen. Null builds a pen from the default record but leaves no
// record selected, so DrawLine, DrawRect and DrawFrame then draw nothing; the result is null in
// that case, not the previous record.
SRenderPen* CKVFBmpMemManager::SelectPen(SRenderPen* record)
{
    SRenderPen* previous = m_penRecord;
    const SRenderPen& r = record ? *record : *DefaultRenderPen();
    auto pen = std::make_unique<gfx::Pen>(r.colour, r.width);
    switch (r.style & 0xF0) {
    case SRenderPen::kDashed:
        pen->SetDashPattern({4, 2});
        break;
    case SRenderPen::kDotted:
        pen->SetDashPattern({1, 1});
        pen->SetDashOffset(1);
        pen->SetDashCap(gfx::LineCap::Round);
        break;
    default:
        break;
    }
    // The pen is complete before either member changes, so a failure while making it leaves the
    // old pen and record together.
    m_pen = std::move(pen);
    m_penRecord = record;
    return record ? previous : nullptr;
}

// A tiled record with an image becomes a texture; everything else becomes a solid colour,
// including the two picture kinds, whose image DrawBrushImage later lays over that colour.
SRenderBrush* CKVFBmpMemManager::SelectBrush(SRenderBrush* record)
{
    SRenderBrush* previous = m_brushRecord;
    const SRenderBrush& r = record ? *record : *DefaultRenderBrush();
    // Both brushes are made before either is replaced: a failure leaves the selection as it was.
    std::unique_ptr<gfx::Brush> brush, inverse;
    if (r.kind == SRenderBrush::kTiled && r.image) {
        brush = std::make_unique<gfx::TextureBrush>(r.image);
    } else {
        brush = std::make_unique<gfx::SolidBrush>(r.colour);
        // Flips the three colour channels and keeps alpha: 0xFF102030 becomes 0xFFEFDFCF. A
        // texture gets no inverse.
        inverse = std::make_unique<gfx::SolidBrush>(r.colour ^ 0x00FFFFFF);
    }
    m_brush = std::move(brush);
    m_inverseBrush = std::move(inverse);
    m_brushRecord = record;
    return previous;
}

// Chosen as in SelectBrush, but no inverse is kept for the back brush.
SRenderBrush* CKVFBmpMemManager::SelectBackBrush(SRenderBrush* record)
{
    SRenderBrush* previous = m_backBrushRecord;
    const SRenderBrush& r = record ? *record : *DefaultRenderBackBrush();
    if (r.kind == SRenderBrush::kTiled && r.image)
        m_backBrush = std::make_unique<gfx::TextureBrush>(r.image);
    else
        m_backBrush = std::make_unique<gfx::SolidBrush>(r.colour);
    m_backBrushRecord = record;
    return previous;
}

// A second call restores the order. After a tiled brush the inverse is null, so the fills leave
// out their ground until the swap is undone or a brush is selected.
void CKVFBmpMemManager::SwapInverseBrush() { std::swap(m_brush, m_inverseBrush); }

// Exchanges the brush objects but not the records, so DrawBrushImage still goes by the front
// record. Calls belong in pairs: selecting a back brush between them would replace the front brush
// parked there.
void CKVFBmpMemManager::SwapBackBrush() { std::swap(m_brush, m_backBrush); }

// Passes the default record itself and not null, so a record is selected and drawing works. The
// result is the record now current, not the one before.
SRenderPen* CKVFBmpMemManager::SelectDefaultPen()
{
    SelectPen(DefaultRenderPen());
    return m_penRecord;
}

SRenderBrush* CKVFBmpMemManager::SelectDefaultBrush()
{
    SelectBrush(DefaultRenderBrush());
    return m_brushRecord;
}

SRenderBrush* CKVFBmpMemManager::SelectDefaultBackBrush()
{
    SelectBackBrush(DefaultRenderBackBrush());
    return m_backBrushRecord;
}

// Draws an open head of two arms at a right angle with its tip on the point. The extra 45 degrees
// put the arms evenly behind the tip: at angle 0 they reach back to the left, one above and one
// below the line. The context's transform is replaced and then reset, so the point must be in
// bitmap coordinates.
void CKVFBmpMemManager::DrawArrowHead(gfx::Graphics& graphics, const gfx::Pen& pen, gfx::PointF point, float angle)
{
    const float w = pen.GetWidth();
    // A fresh pen keeps the dashes of the selected one out of the arrow head.
    gfx::Pen head(pen.GetColor(), w);
    head.SetLineJoin(gfx::LineJoin::Miter);
    // Thin lines get a head that stays visible: width 1 gives arms of 16 and width 8 gives 30,
    // while above 8 the arms are four widths, 36 for width 9.
    const float length = w > 8 ? w * 4 : w * 2 + 14;
    gfx::Matrix turn;
    turn.RotateAt(angle + 45, point);
    graphics.SetTransform(turn);
    const gfx::PointF arms[3] = {{point.x - length, point.y}, point, {point.x, point.y + length}};
    graphics.DrawLines(head, arms, 3);
    graphics.ResetTransform();
}

void CKVFBmpMemManager::DrawLine(gfx::Bitmap* target, float x1, float y1, float x2, float y2)
{
    if (!target || !m_pen || !m_penRecord || m_penRecord->style == SRenderPen::kNone)
        return;
    const int32_t style = m_penRecord->style;
    auto graphics = BeginDraw(target, true);
    const int32_t arrows = arrowsOf(style);
    // A line without arrows or doubling needs no turning and is drawn straight between its points.
    if (!arrows && !isDouble(style)) {
        graphics->DrawLine(*m_pen, gfx::PointF{x1, y1}, gfx::PointF{x2, y2});
        return;
    }
    // Other lines are laid out horizontally from the first point and turned about it, so doubling
    // is a plain shift in y. From 10, 10 to 10, 30 the angle is 90 and the length 20: the line is
    // drawn from 10, 10 to 30, 10 and the turn brings its end to 10, 30.
    const float angle = float(std::atan2(y2 - y1, x2 - x1) * kDegreesPerRadian);
    const float length = std::hypot(x2 - x1, y2 - y1);
    gfx::PointF ends[2] = {{x1, y1}, {x1 + length, y1}};
    gfx::Matrix turn;
    turn.RotateAt(angle, gfx::PointF{x1, y1});
    turn.TransformPoints(ends, 2);
    graphics->SetTransform(turn);
    const float width = m_pen->GetWidth();
    if (isDouble(style)) {
        // For width 3 the strokes lie 2 to either side of the line, which leaves a gap of 1
        // between them; the minimum of 1.5 keeps thin strokes apart. At an end with an arrow they
        // stop 3.5 short, so they do not run past the tip.
        const float w2 = width * 1.1666666f;
        const float offset = std::max(width * 0.6666667f, 1.5f);
        const float startInset = (arrows & SRenderPen::kStartArrow) ? w2 : 0;
        const float endInset = (arrows & SRenderPen::kEndArrow) ? w2 : 0;
        for (float dy : {-offset, offset})
            graphics->DrawLine(*m_pen, gfx::PointF{x1 + startInset, y1 + dy},
                               gfx::PointF{x1 + length - endInset, y1 + dy});
    } else {
        graphics->DrawLine(*m_pen, gfx::PointF{x1, y1}, gfx::PointF{x1 + length, y1});
    }
    // The ends are already turned into bitmap coordinates, so the transform must go before the
    // heads are drawn, or they would be turned twice.
    graphics->ResetTransform();
    // The extra 180 degrees make the start head point away from the line.
    if (arrows & SRenderPen::kStartArrow)
        DrawArrowHead(*graphics, *m_pen, ends[0], angle + 180);
    if (arrows & SRenderPen::kEndArrow)
        DrawArrowHead(*graphics, *m_pen, ends[1], angle);
}

// Anchors the tiles to the box instead of the bitmap's origin. Vertical text starts at the right,
// so there the origin is the right edge: a box at x 100 with width 50 puts it at 150.
void CKVFBmpMemManager::AlignTexture(const gfx::RectF& rect, WORD direction)
{
    if (auto* texture = dynamic_cast<gfx::TextureBrush*>(m_brush.get())) {
        // The brush lives on between fills; without the reset each shift would add to the one
        // before.
        texture->ResetTransform();
        texture->TranslateTransform(direction == kVerticalDirection ? rect.x + rect.width : rect.x, rect.y);
    }
}

void CKVFBmpMemManager::FillRect(gfx::Bitmap* target, const gfx::RectF& rect, WORD direction)
{
    if (!target)
        return;
    auto graphics = BeginDraw(target, false);
    if (m_brush) {
        AlignTexture(rect, direction);
        graphics->FillRectangle(*m_brush, rect);
    }
    DrawBrushImage(*graphics, rect, direction);
}

// Lays the image of a picture brush over the ground already filled. It keeps its pixel size: what
// is too large is cut off at the box, and what is too small leaves the ground showing.
void CKVFBmpMemManager::DrawBrushImage(gfx::Graphics& graphics, const gfx::RectF& rect, WORD direction)
{
    if (!m_brushRecord || !m_brushRecord->image)
        return;
    const WORD kind = m_brushRecord->kind;
    if (kind != SRenderBrush::kPictureAtStart && kind != SRenderBrush::kPictureCentred)
        return;
    const gfx::Bitmap& image = *m_brushRecord->image;
    const float w = float(image.Width()), h = float(image.Height());
    // Replace makes the box the only clip of this context, and it stays in force for whatever the
    // caller draws with the context afterwards.
    graphics.SetClip(rect, gfx::CombineMode::Replace);
    graphics.SetInterpolationMode(gfx::InterpolationMode::HighQualityBicubic);
    gfx::PointF at{rect.x, rect.y};
    // An image 140 wide centred in a box 100 wide starts 20 left of it and loses 20 on each side.
    // At the start position, vertical text puts the image against the right edge.
    if (kind == SRenderBrush::kPictureCentred)
        at = gfx::PointF{rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2};
    else if (direction == kVerticalDirection)
        at.x = rect.x + rect.width - w;
    graphics.DrawImage(image, gfx::RectF{at.x, at.y, w, h}, gfx::RectF{0, 0, w, h});
}

// Runs the given drawing call once, or twice for a double pen. The caller must have checked that
// both a pen and its record are selected.
void CKVFBmpMemManager::DrawOutline(gfx::Graphics& graphics, const gfx::RectF& box, BOOL inset,
                                    const std::function<void(gfx::Graphics&, const gfx::Pen&, const gfx::RectF&)>& draw)
{
    const float width = m_pen->GetWidth();
    if (isDouble(m_penRecord->style)) {
        // For width 3, t is 2 and s is 4. Centred strokes lie 2 outside and 2 inside the box edge;
        // inset, the second box starts 4 further in, past the 3 of the first stroke. Both leave a
        // gap of 1.
        const float t = std::max(width * 0.6666667f, 1.5f);
        const float s = std::max(width * 1.3333334f, width + 1);
        if (!inset) {
            draw(graphics, *m_pen, grown(box, t));
            draw(graphics, *m_pen, grown(box, -t));
        } else {
            m_pen->SetAlignment(gfx::PenAlignment::Inset);
            draw(graphics, *m_pen, box);
            draw(graphics, *m_pen, grown(box, -s));
            m_pen->SetAlignment(gfx::PenAlignment::Center);
        }
        return;
    }
    m_pen->SetAlignment(inset ? gfx::PenAlignment::Inset : gfx::PenAlignment::Center);
    draw(graphics, *m_pen, box);
    // The pen is shared with DrawLine and later outlines, so its alignment goes back to centred
    // after use.
    m_pen->SetAlignment(gfx::PenAlignment::Center);
}

void CKVFBmpMemManager::DrawRect(gfx::Bitmap* target, const gfx::RectF& rect, BOOL inset)
{
    if (!target || !m_pen || !m_penRecord || m_penRecord->style == SRenderPen::kNone)
        return;
    auto graphics = BeginDraw(target, false);
    DrawOutline(*graphics, rect, inset,
                [](gfx::Graphics& g, const gfx::Pen& pen, const gfx::RectF& r) { g.DrawRectangle(pen, r); });
}

void CKVFBmpMemManager::DrawEllipse(gfx::Bitmap* target, float x, float y, float width, float height, BOOL inset)
{
    if (!target || !m_pen || !m_penRecord || m_penRecord->style == SRenderPen::kNone)
        return;
    auto graphics = BeginDraw(target, true);
    DrawOutline(*graphics, gfx::RectF{x, y, width, height}, inset,
                [](gfx::Graphics& g, const gfx::Pen& pen, const gfx::RectF& r) { g.DrawEllipse(pen, r); });
}

void CKVFBmpMemManager::FillEllipse(gfx::Bitmap* target, float x, float y, float width, float height)
{
    if (!target || !m_brush)
        return;
    auto graphics = BeginDraw(target, true);
    graphics->FillEllipse(*m_brush, gfx::RectF{x, y, width, height});
}

// Adds a closed outline running clockwise from the top left. The mask names sides, 1 top, 2
// bottom, 4 right and 8 left, and a corner touching a named side is square; mask 1 thus squares
// both top corners and rounds the bottom two. Radius a is horizontal, b is the vertical one at the
// top and c at the bottom.
BOOL CKVFBmpMemManager::AddRoundedRectPath(gfx::Path* path, const gfx::RectF& rect, UINT mask, float a, float b,
                                           float c)
{
    if (!path)
        return FALSE;
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    a = std::min(a, w / 2);
    // Top and bottom radii that do not fit share the excess equally: in a height of 20, 15 and 11
    // exceed it by 6 and become 12 and 8.
    if (b + c > h) {
        const float excess = b + c - h;
        b -= excess / 2;
        c -= excess / 2;
    }
    // The floor comes last because the steps above can take a radius below zero.
    a = std::max(a, 0.0f);
    b = std::max(b, 0.0f);
    c = std::max(c, 0.0f);
    const bool top = mask & 1, bottom = mask & 2, right = mask & 4, left = mask & 8;
    const bool squareTL = top || left, squareTR = top || right, squareBR = bottom || right, squareBL = bottom || left;
    path->AddLine(gfx::PointF{squareTL ? x : x + a, y}, gfx::PointF{squareTR ? x + w : x + w - a, y});
    // An arc's box is twice the radii, and its quarter sweep starts where the line before it ends.
    if (!squareTR)
        path->AddArc(gfx::RectF{x + w - 2 * a, y, 2 * a, 2 * b}, 270, 90);
    path->AddLine(gfx::PointF{x + w, squareTR ? y : y + b}, gfx::PointF{x + w, squareBR ? y + h : y + h - c});
    if (!squareBR)
        path->AddArc(gfx::RectF{x + w - 2 * a, y + h - 2 * c, 2 * a, 2 * c}, 0, 90);
    path->AddLine(gfx::PointF{squareBR ? x + w : x + w - a, y + h}, gfx::PointF{squareBL ? x : x + a, y + h});
    if (!squareBL)
        path->AddArc(gfx::RectF{x, y + h - 2 * c, 2 * a, 2 * c}, 90, 90);
    path->AddLine(gfx::PointF{x, squareBL ? y + h : y + h - c}, gfx::PointF{x, squareTL ? y : y + b});
    if (!squareTL)
        path->AddArc(gfx::RectF{x, y, 2 * a, 2 * b}, 180, 90);
    path->CloseFigure();
    return TRUE;
}

// Draws a frame inside the box: shape 1 is a rectangle, shape 2 a rounded one, and any other shape
// draws nothing yet returns TRUE. A filled rectangle gets no outline, while a filled rounded one
// does.
BOOL CKVFBmpMemManager::DrawFrame(gfx::Bitmap* target, const gfx::RectF& rect, int shape, float a, float b, float c,
                                  UINT sideMask, BOOL fill, WORD direction)
{
    if (!target || !(rect.width > 0) || !(rect.height > 0) || !m_penRecord || !(m_penRecord->width > 0))
        return FALSE;
    // The stroke is the smallest of the pen width and a, b and c, so a zero in any of them ends in
    // FALSE. The local pen takes just colour and width from the record, so the line is solid
    // whatever its style.
    const float u = std::min({m_penRecord->width, a, b, c});
    if (!(u > 0))
        return FALSE;
    gfx::Pen pen(m_penRecord->colour, u);
    pen.SetAlignment(gfx::PenAlignment::Inset);

    // Masked sides are left open by taking their strips out of the selected clip region, where
    // they stay excluded for later drawing too. With a stroke of 3 on a box 100 wide, the top
    // strip runs from 3 to 97 and is 3 high, so the upright sides keep their corners. Strokes of 1
    // or less take strips that reach one pixel beyond the box.
    if (sideMask != 0 && !fill && m_clipRegion) {
        const float I = u > 1 ? u : 1, J = u > 1 ? u : 0;
        const float grow = u > 1 ? 0 : 1;
        const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
        if (sideMask & 1)
            m_clipRegion->Exclude(gfx::RectF{x + J - grow, y - grow, w - 2 * J + 2 * grow, I + grow});
        if (sideMask & 2)
            m_clipRegion->Exclude(gfx::RectF{x + J - grow, y + h - I, w - 2 * J + 2 * grow, I + grow});
        if (sideMask & 4)
            m_clipRegion->Exclude(gfx::RectF{x + w - I, y + J - grow, I + grow, h - 2 * J + 2 * grow});
        if (sideMask & 8)
            m_clipRegion->Exclude(gfx::RectF{x - grow, y + J - grow, I + grow, h - 2 * J + 2 * grow});
    }
    // Made after the exclusions, so that they already hold for this frame.
    auto graphics = BeginDraw(target, false);

    if (shape == 2) {
        gfx::Path path;
        AddRoundedRectPath(&path, rect, sideMask, a, b, c);
        if (fill) {
            // The rectangle fill below takes its rounded shape from this clip.
            graphics->SetClip(path, gfx::CombineMode::Replace);
            if (m_brush) {
                AlignTexture(rect, direction);
                graphics->FillRectangle(*m_brush, rect);
            }
            DrawBrushImage(*graphics, rect, direction);
        }
        return graphics->DrawPath(pen, path) == gfx::Status::Ok;
    }
    if (shape == 1) {
        if (!fill)
            return graphics->DrawRectangle(pen, rect) == gfx::Status::Ok;
        if (m_brush) {
            AlignTexture(rect, direction);
            graphics->FillRectangle(*m_brush, rect);
        }
        DrawBrushImage(*graphics, rect, direction);
        return TRUE;
    }
    return TRUE;
}

// Passing the pen width for all three values makes the stroke exactly that wide and gives a
// rounded frame corner radii of the same size.
BOOL CKVFBmpMemManager::DrawFrameWithPen(gfx::Bitmap* target, const gfx::RectF& rect, int shape, UINT sideMask,
                                         BOOL fill, WORD direction)
{
    if (!target || !m_penRecord)
        return FALSE;
    const float w = m_penRecord->width;
    return DrawFrame(target, rect, shape, w, w, w, sideMask, fill, direction);
}

// A box that runs past the right or bottom of the bitmap would lose that side, so a one pixel line
// on the last column or row replaces it. With a bitmap 600 wide, a box at 500 with width 150 gets
// its line at x 599. The result is that of the frame alone.
BOOL CKVFBmpMemManager::DrawFrameToEdge(gfx::Bitmap* target, const gfx::RectF& rect, int shape, UINT sideMask,
                                        BOOL fill, WORD direction)
{
    const BOOL drawn = DrawFrameWithPen(target, rect, shape, sideMask, fill, direction);
    if (!target || !m_penRecord)
        return drawn;
    const float right = float(target->Width() - 1), bottom = float(target->Height() - 1);
    auto graphics = BeginDraw(target, false);
    gfx::Pen edge(m_penRecord->colour, 1);
    if (rect.x + rect.width > target->Width())
        graphics->DrawLine(edge, gfx::PointF{right, rect.y}, gfx::PointF{right, rect.y + rect.height - 1});
    if (rect.y + rect.height > target->Height())
        graphics->DrawLine(edge, gfx::PointF{rect.x, bottom}, gfx::PointF{rect.x + rect.width - 1, bottom});
    return drawn;
}

// Puts the frame outside the box: the box grows by the stroke width and the inset pen fills just
// that margin, so 100 wide with a stroke of 2 becomes 104. The smallest margin limits the stroke,
// and a zero margin gives FALSE.
BOOL CKVFBmpMemManager::DrawFrameAround(gfx::Bitmap* target, const gfx::RectF& rect, int shape, float left, float top,
                                        float right, float bottom, BOOL fill, WORD direction)
{
    if (!target || !m_penRecord || left < 0 || top < 0 || right < 0 || bottom < 0)
        return FALSE;
    const float r = std::min({m_penRecord->width, left, top, right, bottom});
    return DrawFrame(target, grown(rect, r), shape, r, r, r, 0, fill, direction);
}

// The caller owns the new region and gives it back through DeleteRegion. An empty box gives null,
// which SetClipRegion takes as no clipping at all, so callers must tell the two apart.
gfx::Region* CKVFBmpMemManager::CreateClipRegion(const gfx::RectF& rect, UINT cornerMask, BOOL rounded, float a,
                                                 float b, float c)
{
    if (rect.width == 0 || rect.height == 0)
        return nullptr;
    // A plain rectangle stays one: the drawing layer draws glyphs wholly inside it without a clip.
    if (!rounded)
        return new gfx::Region(rect);
    gfx::Path path;
    if (!AddRoundedRectPath(&path, rect, cornerMask, a, b, c))
        return nullptr;
    return new gfx::Region(path);
}

BOOL CKVFBmpMemManager::ExcludeRectFromRegion(gfx::Region* region, const gfx::RectF& rect)
{
    if (!region)
        return FALSE;
    region->Exclude(rect);
    return TRUE;
}

void CKVFBmpMemManager::DeleteRegion(gfx::Region* region)
{
    // The selection is cleared first, or the next BeginDraw would use a deleted region.
    if (region && region == m_clipRegion)
        m_clipRegion = nullptr;
    delete region;
}

gfx::Region* CKVFBmpMemManager::SetClipRegion(gfx::Region* region)
{
    gfx::Region* previous = m_clipRegion;
    m_clipRegion = region;
    return previous;
}

void CKVFBmpMemManager::GetTransformedBounds(gfx::RectF* out, const gfx::RectF& rect, const gfx::Matrix& matrix)
{
    if (out)
        *out = matrix.TransformBounds(rect);
}
