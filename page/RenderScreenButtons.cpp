// The screen: its buttons in the order they are shown, and what lies at a point.
#include "page/RenderScreen.h"

#include "render/RenderButtonInfo.h"
#include "render/RenderHeaderFooter.h"

// The list borrows the panels' buttons. Each panel is rebuilt before its buttons are copied,
// because a rebuild can delete some of them.
void CRenderScreen::CollectButtons()
{
    m_buttonList.RemoveAll();
    for (CRenderContentsPanel* panel : {static_cast<CRenderContentsPanel*>(m_drawnHeader), m_contentsPanel,
                                        static_cast<CRenderContentsPanel*>(m_drawnFooter)}) {
        if (!panel)
            continue;
        panel->RebuildButtonRegions();
        for (POSITION pos = panel->m_buttons.GetHeadPosition(); pos;)
            m_buttonList.AddTail(panel->m_buttons.GetNext(pos));
    }
}

// Unlike CollectButtons this only takes entries out: the remaining nodes keep their order and
// positions, and new buttons are not added.
void CRenderScreen::RefreshButtonLists()
{
    CRenderContentsPanel* panels[] = {m_drawnHeader, m_contentsPanel, m_drawnFooter};
    for (CRenderContentsPanel* panel : panels)
        if (panel)
            panel->RebuildButtonRegions();
    // A rebuild deletes the buttons that lost all their parts: the screen's list must not keep them.
    for (POSITION pos = m_buttonList.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        // This pointer may name a button the rebuild has just deleted, so it is only compared with
        // the panels' lists and must not be dereferenced before it is found there.
        CRenderButtonInfo* button = m_buttonList.GetNext(pos);
        bool alive = false;
        for (CRenderContentsPanel* panel : panels)
            if (panel && panel->m_buttons.Find(button))
                alive = true;
        if (!alive)
            m_buttonList.RemoveAt(at);
    }
}

// The first hit in list order wins, so a header button comes before a body button at the same
// point. On a miss *part is null.
CRenderButtonInfo* CRenderScreen::ButtonAtPoint(POINT point, CRenderParts** part)
{
    if (part)
        *part = nullptr;
    for (POSITION pos = m_buttonList.GetHeadPosition(); pos;) {
        CRenderButtonInfo* button = m_buttonList.GetNext(pos);
        if (CRenderParts* hit = button->HitTestButton(point)) {
            if (part)
                *part = hit;
            return button;
        }
    }
    return nullptr;
}

POSITION CRenderScreen::FindButtonNode(CRenderButtonInfo* button) const
{
    return button ? m_buttonList.Find(button) : nullptr;
}

// Returns the node itself, kept in at before GetNext moves on, so that the result can start
// NextShownButton.
POSITION CRenderScreen::FirstShownButton() const
{
    for (POSITION pos = m_buttonList.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (m_buttonList.GetNext(pos)->m_shown)
            return at;
    }
    return nullptr;
}

POSITION CRenderScreen::LastShownButton() const
{
    for (POSITION pos = m_buttonList.GetTailPosition(); pos;) {
        const POSITION at = pos;
        if (m_buttonList.GetPrev(pos)->m_shown)
            return at;
    }
    return nullptr;
}

// The search begins with the button at position and leaves position after the one returned. For A
// hidden, B and C shown, starting at A gives B, then C, then null.
CRenderButtonInfo* CRenderScreen::NextShownButton(POSITION& position) const
{
    while (position) {
        CRenderButtonInfo* button = m_buttonList.GetNext(position);
        if (button->m_shown)
            return button;
    }
    return nullptr;
}

// The mirror of NextShownButton: it also tests the button at position first, so starting from a
// shown button's own node returns that button before any earlier one.
CRenderButtonInfo* CRenderScreen::PreviousShownButton(POSITION& position) const
{
    while (position) {
        CRenderButtonInfo* button = m_buttonList.GetPrev(position);
        if (button->m_shown)
            return button;
    }
    return nullptr;
}

// Null means either no node or a button that is now hidden; the node itself stays valid in the
// second case.
CRenderButtonInfo* CRenderScreen::GetShownButton(POSITION node) const
{
    if (!node)
        return nullptr;
    CRenderButtonInfo* button = m_buttonList.GetAt(node);
    return button->m_shown ? button : nullptr;
}

// Only the current container is asked, so a point on a header or footer is found only while that
// panel is selected. Before BeginPage the answer is null.
CRenderWindow* CRenderScreen::HitTest(POINT point, int mode)
{
    CRenderWindow* current = m_currentContainer;
    return current ? current->HitTest(point, mode) : nullptr;
}

CRenderParts* CRenderScreen::FindEither(const CRenderItem* a, const CRenderItem* b)
{
    // A selected header or footer can stand here twice; the second search is reached only when the
    // first found nothing, so the result is the same.
    CRenderParts* panels[] = {m_currentContainer, m_drawnHeader, m_drawnFooter};
    for (CRenderParts* panel : panels)
        if (panel)
            if (CRenderParts* found = panel->FindEither(a, b))
                return found;
    return nullptr;
}
