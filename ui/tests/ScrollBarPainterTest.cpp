// The own-look scroll bars: their geometry, the subclass chain they stand on, and lists of the
// window layer with a painter attached, driven by the pointer as a user would.
#include "UiTestSupport.h"

#include "platform/window/Controls.h"
#include "platform/window/NonClient.h"
#include "platform/window/SimulatedInput.h"
#include "ui/ScrollBarPainter.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace {

// ---------------------------------------------------------------- geometry

SCROLLINFO Info(int max, UINT page, int pos)
{
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    // The range starts at 0, so max is also the span that the expected thumb lengths in the table
    // divide by.
    info.nMin = 0;
    info.nMax = max;
    info.nPage = page;
    info.nPos = pos;
    return info;
}

// Two buttons of 17 leave 166 of a 200 long bar for the track. A page of 50 in the range 0 to 99
// gives a thumb of 49 * 166 / 99 = 82, from 17 to 99. A page of 20 in 0 to 199 gives 19 * 166 /
// 199 = 15, so the thumb runs from 17 to 32 at the start and from 168 to 183 at the end.
TEST(ScrollBarGeometryTest, ThumbFollowsRangePageAndPosition)
{
    // The table also holds the extremes. A page of 10 in 0 to 99999 computes to length 0 and is
    // raised to 7. A bar of 40 has a track of only 6, less than that minimum, so it gets no thumb.
    // Near 2^31 the product with 166 is about 1.8 * 10^11, which needs 64 bits; the thumb comes
    // out 83 long, from 100 to 183.
    struct Case {
        const char* name;
        int length;
        SCROLLINFO info;
        bool thumb;
        int start, end; // along the bar
    } cases[] = {
        {"a list shorter than a page", 200, Info(3, 10, 0), false, 0, 0},
        {"max 0", 200, Info(0, 0, 0), false, 0, 0},
        {"half the range in a page", 200, Info(99, 50, 0), true, 17, 17 + 49 * 166 / 99},
        {"a thumb computed below 7 is 7 long", 200, Info(99999, 10, 0), true, 17, 24},
        {"at the start it touches the first button", 200, Info(199, 20, 0), true, 17, 17 + 19 * 166 / 199},
        {"at the end it touches the second button", 200, Info(199, 20, 180), true, 183 - 19 * 166 / 199, 183},
        {"a position past the end stays on the bar", 200, Info(199, 20, 500), true, 183 - 19 * 166 / 199, 183},
        {"a range near 2^31", 200, Info(2147483646, 1u << 30, 2147483646 - (1 << 30) + 1), true,
         183 - static_cast<int>((int64_t{1 << 30} - 1) * 166 / 2147483646), 183},
        {"a bar too short for a thumb", 40, Info(99, 10, 0), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollBarPainter::Layout layout = ScrollBarPainter::LayOut(true, c.length, 17, c.info);
        EXPECT_EQ(layout.first.top, 0);
        // The shortest bar in the table still gets min(17, 40 / 2) = 17. The bar of 20 after the
        // loop gets 10, so its two buttons meet with no track between them.
        EXPECT_EQ(layout.first.bottom, std::min(17, c.length / 2));
        EXPECT_EQ(layout.second.bottom, c.length);
        ASSERT_EQ(layout.hasThumb, c.thumb);
        if (!c.thumb)
            continue;
        EXPECT_EQ(layout.thumb.top, c.start);
        EXPECT_EQ(layout.thumb.bottom, c.end);
        EXPECT_EQ(layout.thumb.left, 0);
        EXPECT_EQ(layout.thumb.right, 17);
    }
    // A horizontal bar lays out the same along its width; a tiny one has half-size buttons.
    ScrollBarPainter::Layout flat = ScrollBarPainter::LayOut(false, 20, 17, Info(99, 10, 0));
    EXPECT_EQ(flat.first.right, 10);
    EXPECT_EQ(flat.second.left, 10);
    EXPECT_EQ(flat.first.bottom, 17);
    EXPECT_FALSE(flat.hasThumb);
}

// ---------------------------------------------------------------- subclassing

std::string g_trace;
// Written when BaseProc or WatchProc is put into a window; both forward their messages to it.
WNDPROC g_layerProc;

// The bottom of the chain under test. It adds X for WM_USER + 1, so a trace that ends in a single
// X shows that the message came through the hooks above and arrived once.
LRESULT BaseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1)
        g_trace += 'X';
    return CallWindowProc(g_layerProc, hwnd, message, wParam, lParam);
}

