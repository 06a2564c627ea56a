// The bookshelf window on the offscreen platform, over real shelves in a scratch data root with
// books from the book builder (a folder given as the card volume for the PC card shelf): hidden
// until shown, the track sizes of the layout modes, the stored one-panel width, the refresh after
// a hide, the Tab ring, the background drag, the frame menus, the card's coming and going, the
// category name of the information page, reclassifying beside the category list, and the
// frame's close while a copy runs. With KVF_PICTURE_DIR set, the window is written
// there as bookshelf-*.png.
#include "shelfui/BookListOperations.h"
#include "shelfui/BookshelfDataAdapter.h"
#include "shelfui/EBManagementFrame.h"
#include "shelfui/EBManagementView.h"
#include "shelfui/ListItem.h"
#include "shelfui/ShelfOperation.h"
#include "shelfui/SubPanel.h"
#include "shelfui/TagItem.h"
#include "shelfui/tests/ScratchDataRoot.h"
#include "shelfui/tests/UiCall.h"

#include "app/AppEnvironment.h"
#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/FolioComm.h"
#include "shelf/UserTag.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelf/tests/support/ShelfTestSupport.h"

#include "platform/Drive.h"
#include "platform/FileFaults.h"
#include "platform/Registry.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/Menu.h"
#include "platform/window/WinApp.h"

#include "tests/support/BookBuilder.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdevice/tests/support/DeviceProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives a real bookshelf frame and view with window messages and direct calls, then reads the
// outcome from the panels, the stored settings and a few recorders. The fixture fills a scratch
// data root with books, Open builds document, frame and view without showing them, and Show makes
// the frame visible. Tests that need the card call InsertCard before Open, because the view takes
// up its shelves while it is created. The frame's recorders are static and outlive each window, so
// SetUp clears them, while the refresh counter starts at zero with each new view. Close, or a
// close by the frame itself, must end a window before the next Open.
class CShelfTestDoc : public CDocument {
    DECLARE_DYNCREATE(CShelfTestDoc)
};
IMPLEMENT_DYNCREATE(CShelfTestDoc, CDocument)

// The view counts the refreshes the frame asks for.
class CCountingShelfView : public CEBManagementView {
    DECLARE_DYNCREATE(CCountingShelfView)

public:
    // Counts the call and then hands on to the base class, so the list is still refreshed and the
    // tests see real behaviour besides the number.
    void RefreshKeepingCaretBook() override
    {
        ++refreshes;
        CEBManagementView::RefreshKeepingCaretBook();
    }
    int refreshes = 0;
};
IMPLEMENT_DYNCREATE(CCountingShelfView, CEBManagementView)

// The frame records the caption presses and commands that reach it.
class CRecordingShelfFrame : public CEBManagementFrame {
    DECLARE_DYNCREATE(CRecordingShelfFrame)

public:
    // Records before the base class acts, so a message is noted even when its handling closes the
    // window or starts a modal loop. A zero lParam marks a command from a menu or an accelerator;
    // a control's notification carries the control's handle there and is left out. For the caption
    // press, wParam is the hit-test code, such as HTCAPTION.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCLBUTTONDOWN)
            captionPresses.push_back(static_cast<int>(wParam));
        if (message == WM_COMMAND && lParam == 0)
            commands.push_back(LOWORD(wParam));
        return CEBManagementFrame::WindowProc(message, wParam, lParam);
    }
    // Reached through the message map entry for 3001. That entry matters beyond the count: the
    // framework enables a menu item when its command has a handler on the route, so without it the
    // menu test could not pick the item.
    void OnEntrance() { ++entrances; }
    // Static because the document template creates the frame itself from its runtime class, and
    // because the records then stay readable after the frame object is gone.
    static std::vector<int> captionPresses;
    static std::vector<UINT> commands;
    static int entrances;

private:
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRecordingShelfFrame, CEBManagementFrame)
BEGIN_MESSAGE_MAP(CRecordingShelfFrame, CEBManagementFrame)
ON_COMMAND(3001, &CRecordingShelfFrame::OnEntrance)
END_MESSAGE_MAP()
int CRecordingShelfFrame::entrances = 0;
std::vector<int> CRecordingShelfFrame::captionPresses;
std::vector<UINT> CRecordingShelfFrame::commands;

// Plain text fields filled by position in the tables below, so their order must match the columns
// there. The id also becomes the file name, with .kvf added.
struct STestBook {
    std::string id, title, titleReading, author, authorReading, date;
};

