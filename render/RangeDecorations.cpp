// Emphasis lines and button focus boxes drawn piecewise over ranges of glyphs.
#include "render/RangeDecorations.h"

#include "platform/graphics/GraphicsTypes.h"
#include "render/RenderContainer.h"
#include "render/RenderDrawContext.h"
#include "render/RenderPen.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"
#include "render/ScopedSelection.h"

// Must run for a glyph before DrawRangeDecorations does, since that function only handles ranges
// whose open flag is set here.
void OpenRangesAtGlyph(CRenderParts* part)
{
    DWORD& range = RenderRangeState();
    // A glyph in the middle of a line range may open it too, which picks the range up where no
    // start is known. A start already set is kept, so later glyphs do not shorten the piece.
    if ((part->m_partFlags & (PartFlag::kEmpLineStart | PartFlag::kInEmpLine)) && !GetEmpLineStartPart()) {
        SetEmpLineStartPart(part);
        range |= RangeState::kEmpLineOpen;
    }
    if (part->m_partFlags & PartFlag::kButtonStart) {
        SetButtonRangeStartPart(part);
        range |= RangeState::kButtonRangeOpen;
    }
}

namespace {

CRenderParts* GlyphOrNull(CRenderParts* part) { return part && part->IsGlyph() ? part : nullptr; }

// Draws the piece that ends at part and forgets its start. The open flag falls only at the real
// end of the range, so after a mere line end the next line's first glyph begins a new piece.
void EndEmphasisPiece(CRenderParts* part)
{
    DWORD& range = RenderRangeState();
    if (CRenderParts* start = GlyphOrNull(GetEmpLineStartPart()))
        DrawEmphasisLine(part, start);
    SetEmpLineStartPart(nullptr);
    if (part->m_partFlags & PartFlag::kEmpLineEnd)
        range &= ~RangeState::kEmpLineOpen;
}

void EndFocusPiece(CRenderParts* part)
{
    DWORD& range = RenderRangeState();
    if (IRenderDrawContext* dc = GetDrawContext()) {
        SRenderPen focusPen;
        // The box has its own pen, selected for this scope only.
        focusPen.colour = 0xFF0000FF;
        focusPen.width = 1.0f;
        focusPen.style = SRenderPen::kSolid;
        CScopedPen pen(*dc, &focusPen);
        CScopedClip unclipped(*dc, nullptr);
        if (CRenderParts* start = GlyphOrNull(GetButtonRangeStartPart()))
            DrawRangeBox(part, start, true);
    }
    SetButtonRangeStartPart(nullptr);
    if (part->m_partFlags & PartFlag::kButtonEnd)
        range &= ~RangeState::kButtonRangeOpen;
}

} // namespace

DWORD DrawRangeDecorations(CRenderParts* part, DWORD)
{
    const DWORD flags = part->m_partFlags;
    if (flags == 0)
        return RenderStatus::kDone;
    if (RenderRangeState() & RangeState::kEmpLineOpen) {
        // The start is set before the end is tested, so a glyph that is both first and last on its
        // line gets a piece reaching from itself to itself.
        if (flags & PartFlag::kLineFirst)
            SetEmpLineStartPart(part);
        if (flags & (PartFlag::kEmpLineEnd | PartFlag::kLineLast))
            EndEmphasisPiece(part);
    }
    // The box is drawn only while the current button is active; otherwise the range stays open and
    // its start is left as it was.
    if (IsCurrentButtonActive() && (RenderRangeState() & RangeState::kButtonRangeOpen)) {
        if (flags & PartFlag::kLineFirst)
            SetButtonRangeStartPart(part);
        if (flags & (PartFlag::kButtonEnd | PartFlag::kLineLast))
            EndFocusPiece(part);
    }
    return RenderStatus::kDone;
}

void DrawRangeBox(CRenderParts* end, CRenderParts* start, bool inflate)
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!start || !end || !dc)
        return;
    const float x = LayoutToPixels(start->m_hitRect.left);
    const float y = LayoutToPixels(start->m_hitRect.top);
    const float right =
        LayoutToPixels(end->m_hitRect.left) + LayoutToPixels(end->m_hitRect.right - end->m_hitRect.left);
    const float bottom =
        LayoutToPixels(end->m_hitRect.top) + LayoutToPixels(end->m_hitRect.bottom - end->m_hitRect.top);
    gfx::RectF box{x, y, right - x, bottom - y};
    if (inflate) {
        // The box grows by the pen width, a third more for a double pen, but by at most half a
        // pixel a side. With the 1.0 focus pen, x 10 and width 20 become 9.5 and 21.
        float w = 0;
        if (const SRenderPen* pen = dc->GetPenRecord()) {
            w = pen->width;
            if (pen->style == SRenderPen::kDouble)
                w *= 1.3333334f;
        }
        if (w > 0.5f)
            w = 0.5f;
        box = gfx::RectF{box.x - w, box.y - w, box.width + 2 * w, box.height + 2 * w};
    }
    dc->DrawRect(GetDrawTarget(end), box, TRUE);
}

