// Painting through the graphics layer into the backing store, the update area, z-order of child
// windows, geometry, shapes and the order of destruction.
#include "WindowTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace {

// Opaque colours with alpha in the top byte, compared as a whole, so a pixel with wrong alpha
// fails too. RGB() puts red in the lowest byte instead, so its values must not be mixed with
// these.
constexpr gfx::ARGB kRed = 0xFFFF0000;
constexpr gfx::ARGB kBlue = 0xFF0000FF;
constexpr gfx::ARGB kGreen = 0xFF00FF00;
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;

gfx::ARGB PixelAt(HWND hwnd, int x, int y)
{
    // Each call takes a new picture, and taking it paints what is still pending. Without a picture
    // the result is 0, fully transparent, which equals none of the constants above, so the
    // comparison fails instead of crashing.
    auto picture = CaptureWindowPicture(hwnd);
    gfx::ARGB colour = 0;
    if (picture)
        picture->GetPixel(x, y, &colour);
    return colour;
}

class PaintTest : public WindowTest {};

TEST_F(PaintTest, WindowPaintsThroughTheGraphicsLayerAndChildrenOnTop)
{
    LogWnd top(kRed), child(kBlue);
    ASSERT_TRUE(top.MakeTop(0, 0, 120, 80));
    // The right and bottom edges are exclusive: the child covers columns 20 to 59 and rows 10 to
    // 49. So (59, 49) is its last pixel and (60, 50) already belongs to the parent.
    ASSERT_TRUE(child.MakeChild(&top, 1, CRect(20, 10, 60, 50)));
    auto picture = CaptureWindowPicture(top.m_hWnd);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 120);
    EXPECT_EQ(picture->Height(), 80);
    gfx::ARGB colour = 0;
    picture->GetPixel(5, 5, &colour);
    EXPECT_EQ(colour, kRed);
    picture->GetPixel(20, 10, &colour);
    EXPECT_EQ(colour, kBlue);
    picture->GetPixel(59, 49, &colour);
    EXPECT_EQ(colour, kBlue);
    picture->GetPixel(60, 50, &colour);
    EXPECT_EQ(colour, kRed);
}

