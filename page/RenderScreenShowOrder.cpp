// The screen: the show order, the steps in which blocks of the screen are shown.
#include "page/RenderScreen.h"

#include "page/RenderScreenAttr.h"

// Steps through the page's show-order list with m_showOrderCursor and shows or hides blocks by
// setting m_active on those in m_showOrderBlocks whose source id a step names. RestartShowOrder
// hides the named blocks and puts the cursor on the first step; the current and peek calls read
// without moving it, and TakeShowOrderEntry moves it on. A null cursor means that no step is left.
bool CRenderScreen::IsInShowOrder(DWORD id) const
{
    if (!m_attr)
        return false;
    for (POSITION pos = m_attr->m_showOrderList.GetHeadPosition(); pos;) {
        const SShowOrder& step = m_attr->m_showOrderList.GetNext(pos);
        if (step.tag == KVF_TAG_SHOW_BLOCK && step.value == id)
            return true;
    }
    return false;
}

const SShowOrder* CRenderScreen::CurrentShowOrderEntry() const
{
    return m_attr && m_showOrderCursor ? &m_attr->m_showOrderList.GetAt(m_showOrderCursor) : nullptr;
}

const SShowOrder* CRenderScreen::PeekNextShowOrderEntry() const
{
    if (!m_attr || !m_showOrderCursor)
        return nullptr;
    // GetNext advances the position it is given, so a copy keeps the cursor where it is.
    POSITION pos = m_showOrderCursor;
    m_attr->m_showOrderList.GetNext(pos);
    return pos ? &m_attr->m_showOrderList.GetAt(pos) : nullptr;
}

const SShowOrder* CRenderScreen::TakeShowOrderEntry()
{
    if (!m_attr || !m_showOrderCursor)
        return nullptr;
    // Returns the step under the cursor and moves the cursor past it; after the last step the
    // cursor is null, so the next call returns null.
    return &m_attr->m_showOrderList.GetNext(m_showOrderCursor);
}

// True when some block has the id, even one already active; with findOnly nothing is changed.
// Several blocks may share an id, so the loop does not stop at the first.
bool CRenderScreen::ShowBlocksWithId(DWORD id, bool findOnly)
{
    bool found = false;
    for (POSITION pos = m_showOrderBlocks.GetHeadPosition(); pos;) {
        CRenderBlock* block = m_showOrderBlocks.GetNext(pos);
        if (block->m_sourceId != id)
            continue;
        found = true;
        if (!findOnly && !block->m_active)
            block->m_active = 1;
    }
    return found;
}

void CRenderScreen::HideBlocksWithId(DWORD id)
{
    for (POSITION pos = m_showOrderBlocks.GetHeadPosition(); pos;) {
        CRenderBlock* block = m_showOrderBlocks.GetNext(pos);
        if (block->m_sourceId == id)
            block->m_active = 0;
    }
}

void CRenderScreen::ShowAllSteps()
{
    // Starts from the head wherever the cursor stood; steps already taken are repeated without
    // effect on blocks that are still active.
    m_showOrderCursor = m_attr ? m_attr->m_showOrderList.GetHeadPosition() : nullptr;
    m_showOrderPending = 0;
    while (const SShowOrder* step = TakeShowOrderEntry())
        if (step->tag == KVF_TAG_SHOW_BLOCK)
            ShowBlocksWithId(step->value, false);
    m_showOrderCursor = nullptr;
}

void CRenderScreen::RestartShowOrder()
{
    if (!m_attr)
        return;
    for (POSITION pos = m_attr->m_showOrderList.GetHeadPosition(); pos;) {
        const SShowOrder& step = m_attr->m_showOrderList.GetNext(pos);
        if (step.tag == KVF_TAG_SHOW_BLOCK)
            HideBlocksWithId(step.value);
    }
    m_showOrderCursor = m_attr->m_showOrderList.GetHeadPosition();
    m_showOrderPending = 1;
}
