// Child block placement: the candidate rect of a child from its rule code and the insertion
// position, fitted into the free region by moving, clipping or shrinking it, by moving to the
// next pane or by cutting the panes; and the fit of a finished child.
#include "render/Ratio.h"
#include "render/RenderCanvas.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include <algorithm>

namespace {

// Finds room for a child block inside its parent, first as a candidate rect and later as the
// finished size. The three entry points for text, mini pages and boxes meet in PlaceChild, which
// builds the candidate and hands it to PlaceChildInRect. There the fitters correct one overflowing
// side after another until the child can be added; a nonzero fitter result ends that pass, and 1
// makes PlaceChild start over. FitChild handles the finished child and may cut the panes and test
// again. These steps share the parent's free region, insertion offsets and pane state.
constexpr SHORT kRule12 = 0x12;
constexpr SHORT kRule14 = 0x14;
constexpr SHORT kRule21 = 0x21;
constexpr SHORT kRule41 = 0x41;
constexpr SHORT kRule22 = 0x22;
constexpr SHORT kRule44 = 0x44;

enum class PlaceKind { kText, kMiniPage, kBox };

bool IsShrinkRule(SHORT rule) { return rule == kRule22 || rule == kRule44; }

// Rules whose child fills the free area along the line (and across lines).
bool FillsAlong(SHORT rule, bool vertical)
{
    return vertical ? (rule == kRule12 || rule == kRule14) : (rule == kRule21 || rule == kRule41);
}
// Asking for the opposite direction gives the answer: 0x12 fills along the line in vertical
// writing and therefore across the lines in horizontal writing.
bool FillsAcross(SHORT rule, bool vertical) { return FillsAlong(rule, !vertical); }

bool IsBox(const CRenderBlock* block)
{
    return block->IsTextBox() || block->m_blockKind == BlockKind::kImageBox ||
           block->m_blockKind == BlockKind::kButtonBox;
}

// Along the line: x in horizontal, y in vertical writing.
LONG& AlongStart(RECT& r, bool vertical) { return vertical ? r.top : r.left; }
LONG& AlongEnd(RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }
LONG AlongExtent(const RECT& r, bool vertical) { return vertical ? r.bottom - r.top : r.right - r.left; }
LONG AcrossExtent(const RECT& r, bool vertical) { return vertical ? r.right - r.left : r.bottom - r.top; }

SRatio Reduced(LONG num, LONG den)
{
    SRatio ratio;
    ratio.Set(num, den);
    return ratio;
}

LONG ScaleTruncated(LONG value, SRatio scale)
{
    // A zero denominator counts as no scaling. The product is formed in 64 bits so that large
    // extents do not overflow before the division, which drops the fraction: 7 at 2/3 gives 4.
    return scale.den == 0 ? value : static_cast<LONG>(static_cast<int64_t>(value) * scale.num / scale.den);
}

} // namespace

// With this answer FitChild finishes a shifted list text box with kDone instead of asking for
// another layout.
bool CRenderBlock::ContinueFromPrevious(CRenderBlock*) { return false; }

DWORD CRenderBlock::BreakLine(CRenderItem*) { return RenderStatus::kDone; }

// The result 1 tells PlaceChild that the pane has changed and the candidate must be computed
// again; 2 means no room, either because panes are off or because NextPane failed.
DWORD CRenderBlock::NextPaneOrNoRoom() { return m_panesOn && NextPane() ? 1 : 2; }

DWORD CRenderBlock::PlaceTextBlock(CRenderBlock* child)
{
    return PlaceChild(child, static_cast<int>(PlaceKind::kText));
}

DWORD CRenderBlock::PlaceMiniPage(CRenderBlock* child)
{
    return PlaceChild(child, static_cast<int>(PlaceKind::kMiniPage));
}

DWORD CRenderBlock::PlaceBoxBlock(CRenderBlock* child)
{
    if (child->IsCanvas()) {
        auto* canvas = static_cast<CRenderCanvas*>(child);
        const bool pageSized = child->m_attr.naturalWidth == m_layoutRect.right - m_layoutRect.left &&
                               child->m_attr.naturalHeight == m_layoutRect.bottom - m_layoutRect.top;
        // A canvas may keep its own rect, and so skip all fitting in PlaceChildInRect, only if its
        // natural size equals this block's layout rect exactly.
        if (canvas->m_keepRect && !pageSized)
            canvas->m_keepRect = FALSE;
        if (pageSized)
            canvas->m_fullSize = TRUE;
    }
    return PlaceChild(child, static_cast<int>(PlaceKind::kBox));
}

