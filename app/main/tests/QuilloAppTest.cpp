// The application object: start-up failures and their messages, the bookshelf window it starts
// with, the routing of files handed over, a book's opening and closing, and a second start of the
// program.
#include "app/main/QuilloApp.h"

#include "BoxRecorder.h"
#include "FakeShelves.h"
#include "ProgramProcess.h"
#include "ScratchSettings.h"
#include "StoreTestSupport.h"
#include "app/AppEnvironment.h"
#include "app/main/BookshelfWindow.h"
#include "app/main/RVBoundary.h"
#include "app/main/StoreClient.h"
#include "bookfile/KVFBookmark.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"
#include "platform/TextConv.h"
#include "platform/graphics/FontCollection.h"
#include "platform/window/Dialog.h"
#include "platform/window/MessageBox.h"
#include "shelfui/EBManagementFrame.h"
#include "ui/AboutBox.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

using namespace storetest;

// Expected texts are taken from the string resources by id, so the tests compare against what the
// application would load and hold no copy of the wording.
std::string StringOf(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<const char*>(text);
}

// Fonts that have every family but one.
class FontsWithout : public gfx::FontCollection {
public:
    explicit FontsWithout(std::u16string missing) : m_missing(std::move(missing)) {}
    // The name decides only between null and a family: a name other than the excluded one gets the
    // installed IPAMincho family, so a check over several names can fail only at the excluded one.
    std::shared_ptr<gfx::FontFamily> FindFamily(const std::u16string& name) const override
    {
        return name == m_missing ? nullptr : gfx::InstalledFontCollection::Instance().FindFamily(u"IPAMincho");
    }

private:
    std::u16string m_missing;
};

// The user's runtime folder of this process: the single instance is claimed once per process.
const std::string& RuntimeFolder()
{
    // The lambda runs on the first call only, so the folder is made and the environment set once
    // however many tests ask for it. The process id in the name keeps test processes running side
    // by side apart.
    static const std::string folder = [] {
        std::string path = std::filesystem::temp_directory_path() / ("quillo-app-" + std::to_string(getpid()));
        std::filesystem::create_directory(path);
        // The XDG base directory standard asks that the runtime folder be accessible to its owner
        // alone.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        // The final 1 replaces an inherited value. Without that, an application started here would
        // look in the real runtime folder of the logged-in user and could meet a running copy of
        // the program.
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        return path;
    }();
    return folder;
}

// Each test gets its own folder and settings, while the runtime folder is shared by the whole
// process. Tests build the application themselves, since several need more than one or must
// arrange things before it starts.
class QuilloAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any application is built, because the environment variable has to be in
        // place when InitInstance runs.
        RuntimeFolder();
        m_settings.emplace(m_folder);
    }
    void TearDown() override { m_settings.reset(); }
    // Ends the application's windows without ending a loop that is not running.
    static void Close(CQuilloApp& app)
    {
        // Cleared before the documents close. MFC posts a quit message when the window in
        // m_pMainWnd is destroyed, and with no loop running that message would stay in the queue
        // for a later loop to find.
        app.m_pMainWnd = nullptr;
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
    }

    TestFolder m_folder;
    // Optional, so that SetUp can build it after the runtime folder is set and TearDown can end it
    // while m_folder still exists.
    std::optional<ScratchSettings> m_settings;
};