// Adds its letter before it passes the message down, so the trace lists the hooks in the order
// they are entered, the newest first.
class Tracer : public CSubclassWnd {
public:
    explicit Tracer(char name) : m_name(name) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER + 1)
            g_trace += m_name;
        return CSubclassWnd::WindowProc(message, wParam, lParam);
    }
    char m_name;
};

// Gives each test a window whose procedure has been swapped by hand for BaseProc. The subclass
// objects then hook in above a known procedure, and a test can check that exactly this one is back
// after they leave.
class SubclassTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_window.CreateEx(0, WC_STATIC, u"", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr));
        g_layerProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(m_window.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BaseProc)));
    }
    void TearDown() override { m_window.DestroyWindow(); }
    std::string Send()
    {
        // Clearing first ties the returned letters to one message. SendMessage returns after the
        // whole chain has run, so the trace is complete when it is read.
        g_trace.clear();
        m_window.SendMessage(WM_USER + 1);
        return g_trace;
    }
    // Declared before m_window, so the application is constructed first and destroyed last.
    TestApp m_app;
    CWnd m_window;
};

// Starting from the sorted "ABC", next_permutation yields all six orders before it returns false.
// For "BAC" the traces after each removal are "CAX", "CX" and "X": taking out B, which is neither
// top nor bottom, has to join C to A.
TEST_F(SubclassTest, ThreeSubclassesUnhookedInEveryOrderKeepTheChain)
{
    std::string order = "ABC";
    do {
        SCOPED_TRACE(order);
        Tracer a('A'), b('B'), c('C');
        Tracer* by[] = {&a, &b, &c};
        a.HookWindow(&m_window);
        b.HookWindow(&m_window);
        c.HookWindow(&m_window);
        EXPECT_EQ(Send(), "CBAX");
        std::string left = "CBA";
        for (char name : order) {
            by[name - 'A']->HookWindow(static_cast<CWnd*>(nullptr));
            left.erase(left.find(name), 1);
            EXPECT_EQ(Send(), left + "X");
        }
        // A trace of "X" alone would also result from a leftover hook that merely forwards, so the
        // installed procedure itself is compared.
        EXPECT_EQ(GetWindowLongPtr(m_window.m_hWnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&BaseProc));
    } while (std::next_permutation(order.begin(), order.end()));
}

// Default must use the parameters of the message its caller is handling, even after another
// message was handled in between. The outer message carries (5, 6) and sends a nested one with (7,
// 8), so Last records (7, 8) first and then (5, 6). Its result of 40 comes back through Default,
// and the added 1 makes 41.
TEST_F(SubclassTest, DefaultRepeatsTheMessageBeingHandled)
{
    struct Repeater : CSubclassWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_USER + 2) {
                // A message sent meanwhile is handled whole; Default still names this one.
                ::SendMessage(GetHwnd(), WM_USER + 3, 7, 8);
                return Default() + 1;
            }
            if (message == WM_USER + 3)
                return Default();
            return CSubclassWnd::WindowProc(message, wParam, lParam);
        }
    } repeater;
    // Static because a local class such as Last cannot use the automatic variables of the function
    // around it. The list therefore outlives a run of the test and is cleared before use.
    static std::vector<std::pair<WPARAM, LPARAM>> seen;
    seen.clear();
    struct Last : CSubclassWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_USER + 2 || message == WM_USER + 3) {
                seen.emplace_back(wParam, lParam);
                return 40;
            }
            return CSubclassWnd::WindowProc(message, wParam, lParam);
        }
    } last;
    // Last is hooked first so that it lies beneath Repeater and receives what Default passes on.
    last.HookWindow(&m_window);
    repeater.HookWindow(&m_window);
    EXPECT_EQ(m_window.SendMessage(WM_USER + 2, 5, 6), 41);
    EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, LPARAM>>{{7, 8}, {5, 6}}));
    // Both objects are locals while the window lives on until TearDown, so they leave the chain
    // here, the newest first.
    repeater.HookWindow(static_cast<CWnd*>(nullptr));
    last.HookWindow(static_cast<CWnd*>(nullptr));
}