TEST_F(PaintTest, TheToolkitsBackingStoreShowsTheWindowsPictureUnchanged)
{
    // What the desktop is given (the toolkit's backing store, grabbed from the screen) is the
    // window's own picture pixel for pixel, the child's part included.
    LogWnd top(kRed), child(kBlue);
    ASSERT_TRUE(top.MakeTop(0, 0, 120, 80));
    ASSERT_TRUE(child.MakeChild(&top, 1, CRect(20, 10, 60, 50)));
    top.ShowWindow(SW_SHOW);
    top.UpdateWindow();
    // Lets the toolkit deliver its events before the screen is grabbed.
    PumpWindowEvents();
    auto picture = CaptureWindowPicture(top.m_hWnd);
    ASSERT_TRUE(picture);
    QWidget* widget = WidgetOf(top.m_hWnd);
    ASSERT_NE(widget, nullptr);
    // Both sides need the same pixel layout to be compared as numbers. The colours are opaque, so
    // premultiplying leaves them as they are.
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(widget->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_GE(shown.width(), 120);
    ASSERT_GE(shown.height(), 80);
    // Differences are counted and checked once, so a broken picture gives one failure and not up
    // to 9600.
    int differing = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            gfx::ARGB colour = 0;
            picture->GetPixel(x, y, &colour);
            differing += shown.pixel(x, y) != colour ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(shown.pixel(5, 5), kRed);
    EXPECT_EQ(shown.pixel(30, 20), kBlue);
}

// Counts the toolkit's paint events of a widget.
class PaintEvents : public QObject {
public:
    // Qt drops the filter by itself when either object is destroyed, so there is nothing to remove
    // by hand.
    explicit PaintEvents(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to the widget; true would swallow it and the window would not
        // paint.
        return false;
    }
};

QRgb ShownPixel(HWND hwnd, int x, int y)
{
    // Reads what has reached the screen, whereas PixelAt asks for the window's own picture. The
    // window needs a widget, as the pointer is used unchecked.
    return QGuiApplication::primaryScreen()->grabWindow(WidgetOf(hwnd)->winId()).toImage().pixel(x, y);
}

TEST_F(PaintTest, AnInvalidatedWindowReachesTheScreenInOnePaintEvent)
{
    LogWnd top(kRed), child(kBlue);
    ASSERT_TRUE(top.MakeTop(0, 0, 120, 80));
    ASSERT_TRUE(child.MakeChild(&top, 1, CRect(20, 10, 60, 50)));
    top.ShowWindow(SW_SHOW);
    PumpWindowEvents();
    // Installed after the window was shown and its events were handled, so the paints of the start
    // are not counted.
    PaintEvents events(WidgetOf(child.m_hWnd));
    const int paints = child.m_paints;

    // The paint handler runs inside the toolkit's paint event, which shows what it drew: no
    // second event copies the same picture again.
    child.m_colour = kGreen;
    child.Invalidate(FALSE);
    // Several rounds give a second paint event, should one be queued, the chance to arrive and be
    // counted.
    for (int i = 0; i < 5; ++i)
        PumpWindowEvents();
    EXPECT_EQ(child.m_paints, paints + 1);
    EXPECT_EQ(events.count, 1);
    // (30, 20) in the parent is (10, 10) in the child, which starts at (20, 10).
    EXPECT_EQ(ShownPixel(top.m_hWnd, 30, 20), kGreen);

    // Painted first for a grab of the window, the picture still goes to the screen.
    child.m_colour = kRed;
    child.Invalidate(FALSE);
    // The capture paints the pending area itself, before any event is pumped, and the count goes
    // up by one. The later pump still has to bring that picture to the screen.
    EXPECT_EQ(PixelAt(child.m_hWnd, 5, 5), kRed);
    EXPECT_EQ(child.m_paints, paints + 2);
    PumpWindowEvents();
    EXPECT_EQ(ShownPixel(top.m_hWnd, 30, 20), kRed);
}

TEST_F(PaintTest, BackgroundIsErasedWithTheClassBrushOnlyWhenAsked)
{
    // With no painting of its own, the white found below can come from the erased background.
    LogWnd top; // paints nothing itself
    ASSERT_TRUE(top.MakeTop(0, 0, 50, 40));
    Watch({WM_ERASEBKGND});
    UpdateWindow(top.m_hWnd);
    EXPECT_EQ(Taken(WM_ERASEBKGND).size(), 1u);
    EXPECT_EQ(PixelAt(top.m_hWnd, 10, 10), kWhite);

    // Emptied so that the counts below cover the new updates and not the first erase.
    LogWnd::Log().clear();
    InvalidateRect(top.m_hWnd, nullptr, FALSE);
    UpdateWindow(top.m_hWnd);
    EXPECT_TRUE(Taken(WM_ERASEBKGND).empty());
    InvalidateRect(top.m_hWnd, nullptr, TRUE);
    UpdateWindow(top.m_hWnd);
    EXPECT_EQ(Taken(WM_ERASEBKGND).size(), 1u);
}

TEST_F(PaintTest, InvalidateCollectsAnUpdateAreaThatUpdateWindowPaints)
{
    LogWnd top(kRed), child(kBlue);
    ASSERT_TRUE(top.MakeTop(0, 0, 200, 100));
    ASSERT_TRUE(child.MakeChild(&top, 1, CRect(100, 0, 200, 100)));
    // Both windows paint what their creation left pending, so the child's update area is empty
    // when the counting starts.
    UpdateWindow(top.m_hWnd);
    UpdateWindow(child.m_hWnd);
    int before = child.m_paints;

    RECT empty;
    EXPECT_FALSE(GetUpdateRect(child.m_hWnd, &empty, FALSE));
    UpdateWindow(child.m_hWnd); // nothing to paint
    EXPECT_EQ(child.m_paints, before);

    RECT a{10, 10, 20, 20}, b{30, 40, 50, 60};
    InvalidateRect(child.m_hWnd, &a, FALSE);
    InvalidateRect(child.m_hWnd, &b, FALSE);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(child.m_hWnd, &update, FALSE));
    // The update area is reported as one box around both rectangles, from the smallest left and
    // top (10, 10) to the largest right and bottom (50, 60). Both come in a single paint.
    EXPECT_EQ(update, (RECT{10, 10, 50, 60}));
    UpdateWindow(child.m_hWnd);
    EXPECT_EQ(child.m_paints, before + 1);
    EXPECT_EQ(child.m_lastPaint, (RECT{10, 10, 50, 60}));
    EXPECT_FALSE(GetUpdateRect(child.m_hWnd, &update, FALSE));

    // An area outside the client is dropped; a validated one is not painted.
    RECT outside{300, 300, 310, 310};
    InvalidateRect(child.m_hWnd, &outside, FALSE);
    EXPECT_FALSE(GetUpdateRect(child.m_hWnd, &update, FALSE));
    InvalidateRect(child.m_hWnd, nullptr, FALSE);
    // Takes the whole area back before it is painted, so the UpdateWindow that follows finds
    // nothing to do.
    ValidateRect(child.m_hWnd, nullptr);
    UpdateWindow(child.m_hWnd);
    EXPECT_EQ(child.m_paints, before + 1);

    // With redrawing switched off nothing is collected.
    child.SetRedraw(FALSE);
    child.Invalidate();
    EXPECT_FALSE(GetUpdateRect(child.m_hWnd, &update, FALSE));
    child.SetRedraw(TRUE);
    // Without arguments this invalidates the whole window and paints it at once, which is the one
    // paint added to the count.
    child.RedrawWindow();
    EXPECT_EQ(child.m_paints, before + 2);

    // A changed picture shows after the next paint.
    child.m_colour = kGreen;
    child.Invalidate(FALSE);
    EXPECT_EQ(PixelAt(top.m_hWnd, 150, 50), kGreen);

    // Drawing outside a paint lands in the same picture and asks for no paint.
    int paints = child.m_paints;
    {
        // The inner block ends the DC before the picture is taken.
        CClientDC dc(&child);
        dc.FillSolidRect(CRect(0, 0, 10, 10), RGB(0, 0, 255));
    }
    // The child starts at column 100, so this is its pixel (5, 5), inside the filled square; (115,
    // 15) is its (15, 15), outside it.
    EXPECT_EQ(PixelAt(top.m_hWnd, 105, 5), kBlue);
    EXPECT_EQ(PixelAt(top.m_hWnd, 115, 15), kGreen);
    EXPECT_EQ(child.m_paints, paints);
}