// The tests rely on this table's shape: they expect a count of 8, look up AOZORA0003 and
// AOZORA0007 by id, and copy the first two entries to the card. AOZORA0007 has a long title and no
// author, and three books share one author, so grouping by author gives a group with several
// books. A new row means changing the expected counts.
const STestBook kDiskBooks[] = {
    {"AOZORA0001", "吾輩は猫である", "わがはいはねこである", "夏目漱石", "なつめそうせき", "2004-01-30"},
    {"AOZORA0002", "坊っちゃん", "ぼっちゃん", "夏目漱石", "なつめそうせき", "2004-02-11"},
    {"AOZORA0003", "羅生門", "らしょうもん", "芥川龍之介", "あくたがわりゅうのすけ", "2005-06-01"},
    {"AOZORA0004", "銀河鉄道の夜", "ぎんがてつどうのよる", "宮沢賢治", "みやざわけんじ", "2006-09-21"},
    {"AOZORA0005", "走れメロス", "はしれめろす", "太宰治", "だざいおさむ", "2003-05-05"},
    {"AOZORA0006", "山月記", "さんげつき", "中島敦", "なかじまあつし", "2007-12-24"},
    {"AOZORA0007",
     "新訳・日本の古典文学を旅する長い長い物語　第一巻　春の章　〜桜の下で出会った人々と、その後の十年間に起きたすべて"
     "のこと〜",
     "しんやくにほんのこてんぶんがくをたびする", "", "", "2008-04-01"},
    {"AOZORA0008", "こころ", "こころ", "夏目漱石", "なつめそうせき", "2004-03-15"},
};

// The ids differ from those on the disk, so a copied disk book adds to the card instead of meeting
// a book already there: 3 plus 2 copied gives 5.
const STestBook kCardBooks[] = {
    {"CARD0001", "たけくらべ", "たけくらべ", "樋口一葉", "ひぐちいちよう", "2002-11-03"},
    {"CARD0002", "高瀬舟", "たかせぶね", "森鴎外", "もりおうがい", "2001-07-07"},
    {"CARD0003", "檸檬", "れもん", "梶井基次郎", "かじいもとじろう", "2009-02-14"},
};

// Writes one book file and creates the missing folders above it. The thumbnail size in bytes is
// the way to control how large the file gets: the default of 64 keeps it small, while the copy
// test asks for megabytes so that one book takes several writes.
void WriteBook(const std::string& path, const STestBook& b, size_t thumbnail = 64)
{
    BookBuilder book;
    book.metadata.bookId = b.id;
    book.metadata.title = b.title;
    book.metadata.titleReading = b.titleReading;
    book.metadata.author = b.author;
    book.metadata.authorReading = b.authorReading;
    book.metadata.publisher = "青空文庫";
    book.metadata.creationDate = b.date;
    book.bookHeader.thumbnailType = 19;
    book.thumbnail.assign(thumbnail, 7);
    fs::create_directories(fs::path(path).parent_path());
    book.WriteTo(path);
}

// Returns at once when no picture folder is set, so the calls cost nothing in an ordinary run.
// Otherwise the waiting window events run first, so that pending paints are in the picture. With
// withPopup the open menu is captured together with the window. A failed assertion here ends only
// this helper, not the test that called it.
void SavePicture(HWND hwnd, const std::string& name, bool withPopup = false)
{
    const char* folder = std::getenv("KVF_PICTURE_DIR");
    if (folder == nullptr)
        return;
    PumpWindowEvents();
    auto picture = withPopup ? CaptureWindowWithOpenPopup(hwnd) : CaptureWindowPicture(hwnd);
    ASSERT_NE(picture, nullptr);
    fs::create_directories(folder);
    picture->SavePng(std::string(folder) + "/bookshelf-" + name + ".png");
}