// Builds a candidate by child kind, lets PlaceChildInRect fit it, and reports kDone or kFull to
// the caller. The parent link is set before any rect is computed and stays set even if the child
// is refused.
DWORD CRenderBlock::PlaceChild(CRenderBlock* child, int kindValue)
{
    const auto kind = static_cast<PlaceKind>(kindValue);
    const bool vertical = IsVertical();
    child->m_parent = this;
    DWORD result = 2;
    // The second attempt serves a move to the next pane. Free rect, content rect and offsets are
    // read afresh in each round because the values of the previous pane no longer apply.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UpdateFreeRegionForFloats();
        RECT free;
        RECT c;
        RECT candidate{};
        GetFreeRect(free);
        GetContentRect(c);
        const LONG x = m_xOffset;
        const LONG y = m_yOffset;
        const LONG w = child->m_attr.laidOutWidth;
        const LONG h = child->m_attr.laidOutHeight;
        if (kind == PlaceKind::kText) {
            if (m_continued) {
                ComputeContinuedRect(child, candidate);
            } else {
                ComputeChildRect(child, candidate);
                // A refused candidate is emptied, so the common test below turns it into kFull
                // without running the fitters.
                if (m_placed && !CanPlace(candidate, child, 1))
                    candidate = RECT{};
            }
        } else if (kind == PlaceKind::kBox) {
            candidate = vertical ? RECT{free.right - w, c.top + y, free.right, c.top + y + h}
                                 : RECT{c.left + x, free.top, c.left + x + w, free.top + h};
            if (IsContinuedOrPlaced() && !CanPlace(candidate, child, 1))
                candidate = RECT{};
        } else {
            const bool childVertical = child->IsVertical();
            const LONG naturalW = child->m_attr.naturalWidth;
            const LONG naturalH = child->m_attr.naturalHeight;
            // A continued mini page takes the whole content rect and ignores the insertion
            // offsets. Otherwise a child written in the other direction than its parent runs to
            // the end of the parent's layout rect across the lines.
            if (child->m_continued)
                candidate = c;
            else if (!vertical)
                candidate = childVertical ? RECT{c.left + x, c.top + y, m_layoutRect.right, c.top + y + h}
                                          : RECT{c.left + x, c.top + y, c.left + x + w, c.top + y + naturalH};
            else
                candidate = childVertical ? RECT{c.right - x - naturalW, c.top + y, c.right - x, c.top + y + h}
                                          : RECT{c.right - x - w, c.top + y, c.right - x, m_layoutRect.bottom};
        }
        if (IsRectEmpty(&candidate))
            return RenderStatus::kFull;
        result = PlaceChildInRect(candidate, child);
        if (result != 1)
            break;
    }
    // A result of 1 from the second attempt ends up here too, so a child that still asks for
    // another pane is reported as not fitting.
    if (result != RenderStatus::kDone)
        return RenderStatus::kFull;
    if (child->m_blockKind == BlockKind::kListTextBox && IsShrinkRule(child->m_attr.ruleCode))
        child->m_active = 1;
    return RenderStatus::kDone;
}

