// Frames: decoration that follows the style, placement, tracking sizes, the system commands
// (also from the desktop's buttons), the system menu, application activation and the hit codes
// that start the desktop's move and resize.
#include "WindowTestSupport.h"

#include "platform/window/Menu.h"
#include "platform/window/WindowFrame.h"

#include <QTest>

namespace {

// A frame as the program makes one: an overlapped window with the frame styles.
class FrameWnd : public LogWnd {
public:
    // WS_VISIBLE is added to whatever style is passed, so a test names only the decoration and
    // kind of window it needs. Tests that rely on the 300 x 200 size, such as the hit codes, take
    // it from here.
    BOOL Make(DWORD style = WS_OVERLAPPEDWINDOW)
    {
        ClassName();
        return CreateEx(0, ClassName(), u"frame", style | WS_VISIBLE, 50, 40, 300, 200, nullptr, nullptr);
    }
    // Only x decides whether a minimum applies, and then both coordinates are copied. A zero x
    // leaves the limits as they came.
    void OnGetMinMaxInfo(MINMAXINFO* info) override
    {
        if (m_minTrack.x != 0)
            info->ptMinTrackSize = m_minTrack;
    }
    void OnSysCommand(UINT id, LPARAM lParam) override
    {
        // The low four bits can carry a detail such as the sizing edge, so they are masked off:
        // SC_SIZE | WMSZ_LEFT is recorded as SC_SIZE. Recording comes before the m_keep test, so a
        // kept command still shows up in the list.
        m_sysCommands.push_back(id & 0xFFF0);
        if (!m_keep)
            CWnd::OnSysCommand(id, lParam);
    }
    void OnActivateApp(BOOL active, DWORD threadId) override
    {
        // Without m_followApplication the base class handles the message. With it, leaving
        // minimises the frame without activating it, and coming back restores it only if it is
        // minimised, so a maximised frame is not shrunk.
        if (!m_followApplication)
            return CWnd::OnActivateApp(active, threadId);
        if (!active)
            ShowWindow(SW_SHOWMINNOACTIVE);
        else if (IsIconic())
            ShowWindow(SW_RESTORE);
    }
    LRESULT OnNcHitTest(CPoint point) override
    {
        if (m_hitCodes == nullptr)
            return CWnd::OnNcHitTest(point);
        // The hit test arrives in screen coordinates, while the tests list their points relative
        // to the client area. Without this conversion no listed point would match, as the frame
        // stands at (50, 40).
        ScreenToClient(&point);
        return m_hitCodes(point);
    }

    POINT m_minTrack{};
    bool m_keep = false;
    bool m_followApplication = false; // minimised while the application is inactive
    std::vector<UINT> m_sysCommands;
    std::function<LRESULT(CPoint)> m_hitCodes;
};

class SeenMenu : public CMenuObserver {
public:
    void OnMenuOpened(const MenuInfo& menu) override
    {
        // The menu is stored as a copy, so a test can inspect it after the menu has gone. The
        // choice is made inside the notification, so pick has to be set before the message that
        // opens the menu is sent.
        seen.push_back(menu);
        PickMenuItem(pick);
    }
    std::vector<MenuInfo> seen;
    UINT pick = 0;
};

class FrameTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        SetMenuObserver(&m_menus);
    }
    void TearDown() override
    {
        // The observer is a plain pointer to a member of this fixture, so it is withdrawn before
        // the fixture is destroyed.
        SetMenuObserver(nullptr);
        WindowTest::TearDown();
    }
    SeenMenu m_menus;
};

bool Frameless(HWND hwnd) { return WidgetOf(hwnd)->windowFlags().testFlag(Qt::FramelessWindowHint); }

