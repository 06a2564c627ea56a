// CRenderBlock: construction and reset, the insertion chain, the insertion position, the used
// extent, panes and pane cuts, ruled lines with their filler blocks, the item dispatch, moving
// and finishing, and the block's free region.
#include "bookfile/KVFTagCodes.h"
#include "render/RenderContainer.h"
#include "render/RenderControls.h"
#include "render/RenderImage.h"
#include "render/RenderScreenBase.h"
#include "render/RenderState.h"

#include <algorithm>
#include <vector>

namespace {

constexpr WORD kDoubleLine = 48;

// Shared edges count as inside, so a block that fills the whole content rect passes.
bool Inside(const RECT& r, const RECT& outer)
{
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
}

// How far a ruled line reaches across lines.
LONG RuledLineExtent(const CRenderCtrlRuledLine* line)
{
    // A double line takes two widths and a gap of a third of the width, but at least 7200 units:
    // width 3000 gives 7200 + 6000 = 13200, width 30000 gives 70000.
    if (line->m_style == kDoubleLine)
        return std::max<LONG>(line->m_width / 3, 7200) + 2 * line->m_width;
    return line->m_width;
}

} // namespace

LONG GetBlockGap()
{
    SRatio damped;
    GetDampedTextScale10(damped);
    return MulDiv(120 * GetBaseUnit(), damped.num, damped.den);
}

CRenderBlock* GetScreenContentsPanel(CRenderWindow* item)
{
    CRenderScreenBase* screen = item ? item->GetScreen() : nullptr;
    return screen ? screen->GetContentsPanel() : nullptr;
}

CRenderBlock::CRenderBlock(WORD blockKind, WORD direction)
    : CRenderContainer(ContainerKind::kBlock),
      m_blockKind(blockKind)
{
    // The direction is stored before Reset, which rebuilds the free region and needs to know the
    // writing direction for it.
    m_attr.direction = static_cast<SHORT>(direction);
    Reset(false);
}

CRenderBlock::~CRenderBlock()
{
    ClearPanes();
    delete m_attr.backgroundImage;
}

// With keepChain the links to the neighbouring blocks, the continued flag, the layout stage and
// the shrink setting survive, so a block can be laid out afresh in its place. Panes, positions and
// children go in both cases.
void CRenderBlock::Reset(bool keepChain)
{
    m_xOffset = m_yOffset = 0;
    m_paneSets.clear();
    m_paneSetIndex = -1;
    m_paneIndex = 0;
    m_panesOn = FALSE;
    m_contentRect = m_layoutRect;
    m_blockScale = SRatio{};
    m_active = 0;
    m_keepRect = FALSE;
    m_noFit = FALSE;
    m_cornerMode = 0;
    m_candidateStart = 0;
    m_finished = m_placed = m_advanceAfter = FALSE;
    if (!keepChain) {
        m_sideMask = 0;
        m_prevBlock = m_nextBlock = nullptr;
        m_continued = FALSE;
        m_layoutStage = 0;
        m_shrinkToContent = TRUE;
    }
    // The link can only name a child (or the block itself), and the children go now.
    m_insertionBlock = nullptr;
    // The children go before the free region is rebuilt, because the region is what their used
    // extent leaves over.
    DeleteChildren();
    RebuildFreeRegion();
}

void CRenderBlock::ResetLayout() { Reset(true); }

BOOL CRenderBlock::LoadFromBookObject(const CKVFObject* object, SRatio textScale, const RECT*)
{
    ReleaseContent();
    if (!m_attr.Load(object, textScale)) {
        ReleaseContent();
        return FALSE;
    }
    return TRUE;
}

void CRenderBlock::ReleaseContent() { ClearPanes(); }

void CRenderBlock::GetContentRect(RECT& rect) { rect = m_contentRect; }

// The stage only climbs unless force is set, so a late call with a lower stage is harmless.
void CRenderBlock::RaiseLayoutStage(int32_t stage, bool force)
{
    if (force || stage > m_layoutStage)
        m_layoutStage = stage;
}

void CRenderBlock::MarkPlaced(BOOL) {}

void CRenderBlock::GetRect(RECT& rect) { rect = m_layoutRect; }