// Each row spoils one thing before InitInstance. The loop then expects the same outcome for each:
// a failed start, exit code 1, no main window and exactly one message box with the row's text.
TEST_F(QuilloAppTest, StartUpFailuresShowTheirMessageWithTheStopIconAndEndWithAFailure)
{
    struct Case {
        const char* name;
        // Gets the row's data folder, the application before its start, and a list for handles
        // that must stay open until the application is gone.
        std::function<void(const std::string& folder, CQuilloApp&, std::vector<HANDLE>&)> arrange;
        std::string text;
    };
    // Declared outside the loop because the application is given only its address, which has to
    // stay valid through InitInstance.
    FontsWithout noCourier(u"Courier10 BT");
    CResourceException resource;
    char resourceText[512] = {};
    // The wording is read from a fresh exception of the same class. The last row expects it
    // directly followed by string 6011, both in a single box.
    resource.GetErrorMessage(resourceText, sizeof resourceText);
    const Case cases[] = {
        {"data root a file",
         [](const std::string& folder, CQuilloApp&, std::vector<HANDLE>&) {
             // A plain file takes the place of the data root, so no folder can be created beneath
             // it.
             WriteFile(folder + "/root", "not a folder");
             SetMachineString("RootDataPath", folder + "/root");
         },
         StringOf(6010)},
        {"lock held",
         [](const std::string&, CQuilloApp&, std::vector<HANDLE>& held) {
             CString folder;
             CAppEnvironment::Instance()->GetAppDataFolder(folder);
             const std::string lock = std::string(static_cast<const char*>(folder)) + "/" + kSessionLockName;
             // Share mode 0 refuses a second opening for as long as this handle lives, which is
             // how a running instance would look to the starting one. OPEN_ALWAYS creates the lock
             // file if it is not there yet.
             held.push_back(CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
             // A failing ASSERT returns from this lambda only, and the loop would still go on to
             // InitInstance.
             ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
         },
         StringOf(6002)},
        {"a required family missing",
         [&noCourier](const std::string&, CQuilloApp& app, std::vector<HANDLE>&) { app.SetFontCollection(&noCourier); },
         StringOf(6001)},
        {"an exception from a template",
         [](const std::string&, CQuilloApp& app, std::vector<HANDLE>&) {
             SQuilloTemplates templates;
             // The return type has to be written out, because the body only throws and gives the
             // compiler no pointer type to deduce.
             templates.bookshelf = []() -> CBookshelfTemplate* { AfxThrowResourceException(); };
             app.SetTemplates(std::move(templates));
         },
         std::string(resourceText) + StringOf(6011)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder data;
        // A new data root for each row, so the file or lock of one row is not met by the next. It
        // is set before arrange, since the first row points the setting somewhere else.
        SetMachineString("RootDataPath", data.Path());
        BoxRecorder boxes;
        std::vector<HANDLE> held;
        {
            // The inner block destroys the application before the held handles are closed and
            // before the next row builds another one.
            CQuilloApp app;
            c.arrange(data.Path(), app, held);
            EXPECT_FALSE(app.InitInstance());
            EXPECT_EQ(app.ExitInstance(), 1);
            EXPECT_EQ(app.m_pMainWnd, nullptr);
        }
        for (HANDLE h : held)
            CloseHandle(h);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.text);
        // The mask keeps the icon bits alone, so the buttons of the box do not matter here.
        EXPECT_EQ(boxes.types[0] & MB_ICONMASK, MB_ICONSTOP);
    }
    // Each family is asked for: without any one of them the check fails.
    EXPECT_TRUE(CQuilloApp::CheckRequiredFonts(gfx::InstalledFontCollection::Instance()));
    EXPECT_FALSE(CQuilloApp::CheckRequiredFonts(FontsWithout(u"IWA明-中細N-eb")));
}

// Answers each dialog that opens as a person would, by its template.
class DialogAnswerer : public CDialogObserver {
public:
    void OnDialogOpened(const DialogInfo& dialog) override
    {
        // Noted before the answer runs, so a dialog that the answer closes at once is still
        // counted.
        opened.push_back(dialog.templateId);
        if (answer)
            answer(dialog);
    }
    std::vector<UINT> opened;
    std::function<void(const DialogInfo&)> answer;
};

// Two applications start one after the other on the same settings. The first dialog is confirmed
// with OK, and the list of opened dialogs must still hold a single entry after the second start.
TEST_F(QuilloAppTest, TheFirstStartAsksHowTheCardSlotIsFoundUntilTheChoiceIsStored)
{
    // Points the user's settings at a folder that holds no stored choice yet, which is what makes
    // the first start ask.
    SetRegistryFolders(m_folder.File("machine").c_str(), m_folder.File("fresh-user").c_str());
    DialogAnswerer dialogs;
    dialogs.answer = [](const DialogInfo& dialog) {
        const DialogControlInfo* cancel = dialog.Find(IDCANCEL);
        ASSERT_NE(cancel, nullptr);
        EXPECT_FALSE(cancel->enabled); // the first start cannot be cancelled
        DialogClick(dialog.hwnd, IDOK);
    };
    SetDialogObserver(&dialogs);
    // Each pass destroys its application, so the second start can know the choice only from what
    // the first one stored.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        CQuilloApp app;
        SQuilloTemplates templates;
        templates.bookshelf = &MakeBookshelfTemplate;
        app.SetTemplates(std::move(templates));
        ASSERT_TRUE(app.InitInstance());
        Close(app);
    }
    // The observer is a local object known by its address, so it is taken back before it goes out
    // of scope.
    SetDialogObserver(nullptr);
    // Asked once: the first start stored the automatic choice.
    EXPECT_EQ(dialogs.opened, std::vector<UINT>{198u});
    // Both start at 9, so a call that returned TRUE without writing the option would fail the
    // comparison with 0.
    DWORD option = 9, letter = 9;
    ASSERT_TRUE(CAppEnvironment::Instance()->GetCardSlotSettings(&option, &letter));
    EXPECT_EQ(option, 0u);
}

