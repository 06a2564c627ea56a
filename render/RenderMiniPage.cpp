// The mini page: geometry inset by its frame, placement of its children by region test, growth
// to its content, and the overflow stages of its insertion block.
#include "render/RenderMiniPage.h"

#include "render/RenderState.h"

#include <algorithm>

namespace {

constexpr SHORT kRule12 = 0x12;
constexpr SHORT kRule14 = 0x14;
constexpr SHORT kRule21 = 0x21;
constexpr SHORT kRule22 = 0x22;
constexpr SHORT kRule41 = 0x41;
constexpr SHORT kRule44 = 0x44;

// No check is made on the width: a frame wider than half the rect gives an inverted, empty result.
RECT Inset(const RECT& r, LONG by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

} // namespace

CRenderMiniPage::CRenderMiniPage(WORD direction) : CRenderContentsPanel(direction, BlockKind::kMiniPage)
{
    m_active = 0;
    m_continued = FALSE;
    m_placed = FALSE;
}

BOOL CRenderMiniPage::LoadFromBookObject(const CKVFObject* object, SRatio textScale, const RECT* parentRect)
{
    if (!CRenderContentsPanel::LoadFromBookObject(object, textScale, parentRect))
        return FALSE;
    // Set after the base load, so it replaces whatever rule code that load left.
    m_attr.ruleCode = IsVertical() ? kRule21 : kRule12;
    return TRUE;
}

void CRenderMiniPage::GetRect(RECT& rect) { rect = Inset(m_layoutRect, m_attr.frameWidth); }

// Insets only the sides of the content rect that still lie on the layout rect; a side already
// moved inwards is taken as it is. With a frame of 5, layout 0 to 200 and content 0 to 150 across,
// the result runs from 5 to 150.
void CRenderMiniPage::GetContentRect(RECT& rect)
{
    const LONG f = m_attr.frameWidth;
    rect = m_contentRect;
    if (rect.left == m_layoutRect.left)
        rect.left += f;
    if (rect.top == m_layoutRect.top)
        rect.top += f;
    if (rect.right == m_layoutRect.right)
        rect.right -= f;
    if (rect.bottom == m_layoutRect.bottom)
        rect.bottom -= f;
}

// Only the leading side moves with the offsets: the right in vertical writing, where m_xOffset
// counts leftwards, and the top in horizontal writing. The other three sides come from the frame
// inset.
void CRenderMiniPage::GetFreeRect(RECT& rect)
{
    RECT c;
    GetContentRect(c);
    GetRect(rect);
    if (IsVertical())
        rect.right = c.right - m_xOffset;
    else
        rect.top = c.top + m_yOffset;
}

DWORD CRenderMiniPage::SetPanes(int32_t, LONG, int32_t, LONG, DWORD) { return RenderStatus::kDone; }

// The limit is the parent block's rect less this page's frame; the page's own rect serves only
// without a parent block. Sizes are only ever reduced.
void CRenderMiniPage::ClampChildSize(CRenderBlock* child)
{
    const CRenderBlock* parent = AsBlock(m_parent);
    const RECT bounds = Inset(parent ? parent->m_layoutRect : m_layoutRect, m_attr.frameWidth);
    child->m_attr.naturalWidth = std::min(child->m_attr.naturalWidth, bounds.right - bounds.left);
    child->m_attr.naturalHeight = std::min(child->m_attr.naturalHeight, bounds.bottom - bounds.top);
}

DWORD CRenderMiniPage::PlaceTextBlock(CRenderBlock* child)
{
    // On a continued page, rules 0x22 and 0x44 are narrowed to the form for the child's direction.
    // The reference writes into the child's attributes, so the change outlasts this call.
    if (m_continued) {
        SHORT& rule = child->m_attr.ruleCode;
        if (rule == kRule22)
            rule = child->IsVertical() ? kRule21 : kRule12;
        else if (rule == kRule44)
            rule = child->IsVertical() ? kRule41 : kRule14;
    }
    return CRenderContentsPanel::PlaceTextBlock(child);
}

// Puts the candidate behind what is already used; it is written back only on success. With content
// top 10, offset 40, used extent 30 and gap 5, a set flag gives p = 45 and a top of 55. An active
// child is refused, yet the page still counts as placed.
bool CRenderMiniPage::CanPlace(RECT& candidate, CRenderBlock* child, int flag)
{
    if (child->m_active) {
        MarkPlaced(TRUE);
        return false;
    }
    const LONG used = GetUsedExtent(false);
    const LONG w = candidate.right - candidate.left;
    const LONG h = candidate.bottom - candidate.top;
    RECT c;
    GetContentRect(c);
    const SHORT rule = child->m_attr.ruleCode;
    LONG p = std::max(IsVertical() ? m_xOffset : m_yOffset, used);
    if (flag && used != 0)
        p += GetBlockGap();
    RECT r;
    if (!IsVertical()) {
        const LONG left = child->m_continued && rule == kRule41 ? c.right - w : c.left;
        const LONG top = c.top + p;
        r = RECT{left, top, left + w, top + h};
        // Only these rules are cut at the content edge; other blocks may run past it. A cut block
        // that would start at or beyond the edge becomes empty and is refused below.
        if (rule == kRule12 || rule == kRule14)
            r.bottom = std::min(r.bottom, c.bottom);
    } else {
        const LONG right = c.right - p;
        r = RECT{right - w, c.top, right, c.top + h};
        if (rule == kRule21 || rule == kRule41)
            r.left = std::max(r.left, c.left);
    }
    if (IsRectEmpty(&r))
        return false;
    candidate = r;
    MarkPlaced(TRUE);
    RECT rest = c;
    if (IsVertical())
        rest.right = r.right;
    else
        rest.top = r.top;
    // Entries of a region restrict one another, so the old ones must go first. The new area starts
    // at the child's leading edge and thus still includes the child itself.
    m_freeRegion.Clear();
    m_freeRegion.AddPair(rest, rest);
    return true;
}

void CRenderMiniPage::AdvanceAfterChild(CRenderBlock* child)
{
    if (IsContinuedOrPlaced())
        return;
    RECT r;
    GetRect(r);
    const RECT& c = child->m_layoutRect;
    // Vertical writing measures from the right edge to the child's left: right 300 and left 240
    // give 60.
    m_xOffset = IsVertical() ? r.right - c.left : c.left - r.left;
    m_yOffset = c.bottom - r.top;
}

// Starts from the leading edge, so without a counted child the result is that edge moved by the
// frame width. In horizontal writing, bottoms of 120 and 180 with a frame of 5 give 185.
LONG CRenderMiniPage::MeasureContentEdge()
{
    RECT c;
    GetContentRect(c);
    const bool vertical = IsVertical();
    LONG edge = vertical ? m_layoutRect.right : m_layoutRect.top;
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        const CRenderBlock* block = AsBlock(m_children.GetNext(pos));
        if (!block || !block->m_active)
            continue;
        RECT inside;
        // The intersection equals the block's own rect only when the block lies wholly inside; one
        // that sticks out does not count.
        if (!IntersectRect(&inside, &block->m_layoutRect, &c) || !(inside == block->m_layoutRect))
            continue;
        edge = vertical ? std::min(edge, block->m_layoutRect.left) : std::max(edge, block->m_layoutRect.bottom);
    }
    return vertical ? edge - m_attr.frameWidth : edge + m_attr.frameWidth;
}