// Taken at WM_NCDESTROY, the last message a window receives, while its handle can still be
// queried. It is true only if WatchProc is the installed procedure at that moment, which means
// that the hooks above it were gone before they passed the message down.
bool g_restoredBeforeGone;
LRESULT WatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        g_restoredBeforeGone = GetWindowLongPtr(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&WatchProc);
    return CallWindowProc(g_layerProc, hwnd, message, wParam, lParam);
}

TEST_F(SubclassTest, DestroyingASubclassedListPutsItsProcedureBackFirst)
{
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 80, 80), &m_window, 3));
    // WatchProc goes in before the painter and the tracer, so it is the procedure they find and
    // have to put back.
    g_layerProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(list.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchProc)));
    ScrollBarPainter_ListBox painter;
    Tracer extra('E');
    ASSERT_TRUE(painter.Attach(&list));
    extra.HookWindow(&list);
    g_restoredBeforeGone = false;
    list.DestroyWindow();
    EXPECT_TRUE(g_restoredBeforeGone);
    EXPECT_FALSE(painter.IsHooked());
    EXPECT_FALSE(extra.IsHooked());
    EXPECT_EQ(painter.GetHideCount(), 0);
}

// ---------------------------------------------------------------- lists with painters

// Colours of the program's bars, and of the layer's own.
const std::set<uint32_t> kOwnLook = {0xCACACA, 0xE5E5E5, 0xB8B8B8, 0x717179};
// No value here occurs in kOwnLook, so a single pixel of one of these colours inside a bar tells
// the two looks apart.
const std::set<uint32_t> kLayerLook = {0xF0F0F0, 0xCDCDCD, 0xA6A6A6, 0x606060, 0xDADADA};

// Masks off the alpha byte, so a pixel compares directly with a 0xRRGGBB value.
uint32_t Rgb(const gfx::Bitmap& picture, int x, int y)
{
    gfx::ARGB colour = 0;
    picture.GetPixel(x, y, &colour);
    return colour & 0xFFFFFF;
}

// Each test builds its list with Make, then compares captured pictures with the colour sets. A
// check while a button is held sits in a RunLater callback, which stores its findings in locals
// and ends by sending the button release; the expectations follow after the press has returned.
class PainterTest : public testing::Test {
protected:
    // A list of 200 rows in the main window, the painter attached.
    void Make(DWORD style, DWORD exStyle = 0, CRect rect = CRect(10, 10, 250, 210))
    {
        // LBS_NOINTEGRALHEIGHT keeps the list at exactly the given height. Without it the system
        // may shorten the list to whole rows, and positions worked out from the rectangle would no
        // longer fit.
        ASSERT_TRUE(m_list.CreateEx(exStyle, WC_LISTBOX, u"",
                                    WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | style, rect,
                                    &m_app.m_main, 100));
        for (int i = 1; i <= 200; ++i) {
            std::string name = "Book " + std::to_string(i);
            // Widening the name one char at a time is enough because it holds only ASCII.
            m_list.AddString(std::u16string(name.begin(), name.end()).c_str());
        }
        ASSERT_TRUE(m_painter.Attach(&m_list));
        // Carries out the pending painting now, so that a picture taken next shows the finished
        // list.
        UpdateWindow(m_list.m_hWnd);
    }
    void TearDown() override
    {
        // A failed ASSERT in Make leaves only Make, so there may be no list to destroy. Destroying
        // it here, before the members go, means that the painter and the list object both still
        // exist while the window is taken down.
        if (IsWindow(m_list.m_hWnd))
            m_list.DestroyWindow();
    }
    RECT Bar(int bar)
    {
        // Starts as all zeros; tests that need the horizontal bar compare its right edge with 0
        // before they rely on it.
        RECT r{};
        m_painter.GetBarRect(bar, &r);
        return r;
    }
    // The picture of the list with its strips, and a point of it in window coordinates.
    std::unique_ptr<gfx::Bitmap> Picture() { return CaptureWindowPicture(m_list.m_hWnd); }
    POINT InWindow(POINT screen)
    {
        // The window rectangle is used, not the client area, because the scroll bars lie outside
        // the client area and the picture includes them.
        RECT w;
        GetWindowRect(m_list.m_hWnd, &w);
        return POINT{screen.x - w.left, screen.y - w.top};
    }
    // Whether every pixel of a screen rectangle of the picture has one of the colours.
    bool AllOf(const gfx::Bitmap& picture, RECT screen, const std::set<uint32_t>& colours)
    {
        // Right and bottom are exclusive, as usual for a RECT. An empty rectangle has no pixel
        // that could fail and so passes, which makes it necessary to check separately that a bar
        // exists.
        POINT a = InWindow(POINT{screen.left, screen.top});
        POINT b = InWindow(POINT{screen.right, screen.bottom});
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x < b.x; ++x)
                if (colours.count(Rgb(picture, x, y)) == 0)
                    return false;
        return true;
    }
    // Pressed buttons lack their shadow: the pixel at the button's bottom-right corner shows the
    // bar's background instead.
    bool Pressed(const gfx::Bitmap& picture, POINT bottomRight)
    {
        POINT at = InWindow(bottomRight);
        return Rgb(picture, at.x, at.y) == 0xCACACA;
    }
    TestApp m_app;
    CListBox m_list;
    ScrollBarPainter_ListBox m_painter;
};