TEST_F(PaintTest, ZOrderOfChildrenDecidesWhatShows)
{
    LogWnd top(kWhite), a(kRed), b(kBlue);
    // The two children share the columns and rows 40 to 59, so (50, 50) shows the colour of
    // whichever lies on top.
    ASSERT_TRUE(top.MakeTop(0, 0, 100, 100));
    ASSERT_TRUE(a.MakeChild(&top, 1, CRect(0, 0, 60, 60)));
    ASSERT_TRUE(b.MakeChild(&top, 2, CRect(40, 40, 100, 100)));
    // Children made later lie below.
    EXPECT_EQ(GetWindow(top.m_hWnd, GW_CHILD), a.m_hWnd);
    EXPECT_EQ(GetWindow(a.m_hWnd, GW_HWNDNEXT), b.m_hWnd);
    EXPECT_EQ(PixelAt(top.m_hWnd, 50, 50), kRed);

    // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; the order is what changes.
    ASSERT_TRUE(SetWindowPos(b.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(top.m_hWnd, GW_CHILD), b.m_hWnd);
    EXPECT_EQ(PixelAt(top.m_hWnd, 50, 50), kBlue);

    ASSERT_TRUE(SetWindowPos(b.m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(top.m_hWnd, GW_CHILD), a.m_hWnd);
    EXPECT_EQ(PixelAt(top.m_hWnd, 50, 50), kRed);

    // The second argument is the window that comes before: a is placed directly below b, which
    // puts b first.
    ASSERT_TRUE(SetWindowPos(a.m_hWnd, b.m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(top.m_hWnd, GW_CHILD), b.m_hWnd);
    EXPECT_EQ(PixelAt(top.m_hWnd, 50, 50), kBlue);
    // The hit test has to agree with what is seen, so the upper window gets the point.
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), b.m_hWnd);
}

TEST_F(PaintTest, GeometryMapsBetweenNestedWindowsAndTheScreen)
{
    LogWnd top, mid, inner;
    ASSERT_TRUE(top.MakeTop(100, 200, 300, 300));
    ASSERT_TRUE(mid.MakeChild(&top, 1, CRect(10, 20, 210, 220)));
    ASSERT_TRUE(inner.MakeChild(&mid, 2, CRect(5, 6, 55, 66)));
    EXPECT_EQ(GetDlgItem(top.m_hWnd, 1), mid.m_hWnd);
    EXPECT_EQ(GetDlgItem(mid.m_hWnd, 2), inner.m_hWnd);
    EXPECT_EQ(inner.GetDlgCtrlID(), 2);
    EXPECT_EQ(GetParent(inner.m_hWnd), mid.m_hWnd);
    EXPECT_TRUE(IsChild(top.m_hWnd, inner.m_hWnd));
    EXPECT_EQ(inner.GetStyle() & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    CRect rect;
    inner.GetWindowRect(&rect);
    // Origins add up: 100 + 10 + 5 = 115 and 200 + 20 + 6 = 226. The size of 50 x 60 gives 165 and
    // 286 for the far corner.
    EXPECT_EQ(rect, CRect(115, 226, 165, 286));
    inner.GetClientRect(&rect);
    EXPECT_EQ(rect, CRect(0, 0, 50, 60));
    POINT pt{1, 2};
    ClientToScreen(inner.m_hWnd, &pt);
    EXPECT_EQ(pt, (POINT{116, 228}));
    ScreenToClient(mid.m_hWnd, &pt);
    // mid starts at (110, 220) on the screen, so (116, 228) becomes (6, 8).
    EXPECT_EQ(pt, (POINT{6, 8}));
    POINT pts[2] = {{0, 0}, {3, 4}};
    MapWindowPoints(inner.m_hWnd, top.m_hWnd, pts, 2);
    // Between windows the parents' offsets count and the screen position drops out: 10 + 5 = 15
    // and 20 + 6 = 26.
    EXPECT_EQ(pts[0], (POINT{15, 26}));
    EXPECT_EQ(pts[1], (POINT{18, 30}));

    Watch({WM_SIZE, WM_MOVE});
    // Place and size both change, so one message of each kind is due. WM_MOVE carries the place
    // within the parent, not on the screen.
    inner.MoveWindow(7, 8, 40, 30);
    auto sizes = Taken(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(40, 30));
    auto moves = Taken(WM_MOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(7, 8));
    LogWnd::Log().clear();
    SetWindowPos(inner.m_hWnd, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER); // no change
    EXPECT_TRUE(LogWnd::Log().empty());

    // The sums follow the nesting: top, mid, inner's new place, then one pixel inside it. After
    // inner is hidden the same point has to fall through to mid.
    EXPECT_EQ(WindowFromPoint(POINT{100 + 10 + 7 + 1, 200 + 20 + 8 + 1}), inner.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{101, 201}), top.m_hWnd);
    Watch({WM_SHOWWINDOW});
    inner.ShowWindow(SW_HIDE);
    EXPECT_FALSE(inner.IsWindowVisible());
    ASSERT_EQ(Taken(WM_SHOWWINDOW).size(), 1u);
    EXPECT_EQ(Taken(WM_SHOWWINDOW)[0].wParam, static_cast<WPARAM>(FALSE));
    inner.ShowWindow(SW_HIDE); // already hidden: no message
    EXPECT_EQ(Taken(WM_SHOWWINDOW).size(), 1u);
    EXPECT_EQ(WindowFromPoint(POINT{100 + 10 + 7 + 1, 200 + 20 + 8 + 1}), mid.m_hWnd);
    mid.ShowWindow(SW_HIDE);
    // This sets inner's own visible state, but a window counts as visible when its parents are
    // shown as well.
    inner.ShowWindow(SW_SHOW);
    EXPECT_FALSE(inner.IsWindowVisible()); // its parent is hidden
}

TEST_F(PaintTest, WindowShapesAreHitAreas)
{
    LogWnd top, round, triangle;
    ASSERT_TRUE(top.MakeTop(0, 0, 300, 200));
    ASSERT_TRUE(round.MakeChild(&top, 1, CRect(0, 0, 100, 100)));
    ASSERT_TRUE(triangle.MakeChild(&top, 2, CRect(150, 0, 250, 100)));
    // From here on the region belongs to the window, so the test must not delete it. The one made
    // at the end is given to no window and is deleted here.
    round.SetWindowRgn(CreateRoundRectRgn(0, 0, 100, 100, 40, 40), TRUE);
    // A right angle at the top left, so points with x + y below 100 are inside. (160, 10) is (10,
    // 10) in the child and hits it; (240, 90) is (90, 90) and goes to the parent.
    POINT corners[] = {{0, 0}, {100, 0}, {0, 100}};
    triangle.SetWindowRgn(CreatePolygonRgn(corners, 3, ALTERNATE), TRUE);

    EXPECT_EQ(WindowFromPoint(POINT{1, 1}), top.m_hWnd); // cut corner
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), round.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{50, 1}), round.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{160, 10}), triangle.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{240, 90}), top.m_hWnd);
    // No region means the full rectangle again, so the corner that was cut counts once more.
    round.SetWindowRgn(nullptr, TRUE);
    EXPECT_EQ(WindowFromPoint(POINT{1, 1}), round.m_hWnd);

    // Corner ellipses as large as the rectangle itself leave a circle, so the corner is outside
    // and the middle inside.
    HRGN region = CreateRoundRectRgn(0, 0, 10, 10, 10, 10);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_TRUE(PtInRegion(region, 5, 5));
    DeleteObject(region);
}

