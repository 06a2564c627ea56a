// Non-client strips: the client area inside borders and bars, hit codes, WM_NCPAINT and the
// window DC, the bars' state and their tracking; replaced window procedures, class names and
// message hooks.
#include "WindowTestSupport.h"

#include "platform/window/Controls.h"
#include "platform/window/NonClient.h"
#include "platform/window/SimulatedInput.h"

#include <cstdlib>
#include <string>

namespace {

// Gives a test a top-level window at (50, 50), 400 x 300, to hang its children on. The tests count
// in window coordinates of the child, where (0, 0) is the outer corner and not the client area's,
// so the same point can be a border, a bar or the client depending on the styles.
class NonClientTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first and the window is made on top of it; TearDown undoes the two
        // in the reverse order.
        WindowTest::SetUp();
        ASSERT_TRUE(m_top.MakeTop(50, 50, 400, 300));
    }
    void TearDown() override
    {
        m_top.DestroyWindow();
        WindowTest::TearDown();
    }
    // A child of the given styles at (10, 10), 200 x 150 with its strips.
    BOOL MakeChild(LogWnd& child, DWORD style, DWORD exStyle = 0)
    {
        // The rectangle is the outer size, so strips shrink the client area and not the window.
        // Column 199 and row 149 are therefore the last ones in the tests below.
        return child.CreateEx(exStyle, LogWnd::ClassName(), u"child", WS_CHILD | WS_VISIBLE | style,
                              CRect(10, 10, 210, 160), &m_top, 5);
    }
    // The offset is taken from the window's corner, which is why (0, 50) lands on the left border.
    // ClientToScreen would start inside the strips and could reach the border with negative
    // numbers at best.
    static POINT Screen(HWND hwnd, int x, int y) // window coordinates to the screen
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        return POINT{r.left + x, r.top + y};
    }
    LogWnd m_top{0xFFFFFFFF};
};

uint32_t Rgb(const gfx::Bitmap& picture, int x, int y)
{
    // The alpha byte is cut off, so results compare with 0xRRGGBB literals. If GetPixel writes
    // nothing, the result is 0, which reads as black.
    gfx::ARGB colour = 0;
    picture.GetPixel(x, y, &colour);
    return colour & 0xFFFFFF;
}

void KeepPicture(const gfx::Bitmap& picture, const char* name)
{
    // Without the variable nothing is written. The result of the save is not looked at, so a
    // directory that cannot be written does not fail a test.
    if (const char* dir = std::getenv("KVF_PNG_DIR"))
        picture.SavePng(std::string(dir) + "/" + name);
}

TEST_F(NonClientTest, StripsLieOutsideTheClientArea)
{
    // This one width also serves as the height of the horizontal bar in the table, so the cases
    // hold when both metrics give the same number.
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    struct Case {
        const char* name;
        DWORD style;
        DWORD exStyle;
        RECT insets; // left, top, right, bottom
    } cases[] = {
        {"none", 0, 0, {0, 0, 0, 0}},
        {"border", WS_BORDER, 0, {1, 1, 1, 1}},
        {"dialog frame", WS_DLGFRAME, 0, {3, 3, 3, 3}},
        {"client edge", 0, WS_EX_CLIENTEDGE, {2, 2, 2, 2}},
        {"border and client edge", WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 3, 3}},
        {"vertical bar", WS_VSCROLL, 0, {0, 0, bar, 0}},
        {"vertical bar on the left", WS_VSCROLL, WS_EX_LEFTSCROLLBAR, {bar, 0, 0, 0}},
        {"horizontal bar", WS_HSCROLL, 0, {0, 0, 0, bar}},
        {"border and both bars", WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, {1, 1, 1 + bar, 1 + bar}},
    };
    // With a bar of 17, "border and both bars" has insets 1, 1, 18, 18, so the client area must be
    // 181 x 131 and start at (1, 1).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogWnd child;
        ASSERT_TRUE(MakeChild(child, c.style, c.exStyle));
        RECT window, client;
        GetWindowRect(child.m_hWnd, &window);
        GetClientRect(child.m_hWnd, &client);
        EXPECT_EQ(window.right - window.left, 200);
        EXPECT_EQ(window.bottom - window.top, 150);
        EXPECT_EQ(client.right, 200 - c.insets.left - c.insets.right);
        EXPECT_EQ(client.bottom, 150 - c.insets.top - c.insets.bottom);
        // The sizes alone cannot tell a bar on the left from one on the right, since both leave
        // the same width. The place of the client's origin can.
        POINT origin{0, 0};
        ClientToScreen(child.m_hWnd, &origin);
        EXPECT_EQ(origin.x - window.left, c.insets.left);
        EXPECT_EQ(origin.y - window.top, c.insets.top);
        // Gone before the next case makes its child with the same id at the same place.
        child.DestroyWindow();
    }
}

