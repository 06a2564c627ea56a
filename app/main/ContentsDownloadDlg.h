// The progress dialog of a store download (IDD_CONTENTS_DOWNLOAD): the book being fetched, its
// number of the ticket's books, a progress bar and a status line; Cancel while running, OK once
// the download has ended. Its data is written by the download's records on the client's thread
// and shown on the UI thread, both under the dialog's lock.
//
// Until the window layer's dialog templates arrive, the dialog is a message window with a modal
// loop, and its controls are the values it would show (SControls), which tests and a dialog
// observer read.
#pragma once

#include "platform/CString.h"
#include "platform/Message.h"
#include "platform/Sync.h"
#include "platform/Types.h"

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
class CContentsDownloadDlg;

// Sees the dialog when it opens and after each time its controls were loaded, on the UI thread
// inside the modal loop; tests answer it there, as a person at the screen would.
class CDownloadDialogObserver {
public:
    virtual ~CDownloadDialogObserver() = default;
    virtual void OnDialogShown(CContentsDownloadDlg& dialog) = 0;
    virtual void OnDialogUpdated(CContentsDownloadDlg& dialog) = 0;
};

class CContentsDownloadDlg : public CMessageWindow {
public:
    // What the controls show.
    struct SControls {
        int progressMin = 0;
        int progressMax = 100;
        int progressPos = 0;
        CString title;
        CString author;
        CString current;
        CString total;
        CString status;
        CString code;
        BOOL codeVisible = FALSE;
        BOOL okEnabled = FALSE;
        BOOL cancelEnabled = TRUE;
        UINT focus = 2;
    };

    // commandTarget: the commands the dialog does not handle go to it.
    explicit CContentsDownloadDlg(CRVBoundary* commandTarget);
    ~CContentsDownloadDlg() override;

    static void SetObserver(CDownloadDialogObserver* observer);

    // Runs the dialog until OK ends it; its result is the state it ended in.
    INT_PTR DoModal();
    // Back to the state before the first record, for the next ticket.
    void Reset();

    // Data exchange under the lock: save reads the bar into the percent, load shows the data.
    BOOL UpdateData(BOOL save = TRUE);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The data, written under m_lock.
    CCriticalSection m_lock;
    int m_percent = 0;
    CString m_title;
    CString m_author;
    DWORD m_current = 0;
    DWORD m_total = 0;
    CString m_statusText;
    DWORD m_errorCode = 0;
    int m_state = DOWNLOAD_STATE_NONE;

    SControls GetControls() const { return m_controls; }
    // The window that UM_DOWNLOAD_PROGRESS goes to while the dialog is open; null otherwise.
    // Read under m_lock.
    HWND m_progressWindow = nullptr;

private:
    BOOL OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnSysCommand(UINT command);
    void EndDialog(int result);

    CRVBoundary* m_target;
    SControls m_controls;
    bool m_ended = false;
    int m_result = 0;
};
