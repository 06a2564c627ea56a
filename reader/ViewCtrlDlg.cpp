// The reader's control panel.
#include "reader/ViewCtrlDlg.h"

#include "reader/ViewCtrlLayout.h"
#include "ui/DrawBitmap.h"

#include <iterator>

using namespace ViewCtrlLayout;

// Builds the panel from dialog controls and relays what the user does on it to the owner.
// OnInitDialog attaches and places the controls, and from then on each mask change passes through
// m_mask and ApplyMask to the controls' enabled state. Commands and slider releases call the
// owner, while keys are posted to its view window. The owner may be null, in which case input is
// swallowed without effect.
CViewCtrlDlg::CViewCtrlDlg(IViewCtrlOwner* owner, CWnd* parent) : CDialog(IDD_VIEW_CTRL, parent), m_owner(owner) {}

BOOL CViewCtrlDlg::Create() { return CDialog::Create(IDD_VIEW_CTRL, m_pParentWnd); }

CBitmapButton* CViewCtrlDlg::ButtonOf(UINT id)
{
    if (id == ID_VIEW_DECIDE)
        return &m_enter;
    if (id == IDC_PANEL_PAGE_BUTTON)
        return &m_pageButton;
    // The Enter button has a member of its own and takes no slot, so m_buttons needs one element
    // for each other table entry. An id found nowhere gives null.
    int slot = 0;
    for (const SPanelButton& b : kButtons) {
        if (b.id == ID_VIEW_DECIDE)
            continue;
        if (b.id == id)
            return &m_buttons[slot];
        ++slot;
    }
    return nullptr;
}

// Only the position is set here; the size comes from the loaded bitmaps, so LoadBitmaps must run
// first.
void CViewCtrlDlg::PlaceButton(CBitmapButton& button, int x, int y)
{
    button.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    button.SizeToContent();
}

BOOL CViewCtrlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_background.LoadBitmap(kBackground);
    const SIZE size = m_background.GetSize();
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // These controls are also disabled, so that they cannot take the focus or be triggered while
    // hidden.
    for (UINT hidden : {UINT(IDOK), UINT(IDCANCEL), ID_PAGE_LEFT, ID_PAGE_RIGHT}) {
        if (CWnd* button = GetDlgItem(static_cast<int>(hidden))) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    }
    for (const SPanelButton& b : kButtons) {
        CBitmapButton* button = ButtonOf(b.id);
        // ButtonOf cannot return null here, since each id comes from the table it searches.
        button->SubclassDlgItem(b.id, this);
        button->LoadBitmaps(b.normal, b.selected, b.focused, b.disabled);
        PlaceButton(*button, b.x, b.y);
    }
    m_pageButton.SubclassDlgItem(IDC_PANEL_PAGE_BUTTON, this);
    m_pageButton.LoadBitmaps(kPageButtonBitmaps.normal, kPageButtonBitmaps.rightSelected,
                             kPageButtonBitmaps.leftSelected, kPageButtonBitmaps.rightFocused,
                             kPageButtonBitmaps.leftFocused, kPageButtonBitmaps.disabled);
    PlaceButton(m_pageButton, kPageButtonX, kPageButtonY);
    m_slider.Create(this, WS_VISIBLE, IDC_PAGE_SLIDER, kSliderRect);
    m_slider.LoadBitmaps(kSliderBitmaps[0], kSliderBitmaps[1], kSliderBitmaps[2], kSliderBitmaps[3], kSliderBitmaps[4],
                         kSliderBitmaps[5]);
    SetButtonMask(0);
    return TRUE;
}

void CViewCtrlDlg::ApplyMask()
{
    const DWORD mask = m_mask.GetButtonMask();
    // The window checks allow a mask to be set before the controls exist; OnInitDialog applies a
    // mask once they do.
    if (m_pageButton.m_hWnd != nullptr)
        m_pageButton.EnableWindow(CPanelButtonMask::Enables(mask, IDC_PANEL_PAGE_BUTTON));
    // The loop relies on the command ids running from ID_BACK to ID_CLOSE_BOOK. Ids in between
    // that have no control are skipped.
    for (UINT id = ID_BACK; id <= ID_CLOSE_BOOK; ++id) {
        CWnd* control = id == IDC_PAGE_SLIDER ? static_cast<CWnd*>(&m_slider) : ButtonOf(id);
        if (control != nullptr && control->m_hWnd != nullptr)
            control->EnableWindow(CPanelButtonMask::Enables(mask, id));
    }
}

