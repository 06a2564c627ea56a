// Columns of the text box (strips side by side in horizontal writing, bands stacked top to
// bottom in vertical writing), balancing them at the end of the text, continuation boxes that
// carry on the line grid of the previous box of a block list, placing the finished box in its
// parent, and the small tree queries asked of text boxes.
#include "bookfile/KVFTagCodes.h"
#include "render/RenderControls.h"
#include "render/RenderKoma.h"
#include "render/RenderKomaPlot.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

#include <algorithm>

namespace {

// GetColumnCount does not cut a larger count down to this limit; it falls back to one column.
constexpr int32_t kMaxColumns = 9;
// How far the clip rect of a text box reaches beyond its own rect on every side.
constexpr LONG kClipOverhang = 14400;
// Block rule bits that make a text box offer its current column to what it holds.
constexpr SHORT kRuleColumnAcross = 0x04;
constexpr SHORT kRuleColumnAlong = 0x40;

LONG InlineExtent(const RECT& r, bool vertical) { return vertical ? r.bottom - r.top : r.right - r.left; }

void MoveWindow(CRenderWindow* w, LONG dx, LONG dy)
{
    RECT r = w->m_layoutRect;
    OffsetRect(&r, dx, dy);
    w->SetLayoutRect(r);
    RECT h = w->m_hitRect;
    OffsetRect(&h, dx, dy);
    w->SetHitRect(h);
}

// The inner text box of a plot koma, or null.
CRenderTextBox* PlotInnerBox(CRenderKoma* koma)
{
    // The kind is tested before the unchecked casts, and m_textFlag before the koma is read as a
    // CRenderKomaPlotText.
    if (!koma || koma->m_komaKind != KomaKind::kPlot || !static_cast<CRenderKomaPlot*>(koma)->m_textFlag)
        return nullptr;
    return static_cast<CRenderKomaPlotText*>(koma)->m_innerBox;
}

} // namespace

// ---- columns

void CRenderTextBox::SetLayoutRect(const RECT& rect)
{
    CRenderBox::SetLayoutRect(rect);
    GetInnerRect(m_contentRect);
}

int32_t CRenderTextBox::GetColumnCount()
{
    int32_t n = m_textAttr ? m_textAttr->columnCount : 1;
    if (n <= 0 || n > kMaxColumns)
        n = 1;
    if (n == 1)
        return 1;
    // A gap that leaves a column no room at all gives one column over the whole box.
    RECT r;
    GetBoxContentRect(r);
    const LONG gap = m_textAttr ? m_textAttr->columnGap : 0;
    // With an extent of 100 and five columns, a gap of 20 leaves (100 - 80) / 5 = 4 and is kept,
    // while a gap of 25 leaves 0 and gives one column.
    if ((InlineExtent(r, IsVertical()) - gap * (n - 1)) / n <= 0)
        return 1;
    return n;
}

void CRenderTextBox::ComputeColumnWidth()
{
    const int32_t n = GetColumnCount();
    RECT r;
    GetBoxContentRect(r);
    const LONG gap = (n > 1 && m_textAttr) ? m_textAttr->columnGap : 0;
    // An extent of 640 with three columns and a gap of 20 gives (640 - 40) / 3 = 200; up to n - 1
    // units of remainder stay unused after the last column.
    m_columnWidth = (InlineExtent(r, IsVertical()) - gap * (n - 1)) / n;
}

void CRenderTextBox::GetBoxContentRect(RECT& rect)
{
    const bool v = IsVertical();
    rect = m_contentRect;
    if (m_continuesPrevious) {
        // While checkPending is set, lines keep the sides of the previous box's column; once
        // CheckContinuation has cleared it, the box's own content sides count.
        const bool trimmed = m_continuation.checkPending != 0;
        if (v) {
            rect.right = m_layoutRect.right;
            if (trimmed) {
                rect.top = m_layoutRect.top + m_continuation.startTrim;
                rect.bottom = m_layoutRect.bottom - m_continuation.endTrim;
            }
        } else {
            rect.top = m_layoutRect.top;
            if (trimmed) {
                rect.left = m_layoutRect.left + m_continuation.startTrim;
                rect.right = m_layoutRect.right - m_continuation.endTrim;
            }
        }
    }
}