// Builds the first guess for a child from its rule code; the result may stick out of the free
// region, which the fitters deal with later. The start along the line comes from the insertion
// offset, the start across the lines mostly from the free rect. In vertical writing lines progress
// leftwards, so the right edge is the fixed one and widths are subtracted from it.
void CRenderBlock::ComputeChildRect(CRenderBlock* child, RECT& r)
{
    RECT f;
    RECT c;
    GetFreeRect(f);
    GetContentRect(c);
    const LONG x = m_xOffset;
    const LONG y = m_yOffset;
    const LONG w = child->m_attr.laidOutWidth;
    const LONG h = child->m_attr.laidOutHeight;
    const bool continued = child->m_continued;
    const SHORT rule = child->m_attr.ruleCode;
    if (!IsVertical()) {
        const LONG left = c.left + x;
        switch (rule) {
        case kRule12:
        case kRule14:
            r = RECT{left, f.top, left + w, c.bottom};
            break;
        case kRule21:
        case kRule41: {
            LONG height = h;
            // A continued child asks for its natural height here instead of the laid-out one, and
            // shrinking to content is switched off so that this height is kept.
            if (rule == kRule21 && continued) {
                height = child->m_attr.naturalHeight;
                child->m_shrinkToContent = FALSE;
            }
            if (rule == kRule41 && continued) {
                LONG top = f.top;
                // If the free rect starts at the content top, the child goes there without a gap.
                // Otherwise it is stacked below the last child: a bottom of 400 and a gap of 20
                // give a top of 420.
                if (f.top != c.top) {
                    const CRenderBlock* last = FindLastChildBlock();
                    top = (last ? last->m_layoutRect.bottom : f.top) + GetBlockGap();
                }
                r = RECT{f.left, top, f.right, top + h};
            } else {
                // The free width is kept and moved to the insertion position: free from 100 to 500
                // with left at 120 gives 120 to 520. The end may therefore pass the free rect.
                r = RECT{left, f.top, f.right + (left - f.left), f.top + height};
            }
            break;
        }
        case kRule22:
        case kRule44:
            r = RECT{left, f.top, left + w, f.top + h};
            break;
        default:
            r = RECT{left, f.top, c.right, c.bottom};
            break;
        }
    } else {
        const LONG top = c.top + y;
        switch (rule) {
        case kRule12: {
            LONG width = w;
            if (continued) {
                width = child->m_attr.naturalWidth;
                child->m_shrinkToContent = FALSE;
            }
            r = RECT{f.right - width, top, f.right, f.bottom - f.top + top};
            break;
        }
        case kRule14:
            // The vertical counterpart of the continued 0x41 case: the child goes to the left of
            // the last child, one gap away, unless the free rect still begins at the content's
            // right edge.
            if (continued && c.right != f.right) {
                const CRenderBlock* last = FindLastChildBlock();
                const LONG right = (last ? last->m_layoutRect.left : f.right) - GetBlockGap();
                r = RECT{right - w, c.top, right, f.bottom - f.top + c.top};
            } else if (continued) {
                r = RECT{f.right - w, c.top, f.right, f.bottom - f.top + c.top};
            } else {
                r = RECT{f.right - w, top, f.right, f.bottom - f.top + top};
            }
            break;
        case kRule21:
        case kRule41:
            r = RECT{c.left, top, f.right, top + h};
            break;
        case kRule22:
        case kRule44:
            r = RECT{f.right - w, top, f.right, top + h};
            break;
        default:
            r = RECT{c.left, top, f.right, c.bottom};
            break;
        }
    }
    if (IsBox(child)) {
        const auto* box = static_cast<const CRenderBox*>(child);
        // A box must at least hold its head and foot margins. The child's own direction decides
        // whether height or width is raised, and a vertical child grows to the left because its
        // right edge is the start.
        const LONG least = box->m_headMargin + box->m_footMargin;
        if (!child->IsVertical() && r.bottom - r.top < least)
            r.bottom = r.top + least;
        if (child->IsVertical() && r.right - r.left < least)
            r.left = r.right - least;
    }
}

// Used when this block is itself a continuation: the child is stacked behind the extent already
// used and the insertion offsets are ignored. A child of the same direction gets all the remaining
// content; one of the other direction gets its own extent across the lines.
void CRenderBlock::ComputeContinuedRect(CRenderBlock* child, RECT& r)
{
    RECT c;
    GetContentRect(c);
    const bool childVertical = child->IsVertical();
    SHORT rule = child->m_attr.ruleCode;
    // The shrink rules are treated as the fill rule that matches the child's direction, so a
    // continued 0x22 child also reaches the natural-extent cases below.
    if (rule == kRule22)
        rule = childVertical ? kRule21 : kRule12;
    else if (rule == kRule44)
        rule = childVertical ? kRule41 : kRule14;
    // The gap separates blocks, so it is added only behind existing content: 300 used and a gap of
    // 20 start the child at 320, while an empty block starts it at 0.
    LONG used = GetUsedExtent(false);
    if (used > 0)
        used += GetBlockGap();
    if (!IsVertical()) {
        const LONG top = c.top + used;
        if (!childVertical) {
            r = RECT{c.left, top, c.right, c.bottom};
        } else {
            LONG height = child->m_attr.laidOutHeight;
            if (child->m_continued && rule == kRule21) {
                height = child->m_attr.naturalHeight;
                child->m_shrinkToContent = FALSE;
            }
            r = RECT{c.left, top, c.right, top + height};
        }
    } else {
        const LONG right = c.right - used;
        if (childVertical) {
            r = RECT{c.left, c.top, right, c.bottom};
        } else {
            LONG width = child->m_attr.laidOutWidth;
            if (child->m_continued && rule == kRule12) {
                width = child->m_attr.naturalWidth;
                child->m_shrinkToContent = FALSE;
            }
            r = RECT{right - width, c.top, right, c.bottom};
        }
    }
}