void CViewCtrlDlg::SetButtonMask(DWORD mask)
{
    m_mask.SetButtonMask(mask);
    ApplyMask();
}

void CViewCtrlDlg::PushButtonMask(DWORD value)
{
    m_mask.PushButtonMask(value);
    // What gets applied is the mask that m_mask reports, not the value passed in.
    ApplyMask();
}

void CViewCtrlDlg::SetCompact(BOOL compact)
{
    CBitmapButton& toggle = *ButtonOf(ID_PANEL_COMPACT);
    CWnd* hidden[] = {ButtonOf(ID_SHOW_TOC), ButtonOf(ID_FIND_TEXT), &m_pageButton};
    m_compact = compact;
    if (compact) {
        for (CWnd* control : hidden)
            control->ShowWindow(SW_HIDE);
        toggle.LoadBitmaps(kCompactButton.normal, kCompactButton.selected, kCompactButton.focused);
        PlaceButton(toggle, 0, 0);
        CRect button;
        toggle.GetClientRect(&button);
        // The toggle has its compact size by now, so its client area gives the panel's new size.
        // The controls not hidden above are simply cut off by the smaller window.
        SetWindowPos(nullptr, 0, 0, button.Width(), button.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        const SIZE size = m_background.GetSize();
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The compact button must stay the last entry of kButtons, because its normal place and
        // bitmaps are taken from there.
        const SPanelButton& normal = kButtons[std::size(kButtons) - 1];
        toggle.LoadBitmaps(normal.normal, normal.selected, normal.focused, normal.disabled);
        PlaceButton(toggle, normal.x, normal.y);
        for (CWnd* control : hidden)
            control->ShowWindow(SW_SHOW);
    }
    Invalidate(FALSE);
}

void CViewCtrlDlg::SetSlider(int position, int range)
{
    // Drawing is off while the range and position change, so no state in between is shown. The
    // range goes first, so the position is set against the new one. The redraw at the end is
    // explicit because changes made meanwhile were not painted.
    m_slider.SetRedraw(FALSE);
    if (range != m_slider.GetRange())
        m_slider.SetRange(range);
    m_slider.SetPos(position);
    m_slider.SetRedraw(TRUE);
    m_slider.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CViewCtrlDlg::SetLeftToRight(BOOL leftToRight)
{
    leftToRight ? m_slider.SetLeftToRight() : m_slider.SetRightToLeft();
}

BOOL CViewCtrlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Returning TRUE on each path keeps the base dialog from acting on commands, such as closing
    // on IDOK or IDCANCEL.
    if (LOWORD(static_cast<DWORD>(wParam)) == IDC_PANEL_PAGE_BUTTON || m_owner == nullptr)
        return TRUE;
    CWnd* view = m_owner->GetViewWindow();
    const DWORD pos = GetMessagePos();
    // The signed macros keep negative screen coordinates intact, as on a monitor left of the main
    // one. The record lives on the stack, so it is valid only during the call.
    MSG record{
        view != nullptr ? view->m_hWnd : nullptr,   WM_COMMAND, wParam, lParam, static_cast<DWORD>(GetMessageTime()),
        POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)}};
    m_owner->DispatchCommand(&record);
    return TRUE;
}

BOOL CViewCtrlDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (wParam == IDC_PAGE_SLIDER && header != nullptr && header->code == kSliderReleased) {
        *result = 0;
        // The position is passed with its range, so the owner can read it as a proportion.
        if (m_owner != nullptr)
            m_owner->GoToPosition(static_cast<DWORD>(m_slider.GetPos()), static_cast<DWORD>(m_slider.GetRange()), TRUE);
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CViewCtrlDlg::PreTranslateMessage(MSG* msg)
{
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        if (m_owner != nullptr)
            if (CWnd* view = m_owner->GetViewWindow())
                view->PostMessage(msg->message, msg->wParam, msg->lParam);
        // The key is consumed even without a view, so dialog navigation with Tab or the arrows
        // does not happen on the panel.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CViewCtrlDlg::OnPaint()
{
    CPaintDC dc(this);
    const SIZE size = m_background.GetSize();
    // The background is drawn here at its own size, since OnEraseBkgnd paints nothing.
    DrawBitmap(dc, m_background, RECT{0, 0, size.cx, size.cy});
}