TEST_F(NonClientTest, HitCodesNameTheStrips)
{
    LogWnd child;
    ASSERT_TRUE(MakeChild(child, WS_BORDER | WS_VSCROLL | WS_HSCROLL));
    // Counted from the right, column 199 is the border and the bar fills 199 - bar to 198. With a
    // bar of 17 the bar starts at column 182; rows work the same way from 149 up, and the square
    // where both bars meet is the grow box.
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    struct Case {
        int x, y;
        LRESULT hit;
    } cases[] = {
        {0, 50, HTBORDER},          {199, 50, HTBORDER},        {5, 5, HTCLIENT},
        {199 - bar, 40, HTVSCROLL}, {40, 149 - bar, HTHSCROLL}, {199 - bar, 149 - bar, HTGROWBOX},
        {250, 50, HTNOWHERE},
    };
    for (const Case& c : cases) {
        // WM_NCHITTEST takes screen coordinates packed into lParam, so the window point is
        // converted first.
        POINT at = Screen(child.m_hWnd, c.x, c.y);
        EXPECT_EQ(child.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), c.hit) << c.x << "," << c.y;
    }
    // A click on the border is a non-client press.
    Watch({WM_NCLBUTTONDOWN, WM_LBUTTONDOWN});
    // The same point as the first case above, so the hit code HTBORDER is already known to be
    // right for it.
    POINT at = Screen(child.m_hWnd, 0, 50);
    SimulateMouse(WM_LBUTTONDOWN, at);
    SimulateMouse(WM_LBUTTONUP, at);
    // The count is asserted before the element is read, because indexing an empty list is
    // undefined. The hit code travels in wParam, and the client message must not come in addition.
    ASSERT_EQ(Taken(WM_NCLBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Taken(WM_NCLBUTTONDOWN)[0].wParam, static_cast<WPARAM>(HTBORDER));
    EXPECT_TRUE(Taken(WM_LBUTTONDOWN).empty());
}

