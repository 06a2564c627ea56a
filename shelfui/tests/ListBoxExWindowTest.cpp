// The list's window on the offscreen platform, in a test window holding what a panel holds: rows
// painted from their own state, the frames recoloured by the focus alone, keys before the frame's
// own handling, the frame as the bar, and the selection read by a worker through the UI thread.
// With KVF_PICTURE_DIR set, the list is written there as book-list-*.png.
#include "shelfui/BookManagementController.h"
#include "shelfui/ListBoxEx.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "platform/graphics/Bitmap.h"
#include "platform/window/Controls.h"
#include "platform/window/Wnd.h"

#include "tests/support/TestFolder.h"
#include "tests/support/shelf/FakeShelf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The window around the list: it records the keys its own pre-translation sees.
class CTestFrame : public CWnd {
public:
    // Notes the key and passes the message on, so recording does not change how it is handled. A
    // key is missing here when the list's own pre-translation has taken it first.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN)
            keys.push_back(static_cast<UINT>(msg->wParam));
        return CWnd::PreTranslateMessage(msg);
    }
    std::vector<UINT> keys;
};

// Keeps what the tests compare, in order of arrival; the other events are dropped.
class CRecordingListener : public CListBoxExListener {
public:
    void OnLButtonDown(UINT, POINT point) override { presses.push_back(point); }
    void OnLButtonUp(UINT, POINT) override {}
    void OnRButtonDown(UINT, POINT) override {}
    void OnRButtonUp(UINT, POINT) override {}
    void OnMouseMove(UINT, POINT) override {}
    BOOL OnMouseWheel(UINT, short, POINT) override { return TRUE; }
    void OnLButtonDblClk(UINT, POINT) override {}
    void OnKeyDown(UINT key, UINT, UINT) override { keys.push_back(key); }
    void OnKeyUp(UINT, UINT, UINT) override {}
    void OnChar(UINT, UINT, UINT) override {}
    void OnSetFocus(CWnd*) override { ++focusGained; }
    void OnKillFocus(CWnd*) override { ++focusLost; }
    void OnContextMenu(CWnd*, POINT) override {}
    void OnNotify(WPARAM code, LPARAM) override { notices.push_back(code); }
    void OnDragOver(POINT) override {}
    CPointedTarget* GetTargetAt(POINT) override { return nullptr; }
    std::vector<UINT> keys;
    std::vector<POINT> presses;
    std::vector<WPARAM> notices;
    int focusGained = 0;
    int focusLost = 0;
};

// Converts ARGB to COLORREF, where red is the lowest byte and blue the third: 0xFF102030 becomes
// 0x302010. This lets a pixel be compared directly with the row colour constants.
COLORREF PixelOf(const gfx::Bitmap& picture, int x, int y)
{
    gfx::ARGB c = 0;
    picture.GetPixel(x, y, &c);
    return static_cast<COLORREF>(gfx::blueOf(c)) << 16 | static_cast<COLORREF>(gfx::greenOf(c)) << 8 | gfx::redOf(c);
}

// Without the environment variable nothing is written, so an ordinary run leaves no files behind.
void SavePicture(const gfx::Bitmap& picture, const char* name)
{
    if (const char* folder = std::getenv("KVF_PICTURE_DIR"))
        picture.SavePng(std::string(folder) + "/" + name);
}

struct ListWindowFixture : ::testing::Test {
    // The first member, so the zone is set before the others are built. In POSIX notation JST-9
    // lies nine hours east of UTC, which keeps local times in the rows the same on any machine.
    CScopedTimeZone zone{"JST-9"};
    // Declared before list, so the parent window object outlives the list inside it.
    CTestFrame frame;
    CListBoxEx list;
    CRecordingListener listener;
    CFakeShelf fake;
    // Empty until a test has put its books into fake and calls MakeShelf.
    std::unique_ptr<CBookShelf> shelf;

