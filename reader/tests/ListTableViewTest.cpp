// The table-of-contents pane in a plain frame: loading from a builder book, the pages of ten
// rows with their arrows and mask bits, the row heights, the focus ring with the close button,
// and opening an entry by double click, Enter and the row menu.
#include "reader/ListTableView.h"

#include "PaneTestHost.h"
#include "platform/window/Menu.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderPaneCommands.h"

namespace {

// ArrowShown takes an arrow as drawn when some pixel in its rectangle differs from this colour, so
// the check relies on the pane being plain white there.
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;

struct ListFixture {
    explicit ListFixture(const std::vector<TocEntry>& entries) : book(RichMetadata(), entries)
    {
        frame.view->reader = book.reader.get();
        // Start value for the mask shared with the view. The paging test expects these bits to
        // come back unchanged beside the arrow bits.
        frame.view->panelMask = 0x4404;
        // EXPECT is used because a fatal ASSERT returns from the function, which Google Test does
        // not allow in a constructor.
        EXPECT_TRUE(list.Create(WS_CHILD | WS_CLIPCHILDREN, PaneRect(), frame.view, CListTableView::kPaneId));
        // Keys that reach the view are handed on to the pane, which the focus ring test needs for
        // a key typed on a row button.
        frame.view->keyTarget = &list;
    }
    // As the view does on ID_SHOW_TOC: load, then show the pane.
    void Open()
    {
        ASSERT_TRUE(list.LoadTableOfContents());
        list.ShowWindow(SW_SHOW);
        PumpFor(40);
    }
    void Command(UINT id, WORD code = 0, LPARAM lParam = 0)
    {
        // WM_COMMAND carries the id in the low word and the notification code in the high word.
        // BN_CLICKED is 0, so the default code equals a button click.
        list.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), lParam);
        PumpFor(20);
    }
    RECT RowRect(int row)
    {
        RECT r{};
        // GetWindowRect answers in screen coordinates. Converting them to the pane's client area
        // keeps the expected numbers free of where the frame stands on the screen.
        list.EntryButton(row).GetWindowRect(&r);
        list.ScreenToClient(&r);
        return r;
    }
    // The style bit tells whether the row itself is shown. IsWindowVisible would also depend on
    // the parent windows.
    bool RowShown(int row) { return (list.EntryButton(row).GetStyle() & WS_VISIBLE) != 0; }
    // Looks at the pane's back bitmap, not the screen, so windows lying over the frame don't
    // matter. The rectangle is taken at full size, so the pane must stand at zoom 10000.
    bool ArrowShown(BOOL next) { return AnyPixelNot(*list.GetBackBitmap(), ListArrowRect(next, 10000), kWhite); }

    // Members are destroyed in reverse order: the pane goes first, while the book and the parent
    // frame still exist. The view gets only a plain pointer to the book's reader.
    PaneTestFrame frame;
    PaneTestBook book;
    CListTableView list;
};

TEST(ListTableViewTest, LoadsTheBooksTableOfContentsOrSaysThereIsNone)
{
    ListFixture f(NumberedEntries(25));
    EXPECT_TRUE(f.list.LoadTableOfContents());
    ASSERT_EQ(f.list.GetEntries().size(), 25u);
    // The numbered entries count their pages from 100, so index 3 has page 103.
    EXPECT_EQ(f.list.GetEntries()[3].pageId, 103u);
    EXPECT_EQ(f.list.GetPanelMask(), CListTableView::kInitialPanelMask);

    ListFixture none({});
    EXPECT_FALSE(none.list.LoadTableOfContents());
    // A contents id that names a page, not a contents stream.
    ListFixture wrong({});
    wrong.book.reader->m_pBookHeader->tocObjectId = PagedBookWriter::kRootId;
    EXPECT_FALSE(wrong.list.LoadTableOfContents());
    EXPECT_TRUE(wrong.list.GetEntries().empty());
}

TEST(ListTableViewTest, TwentyFiveEntriesPageByTenWithArrowsAndMaskBits)
{
    ListFixture f(NumberedEntries(25));
    f.Open();
    struct Step {
        UINT command;
        int first;
        int rowsShown;
        BOOL previous;
        BOOL next;
    } steps[] = {
        {0, 0, 10, FALSE, TRUE},
        {ID_PAGE_LEFT, 0, 10, FALSE, TRUE}, // nothing before the first page
        {ID_PAGE_RIGHT, 10, 10, TRUE, TRUE},
        {ID_PAGE_RIGHT, 20, 5, TRUE, FALSE},
        {ID_PAGE_RIGHT, 20, 5, TRUE, FALSE}, // nothing after the last page
        {ID_PAGE_LEFT, 10, 10, TRUE, TRUE},
        {ID_PAGE_LEFT, 0, 10, FALSE, TRUE},
    };
    // The steps run on one pane, each starting from the page the step before left. Command 0 sends
    // nothing and checks the page as opened.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.command << " to " << s.first);
        if (s.command != 0)
            f.Command(s.command);
        EXPECT_EQ(f.list.Paging().GetFirst(), s.first);
        // Surplus row buttons must be hidden: on the page from 20 rows 0 to 4 are shown and rows 5
        // to 9 are not.
        for (int row = 0; row < kListRowsPerPage; ++row)
            EXPECT_EQ(f.RowShown(row), row < s.rowsShown) << row;
        EXPECT_EQ(f.ArrowShown(FALSE), s.previous != FALSE);
        EXPECT_EQ(f.ArrowShown(TRUE), s.next != FALSE);
        const DWORD bits = (s.previous ? kListPreviousBit : 0) | (s.next ? kListNextBit : 0);
        // The pane's own mask and the view's must agree after each step, both with the start bits
        // kept.
        EXPECT_EQ(f.list.GetPanelMask(), 0x4404u | bits);
        EXPECT_EQ(f.frame.view->panelMask, 0x4404u | bits);
        EXPECT_TRUE(f.list.CloseButton().GetStyle() & WS_VISIBLE);
    }
}

