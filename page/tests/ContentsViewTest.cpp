// The page pane: its selection prompts and the picture the drawing manager hands it.
#include "page/ContentsView.h"
#include "page/tests/FakeEBookView.h"

#include "platform/graphics/Bitmap.h"
#include "render/KVFBmpMemManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpWindowEvents();
    }
    return true;
}

TEST(ContentsView, CreatesItsWindowAndAnInactiveSelectionTip)
{
    FakeEBookView view;
    CContentsView pane;
    EXPECT_EQ(pane.GetPanelMask(), CContentsView::kPagePanelMask);
    ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 200, 150}, CContentsView::kLeftSide, &view, 3));
    EXPECT_EQ(pane.GetWindowText(), u"ct");
    EXPECT_EQ(pane.GetSide(), CContentsView::kLeftSide);
    EXPECT_FALSE(pane.IsFramed());

    CToolTipCtrl& tip = pane.GetSelectionToolTip();
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 0xFFFF);
    EXPECT_EQ(tip.GetDelayTime(TTDT_RESHOW), 500);
    pane.SetSelectionTip(1);
    EXPECT_EQ(tip.GetText(&pane), u"終点を選択してください。");
    EXPECT_EQ(pane.EnableSelectionTips(TRUE), TRUE);
    EXPECT_EQ(tip.GetText(&pane), u"始点を選択してください。");
    pane.SetSelectionTip(1);
    pane.SetSelectionTip(7);
    EXPECT_EQ(tip.GetText(&pane), u"終点を選択してください。");
    EXPECT_EQ(pane.EnableSelectionTips(FALSE), FALSE);
}

// The tooltip sees the pane's mouse only while the view is in quotation mode.
TEST(ContentsView, RelaysTheMouseToTheTipInQuotationMode)
{
    FakeEBookView view;
    view.window.ShowWindow(SW_SHOW);
    CContentsView pane;
    ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 200, 150}, CContentsView::kRightSide, &view, 1));
    CToolTipCtrl& tip = pane.GetSelectionToolTip();
    pane.EnableSelectionTips(TRUE);
    tip.SetDelayTime(TTDT_INITIAL, 1);
    MSG move{pane, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20), 0, POINT{20, 20}};

    pane.PreTranslateMessage(&move);
    EXPECT_FALSE(PumpUntil([&] { return tip.IsTipShown() != FALSE; }, 100));

    view.quotationMode = TRUE;
    pane.PreTranslateMessage(&move);
    ASSERT_TRUE(PumpUntil([&] { return tip.IsTipShown() != FALSE; }, 5000));
    EXPECT_EQ(tip.GetShownText(), u"始点を選択してください。");
}

TEST(ContentsView, PaintsThePictureTheDrawingManagerHandsIt)
{
    FakeEBookView view;
    view.window.ShowWindow(SW_SHOW);
    CContentsView pane;
    ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 120, 90}, CContentsView::kRightSide, &view, 1));
    auto picture = gfx::Bitmap::Create(120, 90);
    picture->Clear(0xFFFF0000);
    for (int y = 10; y < 20; ++y)
        for (int x = 30; x < 40; ++x)
            picture->SetPixel(x, y, 0xFF0000FF);

    CKVFBmpMemManager manager(&view);
    manager.m_panes[0] = &pane;
    ASSERT_TRUE(manager.SetPaneBitmap(picture.get(), 0));
    EXPECT_EQ(pane.GetPicture(), picture.get());
    auto shown = CaptureWindowPicture(pane);
    ASSERT_TRUE(shown);
    for (auto [x, y, colour] : {std::tuple{0, 0, 0xFFFF0000u}, std::tuple{30, 10, 0xFF0000FFu},
                                std::tuple{39, 19, 0xFF0000FFu}, std::tuple{40, 20, 0xFFFF0000u},
                                std::tuple{119, 89, 0xFFFF0000u}}) {
        gfx::ARGB pixel = 0;
        shown->GetPixel(x, y, &pixel);
        EXPECT_EQ(pixel, colour) << x << ", " << y;
    }
    manager.m_panes[0] = nullptr;
    pane.SetPicture(nullptr);
}

} // namespace
