// The reader's pane manager.
#include "reader/ViewChangeManager.h"

#include "platform/window/Window.h"
#include "reader/PanelButtonMask.h"

#include <algorithm>
#include <iterator>

namespace {

// Swaps pane windows in and out of two slots and derives the control panel's mask from the result.
// ChangeMode places the panes through ShowPane, then UpdateModeAndMask records the mode and sends
// the mask to the host. GoBack and CloseList choose a target mode and go through ChangeMode too.
// Init must supply the host and the rectangles before a mode change, since both are used
// unchecked.
constexpr DWORD kBackBit = 0x4;
constexpr DWORD kZoomModeBit = 0x100;
constexpr DWORD kContentsBit = 0x200;
constexpr DWORD kMemosBit = 0x400;
constexpr DWORD kAddMemoBit = 0x800;
constexpr DWORD kSliderBit = 0x2000;

} // namespace

void CViewChangeManager::Init(BOOL leftToRight, const RECT* slotRects, IViewChangeHost* host)
{
    m_leftToRight = leftToRight;
    m_slotRects = slotRects;
    m_host = host;
    m_slotWindow[0] = m_slotWindow[1] = nullptr;
    m_mode = VIEW_MODE_NONE;
}

void CViewChangeManager::Clear()
{
    std::fill(std::begin(m_panes), std::end(m_panes), nullptr);
    m_slotWindow[0] = m_slotWindow[1] = nullptr;
    m_slotRects = nullptr;
    m_host = nullptr;
    m_mode = m_previousMode = VIEW_MODE_NONE;
    m_leftToRight = FALSE;
    m_slotPane[0] = m_slotPane[1] = 0;
    m_pagesShown = FALSE;
}

void CViewChangeManager::SetPane(int paneId, CWnd* window)
{
    // Id 0 is refused because a slot pane of 0 means an empty slot.
    if (paneId > 0 && paneId < PANE_COUNT)
        m_panes[paneId] = window;
}

CWnd* CViewChangeManager::GetPane(int paneId) const
{
    return paneId > 0 && paneId < PANE_COUNT ? m_panes[paneId] : nullptr;
}

BOOL CViewChangeManager::ShowPane(int slot, int paneId)
{
    // The first page is on the left in a left-to-right book, which is slot 1, and on the right
    // otherwise, which is slot 0.
    if (slot == SLOT_FIRST_PAGE)
        slot = m_leftToRight ? 1 : 0;
    else if (slot == SLOT_SECOND_PAGE)
        slot = m_leftToRight ? 0 : 1;
    if (slot < 0 || slot > 1)
        return FALSE;
    // A pane already in the slot is neither hidden nor placed again.
    if (m_slotPane[slot] == paneId)
        return TRUE;
    // A pane that was never made cannot stand in a slot: the slot keeps what it shows.
    CWnd* window = GetPane(paneId);
    if (window == nullptr)
        return FALSE;
    if (m_slotWindow[slot] != nullptr)
        m_host->HidePane(m_slotWindow[slot]);
    m_slotPane[slot] = paneId;
    m_slotWindow[slot] = window;
    m_host->PlacePane(window, m_slotRects[slot]);
    return TRUE;
}

BOOL CViewChangeManager::ChangeMode(int mode, BOOL forgetPrevious)
{
    if (mode == VIEW_MODE_COVER && m_pagesShown) {
        // The position must be saved before the reset, or the start of the book would be saved
        // instead. Clearing m_pagesShown makes a list closed later return to the cover.
        m_host->SaveLastPosition();
        m_host->ResetActiveControllerToStart();
        m_pagesShown = FALSE;
    }
    switch (mode) {
    case VIEW_MODE_COVER: {
        // Both panes are tried before the results are tested, so a missing cover does not keep the
        // information page from being shown.
        const BOOL cover = ShowPane(0, PANE_COVER);
        const BOOL information = ShowPane(1, PANE_INFORMATION);
        m_host->SetSlider(0, 100);
        if (!cover || !information)
            return FALSE;
        break;
    }
    case VIEW_MODE_PAGES:
        if (!ShowPane(0, PANE_RIGHT_PAGE) || !ShowPane(1, PANE_LEFT_PAGE))
            return FALSE;
        break;
    case VIEW_MODE_CONTENTS:
    case VIEW_MODE_MEMOS: {
        // From the cover the list replaces the cover; from the pages the spread's first page.
        const int slot = m_slotPane[1] == PANE_INFORMATION ? 0 : SLOT_FIRST_PAGE;
        if (!ShowPane(slot, mode == VIEW_MODE_CONTENTS ? PANE_CONTENTS : PANE_MEMOS))
            return FALSE;
        break;
    }
    default:
        return FALSE;
    }
    m_host->EnableScrapButton(mode == VIEW_MODE_PAGES);
    // The panes must already stand in their slots here, because the mask starts from the active
    // pane's own mask. A failed change returns earlier and leaves the mode and mask as they were.
    UpdateModeAndMask(mode, forgetPrevious);
    if (mode == VIEW_MODE_PAGES)
        m_pagesShown = TRUE;
    return TRUE;
}

