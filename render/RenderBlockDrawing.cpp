// How a block draws itself: the background pass, the pane separators, the children inside the
// block's clip, and the frame pass; the blocks of one chain are painted by the first of them,
// with their frames left open where they join.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicsTypes.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderBrush.h"
#include "render/RenderController.h"
#include "render/RenderDrawContext.h"
#include "render/RenderImage.h"
#include "render/RenderPen.h"
#include "render/RenderScopedClip.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kFramePenStyle = 16;

gfx::RectF ToPixels(const RECT& rect)
{
    gfx::RectF out;
    LayoutRectToPixels(rect, out);
    return out;
}

gfx::RectF Widened(gfx::RectF r) { return gfx::RectF{r.x - 1, r.y - 1, r.width + 2, r.height + 2}; }

// Rectangles that do not meet give a zero size, not a negative one: spans 0 to 10 and 20 to 30
// yield left 20 and width 0.
gfx::RectF Intersected(const gfx::RectF& a, const gfx::RectF& b)
{
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    return gfx::RectF{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

// Without a controller the view counts as not interactive, so Draw does not skip inactive blocks.
bool IsInteractiveView()
{
    IRenderController* controller = GetReaderController();
    return controller && controller->IsInteractive();
}

// The area the background and frame passes may paint.
gfx::RectF PassBounds(CRenderBlock* block, gfx::Bitmap* target)
{
    // A chained block is not limited to its own rectangle; where it meets its neighbours, the
    // cutting is done by excluding rectangles from the clip region.
    if (block->m_prevBlock || block->m_nextBlock)
        return gfx::RectF{0, 0, static_cast<float>(target->Width()), static_cast<float>(target->Height())};
    // A copy is inflated, so the layout itself is unchanged. A header or footer needs the extra
    // room because its frame is drawn around the rectangle.
    RECT own = block->m_layoutRect;
    if (block->m_blockKind == BlockKind::kHeaderFooter)
        InflateRect(&own, block->m_attr.frameWidth, block->m_attr.frameWidth);
    gfx::RectF bounds = Widened(ToPixels(own));
    CRenderWindow* parent = block->m_parent;
    if (!parent)
        return bounds;
    CRenderBlock* parentBlock = AsBlock(parent);
    // Inside a popup window or contents panel the parent's clip is not applied, and the block
    // keeps its own widened bounds.
    if (parentBlock &&
        (parentBlock->m_blockKind == BlockKind::kPopupWindow || parentBlock->m_blockKind == BlockKind::kContentsPanel))
        return bounds;
    gfx::RectF outer;
    if (parentBlock) {
        RECT clip;
        parentBlock->GetClipRect(clip);
        outer = ToPixels(clip);
        // A parent without a frame allows one more pixel on each side of its clip; a framed parent
        // holds the child to the exact clip.
        if (parentBlock->m_attr.frameWidth <= 0)
            outer = Widened(outer);
    } else {
        outer = ToPixels(parent->m_layoutRect);
    }
    return Intersected(bounds, outer);
}

SRatio PassScale(CRenderBlock* block)
{
    return block->IsCanvas() ? SRatio::Multiply(block->m_blockScale, GetTextScale()) : SRatio{};
}

// Scales the layout width by the canvas scale and then by the display zoom, rounding after each
// step. A width of 21600 at scale 1/1 and zoom 3/2 becomes 32400, or 4.5 pixels. Both passes treat
// a result of 0 or less as having no frame.
float FrameWidthPixels(CRenderBlock* block)
{
    const SRatio s = PassScale(block);
    const SRatio zoom = GetDisplayZoom();
    return static_cast<float>(MulDiv(MulDiv(block->m_attr.frameWidth, s.num, s.den), zoom.num, zoom.den)) / 7200.0f;
}

struct FrameExtents {
    float e1, e2, e3;
};

// A text box passes its side, head and foot margins, in that order, in place of the frame width;
// other blocks use the frame width for all three. Both passes use these values, so fill and frame
// line up.
FrameExtents ExtentsOf(CRenderBlock* block)
{
    if (block->IsTextBox()) {
        const auto* box = static_cast<const CRenderBox*>(block);
        return {box->m_sideMargin / 7200.0f, box->m_headMargin / 7200.0f, box->m_footMargin / 7200.0f};
    }
    const float e = LayoutToPixels(block->m_attr.frameWidth);
    return {e, e, e};
}

} // namespace

// Without a usable source rectangle or natural size the brush takes the bitmap itself. Otherwise
// the source part is drawn at its natural size into a new texture, which the caller also receives.
// False means the brush has no image and must not be used.
bool PrepareImageBrush(IRenderDrawContext* context, const SRenderImage& image, const gfx::RectF& area,
                       SRenderBrush& brush, std::shared_ptr<gfx::Bitmap>& texture)
{
    if (!image.bitmap)
        return false;
    brush.kind = static_cast<WORD>(image.backgroundMode);
    const bool hasSource = image.sourceRight > image.sourceLeft && image.sourceBottom > image.sourceTop;
    if (!hasSource || image.naturalWidth <= 0 || image.naturalHeight <= 0) {
        brush.image = image.bitmap;
        return true;
    }
    // A texture larger than the area would only be cut away, and a damaged book could ask for
    // one of any size.
    const float width = std::min(LayoutToPixels(image.naturalWidth), std::ceil(area.width));
    // Rounding the area up keeps a partly covered last pixel textured: an area 99.2 high allows
    // 100 rows, while a picture 50 high still gets 50.
    const float height = std::min(LayoutToPixels(image.naturalHeight), std::ceil(area.height));
    // Written as a negated test so that a NaN size is refused too, along with anything under one
    // pixel.
    if (!(width >= 1) || !(height >= 1))
        return false;
    texture = CKVFBmpMemManager::CreateWhiteBitmap(static_cast<int>(width), static_cast<int>(height));
    if (!texture)
        return false;
    // The current clip belongs to the page, not to the texture, and could cut the picture drawn
    // here. It is put back below, with no return in between.
    gfx::Region* clip = context->SetClipRegion(nullptr);
    const gfx::RectF source{static_cast<float>(image.sourceLeft), static_cast<float>(image.sourceTop),
                            static_cast<float>(image.sourceRight - image.sourceLeft),
                            static_cast<float>(image.sourceBottom - image.sourceTop)};
    // The destination is the full natural size even when the texture was made smaller. The picture
    // keeps its scale and the surplus falls outside: of 300 rows on a 100-row texture, the top 100
    // remain.
    context->DrawImage(texture.get(), image.bitmap.get(),
                       gfx::RectF{0, 0, LayoutToPixels(image.naturalWidth), LayoutToPixels(image.naturalHeight)},
                       source, FALSE);
    context->SetClipRegion(clip);
    brush.image = texture;
    return true;
}

// The first block of a chain paints the backgrounds of the whole chain before its own children and
// all the frames after them. Later blocks skip both passes, so their backgrounds cannot cover what
// an earlier block has drawn. The returned status is that of the children.
DWORD CRenderBlock::Draw(DWORD flags)
{
    if (!m_active && IsInteractiveView())
        return RenderStatus::kDone;
    // An empty text box draws nothing. An empty list text box is skipped only when no member or
    // block follows it, since as head of a chain it still has to paint for the others.
    if ((m_blockKind == BlockKind::kTextBox ||
         (m_blockKind == BlockKind::kListTextBox && !m_nextMemberId && !m_nextBlock)) &&
        !HasContent())
        return RenderStatus::kDone;
    gfx::Bitmap* target = GetDrawTarget(this);
    IRenderDrawContext* context = GetDrawContext();
    if (!target || !context)
        return RenderStatus::kDone;
    if (!(flags & DrawFlag::kNoBackground) && !m_prevBlock)
        for (CRenderBlock* block = this; block; block = block->m_nextBlock)
            block->DrawBlockBackground();
    DWORD result;
    {
        // This clip is confined to the inner braces, so the frame pass below is not cut by it and
        // sets its own bounds.
        RECT clip;
        GetClipRect(clip);
        ScopedClip scoped(context, ToPixels(clip));
        const bool vertical = IsVertical();
        for (const auto& set : m_paneSets) {
            // Starts again for each set, so no separator is drawn between the last pane of one set
            // and the first of the next.
            const SRenderPane* previous = nullptr;
            for (const SRenderPane& pane : set) {
                // Skipped panes do not become previous, so a separator spans the gap between the
                // nearest panes that count.
                if (!pane.enabled || pane.separatorMode == 0)
                    continue;
                if (previous && pane.separatorWidth > 0) {
                    SRenderPen pen;
                    pen.colour = pane.separatorColour;
                    pen.width = LayoutToPixels(pane.separatorWidth);
                    pen.style = pane.separatorMode;
                    SRenderPen* old = context->SelectPen(&pen);
                    if (!(flags & DrawFlag::kMeasureOnly)) {
                        if (vertical) {
                            // The line runs through the middle of the gap: a bottom of 7200 and a
                            // top of 21600 give 14400. Its length comes from the previous pane.
                            const float y = LayoutToPixels((previous->rect.bottom + pane.rect.top) / 2);
                            context->DrawLine(target, LayoutToPixels(previous->rect.left), y,
                                              LayoutToPixels(previous->rect.right), y);
                        } else {
                            const float x = LayoutToPixels((previous->rect.right + pane.rect.left) / 2);
                            context->DrawLine(target, x, LayoutToPixels(previous->rect.top), x,
                                              LayoutToPixels(previous->rect.bottom));
                        }
                    }
                    // The pen is a local object, so the old one must be selected again before it
                    // goes out of scope.
                    context->SelectPen(old);
                }
                // Set even when this pane has no separator width, because the next pane may still
                // need a line after it.
                previous = &pane;
            }
        }
        result = CRenderContainer::Draw(flags);
    }
    if (!(flags & DrawFlag::kNoFrame) && !m_prevBlock)
        for (CRenderBlock* block = this; block; block = block->m_nextBlock)
            block->DrawBlockFrame();
    return result;
}

DWORD CRenderBlock::DrawBlockBackground()
{
    gfx::Bitmap* target = GetDrawTarget(this);
    IRenderDrawContext* context = GetDrawContext();
    const SRenderImage* image = m_attr.backgroundImage;
    if (!target || !context || (!image && !HasColour(m_attr.backgroundColour)))
        return 0;
    const float fw = FrameWidthPixels(this);
    const FrameExtents e = ExtentsOf(this);
    const gfx::RectF rect = ToPixels(m_layoutRect);
    SRenderBrush brush;
    if (HasColour(m_attr.backgroundColour))
        brush.colour = m_attr.backgroundColour;
    // Declared outside the helper call so that the texture lives until the old brush is selected
    // again.
    std::shared_ptr<gfx::Bitmap> texture;
    // A picture whose texture cannot be made leaves this background out, not the page.
    if (image && !PrepareImageBrush(context, *image, rect, brush, texture))
        return 0;
    ScopedClip scoped(context, PassBounds(this, target));
    SRenderBrush* oldBrush = context->SelectBrush(&brush);
    // With a frame, the fill goes through the frame routines so that it follows the frame's shape;
    // without one, a plain rectangle is enough.
    if (fw > 0) {
        SRenderPen pen;
        // Alpha is 0, so the pen gives the outline its width without showing; the visible line
        // comes later from DrawBlockFrame.
        pen.colour = 0x00FFFFFF;
        pen.width = fw;
        SRenderPen* oldPen = context->SelectPen(&pen);
        if (m_blockKind == BlockKind::kCanvas) {
            context->DrawFrameWithPen(target, rect, m_attr.frameStyle, m_sideMask, TRUE, GetDirection());
        } else if (m_blockKind == BlockKind::kMiniPage) {
            context->DrawFrameToEdge(target, rect, m_attr.frameStyle, m_sideMask, TRUE, GetDirection());
        } else {
            if (AsBlock(m_parent) && AsBlock(m_parent)->IsMiniPage()) {
                // A neighbour that ranks above this block keeps the area they share, so this
                // background must not be painted over it.
                for (CRenderBlock* other : {m_prevBlock, m_nextBlock})
                    if (other && ChainOrder(other) < 0)
                        context->ExcludeRectFromRegion(scoped.Region(), ToPixels(other->m_layoutRect));
            }
            context->DrawFrame(target, rect, m_attr.frameStyle, e.e1, e.e2, e.e3, m_sideMask, TRUE, GetDirection());
        }
        context->SelectPen(oldPen);
    } else {
        context->FillRect(target, rect, GetDirection());
    }
    context->SelectBrush(oldBrush);
    return 0;
}

DWORD CRenderBlock::DrawBlockFrame()
{
    gfx::Bitmap* target = GetDrawTarget(this);
    IRenderDrawContext* context = GetDrawContext();
    const float fw = FrameWidthPixels(this);
    if (!target || !context || fw <= 0 || !HasColour(m_attr.frameColour))
        return 0;
    const FrameExtents e = ExtentsOf(this);
    gfx::RectF rect = ToPixels(m_layoutRect);
    // One pixel less at the right and bottom keeps those edges inside the popup window.
    if (CRenderBlock* parent = AsBlock(m_parent); parent && parent->m_blockKind == BlockKind::kPopupWindow) {
        rect.width -= 1;
        rect.height -= 1;
    }
    SRenderPen pen;
    pen.colour = m_attr.frameColour;
    pen.width = fw;
    pen.style = kFramePenStyle;
    SRenderPen* oldPen = context->SelectPen(&pen);
    {
        ScopedClip scoped(context, PassBounds(this, target));
        switch (m_blockKind) {
        case BlockKind::kCanvas:
            context->DrawFrameWithPen(target, rect, m_attr.frameStyle, m_sideMask, FALSE, 0);
            break;
        case BlockKind::kMiniPage:
            context->DrawFrameToEdge(target, rect, m_attr.frameStyle, m_sideMask, FALSE, 0);
            break;
        case BlockKind::kHeaderFooter:
            // Header and footer frames take no extents and no side mask; PassBounds has already
            // inflated their bounds to match.
            context->DrawFrameAround(target, rect, m_attr.frameStyle, 0, 0, 0, 0, FALSE, GetDirection());
            break;
        default:
            // Must come before DrawFrame: it cuts the joins out of the clip and may add bits to
            // m_sideMask, and DrawFrame relies on both.
            if (CRenderBlock* parent = AsBlock(m_parent); parent && parent->IsMiniPage())
                DrawBlockBorders(scoped.Region());
            context->DrawFrame(target, rect, m_attr.frameStyle, e.e1, e.e2, e.e3, m_sideMask, FALSE, 0);
            break;
        }
    }
    context->SelectPen(oldPen);
    return 0;
}

// Tells which of two joined blocks is dominant across the line direction: 1 for this one, -1 for
// the other, 0 for none. The smaller start edge wins, then the larger end edge. Horizontally, 0 to
// 100 against 20 to 80 gives 1, and -1 when asked from the other side. Equal spans give -1 from
// both sides, so each block yields to the other.
int CRenderBlock::ChainOrder(const CRenderBlock* other) const
{
    if (!other)
        return 0;
    const RECT& a = m_layoutRect;
    const RECT& b = other->m_layoutRect;
    if (!IsVertical()) {
        if (a.left == b.left)
            return b.right < a.right ? 1 : -1;
        return a.left < b.left ? 1 : -1;
    }
    if (a.top != b.top)
        return a.top < b.top ? 1 : -1;
    return b.bottom < a.bottom ? 1 : -1;
}

// Draws nothing itself: it removes from the clip the parts of this block's frame that would close
// off a joined neighbour, so that the following DrawFrame leaves them open. Returns true if at
// least one exclusion reported success.
bool CRenderBlock::DrawBlockBorders(gfx::Region* clip)
{
    IRenderDrawContext* context = GetDrawContext();
    if (!context)
        return false;
    const LONG fw = m_attr.frameWidth;
    const bool vertical = IsVertical();
    const bool marks = m_attr.frameStyle == 2;
    bool excluded = false;
    // The call stands before the "||" so that it runs even after an earlier exclusion has
    // succeeded.
    auto exclude = [&](const RECT& r) { excluded = context->ExcludeRectFromRegion(clip, ToPixels(r)) || excluded; };
    const RECT& own = m_layoutRect;
    struct Side {
        CRenderBlock* block;
        bool previous;
    };
    for (const Side side : {Side{m_prevBlock, true}, Side{m_nextBlock, false}}) {
        CRenderBlock* other = side.block;
        if (!other)
            continue;
        const int order = ChainOrder(other);
        if (order < 0) {
            // The strip is this block's own edge facing the neighbour, one frame width thick and
            // shortened by that width at both ends to keep the corners. For a rectangle from 0,0
            // to 720000,144000 with a frame of 7200, the previous side gives 7200,0 to
            // 712800,7200. In vertical text the previous block lies to the right and the next to
            // the left.
            RECT strip;
            if (!vertical)
                strip = side.previous ? RECT{own.left + fw, own.top, own.right - fw, own.top + fw}
                                      : RECT{own.left + fw, own.bottom - fw, own.right - fw, own.bottom};
            else
                strip = side.previous ? RECT{own.right - fw, own.top + fw, own.right, own.bottom - fw}
                                      : RECT{own.left, own.top + fw, own.left + fw, own.bottom - fw};
            exclude(strip);
            // For frame style 2 the open side is also recorded in the mask: 1 top, 2 bottom, 4
            // right, 8 left.
            if (marks)
                m_sideMask |= vertical ? (side.previous ? 4u : 8u) : (side.previous ? 1u : 2u);
            exclude(other->m_layoutRect);
        } else if (order > 0) {
            // This block is the wider one, so its edge opens only along the neighbour's interior.
            // The neighbour's rectangle loses its own frame at both ends and is extended by fw
            // across this block's edge. If a previous block spans 144000 to 576000 and ends at
            // 144000, with both frames 7200, the cut spans 151200 to 568800 and reaches down to
            // 151200.
            const LONG ofw = other->m_attr.frameWidth;
            RECT r = other->m_layoutRect;
            if (!vertical) {
                r.left += ofw;
                r.right -= ofw;
                if (side.previous)
                    r.bottom += fw;
                else
                    r.top -= fw;
            } else {
                r.top += ofw;
                r.bottom -= ofw;
                if (side.previous)
                    r.left -= fw;
                else
                    r.right += fw;
            }
            exclude(r);
        }
    }
    return excluded;
}
