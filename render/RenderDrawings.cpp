// Drawing of the canvas's lines, boxes and ellipses.
#include "render/RenderDrawings.h"

#include "platform/graphics/GraphicsTypes.h"
#include "render/RenderBrush.h"
#include "render/RenderContainer.h"
#include "render/RenderDrawContext.h"
#include "render/RenderPen.h"
#include "render/RenderState.h"

namespace {

// A missing pen record or a width of zero or less means no outline; the Draw methods test this
// before each line or outline call.
bool PenDraws(IRenderDrawContext* dc)
{
    const SRenderPen* pen = dc->GetPenRecord();
    return pen && pen->width > 0;
}

bool BrushFills(IRenderDrawContext* dc)
{
    const SRenderBrush* brush = dc->GetBrushRecord();
    // The top byte of the colour decides: 0x00FFFFFF without an image fills nothing, 0x80FFFFFF
    // fills, and an image fills whatever the colour.
    return brush && ((brush->colour & 0xFF000000) != 0 || brush->image);
}

} // namespace

DWORD CRenderLineTo::Draw(DWORD flags)
{
    IRenderDrawContext* dc = GetDrawContext();
    if ((flags & DrawFlag::kMeasureOnly) || !dc || !PenDraws(dc))
        return RenderStatus::kDone;
    gfx::RectF r;
    LayoutRectToPixels(m_layoutRect, r);
    const float left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
    gfx::Bitmap* target = GetDrawTarget(this);
    // Only the two low bits count. For a pixel rect at 10,20 sized 30 by 40, 0 runs from (10,60)
    // to (40,20), 1 from (40,60) to (10,20), 2 from (10,20) to (40,60), and 3 is the segment of 0
    // drawn from its other end.
    switch (m_direction & 3) {
    case 0:
        dc->DrawLine(target, left, bottom, right, top);
        break;
    case 1:
        dc->DrawLine(target, right, bottom, left, top);
        break;
    case 2:
        dc->DrawLine(target, left, top, right, bottom);
        break;
    default:
        dc->DrawLine(target, right, top, left, bottom);
        break;
    }
    return RenderStatus::kDone;
}

DWORD CRenderDrawBox::Draw(DWORD flags)
{
    IRenderDrawContext* dc = GetDrawContext();
    if ((flags & DrawFlag::kMeasureOnly) || !dc)
        return RenderStatus::kDone;
    gfx::RectF r;
    LayoutRectToPixels(m_layoutRect, r);
    gfx::Bitmap* target = GetDrawTarget(this);
    const CRenderBlock* canvas = AsBlock(m_parent);
    // Only the fill takes the writing direction; a parent that is not a block gives horizontal.
    const WORD direction = canvas ? canvas->GetDirection() : WritingDirection::kHorizontal;
    // The fill comes first so that it cannot cover the outline.
    if (BrushFills(dc))
        dc->FillRect(target, r, direction);
    if (PenDraws(dc))
        dc->DrawRect(target, r, FALSE);
    return RenderStatus::kDone;
}

DWORD CRenderDrawEllipse::Draw(DWORD flags)
{
    IRenderDrawContext* dc = GetDrawContext();
    if ((flags & DrawFlag::kMeasureOnly) || !dc)
        return RenderStatus::kDone;
    gfx::RectF r;
    LayoutRectToPixels(m_layoutRect, r);
    gfx::Bitmap* target = GetDrawTarget(this);
    // Fill and outline are tested separately, so either can appear alone; the outline goes on top.
    if (BrushFills(dc))
        dc->FillEllipse(target, r.x, r.y, r.width, r.height);
    if (PenDraws(dc))
        dc->DrawEllipse(target, r.x, r.y, r.width, r.height, FALSE);
    return RenderStatus::kDone;
}