// Commands are sent straight to the application object. InitInstance is not needed, as the
// handlers are reached through OnCmdMsg.
TEST_F(QuilloAppTest, TheAboutCommandShowsTheAboutBoxAndTheHelpContentsStayDisabled)
{
    DialogAnswerer dialogs;
    // The box is modal, so OnCmdMsg would not return unless something pressed OK while it is open.
    dialogs.answer = [](const DialogInfo& dialog) { DialogClick(dialog.hwnd, IDOK); };
    SetDialogObserver(&dialogs);
    CQuilloApp app;
    EXPECT_TRUE(app.OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr, nullptr));
    SetDialogObserver(nullptr);
    EXPECT_EQ(dialogs.opened, std::vector<UINT>{IDD_ABOUTBOX});

    CTestCmdUI help;
    help.m_nID = ID_HELP_INDEX;
    // TRUE means that a handler answered for this id, and the state is checked separately. The
    // item is therefore disabled by its handler and not merely for lack of one.
    EXPECT_TRUE(app.OnCmdMsg(ID_HELP_INDEX, CN_UPDATE_COMMAND_UI, &help, nullptr));
    EXPECT_FALSE(help.m_bEnabled);
}

TEST_F(QuilloAppTest, StartsWithTheBookshelfAndRoutesHandedOverFiles)
{
    BoxRecorder boxes;
    CQuilloApp app;
    SQuilloTemplates templates;
    templates.bookshelf = &MakeBookshelfTemplate;
    app.SetTemplates(std::move(templates));
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(boxes.texts.empty());

    // The data tree, and the bookshelf frame of its size and title in front.
    EXPECT_TRUE(Exists(m_folder.File("userdata/Tarn Corporation/Lectoria/DATA/DOWNLOAD")));
    CWnd* shelf = app.GetBookshelfFrame();
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(app.GetMainWnd(), shelf);
    EXPECT_TRUE(shelf->IsWindowVisible());
    EXPECT_EQ(shelf->GetWindowText(), u"Quillo for Windows");
    RECT rect;
    shelf->GetWindowRect(&rect);
    EXPECT_EQ(rect.right - rect.left, kShelfFrameWidth);
    EXPECT_EQ(rect.bottom - rect.top, kShelfFrameHeight);
    // The template holds its document as the base class. The cast gives access to GetQueue and
    // yields null if some other document class was created.
    auto* doc = dynamic_cast<CProgramShelfDoc*>(app.GetBookshelfTemplate()->m_pOnlyDoc);
    ASSERT_NE(doc, nullptr);

    const std::string book = m_folder.File("a.kvf");
    // The content is no real book. Routing only queues the path, so the file just has to exist.
    WriteFile(book, "book");
    const std::string ticket = m_folder.File("t.dlkbt");
    WriteFile(ticket, TicketText({}));
    const std::string link = m_folder.File("link.kvf");
    WriteFile(m_folder.File("target.kvf"), "book");
    ASSERT_EQ(::symlink(m_folder.File("target.kvf").c_str(), link.c_str()), 0);
    // The name alone has MAX_PATH characters before its extension, so the full path is over the
    // limit whatever the folder is. No such file is created.
    const std::string longName = m_folder.File(std::string(MAX_PATH, 'x') + ".kvf");

    struct Route {
        std::string argument;
        std::string queued; // what the bookshelf document holds last, empty: unchanged
        UINT message; // 0: none
    } routes[] = {
        {book, book, 0},
        {"\"" + m_folder.File("a.kvf") + "\" -extra", book, 0}, // already queued: once
        {link, m_folder.File("target.kvf"), 0},
        {longName, "", 6007},
        {m_folder.File(std::string(MAX_PATH, 'y') + ".dlkbt"), "", 6008},
    };
    // The rows share one document, so their order counts: the book makes one entry, its quoted
    // repeat leaves one, the link adds its target as the second, and the two overlong paths leave
    // two.
    for (const Route& r : routes) {
        SCOPED_TRACE(r.argument);
        boxes.texts.clear();
        const size_t before = doc->GetQueue().size();
        app.OpenDocumentFile(Utf8ToUtf16(r.argument).c_str());
        if (!r.queued.empty())
            EXPECT_EQ(doc->GetQueue().back(), r.queued);
        else
            EXPECT_EQ(doc->GetQueue().size(), before);
        // Comparing the whole list catches an unexpected box as well as an expected one that is
        // absent or shown twice.
        EXPECT_EQ(boxes.texts,
                  r.message != 0 ? std::vector<std::string>{StringOf(r.message)} : std::vector<std::string>{});
    }
    // The second row's check of the last entry would also pass if the book had been queued again.
    // Only this total shows that it was not.
    EXPECT_EQ(doc->GetQueue().size(), 2u);

    // A ticket with the bookshelf shown is only queued, for the next idle time.
    EXPECT_EQ(app.OpenDocumentFile(Utf8ToUtf16(ticket).c_str()), nullptr);
    // Tickets have their own queue in the boundary, apart from the document's queue of books. A
    // count of 1 also shows that the overlong ticket of the last row left nothing behind.
    EXPECT_EQ(app.GetBoundary()->GetQueue().size(), 1u);
    EXPECT_EQ(doc->GetQueue().size(), 2u);

    // No reader: opening a book shows 6315 alone and leaves the bookshelf in front.
    boxes.texts.clear();
    EXPECT_FALSE(app.OpenBook(book.c_str()));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{StringOf(6315)});
    EXPECT_EQ(app.m_pMainWnd, shelf);
    EXPECT_TRUE(shelf->IsWindowVisible());
    Close(app);
}