void CRenderTextBox::GetContentRect(RECT& rect)
{
    const bool v = IsVertical();
    GetBoxContentRect(rect);
    // A width of 0 means that the columns are not worked out yet, as after ResetForRelayout; the
    // caller gets the whole content rect without the drop cap indent.
    if (m_columnWidth == 0)
        return;
    const LONG gap = m_textAttr ? m_textAttr->columnGap : 0;
    const LONG e = (m_columnWidth + gap) * m_columnIndex;
    if (v) {
        rect.top += e;
        rect.bottom = rect.top + m_columnWidth;
    } else {
        rect.left += e;
        rect.right = rect.left + m_columnWidth;
    }
    // The lines beside a drop cap start after the big character.
    if (m_dropCap)
        (v ? rect.top : rect.left) += m_dropCap->m_inlineExtent;
}

// Moves the layout and the line being built to the next column and returns 1, or 0 when that
// column cannot take the line. On 0 the index has already been raised, so a caller that stays in
// the old column must step it back, as FitLineInColumns does for balanced text.
int CRenderTextBox::NextColumn()
{
    const bool v = IsVertical();
    // Nothing more is set beside a drop cap once the text goes on in the next column.
    LONG dropCapIndent = 0;
    if (m_dropCap) {
        dropCapIndent = m_dropCap->m_inlineExtent;
        FinishDropCap();
        m_dropCapShift = m_dropCapDescent = 0;
    }
    ++m_columnIndex;
    RECT col;
    GetContentRect(col);
    const LONG skip = m_textAttr ? m_textAttr->baseLineSkip : 0;
    // The first line is placed by the same rule as the first-line case of ComputeLineAdvance; the
    // two must agree, or a line accepted here could overflow there.
    const LONG first = v ? std::max(m_lineAfter, skip - m_lineAscent) : std::max(m_lineAscent, skip);
    if (v ? col.right - col.left < m_lineBefore + first : col.bottom - col.top < m_lineDescent + first)
        return 0;
    // Measured once, when the first column is left, up to the far edge of the last committed item.
    // The pending line is not among the children yet and does not count. StartBalancing takes this
    // as the extent of a full column.
    if (m_firstColumnExtent == 0) {
        POSITION pos = nullptr;
        CRenderWindow* last = GetLastWindowChild(pos);
        if (!last)
            return 0;
        m_firstColumnExtent = v ? col.right - last->m_layoutRect.left : last->m_layoutRect.bottom - col.top;
    }
    // The pending items were placed after the drop cap's indent, which the new column lacks. With
    // a width of 200, a gap of 20 and an indent of 60, an item at 60 moves by 160 to 220, the
    // start of the second column.
    const LONG step = m_columnWidth + (m_textAttr ? m_textAttr->columnGap : 0) - dropCapIndent;
    for (POSITION pos = m_pendingLine.GetHeadPosition(); pos;)
        if (CRenderWindow* w = AsWindow(m_pendingLine.GetNext(pos)))
            MoveWindow(w, v ? 0 : step, v ? step : 0);
    m_lineOffset = 0;
    if (v) {
        m_xOffset = first;
        m_prevLineBefore = 0;
    } else {
        m_yOffset = first;
        m_prevLineDescent = 0;
    }
    return 1;
}

// Finds a place for a line that runs past its column by `overflow`. On TRUE, `col` and `advance`
// describe where the line now goes. Unbalanced text can go to the next column; balanced text may
// also raise m_balancedHeight by the overflow, as long as the column has that much room.
BOOL CRenderTextBox::FitLineInColumns(RECT& col, LONG& advance, LONG overflow)
{
    const LONG room = IsVertical() ? col.right - col.left : col.bottom - col.top;
    auto moved = [&]() {
        GetContentRect(col);
        LONG ignored = 0;
        advance = ComputeLineAdvance(ignored);
        return TRUE;
    };
    auto grown = [&]() {
        m_balancedHeight += overflow;
        LONG ignored = 0;
        advance = ComputeLineAdvance(ignored);
        return TRUE;
    };
    const bool hasNext = m_columnIndex + 1 < GetColumnCount();
    if (m_balancedHeight <= 0)
        return hasNext && NextColumn() ? moved() : FALSE;
    // The balanced height is an average and may fall in the middle of a line, so the first
    // overflow raises it for all columns. Later overflows go to the next column if there is one.
    if (m_balanceFirstTry) {
        m_balanceFirstTry = 0;
        if (m_balancedHeight + overflow <= room)
            return grown();
    }
    if (hasNext) {
        if (NextColumn())
            return moved();
        // The line stays in this column, so the layout does too.
        --m_columnIndex;
    }
    if (room < m_balancedHeight + overflow)
        return FALSE;
    return grown();
}

