// The pane base window: its class, font, back bitmap and panel mask; rounded rectangles; the
// bits of bitmap resources.
#include "page/KVFView.h"
#include "page/tests/FakeEBookView.h"
#include "page/tests/PanePixels.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Pen.h"

#include <gtest/gtest.h>

namespace {

// Checks a pane in two states: freshly constructed with no window, and created as a child of the
// fake view. Values that come from the view, such as the zoom, are changed there and then looked
// for in the pane after a resize, while the panel mask is followed the other way. The drawing and
// bitmap helpers are tested on bitmaps and headers alone, with no window. The subclass only makes
// the render flag public, so that a test can clear it and see it set again.
class TestPane : public CKVFView {
public:
    using CKVFView::m_bNeedRender;
};

TEST(KVFView, StartsWithThePaneFontAndRegistersItsClass)
{
    // No window is created in this test, so these are the values a pane has before it meets a
    // view.
    TestPane pane;
    ASSERT_NE(pane.GetFont(), nullptr);
    EXPECT_EQ(pane.GetFont()->GetSize(), 16);
    EXPECT_EQ(pane.GetFont()->GetStyle(), gfx::FontStyleRegular);
    EXPECT_EQ(pane.GetFont()->GetFamily()->GetFamilyName(), u"IWA明-中細-eb");
    EXPECT_EQ(pane.GetZoom(), 10000);
    EXPECT_EQ(pane.GetPanelMask(), 0u);
    EXPECT_EQ(pane.GetBackBitmap(), nullptr);
    EXPECT_TRUE(pane.m_bNeedRender);

    WNDCLASSW wc;
    ASSERT_TRUE(GetClassInfo(nullptr, CKVFView::kClassName, &wc));
    EXPECT_EQ(wc.style, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    EXPECT_EQ(wc.hbrBackground, SysColorBrush(COLOR_WINDOW));
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_ARROW));
    TestPane second; // the class is registered once
}

TEST(KVFView, TakesTheViewsZoomAtCreationAndOnResize)
{
    FakeEBookView view(15000);
    TestPane pane;
    // The rectangle's edges give a pane of 310 - 10 = 300 by 220 - 20 = 200, the size the back
    // bitmap must have.
    ASSERT_TRUE(pane.Create(u"pane", WS_VISIBLE, RECT{10, 20, 310, 220}, &view, 7));
    EXPECT_EQ(pane.GetZoom(), 15000);
    EXPECT_EQ(pane.GetFont()->GetSize(), 24);
    EXPECT_EQ(pane.GetFont()->GetFamily()->GetFamilyName(), u"IWA明-中細-eb");
    ASSERT_NE(pane.GetBackBitmap(), nullptr);
    EXPECT_EQ(pane.GetBackBitmap()->Width(), 300);
    EXPECT_EQ(pane.GetBackBitmap()->Height(), 200);
    EXPECT_EQ(::GetParent(pane), view.window.GetSafeHwnd());
    EXPECT_EQ(pane.GetStyle() & (WS_CHILD | WS_CLIPSIBLINGS), WS_CHILD | WS_CLIPSIBLINGS);
    EXPECT_EQ(pane.GetDlgCtrlID(), 7);
    // TRUE tells the system that the background is dealt with, so it is not erased before
    // painting.
    EXPECT_EQ(pane.SendMessage(WM_ERASEBKGND, 0, 0), TRUE);

    // Changing the field sends the pane nothing; it learns the new zoom only when the resize below
    // makes it ask.
    view.displayScale = 12000;
    // The render flag and the update region are cleared first, so that finding them set afterwards
    // can only come from the resize.
    pane.m_bNeedRender = FALSE;
    ValidateRect(pane, nullptr);
    pane.MoveWindow(0, 0, 400, 250);
    EXPECT_EQ(pane.GetZoom(), 12000);
    EXPECT_EQ(pane.GetBackBitmap()->Width(), 400);
    EXPECT_EQ(pane.GetBackBitmap()->Height(), 250);
    EXPECT_TRUE(pane.m_bNeedRender);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(pane, &update, FALSE));
    EXPECT_EQ(update.right - update.left, 400);
}

TEST(KVFView, HandsThePanelMaskToTheView)
{
    FakeEBookView view;
    TestPane pane;
    ASSERT_TRUE(pane.Create(u"pane", 0, RECT{0, 0, 50, 50}, &view, 1));
    pane.SetPanelMask(0x7FFF);
    pane.SetPanelMask(0);
    // Both calls must arrive, in order; the zero that clears the mask is passed on like any other
    // value.
    EXPECT_EQ(view.appliedMasks, (std::vector<DWORD>{0x7FFF, 0}));
    EXPECT_EQ(pane.GetPanelMask(), 0u);
}