void CViewChangeManager::UpdateModeAndMask(int mode, BOOL forgetPrevious)
{
    DWORD mask = m_host->GetPaneMask(GetActivePane());
    if (forgetPrevious) {
        m_previousMode = VIEW_MODE_NONE;
    } else {
        // The old mode is copied before m_mode is overwritten. Going from pages to contents thus
        // stores pages as the previous mode and sets the back bit.
        m_previousMode = m_mode;
        if (m_previousMode != VIEW_MODE_NONE)
            mask |= kBackBit;
    }
    m_mode = mode;
    m_host->SetPanelButtonMask(ComputePanelMask(mask, ActiveSlot(), m_mode, m_previousMode));
}

// Recomputes the mask for the current mode without touching the remembered one, unlike
// UpdateModeAndMask.
void CViewChangeManager::UpdatePanelMask()
{
    DWORD mask = m_host->GetPaneMask(GetActivePane());
    if (m_previousMode != VIEW_MODE_NONE)
        mask |= kBackBit;
    m_host->SetPanelButtonMask(ComputePanelMask(mask, ActiveSlot(), m_mode, m_previousMode));
}

// Adjusts the pane's mask in steps where later ones override earlier ones. For an ordinary
// controller with several pages and memos, a pane mask of 0 becomes 0x100 + 0x800 + 0x4 + 0x2000 +
// 0x400 = 0x2D04, before the compact bit is added.
DWORD CViewChangeManager::ComputePanelMask(DWORD mask, int slot, int mode, int previous)
{
    if (mode == VIEW_MODE_PAGES) {
        if (!m_host->HasActiveController()) {
            mask &= ~kSliderBit;
        } else if (m_host->IsActiveControllerPopup()) {
            mask &= ~(kSliderBit | kAddMemoBit | kZoomModeBit);
            mask |= kBackBit;
        } else {
            mask |= kZoomModeBit | kAddMemoBit | kBackBit;
            if (m_host->HasSeveralPages())
                mask |= kSliderBit;
            else
                mask &= ~kSliderBit;
        }
    } else if (previous == VIEW_MODE_COVER) {
        // This takes back the bit that the callers set for any previous mode.
        mask &= ~kBackBit;
    }
    if (m_host->HasMemos())
        mask |= kMemosBit;
    else
        mask &= ~kMemosBit;
    // A list on show loses its own button. This must follow the memo test above, which may just
    // have set the memo bit.
    const int shown = slot == 0 || slot == 1 ? m_slotPane[slot] : 0;
    if (shown == PANE_CONTENTS)
        mask &= ~kContentsBit;
    else if (shown == PANE_MEMOS)
        mask &= ~kMemosBit;
    // The compact bit is taken from the panel's current mask, so a pane's mask cannot change it.
    return (mask & ~kCompactPanelBit) | (m_host->GetPanelButtonMask() & kCompactPanelBit);
}

BOOL CViewChangeManager::GoBack()
{
    if (m_mode == VIEW_MODE_PAGES && m_host->DismissActiveTransient())
        return TRUE;
    // Back goes one step only: the change forgets the previous mode, so a second Back falls
    // through to the switch below.
    if (m_previousMode != VIEW_MODE_NONE)
        return ChangeMode(m_previousMode, TRUE);
    switch (m_mode) {
    case VIEW_MODE_PAGES: {
        MSG back{};
        back.message = WM_COMMAND;
        back.wParam = ID_BACK;
        return PostToActivePane(&back);
    }
    case VIEW_MODE_CONTENTS:
    case VIEW_MODE_MEMOS:
        return ChangeMode(m_pagesShown ? VIEW_MODE_PAGES : VIEW_MODE_COVER, TRUE);
    default:
        return FALSE;
    }
}

// Unlike GoBack, this keeps the list as the previous mode, so Back can open it again.
BOOL CViewChangeManager::CloseList() { return ChangeMode(m_pagesShown ? VIEW_MODE_PAGES : VIEW_MODE_COVER, FALSE); }

BOOL CViewChangeManager::PostToActivePane(const MSG* msg)
{
    CWnd* pane = GetActivePane();
    if (pane == nullptr || msg == nullptr)
        return FALSE;
    m_host->PostToPane(pane, msg->message, msg->wParam, msg->lParam);
    return TRUE;
}

void CViewChangeManager::RepositionPanes()
{
    for (int slot = 0; slot < 2; ++slot)
        if (m_slotWindow[slot] != nullptr)
            m_host->MovePane(m_slotWindow[slot], m_slotRects[slot]);
}

void CViewChangeManager::SetPagePanes(CWnd* right, CWnd* left)
{
    m_panes[PANE_RIGHT_PAGE] = right;
    m_panes[PANE_LEFT_PAGE] = left;
    if (m_mode != VIEW_MODE_PAGES)
        return;
    // The pane ids in the slots stay the same in this mode; only the windows behind them are
    // exchanged.
    m_slotWindow[0] = right;
    m_slotWindow[1] = left;
    m_host->RaisePane(right);
    m_host->RaisePane(left);
}