// A reader in the manner of the reader window: its document notes the path it was given and the
// start bookmark the facade held meanwhile, opens or fails as told, and closes the book through
// the settings when it closes.
class RecordingReaderDoc : public CDocument {
    // The template creates the document through its runtime class, so the test never holds the
    // object itself.
    DECLARE_DYNCREATE(RecordingReaderDoc)

public:
    BOOL OnOpenDocument(LPCWSTR path) override
    {
        opened.push_back(Utf16ToUtf8(path));
        // Only the pointer is kept, to be compared with the address of the bookmark the test
        // passed in.
        startAtWhileOpening = CAppEnvironment::Instance()->GetFacade()->GetStartBookmark();
        // FALSE tells the template that opening failed, which is how the test plays a book the
        // reader cannot open.
        return opens;
    }
    void OnCloseDocument() override
    {
        // Comes before the base call, because in MFC CDocument::OnCloseDocument normally deletes
        // the document, and no member may be touched after that.
        CAppEnvironment::Instance()->CloseBook();
        CDocument::OnCloseDocument();
    }

    // Static, because the test has no document object to set or ask, and the values must outlive
    // the document. They also outlive a test, so each use starts by setting them again.
    static inline BOOL opens = TRUE;
    static inline std::vector<std::string> opened;
    static inline CKVFBookmark* startAtWhileOpening = nullptr;
};
IMPLEMENT_DYNCREATE(RecordingReaderDoc, CDocument)

