// The control panel in a test frame with a recording owner: commands reach the dispatcher, the
// page button's halves turn pages, keys go to the view, the Enter button marks its keys, compact
// mode leaves one button, and the slider's release shows its position.
#include "reader/ViewCtrlDlg.h"

#include "ReaderWindowTest.h"
#include "reader/ViewCtrlLayout.h"

namespace {

// The panel runs as a real window over a view that records key messages, with an owner that
// records dispatched commands and slider positions. A test sends or posts input to a child
// control, pumps the message loop until the result can have arrived, and compares the records.
// SetUp makes the view before the panel, and TearDown destroys the panel's window while the view
// still exists. The owner acts on nothing, so a state such as compact mode changes only when a
// test sets it.
class RecordingViewOwner : public IViewCtrlOwner {
public:
    explicit RecordingViewOwner(CWnd* view) : m_view(view) {}
    BOOL DispatchCommand(MSG* msg) override
    {
        // Copied by value, so the record stays valid after the dispatcher's message is gone.
        commands.push_back(*msg);
        return TRUE;
    }
    BOOL GoToPosition(DWORD value, DWORD maximum, BOOL fromSlider) override
    {
        positions.push_back({value, maximum, static_cast<DWORD>(fromSlider)});
        return TRUE;
    }
    CWnd* GetViewWindow() override { return m_view; }
    std::vector<UINT> CommandIds() const
    {
        std::vector<UINT> ids;
        // The low word of wParam holds the control's id; the high word of a WM_COMMAND carries the
        // notification code.
        for (const MSG& m : commands)
            ids.push_back(LOWORD(static_cast<DWORD>(m.wParam)));
        return ids;
    }

    std::vector<MSG> commands;
    std::vector<std::array<DWORD, 3>> positions;

private:
    CWnd* m_view;
};

class ViewCtrlDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_view.Make(900, 120));
        ASSERT_TRUE(m_panel.Create());
        // Moves and shows the panel; the zero width and height are ignored because of SWP_NOSIZE.
        m_panel.SetWindowPos(nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        PumpFor(20);
    }
    void TearDown() override { m_panel.DestroyWindow(); }

    CWnd* Control(UINT id) { return m_panel.GetDlgItem(static_cast<int>(id)); }

    RecordingOwner m_view{{WM_KEYDOWN, WM_KEYUP}};
    // The declaration order matters: the owner takes the view's address and the panel takes both,
    // and destruction runs the other way round, panel first.
    RecordingViewOwner m_owner{&m_view};
    CViewCtrlDlg m_panel{&m_owner, &m_view};
};

TEST_F(ViewCtrlDlgTest, EachButtonReachesTheDispatcherWithItsIdAndTheView)
{
    for (const SPanelButton& b : ViewCtrlLayout::kButtons) {
        SCOPED_TRACE(b.id);
        m_owner.commands.clear();
        ASSERT_TRUE(DialogClick(m_panel, b.id));
        PumpFor(5);
        ASSERT_EQ(m_owner.CommandIds(), std::vector<UINT>{b.id});
        EXPECT_EQ(m_owner.commands[0].message, WM_COMMAND);
        // The command names the view's window, not the panel or the button that was clicked.
        EXPECT_EQ(m_owner.commands[0].hwnd, m_view.m_hWnd);
        CRect rect;
        Control(b.id)->GetWindowRect(&rect);
        // GetWindowRect answers in screen coordinates, while the layout counts from the panel's
        // client corner.
        m_panel.ScreenToClient(&rect);
        EXPECT_EQ(rect.left, b.x);
        EXPECT_EQ(rect.top, b.y);
    }
}

TEST_F(ViewCtrlDlgTest, PageButtonHalvesTurnThePages)
{
    CWnd* page = Control(IDC_PANEL_PAGE_BUTTON);
    ASSERT_NE(page, nullptr);
    // At y 50 the halves meet between x 20 and x 39, since 39 already turns right. The point 40,
    // 10 lies on neither half and must give no command.
    struct Case {
        int x, y;
        std::vector<UINT> ids;
    } cases[] = {{60, 50, {ID_PAGE_RIGHT}}, {20, 50, {ID_PAGE_LEFT}}, {39, 50, {ID_PAGE_RIGHT}}, {40, 10, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        m_owner.commands.clear();
        // The release alone turns the page; no button-down message comes before it.
        page->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
        PumpFor(10);
        EXPECT_EQ(m_owner.CommandIds(), c.ids);
    }
}

TEST_F(ViewCtrlDlgTest, KeysTypedOnAPanelButtonReachTheViewNotTheButton)
{
    CWnd* toc = Control(ID_SHOW_TOC);
    toc->SetFocus();
    // Posted rather than sent: a sent message goes straight to the button's window procedure and
    // bypasses the message loop, where keys can be redirected. The lParam holds repeat count 1 and
    // scan code 0x39, and must arrive unchanged.
    toc->PostMessage(WM_KEYDOWN, VK_SPACE, 0x00390001);
    toc->PostMessage(WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001u));
    toc->PostMessage(WM_KEYDOWN, 'A', 0x001E0001);
    PumpUntil([&] { return m_view.Taken(WM_KEYDOWN).size() == 2; }, 500);
    std::vector<RecordedMessage> downs = m_view.Taken(WM_KEYDOWN);
    // Stops the test here if a key is missing, before the list is indexed.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].wParam, VK_SPACE);
    EXPECT_EQ(downs[0].lParam, 0x00390001);
    EXPECT_EQ(downs[1].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(m_view.Taken(WM_KEYUP).size(), 1u);
    EXPECT_TRUE(m_owner.commands.empty()) << "the space bar did not click the button";
}

TEST_F(ViewCtrlDlgTest, EnterButtonSendsItsMarkedKeyDownAndKeyUp)
{
    CWnd* enter = Control(ID_VIEW_DECIDE);
    enter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    enter->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The key up is the second of the pair, so once it is there the key down has arrived too.
    PumpUntil([&] { return !m_view.Taken(WM_KEYUP).empty(); }, 500);
    std::vector<RecordedMessage> downs = m_view.Taken(WM_KEYDOWN);
    std::vector<RecordedMessage> ups = m_view.Taken(WM_KEYUP);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].wParam, VK_RETURN);
    // The mark is the 0x20 in the scan code byte; the key up has zero there, with bits 30 and 31
    // set as for a released key.
    EXPECT_EQ(downs[0].lParam, 0x00200001);
    EXPECT_EQ(ups[0].wParam, VK_RETURN);
    EXPECT_EQ(static_cast<DWORD>(ups[0].lParam), 0xC0000001u);
}