class BookshelfWindow : public testing::Test {
protected:
    // The returned folder path ends in a separator, since the file names are appended to it
    // directly. An empty path means the scratch root could not be made; the fatal assertion then
    // keeps the test body from running, while TearDown still does.
    void SetUp() override
    {
        // The device link lives as long as the program, over a folder of its own.
        CFolioComm::Instance(FolioLinkRoot().c_str());
        const std::string books = UseScratchDataRoot(m_folder, 2);
        ASSERT_FALSE(books.empty());
        for (const STestBook& book : kDiskBooks)
            WriteBook(books + book.id + ".kvf", book);
        CRecordingShelfFrame::captionPresses.clear();
        CRecordingShelfFrame::commands.clear();
        CRecordingShelfFrame::entrances = 0;
    }
    // The order runs from user to used: the window closes while its shelves, the device link and
    // the card volume still exist, and only then are those taken away. After a test that closed
    // its own window, Close finds no frame and just drops the template. Without InsertCard the
    // card path is empty and no volume is removed.
    void TearDown() override
    {
        Close();
        CFolioComm::Instance(FolioLinkRoot().c_str())->DisconnectDevice();
        if (!m_card.empty())
            RemoveFolderVolume(m_card);
        SetRegistryFolders(nullptr, nullptr);
    }
    // A card volume with its books, chosen as the fixed card slot.
    void InsertCard()
    {
        // The path is stored before anything can fail, because a path that is not empty is what
        // tells TearDown to remove the volume.
        m_card = m_folder.File("card");
        fs::create_directories(m_card);
        std::FILE* marker = std::fopen((m_card + "/FLASHPOD.IND").c_str(), "w");
        ASSERT_NE(marker, nullptr);
        std::fclose(marker);
        for (const STestBook& book : kCardBooks)
            WriteBook(m_card + "/EBOOK/KOVA/BOOK/" + book.id + ".kvf", book);
        // The folder becomes a drive and gets a letter, with 0 meaning that none was given. The
        // setting holds the letter's character code, so drive E is stored as 69.
        const char letter = AddFolderVolume(m_card);
        ASSERT_NE(0, letter);
        CAppEnvironment::Instance()->SetCardSlotSettings(1, static_cast<DWORD>(letter));
    }
    void Open()
    {
        // The template gets runtime classes, not objects, and creates the frame and view itself;
        // that is why the three test classes are declared for dynamic creation. The fixture keeps
        // the template because document and frame go on using it, and a second Open replaces it,
        // so the earlier window has to be closed first.
        m_template = std::make_unique<CSingleDocTemplate>(
            128, RUNTIME_CLASS(CShelfTestDoc), RUNTIME_CLASS(CRecordingShelfFrame), RUNTIME_CLASS(CCountingShelfView));
        // FALSE asks for an invisible frame. The frame pointer is then found by way of the
        // document's first view, and the casts confirm that the test's own classes were created.
        CDocument* doc = m_template->OpenDocumentFile(nullptr, FALSE);
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        view = dynamic_cast<CCountingShelfView*>(doc->GetNextView(pos));
        ASSERT_NE(view, nullptr);
        frame = dynamic_cast<CRecordingShelfFrame*>(view->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        PumpWindowEvents();
    }
    // May be called at any time, also twice or with nothing open. The frame and view delete
    // themselves when their window is destroyed, so the pointers are cleared and must not be used
    // afterwards. Tests also call it themselves where the close is what they check, since that is
    // when the placement and sort key are stored.
    void Close()
    {
        if (frame != nullptr) {
            frame->SendMessage(WM_CLOSE);
            PumpWindowEvents();
        }
        frame = nullptr;
        view = nullptr;
        m_template.reset();
    }
    void Show()
    {
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
        PumpWindowEvents();
    }
    // Asks the frame for its limits by the message the window system sends when a window is about
    // to be sized, so the answer is the one a user's drag would meet.
    SIZE MinTrackSize()
    {
        MINMAXINFO info{};
        frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        return SIZE{info.ptMinTrackSize.x, info.ptMinTrackSize.y};
    }
    int FrameWidth()
    {
        RECT r;
        frame->GetWindowRect(&r);
        return r.right - r.left;
    }
    CBookManagementController& Main() { return *view->GetMainPanel().GetController(); }
    // The first row showing the record of the book id, -1 when none.
    int RowOf(CListBoxEx& list, const char16_t* id)
    {
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* book = dynamic_cast<CBookItem*>(list.GetItem(i)))
                if (std::u16string(book->GetRecord()->bookId, std::char_traits<char16_t>::length(id)) == id)
                    return i;
        return -1;
    }

    CRecordingShelfFrame* frame = nullptr;
    CCountingShelfView* view = nullptr;

private:
    TestFolder m_folder;
    std::string m_card;
    std::unique_ptr<CSingleDocTemplate> m_template;

protected:
    const std::string& CardFolder() const { return m_card; }
    // The frame went by itself: the fixture has nothing left to close.
    void ForgetClosedFrame()
    {
        // Unlike Close, this sends nothing: the frame object is already deleted, and a message
        // through the old pointer would touch freed memory. Call it only once the window handle is
        // known to be dead.
        frame = nullptr;
        view = nullptr;
        m_template.reset();
    }
};

TEST_F(BookshelfWindow, HiddenUntilShownWithTheTrackSizesOfTheLayoutModes)
{
    Open();
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(kShelfFrameWidth, FrameWidth());
    // The list is filled while the window is still hidden, so the book count does not depend on a
    // first show.
    EXPECT_EQ(8, Main().GetBookCount());
    Show();
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(462, MinTrackSize().cx);
    EXPECT_EQ(636, MinTrackSize().cy);
    // The second panel is as wide as the first: 462 + 462 = 924. The smallest width and the actual
    // width both double, and the smallest height stays at 636.
    view->ShowSecondList(SHELF_PC_DISK);
    EXPECT_EQ(LAYOUT_CATEGORIES, view->GetLayoutMode());
    EXPECT_EQ(924, MinTrackSize().cx);
    EXPECT_EQ(636, MinTrackSize().cy);
    EXPECT_EQ(924, FrameWidth());
    EXPECT_TRUE(view->GetSubPanel().IsWindowVisible());
    EXPECT_GT(view->GetSubPanel().GetList().GetCount(), 0) << "the shelf's user categories";
    view->CloseSubPanel();
    EXPECT_EQ(462, FrameWidth());
    EXPECT_FALSE(view->GetSubPanel().IsWindowVisible());
}

