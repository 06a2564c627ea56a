// The cover pane in a plain frame: its drawing, its buttons' layout and focus, and what a click,
// a double click, Enter and its commands do.
#include "reader/FirstView.h"

#include "PaneTestHost.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderPaneCommands.h"

namespace {

constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kBlack = 0xFF000000;

struct CoverFixture {
    explicit CoverFixture(const BookMetadata& metadata = RichMetadata()) : book(metadata)
    {
        frame.view->reader = book.reader.get();
    }
    // The cover as the reader view makes it: created hidden, rendered once, then shown.
    void Make(BOOL show = TRUE)
    {
        ASSERT_TRUE(cover.Create(WS_CHILD | WS_CLIPCHILDREN, PaneRect(), frame.view, CFirstView::kPaneId));
        frame.view->keyTarget = &cover;
        EXPECT_TRUE(cover.RenderCover());
        if (show) {
            cover.ShowWindow(SW_SHOW);
            PumpFor(30);
        }
    }
    // A button's rectangle in the cover's client coordinates.
    RECT ButtonRect(int index)
    {
        RECT r{};
        cover.Button(index).GetWindowRect(&r);
        cover.ScreenToClient(&r);
        return r;
    }
    bool Shown(int index) { return (cover.Button(index).GetStyle() & WS_VISIBLE) != 0; }
    HWND Focus() { return ::GetFocus(); }

    PaneTestFrame frame;
    PaneTestBook book;
    CFirstView cover;
};

TEST(FirstViewTest, FirstReadingShowsTheTwoButtonsMovedUp)
{
    CoverFixture f;
    f.Make(FALSE);
    // Rendered while hidden, the cover leaves the focus alone.
    EXPECT_NE(f.Focus(), f.cover.Button(1).m_hWnd);
    f.cover.ShowWindow(SW_SHOW);
    PumpFor(30);
    EXPECT_EQ(f.Focus(), f.cover.Button(1).m_hWnd);

    EXPECT_FALSE(f.Shown(0));
    EXPECT_FALSE(f.Shown(3));
    EXPECT_FALSE(f.cover.Button(0).IsWindowEnabled());
    ASSERT_TRUE(f.Shown(1));
    ASSERT_TRUE(f.Shown(2));
    EXPECT_EQ(f.ButtonRect(1).top, 346);
    EXPECT_EQ(f.ButtonRect(2).top, 424);
    EXPECT_EQ(f.ButtonRect(1).left, 105);
    EXPECT_EQ(f.ButtonRect(1).right - f.ButtonRect(1).left, 392);
    EXPECT_EQ(f.ButtonRect(1).bottom - f.ButtonRect(1).top, 58);
    EXPECT_EQ(f.cover.GetPanelMask(), CFirstView::kPanelMask);

    // Memos and a last position arrive (the memo list issue): the next showing has all four.
    f.frame.view->hasLastPosition = TRUE;
    f.frame.view->hasMemos = TRUE;
    f.cover.ShowWindow(SW_HIDE);
    f.cover.ShowWindow(SW_SHOW);
    PumpFor(30);
    for (int i = 0; i < kCoverButtonCount; ++i)
        EXPECT_EQ(f.ButtonRect(i).top, 346 + 78 * i) << i;
    EXPECT_EQ(f.Focus(), f.cover.Button(1).m_hWnd); // the remembered button keeps the focus
}

TEST(FirstViewTest, TitleIsCutAfterFourLinesAndTheRulesFollowTheLastOne)
{
    struct Case {
        const char* name;
        std::string title;
        int ruleTop;
    } cases[] = {
        {"one line", "吾輩は猫である", 24 + 44 + 7},
        {"two lines", "吾輩は猫である名前はまだ無い", 24 + 88 + 7},
        {"sixty characters", std::string(), 24 + 176 + 7},
    };
    for (int i = 0; i < 60; ++i)
        cases[2].title += "猫";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookMetadata metadata = RichMetadata();
        metadata.title = c.title;
        CoverFixture f(metadata);
        f.Make(FALSE);
        const gfx::Bitmap& back = *f.cover.GetBackBitmap();
        for (int y = c.ruleTop; y < c.ruleTop + 5; ++y)
            EXPECT_TRUE(RowIs(back, y, 0, back.Width(), kBlack)) << y;
        EXPECT_TRUE(RowIs(back, c.ruleTop + 5, 0, back.Width(), kWhite));
        EXPECT_TRUE(RowIs(back, c.ruleTop + 6, 0, back.Width(), kBlack));
        EXPECT_TRUE(RowIs(back, c.ruleTop + 7, 0, back.Width(), kBlack));
        EXPECT_TRUE(RowIs(back, c.ruleTop + 8, 0, 16, kWhite));
        // The author stands right-aligned in the band under the rules.
        EXPECT_TRUE(AnyPixelNot(back, RECT{400, c.ruleTop + 8, 589, c.ruleTop + 54}, kWhite));
    }

    // Past 52 characters nothing more is drawn.
    BookMetadata exact = RichMetadata(), longer = RichMetadata();
    exact.title = longer.title = cases[2].title.substr(0, 52 * 3);
    longer.title += "吾輩は猫である";
    CoverFixture a(exact), b(longer);
    a.Make(FALSE);
    b.Make(FALSE);
    const gfx::Bitmap& backA = *a.cover.GetBackBitmap();
    const gfx::Bitmap& backB = *b.cover.GetBackBitmap();
    for (int y = 0; y < backA.Height(); ++y) {
        std::vector<gfx::ARGB> rowA(backA.Width()), rowB(backB.Width());
        for (int x = 0; x < backA.Width(); ++x) {
            backA.GetPixel(x, y, &rowA[x]);
            backB.GetPixel(x, y, &rowB[x]);
        }
        ASSERT_EQ(rowA, rowB) << y;
    }
}

