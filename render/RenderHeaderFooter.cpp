// The header/footer panel: its shared lifetime and children laid out against its own rect and
// its parent's, without free-region tests.
#include "render/RenderHeaderFooter.h"

#include "render/RenderCanvas.h"
#include "render/RenderTextBox.h"

// Places the children of a header or footer panel by their rule codes and frees the shared panel
// with its last reference. ComputeChildRect turns the child's laid-out size and the panel's
// running offsets into a rect, and PlaceChildInRect hands such a candidate on without a fit test.
CRenderHeaderFooter::CRenderHeaderFooter(WORD direction) : CRenderContentsPanel(direction, BlockKind::kHeaderFooter)
{
    m_noFit = TRUE;
}

void CRenderHeaderFooter::Release()
{
    if (m_refCount <= 0)
        return;
    // No member may be touched after this delete, so it stays the last step.
    if (--m_refCount == 0)
        delete this;
}

void CRenderHeaderFooter::ComputeChildRect(CRenderBlock* child, RECT& r)
{
    const RECT& l = m_layoutRect;
    const CRenderWindow* parent = AsBlock(m_parent);
    // A panel without a parent block measures against its own rect, so the branches that borrow
    // the parent's edges still have one.
    const RECT& p = parent ? parent->m_layoutRect : m_layoutRect;
    const LONG w = child->m_attr.laidOutWidth;
    const LONG h = child->m_attr.laidOutHeight;
    const SHORT rule = child->m_attr.ruleCode;
    const bool acrossWidth = rule == 0x12 || rule == 0x14;
    const bool acrossHeight = rule == 0x21 || rule == 0x41;
    const bool bothFixed = rule == 0x22 || rule == 0x44;
    const LONG top = l.top + m_yOffset;
    if (!IsVertical()) {
        const LONG left = l.left + m_xOffset;
        if (acrossWidth)
            r = RECT{left, top, left + w, p.bottom};
        else if (acrossHeight)
            r = RECT{left, top, p.right + left - p.left, top + h};
        else if (bothFixed)
            r = RECT{left, top, left + w, top + h};
        else
            r = RECT{left, top, l.right, l.bottom};
    } else {
        // Vertical writing starts at the right edge: with l.right 1000, m_xOffset 100 and
        // laidOutWidth 300, rules 0x22 and 0x44 give 600 to 900.
        const LONG right = l.right - m_xOffset;
        if (acrossWidth)
            r = RECT{right - w, top, right, top + p.bottom - p.top};
        else if (acrossHeight)
            r = RECT{p.left, top, right, top + h};
        else if (bothFixed)
            r = RECT{right - w, top, right, top + h};
        else
            r = RECT{l.left, top, right, l.bottom};
    }
    if (child->IsTextBox())
        static_cast<CRenderTextBox*>(child)->m_fixedArea = 1;
}

DWORD CRenderHeaderFooter::PlaceChildInRect(RECT& candidate, CRenderBlock* child)
{
    return CRenderCanvas::SetChildAtCandidate(this, candidate, child);
}
