// Layered windows: a drag picture that follows the pointer over a window without touching its
// pixels, a colour key, and a skinned frameless window painted through a memory bitmap and one
// blit. The pictures are written to $KVF_PNG_DIR when it is set, to be looked at.
#include "WindowTestSupport.h"

#include "platform/graphics/FontCollection.h"
#include "platform/window/DC.h"
#include "platform/window/Layered.h"

#include <QTest>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

gfx::ARGB At(const gfx::Bitmap& b, int x, int y)
{
    gfx::ARGB c = 0;
    b.GetPixel(x, y, &c);
    return c;
}

void Keep(const gfx::Bitmap& picture, const char* name)
{
    if (const char* dir = std::getenv("KVF_PNG_DIR"))
        picture.SavePng(std::string(dir) + "/" + name);
}

// A window striped like a list of the bookshelf.
class StripedWnd : public LogWnd {
public:
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        for (int y = 0; y < client.Height(); y += 20)
            dc.FillSolidRect(CRect(0, y, client.Width(), y + 20),
                             (y / 20) % 2 ? RGB(200, 220, 255) : RGB(255, 250, 230));
    }
};

// The drag picture of 15 list rows (375 pixels), hot spot at row 12: black text bars on white,
// rows within 80 pixels of the hot row at half opacity, farther rows fading towards the far end,
// white transparent. A 32-bit DIB section with premultiplied alpha.
HBITMAP MakeDragPicture(int width, int height, int hotY, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    const float fade = std::max(float(height - hotY), float(hotY)) - 80;
    auto* p = static_cast<BYTE*>(*bits);
    for (int y = 0; y < height; ++y) {
        float alpha = 0.5f;
        const float d = std::abs(float(y - hotY)) - 80;
        if (fade >= 40 && d > 0)
            alpha = 0.5f * (fade - d) / fade;
        for (int x = 0; x < width; ++x) {
            const bool ink = (y % 25) >= 8 && (y % 25) < 16 && x >= 10 && x < width - 30;
            BYTE* px = p + (size_t(y) * width + x) * 4;
            const BYTE a = ink ? BYTE(alpha * 255) : 0; // white is the key: fully transparent
            px[0] = px[1] = px[2] = 0;
            px[3] = a;
        }
    }
    return section;
}

class LayeredTest : public WindowTest {};

TEST_F(LayeredTest, DragPictureFollowsThePointerAndLeavesNoTrace)
{
    StripedWnd shelf;
    ASSERT_TRUE(shelf.MakeTop(0, 0, 400, 500));
    UpdateWindow(shelf.m_hWnd);
    auto before = CaptureScreenPicture();
    ASSERT_TRUE(before);

    const int width = 200, height = 375, hotX = 20, hotY = 12;
    HWND drag =
        CreateWindowEx(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, LogWnd::ClassName(), u"",
                       WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(drag, nullptr);
    void* bits = nullptr;
    HBITMAP picture = MakeDragPicture(width, height, hotY, &bits);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, picture);
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    SIZE size{width, height};
    POINT origin{0, 0};
    PumpWindowEvents();
    HWND active = GetActiveWindow();
    // The pointer moves across the shelf; the picture goes with it.
    for (POINT pointer : {POINT{60, 30}, POINT{64, 33}, POINT{90, 60}, POINT{150, 80}}) {
        POINT at{pointer.x - hotX, pointer.y - hotY};
        ASSERT_TRUE(UpdateLayeredWindow(drag, nullptr, &at, &size, memory, &origin, 0xFFFFFF, &blend, ULW_ALPHA));
        ShowWindow(drag, SW_SHOWNOACTIVATE);
        PumpWindowEvents();
        EXPECT_EQ(WindowFromPoint(pointer), shelf.m_hWnd);
    }
    EXPECT_EQ(GetActiveWindow(), active);
    EXPECT_NE(GetActiveWindow(), drag);
    auto during = CaptureScreenPicture();
    Keep(*during, "drag-picture.png");
    // At (130, 60 + 8 + 2) lies ink of the first row at half opacity over the shelf's stripe.
    const int inkX = 150 - hotX + 40, inkY = 80 - hotY + 10;
    const gfx::ARGB under = At(*before, inkX, inkY);
    const gfx::ARGB blended = At(*during, inkX, inkY);
    EXPECT_NEAR(int(gfx::redOf(blended)), gfx::redOf(under) / 2, 2);
    // White of the picture is transparent; the old places show the shelf unchanged.
    EXPECT_EQ(At(*during, 150 - hotX + 2, 80 - hotY + 2), At(*before, 150 - hotX + 2, 80 - hotY + 2));
    EXPECT_EQ(At(*during, 60 - hotX + 40, 30 - hotY + 10), At(*before, 60 - hotX + 40, 30 - hotY + 10));
    // Far rows fade: the last row's ink is lighter than the first's.
    const int lastInkY = 80 - hotY + 14 * 25 + 10;
    EXPECT_GT(gfx::redOf(At(*during, inkX, lastInkY)), gfx::redOf(At(*during, inkX, inkY)));

    DestroyWindow(drag);
    auto after = CaptureScreenPicture();
    int differing = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 400; ++x)
            differing += At(*after, x, y) != At(*before, x, y);
    EXPECT_EQ(differing, 0);
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
}

