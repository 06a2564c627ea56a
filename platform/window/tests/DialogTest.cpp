// Message boxes answered by the layer's observer, error reports, the tooltip control, the web
// address opener and the application object.
#include "WindowTestSupport.h"

#include "platform/Exception.h"
#include "platform/Resource.h"
#include "platform/window/Browser.h"
#include "platform/window/MessageBox.h"
#include "platform/window/ToolTipCtrl.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace {

// Answers each box with a fixed button, or leaves it open for someone else to close.
class Observer : public CMessageBoxObserver {
public:
    // Runs inside the MessageBox call, on the thread that opened the box. The box is recorded
    // first, so a test can still read it after the call returns. When onOpen is set it decides
    // alone and answer is ignored; with no onOpen and an answer of 0 the box stays open.
    void OnMessageBoxOpened(const MessageBoxInfo& box) override
    {
        seen.push_back(box);
        // A box without an owner counts as true, so a false value means that an owner existed and
        // was disabled.
        ownerEnabledWhileOpen = box.owner == nullptr || IsWindowEnabled(box.owner);
        if (onOpen)
            onOpen(box);
        else if (answer != 0)
            EndMessageBox(answer);
    }
    std::vector<MessageBoxInfo> seen;
    int answer = IDOK;
    bool ownerEnabledWhileOpen = true;
    std::function<void(const MessageBoxInfo&)> onOpen;
};

class DialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        SetMessageBoxObserver(&m_observer);
    }
    void TearDown() override
    {
        // The layer holds a plain pointer to a member of this fixture, so it is withdrawn before
        // the fixture goes.
        SetMessageBoxObserver(nullptr);
        WindowTest::TearDown();
    }
    Observer m_observer;
};

TEST_F(DialogTest, ObserverSeesTextIconAndButtonsAndGivesTheAnswer)
{
    struct Case {
        UINT type;
        int answer;
        std::vector<int> buttons;
    } cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, IDOK, {IDOK}},
        {MB_YESNO | MB_ICONQUESTION, IDNO, {IDYES, IDNO}},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL, {IDYES, IDNO, IDCANCEL}},
        {MB_OKCANCEL | MB_ICONHAND, IDCANCEL, {IDOK, IDCANCEL}},
        {MB_RETRYCANCEL | MB_ICONASTERISK, IDRETRY, {IDRETRY, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, IDIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    };
    LogWnd owner;
    ASSERT_TRUE(owner.MakeTop(0, 0, 100, 100));
    for (const Case& c : cases) {
        // Emptied for each case, so that the size of 1 and element 0 below speak of this box
        // alone.
        m_observer.seen.clear();
        m_observer.answer = c.answer;
        EXPECT_EQ(MessageBox(owner.m_hWnd, u"本を開けません。", u"Lectoria", c.type), c.answer);
        ASSERT_EQ(m_observer.seen.size(), 1u);
        const MessageBoxInfo& box = m_observer.seen[0];
        EXPECT_EQ(box.text, u"本を開けません。");
        // The type packs buttons and icon into one number: MB_YESNO | MB_ICONQUESTION is 0x04 |
        // 0x20 = 0x24, and masking with 0xF0 leaves 0x20. The last case names no icon, so both
        // sides are 0.
        EXPECT_EQ(box.Icon(), c.type & MB_ICONMASK);
        EXPECT_EQ(MessageBoxAnswers(box.type), c.buttons);
        // The owner is disabled just for the life of the box: the observer saw it disabled, and it
        // is enabled again once MessageBox has returned.
        EXPECT_FALSE(m_observer.ownerEnabledWhileOpen);
        EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
    }
    // A button the box does not have is not an answer.
    m_observer.onOpen = [](const MessageBoxInfo&) {
        // The refused answer leaves the box open, which is why a second call is needed to end it.
        EXPECT_FALSE(EndMessageBox(IDYES));
        EXPECT_TRUE(EndMessageBox(IDCANCEL));
    };
    EXPECT_EQ(MessageBox(nullptr, u"x", nullptr, MB_OKCANCEL), IDCANCEL);
    EXPECT_FALSE(EndMessageBox(IDOK)); // none open
}