TEST_F(FrameTest, DecorationFollowsCaptionAndSizingBorderOnFrameChanged)
{
    FrameWnd frame;
    ASSERT_TRUE(frame.Make());
    EXPECT_FALSE(Frameless(frame.m_hWnd));
    EXPECT_EQ(WidgetOf(frame.m_hWnd)->windowTitle(), QString("frame")); // the creation name from the start
    // The style alone changes nothing until the frame is recomputed.
    frame.ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
    EXPECT_FALSE(Frameless(frame.m_hWnd));
    // The zero position and size are ignored because of the SWP_NO flags. The call has no effect
    // but to recompute the frame from the style changed above.
    frame.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_TRUE(Frameless(frame.m_hWnd));
    // Qt hides a widget when its window flags change, so the layer has to show it again. Losing
    // that step would make the frame vanish here.
    EXPECT_TRUE(WidgetOf(frame.m_hWnd)->isVisible());
    EXPECT_EQ(GetWindowLong(frame.m_hWnd, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    // ModifyStyle passes the flag on, so the style and the decoration change in one call. The
    // sizing border alone, without a caption, is enough to bring decoration back.
    frame.ModifyStyle(0, WS_THICKFRAME, SWP_FRAMECHANGED);
    EXPECT_FALSE(Frameless(frame.m_hWnd));
}

TEST_F(FrameTest, PlacementComesBackMaximisedAndAWrongLengthIsRefused)
{
    FrameWnd frame;
    ASSERT_TRUE(frame.Make());
    WINDOWPLACEMENT placement;
    placement.showCmd = SW_SHOWMAXIMIZED;
    // This is a 462 x 636 rectangle. It must survive as the normal position while the frame is
    // shown maximised.
    placement.rcNormalPosition = RECT{10, 20, 472, 656};
    ASSERT_TRUE(frame.SetWindowPlacement(&placement));
    EXPECT_TRUE(frame.IsZoomed());
    WINDOWPLACEMENT back;
    back.length = 0;
    ASSERT_TRUE(frame.GetWindowPlacement(&back));
    // The length is filled in by the call, whatever it held before: three 4-byte fields, two
    // 8-byte points and a 16-byte rectangle make 44.
    EXPECT_EQ(back.length, 44u);
    EXPECT_EQ(back.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(back.rcNormalPosition, (RECT{10, 20, 472, 656}));
    // Restoring returns to the normal rectangle.
    frame.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(frame.IsZoomed());
    CRect rect;
    frame.GetWindowRect(&rect);
    EXPECT_EQ(rect, CRect(10, 20, 472, 656));

    // Any length but 44 must be refused as a whole, so neither the show command nor the 100 x 100
    // rectangle may take effect.
    placement.length = 40;
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{0, 0, 100, 100};
    EXPECT_FALSE(frame.SetWindowPlacement(&placement));
    frame.GetWindowRect(&rect);
    EXPECT_EQ(rect, CRect(10, 20, 472, 656));
}

TEST_F(FrameTest, TrackSizesKeepTheFrameAtItsMinimum)
{
    FrameWnd frame;
    // Set before Make, because the minimum has to apply to the creation size as well.
    frame.m_minTrack = POINT{462, 636};
    ASSERT_TRUE(frame.Make(WS_OVERLAPPED | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    CRect client;
    frame.GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(462, 636)); // made 300 x 200
    // Each dimension is limited by itself: the width of 100 is raised to 462, while the height of
    // 700 is above 636 and stays.
    frame.SetWindowPos(nullptr, 0, 0, 100, 700, SWP_NOMOVE | SWP_NOZORDER);
    frame.GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(462, 700));
    EXPECT_EQ(WidgetOf(frame.m_hWnd)->minimumSize(), QSize(462, 636)); // the desktop keeps it too
    // The minimum is asked for again at each sizing, not remembered from creation, so a width of
    // 462 now becomes 924.
    frame.m_minTrack = POINT{924, 636};
    frame.SetWindowPos(nullptr, 0, 0, 462, 636, SWP_NOMOVE | SWP_NOZORDER);
    frame.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 924);
}

TEST_F(FrameTest, SystemCommandsAreCarriedOutByTheDefaultProcedureOnly)
{
    // The rows run in order on one frame, each starting from the state the row before left. Their
    // order matters: both restores need something to restore from.
    struct Case {
        UINT command;
        bool zoomed;
        bool iconic;
    } cases[] = {
        {SC_MAXIMIZE, true, false},
        {SC_RESTORE, false, false},
        {SC_MINIMIZE, false, true},
        {SC_RESTORE, false, false},
    };
    FrameWnd frame;
    ASSERT_TRUE(frame.Make());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        frame.SendMessage(WM_SYSCOMMAND, c.command);
        EXPECT_EQ(frame.IsZoomed() != FALSE, c.zoomed);
        EXPECT_EQ(frame.IsIconic() != FALSE, c.iconic);
    }
    // A handler that keeps the command keeps the window as it was, also for the desktop's own
    // close and maximise buttons.
    frame.m_keep = true;
    // The loop above has recorded its own four commands, which would otherwise stand before the
    // two expected below.
    frame.m_sysCommands.clear();
    WidgetOf(frame.m_hWnd)->close();
    // The desktop maximises the window itself, then the layer hears of it.
    WidgetOf(frame.m_hWnd)->setWindowState(Qt::WindowMaximized);
    winqt::DesktopStateRequest(winqt::FromHandle(frame.m_hWnd), Qt::WindowMaximized);
    PumpWindowEvents();
    EXPECT_EQ(frame.m_sysCommands, (std::vector<UINT>{SC_CLOSE, SC_MAXIMIZE}));
    EXPECT_TRUE(IsWindow(frame.m_hWnd));
    EXPECT_FALSE(frame.IsZoomed());
    // Qt had already set the maximised state on the widget, so the layer must take it back for a
    // refused command. Otherwise the widget and IsZoomed would disagree.
    EXPECT_FALSE(WidgetOf(frame.m_hWnd)->isMaximized());
    frame.m_keep = false;
    frame.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_FALSE(IsWindow(frame.m_hWnd));
}

TEST_F(FrameTest, SystemMenuLacksRemovedItemsAndShowsByAltSpaceAndItsMessage)
{
    FrameWnd frame;
    ASSERT_TRUE(frame.Make());
    // FALSE asks for the window's own copy of the menu, which can be changed. TRUE would reset it
    // to the default.
    CMenu* system = frame.GetSystemMenu(FALSE);
    ASSERT_NE(system, nullptr);
    for (UINT removed : {SC_MOVE, SC_SIZE, SC_MAXIMIZE})
        EXPECT_TRUE(system->DeleteMenu(removed, MF_BYCOMMAND));
    Watch({WM_INITMENUPOPUP});
    m_menus.pick = SC_MINIMIZE;
    // Bit 29 of lParam says that Alt was held, which makes this space the system menu key.
    frame.SendMessage(WM_SYSCHAR, ' ', 1 << 29);
    ASSERT_EQ(m_menus.seen.size(), 1u);
    const MenuInfo& shown = m_menus.seen[0];
    EXPECT_TRUE(shown.system);
    EXPECT_EQ(shown.Find(SC_MOVE), nullptr);
    EXPECT_EQ(shown.Find(SC_SIZE), nullptr);
    EXPECT_EQ(shown.Find(SC_MAXIMIZE), nullptr);
    ASSERT_NE(shown.Find(SC_CLOSE), nullptr);
    ASSERT_NE(shown.Find(SC_RESTORE), nullptr);
    EXPECT_TRUE(shown.Find(SC_RESTORE)->grayed); // neither minimised nor maximised
    ASSERT_EQ(Taken(WM_INITMENUPOPUP).size(), 1u);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(Taken(WM_INITMENUPOPUP)[0].lParam)), 1); // a system menu
    // The picked command need not have run when SendMessage returns, so messages are pumped until
    // the frame is minimised.
    PumpUntil([&] { return frame.IsIconic() != FALSE; });
    EXPECT_TRUE(frame.IsIconic());

    m_menus.pick = 0;
    frame.SendMessage(WM_POPUPSYSTEMMENU, HTCAPTION, MAKELPARAM(60, 45));
    ASSERT_EQ(m_menus.seen.size(), 2u);
    EXPECT_EQ(m_menus.seen[1].point.x, 60);
    // The frame is still minimised from the first pick, so Restore is now available.
    EXPECT_FALSE(m_menus.seen[1].Find(SC_RESTORE)->grayed);
}