DWORD CRenderMiniPage::PlaceInParent()
{
    CRenderBlock* parent = AsBlock(m_parent);
    if (!parent)
        return RenderStatus::kDone;
    RECT r = m_layoutRect;
    if (m_shrinkToContent) {
        const LONG a = MeasureContentEdge();
        if (!IsVertical()) {
            const LONG b = a - m_layoutRect.top;
            // A continued page ends exactly at its content; otherwise the natural height is a
            // minimum. With top 100 and edge 185, a natural height of 60 gives bottom 185, and one
            // of 120 gives 220.
            r.bottom = m_continued ? a : r.top + std::max(m_attr.naturalHeight, b);
        } else {
            const LONG b = m_layoutRect.right - a;
            if (m_continued)
                r.left = a;
            else if (!parent->IsVertical())
                r.right = r.left + std::max(m_attr.naturalWidth, b);
            else
                r.left = r.right - std::max(m_attr.naturalWidth, b);
        }
    }
    return parent->FitChild(r, this);
}

// Without an item, a kind this page's own stage has already reached is refused.
bool CRenderMiniPage::TryRefit(int kind, CRenderItem* item)
{
    if ((!item && m_layoutStage >= kind) || (kind != 2 && kind != 3))
        return false;
    CRenderBlock* b = m_insertionBlock;
    if (!b || b == this)
        return false;
    const RECT& br = b->m_layoutRect;
    // Rects exclude their right edge, so the probe steps one unit inside it.
    const POINT probe = IsVertical() ? POINT{br.right - 1, br.top} : POINT{br.left, br.top};
    RECT area;
    if (!m_freeRegion.GetFreeArea(probe, area, GetDirection()))
        return false;
    RECT grown = br;
    // Kind 2 applies only when page and block differ in direction; kind 3 goes by the block's rule
    // and keeps its leading side, top or right, in place.
    if (kind == 2) {
        if (!IsVertical() && b->IsVertical()) {
            grown.left = area.left;
            grown.right = area.right;
        } else if (IsVertical() && !b->IsVertical()) {
            grown.top = area.top;
            grown.bottom = area.bottom;
        } else {
            return false;
        }
    } else if (!IsVertical() && b->m_attr.ruleCode == kRule21) {
        grown.left = area.left;
        grown.right = area.right;
        grown.bottom = area.bottom;
    } else if (IsVertical() && b->m_attr.ruleCode == kRule12) {
        grown.left = area.left;
        grown.top = area.top;
        grown.bottom = area.bottom;
    } else {
        return false;
    }
    // Only kind 3 fails on an unchanged rect; kind 2 still raises the stage and reports success.
    if (kind == 3 && grown == br)
        return false;
    b->SetLayoutRect(grown);
    b->m_shrinkToContent = FALSE;
    b->RaiseLayoutStage(kind, false);
    if (b->m_blockKind == BlockKind::kListTextBox)
        if (CRenderBlock* previous = FindBlockListPredecessor(b))
            b->ContinueFromPrevious(previous);
    return true;
}

