// The application object and the program's entry.
#include "platform/window/WinApp.h"

#include "platform/window/MessageBox.h"

namespace {

CWinApp* g_app = nullptr;

bool IdleHook(LONG count) { return g_app != nullptr && g_app->OnIdle(count) != FALSE; }

} // namespace

CWinApp::CWinApp(LPCWSTR appName)
{
    g_app = this;
    m_bAutoDelete = FALSE;
    m_nThreadID = GetCurrentThreadId();
    if (appName != nullptr)
        m_pszAppName = appName;
    SetIdleHook(&IdleHook);
    InstallExceptionReporter();
}

CWinApp::~CWinApp()
{
    if (g_app == this) {
        g_app = nullptr;
        SetIdleHook(nullptr);
    }
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    int code = RunEventLoop();
    m_msgCur.wParam = static_cast<WPARAM>(code);
    return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG) { return FALSE; }

int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    if (msg->hwnd == nullptr)
        return DispatchThreadMessageEx(msg);
    HWND stop = m_pMainWnd != nullptr ? ::GetParent(m_pMainWnd->m_hWnd) : nullptr;
    return CWnd::WalkPreTranslateTree(stop, msg);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd : nullptr; }

int AfxWinMain(int argc, char** argv)
{
    InitWindowLayer(argc, argv);
    CWinApp* app = AfxGetApp();
    int code = -1;
    if (app != nullptr) {
        if (app->InitInstance())
            code = app->Run();
        else
            code = app->ExitInstance();
    }
    ShutdownWindowLayer();
    return code;
}