TEST_F(BookshelfWindow, ClosingWithTheSubPanelOpenStoresTheOnePanelWidthAndTheMainListsState)
{
    Open();
    Show();
    // The height of 700 differs from the smallest height, 636, so finding it in the stored
    // placement shows that this window's size was saved and not a default.
    frame->SetWindowPos(nullptr, 40, 30, 462, 700, SWP_NOZORDER);
    // The kind is set both in the list's controller and in the panel's selector, as neither call
    // is relied on to update the other. Opening the sub panel afterwards brings in a second list
    // with a kind of its own, which must not reach the stored key.
    Main().SetViewKind(VIEW_KIND_AUTHOR);
    view->GetMainPanel().SelectViewKind(VIEW_KIND_AUTHOR);
    view->ShowSecondList(SHELF_PC_DISK);
    ASSERT_EQ(924, FrameWidth());
    // The window is 924 wide at this moment, yet 462 has to be stored. If the wide value were
    // kept, the next window would open with one panel stretched over the room of two.
    Close();
    WINDOWPLACEMENT stored{};
    ASSERT_TRUE(CAppEnvironment::Instance()->GetMainFramePlacement(&stored));
    EXPECT_EQ(462, stored.rcNormalPosition.right - stored.rcNormalPosition.left);
    EXPECT_EQ(700, stored.rcNormalPosition.bottom - stored.rcNormalPosition.top);
    DWORD key = 0;
    ASSERT_TRUE(CAppEnvironment::Instance()->GetBookListSortKey(&key));
    EXPECT_EQ(static_cast<DWORD>(VIEW_KIND_AUTHOR), key) << "the main list's kind, not the sub panel's";

    Open();
    EXPECT_EQ(LAYOUT_MAIN_ONLY, view->GetLayoutMode());
    EXPECT_EQ(462, FrameWidth());
    EXPECT_EQ(VIEW_KIND_AUTHOR, view->GetMainPanel().GetSelectedViewKind());
}

// The counter goes 0, 1, 1: a hide makes one refresh due, the next show uses it up, and showing a
// window that is already visible adds nothing.
TEST_F(BookshelfWindow, AShowAfterAHideRefreshesTheListOnce)
{
    Open();
    Show();
    EXPECT_EQ(0, view->refreshes) << "the first show follows no hide";
    frame->ShowWindow(SW_HIDE);
    PumpWindowEvents();
    Show();
    EXPECT_EQ(1, view->refreshes);
    Show();
    EXPECT_EQ(1, view->refreshes) << "a second show without a hide";
}

TEST_F(BookshelfWindow, TabWrapsInTheMainPanelAndMovesIntoTheSubPanelBesideIt)
{
    Open();
    Show();
    CMainPanel& main = view->GetMainPanel();
    // No card or device: button 114 is hidden, 113 is the ring's last usable control.
    main.GetButton(ID_SHOW_SECOND_LIST).SetFocus();
    view->OnNextControl();
    EXPECT_EQ(CWnd::GetFocus(), view->GetCaptionButton(ID_STORE_TOP)) << CWnd::GetFocus()->GetDlgCtrlID();
    POINT cursor;
    GetCursorPos(&cursor);
    RECT store;
    view->GetCaptionButton(ID_STORE_TOP)->GetWindowRect(&store);
    EXPECT_EQ((store.left + store.right) / 2, cursor.x) << "the pointer goes with the focus";

    view->ShowSecondList(SHELF_PC_DISK);
    EXPECT_FALSE(main.GetButton(ID_SHOW_SECOND_LIST).IsWindowVisible());
    // With the second-list button hidden in this layout, no usable control follows the main list
    // in its own panel, so the next step crosses into the sub panel, and the step back returns to
    // the list.
    main.GetList().GetWindow()->SetFocus();
    view->OnNextControl();
    EXPECT_EQ(CWnd::GetFocus(), view->GetSubPanel().GetList().GetWindow()) << "the sub panel's first usable";
    view->OnPrevControl();
    EXPECT_EQ(CWnd::GetFocus(), main.GetList().GetWindow());
}

TEST_F(BookshelfWindow, ABackgroundPressMovesTheFrameAndTheMenusPopUpUnderTheirButtons)
{
    Open();
    Show();
    // The point lies on the view's bare background. The view turns the press into a caption press
    // on the frame, which lets the window system move the frame; exactly one such press is
    // expected.
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 64));
    PumpWindowEvents();
    EXPECT_EQ(std::vector<int>{HTCAPTION}, CRecordingShelfFrame::captionPresses);

    // Stands in for the user while a menu is open. If the wanted item cannot be picked, for
    // instance because it is grayed, picking 0 dismisses the menu; otherwise the menu's modal loop
    // would go on waiting and the test would hang.
    struct CPicker : CMenuObserver {
        void OnMenuOpened(const MenuInfo& menu) override
        {
            seen.push_back(menu);
            if (!PickMenuItem(pick))
                PickMenuItem(0);
        }
        std::vector<MenuInfo> seen;
        UINT pick = 0;
    } picker;
    SetMenuObserver(&picker);
    // Each sub-menu with one of its items; the frame handles only 3001, which is picked.
    const UINT picks[4] = {57665, 3005, 3001, 57664};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        picker.pick = picks[n];
        view->SendMessage(WM_COMMAND, ID_MENU_FILE + static_cast<UINT>(n));
        ASSERT_EQ(static_cast<size_t>(n + 1), picker.seen.size());
        const MenuInfo& menu = picker.seen.back();
        EXPECT_EQ(frame->GetSafeHwnd(), menu.owner);
        EXPECT_EQ(view->FrameMenuPoint(n).x, menu.point.x);
        EXPECT_EQ(view->FrameMenuPoint(n).y, menu.point.y);
        EXPECT_NE(nullptr, menu.Find(picks[n]));
        EXPECT_TRUE(view->GetCaptionButton(ID_MENU_FILE + static_cast<UINT>(n))->IsWindowEnabled());
    }
    // A right click in the caption strip opens the frame's system menu.
    picker.pick = 0;
    // Messages for the non-client area carry screen coordinates, so the client point has to be
    // converted before it is packed. The system menu is then the fifth one seen, after the four
    // opened in the loop.
    POINT caption{100, 10};
    view->ClientToScreen(&caption);
    view->SendMessage(WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(caption.x, caption.y));
    ASSERT_EQ(5u, picker.seen.size());
    EXPECT_TRUE(picker.seen.back().system);
    EXPECT_EQ(frame->GetSafeHwnd(), picker.seen.back().owner);
    SetMenuObserver(nullptr);
    PumpWindowEvents();
    // The menu's state and its command came through the frame: its handler enabled the item.
    EXPECT_EQ(std::vector<UINT>{3001}, CRecordingShelfFrame::commands);
    EXPECT_EQ(1, CRecordingShelfFrame::entrances);
}

