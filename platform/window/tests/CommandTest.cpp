// Command routing among view, document, frame and application; update handlers run on idle and
// when a pop-up opens; accelerators of a frame; menus loaded from the resources and tracked with
// the layer's observer.
#include "WindowTestSupport.h"

#include "platform/window/DocView.h"
#include "platform/window/Menu.h"

#include <QTest>

namespace {

// Builds a small application of document, view and frame whose handlers note their names in one
// shared list, then sends commands, idle rounds, menus and keys through it. Commands share ids
// between classes, so the list shows who took each one first. Menus are tracked with an observer
// that answers while the menu is open, since the tracking call does not return until it closes.
// Open must precede the routing tests' use of the frame, and Close ends it without quitting the
// loop.
std::vector<std::string>& Handled()
{
    static std::vector<std::string> handled;
    return handled;
}

// Each id tests one route: 3001 and 3002 have two possible takers, 3003 has one, 3005 has none,
// and 3006 has an update handler but no command handler.
enum : UINT {
    ID_BOTH_VIEW_AND_FRAME = 3001,
    ID_DOC_AND_APP = 3002,
    ID_APP_ONLY = 3003,
    ID_DISABLED_BY_FRAME = 3004,
    ID_NO_HANDLER = 3005,
    ID_CHILD_BUTTON = 3006,
};

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
    DECLARE_MESSAGE_MAP()

public:
    void OnDocAndApp() { Handled().push_back("doc"); }
    void OnIdle() override { ++m_idles; }
    // This one path is refused, to test an opening that fails in the document.
    BOOL OnOpenDocument(LPCWSTR path) override { return std::u16string(path) != u"/bad.kvf"; }
    int m_idles = 0;
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)
BEGIN_MESSAGE_MAP(TestDoc, CDocument)
ON_COMMAND(ID_DOC_AND_APP, &TestDoc::OnDocAndApp)
END_MESSAGE_MAP()

class TestView : public CView {
    DECLARE_DYNCREATE(TestView)
    DECLARE_MESSAGE_MAP()

public:
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override
    {
        ++m_initialUpdates;
        // The button is a child of the view with its own id, which is what lets
        // UpdateDialogControls find it and ask for its state.
        m_button.CreateEx(0, LogWnd::ClassName(), u"button", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), this,
                          ID_CHILD_BUTTON);
    }
    void OnBoth() { Handled().push_back("view"); }
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM) override
    {
        // The button's update handler sits in the frame's map, so the frame is the target. FALSE
        // leaves controls without a handler as they are.
        UpdateDialogControls(GetParentFrame(), FALSE);
        return 0;
    }
    int m_initialUpdates = 0;
    LogWnd m_button;
};
IMPLEMENT_DYNCREATE(TestView, CView)
BEGIN_MESSAGE_MAP(TestView, CView)
ON_COMMAND(ID_BOTH_VIEW_AND_FRAME, &TestView::OnBoth)
END_MESSAGE_MAP()

class TestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
    DECLARE_MESSAGE_MAP()

public:
    void OnBoth() { Handled().push_back("frame"); }
    void OnDisabled() { Handled().push_back("disabled ran"); }
    // One flag steers both the menu command and the button, so a test switches them together.
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(m_enable); }
    void OnUpdateButton(CCmdUI* ui) { ui->Enable(m_enable); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The whole wParam is kept before routing, high word included, so that a test can tell an
        // accelerator from a menu item even when nobody handles the id.
        m_commands.push_back(wParam);
        return CFrameWnd::OnCommand(wParam, lParam);
    }
    BOOL m_enable = FALSE;
    std::vector<WPARAM> m_commands;
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
ON_COMMAND(ID_BOTH_VIEW_AND_FRAME, &TestFrame::OnBoth)
ON_COMMAND(ID_DISABLED_BY_FRAME, &TestFrame::OnDisabled)
ON_UPDATE_COMMAND_UI(ID_DISABLED_BY_FRAME, &TestFrame::OnUpdateDisabled)
ON_UPDATE_COMMAND_UI(ID_CHILD_BUTTON, &TestFrame::OnUpdateButton)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
    DECLARE_MESSAGE_MAP()

public:
    TestApp() : CWinApp(u"Lectoria") {}
    void OnDocAndApp() { Handled().push_back("app"); }
    void OnAppOnly() { Handled().push_back("app only"); }
};
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(ID_DOC_AND_APP, &TestApp::OnDocAndApp)
ON_COMMAND(ID_APP_ONLY, &TestApp::OnAppOnly)
END_MESSAGE_MAP()