TEST_F(FrameTest, AnOwnerSetLaterHasItsPopupOpenOverIt)
{
    FrameWnd frame;
    ASSERT_TRUE(frame.Make());
    LogWnd popup;
    ASSERT_TRUE(popup.MakeTop(10, 10, 50, 50));
    EXPECT_EQ(GetLastActivePopup(frame.m_hWnd), frame.m_hWnd);
    // The call returns the previous owner, and 0 shows that the popup had none.
    EXPECT_EQ(SetWindowLongPtr(popup.m_hWnd, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(frame.m_hWnd)), 0);
    EXPECT_EQ(GetWindowOwner(popup.m_hWnd), frame.m_hWnd);
    EXPECT_EQ(popup.GetTopLevelOwner(), &frame);
    EXPECT_EQ(GetLastActivePopup(frame.m_hWnd), popup.m_hWnd);
    // A disabled popup cannot take activation, so the frame itself is the answer again, as it was
    // before it had a popup.
    popup.EnableWindow(FALSE);
    EXPECT_EQ(GetLastActivePopup(frame.m_hWnd), frame.m_hWnd);
}

TEST_F(FrameTest, LeavingTheApplicationMinimisesAndComingBackRestores)
{
    FrameWnd frame;
    frame.m_followApplication = true;
    ASSERT_TRUE(frame.Make());
    winqt::SendActivateApp(false);
    EXPECT_TRUE(frame.IsIconic());
    // A minimised window still counts as visible, since WS_VISIBLE stays set.
    EXPECT_TRUE(frame.IsWindowVisible());
    winqt::SendActivateApp(true);
    EXPECT_FALSE(frame.IsIconic());
}