TEST_F(PainterTest, HitTestOrderThumbButtonsTrack)
{
    Make(WS_VSCROLL);
    // With row 50 on top the thumb stands clear of the up button, so a point 2 above the thumb is
    // track.
    m_list.SetTopIndex(50);
    RECT bar = Bar(SB_VERT);
    int x = (bar.left + bar.right) / 2;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(m_list.m_hWnd, SB_VERT, &info);
    // LayOut counts from the start of the bar, so bar.top is added to its results to get screen
    // points.
    ScrollBarPainter::Layout layout = ScrollBarPainter::LayOut(true, bar.bottom - bar.top, 17, info);
    EXPECT_EQ(m_painter.HitTest(POINT{x, bar.top + (layout.thumb.top + layout.thumb.bottom) / 2}),
              ScrollBarPainter::kVerticalThumb);
    EXPECT_EQ(m_painter.HitTest(POINT{x, bar.top + 3}), ScrollBarPainter::kUpButton);
    EXPECT_EQ(m_painter.HitTest(POINT{x, bar.bottom - 3}), ScrollBarPainter::kDownButton);
    EXPECT_EQ(m_painter.HitTest(POINT{x, bar.top + layout.thumb.top - 2}), 0); // the track
    EXPECT_EQ(m_painter.HitTest(POINT{bar.left - 20, bar.top + 3}), 0); // the rows
}

TEST_F(PainterTest, UpAtTheTopLeavesThePositionAndTheButtonShowsUnpressedAfter)
{
    Make(WS_VSCROLL);
    RECT bar = Bar(SB_VERT);
    POINT up{(bar.left + bar.right) / 2, bar.top + 5};
    // The button is 17 wide and 17 high, so an offset of 16 from the bar's corner is its last
    // pixel in both directions.
    POINT corner{bar.left + 16, bar.top + 16};
    bool pressedMeanwhile = false;
    // Queued before the press because the press is expected to return only after the release sent
    // from inside this callback. Called in the other order, nothing would let go of the button.
    RunLater(0, [&] {
        UpdateWindow(m_list.m_hWnd);
        pressedMeanwhile = Pressed(*Picture(), corner);
        SimulateMouse(WM_LBUTTONUP, up);
    });
    SimulateMouse(WM_LBUTTONDOWN, up);
    EXPECT_TRUE(pressedMeanwhile);
    EXPECT_EQ(m_list.GetTopIndex(), 0);
    EXPECT_EQ(m_painter.GetPressedPart(), 0);
    auto after = Picture();
    EXPECT_FALSE(Pressed(*after, corner));
    EXPECT_TRUE(AllOf(*after, bar, kOwnLook));
}