    void SetUp() override
    {
        CBookItem::LoadBookRowBitmaps();
        CBookmarkItem::LoadBookmarkRowBitmap();
        RegisterStandardControls();
        // The frame leaves a margin of 10 pixels around the list, which is 420 by 400 with its
        // border. A failed ASSERT here makes gtest skip the test body.
        ASSERT_TRUE(frame.CreateEx(0, WC_STATIC, u"本棚", WS_POPUP | WS_VISIBLE, 0, 0, 440, 420, nullptr, nullptr));
        ASSERT_TRUE(
            list.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 430, 410), &frame, 117, kBookRowHeight, 0xFFFFFF));
        list.SetListener(&listener);
        // Handles what creating the windows has queued, so a test starts without leftover
        // messages.
        PumpWindowEvents();
    }
    void TearDown() override
    {
        // The rows must go before the shelf whose records they were built from. As a later member,
        // shelf is destroyed before list, so waiting for the list's destructor would be too late.
        list.ResetContent();
        PumpWindowEvents();
    }
    HWND ListWindow() { return list.GetWindow()->m_hWnd; }
    std::unique_ptr<gfx::Bitmap> Picture() { return CaptureWindowPicture(ListWindow()); }
    // A row's frame pixel: the outer top line of a book row's box, below the window's border.
    COLORREF FramePixel(const gfx::Bitmap& picture, int row)
    {
        // The picture starts at the window's corner but rows start at the client area, so the
        // border's width is added. With a border of 1 pixel, row 2 is read at y = 1 + 2 *
        // kBookRowHeight. This counts from the first row in view and holds only for rows of book
        // height.
        RECT window;
        ::GetWindowRect(ListWindow(), &window);
        POINT client{0, 0};
        ::ClientToScreen(ListWindow(), &client);
        return PixelOf(picture, 100 + client.x - window.left, client.y - window.top + row * kBookRowHeight);
    }
};

TEST_F(ListWindowFixture, FocusRecoloursTheSelectedFrames)
{
    FakeBook book;
    book.title = u"吾輩は猫である";
    book.author = u"夏目漱石";
    // Four equal books, so the rows differ in nothing but their selection.
    for (int i = 0; i < 4; ++i)
        fake.AddBook(book);
    // Made after the books were added, since its record list is walked right away.
    shelf = fake.MakeShelf();
    for (tag_MgrContentsTbl* r = shelf->GetRecords(); r; r = r->next)
        list.AddItem(new CBookItem(r, 0, nullptr));
    list.SetItemSelected(1, TRUE);
    list.SetItemSelected(2, TRUE);
    // The list has no focus yet, so the selected rows show the grey frame; row 0 shows the colour
    // of an unselected row.
    auto before = Picture();
    ASSERT_NE(nullptr, before);
    EXPECT_EQ(kRowGreyFrame, FramePixel(*before, 1));
    EXPECT_EQ(kRowGreyFrame, FramePixel(*before, 2));
    EXPECT_EQ(0xB8B8B8u, FramePixel(*before, 0));

    // Nothing but the focus changes between the two pictures, so a new frame colour cannot come
    // from a selection call.
    list.GetWindow()->SetFocus();
    PumpWindowEvents();
    auto focused = Picture();
    EXPECT_EQ(kRowFocusFrame, FramePixel(*focused, 1));
    EXPECT_EQ(kRowFocusFrame, FramePixel(*focused, 2));
    EXPECT_EQ(0xB8B8B8u, FramePixel(*focused, 3));
    EXPECT_EQ(1, listener.focusGained);
    // Below the rows only the background shows.
    EXPECT_EQ(0xFFFFFFu, PixelOf(*focused, 100, 4 * kBookRowHeight + 10));
}

TEST_F(ListWindowFixture, EscAndEnterReachTheListBeforeTheFrame)
{
    list.GetWindow()->SetFocus();
    // Posted and not sent, because a message passes through PreTranslateMessage only when the
    // message loop takes it from the queue.
    for (UINT key : {VK_ESCAPE, VK_RETURN, UINT('A')})
        list.GetWindow()->PostMessage(WM_KEYDOWN, key, 1);
    PumpWindowEvents();
    // The listener sees all three keys. The frame sees 'A' alone, as the list takes Esc and Enter
    // before its parent is asked.
    EXPECT_EQ((std::vector<UINT>{VK_ESCAPE, VK_RETURN, UINT('A')}), listener.keys);
    EXPECT_EQ(std::vector<UINT>{UINT('A')}, frame.keys); // only the key the list left to the path
}

TEST_F(ListWindowFixture, TabIsHeldDuringACapture)
{
    list.GetWindow()->SetFocus();
    // While the list holds the mouse capture, Tab reaches neither the frame nor the listener.
    list.GetWindow()->SetCapture();
    list.GetWindow()->PostMessage(WM_KEYDOWN, VK_TAB, 1);
    PumpWindowEvents();
    EXPECT_TRUE(frame.keys.empty());
    EXPECT_TRUE(listener.keys.empty());
    // The same key again without the capture now gets through to the frame, which shows that the
    // capture alone held it back.
    ReleaseCapture();
    list.GetWindow()->PostMessage(WM_KEYDOWN, VK_TAB, 1);
    PumpWindowEvents();
    EXPECT_EQ(std::vector<UINT>{VK_TAB}, frame.keys);
}