TEST_F(PaintTest, DestructionRunsParentFirstThenChildrenAndEndsWithTheParent)
{
    auto* top = new LogWnd;
    auto* child = new LogWnd;
    auto* grandchild = new LogWnd;
    auto* owned = new LogWnd;
    ASSERT_TRUE(top->MakeTop(0, 0, 100, 100));
    ASSERT_TRUE(child->MakeChild(top, 1, CRect(0, 0, 50, 50)));
    ASSERT_TRUE(grandchild->MakeChild(child, 2, CRect(0, 0, 10, 10)));
    ASSERT_TRUE(owned->CreateEx(0, LogWnd::ClassName(), u"owned", WS_POPUP, 0, 0, 10, 10, top->m_hWnd, nullptr));
    // Copied first, because the objects lose their handles when the windows go.
    HWND t = top->m_hWnd, c = child->m_hWnd, g = grandchild->m_hWnd, o = owned->m_hWnd;
    EXPECT_EQ(GetWindow(o, GW_OWNER), t);
    Watch({WM_DESTROY, WM_NCDESTROY});
    ASSERT_TRUE(DestroyWindow(t));
    std::vector<std::pair<HWND, UINT>> order;
    for (const LoggedMessage& m : LogWnd::Log())
        order.emplace_back(m.hwnd, m.message);
    // The owned window goes completely before its owner starts. Then WM_DESTROY runs from the
    // parent down and WM_NCDESTROY from the innermost child up, so a parent still exists while its
    // children end.
    std::vector<std::pair<HWND, UINT>> expected = {{o, WM_DESTROY},   {o, WM_NCDESTROY}, {t, WM_DESTROY},
                                                   {c, WM_DESTROY},   {g, WM_DESTROY},   {g, WM_NCDESTROY},
                                                   {c, WM_NCDESTROY}, {t, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND h : {t, c, g, o})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(top->m_hWnd, nullptr);
    // Destroying the windows does not free these objects, so the test deletes them itself, after
    // the last look at m_hWnd.
    delete owned;
    delete grandchild;
    delete child;
    delete top;
}

TEST_F(PaintTest, CreationFailsForUnknownClassesAndRefusingWindows)
{
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    WNDCLASSW wc;
    wc.lpfnWndProc = ::DefWindowProc;
    // The name is taken already, so the registration must fail and leave the existing class as it
    // is.
    wc.lpszClassName = LogWnd::ClassName();
    EXPECT_EQ(RegisterClass(&wc), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    WNDCLASSW info;
    ASSERT_TRUE(GetClassInfo(nullptr, LogWnd::ClassName(), &info));
    EXPECT_EQ(info.style, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);

    LogWnd refusing;
    refusing.m_onMessage = [](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_CREATE)
            return false;
        *result = -1;
        return true;
    };
    Watch({WM_DESTROY, WM_NCDESTROY});
    EXPECT_FALSE(refusing.MakeTop(0, 0, 10, 10));
    EXPECT_EQ(refusing.m_hWnd, nullptr);
    // The window existed when it refused, so it still gets WM_DESTROY and WM_NCDESTROY, and the
    // object's handle is cleared.
    EXPECT_EQ(LogWnd::Log().size(), 2u);
    LogWnd orphan;
    // A child needs a parent, so WS_CHILD with none must fail.
    EXPECT_FALSE(orphan.CreateEx(0, LogWnd::ClassName(), u"", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr));
}

} // namespace