TEST(ListTableViewTest, TenEntriesAreOnePageWithoutArrows)
{
    ListFixture f(NumberedEntries(10));
    f.Open();
    for (int row = 0; row < kListRowsPerPage; ++row)
        EXPECT_TRUE(f.RowShown(row)) << row;
    EXPECT_FALSE(f.ArrowShown(FALSE));
    EXPECT_FALSE(f.ArrowShown(TRUE));
    EXPECT_EQ(f.list.GetPanelMask() & (kListPreviousBit | kListNextBit), 0u);
    // Without a next page the command must leave the page where it is. A plain step of ten would
    // show an empty page from index 10.
    f.Command(ID_PAGE_RIGHT);
    EXPECT_EQ(f.list.Paging().GetFirst(), 0);
}

TEST(ListTableViewTest, RowsAreTallWithALabelAndLowWithout)
{
    const std::u16string longLabel = u"第一章　吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ";
    // Each entry is page id, object id and title. The middle one has neither a target nor a label,
    // which serves both the height check and the opening check below.
    ListFixture f({{10, 20, u"序"}, {0, 0, u""}, {11, 21, longLabel}});
    f.Open();
    struct Case {
        int row;
        int top;
        int height;
    } cases[] = {
        {0, 109 - 22 + 1, 44}, {1, 109 + 66 - 8 + 1, 16}, {2, 109 + 132 - 22 + 1, 44}, // a long label keeps to one line
    };
    // Rows are 66 apart and centred on the same lines whatever their height. Row 0 runs from 88
    // for 44, so its middle is 110; row 1 runs from 168 for 16, so its middle is 176, which is 110
    // + 66.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const RECT r = f.RowRect(c.row);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.bottom - r.top, c.height);
        EXPECT_EQ(r.left, 35);
        EXPECT_EQ(r.right - r.left, 532);
    }
    for (int row = 3; row < kListRowsPerPage; ++row)
        EXPECT_FALSE(f.RowShown(row));

    // The entry without a target does nothing when it is opened.
    f.Command(IDC_TOC_ENTRY_FIRST + 1, BN_DOUBLECLICKED);
    EXPECT_TRUE(f.frame.view->jumps.empty());
    // The offset from the first entry id is the row. The row without a target was opened before
    // this one, so a single jump in total shows that only row 2 made one.
    f.Command(IDC_TOC_ENTRY_FIRST + 2, BN_DOUBLECLICKED);
    ASSERT_EQ(f.frame.view->jumps.size(), 1u);
    EXPECT_EQ(f.frame.view->jumps[0].pageId, 11u);
    EXPECT_EQ(f.frame.view->jumps[0].objectId, 21u);
}