class MenuSeen : public CMenuObserver {
public:
    void OnMenuOpened(const MenuInfo& menu) override
    {
        // The description is copied, so tests can read it after the menu has closed.
        seen.push_back(menu);
        // A callback replaces the automatic choice: pick and expectPicked are then not looked at,
        // and the callback has to see that the menu ends.
        if (onOpen)
            onOpen(menu);
        else
            EXPECT_EQ(PickMenuItem(pick) != FALSE, expectPicked);
    }
    std::vector<MenuInfo> seen;
    // Zero closes the menu without choosing an item.
    UINT pick = 0;
    bool expectPicked = true;
    std::function<void(const MenuInfo&)> onOpen;
};

class CommandTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Handled().clear();
        // The observer is a member of the fixture, so TearDown has to withdraw it before the
        // fixture goes.
        SetMenuObserver(&m_menus);
    }
    void TearDown() override
    {
        SetMenuObserver(nullptr);
        WindowTest::TearDown();
    }
    // The application's template opens a document in a frame with its view.
    TestFrame* Open(TestApp& app, LPCWSTR path = u"/book.kvf")
    {
        app.AddDocTemplate(
            new CSingleDocTemplate(128, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
        CDocument* doc = app.OpenDocumentFile(path);
        // A refused document gives null here, and so does a main window that is not a TestFrame.
        return doc != nullptr ? dynamic_cast<TestFrame*>(app.m_pMainWnd) : nullptr;
    }
    // Closes the frame without ending the test program's loop, as closing the main window would.
    static void Close(TestApp& app, CFrameWnd* frame)
    {
        app.m_pMainWnd = nullptr;
        // The handle is copied first because the frame object is not to be touched once WM_CLOSE
        // has ended it.
        HWND hwnd = frame->m_hWnd;
        frame->SendMessage(WM_CLOSE);
        EXPECT_FALSE(IsWindow(hwnd));
    }
    MenuSeen m_menus;
};

TEST_F(CommandTest, CommandsGoToViewThenDocumentThenFrameThenApplication)
{
    TestApp app;
    TestFrame* frame = Open(app);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<TestView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CView)));
    EXPECT_FALSE(view->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
    EXPECT_EQ(view->m_initialUpdates, 1);
    EXPECT_EQ(frame->GetActiveDocument()->GetPathName(), u"/book.kvf");
    // Only the id is sent, with no control in lParam, so each goes through as a menu command. The
    // first taker ends the route: 3001 reaches the view and not the frame, 3002 the document and
    // not the application, and 3005 leaves no entry.
    for (UINT id : {ID_BOTH_VIEW_AND_FRAME, ID_DOC_AND_APP, ID_APP_ONLY, ID_NO_HANDLER})
        frame->SendMessage(WM_COMMAND, id);
    EXPECT_EQ(Handled(), (std::vector<std::string>{"view", "doc", "app only"}));

    // An accelerator or menu command that its update handler disables is not carried out.
    Handled().clear();
    // The high word of 1 marks an accelerator. The first send meets m_enable FALSE and is dropped,
    // the second runs, so the list holds a single entry.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_DISABLED_BY_FRAME, 1));
    frame->m_enable = TRUE;
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_DISABLED_BY_FRAME, 1));
    EXPECT_EQ(Handled(), (std::vector<std::string>{"disabled ran"}));
    Close(app, frame);
}

// A frame whose creation fails, as one does when its view cannot be made.
class FailingFrame : public CFrameWnd {
    DECLARE_DYNCREATE(FailingFrame)

public:
    // Answering WM_CREATE with -1 makes the creation of the window fail.
    int OnCreate(LPCREATESTRUCT) override { return -1; }
};
IMPLEMENT_DYNCREATE(FailingFrame, CFrameWnd)