void CRenderBlock::GetOwnClipRect(RECT& rect) { rect = m_layoutRect; }

// Narrows the block's own rect by the clip rect of each enclosing block in turn. IntersectRect
// sets an empty rect when there is no overlap, so a block wholly outside its parent clips
// everything.
void CRenderBlock::GetClipRect(RECT& rect)
{
    GetOwnClipRect(rect);
    if (CRenderBlock* parent = AsBlock(m_parent)) {
        RECT outer;
        parent->GetClipRect(outer);
        RECT both;
        IntersectRect(&both, &rect, &outer);
        rect = both;
    }
}

bool CRenderBlock::CanPlace(RECT&, CRenderBlock*, int) { return true; }

// ---- insertion chain

CRenderBlock* CRenderBlock::GetInsertionBlock()
{
    // Asked for every character placed: the blocks met are kept on the stack while the chain is
    // short, as it nearly always is.
    constexpr size_t kShortChain = 16;
    const CRenderBlock* shortChain[kShortChain];
    size_t count = 0;
    std::vector<const CRenderBlock*> longChain;
    CRenderBlock* block = this;
    for (;;) {
        // A block that names itself is taken as the end of the chain, and the link is dropped.
        if (block->m_insertionBlock == block)
            block->m_insertionBlock = nullptr;
        CRenderBlock* next = block->m_insertionBlock;
        if (!next)
            return block;
        if (count < kShortChain) {
            shortChain[count++] = block;
        } else {
            // The 17th block moves the search to the vector. The first sixteen are copied over, so
            // the loop test still covers the whole chain.
            if (longChain.empty())
                longChain.assign(shortChain, shortChain + kShortChain);
            longChain.push_back(block);
        }
        const bool seen = longChain.empty() ? std::find(shortChain, shortChain + count, next) != shortChain + count
                                            : std::find(longChain.begin(), longChain.end(), next) != longChain.end();
        if (seen) {
            // A link back into the chain would loop for ever: the chain ends here.
            block->m_insertionBlock = nullptr;
            return block;
        }
        block = next;
    }
}

// With direct the link is this block's own. Otherwise it is set on the last block of the chain,
// which extends the chain; a null item then changes nothing, as that block has no link anyway.
void CRenderBlock::SetInsertionBlock(CRenderBlock* item, bool direct)
{
    if (direct)
        m_insertionBlock = item;
    else
        GetInsertionBlock()->m_insertionBlock = item;
}

// ---- positions

void CRenderBlock::SetInlinePos(LONG value)
{
    // A mini page that is continued or placed has fixed positions; this setter, SetProgressPos and
    // MoveBesideLastBlock all leave it alone.
    if (IsMiniPage() && IsContinuedOrPlaced())
        return;
    if (IsVertical())
        m_yOffset = value;
    else
        m_xOffset = value;
}

void CRenderBlock::SetProgressPos(LONG value)
{
    if (IsMiniPage() && IsContinuedOrPlaced())
        return;
    // Judged by the position before this call changes it: the panel is reported full when its free
    // rect has no extent left across lines.
    if (m_blockKind == BlockKind::kContentsPanel) {
        RECT free;
        GetFreeRect(free);
        if ((IsVertical() ? free.right - free.left : free.bottom - free.top) <= 0)
            SetLayoutStatus(LayoutStatus::kPanelFull);
    }
    const bool vertical = IsVertical();
    // The room left across lines in the content rect, for a position v.
    auto overshoot = [&](const RECT& c, LONG v) { return vertical ? c.left + v - c.right : c.top + v - c.bottom; };
    auto paneExtent = [&](const RECT& c) { return vertical ? c.right - c.left : c.bottom - c.top; };
    LONG position = value;
    // A copy, because NextPane replaces m_contentRect and the overshoot must be measured against
    // the pane being left.
    const RECT before = m_contentRect;
    // Carries a position past the pane's end into the following panes. With a pane 1000 high and
    // value 1300, 300 is carried; if the next pane is 200 high, it is skipped and the position
    // becomes 100 in the one after. When the panes run out, the value is stored as given.
    if (overshoot(before, value) > 0 && m_panesOn && NextPane()) {
        LONG carried = overshoot(before, value);
        while (carried >= paneExtent(m_contentRect)) {
            carried -= paneExtent(m_contentRect);
            if (!NextPane()) {
                carried = value;
                break;
            }
        }
        position = carried;
    }
    if (vertical)
        m_xOffset = position;
    else
        m_yOffset = position;
}

