// The pane manager against fake panes: which pane stands in which slot per mode and page
// direction, the remembered mode and Back, and the panel mask of each mode.
#include "reader/ViewChangeManager.h"

#include "platform/window/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pane manager is driven with real CWnd objects that have no windows behind them, and judged
// by the trace it leaves on a fake host. Calls that hide, place, move, raise or post to a pane
// become strings such as "place 4", the number being the pane's index in the array the host was
// given. The host's answers are plain fields that a test sets before the mode change that reads
// them. A manager needs Init and its SetPane calls before any mode change, and tests empty the
// trace between steps so that an expectation sees one step's calls.
class FakeHost : public IViewChangeHost {
public:
    void HidePane(CWnd* pane) override { Note("hide", pane); }
    void PlacePane(CWnd* pane, const RECT& rect) override
    {
        // The trace names the pane but not its rectangle, so the rectangles are kept in a list of
        // their own, in order of placing.
        Note("place", pane);
        placedAt.push_back(rect);
    }
    void MovePane(CWnd* pane, const RECT&) override { Note("move", pane); }
    void RaisePane(CWnd* pane) override { Note("raise", pane); }
    void PostToPane(CWnd* pane, UINT message, WPARAM wParam, LPARAM) override
    {
        // The message number and wParam are kept for comparison; lParam is dropped.
        Note("post", pane);
        posted.push_back({message, static_cast<UINT>(wParam)});
    }
    DWORD GetPaneMask(CWnd*) override { return paneMask; }
    void SaveLastPosition() override { calls.push_back("save"); }
    void ResetActiveControllerToStart() override { calls.push_back("reset"); }
    void SetSlider(DWORD position, DWORD last) override
    {
        calls.push_back("slider " + std::to_string(position) + "/" + std::to_string(last));
    }
    BOOL HasActiveController() override { return hasController; }
    BOOL IsActiveControllerPopup() override { return popup; }
    BOOL DismissActiveTransient() override { return transient; }
    BOOL HasSeveralPages() override { return severalPages; }
    BOOL HasMemos() override { return memos; }
    void EnableScrapButton(BOOL on) override { scrapEnabled = on; }
    DWORD GetPanelButtonMask() override { return panelMask; }
    void SetPanelButtonMask(DWORD mask) override { panelMask = mask; }

    void Note(const char* what, CWnd* pane)
    {
        // Panes are told apart by address and ids start at 1. A window outside the array, such as
        // a separate zoom pane, leaves no entry, and neither does any pane while the array pointer
        // is null.
        for (int id = 1; id < PANE_COUNT; ++id)
            if (panes != nullptr && &panes[id] == pane)
                calls.push_back(std::string(what) + " " + std::to_string(id));
    }

    // Borrowed from the fixture; it must point to PANE_COUNT elements, since Note indexes up to
    // the last id.
    CWnd* panes = nullptr;
    std::vector<std::string> calls;
    std::vector<RECT> placedAt;
    std::vector<std::pair<UINT, UINT>> posted;
    // Bits 0 to 14 set, so by default the pane holds back none of them and a cleared bit comes
    // from the manager.
    DWORD paneMask = 0x7FFF;
    // Both input and output: the manager reads the panel's present mask here and writes the new
    // one back.
    DWORD panelMask = 0x7FFF;
    BOOL hasController = TRUE;
    BOOL popup = FALSE;
    BOOL transient = FALSE;
    BOOL severalPages = TRUE;
    BOOL memos = TRUE;
    BOOL scrapEnabled = FALSE;
};

class ViewChangeManagerTest : public testing::Test {
protected:
    // Takes the manager as an argument so that a test can run a fresh one against the fixture's
    // panes. The host is shared, so the calls of two managers end up in one trace.
    void Start(CViewChangeManager& manager, BOOL leftToRight)
    {
        m_host.panes = m_panes;
        manager.Init(leftToRight, m_rects, &m_host);
        for (int id = 1; id < PANE_COUNT; ++id)
            manager.SetPane(id, &m_panes[id]);
    }
    void Start(BOOL leftToRight) { Start(m_manager, leftToRight); }
    std::vector<std::string> TakeCalls()
    {
        // The swap hands over the trace and leaves the host's list empty for the next step.
        std::vector<std::string> calls;
        calls.swap(m_host.calls);
        return calls;
    }