class BlankView : public CView {
    DECLARE_DYNCREATE(BlankView)

public:
    // CView declares OnDraw as pure virtual, so an empty body is needed before the class can be
    // created at all.
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(BlankView, CView)

CReaderTemplate* MakeRecordingReader()
{
    // Builds a new template on each call and keeps no pointer to it. Its address is handed over as
    // the factory for the reader.
    return new CReaderTemplate(IDR_READER, RUNTIME_CLASS(RecordingReaderDoc), RUNTIME_CLASS(CFrameWnd),
                               RUNTIME_CLASS(BlankView));
}

TEST_F(QuilloAppTest, ABookOpensInTheReaderOverTheHiddenBookshelfAndClosesBackToIt)
{
    BoxRecorder boxes;
    FakeShelves shelves;
    Book book(u"KVF0001");
    CKVFBookmark startAt;
    CQuilloApp app;
    SQuilloTemplates templates;
    templates.bookshelf = &MakeBookshelfTemplate;
    templates.reader = &MakeRecordingReader;
    app.SetTemplates(std::move(templates));
    ASSERT_TRUE(app.InitInstance());
    CWnd* shelf = app.GetBookshelfFrame();
    ASSERT_NE(shelf, nullptr);
    // Earlier tests in the same process may have left values in these static fields.
    RecordingReaderDoc::opened.clear();
    RecordingReaderDoc::opens = TRUE;
    IBookManagementFacade* facade = CAppEnvironment::Instance()->GetFacade();

    // The two states: which frame shows, which is the main window and the show command.
    auto expectBookshelfState = [&] {
        EXPECT_EQ(app.GetReaderFrame(), nullptr);
        EXPECT_TRUE(shelf->IsWindowVisible());
        EXPECT_EQ(app.m_pMainWnd, shelf);
        EXPECT_EQ(app.GetMainWnd(), shelf);
        EXPECT_EQ(app.m_nCmdShow, SW_SHOWNORMAL);
        EXPECT_EQ(facade->GetCurrentBook(), nullptr);
        EXPECT_EQ(facade->GetCurrentShelf(), nullptr);
        EXPECT_EQ(facade->GetStartBookmark(), nullptr);
    };
    auto expectBookOpenState = [&] {
        CWnd* reader = app.GetReaderFrame();
        // A failed ASSERT leaves only the lambda, which is enough to keep the lines below from
        // using a null reader.
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(reader->IsWindowVisible());
        EXPECT_FALSE(shelf->IsWindowVisible());
        // An owned window stays above its owner and is destroyed with it.
        EXPECT_EQ(reader->GetOwner(), shelf);
        // While a book is open the field keeps the bookshelf and GetMainWnd gives the reader. Code
        // that wants the window in front has to ask the method, not read the field.
        EXPECT_EQ(app.m_pMainWnd, shelf);
        EXPECT_EQ(app.GetMainWnd(), reader);
        EXPECT_EQ(app.m_nCmdShow, SW_HIDE);
    };
    {
        SCOPED_TRACE("started");
        expectBookshelfState();
    }

    ASSERT_TRUE(CAppEnvironment::Instance()->OpenBook(&book.record, &shelves.card, &startAt));
    // The folder comes from the shelf and the name from the record. With the disk shelf the same
    // record gives /disk/KVF0001.kvf further down.
    EXPECT_EQ(RecordingReaderDoc::opened, std::vector<std::string>{"/card/KVF0001.kvf"});
    EXPECT_EQ(RecordingReaderDoc::startAtWhileOpening, &startAt);
    EXPECT_EQ(facade->GetCurrentBook(), &book.record);
    EXPECT_EQ(facade->GetCurrentShelf(), &shelves.card);
    {
        SCOPED_TRACE("book open");
        expectBookOpenState();
    }

    // Files are refused while a book is open; a hand-over keeps the bookshelf hidden.
    const std::string file = m_folder.File("b.kvf");
    WriteFile(file, "book");
    // This ticket is never written to disk here, so the refusal with 6006 rests on its name and
    // the open book, not on its content.
    app.OpenDocumentFile(Utf8ToUtf16(m_folder.File("t.dlkbt")).c_str());
    app.OpenDocumentFile(Utf8ToUtf16(file).c_str());
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{StringOf(6006), StringOf(6005)}));
    std::string command = "[open(\"" + file + "\")]";
    // The handler takes a writable buffer, hence a named string and not a literal.
    app.OnDDECommand(command.data());
    {
        SCOPED_TRACE("after a hand-over");
        expectBookOpenState();
    }

    // Another book from the bookshelf is refused while this one is open: the reader keeps its
    // book and the facade its record.
    Book other(u"KVF0002");
    // The count is kept to show that this refusal is silent, unlike the two for handed-over files.
    const size_t boxesBefore = boxes.texts.size();
    EXPECT_FALSE(CAppEnvironment::Instance()->OpenBook(&other.record, &shelves.disk, nullptr));
    EXPECT_EQ(RecordingReaderDoc::opened, std::vector<std::string>{"/card/KVF0001.kvf"});
    EXPECT_EQ(facade->GetCurrentBook(), &book.record);
    EXPECT_EQ(facade->GetCurrentShelf(), &shelves.card);
    EXPECT_EQ(boxes.texts.size(), boxesBefore);
    {
        SCOPED_TRACE("after another book");
        expectBookOpenState();
    }

    // The reader closes: its document closes the book and the bookshelf comes back.
    app.GetReaderFrame()->SendMessage(WM_CLOSE, 0, 0);
    {
        SCOPED_TRACE("closed");
        expectBookshelfState();
    }

    // A book the reader cannot open: 6315 alone, the current book cleared, the bookshelf in front.
    boxes.texts.clear();
    RecordingReaderDoc::opens = FALSE;
    EXPECT_FALSE(CAppEnvironment::Instance()->OpenBook(&book.record, &shelves.disk, &startAt));
    EXPECT_EQ(RecordingReaderDoc::opened.back(), "/disk/KVF0001.kvf");
    EXPECT_EQ(boxes.texts, std::vector<std::string>{StringOf(6315)});
    // No document may stay listed in the template after a failed opening.
    EXPECT_EQ(app.GetReaderTemplate()->GetFirstDocPosition(), nullptr);
    {
        SCOPED_TRACE("failed");
        expectBookshelfState();
    }

    // Closing the bookshelf frame ends the program's loop cleanly.
    shelf->PostMessage(WM_CLOSE, 0, 0);
    // The close was posted, not sent, so it is handled inside Run, whose loop then ends with exit
    // code 0. That is why this test has no call of Close.
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

} // namespace