// ---- balancing

DWORD CRenderTextBox::BalanceColumns()
{
    // The text may end inside nested plot komas, so the line still open is looked for in the
    // innermost text box and ended there.
    CRenderTextBox* target = this;
    while (CRenderTextBox* inner = PlotInnerBox(target->m_openKoma))
        target = inner;
    DWORD r = 0;
    if (target->PendingLineHasParts()) {
        SetCarriedSpace(nullptr);
        auto* lineEnd = new CRenderControl(KVF_TAG_LINE_END, 0);
        lineEnd->m_active = 1;
        r = target->EndLine(lineEnd);
    }
    target->FinishDropCap();
    if (!RenderStatus::IsNegative(r) && GetColumnCount() >= 2)
        r |= StartBalancing();
    return r;
}

// Ends the unbalanced first pass: the extent used in all columns is shared out, and the text is
// laid out again with the result as column height. A height already set or a failed attempt stops
// it here, so the relayout does not repeat for ever.
DWORD CRenderTextBox::StartBalancing()
{
    if (m_balancedHeight > 0 || m_balanceGivenUp)
        return 0;
    const bool v = IsVertical();
    RECT col;
    GetContentRect(col);
    POSITION pos = nullptr;
    CRenderWindow* first = GetFirstWindowChild(pos);
    LONG t = 0;
    if (first) {
        if (v)
            t = col.right - first->m_layoutRect.right;
        else if (col.top + (m_textAttr ? m_textAttr->baseLineSkip : 0) >= first->m_layoutRect.top + first->GetAscent())
            t = first->m_layoutRect.top - col.top;
    }
    const LONG u = m_firstColumnExtent;
    const LONG c = m_columnIndex;
    const LONG o = m_lineOffset;
    const LONG d = v ? m_prevLineBefore : m_prevLineDescent;
    const LONG n = GetColumnCount();
    // With two columns, u = 400, t = 10, one column filled, an offset of 200 and a trailing extent
    // of 20, the target is (20 + 390 + 200) / 2 = 305.
    const LONG target = (d + (u - t) * c + o) / n;
    // Nothing laid out: a relayout would only come back here.
    if (target <= 0)
        return 0;
    ResetForRelayout();
    m_balancedHeight = target;
    m_balanceFirstTry = 1;
    return RenderStatus::kLayoutAgain;
}

BOOL CRenderTextBox::ResetForRelayout()
{
    m_columnWidth = 0;
    m_columnIndex = 0;
    m_firstColumnExtent = 0;
    ForgetDropCap();
    DeleteChildren();
    m_linePositions.clear();
    const BOOL loaded = LoadAttributes(nullptr, FALSE);
    // The second pass must set the text on the same grid as the first.
    ApplyContinuation();
    return loaded;
}

// ---- continuation boxes

int CRenderTextBox::MatchPreviousBox(CRenderTextBox* prev)
{
    if (!prev || m_prevMemberId != prev->m_sourceId || prev->m_nextMemberId != m_sourceId ||
        prev->GetDirection() != GetDirection())
        return 0;
    const RECT& p = prev->m_layoutRect;
    const RECT& r = m_layoutRect;
    LONG start, end, prevStart, prevEnd;
    if (IsVertical()) {
        if (p.left != r.right)
            return 0;
        start = r.top, end = r.bottom, prevStart = p.top, prevEnd = p.bottom;
    } else {
        if (p.bottom != r.top)
            return 0;
        start = r.left, end = r.right, prevStart = p.left, prevEnd = p.right;
    }
    int k = 0;
    if (start >= prevStart && end <= prevEnd)
        k = 2;
    else if (start <= prevStart && end >= prevEnd)
        k = 1;
    if (k == 0)
        return 0;
    m_prevBlock = prev;
    prev->m_nextBlock = this;
    return k;
}