TEST_F(LayeredTest, ColourKeyMakesPaintedPixelsTransparent)
{
    StripedWnd below;
    ASSERT_TRUE(below.MakeTop(0, 0, 100, 100));
    LogWnd keyed(0xFFFF00FF); // paints magenta
    ASSERT_TRUE(keyed.CreateEx(WS_EX_LAYERED, LogWnd::ClassName(), u"", WS_POPUP | WS_VISIBLE, 10, 10, 40, 40, nullptr,
                               nullptr));
    EXPECT_FALSE(SetLayeredWindowAttributes(below.m_hWnd, RGB(255, 0, 255), 0, LWA_COLORKEY)); // not layered
    ASSERT_TRUE(SetLayeredWindowAttributes(keyed.m_hWnd, RGB(255, 0, 255), 0, LWA_COLORKEY));
    UpdateWindow(below.m_hWnd);
    UpdateWindow(keyed.m_hWnd);
    auto screen = CaptureScreenPicture();
    EXPECT_EQ(At(*screen, 20, 20), 0xFFC8DCFFu); // the stripe below shows through
}

// A skinned frameless window: everything drawn into a memory bitmap of the client size, which is
// copied to the window in one blit; the window's shape is a round rectangle.
class SkinnedWnd : public LogWnd {
public:
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
        CBitmap* old = memory.SelectObject(&bitmap);
        gfx::Graphics* g = memory.GetGraphics();
        g->FillRectangle(gfx::LinearGradientBrush(gfx::RectF{0, 0, float(client.Width()), 40}, 0xFF3C6FB0, 0xFF1E3F70,
                                                  gfx::LinearGradientMode::Vertical),
                         gfx::RectF{0, 0, float(client.Width()), 40});
        memory.FillSolidRect(CRect(0, 40, client.Width(), client.Height()), RGB(245, 245, 240));
        for (int row = 0; row < 6; ++row)
            memory.FillSolidRect(CRect(12, 52 + row * 28, client.Width() - 12, 52 + row * 28 + 22),
                                 row % 2 ? RGB(230, 236, 248) : RGB(252, 252, 252));
        CPen pen(PS_SOLID, 1, RGB(90, 110, 140));
        CPen* oldPen = memory.SelectObject(&pen);
        CGdiObject* oldBrush = memory.SelectStockObject(NULL_BRUSH);
        CRect frame = client;
        memory.RoundRect(&frame, CPoint(24, 24));
        ::SelectObject(memory.GetSafeHdc(), oldBrush->GetSafeHandle());
        memory.SelectObject(oldPen);
        auto family = gfx::InstalledFontCollection::Instance().FindFamily(u"IPAPGothic");
        gfx::StringFormat centred;
        centred.SetAlignment(gfx::StringAlignment::Center);
        centred.SetLineAlignment(gfx::StringAlignment::Center);
        g->DrawString(u"本棚", -1, gfx::Font(family, 18, 0), gfx::RectF{0, 0, float(client.Width()), 40}, centred,
                      gfx::SolidBrush(0xFFFFFFFF));
        dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
};

TEST_F(LayeredTest, SkinnedWindowPaintsThroughOneBlitInItsRoundShape)
{
    SkinnedWnd skinned;
    ASSERT_TRUE(skinned.MakeTop(0, 0, 260, 230));
    SetWindowRgn(skinned.m_hWnd, CreateRoundRectRgn(0, 0, 261, 231, 24, 24), TRUE);
    UpdateWindow(skinned.m_hWnd);
    auto screen = CaptureScreenPicture();
    Keep(*screen, "skinned-window.png");
    EXPECT_EQ(At(*screen, 0, 0), 0xFFFFFFFFu); // outside the round corner: the screen
    EXPECT_EQ(At(*screen, 20, 55), 0xFFFCFCFCu); // the first row
    EXPECT_GT(gfx::blueOf(At(*screen, 5, 20)), gfx::redOf(At(*screen, 5, 20))); // the title's gradient
}

} // namespace

namespace {

// Dragging inside the program: the window that holds the capture gets the moves over another
// window (in its own coordinates), and a move posted meanwhile can be taken back from the queue.
TEST_F(LayeredTest, CaptureHoldsWhileThePointerLeavesAndPostedMovesCanBeTakenBack)
{
    LogWnd source, other;
    ASSERT_TRUE(source.MakeTop(0, 0, 100, 100));
    ASSERT_TRUE(other.MakeTop(200, 0, 100, 100));
    Watch({WM_MOUSEMOVE});
    SetCapture(source.m_hWnd);
    QTest::mouseMove(WidgetOf(other.m_hWnd), QPoint(10, 10));
    PumpWindowEvents();
    std::vector<LoggedMessage> moves = Taken(WM_MOUSEMOVE);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().hwnd, source.m_hWnd);
    const double ratio = WidgetOf(other.m_hWnd)->devicePixelRatioF();
    EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), 200 + static_cast<int>(std::lround(10 * ratio)));
    ReleaseCapture();

    PostMessage(source.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, source.m_hWnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(msg.lParam, MAKELPARAM(5, 5));
    EXPECT_FALSE(PeekMessage(&msg, source.m_hWnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
}

} // namespace