// Corrects the candidate side by side, then stores it as layout and hit rect and adds the child. A
// child with m_keepRect goes in with the rect exactly as given.
DWORD CRenderBlock::PlaceChildInRect(RECT& c, CRenderBlock* child)
{
    if (!child->m_keepRect) {
        const bool vertical = IsVertical();
        // Remembered before any fitter moves the candidate, because FitProgressEnd tries to return
        // to this position after shrinking the child.
        child->m_candidateStart = vertical ? c.top : c.left;
        SRenderOverflow o;
        // Without an overflow flag no fitter in the table would act, so an area that is not free
        // must be accepted by CanPlace here or the child is refused.
        if (!CheckFreeArea(c, o) && o.flags == 0 && !CanPlace(c, child, 1))
            return 2;
        using Fitter = DWORD (CRenderBlock::*)(RECT&, CRenderBlock*);
        struct Step {
            DWORD flag;
            Fitter fitter;
        };
        const Step horizontal[] = {{OverflowFlag::kRight, &CRenderBlock::FitInlineEnd},
                                   {OverflowFlag::kLeft, &CRenderBlock::FitInlineStart},
                                   {OverflowFlag::kBottom, &CRenderBlock::FitProgressEnd},
                                   {OverflowFlag::kTop, &CRenderBlock::FitProgressStart}};
        const Step verticalSteps[] = {{OverflowFlag::kBottom, &CRenderBlock::FitInlineEnd},
                                      {OverflowFlag::kTop, &CRenderBlock::FitInlineStart},
                                      {OverflowFlag::kLeft, &CRenderBlock::FitProgressEnd},
                                      {OverflowFlag::kRight, &CRenderBlock::FitProgressStart}};
        // The area is checked again before each step since the previous fitter may have moved the
        // rect. The sides along the line come before those across, and within each pair the end
        // comes before the start.
        for (const Step& step : vertical ? verticalSteps : horizontal) {
            if (!CheckFreeArea(c, o) && (o.flags & step.flag))
                if (DWORD r = (this->*step.fitter)(c, child))
                    return r;
        }
        // A later fitter can push the rect over a side that was already handled, so the end sides
        // get one more chance. What remains on other sides keeps r at 2, which is no room.
        if (!CheckFreeArea(c, o)) {
            DWORD r = 2;
            if (o.flags & (vertical ? OverflowFlag::kBottom : OverflowFlag::kRight))
                r = FitInlineEnd(c, child);
            else if (o.flags & (vertical ? OverflowFlag::kLeft : OverflowFlag::kBottom))
                r = FitProgressEnd(c, child);
            if (r)
                return r;
        }
        // A mini page written in the same direction as its parent is stretched to the content's
        // end across the lines, whatever height or width it was fitted with.
        if (child->IsMiniPage() && child->GetDirection() == GetDirection()) {
            RECT content;
            GetContentRect(content);
            if (vertical)
                c.left = content.left;
            else
                c.bottom = content.bottom;
        }
    }
    child->SetLayoutRect(c);
    child->SetHitRect(c);
    return CRenderContainer::AddItem(child);
}

bool CRenderBlock::ShiftIntoArea(CRenderBlock* child, RECT& c, LONG extent, const RECT& area)
{
    const bool vertical = IsVertical();
    RECT moved = c;
    AlongStart(moved, vertical) = vertical ? area.top : area.left;
    AlongEnd(moved, vertical) = AlongStart(moved, vertical) + extent;
    const LONG areaEnd = vertical ? area.bottom : area.right;
    // Too short an area refuses the move and leaves c untouched, except for rules that fill along
    // the line, whose extent may exceed the area.
    if (!FillsAlong(child->m_attr.ruleCode, vertical) && areaEnd < AlongEnd(moved, vertical))
        return false;
    c = moved;
    return true;
}