TEST(ListTableViewTest, FocusRingRunsThroughTheCloseButtonAndEnterOnItGoesBack)
{
    ListFixture f(NumberedEntries(12));
    f.Open();
    f.Command(ID_PAGE_RIGHT); // two rows
    // Turning the page puts the keyboard focus on the first row of the new page.
    ASSERT_EQ(::GetFocus(), f.list.EntryButton(0).m_hWnd);
    // Down typed on a row goes through the view to the pane.
    f.list.EntryButton(0).SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    // The key takes a detour through the view, so the focus is awaited for up to half a second.
    // Keys sent straight to the pane below are checked at once.
    PumpUntil([&] { return ::GetFocus() == f.list.EntryButton(1).m_hWnd; }, 500);
    EXPECT_EQ(::GetFocus(), f.list.EntryButton(1).m_hWnd);
    f.list.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(::GetFocus(), f.list.CloseButton().m_hWnd);
    // The link commands walk the same ring as the arrow keys. From the close button the next step
    // wraps to row 0, and Up from row 0 wraps back.
    f.Command(ID_NEXT_LINK);
    EXPECT_EQ(::GetFocus(), f.list.EntryButton(0).m_hWnd);
    f.list.SendMessage(WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(::GetFocus(), f.list.CloseButton().m_hWnd);
    EXPECT_EQ(f.list.Paging().GetFocusedRow(), kListCloseRow);

    // Commands posted during the setup must not count in the exact lists compared below.
    f.frame.view->posted.clear();
    f.Command(ID_ENTER);
    EXPECT_EQ(f.frame.view->Commands(), std::vector<UINT>{ID_BACK});
    f.Command(ID_CLOSE_LIST, BN_CLICKED);
    // The record is not cleared in between, so it holds both commands in order: Enter on the close
    // button posts ID_BACK, while a click on it posts ID_CLOSE_LIST.
    EXPECT_EQ(f.frame.view->Commands(), (std::vector<UINT>{ID_BACK, ID_CLOSE_LIST}));
    EXPECT_TRUE(f.frame.view->jumps.empty());

    // Enter on a row opens its entry: row 1 of the second page is entry 11.
    f.Command(ID_PREV_LINK);
    // The focus was on the close button, so one step back reached the last shown row, row 1. Entry
    // 10 + 1 = 11 has page 100 + 11 = 111.
    f.Command(ID_ENTER);
    ASSERT_EQ(f.frame.view->jumps.size(), 1u);
    EXPECT_EQ(f.frame.view->jumps[0].pageId, 111u);
}

TEST(ListTableViewTest, SingleClickFocusesDoubleClickOpens)
{
    ListFixture f(NumberedEntries(5));
    f.Open();
    CTableButton& row = f.list.EntryButton(3);
    row.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    row.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
    PumpFor(30);
    EXPECT_EQ(::GetFocus(), row.m_hWnd);
    EXPECT_EQ(f.list.Paging().GetFocusedRow(), 3);
    EXPECT_TRUE(f.frame.view->jumps.empty());
    // Windows sends a double click as this message in place of the second button-down, followed by
    // a button-up.
    row.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 10));
    row.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
    // No messages are pumped before this check, so the jump must happen while the sent messages
    // are handled.
    ASSERT_EQ(f.frame.view->jumps.size(), 1u);
    EXPECT_EQ(f.frame.view->jumps[0].pageId, 103u);
    EXPECT_EQ(f.frame.view->jumps[0].objectId, 203u);
}

// Picks the contents row menu's one command as soon as the menu opens.
class MenuPicker : public CMenuObserver {
public:
    MenuPicker() { SetMenuObserver(this); }
    // Unregisters the observer, so that a menu opened later can't call an object that is gone.
    ~MenuPicker() override { SetMenuObserver(nullptr); }
    void OnMenuOpened(const MenuInfo& menu) override
    {
        // The menu is recorded before the pick, so the test can still look at its owner and items
        // after it has closed.
        opened.push_back(menu);
        PickMenuItem(pick);
    }
    UINT pick = ID_TOC_OPEN;
    std::vector<MenuInfo> opened;
};

TEST(ListTableViewTest, RowMenuOpensTheRightClickedEntry)
{
    ListFixture f(NumberedEntries(5));
    f.Open();
    MenuPicker picker;
    f.list.EntryButton(2).SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.list.EntryButton(2).m_hWnd),
                                      MAKELPARAM(200, 200));
    // The chosen command may arrive after SendMessage returns, so the test waits for the jump, at
    // most a second.
    PumpUntil([&] { return !f.frame.view->jumps.empty(); }, 1000);
    ASSERT_EQ(picker.opened.size(), 1u);
    // The pane owns the menu, not the row button, although the message was sent to the button.
    EXPECT_EQ(picker.opened[0].owner, f.list.m_hWnd);
    ASSERT_NE(picker.opened[0].Find(ID_TOC_OPEN), nullptr);
    EXPECT_EQ(picker.opened[0].Find(ID_TOC_OPEN)->text, u"目次から本を開く");
    ASSERT_EQ(f.frame.view->jumps.size(), 1u);
    EXPECT_EQ(f.frame.view->jumps[0].pageId, 102u);

    // No menu on the close button.
    RECT close{};
    // WM_CONTEXTMENU takes screen coordinates, as GetWindowRect gives them, so the point lies just
    // inside the close button.
    f.list.CloseButton().GetWindowRect(&close);
    f.list.CloseButton().SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(close.left + 5, close.top + 5));
    PumpFor(50);
    EXPECT_EQ(picker.opened.size(), 1u);
}

TEST(ListTableViewTest, ArrowClicksPostThePageCommandsToTheView)
{
    ListFixture f(NumberedEntries(25));
    f.Open();
    f.frame.view->posted.clear();
    const RECT next = ListArrowRect(TRUE, 10000), previous = ListArrowRect(FALSE, 10000);
    f.list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(previous.left + 3, previous.top + 3)); // no earlier page
    f.list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(next.left + 3, next.top + 3));
    // A point near the top of the pane, far from both arrows, which start at y = 763. Of the three
    // releases only the one on the next arrow may post a command.
    f.list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(300, 20));
    PumpFor(30);
    EXPECT_EQ(f.frame.view->Commands(), std::vector<UINT>{ID_PAGE_RIGHT});
}

} // namespace
