// The application object: CWinApp with its instance, loop, idle and exit steps, and the entry
// that runs it.
#pragma once

#include "platform/Thread.h"
#include "platform/window/Wnd.h"

#include <string>

// The application: one per program. Run serves the event loop until WM_QUIT, which the main
// window's destruction posts, and returns ExitInstance's code; OnIdle runs when the queue is
// empty. Making the application routes error reports into message boxes.
class CWinApp : public CWinThread {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG count) override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The main window: closing it ends the program.
    CWnd* m_pMainWnd = nullptr;
    std::u16string m_pszAppName;
    int m_nCmdShow = SW_SHOWNORMAL;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The program's entry: takes the command line for the toolkit, runs InitInstance and, when it
// succeeds, Run; then ends the window layer. The result is the exit code.
int AfxWinMain(int argc, char** argv);