TEST_F(BookshelfWindow, TheCardShelfComesAndGoesInTheMainPanel)
{
    InsertCard();
    Open();
    Show();
    CMainPanel& main = view->GetMainPanel();
    ASSERT_NE(nullptr, view->GetShelf(SHELF_PC_CARD));
    EXPECT_EQ(2, main.GetShelfSelector().GetCount());
    EXPECT_TRUE(main.GetButton(ID_SHOW_SHELF_LIST).IsWindowVisible());
    POINT smart{};
    RECT icon;
    // Icon 2 shows whether the row of icons closes up. With the card's icon present it stands at x
    // = 119, and once the card shelf is gone it moves 100 pixels left, to 19.
    view->GetShelfIcon(2).GetWindowRect(&icon);
    smart = POINT{icon.left, icon.top};
    view->ScreenToClient(&smart);
    EXPECT_EQ(119, smart.x) << "beside the card's icon";

    // Removed while the card shelf is shown: the list goes back to the PC disk.
    main.GetShelfSelector().SetCurSel(1);
    main.OnShelfSelected();
    EXPECT_EQ(3, Main().GetBookCount());
    EXPECT_TRUE(view->GetShelfIcon(0).IsWindowVisible()) << "the PC disk icon at the icons' place";
    EXPECT_FALSE(view->GetShelfIcon(2).IsWindowEnabled());
    view->GetShelfManager()->DetachCardShelf();
    EXPECT_EQ(1, main.GetShelfSelector().GetCount());
    EXPECT_EQ(SHELF_PC_DISK, main.GetSelectedShelf());
    EXPECT_EQ(8, Main().GetBookCount());
    EXPECT_FALSE(main.GetButton(ID_SHOW_SHELF_LIST).IsWindowVisible());
    view->GetShelfIcon(2).GetWindowRect(&icon);
    smart = POINT{icon.left, icon.top};
    view->ScreenToClient(&smart);
    EXPECT_EQ(19, smart.x);

    // Attached and removed while the PC disk is shown: only the entry comes and goes.
    view->GetShelfManager()->AttachCardShelf();
    EXPECT_EQ(2, main.GetShelfSelector().GetCount());
    view->GetShelfManager()->DetachCardShelf();
    EXPECT_EQ(1, main.GetShelfSelector().GetCount());
    EXPECT_EQ(8, Main().GetBookCount());
}

TEST_F(BookshelfWindow, TheSubPanelFollowsTheDeviceLeavingWhileItShowsTheDevicesShelf)
{
    // The device is started before Open so that the new view already finds its shelf. The card is
    // inserted only in the second pass and stays until TearDown. Each pass closes the window and
    // then drops the link, so the next one starts without a connected device.
    for (bool card : {false, true}) {
        SCOPED_TRACE(card ? "with the PC card" : "without the PC card");
        if (card)
            InsertCard();
        CDeviceProcess device;
        ASSERT_TRUE(device.Start({"--card-state", "absent"}));
        Open();
        Show();
        ASSERT_NE(nullptr, view->GetShelf(SHELF_DEVICE_MEMORY));
        EXPECT_TRUE(view->GetMainPanel().GetButton(ID_SHOW_SHELF_LIST).IsWindowVisible());
        view->ShowShelfList();
        CSubPanel& sub = view->GetSubPanel();
        EXPECT_EQ(SHELF_DEVICE_MEMORY, sub.GetSelectedShelf());
        EXPECT_EQ(card ? 2 : 1, sub.GetShelfSelector().GetCount());
        EXPECT_EQ(card, sub.GetShelfSelector().IsWindowEnabled() != FALSE) << "enabled only with two entries";
        // The manager is told of the change directly, while the device object is still in scope.
        // With a card, the sub panel keeps its layout and falls back to the card's 3 books.
        // Without one it has no shelf left to show, so it closes and the frame shrinks to 462.
        view->GetShelfManager()->OnDeviceChange(1);
        EXPECT_EQ(nullptr, view->GetShelf(SHELF_DEVICE_MEMORY));
        if (card) {
            EXPECT_EQ(LAYOUT_SHELF_BOOKS, view->GetLayoutMode());
            EXPECT_EQ(SHELF_PC_CARD, sub.GetSelectedShelf());
            EXPECT_EQ(3, sub.GetController()->GetBookCount());
        } else {
            EXPECT_EQ(LAYOUT_MAIN_ONLY, view->GetLayoutMode());
            EXPECT_EQ(462, FrameWidth());
            EXPECT_FALSE(sub.IsWindowVisible());
            EXPECT_FALSE(view->GetMainPanel().GetButton(ID_SHOW_SHELF_LIST).IsWindowVisible());
        }
        Close();
        CFolioComm::Instance(FolioLinkRoot().c_str())->DisconnectDevice();
    }
}

