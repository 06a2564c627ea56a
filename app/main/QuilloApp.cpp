// The application object: start-up in its order, idle time, the routing of handed-over files and
// the book's opening and closing.
#include "app/main/QuilloApp.h"

#include "app/AppEnvironment.h"
#include "app/main/RVBoundary.h"
#include "bookfile/KVFFile.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"
#include "platform/Path.h"
#include "platform/TextConv.h"
#include "platform/graphics/FontCollection.h"
#include "platform/window/DocView.h"
#include "platform/window/MessageBox.h"
#include "platform/window/ShellOpen.h"
#include "platform/window/WindowFrame.h"
#include "ui/AboutBox.h"
#include "ui/CardSlotNotify.h"
#include "ui/FPDriveSelection.h"
#include "ui/WindowUtilities.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The families every book and window of the program draws with, in the order they are checked.
const char16_t* const kRequiredFamilies[] = {
    u"IWA明-中細N-eb", u"IWA明-中細-eb", u"IWA明-中細I-eb", u"IWAゴ-中N-eb",
    u"Dutch801 Rm BT", u"Swis721 BT",    u"Courier10 BT",
};

// The show command of a frame that is not held back (the class library's default).
constexpr int kDefaultShow = SW_SHOWNORMAL;

// The splash: its bitmap, and how long it stays at the least.
constexpr UINT kSplashBitmapId = 361;
constexpr UINT kSplashElapseMs = 1500;
// The card-slot dialog of the first start.
constexpr UINT kCardSlotFirstRunDialog = 198;

CQuilloApp* g_quilloApp = nullptr;

// A path whose target is not itself: the target, as the desktop's shortcut would give it.
std::string ResolveLink(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

} // namespace

CQuilloApp* GetQuilloApp() { return g_quilloApp; }

BEGIN_MESSAGE_MAP(CQuilloApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, &CQuilloApp::OnFileNew)
ON_COMMAND(ID_APP_ABOUT, &CQuilloApp::OnAppAbout)
ON_UPDATE_COMMAND_UI(ID_HELP_INDEX, &CQuilloApp::OnUpdateHelpIndex)
END_MESSAGE_MAP()

CQuilloApp::CQuilloApp()
{
    g_quilloApp = this;
    CString name;
    if (name.LoadString(57344))
        m_pszAppName = Utf8ToUtf16(static_cast<const char*>(name));
    m_boundary = new CRVBoundary;
    m_splash = std::make_unique<CSplashScreen>();
    CAppEnvironment::Instance()->SetBookWindows(this);
    CAppEnvironment::Instance()->SetFacade(&m_facade);
    IKVFBookLookup::SetInstance(&m_facade);
}

CQuilloApp::~CQuilloApp()
{
    delete m_boundary;
    if (m_sessionLock != INVALID_HANDLE_VALUE)
        CloseHandle(m_sessionLock);
    CAppEnvironment::Instance()->SetBookWindows(nullptr);
    CAppEnvironment::Instance()->SetFacade(nullptr);
    if (IKVFBookLookup::GetInstance() == &m_facade)
        IKVFBookLookup::SetInstance(nullptr);
    if (g_quilloApp == this)
        g_quilloApp = nullptr;
}

BOOL CQuilloApp::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    if (m_boundary != nullptr && m_boundary->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return CWinApp::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CQuilloApp::CheckRequiredFonts(const gfx::FontCollection& fonts)
{
    for (const char16_t* family : kRequiredFamilies)
        if (!fonts.FindFamily(family))
            return FALSE;
    return TRUE;
}

BOOL CQuilloApp::InitInstance()
{
    InstallSETranslatorWithText(6004);
    try {
        if (StartUp())
            return TRUE;
    } catch (CException* e) {
        // The exception's own text, then the notice that the program ends, in one 512-byte text.
        char message[512] = {};
        UINT helpContext = 0;
        e->GetErrorMessage(message, sizeof message, &helpContext);
        CString tail;
        tail.LoadString(6011);
        std::strncat(message, tail, sizeof message - 1 - std::strlen(message));
        AfxMessageBox(Utf8ToUtf16(message).c_str(), MB_OK | MB_ICONSTOP, helpContext);
        e->Delete();
        m_startFailed = TRUE;
    }
    return FALSE;
}

BOOL CQuilloApp::StartUp()
{
    auto fail = [this](UINT message) {
        AfxMessageBox(message, MB_OK | MB_ICONSTOP);
        m_startFailed = TRUE;
        return FALSE;
    };
    CWinApp::InitInstance();
    // The user's instance runs: it has the command line now, and this start ends quietly.
    if (!ClaimSingleInstance(kInstanceName))
        return FALSE;
    if (!TakeSessionLock())
        return fail(6002);
    if (!CAppEnvironment::Instance()->CheckRootDataPath())
        return fail(6010);
    CString downloads;
    CAppEnvironment::Instance()->GetDownloadFolder(downloads); // makes the data tree
    if (!CheckRequiredFonts(m_fonts != nullptr ? *m_fonts : gfx::InstalledFontCollection::Instance()))
        return fail(6001);

    if (m_makers.bookshelf) {
        m_pBookshelfTemplate = m_makers.bookshelf();
        AddDocTemplate(m_pBookshelfTemplate);
    }
    if (m_makers.reader) {
        m_pReaderTemplate = m_makers.reader();
        AddDocTemplate(m_pReaderTemplate);
    }
    EnableShellOpen();
    CCommandLineInfo info;
    ParseCommandLine(info);
    if (info.m_nShellCommand == CCommandLineInfo::FileDDE)
        info.m_nShellCommand = CCommandLineInfo::FileNew;
    if (info.m_bShowSplash && !m_splash->Show(kSplashElapseMs, kSplashBitmapId)) {
        m_startFailed = TRUE;
        return FALSE;
    }
    if (!ProcessShellCommand(info)) {
        m_startFailed = TRUE;
        return FALSE;
    }
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->ShowWindow(SW_SHOW);
        m_pMainWnd->UpdateWindow();
    }
    m_splash->CloseIfDue();
    AskCardSlotSettingsOnFirstRun();
    return TRUE;
}

