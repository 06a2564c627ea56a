// The view controller's back history and Back: statuses pushed before each jump, popped by Back,
// with the return location as the fallback; and the first stage of Back, which dismisses a
// blocking sound, a pop-up block or a pop-up window before any page changes.
#include "page/ScreenViewManager.h"

#include "bookfile/KVFTagCodes.h"
#include "page/EBookViewServices.h"
#include "page/RenderScreen.h"
#include "render/KVFBmpMemManager.h"

namespace {

constexpr int kHistoryLimit = 50;

} // namespace

void CScreenViewManager::PushHistory(const _SVMStatus& status)
{
    if (!m_interactive || status.location.pageId == 0)
        return;
    m_history.AddHead(new _SVMStatus(status));
    while (m_history.GetCount() > kHistoryLimit)
        delete m_history.RemoveTail();
    if (m_view != nullptr)
        m_view->UpdatePanelMask();
}

void CScreenViewManager::GoBack()
{
    if (m_history.GetCount() > 1) {
        _SVMStatus* entry = m_history.RemoveHead();
        if (!entry->location.SamePosition(m_status.location)) {
            m_layoutTarget = entry->location;
            LayoutAt(m_screens, m_current, entry->location, CurrentPercentage(), TRUE, FALSE);
        }
        if (m_status.splitPage) {
            m_status.secondHalf = entry->secondHalf;
            // A blank first screen puts the pair on its second half, as a forward move does.
            CRenderScreen* first = FirstScreen();
            if (first != nullptr && (first->m_flags & RENDER_SCREEN_BLANK) && m_status.secondHalf == 0) {
                m_status.secondHalf = 1;
                Refresh(SVM_DRAW_HALF_CHANGED);
            }
        }
        if (m_view != nullptr)
            m_view->SyncMainController(this);
        delete entry;
    } else if (m_status.returnLocation.pageId != 0) {
        const SRenderLocation target = m_status.returnLocation;
        m_layoutTarget = target;
        if (LayoutAt(m_screens, m_current, target, CurrentPercentage(), FALSE, FALSE))
            m_status.returnLocation = SRenderLocation{};
        if (m_view != nullptr)
            m_view->SyncMainController(this);
    }
    if (m_view != nullptr)
        m_view->UpdatePanelMask();
}

BOOL CScreenViewManager::DismissTransient()
{
    if (m_manager != nullptr && m_manager->IsSoundPlaying(2) && !m_manager->StopSound(2, FALSE))
        return TRUE;
    if (m_popupBlock != nullptr) {
        ClosePopupBlock();
        Refresh(0);
        return TRUE;
    }
    if (IsPopupWindowController()) {
        CancelInteraction(TRUE);
        PostDeferredAction(KVF_TAG_COMMAND_CLOSE_POPUP, nullptr, 0);
        return TRUE;
    }
    return FALSE;
}

void CScreenViewManager::TakeOverHistory(CStatusList& other)
{
    // The other's oldest goes in first, so that its newest ends at the head.
    while (!other.IsEmpty())
        m_history.AddHead(other.RemoveTail());
}

void CScreenViewManager::ClearHistory()
{
    while (!m_history.IsEmpty())
        delete m_history.RemoveHead();
}