TEST_F(CommandTest, AFailedOpeningOrFrameGivesUpWhatWasMadeForIt)
{
    TestApp app;
    // Here the document refuses the path, and no main window may be left behind.
    EXPECT_EQ(Open(app, u"/bad.kvf"), nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    PumpWindowEvents();
    EXPECT_TRUE(winqt::TopLevelWindows().empty());

    // The template is used without the application, so that its own m_pOnlyDoc can be checked
    // after the frame fails.
    CSingleDocTemplate failing(128, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(FailingFrame), RUNTIME_CLASS(TestView));
    EXPECT_EQ(failing.OpenDocumentFile(u"/book.kvf"), nullptr); // the frame deleted itself, once
    EXPECT_EQ(failing.m_pOnlyDoc, nullptr);
    EXPECT_TRUE(winqt::TopLevelWindows().empty());
}

TEST_F(CommandTest, UpdateHandlersRunOnIdleAndWhenAPopupOpens)
{
    TestApp app;
    TestFrame* frame = Open(app);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<TestView*>(frame->GetActiveView());
    auto* doc = dynamic_cast<TestDoc*>(frame->GetActiveDocument());
    ASSERT_TRUE(view->m_button.IsWindowEnabled());
    // The idle round is called directly first: the handler finds m_enable FALSE and turns the
    // button off, and the document counts one round.
    app.OnIdle(0);
    EXPECT_FALSE(view->m_button.IsWindowEnabled());
    EXPECT_EQ(doc->m_idles, 1);
    frame->m_enable = TRUE;
    // Idle comes by itself once the queue is empty; a posted WM_KICKIDLE asks for another round.
    EXPECT_TRUE(PumpUntil([&] { return view->m_button.IsWindowEnabled() != FALSE; }));
    // The flag stays FALSE from here on, which is why the menu below shows 3004 grayed.
    frame->m_enable = FALSE;
    frame->PostMessage(WM_KICKIDLE);
    EXPECT_TRUE(PumpUntil([&] { return view->m_button.IsWindowEnabled() == FALSE; }));

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_DISABLED_BY_FRAME, u"disabled");
    menu.AppendMenu(MF_STRING, ID_APP_ONLY, u"app");
    menu.AppendMenu(MF_STRING, ID_NO_HANDLER, u"none");
    menu.AppendMenu(MF_STRING, ID_APP_EXIT, u"Close");
    m_menus.pick = 0;
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 10, frame);
    ASSERT_EQ(m_menus.seen.size(), 1u);
    // The four items cover the cases: an update handler that disables, a command handler alone, no
    // handler at all, and a command the test classes do not handle themselves.
    EXPECT_TRUE(m_menus.seen[0].Find(ID_DISABLED_BY_FRAME)->grayed);
    EXPECT_FALSE(m_menus.seen[0].Find(ID_APP_ONLY)->grayed);
    EXPECT_TRUE(m_menus.seen[0].Find(ID_NO_HANDLER)->grayed);
    EXPECT_FALSE(m_menus.seen[0].Find(ID_APP_EXIT)->grayed) << "the application's own command";
    Close(app, frame);
}

// The application's Close command closes the main window, as its close box does.
TEST_F(CommandTest, TheApplicationsCloseCommandClosesTheMainWindow)
{
    TestApp app;
    TestFrame* frame = Open(app);
    ASSERT_NE(frame, nullptr);
    const HWND hwnd = frame->m_hWnd;
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
    EXPECT_FALSE(IsWindow(hwnd));
    // The main window is gone, so the application must not keep pointing at it.
    app.m_pMainWnd = nullptr;
    PumpWindowEvents(); // takes the quit the main window's end posted
}