namespace {

// Shrinks a rule-0x22/0x44 candidate to the content rect's extent along the line; its extent
// across lines follows by the same ratio.
void ShrinkAlong(CRenderBlock* child, RECT& c, const RECT& content, bool vertical)
{
    const LONG oldExtent = AlongExtent(c, vertical);
    AlongStart(c, vertical) = vertical ? content.top : content.left;
    AlongEnd(c, vertical) = vertical ? content.bottom : content.right;
    // The extent across starts from the laid-out size and the accumulated scale, not from the
    // current rect. A candidate 800 wide in content of 600 gives 3/4; at a block scale of 1 a
    // laid-out height of 400 becomes 300.
    const SRatio ratio = Reduced(AlongExtent(content, vertical), oldExtent);
    const SRatio scale = SRatio::Multiply(ratio, child->m_blockScale);
    if (vertical)
        c.left = c.right - ScaleTruncated(child->m_attr.laidOutWidth, scale);
    else
        c.bottom = c.top + ScaleTruncated(child->m_attr.laidOutHeight, scale);
    child->m_blockScale = scale;
    child->MarkPlaced(TRUE);
}

} // namespace

// One step of the search along the line. It reports that the candidate fits, that there is no
// room, that the question should be asked again after a change, or that the caller must clip or
// shrink the candidate itself.
int CRenderBlock::ShiftAlongOrCut(RECT& c, CRenderBlock* child, bool atEnd)
{
    const bool vertical = IsVertical();
    // The probe is the corner where the first line starts. The right edge of a RECT is exclusive,
    // hence the minus one in vertical writing.
    const POINT probe = vertical ? POINT{c.right - 1, c.top} : POINT{c.left, c.top};
    RECT area;
    if (!m_freeRegion.GetFreeArea(probe, area, GetDirection())) {
        // A refusal that leaves the candidate as it was would give the same answer again.
        const RECT before = c;
        return !CanPlace(c, child, 1) || c == before ? kShiftNoRoom : kShiftAgain;
    }
    // Only the end named by atEnd is tested; if it lies inside the area the candidate stays where
    // it is, otherwise it is moved to the area's start.
    const bool inside = atEnd ? (vertical ? area.bottom : area.right) >= AlongEnd(c, vertical)
                              : AlongStart(c, vertical) >= (vertical ? area.top : area.left);
    if (inside || ShiftIntoArea(child, c, AlongExtent(c, vertical), area))
        return kShiftFitted;
    // With panes on, a candidate too long for the area leads to a cut at its start across the
    // lines. kShiftGoOn can therefore be returned only when panes are off.
    if (m_panesOn)
        return CutPanes(vertical ? c.right : c.top, child) ? kShiftAgain : kShiftNoRoom;
    return CanPlace(c, child, 1) ? kShiftGoOn : kShiftNoRoom;
}

DWORD CRenderBlock::FitInlineEnd(RECT& c, CRenderBlock* child)
{
    const bool vertical = IsVertical();
    // Such a child takes its extent from the free area, so overflow at the end needs no correction
    // at this stage.
    if (FillsAlong(child->m_attr.ruleCode, vertical))
        return 0;
    int step;
    // The body is empty because the call does the work. It repeats only after the candidate has
    // changed or a cut has succeeded, so the same question is not asked twice.
    while ((step = ShiftAlongOrCut(c, child, true)) == kShiftAgain) {
    }
    if (step != kShiftGoOn)
        return static_cast<DWORD>(step);
    RECT content;
    GetContentRect(content);
    if (AlongEnd(c, vertical) > AlongEnd(content, vertical)) {
        if (IsShrinkRule(child->m_attr.ruleCode)) {
            ShrinkAlong(child, c, content, vertical);
        } else {
            // Clipping moves the end to the content's end and raises the start if it lies before
            // the content; a start already inside the content stays.
            AlongStart(c, vertical) = std::max(AlongStart(c, vertical), AlongStart(content, vertical));
            AlongEnd(c, vertical) = AlongEnd(content, vertical);
        }
    }
    return 0;
}

