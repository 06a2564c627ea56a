// Drop caps in the text box: the character between the begin and end controls is set at the
// size of several lines on a line of its own; the following lines are set beside it, indented
// by its width, and when they are done the big character is centred on them.
#include "render/RenderControls.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"

DWORD CRenderTextBox::FullStatus(DWORD status) const
{
    if (status != RenderStatus::kFull)
        return status;
    if (m_attr.ruleCode == 0x22 || m_attr.ruleCode == 0x44)
        status |= RenderStatus::kChainMember;
    if (m_paragraphStart == 0)
        status |= RenderStatus::kInParagraph;
    return status;
}

DWORD CRenderTextBox::OnBeginDrawChar(CRenderCtrlBeginDrawChar* control)
{
    if (m_columnWidth == 0)
        ComputeColumnWidth();
    bool itemsOnLine = false;
    for (POSITION pos = m_pendingLine.GetHeadPosition(); pos && !itemsOnLine;)
        itemsOnLine = AsWindow(m_pendingLine.GetNext(pos)) != nullptr;
    // A drop cap begins a line, outside any koma, and one at a time. A refused one waits
    // with the box for its end, which deletes it.
    if (itemsOnLine || m_dropCap || m_dropCapPending || m_openKoma) {
        control->m_skipped = 1;
        delete m_dropCapRefused;
        m_dropCapRefused = control;
        return RenderStatus::kAccepted;
    }
    // A begin refused earlier whose end never came can no longer be closed: this one is the
    // latest, the one the next end names.
    delete m_dropCapRefused;
    m_dropCapRefused = nullptr;
    control->SelectScaledFontForLayout(this);
    m_dropCapPending = control;
    m_spacingFactor = static_cast<float>(control->m_lineCount);
    m_pendingLine.AddTail(control);
    return RenderStatus::kAccepted;
}

DWORD CRenderTextBox::OnEndDrawChar(CRenderCtrlEndDrawChar* control)
{
    m_spacingFactor = 1;
    CRenderCtrlBeginDrawChar* d = control->m_begin;
    CRenderCtrlBeginDrawChar* pending = m_dropCapPending;
    m_dropCapPending = nullptr;
    // The begin is known only by what this box holds: one refused, or one whose big character
    // is on the line. Any other went with a line or a box that could not be kept.
    if (d && d == m_dropCapRefused) {
        delete d;
        m_dropCapRefused = nullptr;
        d = nullptr;
    } else if (d != pending) {
        d = nullptr;
    }
    if (pending && pending != d) {
        // An end of another drop cap closes the one being placed too: it selects nothing more.
        pending->RestoreFont();
        pending->m_skipped = 1;
    }
    if (!d) {
        delete control;
        return RenderStatus::kAccepted;
    }
    d->RestoreFont();
    m_pendingLine.AddTail(control);
    if (!PendingLineHasParts())
        return RenderStatus::kAccepted;

    const bool v = IsVertical();
    d->m_inlineExtent = v ? m_yOffset : m_xOffset;
    d->m_prevTrailing = v ? m_prevLineBefore : m_prevLineDescent;
    d->m_bigDescent = v ? m_lineBefore : m_lineDescent;
    d->m_bigAscent = v ? m_lineAfter : m_lineAscent;
    d->m_lineOffsetBefore = m_lineOffset;
    const DWORD r = CommitLine(TRUE, TRUE);
    // A line that was not kept took both controls with it.
    if (r == RenderStatus::kFull)
        return FullStatus(r) | RenderStatus::kAccepted;
    if (r != 0)
        return r;

    for (POSITION pos = m_children.GetTailPosition(); pos;) {
        const POSITION here = pos;
        const CRenderControl* marker = AsControl(m_children.GetPrev(pos));
        if (marker && marker->m_code == PseudoCode::kLineHead) {
            d->m_headNode = here;
            break;
        }
    }
    d->m_lineIndex = static_cast<int32_t>(m_linePositions.size()) - 1;
    (v ? m_prevLineBefore : m_prevLineDescent) = d->m_prevTrailing;
    (v ? m_yOffset : m_xOffset) = 0;
    d->m_lineOffsetAfter = m_lineOffset;
    d->m_linesLeft = d->m_lineCount;
    m_dropCap = d;
    // The next lines start from the block offset of the big character's line, beside it.
    m_lineOffset = d->m_lineOffsetBefore < m_lineOffset ? d->m_lineOffsetBefore : 0;
    return RenderStatus::kAccepted;
}

namespace {

// Moves the committed line that starts at the head marker `head` along the block axis: down
// in horizontal writing, left in vertical writing.
void MoveCommittedLine(CList<CRenderItem*, CRenderItem*>& children, POSITION head, LONG distance, bool vertical)
{
    const LONG dx = vertical ? -distance : 0;
    const LONG dy = vertical ? 0 : distance;
    for (POSITION pos = head; pos;) {
        CRenderItem* item = children.GetNext(pos);
        if (const CRenderControl* marker = AsControl(item); marker && marker->m_code == PseudoCode::kLineTail)
            break;
        if (CRenderWindow* window = AsWindow(item)) {
            RECT r = window->m_layoutRect;
            OffsetRect(&r, dx, dy);
            window->SetLayoutRect(r);
            RECT hit = window->m_hitRect;
            OffsetRect(&hit, dx, dy);
            window->SetHitRect(hit);
        }
    }
}

} // namespace

BOOL CRenderTextBox::FinishDropCap()
{
    CRenderCtrlBeginDrawChar* d = m_dropCap;
    m_dropCap = nullptr;
    if (!d)
        return TRUE;
    const bool v = IsVertical();
    LONG& trailing = v ? m_prevLineBefore : m_prevLineDescent;
    LONG a = d->m_lineOffsetAfter;
    const LONG m = d->m_bigDescent;
    if (!d->m_textFollows || !d->m_firstLineRecorded) {
        // Nothing was set beside it: the text goes on below its own line.
        trailing = m;
        m_lineOffset = a;
        return TRUE;
    }
    // The baseline (vertical: axis) that centres the big character between the leading edge
    // of the first line beside it and the trailing edge of the last.
    const LONG g = m_lineOffset;
    const LONG h = trailing;
    const LONG e = d->m_firstLineOffset + d->m_bigAscent +
                   (h + d->m_firstLineLead + g - d->m_bigAscent - d->m_firstLineOffset - m) / 2 - d->m_firstLineLead;
    if (e > a) {
        MoveCommittedLine(m_children, d->m_headNode, e - a, v);
        if (d->m_lineIndex >= 0 && static_cast<size_t>(d->m_lineIndex) < m_linePositions.size())
            m_linePositions[d->m_lineIndex] += v ? a - e : e - a;
        m_dropCapShift = e;
        a = e;
    }
    if (trailing + m_lineOffset < a + m) {
        // The big character reaches past the last line beside it: the line pitch resumes
        // below whichever ends lower.
        m_dropCapShift = m_lineOffset;
        m_dropCapDescent = trailing;
        m_lineOffset = a;
        trailing = m;
    }
    return TRUE;
}

void CRenderTextBox::ForgetDropCap()
{
    m_dropCap = nullptr;
    if (m_dropCapPending) {
        m_dropCapPending->RestoreFont();
        m_dropCapPending = nullptr;
    }
    m_spacingFactor = 1;
    delete m_dropCapRefused;
    m_dropCapRefused = nullptr;
}
