// The scrap button and the scrap mode dialog.
#include "reader/ScrapButton.h"

#include "platform/window/ControlMessages.h"
#include "platform/window/DC.h"
#include "platform/window/DataExchange.h"
#include "ui/DrawBitmap.h"
#include "ui/RegisterWindowClass.h"

namespace {

// Connects the scrap button's window to its state machine. Each mouse handler passes the owner's
// consent and the enabled state to m_machine, and Carry then performs the step that comes back:
// repaint, leave tracking, posted command, default processing. A button release may also run the
// modal dialog, whose outcome goes back into the machine as one more event.
const char16_t* const kScrapButtonClass = u"ScrapButtonClass";

} // namespace

CScrapModeDlg::CScrapModeDlg(CWnd* parent) : CDialog(IDD_SCRAP_MODE, parent) {}

void CScrapModeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // DDX_Radio exchanges the zero-based position within a radio group, named by its first button,
    // so the method and page values must follow the order of the buttons.
    DDX_Radio(dx, IDC_SCRAP_METHOD_PICTURE, m_method);
    DDX_Radio(dx, IDC_SCRAP_PAGE_RIGHT, m_page);
}

BOOL CScrapModeDlg::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    // This follows the base call, which puts the members into the controls; the page choice then
    // matches the method first shown.
    EnablePageChoice(m_method == SCRAP_METHOD_PICTURE);
    return result;
}

BOOL CScrapModeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_SCRAP_METHOD_PICTURE)
            EnablePageChoice(TRUE);
        else if (LOWORD(wParam) == IDC_SCRAP_METHOD_RANGE)
            EnablePageChoice(FALSE);
    }
    // Clicks are passed on as well, because the base class handles OK and Cancel.
    return CDialog::OnCommand(wParam, lParam);
}

void CScrapModeDlg::EnablePageChoice(BOOL enable)
{
    for (UINT id : {IDC_SCRAP_PAGE_RIGHT, IDC_SCRAP_PAGE_LEFT})
        if (CWnd* radio = GetDlgItem(int(id)))
            radio->EnableWindow(enable);
}

CScrapButton::CScrapButton() { RegisterWindowClass(kScrapButtonClass, SysColorBrush(COLOR_WINDOW)); }

CScrapButton::~CScrapButton()
{
    // The window goes while the object is still a CScrapButton, so its last messages still reach
    // the overrides of this class.
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CScrapButton::Create(CWnd* view)
{
    m_view = view;
    // A view without the interface leaves m_owner null; Accepted then answers FALSE and the button
    // takes no moves or clicks.
    m_owner = dynamic_cast<IScrapButtonOwner*>(view);
    // OnPaint uses the state as an index into these bitmaps, so their order must follow the state
    // values.
    const UINT looks[] = {IDB_SCRAP_NORMAL, IDB_SCRAP_CHOOSING, IDB_SCRAP_HOVER, IDB_SCRAP_PRESSED};
    for (int i = 0; i < 4; ++i)
        if (!m_bitmaps[i].LoadBitmap(looks[i]))
            return FALSE;
    if (!m_disabled.LoadBitmap(IDB_SCRAP_DISABLED))
        return FALSE;
    if (!CWnd::Create(kScrapButtonClass, u"", WS_CHILD, CRect(0, 0, SCRAP_BUTTON_SIZE, SCRAP_BUTTON_SIZE), view,
                      IDC_SCRAP_BUTTON))
        return FALSE;
    EnableWindow(FALSE);
    return TRUE;
}

BOOL CScrapButton::Accepted() { return m_owner != nullptr && m_owner->CanScrap(); }

void CScrapButton::Carry(const ScrapButtonStep& step)
{
    if (step.repaint)
        Invalidate(FALSE);
    // Windows ends leave tracking once it has sent WM_MOUSELEAVE, so it is requested again on each
    // new hover.
    if (step.trackLeave) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&track);
    }
    // Posting lets the mouse handler finish before the command runs, and gives the command a
    // message time of its own.
    if (step.post != 0 && m_view != nullptr)
        m_view->PostMessage(WM_COMMAND, step.post, 0);
    if (step.defaultProcessing)
        Default();
}

INT_PTR CScrapButton::RunModeDialog(int* method, int* page)
{
    CScrapModeDlg dialog(m_view);
    const INT_PTR result = dialog.DoModal();
    *method = dialog.m_method;
    *page = dialog.m_page;
    // The choice is handed back even after Cancel; the caller must look at the result first.
    return result;
}

void CScrapButton::OnPaint()
{
    CPaintDC dc(this);
    // The mask of 3 keeps the index within the four bitmaps whatever the state holds.
    CBitmap& bitmap = IsWindowEnabled() ? m_bitmaps[m_machine.m_state & 3] : m_disabled;
    CRect client;
    GetClientRect(&client);
    DrawBitmap(dc, bitmap, client);
}

void CScrapButton::OnMouseMove(UINT, CPoint) { Carry(m_machine.MouseMove(Accepted(), IsWindowEnabled())); }

void CScrapButton::OnMouseLeave() { Carry(m_machine.MouseLeave()); }

void CScrapButton::OnLButtonDown(UINT, CPoint) { Carry(m_machine.LButtonDown(Accepted(), IsWindowEnabled())); }

void CScrapButton::OnLButtonUp(UINT, CPoint)
{
    ScrapButtonStep step = m_machine.LButtonUp(Accepted(), IsWindowEnabled());
    if (!step.openDialog) {
        Carry(step);
        return;
    }
    Carry(step);
    // Carry only invalidates. The choosing look is painted now, before the dialog's modal loop
    // takes over.
    UpdateWindow();
    int method = SCRAP_METHOD_PICTURE, page = SCRAP_PAGE_RIGHT;
    const INT_PTR result = RunModeDialog(&method, &page);
    // The modal loop dispatches other messages, which may destroy this window, so the handle is
    // tested before the machine's next step is carried out.
    if (m_hWnd != nullptr)
        Carry(m_machine.DialogEnded(result == IDOK, method, page));
}