bool CRenderTextBox::ContinueFromPrevious(CRenderBlock* previous)
{
    if (!previous || !previous->IsTextBox())
        return false;
    auto* prev = static_cast<CRenderTextBox*>(previous);
    const int k = MatchPreviousBox(prev);
    if (k == 0)
        return false;
    const bool v = IsVertical();
    RECT pc;
    // The column, offset and trailing extent read here are those `prev` ended with, so its text
    // must be laid out first.
    prev->GetContentRect(pc);
    SContinuation c;
    if (v) {
        c.remainingExtent = pc.right - prev->m_lineOffset - prev->m_layoutRect.left;
        // A trim is negative when the previous column reaches beyond this box; added to the box
        // edge it gives back that column's side.
        c.startTrim = pc.top - m_layoutRect.top;
        c.endTrim = m_layoutRect.bottom - pc.bottom;
        c.trailingExtent = prev->m_prevLineBefore;
    } else {
        // Distance from the last line of `prev` to the shared edge: a bottom of 500, an offset of
        // 380 and a content top of 100 give 20.
        c.remainingExtent = prev->m_layoutRect.bottom - prev->m_lineOffset - pc.top;
        c.startTrim = pc.left - m_layoutRect.left;
        c.endTrim = m_layoutRect.right - pc.right;
        c.trailingExtent = prev->m_prevLineDescent;
    }
    c.spans = k == 1 ? 1 : 0;
    c.checkPending = 1;
    c.paragraphStart = prev->m_paragraphStart;
    m_continuation = c;
    m_continuesPrevious = 1;
    ResetLayout();
    return true;
}

void CRenderTextBox::ApplyContinuation()
{
    if (!m_continuesPrevious)
        return;
    m_lineOffset = -m_continuation.remainingExtent;
    m_paragraphStart = m_continuation.paragraphStart;
    (IsVertical() ? m_prevLineBefore : m_prevLineDescent) = m_continuation.trailingExtent;
}

// Looks for the first line that belongs to this box rather than to the strip left over in the
// previous one. That line was built to the previous column's sides, so it is undone and
// kContinuationRestart has it built again to the box's own.
DWORD CRenderTextBox::CheckContinuation()
{
    if (!m_continuesPrevious || !m_continuation.checkPending)
        return 0;
    CRenderParts* first = nullptr;
    for (POSITION pos = m_pendingLine.GetHeadPosition(); pos && !first;)
        first = AsParts(m_pendingLine.GetNext(pos));
    if (!first)
        return 0;
    const bool v = IsVertical();
    LONG overflow = 0;
    const LONG a = ComputeLineAdvance(overflow);
    // A wider box waits until the whole line lies inside it; a narrower one changes as soon as
    // part of the line reaches in. With an offset of -20, a pitch of 30, an ascent of 15 and a
    // descent of 5, the first gives -5 and stays, the second gives 15 and restarts.
    const bool spans = m_continuation.spans != 0;
    const LONG reach =
        v ? (spans ? a - m_lineAfter : a + m_lineBefore) : (spans ? a - m_lineAscent : a + m_lineDescent);
    if (m_lineOffset + reach <= 0)
        return 0;
    m_continuation.checkPending = 0;
    // The line is read again from its first item; controls before that item stay in force.
    SetStopElement(first->m_sourceElement);
    UndoControls(m_pendingLine, first, nullptr, nullptr, TRUE, TRUE);
    // With checkPending cleared the box's own sides count, so the width taken from the previous
    // column no longer holds.
    ComputeColumnWidth();
    (v ? m_yOffset : m_xOffset) = 0;
    m_lineAscent = m_lineDescent = m_lineBefore = m_lineAfter = 0;
    return RenderStatus::kContinuationRestart;
}

// ---- placement

