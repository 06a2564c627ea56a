// The status pop-up window.
#include "reader/UserStatusView.h"

#include "ui/DrawBitmap.h"
#include "ui/RegisterWindowClass.h"

namespace {
// Connects the wait logic to a real window. Show stores the picture, places the window and starts
// the wait; window timer messages go to m_wait, which calls back through the private host methods
// to set or kill timers, post the end notice and hide the window.
const LPCWSTR kClassName = u"UserStatusViewClass";
}

CUserStatusView::CUserStatusView() : m_wait(*this) {}

BOOL CUserStatusView::Create(CWnd* owner)
{
    RegisterWindowClass(kClassName, nullptr);
    m_owner = owner;
    return CreateEx(0, kClassName, u"", WS_CHILD, CRect(0, 0, 1, 1), owner, IDC_USER_STATUS_VIEW);
}

BOOL CUserStatusView::Show(const RECT* rect, short time, BOOL notify, BOOL show, CBitmap* bitmap)
{
    m_bitmap = bitmap;
    if (show) {
        SetWindowPos(nullptr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                     SWP_SHOWWINDOW);
        RedrawWindow();
    }
    // The notify flag must be set before Start, which may end the wait at once and post its
    // notice.
    m_wait.SetNotify(notify);
    return m_wait.Start(time);
}

void CUserStatusView::OnTimer(UINT_PTR id)
{
    m_wait.OnTimer(static_cast<UINT>(id));
    Default();
}

void CUserStatusView::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (m_bitmap != nullptr)
        DrawBitmap(dc, *m_bitmap, client);
}

BOOL CUserStatusView::StartTimer(UINT id, UINT milliseconds) { return SetTimer(id, milliseconds) != 0; }

void CUserStatusView::StopTimer(UINT id) { KillTimer(id); }

void CUserStatusView::PostDone(WPARAM endedByUser)
{
    if (m_owner != nullptr)
        m_owner->PostMessage(UM_STATUS_DONE, endedByUser, 0);
}

void CUserStatusView::HideWindow()
{
    // This tests the window's own style bit, which stays set even while a parent is hidden.
    if (m_hWnd != nullptr && (GetStyle() & WS_VISIBLE) != 0)
        ShowWindow(SW_HIDE);
}