TEST_F(DialogTest, WorkersPostingAndSendingAreServedWhileABoxIsOpen)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 50, 50));
    bool posted = false, sentHandled = false, timed = false;
    // The three events can arrive in any order, so each one tries to close the box and the last to
    // arrive succeeds.
    auto maybeClose = [&] {
        if (posted && sentHandled && timed)
            EndMessageBox(IDOK);
    };
    // Returning false leaves a message to its normal processing. WM_APP + 2 also sets the result
    // that the sending thread gets back.
    top.m_onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == WM_APP + 1)
            posted = true;
        else if (message == WM_APP + 2)
            sentHandled = true, *result = 99;
        else if (message == WM_TIMER)
            timed = true;
        else
            return false;
        maybeClose();
        return true;
    };
    HWND hwnd = top.m_hWnd;
    std::atomic<LRESULT> answer{0};
    std::thread worker;
    // This observer gives no answer, so MessageBox has to keep serving messages until maybeClose
    // ends it. Starting the timer and the worker here ensures that their messages come while the
    // box is open.
    m_observer.onOpen = [&](const MessageBoxInfo&) {
        top.SetTimer(3, 10);
        worker = std::thread([&] {
            PostMessage(hwnd, WM_APP + 1, 0, 0);
            // A send to another thread's window blocks until that thread handles it. If the open
            // box served no sent messages, the worker would wait here and the box would never
            // close.
            answer = SendMessage(hwnd, WM_APP + 2, 0, 0);
        });
    };
    EXPECT_EQ(AfxMessageBox(u"待機中", MB_OK), IDOK);
    // The box can close before the worker has stored its result, because EndMessageBox runs inside
    // the handler of the sent message. Joining first makes answer final before it is compared with
    // 99.
    worker.join();
    EXPECT_TRUE(posted);
    EXPECT_TRUE(sentHandled);
    EXPECT_EQ(answer, 99);
}

