// The progress dialog of a store download (template 352): the book being fetched, its number of
// the ticket's books, a progress bar and a status line; Cancel while running, OK once the
// download has ended. Its data is written by the download's records on the client's thread and
// moved into the controls on the UI thread, both under the dialog's lock.
#pragma once

#include "platform/CString.h"
#include "platform/Sync.h"
#include "platform/Types.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

inline constexpr UINT IDD_CONTENTS_DOWNLOAD = 352;
inline constexpr UINT UM_DOWNLOAD_PROGRESS = 0x8528;

// Control ids.
enum : UINT {
    IDC_DOWNLOAD_PROGRESS = 1054,
    IDC_DOWNLOAD_TITLE = 1055,
    IDC_DOWNLOAD_AUTHOR = 1056,
    IDC_DOWNLOAD_CURRENT = 1057,
    IDC_DOWNLOAD_TOTAL = 1058,
    IDC_DOWNLOAD_STATUS = 1065,
    IDC_DOWNLOAD_CODE = 1073,
};

// Download states.
enum : int {
    DOWNLOAD_STATE_NONE = -1,
    DOWNLOAD_STATE_RUNNING = 0,
    DOWNLOAD_STATE_DONE = 1,
    DOWNLOAD_STATE_FAILED = 2,
};

class CRVBoundary;

class CContentsDownloadDlg : public CDialog {
public:
    // commandTarget: the commands the dialog does not handle go to it.
    explicit CContentsDownloadDlg(CRVBoundary* commandTarget);
    ~CContentsDownloadDlg() override;

    // Back to the state before the first record, for the next ticket.
    void Reset();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

    int GetState();

    // The data, written under m_lock.
    CCriticalSection m_lock;
    int m_percent = 0;
    CString m_title;
    CString m_author;
    UINT m_current = 0;
    UINT m_total = 0;
    CString m_statusText;
    DWORD m_errorCode = 0;
    int m_state = DOWNLOAD_STATE_NONE;
    // The window that UM_DOWNLOAD_PROGRESS goes to while the dialog is open; null otherwise.
    HWND m_progressWindow = nullptr;

private:
    void OnSysCommand(WPARAM wParam, LPARAM lParam);

    CRVBoundary* m_target;
    CProgressCtrl m_progress;
};