void CRenderBlock::SetLayoutPos(LONG along, LONG across)
{
    SetInlinePos(along);
    SetProgressPos(across);
}

void CRenderBlock::AdvanceInline(LONG delta) { SetInlinePos((IsVertical() ? m_yOffset : m_xOffset) + delta); }

void CRenderBlock::AdvanceProgress(LONG delta) { SetProgressPos((IsVertical() ? m_xOffset : m_yOffset) + delta); }

// Puts the position at a corner of the last child block. In horizontal writing mode 1 is bottom
// left, 2 bottom right and 3 top right; in vertical writing they are top left, bottom left and
// bottom right. Another mode counts as 1. With the content at 0,0 and a block from 100,200 to
// 400,500, mode 3 gives offsets 400 and 200.
void CRenderBlock::MoveBesideLastBlock(int32_t mode)
{
    if (IsMiniPage() && IsContinuedOrPlaced())
        return;
    CRenderBlock* last = FindLastChildBlock();
    if (!last || last->m_layoutRect == RECT{})
        return;
    if (mode < 1 || mode > 3)
        mode = 1;
    const RECT& c = m_contentRect;
    const RECT& r = last->m_layoutRect;
    if (IsVertical()) {
        // In vertical writing the x offset runs leftwards from the right edge of the content rect.
        m_xOffset = c.right - (mode == 3 ? r.right : r.left);
        m_yOffset = (mode == 1 ? r.top : r.bottom) - c.top;
    } else {
        m_xOffset = (mode == 1 ? r.left : r.right) - c.left;
        m_yOffset = (mode == 3 ? r.top : r.bottom) - c.top;
    }
    // Remembered on the block, so that RouteAroundFloats later frees the area belonging to the
    // same corner.
    last->m_cornerMode = static_cast<SHORT>(mode);
}

// Starts a new line beyond all that is used. The offsets are written directly, so this does not
// move on to the next pane as SetProgressPos may.
void CRenderBlock::AdvancePastContent()
{
    if (IsContinuedOrPlaced())
        return;
    const LONG used = GetUsedExtent(true);
    if (IsVertical()) {
        m_xOffset = used;
        m_yOffset = 0;
    } else {
        m_yOffset = used;
        m_xOffset = 0;
    }
    if (CRenderBlock* last = FindLastChildBlock())
        last->m_cornerMode = 0;
}

// ---- used extent and free rect

LONG CRenderBlock::GetUsedExtent(bool includePosition)
{
    // Measures how far the content rect is used across lines: from the top in horizontal writing,
    // from the right edge in vertical. Ordinary parts are not looked at; they count only through
    // the current position. With the content top at 100, a block ending at 400 and an offset of
    // 250, the result is 300.
    const RECT& c = m_contentRect;
    const bool vertical = IsVertical();
    LONG used = 0;
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        CRenderItem* child = m_children.GetNext(pos);
        if (CRenderBlock* block = AsBlock(child)) {
            // A block still being filled, not yet finished or lying outside the present pane does
            // not count.
            if (block->m_finished && block->m_active && block != m_insertionBlock && Inside(block->m_layoutRect, c))
                used =
                    std::max(used, vertical ? c.right - block->m_layoutRect.left : block->m_layoutRect.bottom - c.top);
        } else if (CRenderControl* control = AsControl(child); control && control->m_code == KVF_TAG_RULED_LINE) {
            auto* line = static_cast<CRenderCtrlRuledLine*>(control);
            // The control stores the middle of the line, so half its extent is added to reach the
            // far edge.
            const LONG half = RuledLineExtent(line) / 2;
            used = std::max(used, vertical ? c.right - line->m_x + half : line->m_y + half - c.top);
        }
    }
    if (includePosition)
        used = std::max(used, vertical ? m_xOffset : m_yOffset);
    return std::max<LONG>(used, 0);
}