TEST_F(DialogTest, TheCreationHookAttachesTheNextObjectlessWindowOnly)
{
    struct Attached : CWnd {
        int OnCreate(LPCREATESTRUCT cs) override
        {
            ++created;
            return CWnd::OnCreate(cs);
        }
        int created = 0;
    } hooked;
    HookWindowCreate(&hooked);
    LogWnd own; // a window made for its own object leaves the hook waiting
    ASSERT_TRUE(own.MakeTop(0, 0, 50, 50));
    EXPECT_EQ(GetWindowObject(own.m_hWnd), &own);
    HWND boxWindow = nullptr;
    CWindowObject* boxObject = nullptr;
    m_observer.onOpen = [&](const MessageBoxInfo& box) {
        boxWindow = box.window;
        // Looked up while the box is open, because its window is gone by the time AfxMessageBox
        // returns.
        boxObject = GetWindowObject(box.window);
        EndMessageBox(IDOK);
    };
    EXPECT_EQ(AfxMessageBox(u"hooked", MB_OK), IDOK);
    EXPECT_EQ(boxObject, &hooked);
    EXPECT_EQ(hooked.created, 1);
    EXPECT_FALSE(IsWindow(boxWindow)); // the box's window goes with the box
    // Destroying the window also detached the object, so hooked can be attached to a new window
    // further down.
    EXPECT_EQ(hooked.m_hWnd, nullptr);
    // TRUE says that the box took the hook. The second call has nothing left to report and gives
    // FALSE.
    EXPECT_TRUE(UnhookWindowCreate());
    EXPECT_FALSE(UnhookWindowCreate());

    // Taken once: the box after the first has no object; an untaken hook unhooks as FALSE.
    HookWindowCreate(&hooked);
    HWND plain =
        CreateWindowEx(0, LogWnd::ClassName(), u"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindowObject(plain), &hooked);
    // The plain window has already used up the hook. The onOpen set above still runs, and this
    // time it finds no object for the box.
    EXPECT_EQ(AfxMessageBox(u"not hooked", MB_OK), IDOK);
    EXPECT_NE(boxWindow, nullptr);
    EXPECT_EQ(boxObject, nullptr);
    DestroyWindow(plain);
    EXPECT_TRUE(UnhookWindowCreate());
    HookWindowCreate(&hooked);
    EXPECT_FALSE(UnhookWindowCreate());
}

TEST_F(DialogTest, ReportErrorAndStringIdsShowTheirTexts)
{
    CWinApp app(u"Lectoria"); // the application puts errors into message boxes
    m_observer.answer = IDOK;
    // Of the cause, the system error and the path given here, the path is the part looked for in
    // the text.
    CFileException e(CFileException::diskFull, ERROR_DISK_FULL, "/card/BOOK/a.kvf");
    EXPECT_EQ(e.ReportError(), IDOK);
    ASSERT_EQ(m_observer.seen.size(), 1u);
    EXPECT_NE(m_observer.seen[0].text.find(u"/card/BOOK/a.kvf"), std::u16string::npos);
    EXPECT_EQ(m_observer.seen[0].Icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(m_observer.seen[0].caption, u"Lectoria");

    CException plain(FALSE);
    // This exception has no text of its own, so the string with the id passed as second argument
    // is shown.
    plain.ReportError(MB_ICONHAND, 6004);
    ASSERT_EQ(m_observer.seen.size(), 2u);
    EXPECT_EQ(m_observer.seen[1].text, u"Processing interrupted by an error.");
    EXPECT_EQ(m_observer.seen[1].Icon(), MB_ICONHAND);

    AfxMessageBox(6411, MB_ICONEXCLAMATION);
    EXPECT_EQ(m_observer.seen[2].text, u"Allowable range exceeded.");
}

TEST_F(DialogTest, ToolTipShowsAfterTheDelayOnlyWhileActive)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 200, 100));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&top));
    // The tool covers the left half of the 200 pixel wide window: x = 10 lies inside it and x =
    // 150 outside.
    RECT left{0, 0, 100, 100};
    ASSERT_TRUE(tip.AddTool(&top, u"始点を選択してください。", &left));
    tip.SetDelayTime(TTDT_INITIAL, 10);
    tip.SetDelayTime(TTDT_AUTOPOP, 0xFFFF);
    // The largest 16-bit value comes back as 65535, not as -1, so it isn't narrowed to a signed
    // short on the way.
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 0xFFFF);
    // Feeds the tip by hand, as a message loop would by relaying its messages. The point in MSG
    // stays zero, so the position has to come from lParam.
    auto relay = [&](UINT message, int x, int y) {
        MSG msg{top.m_hWnd, message, 0, MAKELPARAM(x, y), GetTickCount(), {}};
        tip.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    };

    tip.SendMessage(TTM_ACTIVATE, FALSE);
    relay(WM_MOUSEMOVE, 10, 10);
    // Waiting 100 ms against a delay of 10 ms shows that the tip was withheld and isn't just late.
    EXPECT_FALSE(PumpUntil([&] { return tip.IsTipShown() != FALSE; }, 100));

    tip.Activate(TRUE);
    relay(WM_MOUSEMOVE, 11, 10);
    ASSERT_TRUE(PumpUntil([&] { return tip.IsTipShown() != FALSE; }));
    EXPECT_EQ(tip.GetShownText(), u"始点を選択してください。");
    // New text replaces the old at once while the tip is showing, with no second delay.
    tip.UpdateTipText(u"終点を選択してください。", &top);
    EXPECT_EQ(tip.GetShownText(), u"終点を選択してください。");

    relay(WM_LBUTTONDOWN, 11, 10); // a press hides it
    EXPECT_FALSE(tip.IsTipShown());
    relay(WM_MOUSEMOVE, 150, 10); // outside the tool
    EXPECT_FALSE(PumpUntil([&] { return tip.IsTipShown() != FALSE; }, 100));
    // Coming back over the tool starts the delay again, so a press hides the tip without silencing
    // it for good.
    relay(WM_MOUSEMOVE, 20, 20);
    ASSERT_TRUE(PumpUntil([&] { return tip.IsTipShown() != FALSE; }));
    tip.Activate(FALSE);
    EXPECT_FALSE(tip.IsTipShown());
}

