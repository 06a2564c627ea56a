// Children spread over a number of character cells.
#include "render/RenderKomaAutoSpacing.h"

#include "render/RenderTextBox.h"

#include <vector>

// Sizes a koma to a fixed number of character cells and moves its children along the line to fill
// it. AttachToBlock supplies the cell size and gap that Layout multiplies out, so it has to run
// first. Layout lets the base class place the children, then shifts them and sets the koma's far
// edge to match.
void CRenderKomaAutoSpacing::AttachToBlock(CRenderBlock* block)
{
    CRenderKoma::AttachToBlock(block);
    // Without a text box the cell size stays as it was.
    if (block && block->IsTextBox()) {
        const auto* box = static_cast<const CRenderTextBox*>(block);
        m_cellSize = static_cast<int32_t>(box->m_font.size);
    }
    m_cellGap = m_textAttr ? m_textAttr->charSpace : 0;
}

int CRenderKomaAutoSpacing::Layout()
{
    const bool vertical = IsVerticalKoma();
    auto start = [vertical](const RECT& r) { return vertical ? r.top : r.left; };
    auto extent = [vertical](const RECT& r) { return vertical ? r.bottom - r.top : r.right - r.left; };
    auto moveTo = [vertical](CRenderWindow* child, LONG at) {
        RECT r = child->m_layoutRect;
        const LONG delta = at - (vertical ? r.top : r.left);
        OffsetRect(&r, vertical ? 0 : delta, vertical ? delta : 0);
        child->SetLayoutRect(r);
    };

    std::vector<CRenderWindow*> children;
    LONG total = 0;
    for (POSITION pos = m_children.GetHeadPosition(); pos;)
        if (CRenderWindow* child = AsWindow(m_children.GetNext(pos))) {
            children.push_back(child);
            total += extent(child->m_layoutRect);
        }
    const LONG count = m_cellCount;
    LONG length = count * m_cellSize;
    if (count > 1)
        length += (count - 1) * m_cellGap;

    CRenderCtrlSpace* pending = m_savedPendingSpace;
    m_savedPendingSpace = nullptr; // handed back below, after the spreading
    CRenderKoma::Layout();
    const LONG origin = start(m_layoutRect);
    const LONG n = static_cast<LONG>(children.size());
    // A lone child is centred: 10 wide in a length of 30, it starts 10 after the origin.
    if (n == 1) {
        (vertical ? m_layoutRect.bottom : m_layoutRect.right) = origin + length;
        moveTo(children[0], origin + (length - extent(children[0]->m_layoutRect)) / 2);
    } else if (n > 1 && count >= n) {
        // Two children of 10 over three cells of 10 with no gap leave 30 - 20 = 10 between them,
        // so they start at 0 and 20. With fewer cells than children this branch is skipped and the
        // base layout stands.
        const LONG step = (length - total) / (n - 1);
        LONG at = origin;
        for (CRenderWindow* child : children) {
            moveTo(child, at);
            at = start(child->m_layoutRect) + extent(child->m_layoutRect) + step;
        }
        // The division drops a remainder, so the edge follows the last child: a length of 43 with
        // three children of 10 gives steps of 6 and ends at 42.
        const RECT& last = children.back()->m_layoutRect;
        (vertical ? m_layoutRect.bottom : m_layoutRect.right) = start(last) + extent(last);
    }
    m_hitRect = m_layoutRect;
    if (extent(m_layoutRect) > m_availableLength)
        m_splitFlag = 1;
    m_savedPendingSpace = pending;
    RestorePendingSpace();
    return 1;
}