DWORD CRenderTextBox::PlaceInParent()
{
    const bool v = IsVertical();
    RECT r = m_layoutRect;
    if (m_shrinkToContent && m_layoutStage != 3) {
        const LONG lead = m_continuesPrevious ? 0 : m_headMargin;
        LONG e;
        if (m_balancedHeight > 0)
            e = m_balancedHeight + m_footMargin + lead;
        else
            e = (v ? m_prevLineBefore : m_prevLineDescent) + m_lineOffset + m_footMargin + lead;
        // A big character that reaches lower than the last line counts to the extent.
        if (m_dropCapShift != 0 && m_balancedHeight <= 0)
            e = std::max(e, m_dropCapShift + m_footMargin + lead + m_dropCapDescent);
        m_dropCapShift = m_dropCapDescent = 0;
        // A continuation box that took no line of its own is empty, not of negative extent.
        e = std::max<LONG>(e, 0);
        CRenderBlock* parent = AsBlock(m_parent);
        // The box keeps the edge its text starts from, except that a vertical box in a horizontal
        // parent keeps its left edge unless it or the parent is continued.
        if (!v) {
            r.bottom = r.top + e;
        } else if (!m_continued && !(parent && parent->m_continued) && parent && !parent->IsVertical()) {
            r.right = r.left + e;
        } else {
            r.left = r.right - e;
        }
    }
    // Repeats still to count are counted before the box takes its place; a box whose
    // repeats ask for nothing is placed as it stands.
    if (m_recountPending) {
        m_recountPending = 0;
        const RECT unchanged = m_layoutRect;
        if (RecountFillRepeat()) {
            SetLayoutRect(unchanged);
            return RenderStatus::kLayoutAgainAfterRecount;
        }
    }
    if (CRenderBlock* parent = AsBlock(m_parent))
        return parent->FitChild(r, this);
    return RenderStatus::kDone;
}

void CRenderTextBox::GetAvailableRect(RECT& rect)
{
    CRenderBox::GetAvailableRect(rect);
    if (!(m_attr.ruleCode & (kRuleColumnAcross | kRuleColumnAlong)))
        return;
    RECT col;
    GetContentRect(col);
    // The bits go by screen axes, whatever the writing direction: the first takes over left and
    // right, the second top and bottom.
    if (m_attr.ruleCode & kRuleColumnAcross) {
        rect.left = col.left;
        rect.right = col.right;
    }
    if (m_attr.ruleCode & kRuleColumnAlong) {
        rect.top = col.top;
        rect.bottom = col.bottom;
    }
}

void CRenderTextBox::GetOwnClipRect(RECT& rect)
{
    rect = m_layoutRect;
    if (m_continuesPrevious) {
        if (!m_continuation.spans) {
            // Lines set to the previous box's width may reach beyond this box's own sides.
            if (!m_continuation.checkPending) {
                // The flag makes GetBoxContentRect give the previous column's sides. It and the
                // width stay that way after this query, so later calls of GetContentRect see those
                // sides too.
                m_continuation.checkPending = 1;
                ComputeColumnWidth();
            }
            GetContentRect(rect);
        }
        if (IsVertical())
            rect.right += m_continuation.remainingExtent;
        else
            rect.top -= m_continuation.remainingExtent;
    }
    InflateRect(&rect, kClipOverhang, kClipOverhang);
}

bool CRenderTextBox::IsBlank(bool activeOnly)
{
    if (!CRenderBox::IsBlank(activeOnly))
        return false;
    for (POSITION pos = m_pendingLine.GetHeadPosition(); pos;) {
        CRenderItem* item = m_pendingLine.GetNext(pos);
        if (AsControl(item))
            return false;
        if (activeOnly && !item->m_active)
            continue;
        if (CRenderContainer* container = AsContainer(item))
            return container->IsBlank(activeOnly);
        if (AsParts(item))
            return false;
    }
    return true;
}

DWORD CRenderTextBox::Finish(BOOL advanceAfter)
{
    // With a plot koma still open the end is accepted, but the box is not finished and
    // CRenderBox::Finish is not reached.
    if (m_openKoma && m_openKoma->m_komaKind == KomaKind::kPlot)
        return RenderStatus::kAccepted;
    DeleteOpenKomas();
    return CRenderBox::Finish(advanceAfter);
}

// ---- queries

CRenderBlock* FindEnclosingContentsPanel(CRenderWindow* item)
{
    for (CRenderWindow* up = item ? item->m_parent : nullptr; up; up = up->m_parent)
        if (CRenderBlock* block = AsBlock(up); block && block->m_blockKind == BlockKind::kContentsPanel)
            return block;
    return nullptr;
}

bool RectContainsRect(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

CRenderWindow* GetRootOrNull(CRenderWindow* item) { return item ? item->GetRoot() : nullptr; }