    CWnd m_panes[PANE_COUNT];
    // Slot 0 is the right-hand rectangle, from x 700, and slot 1 the left-hand one, from x 90.
    // Both are 600 by 800, so the left edge tells which slot a pane was placed in.
    RECT m_rects[2] = {{700, 10, 1300, 810}, {90, 10, 690, 810}};
    FakeHost m_host;
    CViewChangeManager m_manager;
};

TEST_F(ViewChangeManagerTest, ModesPutTheirPanesInTheSlots)
{
    struct Case {
        const char* what;
        BOOL leftToRight;
        // Entered in this order; the last one is the mode the manager must report.
        std::vector<int> modes;
        int slot0, slot1, active;
    };
    // A list opened from the pages replaces one page and keeps the other. Right to left, mode 2
    // gives right page and left page, then mode 3 puts the contents in slot 0 beside the left
    // page; left to right, the contents take slot 1 beside the right page. From the cover the list
    // takes slot 0 in both rows, although their directions differ, and the information pane stays.
    const Case cases[] = {
        {"cover", FALSE, {1}, PANE_COVER, PANE_INFORMATION, 0},
        {"pages", FALSE, {2}, PANE_RIGHT_PAGE, PANE_LEFT_PAGE, 1},
        {"contents from the cover", FALSE, {1, 3}, PANE_CONTENTS, PANE_INFORMATION, 0},
        {"memos from the cover, left to right", TRUE, {1, 4}, PANE_MEMOS, PANE_INFORMATION, 0},
        {"contents from the pages, right to left", FALSE, {2, 3}, PANE_CONTENTS, PANE_LEFT_PAGE, 0},
        {"contents from the pages, left to right", TRUE, {2, 3}, PANE_RIGHT_PAGE, PANE_CONTENTS, 1},
        {"memos from the pages, right to left", FALSE, {2, 4}, PANE_MEMOS, PANE_LEFT_PAGE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager for each row, since slots and remembered mode from the row before would
        // change where a list goes.
        CViewChangeManager manager;
        Start(manager, c.leftToRight);
        for (int mode : c.modes)
            ASSERT_TRUE(manager.ChangeMode(mode, FALSE));
        EXPECT_EQ(manager.GetSlotPane(0), c.slot0);
        EXPECT_EQ(manager.GetSlotPane(1), c.slot1);
        EXPECT_EQ(manager.GetSlotWindow(0), &m_panes[c.slot0]);
        // The active column is a slot index, not a pane id, and is turned into the pane expected
        // in that slot.
        EXPECT_EQ(manager.GetActivePane(), &m_panes[c.active == 0 ? c.slot0 : c.slot1]);
        EXPECT_EQ(manager.GetMode(), c.modes.back());
    }
}

TEST_F(ViewChangeManagerTest, ShowPaneHidesTheOldPaneAndPlacesTheNewOneOnceInItsSlot)
{
    Start(FALSE);
    ASSERT_TRUE(m_manager.ChangeMode(VIEW_MODE_COVER, FALSE));
    // No "hide" appears because both slots were still empty. The cover, pane 4, goes to slot 0 and
    // the information pane, 3, to slot 1, and the slider is set after them.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"place 4", "place 3", "slider 0/100"}));
    ASSERT_EQ(m_host.placedAt.size(), 2u);
    EXPECT_EQ(m_host.placedAt[0].left, m_rects[0].left);
    EXPECT_EQ(m_host.placedAt[1].left, m_rects[1].left);

    // Asking for the pane already in the slot succeeds without a host call, so nothing is hidden
    // and shown again.
    EXPECT_TRUE(m_manager.ShowPane(0, PANE_COVER));
    EXPECT_TRUE(TakeCalls().empty());

    EXPECT_TRUE(m_manager.ShowPane(SLOT_FIRST_PAGE, PANE_CONTENTS));
    // The old pane is hidden before the new one is placed, so the two never share the rectangle.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"hide 4", "place 5"}));

    // A pane that does not exist leaves the slot as it was.
    m_manager.SetPane(PANE_MEMOS, nullptr);
    // The missing pane is noticed before anything is hidden; otherwise the slot would be left
    // blank.
    EXPECT_FALSE(m_manager.ShowPane(0, PANE_MEMOS));
    EXPECT_EQ(m_manager.GetSlotPane(0), PANE_CONTENTS);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(m_manager.ChangeMode(VIEW_MODE_MEMOS, FALSE));
    // Still the cover, although slot 0 now shows the contents: ShowPane changes a slot and not the
    // mode, and the refused mode change altered neither.
    EXPECT_EQ(m_manager.GetMode(), VIEW_MODE_COVER);
    // A number that is no mode is refused.
    EXPECT_FALSE(m_manager.ChangeMode(7, FALSE));
}

TEST_F(ViewChangeManagerTest, BackReturnsToTheRememberedModeOrGoesThroughTheHistory)
{
    Start(FALSE);
    // The pages with no remembered mode: Back goes to the active page pane's history.
    ASSERT_TRUE(m_manager.ChangeMode(VIEW_MODE_PAGES, TRUE));
    // TRUE as the second argument of ChangeMode forgets where the manager came from, so there is
    // no mode to return to.
    EXPECT_EQ(m_manager.GetPreviousMode(), VIEW_MODE_NONE);
    TakeCalls();
    EXPECT_TRUE(m_manager.GoBack());
    // Pane 2 is the left page, which is in slot 1, the active slot of the page mode right to left.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"post 2"});
    ASSERT_EQ(m_host.posted.size(), 1u);
    EXPECT_EQ(m_host.posted[0], (std::pair<UINT, UINT>{WM_COMMAND, 2009u}));

    // Something transient is dismissed first, and that is all.
    m_host.transient = TRUE;
    EXPECT_TRUE(m_manager.GoBack());
    EXPECT_TRUE(TakeCalls().empty());
    m_host.transient = FALSE;

    // The pages after the cover: Back returns to the cover, storing the reading position.
    CViewChangeManager fromCover;
    // The second manager reports to the same host, while m_manager stays in the page mode for the
    // last check of this test.
    Start(fromCover, FALSE);
    ASSERT_TRUE(fromCover.ChangeMode(VIEW_MODE_COVER, FALSE));
    // FALSE keeps the mode being left, here the cover, as the one Back returns to.
    ASSERT_TRUE(fromCover.ChangeMode(VIEW_MODE_PAGES, FALSE));
    EXPECT_TRUE(fromCover.ArePagesShown());
    EXPECT_EQ(fromCover.GetPreviousMode(), VIEW_MODE_COVER);
    TakeCalls();
    EXPECT_TRUE(fromCover.GoBack());
    // The position is saved before the controller is reset, and both come before the panes change.
    // Then slot 0 swaps pane 1 for 4, slot 1 swaps 2 for 3, and the slider returns to the start.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"save", "reset", "hide 1", "place 4", "hide 2", "place 3", "slider 0/100"}));
    EXPECT_FALSE(fromCover.ArePagesShown());
    EXPECT_EQ(fromCover.GetMode(), VIEW_MODE_COVER);
    // Going back uses up the remembered mode, so a second Back on the cover has nowhere to go and
    // returns FALSE.
    EXPECT_EQ(fromCover.GetPreviousMode(), VIEW_MODE_NONE);
    EXPECT_FALSE(fromCover.GoBack());

    // A list without a remembered mode goes back to the pages, or to the cover before any pages.
    ASSERT_TRUE(fromCover.ChangeMode(VIEW_MODE_CONTENTS, TRUE));
    // This manager did show pages earlier, but its return to the cover cleared that state, so the
    // list closes to the cover.
    EXPECT_TRUE(fromCover.GoBack());
    EXPECT_EQ(fromCover.GetMode(), VIEW_MODE_COVER);
    // m_manager has been in the page mode since the start of the test, so the same step leads to
    // the pages here.
    ASSERT_TRUE(m_manager.ChangeMode(VIEW_MODE_MEMOS, TRUE));
    EXPECT_TRUE(m_manager.GoBack());
    EXPECT_EQ(m_manager.GetMode(), VIEW_MODE_PAGES);
}

TEST_F(ViewChangeManagerTest, ClosingAListReturnsToThePagesOnceTheyWereShown)
{
    Start(FALSE);
    ASSERT_TRUE(m_manager.ChangeMode(VIEW_MODE_COVER, FALSE));
    ASSERT_TRUE(m_manager.ChangeMode(VIEW_MODE_CONTENTS, FALSE));
    // No pages have been shown yet, so the list gives way to the cover it was opened over.
    EXPECT_TRUE(m_manager.CloseList());
    EXPECT_EQ(m_manager.GetMode(), VIEW_MODE_COVER);
    ASSERT_TRUE(m_manager.ChangeMode(VIEW_MODE_PAGES, FALSE));
    ASSERT_TRUE(m_manager.ChangeMode(VIEW_MODE_MEMOS, FALSE));
    // Stays TRUE while the memos cover one of the pages: it tells that the pages are open behind
    // the list, not that both are visible.
    EXPECT_TRUE(m_manager.ArePagesShown());
    EXPECT_TRUE(m_manager.CloseList());
    EXPECT_EQ(m_manager.GetMode(), VIEW_MODE_PAGES);
    // The memos had taken slot 0, so closing them must bring the right page back there.
    EXPECT_EQ(m_manager.GetSlotPane(0), PANE_RIGHT_PAGE);
}

TEST_F(ViewChangeManagerTest, PanelMaskFollowsModePaneAndController)
{
    struct Case {
        const char* what;
        BOOL leftToRight;
        std::vector<int> modes;
        BOOL forget;
        // The starting point of the result. A list takes its own button away: contents from the
        // cover turn 0x0207 into 0x0403, losing 0x0200 and the back bit 0x0004 and gaining the
        // memo bit 0x0400; memos from the pages turn 0x0607 into 0x0207.
        DWORD paneMask;
        // Without a controller the slider bit 0x2000 goes even if the pane offers it, 0x7FFF
        // giving 0x5FFF. A pop-up loses 0x0900 as well, giving 0x56FF.
        BOOL controller, popup, severalPages, memos;
        // Bit 0x8000 belongs to the panel and survives the update: 0x2D07 becomes 0xAD07 when it
        // was set before.
        DWORD panelBefore;
        DWORD expected;
    };
    // In the first row the pane offers 0x0003 and the page mode adds 0x0004, 0x0100, 0x0400,
    // 0x0800 and 0x2000, which makes 0x2D07. With one page and no memos, 0x3003 loses 0x2000,
    // gains 0x0904 and does not get 0x0400, which makes 0x1907.
    const Case cases[] = {
        {"pages: zoom, memo, back, slider", FALSE, {2}, TRUE, 0x0003, TRUE, FALSE, TRUE, TRUE, 0, 0x2D07},
        {"pages of one page: no slider", FALSE, {2}, TRUE, 0x3003, TRUE, FALSE, FALSE, FALSE, 0, 0x1907},
        {"pages without a controller", FALSE, {2}, TRUE, 0x7FFF, FALSE, FALSE, TRUE, TRUE, 0, 0x5FFF},
        {"a pop-up window's pages", FALSE, {2}, TRUE, 0x7FFF, TRUE, TRUE, TRUE, TRUE, 0, 0x56FF},
        {"compact bit kept from the panel", FALSE, {2}, TRUE, 0x0003, TRUE, FALSE, TRUE, TRUE, 0x8000, 0xAD07},
        {"contents from the cover: no back", FALSE, {1, 3}, FALSE, 0x0207, TRUE, FALSE, TRUE, TRUE, 0, 0x0403},
        {"memos from the pages, right to left", FALSE, {2, 4}, FALSE, 0x0607, TRUE, FALSE, TRUE, TRUE, 0, 0x0207},
        {"memos from the pages, left to right", TRUE, {2, 4}, FALSE, 0x0607, TRUE, FALSE, TRUE, TRUE, 0, 0x0207},
        {"contents from the pages, left to right", TRUE, {2, 3}, FALSE, 0x0203, TRUE, FALSE, TRUE, FALSE, 0, 0x0007},
        {"cover without memos", FALSE, {1}, TRUE, 0x4401, TRUE, FALSE, TRUE, FALSE, 0, 0x4001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CViewChangeManager manager;
        CWnd panes[PANE_COUNT];
        // A host for each row, so that the mask written for one row is not read as the panel's
        // present mask in the next.
        FakeHost host;
        host.paneMask = c.paneMask;
        host.hasController = c.controller;
        host.popup = c.popup;
        host.severalPages = c.severalPages;
        host.memos = c.memos;
        host.panelMask = c.panelBefore;
        manager.Init(c.leftToRight, m_rects, &host);
        for (int id = 1; id < PANE_COUNT; ++id)
            manager.SetPane(id, &panes[id]);
        for (int mode : c.modes)
            ASSERT_TRUE(manager.ChangeMode(mode, c.forget));
        // ChangeMode has already written the mask by itself; UpdatePanelMask has not been called
        // yet.
        EXPECT_EQ(host.panelMask, c.expected) << std::hex << host.panelMask;
        EXPECT_EQ(host.scrapEnabled, c.modes.back() == VIEW_MODE_PAGES);
        // The same mask again for the unchanged mode.
        host.panelMask = c.panelBefore;
        // The mask was put back to its old value first, so an update skipped because the mode is
        // unchanged would show up here.
        manager.UpdatePanelMask();
        EXPECT_EQ(host.panelMask, c.expected) << std::hex << host.panelMask;
    }
}

TEST_F(ViewChangeManagerTest, PagePanesSwapInPlaceInPageModeOnly)
{
    Start(TRUE);
    CWnd zoomA, zoomB;
    ASSERT_TRUE(m_manager.ChangeMode(VIEW_MODE_PAGES, TRUE));
    // The first argument becomes the right page pane and the second the left one. In the page mode
    // the slots follow at once, without another mode change.
    m_manager.SetPagePanes(&zoomB, &zoomA);
    EXPECT_EQ(m_manager.GetSlotWindow(0), &zoomB);
    EXPECT_EQ(m_manager.GetSlotWindow(1), &zoomA);
    EXPECT_EQ(m_manager.GetPane(PANE_RIGHT_PAGE), &zoomB);

    // The array's own panes go back in, because the host cannot name zoomA and zoomB and their
    // moves would leave no trace.
    m_manager.SetPagePanes(&m_panes[1], &m_panes[2]);
    TakeCalls();
    m_manager.RepositionPanes();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"move 1", "move 2"}));

    ASSERT_TRUE(m_manager.ChangeMode(VIEW_MODE_CONTENTS, FALSE));
    m_manager.SetPagePanes(&zoomB, &zoomA);
    // Slot 0 still shows a page beside the contents, yet it keeps its old window: outside the page
    // mode the swap does not reach the slots.
    EXPECT_EQ(m_manager.GetSlotWindow(0), &m_panes[1]);
    EXPECT_EQ(m_manager.GetSlotWindow(1), &m_panes[PANE_CONTENTS]);
}

} // namespace
