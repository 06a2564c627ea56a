// The reader view's input in a real reader frame on builder books, offscreen: a whole book read
// with the arrow keys in both page directions, a held key, Esc from the cover and the pages, the
// context menu, the stored partial-zoom view, a book's window object as a pop-up pair, the last
// position and the memos kept over a reopening, another book opened in the open window, and a
// memo file that cannot be saved.
#include "ReaderFixture.h"

#include "bookfile/KVFBookmark.h"
#include "platform/window/Layered.h"
#include "platform/window/Menu.h"
#include "reader/CustomSliderCtrl.h"
#include "reader/ListMarkView.h"
#include "reader/PanePair.h"
#include "reader/UserStatusView.h"
#include "reader/ViewCtrlDlg.h"
#include "render/KVFBmpMemManager.h"
#include "tests/support/RichPageWriter.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

int PageIndexOf(CScreenViewManager* controller)
{
    SRenderLocation location{};
    int index = -1;
    DWORD last = 0;
    if (controller == nullptr || !controller->GetCurrentLocation(&location) ||
        !controller->m_resolver.GetPageNumber(location, &index, &last))
        return -1;
    return index;
}

// Sees each tracked menu and picks the given command (0: none).
class PickingMenuObserver : public CMenuObserver {
public:
    void OnMenuOpened(const MenuInfo& menu) override
    {
        seen.push_back(menu);
        PickMenuItem(pick);
    }
    UINT pick = 0;
    std::vector<MenuInfo> seen;
};

// A view whose pane pairs cannot make their pane windows.
class CPairlessPanePair : public CPanePair {
protected:
    BOOL CreatePane(CContentsView*, DWORD, const RECT&, int, UINT) override { return FALSE; }
};
class CPairlessView : public CEBookView {
    DECLARE_DYNCREATE(CPairlessView)

protected:
    CPanePair* NewPanePair() override { return new CPairlessPanePair; }
};
IMPLEMENT_DYNCREATE(CPairlessView, CEBookView)

class EBookViewCommandsTest : public ReaderFixture {
protected:
    // A key as the keyboard sends it, then what it posts is served and the frame's idle step runs.
    void Key(UINT key, LPARAM lParam = 1)
    {
        View()->SendMessage(WM_KEYDOWN, key, lParam);
        PumpFor(30);
        if (CEBookFrame* frame = Frame())
            frame->OnIdle(0);
    }
    std::string WriteWindowBook(const std::string& name, RichPageBook* out)
    {
        BookBuilder builder;
        builder.fileHeader.keyWord = 0x0100 | 0x35;
        *out = WriteRichPageBook(builder);
        const std::string path = m_folder.File(name);
        builder.WriteTo(path);
        return path;
    }
    // Shows the book's window object from the main pages as a page button's command does.
    void ShowWindowObject(DWORD window)
    {
        const BYTE param[6] = {0, 0, BYTE(window), BYTE(window >> 8), BYTE(window >> 16), BYTE(window >> 24)};
        View()->GetActiveController()->DoShowObject(param, sizeof param, nullptr);
        PumpFor(50);
    }
};

TEST_F(EBookViewCommandsTest, ArrowKeysReadAWholeBookInBothPageDirections)
{
    for (BOOL leftToRight : {FALSE, TRUE}) {
        SCOPED_TRACE(leftToRight ? "left to right" : "right to left");
        ASSERT_NE(Open(WriteShortPageBook(leftToRight ? "ltr.kvf" : "rtl.kvf", leftToRight, 9)), nullptr);
        ReadFromTheBeginning();
        CEBookView* view = View();
        CScreenViewManager* main = view->GetMainController();
        CCustomSliderCtrl& slider = view->GetControlPanel()->Slider();
        const UINT forward = leftToRight ? VK_RIGHT : VK_LEFT;
        const UINT backward = leftToRight ? VK_LEFT : VK_RIGHT;

        std::vector<int> seen{PageIndexOf(main)};
        ASSERT_EQ(seen.back(), 0);
        for (int i = 0; i < 12; ++i) {
            Key(forward);
            const int now = PageIndexOf(main);
            if (now == seen.back())
                break;
            ASSERT_GT(now, seen.back());
            EXPECT_EQ(slider.GetPos(), now) << "the slider follows";
            seen.push_back(now);
        }
        EXPECT_GE(seen.back(), 7) << "the last spread is reached";
        EXPECT_EQ(seen.size(), 5u) << "two pages a turn";

        // A held key: its repeated key-downs turn nothing.
        const int atEnd = seen.back();
        Key(backward, 0x40000001);
        Key(backward, 0x40000001);
        EXPECT_EQ(PageIndexOf(main), atEnd);
        // Held down all the way back: the first key-down of each press turns one spread.
        for (size_t i = seen.size() - 1; i > 0; --i) {
            Key(backward);
            Key(backward, 0x40000001);
            EXPECT_EQ(PageIndexOf(main), seen[i - 1]);
            EXPECT_EQ(slider.GetPos(), seen[i - 1]);
        }
        CloseReader();
    }
}