DWORD CRenderBlock::FitInlineStart(RECT& c, CRenderBlock* child)
{
    const bool vertical = IsVertical();
    if (!vertical && child->m_attr.ruleCode == kRule41)
        return 2;
    int step;
    while ((step = ShiftAlongOrCut(c, child, false)) == kShiftAgain) {
    }
    if (step != kShiftGoOn)
        return static_cast<DWORD>(step);
    RECT content;
    GetContentRect(content);
    // Unlike the fit at the end, a candidate starting too early receives the full content extent,
    // with both ends replaced.
    if (AlongStart(c, vertical) < AlongStart(content, vertical)) {
        if (IsShrinkRule(child->m_attr.ruleCode)) {
            ShrinkAlong(child, c, content, vertical);
        } else {
            AlongStart(c, vertical) = AlongStart(content, vertical);
            AlongEnd(c, vertical) = AlongEnd(content, vertical);
        }
    }
    return 0;
}

// Handles a candidate that runs past the end across the lines. Depending on the rule it is clipped
// to the content, shrunk to it or sent to the next pane.
DWORD CRenderBlock::FitProgressEnd(RECT& c, CRenderBlock* child)
{
    const bool vertical = IsVertical();
    const SHORT rule = child->m_attr.ruleCode;
    RECT content;
    GetContentRect(content);
    if (FillsAcross(rule, vertical))
        return NextPaneOrNoRoom();
    if (rule == (vertical ? kRule12 : kRule21)) {
        // The clip is allowed only if the natural extent still fits. With the content ending at
        // 1000 and the child starting at 700, a natural height of 250 is cut at 1000, while 350
        // goes to the next pane.
        const LONG room = vertical ? c.right - content.left : content.bottom - c.top;
        const LONG natural = vertical ? child->m_attr.naturalWidth : child->m_attr.naturalHeight;
        if (room < natural)
            return NextPaneOrNoRoom();
        if (vertical)
            c.left = content.left;
        else
            c.bottom = content.bottom;
        return 0;
    }
    if (!IsShrinkRule(rule))
        return NextPaneOrNoRoom();
    CRenderBlock* screenPanel = GetScreenContentsPanel(this);
    if (!screenPanel)
        return 2;
    RECT own;
    RECT full;
    GetRect(own);
    screenPanel->GetRect(full);
    const bool atStart = vertical ? c.right == content.right : c.top == content.top;
    // Shrinking is kept for a candidate that already starts at the content's start, in a block at
    // least as large as the screen panel, and that exceeds the whole block. In other cases the
    // next pane is tried first.
    if (!atStart || AcrossExtent(own, vertical) < AcrossExtent(full, vertical) ||
        AcrossExtent(own, vertical) >= AcrossExtent(c, vertical))
        return NextPaneOrNoRoom();
    // Content 900 high and a candidate of 1200 give 3/4, so at a block scale of 1 a laid-out width
    // of 800 becomes 600.
    const SRatio ratio = Reduced(AcrossExtent(content, vertical), AcrossExtent(c, vertical));
    const SRatio scale = SRatio::Multiply(ratio, child->m_blockScale);
    const LONG along = ScaleTruncated(vertical ? child->m_attr.laidOutHeight : child->m_attr.laidOutWidth, scale);
    if (vertical) {
        c.left = content.left;
        c.right = content.right;
    } else {
        c.top = content.top;
        c.bottom = content.bottom;
    }
    LONG start = AlongStart(c, vertical);
    // The shrunk child goes back to its original start if it still ends inside this block: start
    // 100 and extent 600 fit an end of 750, but with an end of 650 it stays at the current start.
    if (child->m_candidateStart > start && child->m_candidateStart + along <= AlongEnd(own, vertical))
        start = child->m_candidateStart;
    AlongStart(c, vertical) = start;
    AlongEnd(c, vertical) = start + along;
    child->m_blockScale = scale;
    child->MarkPlaced(TRUE);
    return 0;
}

DWORD CRenderBlock::FitProgressStart(RECT& c, CRenderBlock* child) { return CanPlace(c, child, 1) ? 0 : 2; }