TEST_F(NonClientTest, TheLayerPaintsTheStripsUnlessTheWindowTakesNcPaint)
{
    LogWnd plain(0xFF2040C0);
    ASSERT_TRUE(MakeChild(plain, WS_BORDER | WS_VSCROLL));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 99;
    info.nPage = 10;
    SetScrollInfo(plain.m_hWnd, SB_VERT, &info, TRUE);
    // The picture covers the whole window, strips included, so its (0, 0) is a border pixel and
    // the client area starts at (1, 1).
    auto picture = CaptureWindowPicture(plain.m_hWnd);
    ASSERT_TRUE(picture);
    KeepPicture(*picture, "nonclient-layer.png");
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(Rgb(*picture, 0, 0), 0x646464u); // the border
    EXPECT_EQ(Rgb(*picture, 199, 149), 0x646464u);
    EXPECT_EQ(Rgb(*picture, 1, 1), 0x2040C0u); // the client area, painted by WM_PAINT
    // Column 198 - bar is the last one of the client area and 199 - bar the first of the bar; row
    // 148 is the last above the bottom border. A strip that is one pixel off fails here.
    EXPECT_EQ(Rgb(*picture, 198 - bar, 148), 0x2040C0u);
    // The bar's own colours are left open; it is enough that the client's colour does not reach
    // into it.
    EXPECT_NE(Rgb(*picture, 199 - bar, 148), 0x2040C0u); // the bar

    // A window that takes WM_NCPAINT owns its strips; the region it gets is the screen's.
    LogWnd own(0xFF2040C0);
    std::vector<WPARAM> regions;
    // Set before the window is made, so even its first WM_NCPAINT comes here. Returning true marks
    // the message as handled, and false leaves it to the usual path.
    own.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message != WM_NCPAINT)
            return false;
        regions.push_back(wParam);
        HDC dc = GetWindowDC(own.m_hWnd);
        // A window DC has its origin at the outer corner, so this rectangle covers the client area
        // as well. The fill is deliberately too large: the client's colour at (10, 10) must still
        // show afterwards.
        RECT whole{0, 0, 200, 150};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &whole, red);
        DeleteObject(red);
        ReleaseDC(own.m_hWnd, dc);
        return true;
    };
    ASSERT_TRUE(MakeChild(own, WS_BORDER | WS_VSCROLL));
    picture = CaptureWindowPicture(own.m_hWnd);
    EXPECT_EQ(Rgb(*picture, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(*picture, 199 - bar, 40), 0xFF0000u);
    EXPECT_EQ(Rgb(*picture, 10, 10), 0x2040C0u); // the client covers what the window DC drew there
    // front() on an empty vector is undefined, hence the assertion first.
    ASSERT_FALSE(regions.empty());
    EXPECT_EQ(regions.front(), 1u); // the whole frame
    // A change of the bar asks for the bar alone, as a region in screen coordinates.
    regions.clear();
    std::vector<RECT> boxes;
    // Replaces the first handler but still takes WM_NCPAINT, so the window goes on owning its
    // strips. A wParam of 1 stands for the whole frame and is no region handle, so it must not go
    // to GetRgnBox.
    own.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_NCPAINT && wParam > 1) {
            RECT box;
            // The box is copied out while the message runs, so the test does not need the region
            // afterwards.
            GetRgnBox(reinterpret_cast<HRGN>(wParam), &box);
            boxes.push_back(box);
        }
        return message == WM_NCPAINT;
    };
    // The first scroll info this window gets, so its bar really changes.
    SetScrollInfo(own.m_hWnd, SB_VERT, &info, TRUE);
    // Makes the pending paint happen now, so that the count below does not depend on the event
    // loop.
    UpdateWindow(own.m_hWnd);
    ASSERT_EQ(boxes.size(), 1u);
    RECT window;
    GetWindowRect(own.m_hWnd, &window);
    // The border takes the last column and the bar lies just inside it. With the window's right
    // edge at 260 and a bar of 17, the box runs from 242 up to, but not including, 259.
    EXPECT_EQ(boxes[0].left, window.right - 1 - bar);
    EXPECT_EQ(boxes[0].right, window.right - 1);
    EXPECT_EQ(boxes[0].top, window.top + 1);
}

TEST_F(NonClientTest, ScrollInfoIsKeptWithinItsRange)
{
    LogWnd child;
    ASSERT_TRUE(MakeChild(child, WS_VSCROLL));
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 200;
    // The highest position is nMax - nPage + 1 = 99 - 10 + 1 = 90, so 200 is cut down to it.
    // SetScrollInfo returns the position after the change.
    EXPECT_EQ(SetScrollInfo(child.m_hWnd, SB_VERT, &info, TRUE), 90); // the last page starts at 90
    // SetScrollPos returns the position before the change, so this still gives 90. The -5 itself
    // is raised to nMin, as the next line shows.
    EXPECT_EQ(SetScrollPos(child.m_hWnd, SB_VERT, -5, TRUE), 90);
    EXPECT_EQ(GetScrollPos(child.m_hWnd, SB_VERT), 0);
    SCROLLINFO out;
    out.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(child.m_hWnd, SB_VERT, &out));
    EXPECT_EQ(out.nMax, 99);
    EXPECT_EQ(out.nPage, 10u);
    // SB_CTL means a scroll bar control and not one of the window's strips, so the query fails on
    // this window.
    EXPECT_FALSE(GetScrollInfo(child.m_hWnd, SB_CTL, &out));

    // Showing a bar takes its strip from the client area and tells the window its new size.
    Watch({WM_SIZE});
    // The child was made without WS_HSCROLL, so this must add the strip, set the style bit and
    // send exactly one WM_SIZE.
    ShowScrollBar(child.m_hWnd, SB_HORZ, TRUE);
    RECT client;
    GetClientRect(child.m_hWnd, &client);
    EXPECT_EQ(client.bottom, 150 - GetSystemMetrics(SM_CYHSCROLL));
    ASSERT_EQ(Taken(WM_SIZE).size(), 1u);
    // The high word of lParam is the new client height, which has to be the one already without
    // the strip.
    EXPECT_EQ(HIWORD(static_cast<DWORD>(Taken(WM_SIZE)[0].lParam)), client.bottom);
    EXPECT_TRUE(GetWindowStyle(child.m_hWnd) & WS_HSCROLL);
}