TEST_F(EBookViewCommandsTest, EscClosesFromTheCoverWithoutStampingAndFromThePagesWithIt)
{
    const std::string path = WriteShortPageBook("esc.kvf", FALSE, 6);
    ASSERT_NE(Open(path), nullptr);
    ASSERT_EQ(View()->GetPaneManager().GetMode(), VIEW_MODE_COVER);
    Key(VK_ESCAPE);
    PumpUntil([&] { return Doc() == nullptr; });
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_EQ(m_facade.touches, 0);

    ASSERT_NE(Open(path), nullptr);
    ReadFromTheBeginning();
    Key(VK_ESCAPE);
    PumpUntil([&] { return Doc() == nullptr; });
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_EQ(m_facade.touches, 1);

    // The memo list of a book without memos does not open: Esc still closes from the pages.
    ASSERT_NE(Open(path), nullptr);
    ReadFromTheBeginning();
    Command(ID_SHOW_MEMOS); // no memos: the pages stay
    Key(VK_ESCAPE);
    PumpUntil([&] { return Doc() == nullptr; });
    EXPECT_EQ(m_facade.touches, 2);
}

TEST_F(EBookViewCommandsTest, TheContextMenuOffersWhatChangesTheStateAndItsCommandsArrive)
{
    ASSERT_NE(Open(WriteShortPageBook("menu.kvf", FALSE, 6)), nullptr);
    ReadFromTheBeginning();
    CEBookView* view = View();
    PickingMenuObserver observer;
    observer.pick = ID_ANTIALIAS_OFF;
    SetMenuObserver(&observer);
    ASSERT_TRUE(view->IsAntialiasingOn());
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(300, 300));
    PumpFor(30);
    Frame()->OnIdle(0);
    SetMenuObserver(nullptr);
    ASSERT_EQ(observer.seen.size(), 1u);
    const MenuInfo& menu = observer.seen[0];
    EXPECT_EQ(menu.owner, view->m_hWnd);
    EXPECT_EQ(menu.items.size(), 14u) << "the screen sub-menu is removed";
    EXPECT_EQ(menu.Find(ID_SCREEN_FULL), nullptr);
    ASSERT_NE(menu.Find(ID_DISPLAY_ZOOMED), nullptr);
    EXPECT_FALSE(menu.Find(ID_DISPLAY_ZOOMED)->grayed);
    EXPECT_TRUE(menu.Find(ID_DISPLAY_NORMAL)->grayed);
    EXPECT_FALSE(menu.Find(ID_ANTIALIAS_OFF)->grayed);
    EXPECT_TRUE(menu.Find(ID_ANTIALIAS_ON)->grayed);
    EXPECT_EQ(menu.Find(ID_SHOW_TOC)->grayed, !CPanelButtonMask::Enables(view->GetPanelMask(), ID_SHOW_TOC));
    EXPECT_FALSE(view->IsAntialiasingOn()) << "the chosen item came through the dispatcher";

    // In the partial-zoom view the other zoom item is offered.
    Command(ID_ZOOM_MODE);
    ASSERT_TRUE(view->IsZoomMode());
    observer.seen.clear();
    observer.pick = 0;
    SetMenuObserver(&observer);
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(300, 300));
    SetMenuObserver(nullptr);
    ASSERT_EQ(observer.seen.size(), 1u);
    EXPECT_TRUE(observer.seen[0].Find(ID_DISPLAY_ZOOMED)->grayed);
    EXPECT_FALSE(observer.seen[0].Find(ID_DISPLAY_NORMAL)->grayed);
    EXPECT_TRUE(observer.seen[0].Find(ID_ANTIALIAS_OFF)->grayed);

    // While the search holds the panel, no menu.
    observer.seen.clear();
    view->GetControlPanel()->PushButtonMask(kCompactPanelBit & view->GetPanelMask());
    ASSERT_TRUE(view->GetControlPanel()->HasTemporaryMask());
    SetMenuObserver(&observer);
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(300, 300));
    SetMenuObserver(nullptr);
    EXPECT_TRUE(observer.seen.empty());
    view->GetControlPanel()->PushButtonMask(kRestorePanelMask);
}