// The rect may come out with a negative extent when more is used than the content rect holds, so
// test for <= 0, as SetProgressPos does.
void CRenderBlock::GetFreeRect(RECT& rect)
{
    rect = m_contentRect;
    const LONG used = GetUsedExtent(true);
    if (IsVertical())
        rect.right = m_contentRect.right - used;
    else
        rect.top = m_contentRect.top + used;
}

// ---- panes

DWORD CRenderBlock::SetPanes(int32_t count, LONG gap, int32_t separatorMode, LONG separatorWidth, DWORD separatorColour)
{
    if (count <= 0)
        return RenderStatus::kDone;
    // Once the content has moved past the first pane a new set cannot start here. The panes are
    // switched off and the caller gets kFull.
    if (m_paneIndex > 0) {
        m_panesOn = FALSE;
        return RenderStatus::kFull;
    }
    const RECT c = m_contentRect;
    const LONG used = GetUsedExtent(true);
    const bool vertical = IsVertical();
    // The panes of the earlier set are shortened to the part already used, so that they end where
    // the new set begins.
    if (m_paneSetIndex >= 0 && (!vertical || m_panesOn)) {
        for (SRenderPane& pane : m_paneSets[static_cast<size_t>(m_paneSetIndex)]) {
            if (vertical)
                pane.rect.left = std::max(pane.rect.left, c.right - used);
            else
                pane.rect.bottom = std::min(pane.rect.bottom, c.top + used);
        }
    }
    // Taken from the layout rect, since the content rect may be just one pane of an earlier set. A
    // width of 1000 with three panes and a gap of 50 gives panes of 300 starting at 0, 350 and
    // 700.
    const LONG span = vertical ? m_layoutRect.bottom - m_layoutRect.top : m_layoutRect.right - m_layoutRect.left;
    // A gap too large for the block leaves panes of no extent, never of a negative one.
    const LONG size = std::max<LONG>((span - gap * (count - 1)) / count, 0);
    std::vector<SRenderPane> set;
    for (int32_t i = 0; i < count; ++i) {
        SRenderPane pane;
        const LONG start = i * (size + gap);
        if (vertical)
            pane.rect = RECT{c.left, c.top + start, c.right - used, c.top + start + size};
        else
            pane.rect = RECT{c.left + start, c.top + used, c.left + start + size, c.bottom};
        pane.separatorMode = separatorMode;
        pane.separatorWidth = separatorWidth;
        pane.separatorColour = separatorColour;
        pane.direction = GetDirection();
        set.push_back(pane);
    }
    m_paneSets.push_back(std::move(set));
    m_paneSetIndex = static_cast<int32_t>(m_paneSets.size()) - 1;
    m_paneIndex = 0;
    // The first pane becomes the content rect, and the offsets, which count from its edges, start
    // again at zero.
    m_contentRect = m_paneSets.back().front().rect;
    RebuildFreeRegion();
    m_panesOn = TRUE;
    m_xOffset = m_yOffset = 0;
    return RenderStatus::kDone;
}

bool CRenderBlock::HasNextPane() const
{
    return m_panesOn && m_paneSetIndex >= 0 &&
           static_cast<size_t>(m_paneIndex) + 1 < m_paneSets[static_cast<size_t>(m_paneSetIndex)].size();
}

bool CRenderBlock::NextPane()
{
    if (!HasNextPane())
        return false;
    // The index moves before the pane is tested. At a disabled pane the call fails with the index
    // on that pane and the content rect unchanged.
    ++m_paneIndex;
    const SRenderPane& pane = m_paneSets[static_cast<size_t>(m_paneSetIndex)][static_cast<size_t>(m_paneIndex)];
    if (!pane.enabled)
        return false;
    m_contentRect = pane.rect;
    RebuildFreeRegion();
    // Only the position across lines starts again; the position along the line is kept.
    if (IsVertical())
        m_xOffset = 0;
    else
        m_yOffset = 0;
    return true;
}