TEST_F(FrameTest, HitCodesTurnPressesIntoTheDesktopsMoveAndResize)
{
    struct Case {
        QPoint at;
        LRESULT code;
        UINT command; // 0: a client press
    } cases[] = {
        {{150, 10}, HTCAPTION, SC_MOVE},
        {{2, 100}, HTLEFT, SC_SIZE | WMSZ_LEFT},
        {{297, 197}, HTBOTTOMRIGHT, SC_SIZE | WMSZ_BOTTOMRIGHT},
        {{150, 2}, HTTOP, SC_SIZE | WMSZ_TOP},
        {{150, 100}, HTCLIENT, 0},
    };
    FrameWnd frame;
    ASSERT_TRUE(frame.Make(WS_POPUP));
    // A listed point must match exactly, and everything else is client area. The table is captured
    // by reference and was declared before the frame, so it outlives the handler.
    frame.m_hitCodes = [&](CPoint p) -> LRESULT {
        for (const Case& c : cases)
            if (c.at == QPoint(p.x, p.y))
                return c.code;
        return HTCLIENT;
    };
    Watch({WM_NCLBUTTONDOWN, WM_LBUTTONDOWN});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The last drag is shared state, so a leftover from the previous row would let a press
        // that starts nothing pass.
        winqt::LastSystemDrag() = {};
        LogWnd::Log().clear();
        QTest::mousePress(WidgetOf(frame.m_hWnd), Qt::LeftButton, Qt::NoModifier, c.at);
        QTest::mouseRelease(WidgetOf(frame.m_hWnd), Qt::LeftButton, Qt::NoModifier, c.at);
        // A move carries 2, the value of HTCAPTION, in its low bits: 0xF010 | 2 is 0xF012. A size
        // carries its edge, so the left one gives 0xF001. A client press leaves the 0 set above.
        EXPECT_EQ(winqt::LastSystemDrag().command & 0xFFFF, c.command == SC_MOVE ? (SC_MOVE | 2) : c.command);
        EXPECT_EQ(Taken(WM_LBUTTONDOWN).size(), c.command == 0 ? 1u : 0u);
        if (c.code == HTLEFT) {
            EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
        }
        if (c.command != 0) {
            ASSERT_EQ(Taken(WM_NCLBUTTONDOWN).size(), 1u);
            EXPECT_EQ(Taken(WM_NCLBUTTONDOWN)[0].wParam, static_cast<WPARAM>(c.code));
        }
    }
    // Sizing is not started for a maximised frame.
    frame.ShowWindow(SW_MAXIMIZE);
    winqt::LastSystemDrag() = {};
    frame.SendMessage(WM_SYSCOMMAND, SC_SIZE | WMSZ_LEFT);
    EXPECT_EQ(winqt::LastSystemDrag().command, 0u);
}

} // namespace