TEST_F(PainterTest, HoldingTheDownButtonScrollsAndShowsItPressed)
{
    Make(WS_VSCROLL);
    m_list.SetTopIndex(90);
    UpdateWindow(m_list.m_hWnd);
    KeepPicture(*Picture(), "list-middle.png");
    RECT bar = Bar(SB_VERT);
    POINT down{(bar.left + bar.right) / 2, bar.bottom - 5};
    int topMeanwhile = 0;
    bool pressedMeanwhile = false;
    bool ownLook = false;
    // After 700 ms the repeats have had about 300 ms to run. The press takes the top row from 90
    // to 91 and at least one repeat takes it to 92.
    RunLater(700, [&] {
        PumpWindowEvents();
        topMeanwhile = m_list.GetTopIndex();
        auto picture = Picture();
        KeepPicture(*picture, "list-down-held.png");
        pressedMeanwhile = Pressed(*picture, POINT{bar.left + 16, bar.bottom - 1});
        ownLook = AllOf(*picture, bar, kOwnLook);
        SimulateMouse(WM_LBUTTONUP, down);
    });
    SimulateMouse(WM_LBUTTONDOWN, down);
    EXPECT_GE(topMeanwhile, 92); // the first line and the repeats after 400 ms
    EXPECT_TRUE(pressedMeanwhile);
    EXPECT_TRUE(ownLook);
    EXPECT_FALSE(Pressed(*Picture(), POINT{bar.left + 16, bar.bottom - 1}));
}

TEST_F(PainterTest, DraggingTheThumbShowsOnlyTheProgramsThumb)
{
    Make(WS_VSCROLL | WS_HSCROLL);
    // An extent of 600 is wider than the list's 240, so the horizontal bar appears.
    m_list.SendMessage(LB_SETHORIZONTALEXTENT, 600);
    m_list.SetTopIndex(90);
    UpdateWindow(m_list.m_hWnd);
    RECT bar = Bar(SB_VERT);
    RECT flat = Bar(SB_HORZ);
    ASSERT_NE(flat.right, 0);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(m_list.m_hWnd, SB_VERT, &info);
    ScrollBarPainter::Layout layout = ScrollBarPainter::LayOut(true, bar.bottom - bar.top, 17, info);
    POINT thumb{(bar.left + bar.right) / 2, bar.top + (layout.thumb.top + layout.thumb.bottom) / 2};
    int topMeanwhile = 0;
    // Each flag starts at the value its expectation rejects, layerLook therefore at true, so the
    // test fails if the callback never runs.
    bool ownLook = false, layerLook = true, thumbPressed = false, markerKept = false;
    RunLater(0, [&] {
        SimulateMouse(WM_MOUSEMOVE, POINT{thumb.x, thumb.y + 10});
        SimulateMouse(WM_MOUSEMOVE, POINT{thumb.x, thumb.y + 30});
        PumpWindowEvents();
        UpdateWindow(m_list.m_hWnd);
        topMeanwhile = m_list.GetTopIndex();
        auto picture = Picture();
        KeepPicture(*picture, "list-thumb-held.png");
        ownLook = AllOf(*picture, bar, kOwnLook);
        // Cleared only once the callback runs; from here one pixel in a layer colour sets it again
        // for good.
        layerLook = false;
        POINT a = InWindow(POINT{bar.left, bar.top});
        for (int y = a.y; y < a.y + (bar.bottom - bar.top); ++y)
            for (int x = a.x; x < a.x + 17; ++x)
                layerLook = layerLook || kLayerLook.count(Rgb(*picture, x, y)) != 0;
        // The drag has changed the position, so the thumb's lower edge is worked out anew; the
        // layout from before the press no longer matches the picture.
        info.fMask = SIF_ALL;
        GetScrollInfo(m_list.m_hWnd, SB_VERT, &info);
        ScrollBarPainter::Layout now = ScrollBarPainter::LayOut(true, bar.bottom - bar.top, 17, info);
        thumbPressed = Pressed(*picture, POINT{bar.left + 16, bar.top + now.thumb.bottom - 1});
        // While the thumb is held, the hover repaint leaves the horizontal bar alone.
        POINT mark = InWindow(POINT{(flat.left + flat.right) / 2, flat.top + 8});
        HDC dc = GetWindowDC(m_list.m_hWnd);
        // Magenta is in neither colour set, so it vanishes as soon as the bar is painted again.
        // Its red and blue are equal, so it reads the same in the byte order of SetPixel and in
        // that of Rgb.
        SetPixel(dc, mark.x, mark.y, RGB(255, 0, 255));
        ReleaseDC(m_list.m_hWnd, dc);
        // The message is posted, so it is handled in the pump that follows, before the picture is
        // taken.
        PostMessage(m_list.m_hWnd, UM_SCROLLBAR_HOVER, 0, 0);
        PumpWindowEvents();
        markerKept = Rgb(*Picture(), mark.x, mark.y) == 0xFF00FF;
        // The release comes at the point of the last move and adds no further drag, so the top row
        // must stay at topMeanwhile.
        SimulateMouse(WM_LBUTTONUP, POINT{thumb.x, thumb.y + 30});
    });
    SimulateMouse(WM_LBUTTONDOWN, thumb);
    EXPECT_GT(topMeanwhile, 90);
    EXPECT_TRUE(ownLook);
    EXPECT_FALSE(layerLook);
    EXPECT_TRUE(thumbPressed);
    EXPECT_TRUE(markerKept);
    EXPECT_EQ(m_painter.GetHideCount(), 0);
    EXPECT_EQ(m_list.GetTopIndex(), topMeanwhile);
}