TEST_F(DialogTest, OnlyHttpAndHttpsAddressesReachTheOpener)
{
    std::vector<std::string> opened;
    // Takes the place of a real browser and records what gets through. Its reference to opened is
    // why the opener is reset at the end of the test.
    SetWebAddressOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(OpenWebAddress(u"https://store.example.jp/books?id=12"));
    EXPECT_TRUE(OpenWebAddress(u"HTTP://example.jp/ほん"));
    // The list mixes other schemes, a bare path, an option-like string, an address with no host, a
    // space, a line break and an empty string. Each must fail with the access error and leave
    // opened unchanged.
    for (const char16_t* refused :
         {u"file:///etc/passwd", u"javascript:alert(1)", u"ftp://example.jp/", u"/usr/bin/xterm", u"-e xterm",
          u"http://", u"https://exa mple.jp/", u"http://example.jp/\nx", u"mailto:a@example.jp", u""}) {
        EXPECT_FALSE(OpenWebAddress(refused));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // ShellExecute reports through a handle-sized number: values above 32 mean success, smaller
    // ones are error codes. It applies the same refusal as OpenWebAddress.
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecute(nullptr, u"open", u"file:///tmp/x", nullptr, nullptr, SW_SHOW)),
              SE_ERR_ACCESSDENIED);
    EXPECT_GT(
        reinterpret_cast<intptr_t>(ShellExecute(nullptr, u"open", u"http://example.jp/", nullptr, nullptr, SW_SHOW)),
        32);
    // Two direct calls and one through ShellExecute got through. The second address shows the
    // normal form: the scheme in lower case and ほん as percent-encoded UTF-8, three bytes for each
    // character.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "https://store.example.jp/books?id=12");
    EXPECT_EQ(opened[1], "http://example.jp/%E3%81%BB%E3%82%93");
    EXPECT_EQ(opened[2], "http://example.jp/");
    SetWebAddressOpener({});
}

TEST_F(DialogTest, BitmapResourcesAreDibsOfTheirSizes)
{
    struct Case {
        UINT id;
        int width, height;
    } cases[] = {{264, 877, 83}, {330, 600, 56}, {350, 300, 400}, {369, 55, 55}, {331, 17, 24}};
    for (const Case& c : cases) {
        HRSRC found = FindResource(nullptr, MakeIntResource(c.id), RT_BITMAP);
        ASSERT_NE(found, nullptr) << c.id;
        auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(nullptr, found)));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biSize, 40u);
        EXPECT_EQ(header->biWidth, c.width);
        // A positive height in a DIB header means that the rows are stored bottom up.
        EXPECT_EQ(header->biHeight, c.height);
        EXPECT_EQ(header->biBitCount, 24);
        // Rows are padded to a multiple of 4 bytes. For width 877, 877 * 3 = 2631 becomes 2632, so
        // with 83 rows and the 40 byte header the resource holds 218496 bytes.
        size_t stride = (static_cast<size_t>(c.width) * 3 + 3) & ~size_t(3);
        EXPECT_EQ(SizeofResource(nullptr, found), 40 + stride * static_cast<size_t>(c.height));
        // The header is read in place through a cast pointer, so the resource data has to be
        // aligned for its 32-bit fields.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(header) % 4, 0u);
    }
    EXPECT_EQ(FindResource(nullptr, MakeIntResource(9999), RT_BITMAP), nullptr);
    // Id 264 exists as a bitmap but isn't found under another type: type and id together form the
    // key.
    EXPECT_EQ(FindResource(nullptr, MakeIntResource(264), MakeIntResource(6)), nullptr);
}

