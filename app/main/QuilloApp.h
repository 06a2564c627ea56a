// The program's one application object: start-up, one instance per user, the choice of main
// window between the bookshelf and the reader frame, the routing of files handed over by the
// desktop, idle time for the store download queue, and the opening and closing of a book.
#pragma once

#include "app/BookManagement.h"
#include "app/main/BookManagementFacade.h"
#include "app/main/DocTemplates.h"
#include "platform/CString.h"
#include "platform/Handle.h"
#include "platform/window/WinApp.h"
#include "shelfui/EBManagementDoc.h"
#include "ui/SplashScreen.h"

#include <functional>
#include <memory>
#include <string>

class CRVBoundary;
namespace gfx {
class FontCollection;
}

// Commands of the application.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_HELP_INDEX = 57666;

// The name of the user's one instance, and of the lock file in the application data folder that
// keeps a second session (another login of the same user on a shared data root) out.
inline constexpr const char* kInstanceName = "Lectoria";
inline constexpr const char* kSessionLockName = "session.lock";

// The templates the program's main registers; an empty maker registers none.
struct SQuilloTemplates {
    std::function<CBookshelfTemplate*()> bookshelf;
    std::function<CReaderTemplate*()> reader;
};

class CQuilloApp : public CWinApp, public IBookWindows {
public:
    CQuilloApp();
    ~CQuilloApp() override;
    CQuilloApp(const CQuilloApp&) = delete;
    CQuilloApp& operator=(const CQuilloApp&) = delete;

    // Before InitInstance.
    void SetTemplates(SQuilloTemplates templates) { m_makers = std::move(templates); }
    // The fonts the start-up checks (the installed ones unless set); not owned.
    void SetFontCollection(const gfx::FontCollection* fonts) { m_fonts = fonts; }

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    BOOL InitInstance() override;
    BOOL OnIdle(LONG count) override;
    // The event loop's code; a start that failed ends with 1.
    int ExitInstance() override;
    CWnd* GetMainWnd() override;
    // The splash sees every message first; a box hides it.
    BOOL PreTranslateMessage(MSG* msg) override;
    int DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId) override;
    CDocument* OpenDocumentFile(LPCWSTR path) override;
    BOOL OnDDECommand(char* command) override;
    // ID_FILE_NEW: the bookshelf document with no path.
    void OnFileNew() override;

    // Called by the settings' book opening and closing, which keep the current book; the
    // application installs itself there as the book windows.
    BOOL OpenBook(LPCSTR path) override;
    void CloseBook() override;

    // TRUE when each family the books and the program draw with is in fonts.
    static BOOL CheckRequiredFonts(const gfx::FontCollection& fonts);

    CRVBoundary* GetBoundary() const { return m_boundary; }
    // The bookshelf frame while its window lives: a frame deletes itself when its window goes.
    CWnd* GetBookshelfFrame() const;
    CWnd* GetReaderFrame() const { return m_pReaderFrame; }
    CBookshelfTemplate* GetBookshelfTemplate() const { return m_pBookshelfTemplate; }
    CReaderTemplate* GetReaderTemplate() const { return m_pReaderTemplate; }
    CBookManagementFacade* GetFacade() { return &m_facade; }

private:
    DECLARE_MESSAGE_MAP()

    BOOL StartUp();
    BOOL TakeSessionLock();
    // The first start asks how the PC's card slot is found, until the choice is stored.
    void AskCardSlotSettingsOnFirstRun();
    void OnAppAbout();
    // No help file ships, and nothing calls for help: the help contents stay disabled.
    void OnUpdateHelpIndex(CCmdUI* ui);
    CDocument* OpenBookshelf(LPCWSTR path);
    void SetBookshelfFrame(CWnd* frame);

    // Installed in the settings object and as the book reader's lookup for the program's life.
    CBookManagementFacade m_facade;
    SQuilloTemplates m_makers;
    const gfx::FontCollection* m_fonts = nullptr;
    CRVBoundary* m_boundary = nullptr;
    CBookshelfTemplate* m_pBookshelfTemplate = nullptr;
    CReaderTemplate* m_pReaderTemplate = nullptr;
    CWnd* m_pBookshelfFrame = nullptr;
    HWND m_bookshelfWindow = nullptr;
    CWnd* m_pReaderFrame = nullptr;
    std::unique_ptr<CSplashScreen> m_splash;
    HANDLE m_sessionLock = INVALID_HANDLE_VALUE;
    BOOL m_startFailed = FALSE;
};

// The application object.
CQuilloApp* GetQuilloApp();