// Walks the shelf's linked list to its null end; a shelf without records has a null head and gives
// 0.
int Records(const CBookShelf& shelf)
{
    int count = 0;
    for (const tag_MgrContentsTbl* r = shelf.GetRecords(); r; r = r->next)
        ++count;
    return count;
}

TEST_F(BookshelfWindow, AFrameClosedDuringACopyWaitsForTheWorkerThenCloses)
{
    // Two books of three copy chunks each on the PC disk, copied onto the PC card's icon; the
    // close comes inside the first book's second chunk.
    CString data;
    CAppEnvironment::Instance()->GetAppDataFolder(data);
    const std::string books = std::string(static_cast<const char*>(data)) + "/DATA/EBOOK/KOVA/BOOK/";
    // Removes the eight small books written by SetUp, so that selecting everything later takes
    // just the two large ones. Each gets a thumbnail of 3 << 20 = 3145728 bytes, which makes its
    // copy take several writes.
    fs::remove_all(books);
    for (int i = 0; i < 2; ++i)
        WriteBook(books + kDiskBooks[i].id + ".kvf", kDiskBooks[i], 3u << 20);
    InsertCard();
    const std::string cardBooks = CardFolder() + "/EBOOK/KOVA/BOOK/";
    // The caller is a static control: their class is registered before the window makes one.
    RegisterStandardControls();
    CUiCaller ui;
    // One way of closing the frame. The flag selects the expected result: a plain close waits for
    // both books, while the end of the session stops the copy.
    struct SClose {
        const char* name;
        std::function<void(CEBManagementView*, CEBManagementFrame*)> close;
        bool loggingOut;
    };
    const SClose closes[] = {
        {"the close button",
         [](CEBManagementView* v, CEBManagementFrame*) { v->SendMessage(WM_COMMAND, ID_FRAME_CLOSE); }, false},
        {"the desktop's close",
         [](CEBManagementView*, CEBManagementFrame* f) { f->SendMessage(WM_SYSCOMMAND, SC_CLOSE); }, false},
        {"logging out", [](CEBManagementView*, CEBManagementFrame* f) { f->SendMessage(WM_ENDSESSION, TRUE); }, true},
    };
    for (const SClose& c : closes) {
        SCOPED_TRACE(c.name);
        Open();
        Show();
        ASSERT_NE(nullptr, view->GetShelfIcon(1).GetShelf()) << "the PC card's icon";
        // The handle is kept apart because the frame object deletes itself when it closes;
        // afterwards this value is the only way left to ask whether the window still exists.
        const HWND hwnd = frame->m_hWnd;
        bool runningAtClose = false;
        bool openAfterClose = false;
        // Runs the close in the middle of the copy. Only writes under the card folder count, so
        // other files do not shift the moment: the first write passes, and the second triggers the
        // action while the first book is half done. The close goes through the caller window made
        // above, so it is not sent straight from inside the write.
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_WRITE;
        plan.nth = 2;
        plan.folder = CardFolder();
        plan.action = [&](FileFaultOp, const char*) {
            ui.Run([&] {
                runningAtClose = IsShelfOperationRunning() != FALSE;
                c.close(view, frame);
                PumpWindowEvents();
                openAfterClose = ::IsWindow(hwnd) != FALSE;
            });
        };
        CFileFaultInjector injector(plan);
        Main().SelectAllItems();
        // Names the card's icon as the target directly, in place of a mouse drag. The operation
        // that follows copies the selection to whatever target is set at that time.
        Main().SetPointedTarget(&view->GetShelfIcon(1), POINT{0, 0});
        Main().RunShelfOperation(SHELF_OP_COPY_TO_SHELF);
        EXPECT_TRUE(injector.HasTriggered());
        EXPECT_TRUE(runningAtClose);
        EXPECT_TRUE(openAfterClose) << "the frame waits for the worker";
        EXPECT_FALSE(IsShelfOperationRunning());
        // A plain close lets the copy finish; logging out stops it inside the first book, which
        // leaves nothing of it behind, and the second never starts.
        const int copied = c.loggingOut ? 0 : 2;
        EXPECT_EQ(3 + copied, Records(*view->GetShelf(SHELF_PC_CARD)));
        EXPECT_EQ(static_cast<size_t>(3 + copied), FolderEntries(cardBooks).size());
        ASSERT_TRUE(::IsWindow(hwnd));
        // The postponed close is carried out here. The worker has ended, but the window is still
        // there until its waiting events run, which is why the assertion just before expects it to
        // exist.
        PumpWindowEvents();
        EXPECT_FALSE(::IsWindow(hwnd)) << "closed once the worker ended";
        ForgetClosedFrame();
        // The card back to its own three books.
        for (int i = 0; i < 2; ++i)
            fs::remove(cardBooks + kDiskBooks[i].id + ".kvf");
        fs::remove(CardFolder() + "/FPTARN/QUILLO/BOOKLIST/MgrTbl.dat");
        fs::remove(CardFolder() + "/FPTARN/QUILLO/BOOKLIST/MgrTag.dat");
    }
}