TEST(KVFView, RoundRectCornersSquareWhenRadiiExceedTheBox)
{
    TestPane pane;
    const gfx::RectF box{10, 10, 40, 30};
    const gfx::SolidBrush black(0xFF000000);
    struct Case {
        float rx;
        float ry;
        // The box is 40 by 30, so radii fit up to 20 and 15. One radius over its half is enough to
        // square the corners: 21 by 15 is square, 20 by 15 still round.
        bool rounded;
    } cases[] = {{4, 4, true}, {30, 5, false}, {5, 20, false}, {0, 0, false}, {21, 15, false}, {20, 15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << " x " << c.ry);
        auto bitmap = WhiteBitmap(60, 50);
        pane.DrawRoundRect(bitmap.get(), nullptr, &black, box, c.rx, c.ry);
        EXPECT_EQ(IsInk(*bitmap, 10, 10), !c.rounded); // top left corner
        // The box starts at 10, 10, so its last pixel is 10 + 40 - 1 = 49 across and 10 + 30 - 1 =
        // 39 down.
        EXPECT_EQ(IsInk(*bitmap, 49, 39), !c.rounded); // bottom right corner
        EXPECT_TRUE(IsInk(*bitmap, 30, 25));
    }

    // The pen outlines the same path; a radius below the pen's width is raised to it.
    auto outlined = WhiteBitmap(60, 50);
    const gfx::Pen pen(0xFF000000, 3);
    const gfx::SolidBrush grey(0xFF808080);
    pane.DrawRoundRect(outlined.get(), &pen, &grey, box, 1, 1);
    SaveForReader(*outlined, "round-rect.png");
    // A pen three wide centred on the edge reaches from 8.5 to 11.5, so a square corner would ink
    // this pixel; it stays clear only because the corner is rounded.
    EXPECT_FALSE(IsInk(*outlined, 9, 9));
    EXPECT_TRUE(IsInk(*outlined, 30, 10));
    gfx::ARGB inside = 0;
    outlined->GetPixel(30, 25, &inside);
    EXPECT_EQ(inside, 0xFF808080u);
}

TEST(DibBitsOffset, FollowsTheBitDepthAndCompression)
{
    // The offset is the 40-byte header plus what lies before the bits: four bytes for each palette
    // colour, or three four-byte masks for bit fields. Eight bits give 256 * 4 = 1024, but with 16
    // colours declared used only 16 * 4 = 64.
    struct Case {
        WORD bits;
        DWORD compression;
        DWORD used;
        size_t offset;
    } cases[] = {
        {1, BI_RGB, 0, 40 + 8},   {4, BI_RGB, 0, 40 + 64}, {8, BI_RGB, 0, 40 + 1024},
        {8, BI_RGB, 16, 40 + 64}, {16, BI_RGB, 0, 40},     {16, BI_BITFIELDS, 0, 40 + 12},
        {24, BI_RGB, 0, 40},      {32, BI_RGB, 0, 40},     {32, BI_BITFIELDS, 0, 40 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, compression " << c.compression);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biBitCount = c.bits;
        header.biCompression = c.compression;
        header.biClrUsed = c.used;
        EXPECT_EQ(DibBitsOffset(header), c.offset);
    }
}

TEST(LoadDibResource, GivesTheBitsAfterTheHeader)
{
    BITMAPINFOHEADER* header = nullptr;
    auto* bits = static_cast<const BYTE*>(LoadDibResource(331, &header));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biBitCount, 24);
    // A 24-bit bitmap has no palette, so the bits follow the header directly.
    EXPECT_EQ(bits, reinterpret_cast<const BYTE*>(header) + sizeof(BITMAPINFOHEADER));
    // The bottom row comes first: the arrow's white ground.
    EXPECT_EQ(bits[0], 0xFF);
    EXPECT_EQ(bits[1], 0xFF);
    EXPECT_EQ(bits[2], 0xFF);

    // The header pointer still holds the earlier bitmap's address here, so the null below shows
    // that a failed load resets it.
    EXPECT_EQ(LoadDibResource(1, &header), nullptr);
    EXPECT_EQ(header, nullptr);
}

} // namespace
