// The reader's input rules without windows: the stale-command filter over message times, the
// immediate and filtered commands over a recording set of actions, the keys and the context menu's
// item states.
#include "reader/ReaderCommands.h"
#include "reader/ScrapButtonState.h"

#include "reader/ReaderPaneCommands.h"
#include "reader/ViewChangeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingActions : public IReaderCommandActions {
public:
    void ShowTableOfContents() override { done.push_back("toc"); }
    void ShowMemoList() override { done.push_back("memos"); }
    void RegisterBookmark() override { done.push_back("add memo"); }
    void OpenSearch() override { done.push_back("search"); }
    BOOL ArePagesShown() override { return pagesShown; }
    void TouchLastRead() override { done.push_back("touch"); }
    void SaveReaderSettings() override { done.push_back("settings"); }
    void PostCloseToFrame() override { done.push_back("close"); }
    void FlipCompactPanel() override { done.push_back("compact"); }
    void CloseList() override { done.push_back("close list"); }
    void GoBack() override { done.push_back("back"); }
    BOOL IsZoomMode() const override { return zoomMode; }
    void ToggleZoomMode() override
    {
        zoomMode = !zoomMode;
        done.push_back("zoom");
    }
    void FlipWaitSign() override { done.push_back("wait sign"); }
    void FlipFullScreen() override { done.push_back("full screen"); }
    void FlipAntialiasing() override { done.push_back("antialias"); }
    void FlipSimilarResize() override { done.push_back("similar"); }
    void PostToActivePane(const MSG& msg) override { done.push_back("pane " + std::to_string(msg.wParam)); }
    void ScrapPagePicture(BOOL right) override { done.push_back(right ? "scrap right" : "scrap left"); }
    void ClickScrapButton() override { done.push_back("scrap button"); }
    BOOL IsQuotationMode() override { return quotation; }
    void SetQuotationMode(BOOL on) override
    {
        quotation = on;
        done.push_back(on ? "quotation on" : "quotation off");
    }

    BOOL pagesShown = FALSE;
    BOOL zoomMode = FALSE;
    BOOL quotation = FALSE;
    std::vector<std::string> done;
};

MSG Command(UINT id, DWORD time) { return MSG{nullptr, WM_COMMAND, id, 0, time, POINT{}}; }

TEST(ReaderCommandsTest, TheFilterDropsOnlyStaleQueuedCommandsUntilIdle)
{
    CReaderCommandDispatcher dispatcher;
    RecordingActions actions;
    CStaleCommandFilter& filter = dispatcher.Filter();

    // The first command after idle runs; a gap without a last time does not arm.
    EXPECT_TRUE(dispatcher.Dispatch(Command(ID_PAGE_RIGHT, 1000), actions));
    EXPECT_FALSE(filter.IsArmed());
    // A gap of exactly 64 does not arm; one over 64 does.
    EXPECT_TRUE(dispatcher.Dispatch(Command(ID_PAGE_RIGHT, 1064), actions));
    EXPECT_FALSE(filter.IsArmed());
    EXPECT_TRUE(dispatcher.Dispatch(Command(ID_PAGE_RIGHT, 1200), actions));
    EXPECT_TRUE(filter.IsArmed());
    // While armed: 63 after the last passes, 64 after it is dropped and leaves the filter as it was.
    EXPECT_TRUE(dispatcher.Dispatch(Command(ID_PAGE_RIGHT, 1263), actions));
    EXPECT_FALSE(dispatcher.Dispatch(Command(ID_PAGE_RIGHT, 1327), actions));
    EXPECT_EQ(filter.GetLastTime(), 1263u);
    EXPECT_EQ(actions.done.size(), 4u);
    // Immediate commands pass while armed and leave the filter alone.
    EXPECT_TRUE(dispatcher.Dispatch(Command(ID_SHOW_TOC, 5000), actions));
    EXPECT_TRUE(filter.IsArmed());
    EXPECT_EQ(filter.GetLastTime(), 1263u);
    // The idle step disarms and clears the time: the next command runs whatever its time.
    filter.Reset();
    EXPECT_FALSE(filter.IsArmed());
    EXPECT_EQ(filter.GetLastTime(), 0u);
    EXPECT_TRUE(dispatcher.Dispatch(Command(ID_PAGE_LEFT, 90000), actions));
    EXPECT_FALSE(filter.IsArmed());

    // Across the wrap of the millisecond counter the differences stay small.
    CStaleCommandFilter wrap;
    wrap.Carried(0xFFFFFF00u);
    wrap.Carried(0x00000010u); // 0x110 later: armed
    EXPECT_TRUE(wrap.IsArmed());
    EXPECT_TRUE(wrap.Admits(0x00000040u));
    EXPECT_FALSE(wrap.Admits(0x00000050u));
    // A time before the last is a huge difference: stale.
    EXPECT_FALSE(wrap.Admits(0x0000000Fu));
}