void CQuilloApp::AskCardSlotSettingsOnFirstRun()
{
    DWORD option = 0;
    DWORD letter = 0;
    if (CAppEnvironment::Instance()->GetCardSlotSettings(&option, &letter))
        return;
    CFPDriveSelection dialog(kCardSlotFirstRunDialog, 0, 0, nullptr);
    dialog.SetFirstRun();
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetBookshelfFrame()))
        dialog.SetNotifyView(dynamic_cast<IFPSettingsNotify*>(frame->GetActiveView()));
    dialog.DoModal();
}

BOOL CQuilloApp::PreTranslateMessage(MSG* msg)
{
    if (m_splash->PreTranslateAppMessage(msg))
        return TRUE;
    return CWinApp::PreTranslateMessage(msg);
}

int CQuilloApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId)
{
    return DoMessageBoxOverSplash(*this, m_splash.get(), prompt, type, helpId);
}

// An exclusive lock on a file in the application data folder, held for the program's life, so
// that a second session on the same data root does not run beside this one. A data root that is
// not a folder is left to its own check, which says what is wrong.
BOOL CQuilloApp::TakeSessionLock()
{
    if (m_sessionLock != INVALID_HANDLE_VALUE)
        return TRUE;
    CString folder;
    CAppEnvironment::Instance()->GetAppDataFolder(folder);
    const std::string path = JoinPath(static_cast<const char*>(folder), kSessionLockName);
    m_sessionLock = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_sessionLock != INVALID_HANDLE_VALUE)
        return TRUE;
    return GetLastError() != ERROR_SHARING_VIOLATION && !CAppEnvironment::Instance()->CheckRootDataPath();
}

int CQuilloApp::ExitInstance()
{
    if (m_sessionLock != INVALID_HANDLE_VALUE) {
        CloseHandle(m_sessionLock);
        m_sessionLock = INVALID_HANDLE_VALUE;
    }
    // A document whose frame has no view outlives its frame: it goes with the program.
    CloseAllDocuments(TRUE);
    int code = CWinApp::ExitInstance();
    return m_startFailed ? 1 : code;
}