// Ends the use of panes at position and gives the block its full width back. The cut is only noted
// here; ApplyPaneCuts shortens the panes when a block is finished. FALSE means that no cut was
// possible because there is no pane set or the content has left the first pane.
BOOL CRenderBlock::CutPanes(LONG position, CRenderBlock* child)
{
    if (m_blockKind == BlockKind::kContentsPanel)
        if (CRenderScreenBase* screen = GetScreen())
            screen->ClearPaneFlag();
    if (m_paneIndex != 0 || m_paneSetIndex < 0 || m_paneSets[static_cast<size_t>(m_paneSetIndex)].empty())
        return FALSE;
    const LONG margin = 50 * GetBaseUnit();
    for (SRenderPane& pane : m_paneSets[static_cast<size_t>(m_paneSetIndex)]) {
        // The cut lies a margin before position but not before the pane's start. In horizontal
        // writing position 5000, margin 300 and pane top 4800 give 4800, a pane of no height,
        // which ApplyPaneCuts disables.
        pane.cutPosition =
            IsVertical() ? std::min(position + margin, pane.rect.right) : std::max(position - margin, pane.rect.top);
        pane.cutPending = TRUE;
        pane.cutChild = child;
    }
    m_contentRect = m_layoutRect;
    RebuildFreeRegion();
    m_panesOn = FALSE;
    return TRUE;
}

void CRenderBlock::ApplyPaneCuts()
{
    for (auto& set : m_paneSets) {
        for (SRenderPane& pane : set) {
            if (!pane.cutPending)
                continue;
            if (IsVertical()) {
                pane.rect.left = pane.cutPosition;
                if (pane.cutPosition >= pane.rect.right)
                    pane.enabled = FALSE;
            } else {
                pane.rect.bottom = pane.cutPosition;
                if (pane.rect.top >= pane.cutPosition)
                    pane.enabled = FALSE;
            }
            // Each cut is applied once, so calling this after every finished block does no harm.
            pane.cutPending = FALSE;
        }
    }
}

void CRenderBlock::ClearPanes()
{
    m_panesOn = FALSE;
    m_paneSets.clear();
    m_paneSetIndex = -1;
    m_contentRect = m_layoutRect;
}

// ---- item dispatch

DWORD CRenderBlock::AddItem(CRenderItem* item)
{
    if (CRenderWindow* window = AsWindow(item))
        return AddWindowItem(window);
    if (CRenderControl* control = AsControl(item))
        return AddControlItem(control);
    return RenderStatus::kNotTaken;
}

DWORD CRenderBlock::AddWindowItem(CRenderWindow* item)
{
    if (CRenderParts* parts = AsParts(item))
        return AddPartsItem(parts);
    return RenderStatus::kNotTaken;
}

DWORD CRenderBlock::AddControlItem(CRenderControl* control)
{
    control->m_owner = this;
    if (control->m_code == KVF_TAG_RULED_LINE)
        return AddRuledLine(static_cast<CRenderCtrlRuledLine*>(control));
    // Other controls are accepted and destroyed at once, so the caller must not touch the control
    // after kDone.
    delete control;
    return RenderStatus::kDone;
}