TEST_F(DialogTest, WithoutAnObserverTheBoxShowsOnTheScreen)
{
    SetMessageBoxObserver(nullptr);
    // The timer below needs Qt's application object to exist before it can fire.
    winqt::EnsureApplication();
    // Stands in for the person: presses the box's second button, or closes the box.
    bool close = false;
    QString seenText;
    int seenButtons = 0;
    QTimer person;
    // MessageBox runs an event loop of its own, so this timer fires inside the call. Ticks that
    // come before the box is up find no modal widget and leave the work to the next one.
    QObject::connect(&person, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        seenText = box->text();
        seenButtons = static_cast<int>(box->buttons().size());
        // With KVF_PNG_DIR set, the first box is also saved as a picture. The result of the test
        // doesn't depend on it.
        if (const char* dir = std::getenv("KVF_PNG_DIR"); dir != nullptr && !close)
            box->grab().save(QString::fromUtf8(dir) + "/message-box.png");
        if (close)
            box->reject();
        else
            box->buttons().at(1)->click();
    });
    person.start(10);
    EXPECT_EQ(MessageBox(nullptr, u"削除しますか。", u"Lectoria", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seenText, QString::fromUtf16(u"削除しますか。"));
    EXPECT_EQ(seenButtons, 2);
    close = true;
    // The same timer now rejects the box instead of pressing a button, and closing an OK/Cancel
    // box counts as Cancel.
    EXPECT_EQ(MessageBox(nullptr, u"中断しますか。", u"Lectoria", MB_OKCANCEL), IDCANCEL);
}

TEST_F(DialogTest, ABoxOnTheScreenGoesWithItsOwnerAndTheNextOneStillShows)
{
    SetMessageBoxObserver(nullptr);
    winqt::EnsureApplication();
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 50, 50));
    HWND owner = top.m_hWnd;
    // While the box is open its owner is destroyed; the next box is answered by the person.
    QTimer events;
    QObject::connect(&events, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // The owner's state tells the two boxes apart: while it lives, the first box is up and
        // loses its owner; after that, the tick presses the first button of the second box.
        if (IsWindow(owner))
            DestroyWindow(owner);
        else
            box->buttons().at(0)->click();
    });
    events.start(10);
    // No button was chosen, so the result is 0, which matches none of the button ids.
    EXPECT_EQ(MessageBox(owner, u"保存しますか。", u"Lectoria", MB_YESNO), 0);
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_EQ(MessageBox(nullptr, u"保存しますか。", u"Lectoria", MB_YESNO), IDYES);
}

TEST_F(DialogTest, AQuitTakenWhileABoxIsOpenOnTheScreenEndsTheBox)
{
    // Run in a child of its own, so that a box that never ends fails the test instead of hanging it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the loop returned 7, the box returned 0 and the window was
    // enabled again. Code 2 means that the window couldn't be made. A hang is cut off by the alarm
    // after ten seconds, and death by a signal doesn't count as exit code 0.
    EXPECT_EXIT(
        {
            alarm(10);
            SetMessageBoxObserver(nullptr);
            LogWnd top;
            if (!top.MakeTop(0, 0, 50, 50))
                _exit(2);
            int answer = -1;
            top.m_onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT*) {
                if (message != WM_APP + 9)
                    return false;
                // The delay lets the box open first, so its own loop is the one that takes the
                // quit. The box must end and still pass the quit on, or RunEventLoop below would
                // never return 7.
                QTimer::singleShot(50, [] { PostQuitMessage(7); });
                answer = MessageBox(top.m_hWnd, u"保存しますか。", u"Lectoria", MB_YESNO);
                return true;
            };
            top.PostMessage(WM_APP + 9);
            int code = RunEventLoop();
            _exit(code == 7 && answer == 0 && IsWindowEnabled(top.m_hWnd) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The application object runs the loop, idles when the queue is empty and ends when its main
// window goes.
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp(u"Lectoria") {}
    // Posts a single message, on the first idle call, to start the shutdown from inside the
    // running loop. FALSE says that there is no more idle work, so the loop can wait for messages.
    BOOL OnIdle(LONG count) override
    {
        ++idleCalls;
        if (count == 0 && main != nullptr && idleCalls == 1)
            main->PostMessage(WM_APP + 5);
        return FALSE;
    }
    // Adding 40 to the base result of 0 shows that Run returns what ExitInstance gives.
    int ExitInstance() override
    {
        exited = true;
        return CWinApp::ExitInstance() + 40;
    }
    LogWnd* main = nullptr;
    int idleCalls = 0;
    bool exited = false;
};

TEST_F(DialogTest, ApplicationRunsUntilItsMainWindowGoes)
{
    TestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    // Made on the heap and deleted last, so the object outlives its window. AfxGetMainWnd giving
    // null before the delete shows that the application let go of it when the window was
    // destroyed.
    auto* main = new LogWnd;
    ASSERT_TRUE(main->MakeTop(0, 0, 100, 100));
    app.m_pMainWnd = main;
    app.main = main;
    EXPECT_EQ(AfxGetMainWnd(), main);
    // The chain is OnIdle, WM_APP + 5, WM_CLOSE, destruction. Returning false leaves WM_CLOSE to
    // default processing, which destroys the window.
    main->m_onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_APP + 5)
            main->PostMessage(WM_CLOSE); // closing destroys the window, which ends the loop
        return false;
    };
    EXPECT_EQ(app.Run(), 40);
    EXPECT_TRUE(app.exited);
    EXPECT_GE(app.idleCalls, 1);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    delete main;
}

