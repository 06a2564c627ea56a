// Run-time classes, command-map dispatch and the update of a command's user interface.
#include "platform/window/CmdTarget.h"

#include "platform/window/Menu.h"
#include "platform/window/Wnd.h"

// Walks chains of static tables: class records to answer type questions, and message maps, from
// the most derived class to its bases, to find the entry for a command id and code. OnCmdMsg
// either reports that an entry exists or has DispatchCmdMsg run it, and reflected notifications
// take the same path. CCmdUI::DoUpdate passes itself along that path as the extra pointer, so an
// update handler can call Enable, SetCheck or SetText on the menu item or control behind it.
const CRuntimeClass CCmdTarget::classInfo{"CCmdTarget", nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root map has only the end marker and a null base getter, which is what stops the walk up
    // the maps.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, false, AfxSig::end, {}}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

BOOL CCmdTarget::DispatchCmdMsg(UINT id, int code, void* extra, bool reflected)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->sig != AfxSig::end; ++e) {
            if (e->nCode != code || e->reflected != reflected)
                continue;
            // Reflected entries are stored with id 0, so they match on the notification code
            // alone.
            if (!reflected && (id < e->nID || id > e->nLastID))
                continue;
            switch (e->sig) {
            case AfxSig::end:
                break;
            case AfxSig::vv:
                e->pfn.vv(this);
                return TRUE;
            case AfxSig::vw:
                e->pfn.vw(this, id);
                return TRUE;
            case AfxSig::bw:
                if (e->pfn.bw(this, id))
                    return TRUE;
                // A handler that returned FALSE declined the command: the search goes on through
                // later entries and the base maps.
                continue;
            case AfxSig::cmdui: {
                auto* ui = static_cast<CCmdUI*>(extra);
                // Cleared before the call, so only this handler's own ContinueRouting makes the
                // result FALSE.
                ui->m_bContinueRouting = FALSE;
                e->pfn.cmdui(this, ui);
                return ui->m_bContinueRouting ? FALSE : TRUE;
            }
            }
        }
    }
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The pointer serves as a flag; nothing is written through it. A bw entry counts as a handler
    // here even if it would decline the command when run.
    if (handlerInfo != nullptr) {
        // Asked only whether a handler exists.
        for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
             map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr)
            for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->sig != AfxSig::end; ++e)
                if (e->nCode == code && !e->reflected && id >= e->nID && id <= e->nLastID)
                    return TRUE;
        return FALSE;
    }
    return DispatchCmdMsg(id, code, extra, false);
}

BOOL CCmdTarget::OnReflectedCommand(int code) { return DispatchCmdMsg(0, code, nullptr, true); }

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu != nullptr) {
        if (m_pSubMenu == nullptr)
            ::EnableMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    } else if (m_pOther != nullptr) {
        // A control that has the focus keeps it: the focus moves on first.
        if (!on && ::GetFocus() == m_pOther->m_hWnd)
            ::SetFocus(::GetParent(m_pOther->m_hWnd));
        m_pOther->EnableWindow(on);
    }
    // Set even when nothing visible changed: it tells DoUpdate that the handler has decided the
    // state.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu != nullptr) {
        if (m_pSubMenu == nullptr)
            ::CheckMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther != nullptr && (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)) {
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
    }
}

void CCmdUI::SetText(LPCWSTR text)
{
    if (m_pMenu != nullptr) {
        if (m_pSubMenu == nullptr) {
            // The state must be read before the item is removed, so that a grayed or checked item
            // stays so under its new text.
            UINT state = ::GetMenuState(m_pMenu, m_nIndex, MF_BYPOSITION);
            ::RemoveMenu(m_pMenu, m_nIndex, MF_BYPOSITION);
            ::InsertMenu(m_pMenu, m_nIndex, MF_BYPOSITION | (state & (MF_GRAYED | MF_CHECKED)), m_nID, text);
        }
    } else if (m_pOther != nullptr) {
        m_pOther->SetWindowText(text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (m_nID == 0 || target == nullptr)
        return TRUE;
    m_bEnableChanged = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        // Without an update handler an item is enabled exactly when some target handles it.
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, this));
    }
    // Reports the update handler only; a command handler found by the fallback does not make this
    // TRUE.
    return handled;
}