DWORD CRenderBlock::AddRuledLine(CRenderCtrlRuledLine* control)
{
    control->m_owner = this;
    const bool vertical = IsVertical();
    // A second pass runs only after CutPanes has restored the full content rect. The panes are off
    // by then, so the loop cannot cut again and ends.
    for (;;) {
        const RECT c = m_contentRect;
        LONG x = m_xOffset;
        LONG y = m_yOffset;
        // Such a block no longer has a moving position, so the line goes below what is used, after
        // a gap unless the block is still empty.
        if (IsContinuedOrPlaced()) {
            LONG used = GetUsedExtent(false);
            if (used > 0)
                used += GetBlockGap();
            if (vertical) {
                x = used;
                y = 0;
            } else {
                x = 0;
                y = used;
            }
        }
        const LONG extent = RuledLineExtent(control);
        LONG length = control->m_length;
        RECT filler;
        if (!vertical) {
            const LONG top = c.top + y;
            if (top + extent > c.bottom)
                return RenderStatus::kFull;
            LONG left = c.left + x;
            // A line that does not fit beside the position returns to the starting edge. Only one
            // longer than the whole content rect cuts the panes or, without panes, is shortened:
            // in a width of 1000 at x 300, length 800 starts at 0 uncut, while 1200 becomes 1000.
            if (left + length > c.right) {
                if (c.left + length > c.right) {
                    if (m_panesOn) {
                        if (CutPanes(top, nullptr))
                            continue;
                        return RenderStatus::kFull;
                    }
                    length = c.right - c.left;
                }
                left = c.left;
            }
            control->m_x = left;
            control->m_y = top + extent / 2;
            filler = RECT{left, top, left + length, top + extent};
            if (!IsContinuedOrPlaced()) {
                m_xOffset = 0;
                m_yOffset = top + extent - c.top;
            }
        } else {
            const LONG right = c.right - x;
            if (right - extent < c.left)
                return RenderStatus::kFull;
            LONG top = c.top + y;
            if (top + length > c.bottom) {
                if (c.top + length > c.bottom) {
                    if (m_panesOn) {
                        if (CutPanes(right, nullptr))
                            continue;
                        return RenderStatus::kFull;
                    }
                    length = c.bottom - c.top;
                }
                top = c.top;
            }
            // As in the horizontal case the control keeps the middle of the line, while the filler
            // covers its full extent.
            control->m_x = right - extent / 2;
            control->m_y = top;
            filler = RECT{right - extent, top, right, top + length};
            if (!IsContinuedOrPlaced()) {
                m_yOffset = 0;
                m_xOffset = c.right - (right - extent);
            }
        }
        control->m_length = length;
        if (DWORD result = CRenderContainer::AddItem(control))
            return result;
        // The filler lets the ruled line be found as the last child block. It is active but not
        // finished, so GetUsedExtent counts the line through its control and not through this
        // block.
        auto* block = new CRenderBlock(BlockKind::kFiller, GetDirection());
        block->SetLayoutRect(filler);
        block->m_parent = this;
        block->m_active = 1;
        CRenderContainer::AddItem(block);
        control->m_filler = block;
        // Comes last because the new position is measured from the children just added.
        AdvancePastContent();
        return RenderStatus::kDone;
    }
}

DWORD CRenderBlock::AddPartsItem(CRenderParts* item)
{
    CRenderBlock* child = AsBlock(item);
    if (!child)
        return CRenderContainer::AddItem(item);
    DWORD result;
    switch (child->m_blockKind) {
    case BlockKind::kTextBox:
    case BlockKind::kListTextBox:
        result = PlaceTextBlock(child);
        break;
    case BlockKind::kImageBox:
    case BlockKind::kButtonBox:
    case BlockKind::kCanvas:
        result = PlaceBoxBlock(child);
        break;
    case BlockKind::kMiniPage:
        result = PlaceMiniPage(child);
        break;
    default:
        result = CRenderContainer::AddItem(child);
        break;
    }
    // After a successful placement the child becomes the end of this block's insertion chain, so
    // the following content goes into it.
    if (result == RenderStatus::kDone)
        m_insertionBlock = child;
    return result;
}

// ---- moving

void CRenderBlock::SetLayoutRect(const RECT& rect)
{
    // Vertical layout starts at the right edge, so the shift is taken from there. If only the left
    // edge moves from 400 to 200, the children stay in place.
    const LONG dx = IsVertical() ? rect.right - m_layoutRect.right : rect.left - m_layoutRect.left;
    const LONG dy = rect.top - m_layoutRect.top;
    if (dx != 0 || dy != 0)
        MoveChildrenBy(dx, dy);
    m_layoutRect = rect;
    m_hitRect = rect;
    m_contentRect = rect;
    RebuildFreeRegion();
}

void CRenderBlock::MoveChildrenBy(LONG dx, LONG dy)
{
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        CRenderWindow* child = AsWindow(m_children.GetNext(pos));
        if (!child)
            continue;
        // Both rects are copied first, because SetLayoutRect on a block also overwrites the hit
        // rect; SetHitRect then puts the shifted one back. A child block moves its own children in
        // the same call.
        RECT layout = child->m_layoutRect;
        RECT hit = child->m_hitRect;
        OffsetRect(&layout, dx, dy);
        OffsetRect(&hit, dx, dy);
        child->SetLayoutRect(layout);
        child->SetHitRect(hit);
    }
}