// A store client that cannot start.
class DeadClient : public IStoreClient {
public:
    BOOL Init() override
    {
        // Counts the attempts, so the test can tell a store that was not tried from one that
        // failed.
        ++inits;
        return FALSE;
    }
    void Fin() override {}
    void SetCBDownload(RV_DOWNLOAD_CALLBACK) override {}
    void CancelCBDownload() override {}
    BOOL ContentDownload(const char*, const char*, const char*) override { return FALSE; }
    void CancelDownload() override {}
    DWORD GetErrorCode() override { return 0; }
    BOOL HttpStatus() override { return FALSE; }
    int inits = 0;
};

// One ticket waits while idle runs three times: once with the bookshelf hidden, when the client
// must not be touched, and twice with it shown, when only the first may try to start the client.
TEST_F(QuilloAppTest, IdleRunsTheQueueOnlyUnderTheShownBookshelfAndReportsAStoreThatCannotStartOnce)
{
    DeadClient client;
    // Installed before the application is built, and the earlier client is put back after Close,
    // because this one lives only as long as the test.
    IStoreClient* previous = SetStoreClient(&client);
    BoxRecorder boxes;
    CQuilloApp app;
    SQuilloTemplates templates;
    templates.bookshelf = &MakeBookshelfTemplate;
    app.SetTemplates(std::move(templates));
    ASSERT_TRUE(app.InitInstance());
    CWnd* shelf = app.GetBookshelfFrame();
    const std::string ticket = m_folder.File("t.dlkbt");
    WriteFile(ticket, TicketText({}));
    app.OpenDocumentFile(Utf8ToUtf16(ticket).c_str());

    shelf->ShowWindow(SW_HIDE);
    EXPECT_FALSE(app.OnIdle(1));
    EXPECT_EQ(client.inits, 0);
    shelf->ShowWindow(SW_SHOW);
    EXPECT_FALSE(app.OnIdle(1));
    EXPECT_FALSE(app.OnIdle(1));
    // Two idle rounds under the shown bookshelf make one attempt: the failure is remembered and
    // not reported at each idle time.
    EXPECT_EQ(client.inits, 1);
    CResourceException failure;
    char text[512] = {};
    failure.GetErrorMessage(text, sizeof text);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{text});
    EXPECT_EQ(app.GetBoundary()->GetQueue().size(), 1u); // the ticket waits
    Close(app);
    SetStoreClient(previous);
}