// Scroll codes a window got, in order.
std::vector<std::pair<UINT, int>> Codes()
{
    std::vector<std::pair<UINT, int>> out;
    // The low word of wParam is the code and the high word the thumb position, which matters for
    // the two thumb codes. Call Watch with WM_VSCROLL first, or there is nothing to read.
    for (const LoggedMessage& m : Taken(WM_VSCROLL))
        out.emplace_back(LOWORD(static_cast<DWORD>(m.wParam)), HIWORD(static_cast<DWORD>(m.wParam)));
    return out;
}

// The simulated press returns after the tracking has ended, because the bar runs it inside the
// press. Moves and the release therefore have to be scheduled with RunLater before the press; a
// release placed after it would come too late to end the tracking.
TEST_F(NonClientTest, PressesOnTheBarAreTrackedUntilTheRelease)
{
    LogWnd child;
    ASSERT_TRUE(MakeChild(child, WS_VSCROLL));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 99;
    info.nPage = 10;
    SetScrollInfo(child.m_hWnd, SB_VERT, &info, TRUE);
    // The window follows the codes, as a list would.
    child.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        // The bar reports codes and leaves the position to the window. SB_THUMBTRACK is ignored
        // here on purpose of the drag below, where the position has to stay at 0 until the
        // release.
        if (message != WM_VSCROLL)
            return false;
        UINT code = LOWORD(static_cast<DWORD>(wParam));
        int pos = GetScrollPos(child.m_hWnd, SB_VERT);
        if (code == SB_LINEDOWN)
            SetScrollPos(child.m_hWnd, SB_VERT, pos + 1, TRUE);
        else if (code == SB_THUMBPOSITION)
            SetScrollPos(child.m_hWnd, SB_VERT, HIWORD(static_cast<DWORD>(wParam)), TRUE);
        return true;
    };
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    HWND hwnd = child.m_hWnd;
    // The middle of the lower arrow button, a square of the bar's width at the end of the strip.
    // With a bar of 17 this is (192, 142).
    POINT down = Screen(hwnd, 200 - bar / 2, 150 - bar / 2);

    // A click: one line, then the end.
    Watch({WM_VSCROLL, WM_SYSCOMMAND, WM_LBUTTONUP});
    RunLater(0, [down] { SimulateMouse(WM_LBUTTONUP, down); });
    SimulateMouse(WM_LBUTTONDOWN, down);
    EXPECT_EQ(Codes(), (std::vector<std::pair<UINT, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    ASSERT_EQ(Taken(WM_SYSCOMMAND).size(), 1u);
    EXPECT_EQ(Taken(WM_SYSCOMMAND)[0].wParam, 0xF077u);
    EXPECT_TRUE(Taken(WM_LBUTTONUP).empty()); // the tracking took the release
    // A capture left behind would keep drawing later mouse input to this window.
    EXPECT_EQ(GetCapture(), nullptr);

    // Held: the line repeats.
    Watch({WM_VSCROLL});
    RunLater(700, [down] { SimulateMouse(WM_LBUTTONUP, down); });
    SimulateMouse(WM_LBUTTONDOWN, down);
    // At least three lines and the end code. It is a lower bound because the number of repeats
    // depends on timers.
    EXPECT_GE(Codes().size(), 4u);
    EXPECT_EQ(Codes().back().first, SB_ENDSCROLL);

    // The thumb dragged by half the track: positions on the way, the last one at the release.
    SetScrollPos(hwnd, SB_VERT, 0, TRUE);
    // The length between the two arrow buttons: 150 - 34 = 116 with a bar of 17.
    int track = 150 - 2 * bar;
    // Three pixels below the upper arrow, which is on the thumb while the position is 0.
    POINT thumb = Screen(hwnd, 200 - bar / 2, bar + 3);
    // A page of 10 in 100 makes the thumb a tenth of the track, 11 of 116, and leaves it 105
    // pixels to travel. Half of that is 52, and 52 / 105 of the highest position 90 is about 45;
    // rounding is why the checks allow 1.
    POINT half{thumb.x, thumb.y + (track - track / 10) / 2};
    Watch({WM_VSCROLL});
    RunLater(0, [=] {
        // The two moves give the two SB_THUMBTRACK codes. The release comes at the second point
        // again, so it must add no third one.
        SimulateMouse(WM_MOUSEMOVE, POINT{thumb.x, thumb.y + 10});
        SimulateMouse(WM_MOUSEMOVE, half);
        SCROLLINFO tracked;
        tracked.fMask = SIF_TRACKPOS | SIF_POS;
        // nTrackPos follows the mouse during the drag, while nPos is what the window last set.
        GetScrollInfo(hwnd, SB_VERT, &tracked);
        EXPECT_EQ(tracked.nPos, 0); // the window has not moved yet
        EXPECT_NEAR(tracked.nTrackPos, 45, 1);
        SimulateMouse(WM_LBUTTONUP, half);
    });
    SimulateMouse(WM_LBUTTONDOWN, thumb);
    auto codes = Codes();
    ASSERT_EQ(codes.size(), 4u);
    EXPECT_EQ(codes[0].first, SB_THUMBTRACK);
    EXPECT_EQ(codes[1].first, SB_THUMBTRACK);
    EXPECT_EQ(codes[2].first, SB_THUMBPOSITION);
    // The final position must be the one last reported on the way, so a window that follows the
    // drag does not jump at the release.
    EXPECT_EQ(codes[2].second, codes[1].second);
    EXPECT_EQ(codes[3].first, SB_ENDSCROLL);
    EXPECT_NEAR(GetScrollPos(hwnd, SB_VERT), 45, 1);
}

TEST_F(NonClientTest, APressOnTheHorizontalBarTracksItToo)
{
    LogWnd child;
    ASSERT_TRUE(MakeChild(child, WS_HSCROLL));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = 999;
    info.nPage = 200;
    SetScrollInfo(child.m_hWnd, SB_HORZ, &info, TRUE);
    // The height of the strip is also taken as the width of its arrow button, so the point is the
    // middle of the right arrow.
    const int bar = GetSystemMetrics(SM_CYHSCROLL);
    POINT right = Screen(child.m_hWnd, 200 - bar / 2, 150 - bar / 2);
    Watch({WM_HSCROLL, WM_SYSCOMMAND});
    RunLater(0, [right] { SimulateMouse(WM_LBUTTONUP, right); });
    SimulateMouse(WM_LBUTTONDOWN, right);
    ASSERT_EQ(Taken(WM_SYSCOMMAND).size(), 1u);
    // This value differs from the one the vertical bar gives, so the command tells which bar was
    // pressed.
    EXPECT_EQ(Taken(WM_SYSCOMMAND)[0].wParam, 0xF086u);
    ASSERT_EQ(Taken(WM_HSCROLL).size(), 2u);
    // SB_LINEDOWN and SB_LINERIGHT are the same number, so the vertical name fits the right arrow
    // too.
    EXPECT_EQ(LOWORD(static_cast<DWORD>(Taken(WM_HSCROLL)[0].wParam)), SB_LINEDOWN);
    EXPECT_EQ(LOWORD(static_cast<DWORD>(Taken(WM_HSCROLL)[1].wParam)), SB_ENDSCROLL);
}

TEST_F(NonClientTest, ListBoxBarsAreStripsOutsideItsRows)
{
    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_BORDER, CRect(10, 10, 210, 160), &m_top, 7));
    for (int i = 0; i < 30; ++i)
        list.AddString(u"row");
    RECT client;
    GetClientRect(list.m_hWnd, &client);
    // 200 less two border columns leaves 198, and the thirty rows need the vertical bar, which
    // takes its width from that.
    EXPECT_EQ(client.right, 198 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(client.bottom, 148); // no horizontal bar while the rows fit
    // 400 is wider than the client area, so the horizontal bar appears and takes its height from
    // the rows.
    list.SendMessage(LB_SETHORIZONTALEXTENT, 400);
    GetClientRect(list.m_hWnd, &client);
    EXPECT_EQ(client.bottom, 148 - GetSystemMetrics(SM_CYHSCROLL));
    list.SendMessage(WM_HSCROLL, SB_PAGEDOWN);
    // A page is one client width. With a bar of 17 that is 181, below the highest position 400 -
    // 181 = 219, so the end of the range does not cut it short.
    EXPECT_EQ(GetScrollPos(list.m_hWnd, SB_HORZ), client.right);
    list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(list.m_hWnd, SB_VERT, &info);
    // Rows count from 0, so thirty of them end at 29.
    EXPECT_EQ(info.nMax, 29);
    EXPECT_EQ(info.nPos, list.GetTopIndex());
    // The page is the number of whole rows that fit, measured after the horizontal bar took its
    // strip. The integer division drops a row that is partly visible.
    EXPECT_EQ(info.nPage, static_cast<UINT>(client.bottom / list.GetItemHeight(0)));
    // Wide enough again: the strip goes.
    list.MoveWindow(10, 10, 500, 150);
    GetClientRect(list.m_hWnd, &client);
    EXPECT_EQ(client.bottom, 148);
    EXPECT_FALSE(GetWindowStyle(list.m_hWnd) & WS_HSCROLL);
}

