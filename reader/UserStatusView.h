// The status pop-up: a small child window of the reader view that shows one bitmap for a while
// (the zoom level after a zoom change, the wait sign while a page waits for a key or a time) and
// runs that wait with a window timer; a notifying wait's end reaches the owner as UM_STATUS_DONE.
#pragma once

#include "platform/window/Wnd.h"
#include "reader/StatusWait.h"

class CBitmap;

inline constexpr UINT IDC_USER_STATUS_VIEW = 343;

class CUserStatusView : public CWnd, private IStatusWaitHost {
public:
    CUserStatusView();

    // A hidden child of the owner at (0, 0, 1, 1); the owner receives the notices.
    BOOL Create(CWnd* owner);
    // The bitmap becomes the picture (the caller keeps it); with show the window is placed on top
    // in the rectangle and shown. Then the wait starts, replacing a pending one without a notice.
    BOOL Show(const RECT* rect, short time, BOOL notify, BOOL show, CBitmap* bitmap);
    // Time in 100 ms units: see CStatusWait::Start.
    BOOL Start(short time) { return m_wait.Start(time); }
    BOOL Cancel(BOOL hideOnly) { return m_wait.Cancel(hideOnly); }
    int GetState() const { return m_wait.GetState(); }

protected:
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    BOOL StartTimer(UINT id, UINT milliseconds) override;
    void StopTimer(UINT id) override;
    void PostDone(WPARAM endedByUser) override;
    void HideWindow() override;

    CWnd* m_owner = nullptr;
    CBitmap* m_bitmap = nullptr;
    CStatusWait m_wait;
};