TEST(FirstViewTest, SingleClickOnlyFocusesDoubleClickActs)
{
    CoverFixture f;
    f.Make();
    CTableButton& contents = f.cover.Button(kCoverContentsButton);
    contents.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    contents.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    PumpFor(30);
    EXPECT_EQ(f.Focus(), contents.m_hWnd);
    EXPECT_EQ(f.cover.GetFocusedButton(), kCoverContentsButton);
    EXPECT_TRUE(f.frame.view->Commands().empty());

    contents.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    contents.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    PumpUntil([&] { return !f.frame.view->Commands().empty(); }, 500);
    EXPECT_EQ(f.frame.view->Commands(), std::vector<UINT>{ID_SHOW_TOC});

    CTableButton& beginning = f.cover.Button(kCoverBeginningButton);
    beginning.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    beginning.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_EQ(f.frame.view->positions.size(), 1u);
    EXPECT_EQ(f.frame.view->positions[0], (std::pair<DWORD, DWORD>{0, 100}));
    EXPECT_EQ(f.frame.view->pagesShown, 1);

    // A start that cannot be shown leaves the cover.
    f.frame.view->goToPositionResult = FALSE;
    beginning.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    beginning.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(f.frame.view->positions.size(), 2u);
    EXPECT_EQ(f.frame.view->pagesShown, 1);
}

TEST(FirstViewTest, KeysCycleTheFocusOverTheShownButtonsAndEnterActs)
{
    CoverFixture f;
    f.Make();
    ASSERT_EQ(f.Focus(), f.cover.Button(1).m_hWnd);
    // Up on the first shown button: the last shown one. The key typed on the button goes to the
    // view, which hands it to the cover.
    f.cover.Button(1).SendMessage(WM_KEYDOWN, VK_UP, 1);
    PumpUntil([&] { return f.Focus() == f.cover.Button(2).m_hWnd; }, 500);
    EXPECT_EQ(f.Focus(), f.cover.Button(2).m_hWnd);
    f.cover.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(f.Focus(), f.cover.Button(1).m_hWnd);
    f.cover.SendMessage(WM_COMMAND, ID_PREV_LINK, 0);
    EXPECT_EQ(f.Focus(), f.cover.Button(2).m_hWnd);

    f.cover.SendMessage(WM_COMMAND, ID_ENTER, 0);
    PumpUntil([&] { return !f.frame.view->Commands().empty(); }, 500);
    EXPECT_EQ(f.frame.view->Commands(), std::vector<UINT>{ID_SHOW_TOC});
    f.cover.SendMessage(WM_COMMAND, ID_NEXT_LINK, 0);
    f.cover.SendMessage(WM_COMMAND, ID_ENTER, 0);
    EXPECT_EQ(f.frame.view->pagesShown, 1);
}

TEST(FirstViewTest, CommandTable)
{
    CoverFixture f;
    f.frame.view->hasLastPosition = TRUE;
    f.frame.view->hasMemos = TRUE;
    f.Make();
    CFirstView& cover = f.cover;
    PaneTestView& view = *f.frame.view;
    const auto command = [&](UINT id, WORD code, LPARAM lParam = 0) {
        cover.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), lParam);
        PumpFor(20);
    };

    // Single clicks (BN_CLICKED) of the buttons do nothing.
    for (UINT id : {ID_COVER_CONTINUE, ID_COVER_FROM_START, ID_SHOW_TOC, ID_SHOW_MEMOS, ID_BACK})
        command(id, BN_CLICKED);
    EXPECT_TRUE(view.posted.empty());
    EXPECT_EQ(view.lastPositionOpened, 0);
    EXPECT_TRUE(view.positions.empty());

    command(ID_COVER_CONTINUE, BN_DOUBLECLICKED);
    EXPECT_EQ(view.lastPositionOpened, 1);
    command(ID_SHOW_MEMOS, BN_DOUBLECLICKED);
    command(ID_BACK, BN_DOUBLECLICKED);
    EXPECT_EQ(view.Commands(), (std::vector<UINT>{ID_SHOW_MEMOS, ID_BACK}));

    // The focus notice of a button makes it the remembered one; Enter then acts on it.
    command(ID_TABLEBUTTON_FOCUS, 0, reinterpret_cast<LPARAM>(cover.Button(kCoverMemosButton).m_hWnd));
    EXPECT_EQ(cover.GetFocusedButton(), kCoverMemosButton);
    view.posted.clear();
    command(ID_ENTER, 0);
    EXPECT_EQ(view.Commands(), std::vector<UINT>{ID_SHOW_MEMOS});
    command(ID_TABLEBUTTON_FOCUS, 0, reinterpret_cast<LPARAM>(cover.Button(kCoverContinueButton).m_hWnd));
    command(ID_ENTER, 0);
    EXPECT_EQ(view.lastPositionOpened, 2);

    // A right click on a button: the view's context menu at the point.
    view.posted.clear();
    command(ID_TABLEBUTTON_CONTEXT, 0, MAKELPARAM(300, 400));
    ASSERT_EQ(view.posted.size(), 1u);
    EXPECT_EQ(view.posted[0].message, static_cast<UINT>(WM_CONTEXTMENU));
    EXPECT_EQ(view.posted[0].wParam, reinterpret_cast<WPARAM>(cover.m_hWnd));
    EXPECT_EQ(view.posted[0].lParam, MAKELPARAM(300, 400));
}

} // namespace