TEST_F(EBookViewCommandsTest, TheFocusFollowsTheMouseWhileTheReaderIsInFront)
{
    ASSERT_NE(Open(WriteShortPageBook("focus.kvf", FALSE, 6)), nullptr);
    ReadFromTheBeginning();
    CEBookView* view = View();
    CWnd& thumb = view->GetControlPanel()->Slider().Thumb();
    CWnd* pane = view->GetRightPagePane();
    const auto hover = [&](CWnd* under) {
        view->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(under->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };
    ::SetForegroundWindow(Frame()->m_hWnd);
    ASSERT_EQ(::GetForegroundWindow(), Frame()->m_hWnd);
    hover(&thumb);
    EXPECT_EQ(::GetFocus(), thumb.m_hWnd) << "the slider's thumb";
    hover(pane);
    EXPECT_EQ(::GetFocus(), view->m_hWnd) << "a page pane: the view takes it";
    CWnd* button = view->GetControlPanel()->GetDlgItem(static_cast<int>(IDC_PANEL_PAGE_BUTTON));
    ASSERT_NE(button, nullptr);
    hover(button);
    EXPECT_EQ(::GetFocus(), button->m_hWnd) << "a panel button";

    // Behind another window nothing moves.
    RecordingOwner other({});
    ASSERT_TRUE(other.Make(50, 50));
    ::SetForegroundWindow(other.m_hWnd);
    if (::GetForegroundWindow() == other.m_hWnd) {
        const HWND focus = ::GetFocus();
        hover(pane);
        EXPECT_EQ(::GetFocus(), focus);
    }
}

// Captures the screen while the menu is open, then closes the menu.
class MenuLooker : public CWnd {
public:
    void OnTimer(UINT_PTR) override
    {
        if (picture != nullptr)
            return;
        picture = CaptureScreenPicture();
        EndMenu();
    }
    std::unique_ptr<gfx::Bitmap> picture;
};

TEST_F(EBookViewCommandsTest, PicturesOfTheContextMenuAndAPopupPair)
{
    RichPageBook book;
    ASSERT_NE(Open(WriteWindowBook("pictures.kvf", &book)), nullptr);
    ReadFromTheBeginning();
    CEBookView* view = View();

    MenuLooker looker;
    RegisterWindowClass(u"MenuLookerClass", SysColorBrush(COLOR_WINDOW));
    ASSERT_TRUE(looker.CreateEx(0, u"MenuLookerClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    looker.SetTimer(1, 100);
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(400, 300));
    looker.KillTimer(1);
    ASSERT_NE(looker.picture, nullptr);
    if (const char* folder = std::getenv("KVF_READER_PNG_DIR"))
        looker.picture->SavePng(std::string(folder) + "/reader-context-menu.png");
    looker.DestroyWindow();

    ShowWindowObject(book.window);
    ASSERT_NE(view->GetPopupPair(), nullptr);
    PumpFor(100);
    SavePicture(Frame()->m_hWnd, "reader-popup-pair");
}

TEST_F(EBookViewCommandsTest, AWindowObjectOpensAsAPopupPairThatASecondReplaces)
{
    RichPageBook book;
    ASSERT_NE(Open(WriteWindowBook("window.kvf", &book)), nullptr);
    ReadFromTheBeginning();
    CEBookView* view = View();
    CScreenViewManager* main = view->GetMainController();
    CKVFBmpMemManager* manager = view->GetDrawingManager();

    ShowWindowObject(book.window);
    CPanePair* first = view->GetPopupPair();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(view->GetActiveController(), first->m_pController);
    EXPECT_TRUE(first->m_pController->IsPopupWindowController());
    EXPECT_TRUE(first->m_pFirstPane->IsFramed());
    EXPECT_EQ(first->m_pFirstPane->GetDlgCtrlID(), 406);
    EXPECT_EQ(first->m_pSecondPane->GetDlgCtrlID(), 407);
    EXPECT_EQ(manager->m_panes[6], first->m_pFirstPane);
    EXPECT_EQ(manager->m_panes[7], first->m_pSecondPane);
    EXPECT_TRUE(first->m_pFirstPane->IsWindowVisible());
    Command(ID_ZOOM_MODE);
    EXPECT_FALSE(view->IsZoomMode()) << "no partial zoom inside a pop-up window";

    // A second opening replaces the pair; closing it gives control back to the main pages.
    const RECT secondRect{20, 20, 220, 160};
    EXPECT_TRUE(view->OpenPopupPanes(view->GetRightPagePane(), &secondRect, nullptr));
    // (the first pair is gone: only the new one is looked at)
    CPanePair* second = view->GetPopupPair();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(view->GetActiveController(), second->m_pController);
    EXPECT_TRUE(view->ClosePopupPanes());
    EXPECT_EQ(view->GetPopupPair(), nullptr);
    EXPECT_EQ(view->GetActiveController(), main);
    EXPECT_EQ(manager->m_panes[6], nullptr);
    EXPECT_FALSE(view->ClosePopupPanes()) << "nothing left to close";

    // In the partial-zoom view control comes back to the zoomed pair.
    Command(ID_ZOOM_MODE);
    ASSERT_TRUE(view->IsZoomMode());
    CScreenViewManager* zoomed = view->GetZoomPairB()->m_pController;
    ShowWindowObject(book.window);
    ASSERT_NE(view->GetPopupPair(), nullptr);
    EXPECT_EQ(view->GetActiveController(), view->GetPopupPair()->m_pController);
    ShowWindowObject(book.window);
    ASSERT_NE(view->GetPopupPair(), nullptr);
    EXPECT_TRUE(view->ClosePopupPanes());
    EXPECT_EQ(view->GetActiveController(), zoomed);
}

class PairlessViewTest : public EBookViewCommandsTest {
protected:
    const CRuntimeClass* ViewClass() const override { return RUNTIME_CLASS(CPairlessView); }
};

TEST_F(PairlessViewTest, APopupPairThatCannotBeMadeLeavesTheMainPagesInControl)
{
    RichPageBook book;
    ASSERT_NE(Open(WriteWindowBook("nopair.kvf", &book)), nullptr);
    ReadFromTheBeginning();
    CEBookView* view = View();
    CScreenViewManager* main = view->GetMainController();
    const RECT rect{20, 20, 220, 160};
    EXPECT_FALSE(view->OpenPopupPanes(view->GetRightPagePane(), &rect, nullptr));
    EXPECT_EQ(view->GetPopupPair(), nullptr);
    EXPECT_EQ(view->GetActiveController(), main);
    EXPECT_EQ(view->GetDrawingManager()->m_panes[6], nullptr);
    EXPECT_EQ(view->GetDrawingManager()->m_panes[7], nullptr);
    ShowWindowObject(book.window);
    EXPECT_EQ(view->GetActiveController(), main);
    SRenderLocation before{}, after{};
    main->GetCurrentScreenLocation(&before);
    Key(VK_LEFT);
    main->GetCurrentScreenLocation(&after);
    EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0) << "the main pages still turn";
}

TEST_F(EBookViewCommandsTest, PositionsTheSliderAndTheZoomLevel)
{
    // A book without page positions: a fraction cannot be shown.
    ASSERT_NE(Open(WriteBook("nopositions.kvf", FALSE)), nullptr);
    CEBookView* view = View();
    CScreenViewManager* main = view->GetMainController();
    SRenderLocation before{}, after{};
    main->GetCurrentScreenLocation(&before);
    EXPECT_FALSE(view->GoToPosition(5, 10, TRUE)) << "from the slider";
    EXPECT_FALSE(view->GoToPosition(5, 10, FALSE)) << "not the start";
    main->GetCurrentScreenLocation(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "no jump";
    EXPECT_TRUE(view->GoToPosition(0, 100, FALSE)) << "the start: the first page";
    CloseReader();

    ASSERT_NE(Open(WriteShortPageBook("positions.kvf", FALSE, 9)), nullptr);
    view = View();
    ReadFromTheBeginning();
    ASSERT_TRUE(view->GoToPosition(4, 8, TRUE));
    EXPECT_EQ(PageIndexOf(view->GetMainController()), 4);
    CCustomSliderCtrl& slider = view->GetControlPanel()->Slider();
    EXPECT_EQ(slider.GetPos(), 4);

    // The slider: the position clamped to the last; a last with bit 31 halves both.
    view->SetSlider(9, 5);
    EXPECT_EQ(slider.GetPos(), 5);
    EXPECT_EQ(slider.GetRange(), 5);
    view->SetSlider(70000, 0x80000002u);
    EXPECT_EQ(slider.GetPos(), 35000);
    EXPECT_EQ(slider.GetRange(), 0x40000001);

    // The zoom level: a known percentage shows its picture, another nothing.
    CUserStatusView* level = view->GetZoomLevelView();
    ASSERT_NE(level, nullptr);
    level->ShowWindow(SW_HIDE);
    view->GetActiveController()->m_status.normalPercentage = 110;
    view->ShowZoomLevel();
    EXPECT_FALSE(level->IsWindowVisible());
    view->GetActiveController()->m_status.normalPercentage = 125;
    view->ShowZoomLevel();
    EXPECT_TRUE(level->IsWindowVisible());
}

TEST_F(EBookViewCommandsTest, PicturesOfTheWaitSignAndTheZoomLevel)
{
    ASSERT_NE(Open(WriteShortPageBook("signs.kvf", FALSE, 6)), nullptr);
    ReadFromTheBeginning();
    CEBookView* view = View();
    view->ShowWaitSign(30); // a timed wait no key ends
    PumpFor(50);
    ASSERT_TRUE(view->GetWaitSignView()->IsWindowVisible());
    EXPECT_FALSE(view->CancelWaitSign(FALSE)) << "a timed wait stays";
    SavePicture(Frame()->m_hWnd, "reader-wait-sign");
    view->CancelWaitSign(TRUE);
    Command(ID_ZOOM_IN);
    PumpFor(50);
    EXPECT_TRUE(view->GetZoomLevelView()->IsWindowVisible());
    SavePicture(Frame()->m_hWnd, "reader-zoom-level");
}

TEST_F(EBookViewCommandsTest, CloseAndReopenContinuesAtTheLastPositionWithTheMemosKept)
{
    m_facade.annotationPath = m_folder.File("again.ant");
    const std::string path = WriteShortPageBook("again.kvf", FALSE, 9);
    ASSERT_NE(Open(path), nullptr);
    ReadFromTheBeginning();
    Key(VK_LEFT);
    Key(VK_LEFT);
    const int reached = PageIndexOf(View()->GetMainController());
    ASSERT_GT(reached, 0);
    // A memo of the first page, as the memo dialog registers it.
    CScreenViewManager* main = View()->GetMainController();
    _SVMStatus status{};
    ASSERT_TRUE(main->m_resolver.GetFirstPageLocation(&status.location, TRUE));
    status.normalPercentage = 100;
    status.zoomModePercentage = 150;
    CKVFBookmark memo;
    ASSERT_TRUE(main->m_resolver.StatusToBookmark(status, &memo));
    memo.SetTimeNow();
    View()->GetListMarkView()->AddBookmark(memo);
    ASSERT_EQ(View()->GetListMarkView()->GetMemoCount(), 1);
    Key(VK_ESCAPE);
    PumpUntil([&] { return Doc() == nullptr; });

    ASSERT_NE(Open(path), nullptr);
    CEBookView* view = View();
    EXPECT_EQ(view->GetListMarkView()->GetMemoCount(), 1);
    EXPECT_TRUE(view->HasMemos());
    ASSERT_TRUE(view->HasLastPosition());
    view->OpenAtLastPosition();
    PumpFor(30);
    EXPECT_EQ(PageIndexOf(view->GetMainController()), reached);
}

// The next book is named before the open window opens it: the book open so far gives up its
// reader first, its last position kept in its own memo file and no record stamped for it.
TEST_F(EBookViewCommandsTest, AnotherBookOpenedInTheOpenWindowKeepsTheFirstBooksLastPositionInItsOwnMemoFile)
{
    const std::string firstMemos = m_folder.File("first.ant");
    const std::string secondMemos = m_folder.File("second.ant");
    const std::string first = WriteShortPageBook("first.kvf", FALSE, 9);
    ASSERT_NE(Open(first, nullptr, firstMemos), nullptr);
    ReadFromTheBeginning();
    Key(VK_LEFT);
    Key(VK_LEFT);
    const int reached = PageIndexOf(View()->GetMainController());
    ASSERT_GT(reached, 0);
    CEBookView* view = View();

    ASSERT_NE(Open(WriteShortPageBook("second.kvf", TRUE, 5), nullptr, secondMemos), nullptr);
    ASSERT_EQ(View(), view) << "the same window";
    EXPECT_TRUE(view->IsPageProgressionRight()) << "the second book is open";
    EXPECT_FALSE(view->HasLastPosition());
    EXPECT_EQ(m_facade.touches, 0);
    struct stat info {};
    EXPECT_NE(::stat(secondMemos.c_str(), &info), 0) << "nothing of the first book went to the second's file";
    ReadFromTheBeginning();
    Key(VK_RIGHT);
    EXPECT_GT(PageIndexOf(view->GetMainController()), 0) << "the second book reads";
    Key(VK_ESCAPE);
    PumpUntil([&] { return Doc() == nullptr; });

    ASSERT_NE(Open(first, nullptr, firstMemos), nullptr);
    ASSERT_TRUE(View()->HasLastPosition());
    View()->OpenAtLastPosition();
    PumpFor(30);
    EXPECT_EQ(PageIndexOf(View()->GetMainController()), reached);
}

// Whatever the first book was showing, the second one opened in its window starts at its
// cover with nothing of the first left: no partial zoom, no search, no held panel, no pages
// shown (closing at once stamps no reading).
TEST_F(EBookViewCommandsTest, AnotherBookOpenedInTheOpenWindowStartsAfreshWhateverTheFirstShowed)
{
    const struct {
        const char* name;
        std::function<void(CEBookView*)> reach;
    } cases[] = {
        {"the pages", [](CEBookView*) {}},
        {"the partial-zoom view", [](CEBookView* view) { view->ToggleZoomMode(); }},
        {"the search", [this](CEBookView*) { Command(ID_FIND_TEXT); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Open(WriteShortPageBook("first.kvf", FALSE, 9)), nullptr);
        ReadFromTheBeginning();
        c.reach(View());
        PumpFor(20);
        m_facade.touches = 0;

        ASSERT_NE(Open(WriteShortPageBook("second.kvf", TRUE, 5)), nullptr);
        CEBookView* view = View();
        EXPECT_EQ(view->GetPaneManager().GetMode(), VIEW_MODE_COVER);
        EXPECT_FALSE(view->GetPaneManager().ArePagesShown());
        EXPECT_FALSE(view->IsZoomMode());
        EXPECT_EQ(view->GetSearchDialog(), nullptr);
        EXPECT_FALSE(view->GetControlPanel()->HasTemporaryMask());
        EXPECT_EQ(view->GetMainController()->m_reader, Doc()->GetReader());
        Key(VK_ESCAPE);
        PumpUntil([&] { return Doc() == nullptr; });
        EXPECT_EQ(m_facade.touches, 0);
    }
}

TEST_F(EBookViewCommandsTest, AMemoFileThatCannotBeSavedIsSaidAndTheBookStillCloses)
{
    const std::string notes = m_folder.File("readonly");
    m_facade.annotationPath = notes + "/ro.ant";
    ::mkdir(notes.c_str(), 0755);
    ASSERT_NE(Open(WriteShortPageBook("ro.kvf", FALSE, 6)), nullptr);
    ReadFromTheBeginning();
    // The folder cannot be written (a file stands in its place, which holds even for root).
    ::chmod(notes.c_str(), 0555);
    ::rmdir(notes.c_str());
    FILE* blocker = std::fopen(notes.c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    m_boxes.texts.clear();
    Key(VK_ESCAPE);
    PumpUntil([&] { return Doc() == nullptr; });
    EXPECT_EQ(Doc(), nullptr);
    ASSERT_FALSE(m_boxes.texts.empty());
    EXPECT_EQ(m_boxes.texts.back(), StringText(6004));
}

TEST_F(EBookViewCommandsTest, TheStoredPartialZoomViewComesBackOnceWithThePages)
{
    const std::string path = WriteShortPageBook("zoomed.kvf", FALSE, 6);
    ASSERT_NE(Open(path), nullptr);
    ReadFromTheBeginning();
    Command(ID_ZOOM_MODE);
    ASSERT_TRUE(View()->IsZoomMode());
    CloseReader();

    ASSERT_NE(Open(path), nullptr);
    EXPECT_FALSE(View()->IsZoomMode()) << "the cover first";
    ReadFromTheBeginning();
    EXPECT_TRUE(View()->IsZoomMode());
    Command(ID_ZOOM_MODE);
    ASSERT_FALSE(View()->IsZoomMode());
    // Later positions keep the view as it is now.
    ASSERT_TRUE(View()->GoToPosition(3, 6, TRUE));
    EXPECT_FALSE(View()->IsZoomMode());
}

} // namespace