// The darkest red level inside a picture's one-pixel border.
int DarkestInside(const gfx::Bitmap& picture, int width, int height)
{
    int darkest = 255;
    // Three pixels are left out on each side, which also clears the three-pixel dialog frame;
    // otherwise the frame's dark edge would pass for ink. A picture no more than six pixels wide
    // or high gives 255.
    for (int y = 3; y < height - 3; ++y)
        for (int x = 3; x < width - 3; ++x)
            darkest = std::min(darkest, static_cast<int>(Rgb(picture, x, y) & 0xFF));
    return darkest;
}

// A "please wait" panel, owned pop-up or child, while the window under it is held disabled: its
// text stays black and its border drawn; only a panel disabled itself is greyed.
TEST_F(NonClientTest, APanelOverADisabledOwnerKeepsItsBlackTextAndItsBorder)
{
    RegisterStandardControls();
    // WS_BORDER is one flat colour, while the dialog frame is raised: light at the top left and
    // dark at the bottom right. Two corners are enough to tell them apart.
    const struct {
        const char* name;
        DWORD style;
        uint32_t topLeft, bottomRight;
    } kCases[] = {
        {"popup", WS_POPUP | WS_BORDER, 0x646464u, 0x646464u},
        {"child", WS_CHILD | WS_DLGFRAME, 0xE3E3E3u, 0x696969u},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A child is placed in its parent's client coordinates but a pop-up in screen coordinates,
        // so the pop-up's point is converted.
        const POINT at = (c.style & WS_CHILD) ? POINT{100, 100} : Screen(m_top.m_hWnd, 100, 100);
        HWND panel = CreateWindowEx(0, WC_STATIC, u"Please wait . . .", c.style | WS_VISIBLE | SS_CENTER, at.x, at.y,
                                    160, 40, m_top.m_hWnd, nullptr, nullptr, nullptr);
        ASSERT_NE(panel, nullptr);
        // The owner is held disabled while the panel shows, as the program's "please wait" panel does.
        EnableWindow(m_top.m_hWnd, FALSE);
        // In the toolkit, disabling a widget also disables the widgets inside it. The window's own
        // enabled state must not follow, and the black text below shows that the drawing does not
        // either.
        EXPECT_TRUE(IsWindowEnabled(panel));
        auto picture = CaptureWindowPicture(panel);
        ASSERT_TRUE(picture);
        const std::string name = std::string("panel-over-disabled-owner-") + c.name + ".png";
        KeepPicture(*picture, name.c_str());
        EXPECT_EQ(Rgb(*picture, 0, 0), c.topLeft);
        EXPECT_EQ(Rgb(*picture, 159, 39), c.bottomRight);
        // The two limits, below 60 here and above 100 for the greyed panel, leave a gap so that
        // small differences in text smoothing do not matter.
        EXPECT_LT(DarkestInside(*picture, 160, 40), 60); // black ink, not the greyed text of a disabled control
        // A panel that is disabled itself is greyed, whatever its owner does.
        EnableWindow(panel, FALSE);
        // Switching the owner on and off again must not bring the panel back with it: its own
        // disabled state has to outlast the owner's changes.
        EnableWindow(m_top.m_hWnd, TRUE);
        EnableWindow(m_top.m_hWnd, FALSE);
        EXPECT_FALSE(WidgetOf(panel)->isEnabled());
        picture = CaptureWindowPicture(panel);
        ASSERT_TRUE(picture);
        EXPECT_GT(DarkestInside(*picture, 160, 40), 100);
        // The next case starts with an enabled owner again.
        EnableWindow(m_top.m_hWnd, TRUE);
        DestroyWindow(panel);
    }
}