// Tests the final rect of a laid-out child and loops until it fits or no cut helps. Besides kDone
// and kFull it can return kLayoutAgain, in which case the rect is already stored and the child has
// to be laid out once more.
DWORD CRenderBlock::FitChild(const RECT& rect, CRenderBlock* child)
{
    const bool vertical = IsVertical();
    RECT c = rect;
    auto setRect = [&](const RECT& r) {
        if (!(child->m_layoutRect == r))
            child->SetLayoutRect(r);
    };
    for (;;) {
        SRenderOverflow o;
        if (child->m_keepRect || m_noFit || CheckFreeArea(c, o)) {
            setRect(c);
            if (child->m_advanceAfter)
                AdvanceAfterChild(child);
            return RenderStatus::kDone;
        }
        LONG cut = 0;
        const DWORD endFlag = vertical ? OverflowFlag::kBottom : OverflowFlag::kRight;
        RECT area;
        const POINT probe = vertical ? POINT{c.right - 1, c.top} : POINT{c.left, c.top};
        // The child is first moved to the start of the free area with its extent unchanged. This
        // shift stays in c, so a later round after a cut starts from the moved rect.
        if ((o.flags & endFlag) && m_freeRegion.GetFreeArea(probe, area, GetDirection())) {
            const LONG extent = AlongExtent(c, vertical);
            AlongStart(c, vertical) = vertical ? area.top : area.left;
            AlongEnd(c, vertical) = AlongStart(c, vertical) + extent;
            const LONG areaEnd = vertical ? area.bottom : area.right;
            if (areaEnd >= AlongEnd(c, vertical)) {
                if (FillsAlong(child->m_attr.ruleCode, vertical))
                    AlongEnd(c, vertical) = areaEnd;
                setRect(c);
                if (child->m_advanceAfter)
                    AdvanceAfterChild(child);
                if (child->m_blockKind == BlockKind::kListTextBox)
                    if (CRenderBlock* previous = FindBlockListPredecessor(child);
                        previous && child->ContinueFromPrevious(previous))
                        return RenderStatus::kLayoutAgain;
                return RenderStatus::kDone;
            }
            // The overflow is measured again because the move above made the earlier amounts
            // stale.
            CheckFreeArea(c, o);
            const LONG over = vertical ? o.bottom : o.right;
            if (child->m_blockKind == BlockKind::kTextBox && child->m_advanceAfter) {
                auto* box = static_cast<CRenderBox*>(child);
                // A small excess is taken out of the foot margin: 30 over with a margin of 100
                // leaves 70. An excess equal to the margin is not absorbed.
                if (over < box->m_footMargin) {
                    box->m_footMargin -= over;
                    AlongEnd(c, vertical) = areaEnd;
                    setRect(c);
                    AdvanceAfterChild(child);
                    return RenderStatus::kDone;
                }
            }
            cut = vertical ? c.right : c.top;
        } else if (o.flags & endFlag) {
            cut = vertical ? c.right : c.top;
        }
        if (!m_panesOn)
            return RenderStatus::kFull;
        // Panes are cut only while the first one is current; in a later pane the failure is
        // recorded in the layout status and the child is refused.
        if (m_paneIndex > 0) {
            SetLayoutStatus(LayoutStatus::kChildDidNotFit);
            return RenderStatus::kFull;
        }
        // A cut that changes nothing would bring the same answer again.
        if (!CutPanes(cut, child))
            return RenderStatus::kFull;
    }
}

CRenderBlock* CRenderBlock::FindBlockListPredecessor(CRenderBlock* box)
{
    for (POSITION pos = m_children.GetHeadPosition(); pos;) {
        CRenderBlock* block = AsBlock(m_children.GetNext(pos));
        // Both links must agree: the candidate names this box as its next member, and this box
        // names the candidate as its previous one. The first such child wins, and null means there
        // is none.
        if (block && block != box && block->m_blockKind == BlockKind::kListTextBox &&
            block->m_nextMemberId == box->m_sourceId && block->m_sourceId == box->m_prevMemberId)
            return block;
    }
    return nullptr;
}

// Moves the insertion position behind the child, using its stored layout rect, so SetLayoutRect
// has to come first. Continued or placed blocks keep their offsets.
void CRenderBlock::AdvanceAfterChild(CRenderBlock* child)
{
    if (IsContinuedOrPlaced())
        return;
    RECT c;
    GetContentRect(c);
    const RECT& r = child->m_layoutRect;
    if (IsVertical()) {
        // The vertical offset counts leftwards from the content's right edge: an edge at 1000 and
        // a child ending at 700 give 300.
        m_xOffset = c.right - r.left;
        if (child->IsTextBox())
            m_yOffset = 0;
    } else {
        m_yOffset = r.bottom - c.top;
        if (child->IsTextBox())
            m_xOffset = 0;
    }
}