TEST_F(ViewCtrlDlgTest, MaskEnablesTheButtonsAndALockHoldsAgainstUpdates)
{
    m_panel.SetButtonMask(0x4003);
    EXPECT_TRUE(Control(IDC_PANEL_PAGE_BUTTON)->IsWindowEnabled());
    EXPECT_TRUE(Control(ID_CLOSE_BOOK)->IsWindowEnabled());
    // Relies on the ids from ID_BACK to ID_FIND_TEXT being consecutive.
    for (UINT id = ID_BACK; id <= ID_FIND_TEXT; ++id)
        EXPECT_FALSE(Control(id)->IsWindowEnabled()) << id;
    EXPECT_FALSE(m_panel.Slider().IsWindowEnabled());
    // The compact button stays usable although bit 0x8000 is not in the mask.
    EXPECT_TRUE(Control(ID_PANEL_COMPACT)->IsWindowEnabled());

    // Pushing a mask locks the panel to it until kRestorePanelMask is pushed.
    m_panel.PushButtonMask(0);
    m_panel.SetButtonMask(kFullPanelMask); // a pane's update during the lock
    EXPECT_FALSE(Control(ID_CLOSE_BOOK)->IsWindowEnabled());
    m_panel.PushButtonMask(kRestorePanelMask);
    EXPECT_TRUE(Control(ID_SHOW_TOC)->IsWindowEnabled());
    // The slider was disabled under 0x4003 before the lock, so what comes back is the full mask
    // set during the lock: such an update is held back, not lost.
    EXPECT_TRUE(m_panel.Slider().IsWindowEnabled());
}

TEST_F(ViewCtrlDlgTest, CompactModeLeavesOnlyItsButton)
{
    m_panel.SetCompact(TRUE);
    CRect client;
    m_panel.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 187);
    EXPECT_EQ(client.Height(), 30);
    for (HWND child = GetWindow(m_panel, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT r;
        GetWindowRect(child, &r);
        POINT topLeft{r.left, r.top};
        ScreenToClient(m_panel, &topLeft);
        // Other controls may keep their visible style as long as they lie beyond the shrunken
        // client area, where they are clipped, so only corners inside it count.
        const bool inside = topLeft.x < client.right && topLeft.y < client.bottom;
        EXPECT_TRUE(!inside || GetDlgCtrlID(child) == static_cast<int>(ID_PANEL_COMPACT)) << GetDlgCtrlID(child);
    }
    CRect toggle;
    Control(ID_PANEL_COMPACT)->GetClientRect(&toggle);
    EXPECT_EQ(toggle.Width(), 187);
    SavePicture(m_view, "panel-compact");
    ASSERT_TRUE(DialogClick(m_panel, ID_PANEL_COMPACT));
    PumpFor(5);
    EXPECT_EQ(m_owner.CommandIds(), std::vector<UINT>{ID_PANEL_COMPACT});

    m_panel.SetCompact(FALSE);
    m_panel.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 877);
    EXPECT_TRUE(Control(ID_SHOW_TOC)->IsWindowVisible());
}

TEST_F(ViewCtrlDlgTest, SliderReleaseShowsItsPosition)
{
    m_panel.SetSlider(30, 100);
    EXPECT_EQ(m_panel.Slider().GetPos(), 30);
    CSliderThumb& knob = m_panel.Slider().Thumb();
    knob.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(15, 10));
    // Moving the knob 38 pixels takes the slider from 30 to 40, about 3.8 pixels for each of its
    // 100 steps.
    knob.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(15 + 38, 10));
    knob.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(15 + 38, 10));
    // One report for the whole drag: the two moves reported nothing and the release did.
    ASSERT_EQ(m_owner.positions.size(), 1u);
    EXPECT_EQ(m_owner.positions[0][0], 40u);
    EXPECT_EQ(m_owner.positions[0][1], 100u);
    EXPECT_EQ(m_owner.positions[0][2], 1u);
}

TEST_F(ViewCtrlDlgTest, PanelPictures)
{
    // Nothing is asserted here; the pictures show both page directions for checking by eye.
    for (BOOL ltr : {TRUE, FALSE}) {
        m_panel.SetLeftToRight(ltr);
        m_panel.SetSlider(40, 100);
        m_panel.SetButtonMask(0x6607); // no link, zoom or Enter buttons
        PumpFor(30);
        SavePicture(m_view, ltr ? "panel-ltr" : "panel-rtl");
    }
}

} // namespace