namespace {

using namespace programtest;

// Runs the real program twice as separate processes on the same home folder. The lock file and the
// socket tell when the first is ready, and the copies in the download folder show that both
// tickets were taken.
TEST(QuilloProgramTest, ASecondStartHandsItsTicketToTheFirstAndEndsAtOnce)
{
    TestFolder home;
    const std::string lock = home.File("data/Tarn Corporation/Lectoria/" + std::string(kSessionLockName));
    const std::string downloads = home.File("data/Tarn Corporation/Lectoria/DATA/DOWNLOAD/");
    // Started by a ticket: the bookshelf opens with no document path and the ticket is queued.
    const std::string firstTicket = home.File("first.dlkbt");
    WriteFile(firstTicket, TicketText({}));
    const pid_t first = StartProgram(home.Path(), {firstTicket});
    ASSERT_GT(first, 0);
    // The lock alone does not prove that the first process can take a hand-over, so the socket is
    // awaited as well before the second start.
    ASSERT_TRUE(WaitFor([&] { return Exists(lock); }));
    // The first instance listens for later starts on a socket in its runtime folder.
    ASSERT_TRUE(WaitFor([&] {
        // The scan uses the error_code forms throughout. A runtime folder not yet made, or an
        // entry that vanishes midway, then counts as no socket yet, and WaitFor tries again.
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(home.File("runtime"), error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_socket(error))
                return true;
        return false;
    }));

    const std::string ticket = home.File("order.dlkbt");
    WriteFile(ticket, TicketText({}));
    const pid_t second = StartProgram(home.Path(), {ticket});
    // The second process must end by itself with code 0, while the first keeps running until it is
    // stopped below.
    EXPECT_EQ(WaitForExit(second, std::chrono::seconds(30)), 0);
    // Waited for and not checked at once, since the first process works through its tickets in its
    // own time.
    EXPECT_TRUE(WaitFor([&] { return Exists(downloads + "first.dlkbt"); }));
    EXPECT_TRUE(WaitFor([&] { return Exists(downloads + "order.dlkbt"); }));

    ::kill(first, SIGTERM);
    ::waitpid(first, nullptr, 0);
}

} // namespace
