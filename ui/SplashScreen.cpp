/*
 * Runs the splash from loading its bitmap to tearing it down. Show makes the window and starts a
 * timer; the application's message filter then marks the splash due and asks CloseIfDue, which
 * either closes it or leaves it for a later tick. Close undoes every stage of Show, so a failed
 * Show goes through it as well.
 */
#include "ui/SplashScreen.h"

#include "platform/window/WinApp.h"
#include "ui/MessageBoxWnd.h"
#include "ui/PictureStatic.h"

namespace {

constexpr UINT_PTR kSplashTimer = 1;
constexpr LRESULT kNoActivate = 3; // the answer to WM_MOUSEACTIVATE that keeps the activation where it is

bool IsPressOrKey(UINT message)
{
    switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

// The picture of a window that never takes the activation.
class CSplashScreen::Window : public CPictureStatic {
public:
    using CPictureStatic::CPictureStatic;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MOUSEACTIVATE)
            return kNoActivate;
        return CPictureStatic::WindowProc(message, wParam, lParam);
    }
};

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// Window class, which exists only in this file.
CSplashScreen::CSplashScreen() = default;

CSplashScreen::~CSplashScreen() { Close(); }

HWND CSplashScreen::GetSafeHwnd() const { return m_window != nullptr ? m_window->m_hWnd : nullptr; }

BOOL CSplashScreen::Show(UINT elapseMs, UINT bitmapId)
{
    if (m_window != nullptr)
        return FALSE;
    if (!m_bitmap.LoadBitmap(bitmapId)) {
        Close();
        return FALSE;
    }
    BITMAP info{};
    m_bitmap.GetBitmap(&info);
    RegisterStandardControls();
    m_window = std::make_unique<Window>(m_bitmap.GetImage());
    if (!m_window->CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WC_STATIC, u"", WS_POPUP | SS_BITMAP, 0, 0, info.bmWidth,
                            info.bmHeight, nullptr, nullptr)) {
        Close();
        return FALSE;
    }
    m_window->CenterWindow();
    m_window->ShowWindow(SW_SHOWNOACTIVATE);
    m_window->UpdateWindow();
    // The timer repeats until killed, and CloseIfDue relies on that: a refused close is tried
    // again at the next tick.
    m_timer = m_window->SetTimer(kSplashTimer, elapseMs);
    if (m_timer == 0) {
        Close();
        return FALSE;
    }
    m_due = false;
    return TRUE;
}

BOOL CSplashScreen::SetVisible(BOOL visible)
{
    if (m_window == nullptr || m_window->m_hWnd == nullptr)
        return FALSE;
    m_window->ShowWindow(visible ? SW_SHOWNOACTIVATE : SW_HIDE);
    return TRUE;
}

void CSplashScreen::CloseIfDue()
{
    if (!m_due || m_window == nullptr)
        return;
    // GetActiveWindow sees this thread's windows only; null means the activation is elsewhere, and
    // the splash then closes without touching the foreground.
    HWND active = GetActiveWindow();
    if (active != nullptr && active == m_window->m_hWnd)
        return; // kept while it is active; the timer asks again
    if (active != nullptr)
        SetForegroundWindow(active);
    Close();
}

void CSplashScreen::Close()
{
    if (m_window != nullptr) {
        if (m_timer != 0 && m_window->m_hWnd != nullptr)
            m_window->KillTimer(m_timer);
        // The window goes before the bitmap, whose image it was given to show.
        m_window.reset();
    }
    m_timer = 0;
    m_bitmap.DeleteObject();
}

BOOL CSplashScreen::PreTranslateAppMessage(MSG* msg)
{
    if (m_window == nullptr || m_window->m_hWnd == nullptr || msg == nullptr)
        return FALSE;
    // Copied first, since CloseIfDue may destroy the window before the handle is compared below.
    const HWND splash = m_window->m_hWnd;
    if (IsPressOrKey(msg->message)) {
        // A press makes the splash due early. With elapseMs 3000, a key at 500 ms closes it at
        // once, or, if the splash is active, leaves it to the tick at 3000.
        m_due = true;
        CloseIfDue();
        return msg->hwnd == splash ? TRUE : FALSE;
    }
    if (msg->message == WM_TIMER && msg->hwnd == splash && msg->wParam == m_timer) {
        m_due = true;
        CloseIfDue();
        return TRUE;
    }
    return FALSE;
}

int DoMessageBoxOverSplash(CWinApp& app, CSplashScreen* splash, LPCWSTR prompt, UINT type, UINT helpId)
{
    if (splash != nullptr)
        splash->SetVisible(FALSE);
    CMessageBox box;
    AfxHookWindowCreate(&box);
    // The qualified call skips virtual dispatch, so an override of DoMessageBox can call this
    // function without recursing.
    int answer = app.CWinApp::DoMessageBox(prompt, type, helpId);
    // A box of another thread is shown by the UI thread, so this thread's hook may be untaken.
    AfxUnhookWindowCreate();
    return answer;
}