TEST_F(ListWindowFixture, TheFrameIsTheBar)
{
    RECT window;
    list.GetWindow()->GetWindowRect(&window);
    RECT client;
    list.GetWindow()->GetClientRect(&client);
    // Brought to screen coordinates to be comparable with the window rectangle.
    list.GetWindow()->ClientToScreen(&client);
    // Equal left edges mean there is no border to hit, so the test is skipped and does not fail.
    if (client.left == window.left)
        GTEST_SKIP() << "the list's window shows no frame here";
    // WM_NCHITTEST takes screen coordinates. This point is on the left border, the next one 5
    // pixels inside the client area, and the two must be answered differently.
    EXPECT_EQ(7, list.GetWindow()->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(window.left, window.top + 30)));
    EXPECT_NE(7, list.GetWindow()->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(client.left + 5, client.top + 5)));
}

TEST_F(ListWindowFixture, MessagesAndMouseGoToTheListener)
{
    // A sent message is handled before SendMessage returns, so no pumping is needed before the
    // check.
    list.GetWindow()->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 30));
    ASSERT_EQ(1u, listener.presses.size());
    EXPECT_EQ(20, listener.presses[0].x);
    EXPECT_EQ(30, listener.presses[0].y);
    EXPECT_EQ(1, list.SendNotify(LIST_NOTIFY_REBUILD, 0));
    EXPECT_EQ(std::vector<WPARAM>{LIST_NOTIFY_REBUILD}, listener.notices);
    EXPECT_TRUE(list.PtInClient(POINT{5, 5}));
    // Client coordinates start at 0 inside the border, so -1 is just outside.
    EXPECT_FALSE(list.PtInClient(POINT{-1, 5}));
}

// A visitor that records the rows it is shown and the thread it runs on.
class CIndexVisitor : public CListBoxEx::IEnumSelectedItems {
public:
    // Takes no lock: it runs on whichever thread enumerates, so the results may be read elsewhere
    // only after that thread is joined or the sent message has been answered.
    BOOL OnItem(int index, CListItem*, CListBoxEx*) override
    {
        indexes.push_back(index);
        thread = std::this_thread::get_id();
        return TRUE;
    }
    std::vector<int> indexes;
    std::thread::id thread;
};

TEST_F(ListWindowFixture, AWorkerReadsTheSelectionThroughTheUiThread)
{
    for (int i = 0; i < 6; ++i)
        list.AddItem(new CTagItem(new CTag("群")));
    // Out of order again, as the result must follow the rows.
    for (int index : {4, 0, 2})
        list.SetItemSelected(index, TRUE);
    // Written by the worker while this thread polls it, so it has to be atomic.
    std::atomic<bool> done{false};
    ListIndexList indexes;
    CIndexVisitor visitor;
    int count = 0;
    std::thread worker([&] {
        list.GetSelectedIndexes(&indexes);
        count = list.GetSelectedCount();
        list.EnumSelected(&visitor); // directly: on the worker itself
        done = true;
    });
    // The worker's reads are served by this thread, so it must keep pumping. Joining at once would
    // leave both waiting for each other.
    while (!done)
        PumpWindowEvents();
    // After the join the worker's plain writes to indexes and count can be read without a lock.
    worker.join();
    std::vector<int> read;
    for (POSITION pos = indexes.GetHeadPosition(); pos;)
        read.push_back(static_cast<int>(indexes.GetNext(pos)));
    EXPECT_EQ((std::vector<int>{0, 2, 4}), read);
    EXPECT_EQ(3, count);

    CIndexVisitor served;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        // A message sent from another thread runs on the thread that owns the window while the
        // sender waits. The visitor is therefore called here, which its recorded thread id
        // confirms below.
        list.GetWindow()->SendMessage(UM_LIST_ENUM_SELECTED,
                                      reinterpret_cast<WPARAM>(static_cast<CListBoxEx::IEnumSelectedItems*>(&served)));
        sent = true;
    });
    while (!sent)
        PumpWindowEvents();
    sender.join();
    EXPECT_EQ((std::vector<int>{0, 2, 4}), served.indexes);
    EXPECT_EQ(std::this_thread::get_id(), served.thread);
}