// The content rect moves along, so a block narrowed to a pane stays narrowed, whereas
// SetLayoutRect sets the content rect to the full rect.
void CRenderBlock::OffsetBy(LONG dx, LONG dy)
{
    OffsetRect(&m_layoutRect, dx, dy);
    OffsetRect(&m_hitRect, dx, dy);
    OffsetRect(&m_contentRect, dx, dy);
    MoveChildrenBy(dx, dy);
}

// ---- finishing

DWORD CRenderBlock::Finish(BOOL advanceAfter)
{
    if (m_finished)
        return RenderStatus::kDone;
    m_advanceAfter = advanceAfter;
    // On failure the block stays unfinished, so Finish can be called again; once it has succeeded,
    // further calls do nothing.
    if (DWORD result = PlaceInParent())
        return result;
    m_active = 1;
    // The block now has its place, so cuts that CutPanes left pending on the contents panel take
    // effect.
    if (CRenderBlock* panel = GetScreenContentsPanel(this))
        panel->ApplyPaneCuts();
    m_finished = TRUE;
    return RenderStatus::kDone;
}

DWORD CRenderBlock::PlaceInParent()
{
    if (CRenderBlock* parent = AsBlock(m_parent))
        return parent->FitChild(m_layoutRect, this);
    return RenderStatus::kDone;
}

// Stops at the first child that counts. A paragraph start or line end is enough, even with no
// glyph; other controls, ruled lines among them, are not.
bool CRenderBlock::HasContent()
{
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        CRenderItem* child = m_children.GetNext(pos);
        if (CRenderControl* control = AsControl(child)) {
            if (control->m_code == KVF_TAG_PARAGRAPH_BEGIN || control->m_code == KVF_TAG_LINE_END)
                return true;
            continue;
        }
        CRenderWindow* window = AsWindow(child);
        if (!window)
            continue;
        if (window->IsDrawing())
            return true;
        CRenderBlock* block = AsBlock(child);
        if (!block) {
            if (window->IsParts())
                return true;
            continue;
        }
        // An empty list text box still counts while it has a following member or block.
        if (block->m_blockKind == BlockKind::kListTextBox && (block->m_nextMemberId || block->m_nextBlock))
            return true;
        if (!block->IsBlank(false))
            return true;
    }
    return false;
}

CRenderBlock* CRenderBlock::FindLastChildBlock() const
{
    for (POSITION pos = m_children.GetTailPosition(); pos;)
        if (CRenderBlock* block = AsBlock(m_children.GetPrev(pos)))
            return block;
    return nullptr;
}

// ---- free region

void CRenderBlock::RebuildFreeRegion()
{
    // Leaves a single area: the content rect without the used extent. The current position is not
    // taken into account.
    m_freeRegion.Clear();
    const LONG used = GetUsedExtent(false);
    RECT rect;
    GetContentRect(rect);
    if (IsVertical())
        rect.right -= used;
    else
        rect.top += used;
    m_freeRegion.AddPair(rect, rect);
}

void CRenderBlock::UpdateFreeRegionForFloats()
{
    if (IsMiniPage()) {
        RouteAroundFloats();
        return;
    }
    CRenderBlock* last = FindLastChildBlock();
    if (!last)
        return;
    m_freeRegion.Clear();
    const RECT& c = m_contentRect;
    // The area beyond the last block is used if that block lies in the present content rect.
    // Otherwise, or if nothing remains, the plain region is rebuilt.
    if (Inside(last->m_layoutRect, c)) {
        const RECT rest = IsVertical() ? RECT{c.left, c.top, last->m_layoutRect.left, c.bottom}
                                       : RECT{c.left, last->m_layoutRect.bottom, c.right, c.bottom};
        m_freeRegion.AddPair(rest, rest);
        if (!m_freeRegion.IsEmpty())
            return;
    }
    RebuildFreeRegion();
}