TEST_F(BookshelfWindow, ReclassifyOpensTheCategoryListAndLeavesTheShelfIconsAlone)
{
    InsertCard();
    Open();
    Show();
    CBookShelfIcon& cardIcon = view->GetShelfIcon(1);
    ASSERT_NE(nullptr, cardIcon.GetShelf());
    RECT icon;
    cardIcon.GetWindowRect(&icon);
    // The centre of the icon in screen coordinates, then converted to the list's own, because the
    // list's mouse handlers expect points relative to the list. The result lies outside the list,
    // as it does when the mouse is captured during a drag.
    POINT overIcon{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    CWnd* list = view->GetMainPanel().GetList().GetWindow();
    list->ScreenToClient(&overIcon);

    // The copy mode offers the icon as a target; reclassifying does not.
    Main().SelectAllItems();
    view->GetMainPanel().SendMessage(WM_COMMAND, ID_BOOK_COPY, 0);
    ASSERT_EQ(LIST_MODE_COPY, Main().GetListMode());
    Main().OnMouseMove(0, overIcon);
    EXPECT_TRUE(cardIcon.IsDropHighlighted());
    Main().EndListMode();
    // Clears the highlight left by the copy mode. Without this the later check for no highlight
    // could fail because of the earlier mode.
    cardIcon.ClearDropHighlight();

    Main().SelectAllItems();
    view->GetMainPanel().SendMessage(WM_COMMAND, ID_BOOK_RECLASSIFY, 0);
    ASSERT_EQ(LIST_MODE_RECLASSIFY, Main().GetListMode());
    EXPECT_EQ(LAYOUT_CATEGORIES, view->GetLayoutMode());
    EXPECT_TRUE(view->GetSubPanel().IsWindowVisible());
    EXPECT_GT(view->GetSubPanel().GetList().GetCount(), 0) << "the shelf's categories to drop on";
    Main().OnMouseMove(0, overIcon);
    EXPECT_FALSE(cardIcon.IsDropHighlighted());
    Main().EndListMode();
}

TEST_F(BookshelfWindow, TheDropAndTransferMenusOverAShelfIconOfferWhatTheListAsks)
{
    InsertCard();
    Open();
    Show();
    CBookShelfIcon& cardIcon = view->GetShelfIcon(1);
    ASSERT_NE(nullptr, cardIcon.GetShelf());
    RECT icon;
    cardIcon.GetWindowRect(&icon);
    POINT overIcon{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    view->GetMainPanel().GetList().GetWindow()->ScreenToClient(&overIcon);
    // Writes each menu as one string: the id, then + for a usable item or - for a grayed one, then
    // a space. A menu with both items usable reads "3021+ 3022+ ". Picking 0 closes the menu, so
    // no transfer starts and the selection stays available for the next case.
    struct CRecorder : CMenuObserver {
        void OnMenuOpened(const MenuInfo& menu) override
        {
            std::string items;
            for (const MenuItemInfo& item : menu.items)
                items += std::to_string(item.id) + (item.grayed ? "- " : "+ ");
            seen.push_back(items);
            PickMenuItem(0);
        }
        std::vector<std::string> seen;
    } recorder;
    SetMenuObserver(&recorder);
    // A right drag from the writable PC disk: both items usable.
    Main().SelectAllItems();
    Main().DropWithRightButton(overIcon);
    // A click on the icon in the copy and in the move mode: "Transfer Here" of the mode.
    for (UINT command : {ID_BOOK_COPY, ID_BOOK_MOVE}) {
        Main().SelectAllItems();
        view->GetMainPanel().SendMessage(WM_COMMAND, command, 0);
        Main().OnLButtonDown(MK_LBUTTON, overIcon);
    }
    // The recorder is a local object, so it has to be unregistered before the test returns.
    SetMenuObserver(nullptr);
    EXPECT_EQ((std::vector<std::string>{"3021+ 3022+ ", "3021+ ", "3022+ "}), recorder.seen);
}

TEST_F(BookshelfWindow, ARecordOfAnUnknownCategoryShowsAnEmptyCategoryName)
{
    Open();
    CBookShelf* disk = view->GetShelf(SHELF_PC_DISK);
    tag_MgrContentsTbl* record = disk->GetRecords();
    ASSERT_NE(nullptr, record);
    // The record belongs to the open shelf, so the real category is kept and put back before the
    // window closes. The last check then shows that the empty name came from the unknown number
    // alone.
    const WORD kept = record->categoryId;
    record->categoryId = 0x7FFE;
    EXPECT_TRUE(CategoryNameOf(disk, record).IsEmpty());
    view->ShowBookInformation(record, SHELF_PC_DISK);
    ASSERT_NE(nullptr, view->GetSubPanel().GetBookDetail().GetTitle());
    const WCHAR* category = view->GetSubPanel().GetBookDetail().GetCategory();
    EXPECT_TRUE(category == nullptr || category[0] == 0);
    // Forces a paint with the empty name, so drawing the page is exercised too and not just
    // reading the field.
    view->GetSubPanel().UpdateWindow();
    record->categoryId = kept;
    EXPECT_FALSE(CategoryNameOf(disk, record).IsEmpty());
}

} // namespace

namespace {

// Holds the frame for the timer callback, whose fixed parameters leave no room for it.
HWND g_pictureFrame = nullptr;

// Takes the picture of the frame with the open menu, then closes the menu.
void CaptureOpenMenu(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    // The timer repeats and taking the picture pumps events, so it is stopped first; otherwise the
    // callback could be entered again. Ending the menu happens even when no picture is written,
    // since the call that opened the menu returns only then.
    KillTimer(hwnd, id);
    SavePicture(g_pictureFrame, "row-menu", true);
    EndMenu();
}

TEST_F(BookshelfWindow, PicturesOfTheWindowInEachLayoutMode)
{
    InsertCard();
    Open();
    Show();
    CMainPanel& main = view->GetMainPanel();
    CListBoxEx& list = main.GetList();
    // Mode 0 by title: the first group with books expanded, one of its books selected.
    int group = -1;
    // Stops at the first category row with more than one book. Once it is expanded, its first book
    // is in the next row, group + 1.
    for (int i = 0; i < list.GetCount() && group < 0; ++i)
        if (auto* tag = dynamic_cast<CTagItem*>(list.GetItem(i)))
            if (tag->GetBookCount() > 1)
                group = i;
    ASSERT_GE(group, 0);
    Main().ExpandCategory(group);
    ASSERT_LT(group + 1, list.GetCount());
    Main().SelectListItem(group + 1);
    SavePicture(frame->GetSafeHwnd(), "mode0-title");

    // A row's context menu, on the screen.
    g_pictureFrame = frame->GetSafeHwnd();
    RECT listRect;
    list.GetWindow()->GetWindowRect(&listRect);
    // The timer must be set before the menu opens, because opening it does not return until the
    // menu is closed. The point is the middle of row group + 1 at 25 pixels a row: for group 0
    // that is y = 37, inside the row from 25 to 49.
    SetTimer(g_pictureFrame, 77, 300, &CaptureOpenMenu);
    main.ShowItemMenu(listRect.left + 120, listRect.top + (group + 1) * 25 + 12, group + 1, 1);

    // Mode 1: the details of the long-titled book.
    CBookShelf* disk = view->GetShelf(SHELF_PC_DISK);
    // The id is padded with zeros: ten characters, five written zeros and the literal's own end
    // make 16 units, so a lookup over a fixed-length id finds zeros after the text.
    tag_MgrContentsTbl* longTitle = disk->FindBookById(u"AOZORA0007\0\0\0\0\0");
    ASSERT_NE(nullptr, longTitle);
    view->ShowBookInformation(longTitle, SHELF_PC_DISK);
    EXPECT_EQ(924, FrameWidth());
    SavePicture(frame->GetSafeHwnd(), "mode1-details");

    // Mode 2: the user categories beside the list.
    view->CloseSubPanel();
    view->ShowSecondList(SHELF_PC_DISK);
    SavePicture(frame->GetSafeHwnd(), "mode2-categories");

    // Mode 3: the card shelf's books beside the PC disk's.
    view->CloseSubPanel();
    view->ShowShelfList();
    EXPECT_EQ(SHELF_PC_CARD, view->GetSubPanel().GetSelectedShelf());
    EXPECT_EQ(3, view->GetSubPanel().GetController()->GetBookCount());
    SavePicture(frame->GetSafeHwnd(), "mode3-card");
    view->CloseSubPanel();
    EXPECT_EQ(462, FrameWidth());
}

} // namespace

namespace {

TEST_F(BookshelfWindow, TheFacadesBookshelfDataFindsTheViewsBooks)
{
    Open();
    // The adapter gets a function instead of a manager, so it follows the window: after Close the
    // view pointer is null, the function returns null and no shelf is reported.
    CBookshelfDataAdapter shelves([this] { return view != nullptr ? view->GetShelfManager() : nullptr; });
    CBookShelf* disk = shelves.GetHardDiskShelf();
    ASSERT_EQ(view->GetShelf(SHELF_PC_DISK), disk);
    EXPECT_EQ(nullptr, shelves.GetCardShelf());
    WCHAR id[kMgrBookIdUnits] = {};
    // Copies ten units without an end mark, which works because the array starts out zeroed. The
    // second id is also ten units long, so it replaces the first one completely.
    std::char_traits<char16_t>::copy(id, u"AOZORA0003", 10);
    tag_MgrContentsTbl* record = shelves.FindBookById(disk, id);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(u"羅生門", shelves.GetTitle(record));
    const std::string path = static_cast<const char*>(shelves.GetBookPath(disk, record));
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ("AOZORA0003.kvf", fs::path(path).filename().string());
    EXPECT_EQ(SHELF_OK, shelves.TouchLastRead(disk, record, 1700000000));
    EXPECT_EQ(1700000000u, record->lastRead);
    std::char_traits<char16_t>::copy(id, u"NOSUCHBOOK", 10);
    EXPECT_EQ(nullptr, shelves.FindBookById(disk, id));
    // Without the window's manager there is no shelf.
    Close();
    EXPECT_EQ(nullptr, shelves.GetHardDiskShelf());
}

} // namespace