TEST_F(PainterTest, BookshelfSizedListInTheMiddleNormalDownHeldAndThumbHeld)
{
    // The main list's style and size on a bookshelf window of 580 x 551: rows of 25 pixels.
    m_app.m_main.MoveWindow(100, 100, 580, 551);
    Make(WS_VSCROLL | LBS_DISABLENOSCROLL | WS_CLIPCHILDREN, 0, CRect(10, 61, 570, 501));
    m_list.SetItemHeight(0, 25);
    // The list is 440 high, so 17 whole rows of 25 fit and half of them is 8. The top index
    // becomes 100 - 8 = 92, which puts row 100 near the middle.
    m_list.SetTopIndex(100 - 440 / 25 / 2);
    UpdateWindow(m_list.m_hWnd);
    auto normal = Picture();
    KeepPicture(*normal, "bookshelf-list-middle.png");
    RECT bar = Bar(SB_VERT);
    EXPECT_TRUE(AllOf(*normal, bar, kOwnLook));
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(m_list.m_hWnd, SB_VERT, &info);
    ScrollBarPainter::Layout layout = ScrollBarPainter::LayOut(true, bar.bottom - bar.top, 17, info);
    // Position 92 is about half of 200 - 17 = 183, the last position for 17 rows in view, so the
    // middle of the thumb must lie within 10 pixels of the middle of the bar.
    EXPECT_NEAR((layout.thumb.top + layout.thumb.bottom) / 2, (bar.bottom - bar.top) / 2, 10);

    POINT down{(bar.left + bar.right) / 2, bar.bottom - 5};
    bool downPressed = false;
    // 100 ms is shorter than the 400 ms before the repeats start, so the button is seen held after
    // its first line only.
    RunLater(100, [&] {
        PumpWindowEvents();
        auto held = Picture();
        KeepPicture(*held, "bookshelf-list-down-held.png");
        downPressed = Pressed(*held, POINT{bar.left + 16, bar.bottom - 1});
        SimulateMouse(WM_LBUTTONUP, down);
    });
    SimulateMouse(WM_LBUTTONDOWN, down);
    EXPECT_TRUE(downPressed);

    // The press on the down button has scrolled the list, so the thumb is located again before it
    // is pressed.
    GetScrollInfo(m_list.m_hWnd, SB_VERT, &info);
    layout = ScrollBarPainter::LayOut(true, bar.bottom - bar.top, 17, info);
    POINT thumb{(bar.left + bar.right) / 2, bar.top + (layout.thumb.top + layout.thumb.bottom) / 2};
    bool thumbPressed = false;
    RunLater(0, [&] {
        SimulateMouse(WM_MOUSEMOVE, POINT{thumb.x, thumb.y + 40});
        PumpWindowEvents();
        UpdateWindow(m_list.m_hWnd);
        auto held = Picture();
        KeepPicture(*held, "bookshelf-list-thumb-held.png");
        GetScrollInfo(m_list.m_hWnd, SB_VERT, &info);
        ScrollBarPainter::Layout now = ScrollBarPainter::LayOut(true, bar.bottom - bar.top, 17, info);
        thumbPressed = Pressed(*held, POINT{bar.left + 16, bar.top + now.thumb.bottom - 1});
        SimulateMouse(WM_LBUTTONUP, POINT{thumb.x, thumb.y + 40});
    });
    SimulateMouse(WM_LBUTTONDOWN, thumb);
    EXPECT_TRUE(thumbPressed);
}