void CRenderBlock::RouteAroundFloats()
{
    if (m_placed) {
        RebuildFreeRegion();
        return;
    }
    if (!FindLastChildBlock())
        return;
    m_freeRegion.Clear();
    RECT a;
    GetContentRect(a);
    const bool vertical = IsVertical();
    // Children are taken in order, as the areas build up. A block with corner mode 0 discards the
    // areas found before it and starts afresh from its own corner.
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        CRenderBlock* child = AsBlock(m_children.GetNext(pos));
        if (!child || !Inside(child->m_layoutRect, m_contentRect))
            continue;
        const POINT c = child->GetCornerPoint(GetDirection());
        const SHORT mode = child->m_cornerMode;
        // In a content rect of 1000 by 1000, a block from 200,100 to 600,400 frees the strip below
        // 400 and the part left of 200 in mode 1, the strip and the part right of 600 in mode 2,
        // and only the part right of 600 in mode 3.
        if (!vertical) {
            const RECT below{a.left, c.y, a.right, a.bottom};
            switch (mode) {
            case 0:
                m_freeRegion.Clear();
                m_freeRegion.AddRect(below);
                break;
            case 2:
                m_freeRegion.AddPair(below, RECT{c.x, a.top, a.right, a.bottom});
                break;
            case 3:
                m_freeRegion.AddRect(RECT{c.x, a.top, a.right, a.bottom});
                break;
            default:
                m_freeRegion.AddPair(below, RECT{a.left, a.top, c.x, a.bottom});
                break;
            }
        } else {
            const RECT beyond{a.left, a.top, c.x, a.bottom};
            switch (mode) {
            case 0:
                m_freeRegion.Clear();
                m_freeRegion.AddRect(beyond);
                break;
            case 2:
                m_freeRegion.AddPair(beyond, RECT{a.left, c.y, a.right, a.bottom});
                break;
            case 3:
                m_freeRegion.AddRect(RECT{a.left, c.y, a.right, a.bottom});
                break;
            default:
                m_freeRegion.AddPair(beyond, RECT{a.left, a.top, a.right, c.y});
                break;
            }
        }
    }
    // This can happen when no child lies in the content rect, for example after a change of pane.
    if (m_freeRegion.IsEmpty())
        RebuildFreeRegion();
}

bool CRenderBlock::CheckFreeArea(const RECT& candidate, SRenderOverflow& overflow)
{
    overflow = SRenderOverflow{};
    // The probe is the corner where the candidate begins. A rect's right edge lies outside it,
    // hence the 1 taken off in vertical writing.
    const POINT probe = IsVertical() ? POINT{candidate.right - 1, candidate.top} : POINT{candidate.left, candidate.top};
    RECT area;
    // FALSE with no flags set means that no free area was found at the probe; FALSE with flags
    // tells how far the candidate sticks out. With the area ending at 1000, a candidate ending at
    // 1100 gives 100 on the right.
    if (!m_freeRegion.GetFreeArea(probe, area, GetDirection()))
        return false;
    if (candidate.left < area.left) {
        overflow.flags |= OverflowFlag::kLeft;
        overflow.left = area.left - candidate.left;
    }
    if (area.right < candidate.right) {
        overflow.flags |= OverflowFlag::kRight;
        overflow.right = candidate.right - area.right;
    }
    if (candidate.top < area.top) {
        overflow.flags |= OverflowFlag::kTop;
        overflow.top = area.top - candidate.top;
    }
    if (area.bottom < candidate.bottom) {
        overflow.flags |= OverflowFlag::kBottom;
        overflow.bottom = candidate.bottom - area.bottom;
    }
    return overflow.flags == 0;
}

// The direction is passed in because the enclosing block's writing decides which corner a mode
// means. Modes 1 to 3 name the same corners as in MoveBesideLastBlock, and mode 0 is the corner
// where the block begins.
POINT CRenderBlock::GetCornerPoint(WORD direction) const
{
    const RECT& r = m_layoutRect;
    if (direction == WritingDirection::kHorizontal) {
        switch (m_cornerMode) {
        case 0:
            return POINT{r.left, r.top};
        case 2:
            return POINT{r.right, r.bottom};
        case 3:
            return POINT{r.right, r.top};
        default:
            return POINT{r.left, r.bottom};
        }
    }
    switch (m_cornerMode) {
    case 0:
        return POINT{r.right, r.top};
    case 2:
        return POINT{r.left, r.bottom};
    case 3:
        return POINT{r.right, r.bottom};
    default:
        return POINT{r.left, r.top};
    }
}