// Each call appends the digit N + 1, so one call of Chained<1> leaves 2 and a second would leave
// 22. A wrong procedure or a repeated call therefore shows in the number.
LRESULT g_calls[3];
// What slot N holds is the procedure that stood before, and it has to be filled before a message
// passes through, since the call is handed on to it.
WNDPROC g_previous[3];
template <int N>
LRESULT Chained(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 5)
        g_calls[N] = g_calls[N] * 10 + N + 1;
    return CallWindowProc(g_previous[N], hwnd, message, wParam, lParam);
}

TEST_F(NonClientTest, ReplacedProceduresChainAndClassNamesAreTheRegisteredOnes)
{
    LogWnd child;
    ASSERT_TRUE(MakeChild(child, 0));
    HWND hwnd = child.m_hWnd;
    Watch({WM_USER + 5, WM_NCDESTROY});
    // The later replacement runs first: a message goes to Chained<1>, then Chained<0>, then the
    // object's own procedure.
    g_previous[0] =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Chained<0>)));
    g_previous[1] =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Chained<1>)));
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Chained<1>));
    SendMessage(hwnd, WM_USER + 5, 0, 0);
    EXPECT_EQ(g_calls[1], 2);
    EXPECT_EQ(g_calls[0], 1);
    EXPECT_EQ(Taken(WM_USER + 5).size(), 1u); // the object still gets it at the end of the chain

    char16_t name[64];
    // The length returned leaves out the terminating zero: "LogWndClass" has 11 characters.
    EXPECT_EQ(GetClassName(hwnd, name, 64), 11);
    EXPECT_EQ(std::u16string(name), u"LogWndClass");
    // Room for 4 means 3 characters and the terminating zero, so the name is cut and still ends
    // properly.
    EXPECT_EQ(GetClassName(hwnd, name, 4), 3);
    EXPECT_EQ(std::u16string(name), u"Log");

    // The last message passes the chain too, and a procedure put back then takes it.
    static HWND s_hwnd;
    static bool s_restored;
    s_hwnd = hwnd;
    s_restored = false;
    g_previous[2] = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
        hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_NCDESTROY) {
                // Puts the earlier procedure back in the middle of the last message and still
                // hands that message on to it. The object must then see WM_NCDESTROY exactly once,
                // neither lost nor doubled.
                SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous[2]));
                s_restored = GetWindowLongPtr(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(g_previous[2]);
            }
            return CallWindowProc(g_previous[2], h, m, w, l);
        })));
    child.DestroyWindow();
    EXPECT_TRUE(s_restored);
    EXPECT_EQ(Taken(WM_NCDESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(s_hwnd));
}

