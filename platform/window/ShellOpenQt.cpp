// Shell open: the command line, the shell command, and the single instance served from the
// toolkit's event loop.
#include "platform/window/ShellOpen.h"

#include "platform/Path.h"
#include "platform/SingleInstance.h"
#include "platform/TextConv.h"
#include "platform/window/WinApp.h"
#include "platform/window/WindowQt.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ShellOpenState {
    std::unique_ptr<CSingleInstance> instance;
    std::unique_ptr<QSocketNotifier> notifier;
    bool enabled = false;
    std::vector<std::string> waiting; // DDE commands that came before EnableShellOpen
};

ShellOpenState& State()
{
    static ShellOpenState state;
    return state;
}

void Deliver(const std::string& command)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    std::string copy = command;
    app->OnDDECommand(copy.data());
}

// The files of a later start's command line, each absolute against its working folder.
std::vector<std::string> FilesOf(const InstanceRequest& request)
{
    struct Collect : CCommandLineInfo {
        std::vector<std::string> files;
        void ParseParam(const char* param, BOOL flag, BOOL) override
        {
            if (!flag)
                files.emplace_back(param);
        }
    } collect;
    for (size_t i = 0; i < request.arguments.size(); ++i) {
        const std::string& a = request.arguments[i];
        const bool flag = a.size() > 1 && a[0] == '-';
        collect.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == request.arguments.size());
    }
    std::vector<std::string> out;
    for (const std::string& f : collect.files)
        out.push_back(AbsolutePath(f.front() == '/' ? f : JoinPath(request.folder, f)));
    return out;
}

// A later start brings the main window up: none yet, nothing to do; minimised, restored; then
// raised. A main window that is gone means the program is ending: the loop is ended and false
// returned, so the start's files are not routed any more.
bool RaiseMainWindow()
{
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr)
        return true;
    if (main->m_hWnd == nullptr) {
        PostQuitMessage(0);
        return false;
    }
    if (GetWindowStyle(main->m_hWnd) & WS_MINIMIZE)
        ShowWindow(main->m_hWnd, SW_RESTORE);
    SetForegroundWindow(main->m_hWnd);
    return true;
}

void ServeWaitingStarts()
{
    ShellOpenState& state = State();
    InstanceRequest request;
    while (state.instance && state.instance->Serve(&request)) {
        if (!RaiseMainWindow())
            return;
        for (const std::string& file : FilesOf(request)) {
            // A quote would end the path inside the command: such a name cannot be handed over.
            if (file.find('"') != std::string::npos)
                continue;
            const std::string command = "[open(\"" + file + "\")]";
            if (state.enabled)
                Deliver(command);
            else
                state.waiting.push_back(command);
        }
        // The hand-over is the loop's work, as the desktop's message would be: idle time
        // follows it, so that what the files queued is taken up without waiting for input.
        winqt::NoteInputForIdle();
    }
}

} // namespace

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL)
{
    if (flag) {
        const std::string p = param;
        if (p == "dde")
            m_nShellCommand = FileDDE;
        else if (p == "nologo")
            m_bShowSplash = FALSE;
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = param;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    }
}

BOOL CWinApp::ClaimSingleInstance(LPCSTR name)
{
    ShellOpenState& state = State();
    if (state.instance)
        return TRUE;
    winqt::EnsureApplication();
    InstanceRequest request;
    request.folder = AbsolutePath(".");
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        request.arguments.push_back(arguments[i].toStdString());
    auto instance = std::make_unique<CSingleInstance>(name != nullptr ? name : "");
    switch (instance->Begin(request)) {
    case CSingleInstance::Start::Handed:
    case CSingleInstance::Start::Refused:
        return FALSE;
    case CSingleInstance::Start::Failed:
        return TRUE; // no instance can be kept: this one runs alone
    case CSingleInstance::Start::First:
        break;
    }
    state.instance = std::move(instance);
    state.notifier = std::make_unique<QSocketNotifier>(state.instance->ListenHandle(), QSocketNotifier::Read);
    QObject::connect(state.notifier.get(), &QSocketNotifier::activated, [] { ServeWaitingStarts(); });
    return TRUE;
}

void CWinApp::EnableShellOpen()
{
    ShellOpenState& state = State();
    state.enabled = true;
    std::vector<std::string> waiting;
    waiting.swap(state.waiting);
    for (const std::string& command : waiting)
        Deliver(command);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    winqt::EnsureApplication();
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const std::string a = arguments[i].toStdString();
        const bool flag = a.size() > 1 && a[0] == '-';
        info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == arguments.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return m_pMainWnd != nullptr ? TRUE : FALSE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(Utf8ToUtf16(static_cast<const char*>(info.m_strFileName)).c_str()) != nullptr ? TRUE
                                                                                                              : FALSE;
    default:
        return TRUE;
    }
}

BOOL CWinApp::OnDDECommand(char* command)
{
    const std::string text = command != nullptr ? command : "";
    const std::string head = "[open(\"", tail = "\")]";
    if (text.size() <= head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return FALSE;
    const std::string path = text.substr(head.size(), text.size() - head.size() - tail.size());
    if (path.find('"') != std::string::npos)
        return FALSE;
    OpenDocumentFile(Utf8ToUtf16(path).c_str());
    return TRUE;
}