BOOL CQuilloApp::OnIdle(LONG count)
{
    if (CWinApp::OnIdle(count))
        return TRUE;
    try {
        CWnd* shelf = GetBookshelfFrame();
        if (shelf == nullptr || !IsWindow(shelf->m_hWnd) || !shelf->IsWindowEnabled() || !shelf->IsWindowVisible())
            return FALSE;
        if (m_boundary->ProcessDownloadQueue()) {
            shelf->SendMessage(WM_COMMAND, ID_DOWNLOADS_ARRIVED, 0);
            return TRUE;
        }
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
    return FALSE;
}

CWnd* CQuilloApp::GetMainWnd()
{
    if (m_pReaderFrame != nullptr && m_pReaderTemplate != nullptr &&
        m_pReaderTemplate->GetFirstDocPosition() != nullptr)
        return m_pReaderFrame;
    if (CWnd* shelf = GetBookshelfFrame();
        shelf != nullptr && m_pBookshelfTemplate != nullptr && m_pBookshelfTemplate->GetFirstDocPosition() != nullptr)
        return shelf;
    return m_pMainWnd;
}

CDocument* CQuilloApp::OpenBookshelf(LPCWSTR path)
{
    if (m_pBookshelfTemplate == nullptr)
        return nullptr;
    CDocument* doc = m_pBookshelfTemplate->OpenDocumentFile(path, TRUE);
    if (doc != nullptr && GetBookshelfFrame() == nullptr)
        SetBookshelfFrame(m_pMainWnd);
    return doc;
}

void CQuilloApp::OnFileNew() { OpenBookshelf(nullptr); }

void CQuilloApp::SetBookshelfFrame(CWnd* frame)
{
    m_pBookshelfFrame = frame;
    m_bookshelfWindow = frame != nullptr ? frame->m_hWnd : nullptr;
}

CWnd* CQuilloApp::GetBookshelfFrame() const
{
    if (m_bookshelfWindow == nullptr || !::IsWindow(m_bookshelfWindow) ||
        CWnd::FromHandlePermanent(m_bookshelfWindow) != m_pBookshelfFrame)
        return nullptr;
    return m_pBookshelfFrame;
}

CDocument* CQuilloApp::OpenDocumentFile(LPCWSTR argument)
{
    // The argument is kept whole: one leading quote goes, and everything from the last quote on.
    std::string path = Utf16ToUtf8(argument != nullptr ? argument : u"");
    if (!path.empty() && path.front() == '"')
        path.erase(0, 1);
    if (size_t quote = path.rfind('"'); quote != std::string::npos)
        path.erase(quote);
    path = ResolveLink(AbsolutePath(path));
    const BOOL ticket = GetBookFileKind(path.c_str()) == BookFileKindTicket;
    // The shelves and the download queue hold paths of MAX_PATH characters: a longer one is
    // refused rather than cut to a name of another file.
    if (path.size() >= MAX_PATH) {
        AfxMessageBox(ticket ? 6008 : 6007, MB_OK | MB_ICONSTOP);
        return nullptr;
    }
    const std::u16string wide = Utf8ToUtf16(path);
    if (m_pReaderFrame != nullptr) {
        AfxMessageBox(ticket ? 6006 : 6005, MB_OK | MB_ICONSTOP);
        return nullptr;
    }
    if (!ticket) {
        CDocument* doc =
            m_pBookshelfTemplate != nullptr ? m_pBookshelfTemplate->OpenDocumentFile(wide.c_str(), TRUE) : nullptr;
        if (doc != nullptr)
            SetBookshelfFrame(m_pMainWnd);
        return doc;
    }
    try {
        m_boundary->QueueDownloadTicket(path.c_str());
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return nullptr;
    }
    if (GetBookshelfFrame() != nullptr)
        return nullptr; // the queue runs at the next idle time
    return OpenBookshelf(nullptr);
}

BOOL CQuilloApp::OnDDECommand(char* command)
{
    // A hand-over while the reader is in front never shows the hidden bookshelf frame.
    const int show = m_pReaderFrame != nullptr ? SW_HIDE : kDefaultShow;
    m_nCmdShow = show;
    BOOL result = CWinApp::OnDDECommand(command);
    m_nCmdShow = show;
    return result;
}

BOOL CQuilloApp::OpenBook(LPCSTR path)
{
    m_pMainWnd = nullptr;
    m_nCmdShow = SW_HIDE;
    CDocument* doc = nullptr;
    if (m_pReaderTemplate != nullptr && path != nullptr)
        doc = m_pReaderTemplate->OpenDocumentFile(Utf8ToUtf16(path).c_str(), TRUE);
    if (doc != nullptr && m_pMainWnd != nullptr) {
        m_pReaderFrame = m_pMainWnd;
        m_pReaderFrame->ShowWindow(SW_SHOW);
        m_pReaderFrame->UpdateWindow();
        if (CWnd* shelf = GetBookshelfFrame()) {
            // Owned by the bookshelf frame: the reader stays above it and goes with it.
            ::SetWindowLongPtr(m_pReaderFrame->m_hWnd, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(shelf->m_hWnd));
            shelf->ShowWindow(SW_HIDE);
        }
        m_nCmdShow = SW_HIDE;
    } else {
        doc = nullptr;
        m_nCmdShow = kDefaultShow;
        AfxMessageBox(6315, MB_OK | MB_ICONSTOP);
    }
    m_pMainWnd = GetBookshelfFrame();
    return doc != nullptr ? TRUE : FALSE;
}

void CQuilloApp::CloseBook()
{
    if (CWnd* shelf = GetBookshelfFrame())
        shelf->ShowWindow(SW_SHOW);
    m_nCmdShow = kDefaultShow;
    m_pReaderFrame = nullptr;
}

void CQuilloApp::OnAppAbout()
{
    CAboutQuilloBox about;
    about.DoModal();
}

// No help file ships: the help contents stay disabled.
void CQuilloApp::OnUpdateHelpIndex(CCmdUI* ui) { ui->Enable(FALSE); }