TEST_F(DialogTest, ThreadMessagesAndActivationReachTheApplicationAndItsWindows)
{
    class ThreadApp : public CWinApp {
    public:
        // Gets messages posted to the thread, which have no window to go to. FALSE marks the ones
        // it doesn't handle.
        BOOL DispatchThreadMessageEx(MSG* msg) override
        {
            if (msg->message != WM_APP + 9)
                return FALSE;
            got = static_cast<int>(msg->wParam);
            return TRUE;
        }
        int got = 0;
    } app;
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 100, 100));
    Watch({WM_ACTIVATE});
    // Read here, on the window thread; inside the lambda the call would give the worker's own id.
    DWORD ui = GetCurrentThreadId();
    std::thread worker([ui] { PostThreadMessage(ui, WM_APP + 9, 5, 0); });
    // The handler runs on this thread while it pumps, so got needs no lock although the message
    // came from a worker.
    EXPECT_TRUE(PumpUntil([&] { return app.got == 5; }));
    worker.join();

    SetActiveWindow(top.m_hWnd);
    // The records are read again in the next two checks, so Taken has to leave them in place.
    EXPECT_TRUE(PumpUntil([&] { return !Taken(WM_ACTIVATE).empty(); }));
    ASSERT_FALSE(Taken(WM_ACTIVATE).empty());
    EXPECT_EQ(Taken(WM_ACTIVATE).back().wParam, WA_ACTIVE);
    EXPECT_EQ(GetActiveWindow(), top.m_hWnd);

    BeginWaitCursor();
    BeginWaitCursor();
    EndWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

// A window object's default processing of its last message still reaches its class procedure,
// where a dialog frees what its template made.
TEST_F(DialogTest, LastMessageOfAWindowObjectReachesItsClassProcedure)
{
    // Static so that the lambda needs no capture; one with captures couldn't become a plain window
    // procedure.
    static UINT ncDestroys = 0;
    WNDCLASSW wc;
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_NCDESTROY)
            ++ncDestroys;
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    };
    wc.lpszClassName = u"FinalMessageProbeClass";
    RegisterClass(&wc);
    CWnd probe;
    ASSERT_TRUE(probe.CreateEx(0, u"FinalMessageProbeClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Counting starts after creation, so the 1 below comes from destroying the probe. A count of 0
    // would mean that the object kept WM_NCDESTROY to itself, and 2 that it was passed on twice.
    ncDestroys = 0;
    probe.DestroyWindow();
    EXPECT_EQ(ncDestroys, 1u);
}

} // namespace
