// The device-state dialogs.
#include "shelfui/FolioCommDlg.h"

#include "device/DevCtl.h"
#include "platform/window/DataExchange.h"
#include "platform/window/Desktop.h"

CFolioCommDlg::CFolioCommDlg(UINT templateId, UINT iconType, CWnd* parent)
    : CDialog(templateId, parent),
      m_iconType(iconType)
{}

HICON CFolioCommDlg::IconOfType(UINT iconType)
{
    switch (iconType) {
    case 0:
    case MB_ICONEXCLAMATION:
        return LoadIcon(nullptr, IDI_EXCLAMATION);
    case MB_ICONHAND:
        return LoadIcon(nullptr, IDI_HAND);
    case MB_ICONQUESTION:
        return LoadIcon(nullptr, IDI_QUESTION);
    case MB_ICONASTERISK:
        return LoadIcon(nullptr, IDI_ASTERISK);
    default:
        return nullptr;
    }
}

void CFolioCommDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ICON, m_icon);
}

BOOL CFolioCommDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (HICON icon = IconOfType(m_iconType))
        m_icon.SetIcon(icon);
    m_timer = SetTimer(kPresenceTimer, kPresencePeriodMs);
    MessageBeep(m_iconType);
    return TRUE;
}

void CFolioCommDlg::OnTimer(UINT_PTR id)
{
    CDialog::OnTimer(id);
    // A short wait only: the dialog runs on the UI thread, and a device that does not answer in
    // time is as good as gone.
    if (m_timer != 0 && id == m_timer && DevCtlIsDevicePresentWithin(kPresenceCheckMs) < 0)
        EndDialog(IDCANCEL);
}

void CFolioCommDlg::OnDestroy()
{
    if (m_timer != 0) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    CDialog::OnDestroy();
}