TEST_F(CommandTest, ReaderContextMenuShowsNestedGrayedAndRemovedItemsAndEscChoosesNothing)
{
    LogWnd owner;
    ASSERT_TRUE(owner.MakeTop(0, 0, 200, 200));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(334));
    CMenu* page = menu.GetSubMenu(0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetMenuItemCount(), 15u);
    EXPECT_EQ(page->GetMenuItemID(0), 2016u);
    EXPECT_EQ(page->GetMenuItemID(9), static_cast<UINT>(-1)); // a sub-menu
    page->EnableMenuItem(2016, MF_BYCOMMAND | MF_GRAYED);
    // Searching by command id goes down into sub-menus, so the call on the outer menu reaches this
    // item.
    page->EnableMenuItem(4004, MF_BYCOMMAND | MF_GRAYED); // inside the sub-menu
    // This is the last of the 15 items, so 14 remain and the sub-menu keeps position 9.
    EXPECT_TRUE(page->DeleteMenu(14, MF_BYPOSITION));
    Watch({WM_INITMENUPOPUP, WM_COMMAND});

    // One item can be chosen, two are grayed, 4011 is not in the menu any more, and 0 closes the
    // menu, which counts as a successful pick but gives no command.
    struct Case {
        UINT pick;
        bool picked;
    } cases[] = {{4005, true}, {4004, false}, {2016, false}, {4011, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        m_menus.seen.clear();
        LogWnd::Log().clear();
        m_menus.pick = c.pick;
        m_menus.expectPicked = c.picked;
        m_menus.onOpen = nullptr;
        if (!c.picked) {
            // A refused pick leaves the menu open, so the callback closes it with 0; otherwise the
            // tracking call would not return.
            m_menus.onOpen = [&](const MenuInfo&) {
                EXPECT_FALSE(PickMenuItem(c.pick));
                PickMenuItem(0);
            };
        }
        BOOL result = page->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 40, 50, &owner);
        EXPECT_EQ(result != FALSE, c.pick == 4005);
        // The chosen command is posted to the owner, so it reaches the log only once the queue is
        // served.
        PumpWindowEvents();
        ASSERT_EQ(m_menus.seen.size(), 1u);
        const MenuInfo& seen = m_menus.seen[0];
        ASSERT_EQ(seen.items.size(), 14u);
        EXPECT_EQ(seen.items[0].text, u"目次リスト");
        EXPECT_TRUE(seen.items[0].grayed);
        EXPECT_EQ(seen.items[9].text, u"表示画面モード");
        ASSERT_EQ(seen.items[9].items.size(), 2u);
        EXPECT_TRUE(seen.Find(4004)->grayed);
        EXPECT_EQ(seen.Find(4011), nullptr);
        // The owner hears of the menu and each sub-menu before the observer sees them.
        EXPECT_EQ(Taken(WM_INITMENUPOPUP).size(), 6u);
        std::vector<LoggedMessage> commands = Taken(WM_COMMAND);
        ASSERT_EQ(commands.size(), c.pick == 4005 ? 1u : 0u);
        if (!commands.empty()) {
            EXPECT_EQ(LOWORD(static_cast<DWORD>(commands[0].wParam)), 4005);
        }
    }
    // TPM_RETURNCMD gives the command instead of posting it.
    m_menus.onOpen = nullptr;
    m_menus.pick = 2017;
    m_menus.expectPicked = true;
    LogWnd::Log().clear();
    // The result is the id itself, and the empty log after pumping shows that nothing was posted
    // as well.
    EXPECT_EQ(page->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 2017);
    PumpWindowEvents();
    EXPECT_TRUE(Taken(WM_COMMAND).empty());
}

TEST_F(CommandTest, AMenuWhoseOwnerGoesEndsWithoutACommand)
{
    auto* owner = new LogWnd;
    ASSERT_TRUE(owner->MakeTop(0, 0, 100, 100));
    HWND hwnd = owner->m_hWnd;
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 100, u"item");
    // The callback picks nothing, so only the end of the owner window can end the menu.
    m_menus.onOpen = [&](const MenuInfo&) { PostMessage(hwnd, WM_CLOSE, 0, 0); };
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, hwnd, nullptr), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    // The object outlives its window and has to be deleted here.
    delete owner;
    EXPECT_FALSE(PickMenuItem(100)); // nothing open any more
}

// A list that takes Esc before anything else, inside a frame with the bookshelf's keys.
class EscTaker : public LogWnd {
public:
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // TRUE ends the message here, before the frame's accelerators are tried; other keys get
        // FALSE and go on to them.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
            ++m_escapes;
            return TRUE;
        }
        return FALSE;
    }
    int m_escapes = 0;
};

TEST_F(CommandTest, AcceleratorsWorkBehindAWindowThatTakesEsc)
{
    TestApp app;
    TestFrame* frame = Open(app);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_hAccelTable, nullptr);
    auto* view = frame->GetActiveView();
    EscTaker list;
    ASSERT_TRUE(list.MakeChild(view, 117, CRect(0, 0, 50, 50)));
    // With the focus on the list, each key passes its PreTranslateMessage before the accelerators
    // see it.
    list.SetFocus();
    // Qt reports Shift+Tab as Key_Backtab, so that row names the key and the modifier both.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        UINT command; // 0: the list takes the key
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, 4031}, {Qt::Key_Backtab, Qt::ShiftModifier, 4019},
        {Qt::Key_F1, Qt::NoModifier, 57666}, {Qt::Key_F, Qt::AltModifier, 107},
        {Qt::Key_Escape, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        frame->m_commands.clear();
        int escapes = list.m_escapes;
        QTest::keyClick(WidgetOf(view->m_hWnd), c.key, c.modifiers);
        if (c.command == 0) {
            EXPECT_EQ(list.m_escapes, escapes + 1);
            EXPECT_TRUE(frame->m_commands.empty());
        } else {
            // The exact comparison shows that each key gives one command, with the accelerator's 1
            // in the high word.
            EXPECT_EQ(frame->m_commands, (std::vector<WPARAM>{MAKEWPARAM(c.command, 1)}));
        }
    }
    // The list is a local object inside the view, so its window is ended before the frame takes
    // the view down.
    list.DestroyWindow();
    Close(app, frame);
}

} // namespace