void DrawEmphasisLine(CRenderParts* end, CRenderParts* start)
{
    IRenderDrawContext* dc = GetDrawContext();
    const SRenderPen* pen = dc ? dc->GetPenRecord() : nullptr;
    // Without a pen of positive width there is nothing to draw, so the context's current pen
    // decides whether the line appears.
    if (!start || !end || !pen || pen->width <= 0)
        return;
    // Only a glyph set in a text box has a line to draw beside.
    CRenderTextBox* box = FindEnclosingTextBox(end);
    if (!box)
        return;

    const float x = LayoutToPixels(start->m_layoutRect.left);
    const float y = LayoutToPixels(start->m_layoutRect.top);
    const float width =
        LayoutToPixels(end->m_layoutRect.left) + LayoutToPixels(end->m_layoutRect.right - end->m_layoutRect.left) - x;
    const float height =
        LayoutToPixels(end->m_layoutRect.top) + LayoutToPixels(end->m_layoutRect.bottom - end->m_layoutRect.top) - y;

    const SRatio zoom = GetDisplayZoom();
    const auto toPixels = [&zoom](LONG layout) {
        return static_cast<float>(MulDiv(layout, zoom.num, zoom.den)) / 7200.0f;
    };
    // Distance from the glyphs to the middle of the line: half the width of a plain pen, seven
    // sixths of a double one, plus ten base units at the display zoom.
    const float offset =
        pen->width * (pen->style == SRenderPen::kDouble ? 1.1666666f : 0.5f) + toPixels(10 * GetBaseUnit());

    // The block around the text box decides the direction; the box's own direction counts only
    // when its parent is no block.
    const CRenderBlock* parent = AsBlock(box->m_parent);
    const bool vertical = (parent ? parent->GetDirection() : box->GetDirection()) == WritingDirection::kVertical;
    // Vertical lines go left of the glyphs for 2 and right otherwise; horizontal ones go above for
    // 1 and below otherwise. The default 1 therefore means right or above.
    const SHORT position = box->m_textAttr ? box->m_textAttr->empLinePosition : 1;
    gfx::Bitmap* target = GetDrawTarget(end);
    if (vertical) {
        const float lineX = position == 2
                                ? toPixels(GetLineAxisX(end) - box->GetMaxExtentBeforeAxis(start, end)) - offset
                                : toPixels(GetLineAxisX(end) + box->GetMaxExtentAfterAxis(start, end)) + offset;
        dc->DrawLine(target, lineX, y, lineX, y + height);
    } else {
        const float lineY = position == 1 ? toPixels(GetLineBaselineY(end) - box->GetMaxAscent(start, end)) - offset
                                          : toPixels(GetLineBaselineY(end) + box->GetMaxDescent(start, end)) + offset;
        dc->DrawLine(target, x, lineY, x + width, lineY);
    }
}

namespace {

// Walks down through nested komas to the outermost glyph on the wanted side and marks it. An empty
// koma, or a part that is neither glyph nor koma, ends the walk with nothing marked. The flag is
// added to the others, so one glyph can be first and last.
void MarkLineGlyph(CRenderItem* item, bool first)
{
    CRenderParts* part = AsParts(item);
    while (part) {
        if (part->IsGlyph()) {
            part->m_partFlags |= first ? PartFlag::kLineFirst : PartFlag::kLineLast;
            return;
        }
        CRenderKoma* koma = AsKoma(part);
        if (!koma)
            return;
        part = first ? koma->GetFirstGlyph() : koma->GetLastGlyph();
    }
}

} // namespace

void MarkLineFirstGlyph(CRenderItem* item) { MarkLineGlyph(item, true); }
void MarkLineLastGlyph(CRenderItem* item) { MarkLineGlyph(item, false); }

// Raised and lowered glyphs get an axis one glyph width outside their rect: with left 100 and
// right 150 it is 50 when raised and 200 when lowered.
LONG GetLineAxisX(CRenderParts* glyph)
{
    const RECT& r = glyph->m_layoutRect;
    if (glyph->m_partFlags & PartFlag::kRaised)
        return 2 * r.left - r.right;
    if (glyph->m_partFlags & PartFlag::kLowered)
        return 2 * r.right - r.left;
    return r.left + glyph->GetExtentBeforeAxis();
}

// A raised glyph's baseline is half its height plus two ascents below its top: top 100, bottom 140
// and ascent 30 give 180. A lowered one uses its top edge.
LONG GetLineBaselineY(CRenderParts* glyph)
{
    const RECT& r = glyph->m_layoutRect;
    if (glyph->m_partFlags & PartFlag::kRaised)
        return r.top + (r.bottom - r.top) / 2 + 2 * glyph->m_ascent;
    if (glyph->m_partFlags & PartFlag::kLowered)
        return r.top;
    return r.top + glyph->m_ascent;
}