std::vector<UINT> g_hooked;
HHOOK g_hook;
LRESULT Hook(int code, WPARAM wParam, LPARAM lParam)
{
    // For WH_GETMESSAGE lParam points to the message taken from the queue. Other messages may pass
    // as well, so two kinds are recorded and the comparison stays exact.
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg->message == WM_USER + 7 || msg->message == WM_MOUSEMOVE)
        g_hooked.push_back(msg->message);
    // Handing the call on lets other hooks of the thread have their turn.
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST_F(NonClientTest, MessageHooksSeeQueuedMessagesAndInput)
{
    g_hooked.clear();
    g_hook = SetWindowsHookEx(WH_GETMESSAGE, &Hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    // A hook for another thread's id is refused, and g_hook still holds the first one.
    EXPECT_EQ(SetWindowsHookEx(WH_GETMESSAGE, &Hook, nullptr, GetCurrentThreadId() + 1), nullptr);
    Watch({WM_USER + 7});
    PostMessage(m_top.m_hWnd, WM_USER + 7, 0, 0);
    // Waits until the window has the message, by which time the hook must have seen it. That puts
    // it ahead of the mouse move in the expected order.
    PumpUntil([] { return !Taken(WM_USER + 7).empty(); });
    SimulateMouse(WM_MOUSEMOVE, Screen(m_top.m_hWnd, 30, 30));
    EXPECT_EQ(g_hooked, (std::vector<UINT>{WM_USER + 7, WM_MOUSEMOVE}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    // The handle is dead after the first removal, so a second one reports failure.
    EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
    PostMessage(m_top.m_hWnd, WM_USER + 7, 0, 0);
    // The same message goes through the queue again, but the list must stay at the two entries
    // from before.
    PumpWindowEvents();
    EXPECT_EQ(g_hooked.size(), 2u);
}

} // namespace
