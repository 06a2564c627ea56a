// The application object and the program's entry.
#include "platform/window/WinApp.h"

#include "platform/window/DocView.h"
#include "platform/window/MessageBox.h"

namespace {

// Keeps the pointer to the current application object and drives the program through it.
// AfxWinMain takes the pointer that the CWinApp constructor stored, so the object must exist
// before the entry runs; it then goes through InitInstance, Run and ExitInstance. While the loop
// runs, idle calls arrive through IdleHook and reach OnIdle. Documents are opened, created and
// closed through the templates in m_templates, which are asked in the order they were added.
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
    // The templates go while g_app is still set, so AfxGetApp still answers during their
    // destructors.
    for (CDocTemplate* docTemplate : m_templates)
        delete docTemplate;
    // If an application made later has taken over g_app, its pointer and idle hook must stay.
    if (g_app == this) {
        g_app = nullptr;
        SetIdleHook(nullptr);
    }
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
END_MESSAGE_MAP()

BOOL CWinApp::InitInstance() { return TRUE; }

void CWinApp::OnAppExit()
{
    if (m_pMainWnd != nullptr)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

int CWinApp::Run()
{
    int code = RunEventLoop();
    // ExitInstance reads its result from here, so the loop's code has to be stored first.
    m_msgCur.wParam = static_cast<WPARAM>(code);
    return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG count)
{
    if (count > 0)
        return FALSE;
    if (CWnd* main = GetMainWnd(); main != nullptr && IsWindow(main->m_hWnd) && main->IsWindowVisible()) {
        // The handle is kept because a handler may destroy the window, after which main must not
        // be used.
        HWND hwnd = main->m_hWnd;
        main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        if (IsWindow(hwnd))
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
    // A copy, so that a template added during OnIdle cannot invalidate the iteration.
    std::vector<CDocTemplate*> templates = m_templates;
    for (CDocTemplate* docTemplate : templates)
        docTemplate->OnIdle();
    return TRUE;
}

CWnd* CWinApp::GetMainWnd() { return m_pMainWnd; }

int CWinApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT)
{
    std::u16string caption = !m_pszAppName.empty() ? m_pszAppName : u"Lectoria";
    CWnd* main = GetMainWnd();
    HWND owner = main != nullptr ? main->m_hWnd : nullptr;
    return MessageBox(owner, prompt, caption.c_str(), type);
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (docTemplate != nullptr)
        m_templates.push_back(docTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_templates.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(1));
}

// A position is the template's index plus one, which leaves null free to mean the end: with two
// templates it runs 1, 2, null. The position passed in must not be null.
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& position) const
{
    auto index = static_cast<size_t>(reinterpret_cast<intptr_t>(position)) - 1;
    CDocTemplate* docTemplate = m_templates[index];
    position = index + 1 < m_templates.size() ? reinterpret_cast<POSITION>(static_cast<intptr_t>(index + 2)) : nullptr;
    return docTemplate;
}

CDocument* CWinApp::OpenDocumentFile(LPCWSTR path)
{
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (CDocTemplate* docTemplate : m_templates) {
        CDocument* match = nullptr;
        CDocTemplate::Confidence confidence = docTemplate->MatchDocType(path, match);
        // Strictly greater, so the template added first wins a tie and one that answers noAttempt
        // is not picked.
        if (confidence > bestMatch) {
            bestMatch = confidence;
            best = docTemplate;
            open = match;
        }
    }
    if (bestMatch == CDocTemplate::yesAlreadyOpen)
        return open;
    return best != nullptr ? best->OpenDocumentFile(path) : nullptr;
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    for (CDocTemplate* docTemplate : m_templates)
        docTemplate->CloseAllDocuments(endSession);
}

int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    // Without a window there is no chain of parents to walk.
    if (msg->hwnd == nullptr)
        return DispatchThreadMessageEx(msg);
    HWND stop = m_pMainWnd != nullptr ? ::GetParent(m_pMainWnd->m_hWnd) : nullptr;
    return CWnd::WalkPreTranslateTree(stop, msg);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->GetMainWnd() : nullptr; }

int AfxWinMain(int argc, char** argv)
{
    InitWindowLayer(argc, argv);
    CWinApp* app = AfxGetApp();
    // Stays the exit code when no application object exists.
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
