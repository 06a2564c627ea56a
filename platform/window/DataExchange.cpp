// Dialog data exchange between controls and members.
#include "platform/window/DataExchange.h"

#include "platform/TextConv.h"

#include <cstdlib>

// Moves values between a dialog's controls and variables; m_bSaveAndValidate gives the direction,
// true reading the controls and false filling them. PrepareCtrl finds a control and records it as
// the last one, which Fail and DDV_MaxChars rely on, so a check must directly follow the exchange
// of its own control. A failure leaves by exception: the remaining exchanges of that pass do not
// run, and values already stored stay changed.
HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = m_pDlgWnd != nullptr ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (control == nullptr)
        Fail();
    m_hWndLastControl = control;
    return control;
}

void CDataExchange::Fail()
{
    // Saving puts the focus back on the control that failed.
    if (m_bSaveAndValidate && m_hWndLastControl != nullptr && IsWindow(m_hWndLastControl))
        ::SetFocus(m_hWndLastControl);
    // Thrown by pointer from the heap; the catcher must release it with Delete, as
    // CDialog::UpdateData does.
    throw new CUserException;
}

void DDX_Text(CDataExchange* dx, int id, std::u16string& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = GetWindowTextString(control);
    else
        ::SetWindowText(control, value.c_str());
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    std::u16string wide = Utf8ToUtf16(value.GetString());
    // When saving, the converted old text in wide is simply overwritten by the control's text.
    DDX_Text(dx, id, wide);
    if (dx->m_bSaveAndValidate)
        value = Utf16ToUtf8(wide).c_str();
}

namespace {

template <class T>
void NumberText(CDataExchange* dx, int id, T& value)
{
    std::u16string text = std::u16string(u"") + Utf8ToUtf16(std::to_string(value));
    DDX_Text(dx, id, text);
    if (!dx->m_bSaveAndValidate)
        return;
    std::string narrow = Utf16ToUtf8(text);
    char* end = nullptr;
    long long parsed = std::strtoll(narrow.c_str(), &end, 10);
    while (end != nullptr && *end == ' ')
        ++end;
    // The number must use up the whole text apart from surrounding spaces: "42 " gives 42, while
    // "4x" stops at the x and fails. "-5" fails for UINT. Fail does not return, so value keeps its
    // old content.
    if (narrow.empty() || end == nullptr || *end != '\0' || (std::is_unsigned_v<T> && parsed < 0))
        dx->Fail();
    value = static_cast<T>(parsed);
}

} // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) { NumberText(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { NumberText(dx, id, value); }

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = dx->PrepareCtrl(id);
    // Stays -1 unless a checked button is found below. When filling, a value of -1 matches no
    // index and so unchecks the whole group.
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND control = first; control != nullptr; control = ::GetWindow(control, GW_HWNDNEXT)) {
        // The first control may carry WS_GROUP itself, so only a later one with that style ends
        // the group.
        if (control != first && (GetWindowStyle(control) & WS_GROUP))
            break;
        if (!(::SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessage(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        // Only radio buttons advance the index: in the order radio, label, radio, the second radio
        // has index 1.
        ++index;
    }
}

namespace {

void IndexOf(CDataExchange* dx, int id, int& value, UINT get, UINT set)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, get, 0, 0));
    else
        ::SendMessage(control, set, static_cast<WPARAM>(value), 0);
}

} // namespace

void DDX_CBIndex(CDataExchange* dx, int id, int& value) { IndexOf(dx, id, value, CB_GETCURSEL, CB_SETCURSEL); }
void DDX_LBIndex(CDataExchange* dx, int id, int& value) { IndexOf(dx, id, value, LB_GETCURSEL, LB_SETCURSEL); }

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // Later passes, filling or saving, find the object already attached and must not subclass
    // again.
    if (control.m_hWnd != nullptr)
        return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(hwnd))
        dx->Fail();
}

void DDV_MaxChars(CDataExchange* dx, const std::u16string& value, int count)
{
    if (dx->m_bSaveAndValidate) {
        // Length is counted in UTF-16 units, so a character outside the basic plane counts as two.
        if (static_cast<int>(value.size()) > count)
            dx->Fail();
    } else if (dx->m_hWndLastControl != nullptr) {
        ::SendMessage(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
    }
}