TEST(ReaderCommandsTest, ImmediateAndFilteredCommandsReachTheirActions)
{
    struct Case {
        UINT id;
        std::vector<std::string> done;
        BOOL immediate;
    };
    const Case cases[] = {
        {IDC_PANEL_PAGE_BUTTON, {}, TRUE},
        {ID_SHOW_TOC, {"toc"}, TRUE},
        {ID_SHOW_MEMOS, {"memos"}, TRUE},
        {ID_ADD_MEMO, {"add memo"}, TRUE},
        {ID_FIND_TEXT, {"search"}, TRUE},
        {ID_CLOSE_BOOK, {"settings", "close"}, TRUE},
        {ID_PANEL_COMPACT, {"compact"}, TRUE},
        {ID_PANEL_NORMAL, {"compact"}, TRUE},
        {ID_CLOSE_LIST, {"close list"}, TRUE},
        {ID_SCRAP_RIGHT_PAGE, {"scrap right"}, TRUE},
        {ID_SCRAP_LEFT_PAGE, {"scrap left"}, TRUE},
        {ID_SCRAP, {"scrap button"}, TRUE},
        {ID_QUOTATION, {"quotation on"}, TRUE},
        {ID_QUOTATION_END, {"quotation off"}, TRUE},
        {ID_BACK, {"back"}, FALSE},
        {ID_ZOOM_MODE, {"zoom"}, FALSE},
        {ID_DISPLAY_ZOOMED, {"zoom"}, FALSE},
        {ID_DISPLAY_NORMAL, {}, FALSE},
        {ID_WAITSIGN_SHOW, {"wait sign"}, FALSE},
        {ID_WAITSIGN_HIDE, {"wait sign"}, FALSE},
        {ID_SCREEN_WINDOW, {"full screen"}, FALSE},
        {ID_SCREEN_FULL, {"full screen"}, FALSE},
        {ID_ANTIALIAS_ON, {"antialias"}, FALSE},
        {ID_ANTIALIAS_OFF, {"antialias"}, FALSE},
        {ID_SIMILAR_RESIZE_ON, {"similar"}, FALSE},
        {ID_SIMILAR_RESIZE_OFF, {"similar"}, FALSE},
        {ID_PAGE_LEFT, {"pane 2007"}, FALSE},
        {ID_ENTER, {"pane 4030"}, FALSE},
        {ID_COVER_CONTINUE, {"pane 2027"}, FALSE},
        {ID_MEMO_OPEN, {"pane 4001"}, FALSE},
        {0x1234, {"pane 4660"}, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CReaderCommandDispatcher dispatcher;
        RecordingActions actions;
        EXPECT_EQ(CReaderCommandDispatcher::IsImmediate(c.id), c.immediate);
        EXPECT_TRUE(dispatcher.Dispatch(Command(c.id, 777), actions));
        EXPECT_EQ(actions.done, c.done);
        EXPECT_EQ(dispatcher.Filter().GetLastTime(), c.immediate ? 0u : 777u);
    }

    // Closing stamps the last-read time only once pages were shown.
    CReaderCommandDispatcher dispatcher;
    RecordingActions actions;
    actions.pagesShown = TRUE;
    dispatcher.Dispatch(Command(ID_CLOSE_BOOK, 1), actions);
    EXPECT_EQ(actions.done, (std::vector<std::string>{"touch", "settings", "close"}));

    // The zoom pair: each of the two only changes what it names.
    actions.done.clear();
    actions.zoomMode = TRUE;
    dispatcher.Dispatch(Command(ID_DISPLAY_ZOOMED, 2), actions);
    dispatcher.Dispatch(Command(ID_DISPLAY_NORMAL, 3), actions);
    EXPECT_EQ(actions.done, (std::vector<std::string>{"zoom"}));
    EXPECT_FALSE(actions.zoomMode);

    // Only WM_COMMAND records are acted on.
    MSG key{nullptr, WM_KEYDOWN, ID_SHOW_TOC, 0, 4, POINT{}};
    actions.done.clear();
    EXPECT_FALSE(dispatcher.Dispatch(key, actions));
    EXPECT_TRUE(actions.done.empty());
}

TEST(ReaderCommandsTest, KeysAndTheSearchShortcut)
{
    EXPECT_EQ(ReaderKeyCommand(VK_TAB, FALSE), ID_NEXT_LINK);
    EXPECT_EQ(ReaderKeyCommand(VK_TAB, TRUE), ID_PREV_LINK);
    EXPECT_EQ(ReaderKeyCommand(VK_RETURN, FALSE), ID_ENTER);
    EXPECT_EQ(ReaderKeyCommand(VK_ESCAPE, FALSE), ID_CLOSE_BOOK);
    EXPECT_EQ(ReaderKeyCommand(VK_LEFT, FALSE), ID_PAGE_LEFT);
    EXPECT_EQ(ReaderKeyCommand(VK_RIGHT, TRUE), ID_PAGE_RIGHT);
    EXPECT_EQ(ReaderKeyCommand(VK_UP, FALSE), 0u);
    EXPECT_EQ(ReaderKeyCommand('F', FALSE), 0u);

    EXPECT_TRUE(ReaderKeyOpensSearch('F', TRUE, FALSE, FALSE, VIEW_MODE_PAGES));
    EXPECT_FALSE(ReaderKeyOpensSearch('F', TRUE, TRUE, FALSE, VIEW_MODE_PAGES)) << "with Shift";
    EXPECT_FALSE(ReaderKeyOpensSearch('F', FALSE, FALSE, FALSE, VIEW_MODE_PAGES)) << "without Ctrl";
    EXPECT_FALSE(ReaderKeyOpensSearch('F', TRUE, FALSE, TRUE, VIEW_MODE_PAGES)) << "under a lock";
    EXPECT_FALSE(ReaderKeyOpensSearch('F', TRUE, FALSE, FALSE, VIEW_MODE_COVER)) << "on the cover";
    EXPECT_FALSE(ReaderKeyOpensSearch('G', TRUE, FALSE, FALSE, VIEW_MODE_PAGES));
}

TEST(ReaderCommandsTest, ContextMenuStatesFollowTheMaskAndTheView)
{
    const auto enabled = [](const SReaderMenuState& state) {
        std::vector<UINT> on;
        for (const SReaderMenuItemState& item : ReaderContextMenuStates(state))
            if (item.enabled)
                on.push_back(item.id);
        return on;
    };
    SReaderMenuState full;
    EXPECT_EQ(enabled(full),
              (std::vector<UINT>{ID_SHOW_TOC, ID_SHOW_MEMOS, ID_ADD_MEMO, ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIND_TEXT,
                                 ID_BACK, ID_CLOSE_BOOK, ID_DISPLAY_ZOOMED, ID_WAITSIGN_HIDE, ID_PANEL_COMPACT,
                                 ID_ANTIALIAS_OFF, ID_SIMILAR_RESIZE_OFF}));
    EXPECT_TRUE(ReaderContextZoomModeEnabled(full.mask));

    // Only Close and the page button in the mask, compact, zoomed, every setting off.
    SReaderMenuState narrow{0x4003 | kCompactPanelBit, TRUE, FALSE, FALSE, FALSE};
    EXPECT_EQ(enabled(narrow), (std::vector<UINT>{ID_CLOSE_BOOK, ID_DISPLAY_NORMAL, ID_WAITSIGN_SHOW, ID_PANEL_NORMAL,
                                                  ID_ANTIALIAS_ON, ID_SIMILAR_RESIZE_ON}));
    EXPECT_FALSE(ReaderContextZoomModeEnabled(narrow.mask));
    // Each mask bit enables its own item alone.
    SReaderMenuState tocOnly{1u << 9, FALSE, TRUE, TRUE, TRUE};
    EXPECT_EQ(enabled(tocOnly).front(), ID_SHOW_TOC);
    EXPECT_EQ(enabled(tocOnly)[1], ID_DISPLAY_ZOOMED);
}

} // namespace