TEST_F(PainterTest, LosingTheHorizontalBarRepaintsItsStrip)
{
    Make(WS_VSCROLL | WS_HSCROLL, 0, CRect(10, 10, 250, 210));
    // An extent of 300 does not fit the width of 240 and calls for a bar. Once the list is 380
    // wide, 363 remain beside a vertical bar of 17, so the horizontal bar goes.
    m_list.SendMessage(LB_SETHORIZONTALEXTENT, 300);
    UpdateWindow(m_list.m_hWnd);
    RECT flat = Bar(SB_HORZ);
    ASSERT_NE(flat.right, 0);
    EXPECT_TRUE(AllOf(*Picture(), flat, kOwnLook));
    m_list.MoveWindow(10, 10, 380, 200);
    UpdateWindow(m_list.m_hWnd);
    RECT none{};
    EXPECT_FALSE(m_painter.GetBarRect(SB_HORZ, &none));
    auto picture = Picture();
    KeepPicture(*picture, "list-lost-horizontal-bar.png");
    // The former strip now shows rows: white right of their text, no bar.
    POINT a = InWindow(POINT{flat.left, flat.top});
    int white = 0;
    for (int y = a.y; y < a.y + 17; ++y)
        for (int x = a.x + 80; x < a.x + (flat.right - flat.left); ++x)
            white += Rgb(*picture, x, y) == 0xFFFFFF;
    // The count starts 80 pixels in, to the right of the row texts. For a former strip 223 wide
    // that is 143 columns in 17 lines, or 2431 pixels, and a single one in another colour fails
    // the test.
    EXPECT_EQ(white, 17 * (flat.right - flat.left - 80));
}

TEST_F(PainterTest, ABarOnTheLeftIsPaintedOnTheLeft)
{
    Make(WS_VSCROLL, WS_EX_LEFTSCROLLBAR);
    RECT bar = Bar(SB_VERT);
    RECT window;
    GetWindowRect(m_list.m_hWnd, &window);
    EXPECT_EQ(bar.left, window.left);
    auto picture = Picture();
    KeepPicture(*picture, "list-left-bar.png");
    EXPECT_TRUE(AllOf(*picture, bar, kOwnLook));
    // The list is at its first row, so the thumb is at the other end of the bar. The point is 20
    // above the end, 3 clear of the 17 high button.
    EXPECT_EQ(Rgb(*picture, 8, bar.bottom - window.top - 20), 0xCACACAu); // the track above the down button
    EXPECT_EQ(Rgb(*picture, window.right - window.left - 3, 3), 0xFFFFFFu); // a row at the right
}

TEST_F(PainterTest, RepaintBarsKeepsTheOtherBarWhileAPartIsHeld)
{
    Make(WS_VSCROLL | WS_HSCROLL);
    m_list.SendMessage(LB_SETHORIZONTALEXTENT, 600);
    UpdateWindow(m_list.m_hWnd);
    RECT bar = Bar(SB_VERT);
    RECT flat = Bar(SB_HORZ);
    POINT down{(bar.left + bar.right) / 2, bar.bottom - 5};
    POINT mark = InWindow(POINT{(flat.left + flat.right) / 2, flat.top + 8});
    bool keptWithKeep = false, paintedWithout = false;
    RunLater(0, [&] {
        // Outstanding painting is done before the mark is set, since a late repaint would wipe it
        // out and look like a failure of RepaintBars.
        PumpWindowEvents();
        UpdateWindow(m_list.m_hWnd);
        HDC dc = GetWindowDC(m_list.m_hWnd);
        SetPixel(dc, mark.x, mark.y, RGB(255, 0, 255));
        ReleaseDC(m_list.m_hWnd, dc);
        // The call with TRUE has to come first: the one with FALSE paints over the mark that both
        // checks read.
        m_painter.RepaintBars(TRUE);
        keptWithKeep = Rgb(*Picture(), mark.x, mark.y) == 0xFF00FF;
        m_painter.RepaintBars(FALSE);
        paintedWithout = Rgb(*Picture(), mark.x, mark.y) != 0xFF00FF;
        SimulateMouse(WM_LBUTTONUP, down);
    });
    SimulateMouse(WM_LBUTTONDOWN, down);
    EXPECT_TRUE(keptWithKeep);
    EXPECT_TRUE(paintedWithout);
}

} // namespace