TEST_F(ListWindowFixture, PictureOfEveryRowState)
{
    const WORD novels = fake.AddCategory(u"小説");
    fake.AddCategory(u"空の分類");
    // The books vary what a row has to draw: a missing author, a title too long for its row, a
    // protected book, and a reading time that is set or 0.
    const struct {
        const char16_t* title;
        const char16_t* author;
        BYTE flags;
        DWORD lastRead;
    } books[] = {
        {u"吾輩は猫である", u"夏目漱石", CONTENTS_BOOK, 0},
        {u"銀河鉄道の夜", u"宮沢賢治", CONTENTS_BOOK, 1615777200},
        {u"羅生門", u"", CONTENTS_BOOK_PROTECTED, 0},
        {u"舞姫 — 森鷗外全集 第一巻 長い題名の本はここで切れる", u"森鷗外", CONTENTS_BOOK, 0},
        {u"山月記", u"中島敦", CONTENTS_BOOK, 1615777200},
        {u"坊っちゃん", u"夏目漱石", CONTENTS_BOOK, 0},
    };
    for (const auto& b : books) {
        FakeBook book;
        book.title = b.title;
        book.author = b.author;
        book.publisher = u"青空文庫";
        book.flags = b.flags;
        book.lastRead = b.lastRead;
        // All six go into the first category, so the second stays empty for its own row.
        book.categoryId = novels;
        fake.AddBook(book);
    }
    shelf = fake.MakeShelf();
    // Declared before history, so the folder is still there when history is destroyed.
    TestFolder folder;
    CFakeBookmarkHistory history(folder.Path());
    history.AddEntry(*CFakeShelf::GetRecordAt(*shelf, 0), u"猫の名前はまだ無い。");
    history.AddEntry(*CFakeShelf::GetRecordAt(*shelf, 1), u"");

    // Category rows: full, empty, marked 0 to 3, and selected.
    int index = 0;
    const int marks[] = {ITEM_MARK_NONE,   ITEM_MARK_NONE,   ITEM_MARK_DROP,
                         ITEM_MARK_INSERT, ITEM_MARK_MOVING, ITEM_MARK_DASHED};
    for (int mark : marks) {
        // Index 1 takes the empty category with id 2; the other five rows share category 1.
        CUserTag* category = shelf->GetCategory(static_cast<WORD>(index == 1 ? 2 : 1));
        auto* row = new CTagItem(category);
        // The mark is set on the row before the list has it, so the row is already marked when it
        // is added.
        row->SetMark(mark);
        list.AddItem(row);
        ++index;
    }
    list.SetItemSelected(5, TRUE);
    // Book rows: every mark, selected or not.
    const int bookMarks[] = {ITEM_MARK_NONE,   ITEM_MARK_NONE,   ITEM_MARK_INSERT,
                             ITEM_MARK_MOVING, ITEM_MARK_DASHED, ITEM_MARK_DROP};
    // The six category rows come first, so book i becomes row 6 + i.
    for (int i = 0; i < 6; ++i) {
        auto* row = new CBookItem(CFakeShelf::GetRecordAt(*shelf, i), i % 2 ? 5 : 0, nullptr);
        row->SetMark(bookMarks[i]);
        list.AddItem(row);
    }
    // Rows 7, 9 and 10 are books 1, 3 and 4: one without a mark, one moving and one dashed.
    for (int selected : {7, 9, 10})
        list.SetItemSelected(selected, TRUE);
    auto unfocused = Picture();
    ASSERT_NE(nullptr, unfocused);
    SavePicture(*unfocused, "book-list-rows.png");
    list.GetWindow()->SetFocus();
    PumpWindowEvents();
    auto focused = Picture();
    SavePicture(*focused, "book-list-rows-focused.png");
    EXPECT_EQ(kRowFocusFrame, FramePixel(*focused, 7));
    // The moving book row stays without a frame although selected.
    EXPECT_EQ(0xB8B8B8u, FramePixel(*focused, 9));

    // Emptied before the height changes, as the height applies to the whole list and bookmark rows
    // use another one.
    list.ResetContent();
    list.SetItemHeight(kBookmarkRowHeight);
    for (int i = 0; i < history.History().GetEntryCount(); ++i)
        list.AddItem(new CBookmarkItem(history.History().GetEntry(i)));
    list.SetItemSelected(0, TRUE);
    auto bookmarks = Picture();
    SavePicture(*bookmarks, "book-list-bookmarks.png");
    // The list still has the focus from the picture before, so the selection shows the focus
    // colour at once. FramePixel works here because row 0 makes its book row height count for
    // nothing.
    EXPECT_EQ(kRowFocusFrame, FramePixel(*bookmarks, 0));
}

} // namespace
