// The progress dialog of a long operation (template 163): it stands modally in front of the
// bookshelf while a worker thread deletes, copies, moves, refreshes or searches. It resumes the
// suspended worker at its first idle moment, plays the kind's clip, refreshes the counter every
// 400 ms, clears the continue flag on Cancel and ends only when the worker says it is done
// (PostDone), never by Cancel, Esc or Enter alone.
//
// The worker calls SetTotals, SetCurrentSize, StepItem, DetachShelf and PostDone; everything
// else runs on the UI thread. SetTotals shows the counter through a message sent to the dialog.
#pragma once

#include "shelfui/ProgressCounter.h"

#include "platform/CString.h"
#include "platform/Thread.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

#include <atomic>
#include <cstdint>

class CBookShelf;

class CMessageDlg : public CDialog {
public:
    enum : UINT { IDD = 163, IDC_ANIMATION = 1020, IDC_PROGRESS_TEXT = 1018, IDC_PLEASE_WAIT = 1051 };
    enum : UINT_PTR { kRefreshTimer = 0x8002 };
    static constexpr UINT kRefreshPeriodMs = 400;
    static constexpr DWORD kLastCountPauseMs = 250;
    static constexpr const char* kCancellingTitle = "ただいまキャンセル処理中です・・・";

    // caption UTF-8; shelf asked for the current file's progress (may be null); thread the
    // suspended worker; continueFlag cleared by Cancel.
    CMessageDlg(const char* caption, CBookShelf* shelf, CWinThread* thread, int* continueFlag, int kind, CWnd* parent,
                BOOL noCancel);

    // Worker side.
    void SetTotals(uint64_t totalBytes, int count);
    void SetCurrentSize(uint64_t bytes);
    void StepItem();
    void DetachShelf();
    // The worker's last call: the dialog ends with IDOK.
    void PostDone();

    // The worker when the dialog never resumed it (it could not run), else null.
    CWinThread* TakeHeldThread()
    {
        CWinThread* thread = m_thread;
        m_thread = nullptr;
        return thread;
    }

    int GetKind() const { return m_counter.GetKind(); }
    CProgressCounter& GetCounter() { return m_counter; }
    // The text of control 1018 as last made.
    const CString& GetProgressText() const { return m_progressText; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT OnKickIdle(WPARAM wParam, LPARAM idleCount) override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnCancel() override;
    void OnOK() override;
    BOOL DestroyWindow() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void UpdateProgressText();

private:
    void LayOut();
    void RemoveCloseItem();
    void HoldBusyCursor();

    CButton m_cancel;
    CString m_progressText;
    BOOL m_laidOut = FALSE;
    BOOL m_noCancel;
    CString m_caption;
    CProgressCounter m_counter;
    CWinThread* m_thread;
    int* m_continueFlag;
    UINT_PTR m_timer = 0;
    HCURSOR m_busyCursor;
    std::atomic<bool> m_done{false};
};
