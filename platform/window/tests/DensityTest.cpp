// Whatever the screen's device pixel ratio, the program works in device pixels: one bitmap pixel
// per screen pixel, and mouse coordinates in the same pixels. A test entry of its own runs this
// with QT_SCALE_FACTOR=2.
#include "WindowTestSupport.h"

#include <QTest>

namespace {

class LineWnd : public LogWnd {
public:
    void OnPaint() override
    {
        CPaintDC dc(this);
        gfx::Graphics* g = dc.GetGraphics();
        g->Clear(0xFFFFFFFF);
        gfx::SolidBrush black(0xFF000000);
        g->FillRectangle(black, gfx::RectF{51, 0, 1, 100}); // one device pixel wide
    }
};

class DensityTest : public WindowTest {};

TEST_F(DensityTest, PagesAreDrawnAndClickedInDevicePixels)
{
    LineWnd top;
    ASSERT_TRUE(top.MakeTop(10, 20, 200, 100));
    QWidget* w = WidgetOf(top.m_hWnd);
    const int ratio = static_cast<int>(w->devicePixelRatioF());
    ASSERT_GE(ratio, 1);
    EXPECT_EQ(w->width(), 200 / ratio); // the toolkit's logical pixels
    CRect client;
    top.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 200, 100));

    auto picture = CaptureWindowPicture(top.m_hWnd);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->Width(), 200);
    gfx::ARGB left = 0, line = 0, right = 0;
    picture->GetPixel(50, 10, &left);
    picture->GetPixel(51, 10, &line);
    picture->GetPixel(52, 10, &right);
    EXPECT_EQ(left, 0xFFFFFFFFu);
    EXPECT_EQ(line, 0xFF000000u);
    EXPECT_EQ(right, 0xFFFFFFFFu);

    Watch({WM_LBUTTONDOWN});
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    auto downs = Taken(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 10 * ratio);
    EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 20 * ratio);
    POINT pt{20, 40};
    top.ClientToScreen(&pt);
    EXPECT_EQ(pt, (POINT{30, 60}));
}

} // namespace
