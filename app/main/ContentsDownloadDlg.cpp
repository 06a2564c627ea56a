/*
 * Shows how a download is going and lets the user ask for its cancelling or close the dialog after
 * its end. UM_DOWNLOAD_PROGRESS makes WindowProc run DoDataExchange, which copies the public
 * fields into the controls under m_lock. The state then decides what OK, Cancel and the close box
 * do. A confirmed Cancel does not close the window: it passes the command to m_target, and the
 * dialog waits for an end state.
 */
#include "app/main/ContentsDownloadDlg.h"

#include "app/main/RVBoundary.h"
#include "platform/TextConv.h"
#include "platform/window/DataExchange.h"
#include "platform/window/Menu.h"
#include "platform/window/MessageBox.h"

CContentsDownloadDlg::CContentsDownloadDlg(CRVBoundary* commandTarget)
    : CDialog(IDD_CONTENTS_DOWNLOAD),
      m_target(commandTarget)
{}

CContentsDownloadDlg::~CContentsDownloadDlg()
{
    CSingleLock lock(&m_lock, TRUE);
    m_progressWindow = nullptr;
}

void CContentsDownloadDlg::Reset()
{
    CSingleLock lock(&m_lock, TRUE);
    m_percent = 0;
    m_title.Empty();
    m_author.Empty();
    m_current = 0;
    m_total = 0;
    m_statusText.Empty();
    m_errorCode = 0;
    m_state = DOWNLOAD_STATE_NONE;
}

int CContentsDownloadDlg::GetState()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_state;
}

BOOL CContentsDownloadDlg::OnInitDialog()
{
    if (CWnd* bar = GetDlgItem(IDC_DOWNLOAD_PROGRESS)) {
        // MAKELPARAM(0, 100) holds the minimum in its low word and the maximum in its high word,
        // so m_percent serves as the bar's position unchanged.
        bar->SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        bar->SendMessage(PBM_SETPOS, 0);
    }
    if (CWnd* code = GetDlgItem(IDC_DOWNLOAD_CODE))
        code->ShowWindow(SW_HIDE);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    {
        // The handle is set before the fields are loaded below: a record stored earlier is picked
        // up by that load, and a later one finds a window to signal.
        CSingleLock lock(&m_lock, TRUE);
        m_progressWindow = m_hWnd;
    }
    // Loads the data: records that came before the window existed (while the download started)
    // are shown at once, so that an end reported that early still enables OK.
    return CDialog::OnInitDialog();
}

void CContentsDownloadDlg::DoDataExchange(CDataExchange* dx)
{
    CSingleLock lock(&m_lock, TRUE);
    DDX_Control(dx, IDC_DOWNLOAD_PROGRESS, m_progress);
    // Saving reads back the bar alone; texts, counts and state go one way, from the fields to the
    // controls.
    if (dx->m_bSaveAndValidate) {
        m_percent = m_progress.GetPos();
        return;
    }
    DDX_Text(dx, IDC_DOWNLOAD_TITLE, m_title);
    DDX_Text(dx, IDC_DOWNLOAD_AUTHOR, m_author);
    DDX_Text(dx, IDC_DOWNLOAD_CURRENT, m_current);
    DDX_Text(dx, IDC_DOWNLOAD_TOTAL, m_total);
    DDX_Text(dx, IDC_DOWNLOAD_STATUS, m_statusText);
    m_progress.SetPos(m_percent);
    if (m_state == DOWNLOAD_STATE_DONE || m_state == DOWNLOAD_STATE_FAILED) {
        GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
        CWnd* ok = GetDlgItem(IDOK);
        ok->EnableWindow(TRUE);
        // Focus moves to OK because Cancel, which may hold it, has just been disabled.
        GotoDlgCtrl(ok);
    }
    if (m_errorCode != 0) {
        CString format;
        format.LoadString(5401);
        CString code;
        code.Format(format.GetString(), m_errorCode);
        CWnd* item = GetDlgItem(IDC_DOWNLOAD_CODE);
        item->SetWindowText(Utf8ToUtf16(code.GetString()).c_str());
        item->ShowWindow(SW_SHOW);
    }
}

LRESULT CContentsDownloadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UM_DOWNLOAD_PROGRESS:
        UpdateData(FALSE);
        return 0;
    case WM_SYSCOMMAND:
        OnSysCommand(wParam, lParam);
        return 0;
    default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
}

BOOL CContentsDownloadDlg::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    if (CDialog::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    // OK and Cancel are the dialog's own (Cancel asks first); the rest go to the boundary.
    if (id == IDOK || id == IDCANCEL)
        return FALSE;
    return m_target ? m_target->OnCmdMsg(id, code, extra, handlerInfo) : FALSE;
}

void CContentsDownloadDlg::OnOK()
{
    int state = GetState();
    // The state itself becomes the dialog's result, 1 for done or 2 for failed; before the end, OK
    // is ignored.
    if (state == DOWNLOAD_STATE_DONE || state == DOWNLOAD_STATE_FAILED)
        EndDialog(state);
}

void CContentsDownloadDlg::OnCancel()
{
    // After the end there is nothing to cancel (the button is disabled; Esc does nothing).
    int state = GetState();
    if (state == DOWNLOAD_STATE_DONE || state == DOWNLOAD_STATE_FAILED)
        return;
    if (AfxMessageBox(5010, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return;
    // Called on the target directly, since OnCmdMsg above keeps IDCANCEL from reaching it.
    if (m_target)
        m_target->OnCmdMsg(IDCANCEL, CN_COMMAND, nullptr, nullptr);
}

void CContentsDownloadDlg::OnSysCommand(WPARAM wParam, LPARAM lParam)
{
    // Windows uses the low four bits of wParam itself: 0xF063 masked gives 0xF060, which is
    // SC_CLOSE.
    UINT command = static_cast<UINT>(wParam & 0xFFF0);
    int state = GetState();
    // Closing becomes the button command that fits the state. Before the first record neither
    // branch applies, and the base WindowProc is called because this class's own would lead back
    // here.
    if (command == SC_CLOSE && state == DOWNLOAD_STATE_RUNNING)
        PostMessage(WM_COMMAND, IDCANCEL, 0);
    else if (command == SC_CLOSE && (state == DOWNLOAD_STATE_DONE || state == DOWNLOAD_STATE_FAILED))
        PostMessage(WM_COMMAND, IDOK, 0);
    else
        CDialog::WindowProc(WM_SYSCOMMAND, wParam, lParam);
}
