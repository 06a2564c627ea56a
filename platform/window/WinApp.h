// The application object: CWinApp with its instance, loop, idle and exit steps, and the entry
// that runs it.
#pragma once

#include "platform/Collections.h"
#include "platform/Thread.h"
#include "platform/window/Wnd.h"

#include <string>
#include <vector>

class CCommandLineInfo;
class CDocTemplate;
class CDocument;

// The class library's command that closes the main window, which ends the program.
inline constexpr UINT ID_APP_EXIT = 57665;

// The application: one per program. Run serves the event loop until WM_QUIT, which the main
// window's destruction posts, and returns ExitInstance's code; OnIdle runs when the queue is
// empty. Making the application routes error reports into message boxes.
//
// Idle. At idle count 0 the application sends WM_IDLEUPDATECMDUI to the main window
// (GetMainWnd) and all its descendants and runs its documents' OnIdle; it asks for one more round.
class CWinApp : public CWinThread, public CCmdTarget {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG count) override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The window that counts as the main window now (the idle update's and AfxGetMainWnd's).
    virtual CWnd* GetMainWnd();
    // Every AfxMessageBox comes here; the caption is the application's name.
    virtual int DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId);
    // The application owns its templates.
    void AddDocTemplate(CDocTemplate* docTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& position) const;
    // Opens the path in the template that matches it best; null when none opens it.
    virtual CDocument* OpenDocumentFile(LPCWSTR path);
    // A new document of the first template.
    virtual void OnFileNew();
    void CloseAllDocuments(BOOL endSession);
    // Shell open (ShellOpenQt.cpp). ClaimSingleInstance makes this start the user's one instance
    // (TRUE), or hands the command line to the running one (FALSE: end with status 0; a command
    // line over the message bound is refused and also gives FALSE). The running instance answers a
    // later start at once from the event loop, restores and raises its main window and gives each
    // file of that command line, made absolute, to OnDDECommand as [open("path")]; files that
    // arrive before EnableShellOpen wait for it.
    BOOL ClaimSingleInstance(LPCSTR name);
    void EnableShellOpen();
    void ParseCommandLine(CCommandLineInfo& info);
    // FileNew: OnFileNew, then FALSE without a main window; FileOpen: OpenDocumentFile; FALSE when
    // that fails. FileDDE and FileNothing do nothing.
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    // [open("path")] opens the path with OpenDocumentFile; TRUE when the command was understood.
    virtual BOOL OnDDECommand(char* command);

    // ID_APP_EXIT: WM_CLOSE to the main window, as its close box would send it.
    void OnAppExit();

    // The main window: closing it ends the program.
    CWnd* m_pMainWnd = nullptr;
    std::u16string m_pszAppName;
    int m_nCmdShow = SW_SHOWNORMAL;

protected:
    std::vector<CDocTemplate*> m_templates;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The program's entry: takes the command line for the toolkit, runs InitInstance and, when it
// succeeds, Run; then ends the window layer. The result is the exit code.
int AfxWinMain(int argc, char** argv);
