// CWnd's commands and owner messages: command routing through the maps, reflection of control
// notifications and owner drawing to the control's class, the idle update of controls, and the
// calls on dialog items and fonts.
#include "platform/window/Wnd.h"

#include "platform/window/Font.h"
#include "platform/window/Menu.h"

// Turns the commands, notifications and owner messages a parent window receives into calls on CWnd
// objects. A control's message is offered first to the object attached to that control, and goes
// on to this window only when there is none or it declines: commands then travel through OnCmdMsg,
// owner messages to OnDrawItem, OnMeasureItem, Default or OnCtlColor. UpdateDialogControls walks
// the children and has the same target answer for their enabled state. SubclassWindow and
// UnsubclassWindow attach and release an object for a control that already exists.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(static_cast<DWORD>(wParam));
    int code = HIWORD(static_cast<DWORD>(wParam));
    auto control = reinterpret_cast<HWND>(lParam);
    if (control != nullptr) {
        if (CWnd* child = FromHandlePermanent(control); child != nullptr && child->OnReflectedCommand(code))
            return TRUE;
        if (id == 0)
            return FALSE;
    } else {
        // A menu item or accelerator whose update handler disables it is not carried out.
        code = CN_COMMAND;
        // Accelerators arrive with 1 in the high word and menu items with 0; the code set above
        // lets both match the same map entry.
        CTestCmdUI state;
        state.m_nID = id;
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled)
            return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // WM_MEASUREITEM names its control only by id, so the handle has to be looked up; the colour
    // messages carry it in lParam.
    HWND control = nullptr;
    if (message == WM_DRAWITEM)
        control = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
    else if (message == WM_DELETEITEM)
        control = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->hwndItem;
    else if (message == WM_MEASUREITEM)
        control = ::GetDlgItem(m_hWnd, static_cast<int>(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID));
    else
        control = reinterpret_cast<HWND>(lParam);
    // The test against this keeps a message that names this window from being reflected back to
    // it.
    if (CWnd* child = FromHandlePermanent(control);
        child != nullptr && child != this && child->OnChildNotify(message, wParam, lParam, result))
        return TRUE;
    *result = 0;
    switch (message) {
    case WM_DRAWITEM:
        OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    case WM_MEASUREITEM:
        OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    case WM_DELETEITEM:
        *result = Default();
        return TRUE;
    default: {
        // The kind of colour is the distance from WM_CTLCOLORMSGBOX: WM_CTLCOLOREDIT, one above
        // it, gives 1.
        CDC dc(reinterpret_cast<HDC>(wParam));
        *result = reinterpret_cast<LRESULT>(OnCtlColor(&dc, FromHandle(control), message - WM_CTLCOLORMSGBOX));
        return TRUE;
    }
    }
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // An object holds one window at a time, so one that is already attached is refused.
    if (m_hWnd != nullptr || !SetWindowObject(hwnd, this))
        return FALSE;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND control = parent != nullptr ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return control != nullptr && SubclassWindow(control) ? TRUE : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    // The map entry is cleared only while it still points here, so another object attached to the
    // window keeps it. The window itself lives on and its handle goes to the caller.
    if (hwnd != nullptr && GetWindowObject(hwnd) == this)
        SetWindowObject(hwnd, nullptr);
    m_hWnd = nullptr;
    return hwnd;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    // The handles are gathered first because a message may destroy or reorder siblings; each is
    // tested again before the send and before descending.
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children) {
        if (!IsWindow(child))
            continue;
        ::SendMessage(child, message, wParam, lParam);
        if (deep && IsWindow(child))
            FromHandle(child)->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler)
{
    CCmdUI state;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* control = FromHandle(child);
        state.m_nID = static_cast<UINT>(::GetDlgCtrlID(child));
        state.m_pOther = control;
        if (state.m_nID == 0)
            continue;
        // Only push buttons are disabled for want of a handler; check boxes and radio buttons
        // keep their own state.
        BOOL disable = disableIfNoHandler;
        if (disable) {
            // The low style bits mean a button type only on buttons: ES_CENTER and
            // BS_DEFPUSHBUTTON are both 1, so the dialog code has to confirm the class.
            DWORD type = GetWindowStyle(child) & BS_TYPEMASK;
            disable = (control->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) != 0 &&
                      (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW);
        }
        state.DoUpdate(target, disable);
    }
}

void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetWindowText(::GetDlgItem(m_hWnd, id), text); }

std::u16string CWnd::GetDlgItemText(int id) const { return GetWindowTextString(::GetDlgItem(m_hWnd, id)); }

void CWnd::CheckDlgButton(int id, UINT check) { ::SendMessage(::GetDlgItem(m_hWnd, id), BM_SETCHECK, check, 0); }

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return static_cast<UINT>(::SendMessage(::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0));
}

void CWnd::CheckRadioButton(int first, int last, int checked)
{
    // Both ends are included; a checked id outside the range clears the whole group.
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == checked ? BST_CHECKED : BST_UNCHECKED);
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    // The control does not own the font, so the caller must keep it alive while it is in use.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? font->GetSafeHandle() : nullptr), redraw);
}

CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }
