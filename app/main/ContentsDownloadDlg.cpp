#include "app/main/ContentsDownloadDlg.h"

#include "app/main/RVBoundary.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"

#include <algorithm>

namespace {

constexpr UINT kSysCommandClose = 0xF060;
CDownloadDialogObserver* g_observer = nullptr;

CString Number(DWORD value)
{
    CString text;
    text.Format("%u", value);
    return text;
}

} // namespace

CContentsDownloadDlg::CContentsDownloadDlg(CRVBoundary* commandTarget) : m_target(commandTarget) {}

CContentsDownloadDlg::~CContentsDownloadDlg()
{
    CSingleLock lock(&m_lock, TRUE);
    m_progressWindow = nullptr;
}

void CContentsDownloadDlg::SetObserver(CDownloadDialogObserver* observer) { g_observer = observer; }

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
    m_controls = SControls{};
}

INT_PTR CContentsDownloadDlg::DoModal()
{
    m_ended = false;
    m_result = 0;
    if (!CreateMessageWindow())
        return -1;
    OnInitDialog();
    if (g_observer)
        g_observer->OnDialogShown(*this);
    RunModalLoop([](void* self) { return static_cast<CContentsDownloadDlg*>(self)->m_ended; }, this);
    {
        CSingleLock lock(&m_lock, TRUE);
        m_progressWindow = nullptr;
    }
    DestroyWindow();
    return m_result;
}

BOOL CContentsDownloadDlg::OnInitDialog()
{
    CSingleLock lock(&m_lock, TRUE);
    m_controls.progressMin = 0;
    m_controls.progressMax = 100;
    m_controls.progressPos = 0;
    m_progressWindow = GetSafeHwnd();
    bool early = m_state != DOWNLOAD_STATE_NONE;
    lock.Unlock();
    // Records that came before the window existed (during the download's start) are shown now,
    // so that an end reported that early still enables OK.
    if (early)
        UpdateData(FALSE);
    return TRUE;
}

BOOL CContentsDownloadDlg::UpdateData(BOOL save)
{
    CSingleLock lock(&m_lock, TRUE);
    if (save) {
        m_percent = m_controls.progressPos;
        return TRUE;
    }
    m_controls.title = m_title;
    m_controls.author = m_author;
    m_controls.current = Number(m_current);
    m_controls.total = Number(m_total);
    m_controls.status = m_statusText;
    m_controls.progressPos = std::max(m_controls.progressMin, std::min(m_controls.progressMax, m_percent));
    if (m_state == DOWNLOAD_STATE_DONE || m_state == DOWNLOAD_STATE_FAILED) {
        m_controls.cancelEnabled = FALSE;
        m_controls.okEnabled = TRUE;
        m_controls.focus = IDOK;
    }
    if (m_errorCode != 0) {
        CString format;
        format.LoadString(5401);
        m_controls.code.Format(format.GetString(), m_errorCode);
        m_controls.codeVisible = TRUE;
    }
    lock.Unlock();
    if (g_observer)
        g_observer->OnDialogUpdated(*this);
    return TRUE;
}

LRESULT CContentsDownloadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UM_DOWNLOAD_PROGRESS:
        UpdateData(FALSE);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return 0;
        case IDCANCEL:
            OnCancel();
            return 0;
        default:
            return m_target ? m_target->OnCmdMsg(LOWORD(wParam), CN_COMMAND, nullptr, nullptr) : 0;
        }
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam & 0xFFF0));
        return 0;
    case WM_CLOSE:
        OnCancel();
        return 0;
    default:
        return CMessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CContentsDownloadDlg::OnOK()
{
    int state;
    {
        CSingleLock lock(&m_lock, TRUE);
        state = m_state;
    }
    if (state == DOWNLOAD_STATE_DONE || state == DOWNLOAD_STATE_FAILED)
        EndDialog(state);
}

void CContentsDownloadDlg::OnCancel()
{
    if (!m_controls.cancelEnabled)
        return;
    if (AfxMessageBox(5010, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        return;
    if (m_target)
        m_target->OnCmdMsg(IDCANCEL, CN_COMMAND, nullptr, nullptr);
}

void CContentsDownloadDlg::OnSysCommand(UINT command)
{
    if (command != kSysCommandClose)
        return;
    int state;
    {
        CSingleLock lock(&m_lock, TRUE);
        state = m_state;
    }
    if (state == DOWNLOAD_STATE_RUNNING)
        PostMessage(WM_COMMAND, IDCANCEL, 0);
    else if (state == DOWNLOAD_STATE_DONE || state == DOWNLOAD_STATE_FAILED)
        PostMessage(WM_COMMAND, IDOK, 0);
    else
        PostMessage(WM_CLOSE, 0, 0);
}

void CContentsDownloadDlg::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
}