// Tries the remedies in order: growing the current area, then refitting the insertion block by its
// stage, then giving it up. Success trades kFull for kLayoutAgain, or for kRestartInnermost when
// the block is removed; if nothing helps, kFull stays set.
DWORD CRenderMiniPage::HandleOverflow(DWORD status, CRenderItem* item)
{
    if (status & RenderStatus::kChainMember)
        return status;
    if (StopAtNextPane(status, item))
        return status;
    CRenderBlock* b = m_insertionBlock == this ? nullptr : m_insertionBlock;
    const auto relayout = [&] { status = (status & ~RenderStatus::kFull) | RenderStatus::kLayoutAgain; };
    if (!b) {
        // Nothing here can be refitted.
    } else if (m_continued) {
        if (TryGrowCurrent()) {
            b->ResetLayout();
            relayout();
        }
    } else {
        if (m_placed && TryGrowCurrent()) {
            relayout();
        } else {
            const auto giveUp = [&] {
                // A block that shares the page's direction is not given up; its status stays as it
                // is.
                if (b->GetDirection() != GetDirection()) {
                    MarkPlaced(TRUE);
                    status = (status & ~RenderStatus::kFull) | RenderStatus::kRestartInnermost;
                }
            };
            const int32_t stage = b->m_layoutStage;
            if (stage <= 2) {
                // Stages 0 and 1 try kind 2, stage 2 tries kind 3; at stage 3 no refit is left.
                if (TryRefit(stage <= 1 ? 2 : 3, item))
                    relayout();
                else
                    giveUp();
            } else if (stage == 3) {
                giveUp();
            }
        }
        if (status & RenderStatus::kRestartInnermost) {
            // Cleared before the removal, so the member does not keep pointing at a removed block.
            m_insertionBlock = nullptr;
            RemoveItem(b);
        } else if (status & RenderStatus::kLayoutAgain) {
            b->ResetLayout();
        } else {
            m_shrinkToContent = FALSE;
        }
    }
    // Still full: PlaceInParent must then keep the whole rect instead of fitting it to the
    // content.
    if (status & RenderStatus::kFull)
        m_shrinkToContent = FALSE;
    return status;
}

// Goes by the page's own stage, unlike HandleOverflow, which reads the insertion block's. An
// unplaced page is marked and restarted first; up to stage 2 it restarts after a refit attempt, at
// stage 3 it may grow, and beyond that it is done.
DWORD CRenderMiniPage::OnOverflow()
{
    DWORD result = RenderStatus::kDone;
    if (!m_placed) {
        MarkPlaced(TRUE);
        result = RenderStatus::kRestartInnermost;
    } else if (m_layoutStage <= 2) {
        if (!TryRefit(m_layoutStage <= 1 ? 2 : 3, nullptr))
            MarkPlaced(TRUE);
        result = RenderStatus::kRestartInnermost;
    } else if (m_layoutStage == 3) {
        result = TryGrowCurrent() ? RenderStatus::kLayoutAgain : RenderStatus::kDone;
    }
    CRenderBlock* b = m_insertionBlock == this ? nullptr : m_insertionBlock;
    if (b && result == RenderStatus::kRestartInnermost) {
        m_insertionBlock = nullptr;
        RemoveItem(b);
    } else if (b && result == RenderStatus::kLayoutAgain) {
        b->ResetLayout();
    }
    return result;
}
