// The progress dialog.
#include "shelfui/MessageDlg.h"

#include "platform/Clock.h"
#include "platform/Interlocked.h"
#include "platform/Message.h"
#include "platform/TextConv.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/DataExchange.h"
#include "platform/window/Menu.h"
#include "platform/window/Rect.h"

namespace {

// Sent by the worker's SetTotals: the counter is shown.
constexpr UINT UM_SHOW_PROGRESS_TEXT = WM_APP + 0x163;

// What the dialog's frame adds to the client size of the kind.
constexpr int kFrameWidth = 40;
constexpr int kFrameHeight = 41;

} // namespace

CMessageDlg::CMessageDlg(const char* caption, CBookShelf* shelf, CWinThread* thread, int* continueFlag, int kind,
                         CWnd* parent, BOOL noCancel)
    : CDialog(IDD, parent),
      m_noCancel(noCancel),
      m_caption(caption),
      m_counter(kind),
      m_thread(thread),
      m_continueFlag(continueFlag),
      m_busyCursor(LoadCursor(nullptr, IDC_WAIT))
{
    m_counter.SetShelf(shelf);
}

void CMessageDlg::SetTotals(uint64_t totalBytes, int count)
{
    if (m_counter.SetTotals(totalBytes, count) && m_hWnd)
        SendMessage(UM_SHOW_PROGRESS_TEXT);
}

void CMessageDlg::SetCurrentSize(uint64_t bytes) { m_counter.SetCurrentSize(bytes); }

void CMessageDlg::StepItem() { m_counter.StepItem(); }

void CMessageDlg::DetachShelf() { m_counter.DetachShelf(); }

void CMessageDlg::PostDone()
{
    m_done.store(true);
    PostMessage(WM_COMMAND, IDOK, 0);
}

void CMessageDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Text(dx, IDC_PROGRESS_TEXT, m_progressText);
}

BOOL CMessageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const ProgressKindInfo& info = ProgressKindInfoOf(GetKind());
    if (info.animation != 0) {
        CWnd* animation = GetDlgItem(IDC_ANIMATION);
        animation->SendMessage(ACM_OPEN, 0, static_cast<LPARAM>(info.animation));
        animation->SendMessage(ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, -1));
    }

    // Centred on the owner's window, or at the screen's corner without one.
    const int width = info.clientWidth + kFrameWidth;
    const int height = info.clientHeight + kFrameHeight;
    int left = 0, top = 0;
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER)) {
        RECT rect;
        ::GetWindowRect(owner, &rect);
        left = rect.left + (rect.right - rect.left - width) / 2;
        top = rect.top + (rect.bottom - rect.top - height) / 2;
    }
    m_laidOut = TRUE;
    MoveWindow(left, top, width, height);

    SetWindowText(Utf8ToUtf16(m_caption.str()).c_str());
    GetDlgItem(IDC_PROGRESS_TEXT)->ShowWindow(SW_HIDE);
    if (GetKind() != PROGRESS_REFRESH)
        GetDlgItem(IDC_PLEASE_WAIT)->ShowWindow(SW_HIDE);
    return TRUE;
}

void CMessageDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_laidOut)
        LayOut();
}

void CMessageDlg::LayOut()
{
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int b = client.bottom;
    const int kind = GetKind();
    const bool counted = kind == PROGRESS_DELETE || kind == PROGRESS_COPY || kind == PROGRESS_MOVE;

    CRect animation;
    if (counted)
        animation = CRect((w - 280) / 2, b - 96, (w - 280) / 2 + 280, b - 31);
    else if (kind == PROGRESS_SEARCH)
        animation = CRect(10, 5, 160, 65);
    GetDlgItem(IDC_ANIMATION)->MoveWindow(animation);

    CRect text;
    if (counted)
        text = CRect((w - 200) / 2, b - 111, (w - 200) / 2 + 200, b - 91);
    GetDlgItem(IDC_PROGRESS_TEXT)->MoveWindow(text);

    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (m_noCancel) {
        cancel->ShowWindow(SW_HIDE);
        RemoveCloseItem();
        HoldBusyCursor();
    } else {
        cancel->MoveWindow((w - 88) / 2, b - 26, 88, 21);
    }

    // "Please wait . . ." in the middle at its own size.
    CWnd* wait = GetDlgItem(IDC_PLEASE_WAIT);
    CRect waitRect;
    wait->GetWindowRect(&waitRect);
    wait->MoveWindow((w - waitRect.Width()) / 2, (client.Height() - waitRect.Height()) / 2, waitRect.Width(),
                     waitRect.Height());
}

void CMessageDlg::RemoveCloseItem()
{
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->DeleteMenu(SC_CLOSE, MF_BYCOMMAND);
}

void CMessageDlg::HoldBusyCursor()
{
    SetCursor(m_busyCursor);
    SetCapture();
}

LRESULT CMessageDlg::OnKickIdle(WPARAM, LPARAM)
{
    if (CWinThread* thread = m_thread) {
        m_thread = nullptr;
        thread->ResumeThread();
        const int kind = GetKind();
        if (kind == PROGRESS_DELETE || kind == PROGRESS_COPY || kind == PROGRESS_MOVE)
            m_timer = SetTimer(kRefreshTimer, kRefreshPeriodMs);
    }
    return TRUE;
}

void CMessageDlg::OnTimer(UINT_PTR id)
{
    if (id == kRefreshTimer)
        UpdateProgressText();
    else
        CDialog::OnTimer(id);
}

void CMessageDlg::UpdateProgressText()
{
    m_progressText = m_counter.MakeText();
    const ProgressKindInfo& info = ProgressKindInfoOf(GetKind());
    if (info.deleteCounter || info.transferCounter)
        UpdateData(FALSE);
}

BOOL CMessageDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_cancel.m_hWnd && m_cancel.IsWindowVisible() && m_cancel.IsWindowEnabled())
        return CDialog::OnSetCursor(wnd, hitTest, message);
    HoldBusyCursor();
    return TRUE;
}

void CMessageDlg::OnCancel()
{
    if (m_noCancel)
        return;
    SetContinueFlag(m_continueFlag, 0);
    m_cancel.EnableWindow(FALSE);
    SetWindowText(Utf8ToUtf16(kCancellingTitle).c_str());
    UpdateData(FALSE);
    RemoveCloseItem();
}

void CMessageDlg::OnOK()
{
    // Enter on a dialog without a default button means IDOK too: only the worker ends the dialog.
    if (!m_done.load())
        return;
    UpdateProgressText();
    UpdateWindow();
    Sleep(kLastCountPauseMs);
    EndDialog(IDOK);
}

BOOL CMessageDlg::DestroyWindow()
{
    if (m_timer != 0) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    return CDialog::DestroyWindow();
}

void CMessageDlg::OnDestroy()
{
    if (m_timer != 0) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    if (GetCapture() == this)
        ReleaseCapture();
    CDialog::OnDestroy();
}

LRESULT CMessageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_SHOW_PROGRESS_TEXT) {
        if (CWnd* text = GetDlgItem(IDC_PROGRESS_TEXT))
            text->ShowWindow(SW_SHOW);
        return 1;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
