// The "please wait" panel: its size rule, its centring on the owner and the owner held disabled
// for the panel's life.
#include "ui/StaticMessage.h"

#include "UiTestSupport.h"

#include "platform/window/Gdi.h"

#include <memory>

namespace {

// Checks the size, position and owner handling of the wait panel against text measured separately
// on the owner's device context. Each test creates a panel over the main window of a TestApp,
// reads back its rectangle, and watches the owner go from disabled to enabled as the panel object
// dies. TextSize selects the stock GUI font before measuring, so its result is comparable only
// while the panel uses that same font, which the first test also checks.
SIZE TextSize(CWnd* wnd, const std::u16string& text)
{
    CClientDC dc(wnd);
    HGDIOBJ old = ::SelectObject(dc.m_hDC, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{0, 0};
    GetTextExtentPoint32(dc.m_hDC, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc.m_hDC, old);
    return size;
}

TEST(StaticMessageTest, AnUnsizedPanelFitsItsTextThreeLinesHighCentredOnItsHeldOwner)
{
    TestApp app;
    CWnd& owner = app.m_main;
    const std::u16string text = u"Please wait . . .";
    const SIZE measured = TextSize(&owner, text);
    // A zero measurement would let a panel that never sized itself meet the expected sizes, so the
    // test stops here.
    ASSERT_GT(measured.cx, 0);
    ASSERT_GT(measured.cy, 0);
    // A zero width is taken from the text. A given height counts as one line when the width is
    // zero, so 0 by 20 gives 60, but is the full height when a width is given, so 250 by 40 stays
    // 40.
    struct Case {
        const char* what;
        int width, height;
        bool textLater;
        SIZE expected;
    } cases[] = {
        {"no size", 0, 0, false, {measured.cx, measured.cy * 3}},
        {"width only", 250, 0, false, {250, measured.cy * 3}},
        {"height only", 0, 20, false, {measured.cx, 60}},
        {"both", 250, 40, false, {250, 40}},
        {"text set later", 0, 0, true, {measured.cx, measured.cy * 3}},
    };
    CRect around;
    owner.GetWindowRect(&around);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner scope ends the panel's life before the owner is checked for being enabled
            // again.
            CStaticMessage panel;
            ASSERT_TRUE(panel.Create(c.textLater ? u"" : text.c_str(), WS_POPUP | WS_BORDER | WS_VISIBLE | SS_CENTER,
                                     CRect(0, 0, c.width, c.height), &owner));
            EXPECT_FALSE(owner.IsWindowEnabled());
            EXPECT_EQ(reinterpret_cast<HGDIOBJ>(panel.SendMessage(WM_GETFONT)), GetStockObject(DEFAULT_GUI_FONT));
            if (c.textLater)
                panel.SetWindowText(text.c_str());
            CRect rect;
            panel.GetWindowRect(&rect);
            EXPECT_EQ(c.expected.cx, rect.Width());
            EXPECT_EQ(c.expected.cy, rect.Height());
            // One pixel of slack covers the halving of odd sizes in whole numbers.
            EXPECT_NEAR(around.CenterPoint().x, rect.CenterPoint().x, 1);
            EXPECT_NEAR(around.CenterPoint().y, rect.CenterPoint().y, 1);
            EXPECT_TRUE(panel.IsWindowVisible());
            // A sized panel keeps its size whatever text comes next.
            panel.SetWindowText(u"Please wait a little longer, the bookshelf is being read . . .");
            CRect after;
            panel.GetWindowRect(&after);
            EXPECT_EQ(rect.Size(), after.Size());
        }
        EXPECT_TRUE(owner.IsWindowEnabled());
    }
}

TEST(StaticMessageTest, AChildPanelHoldsItsParentAndTheTextMayComeFromTheStringTable)
{
    TestApp app;
    CWnd& owner = app.m_main;
    auto panel = std::make_unique<CStaticMessage>();
    ASSERT_TRUE(panel->CreateFromString(6004, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &owner, 77));
    EXPECT_EQ(u"Processing interrupted by an error.", panel->GetWindowText());
    EXPECT_FALSE(owner.IsWindowEnabled());
    CRect rect;
    panel->GetWindowRect(&rect);
    EXPECT_EQ(TextSize(&owner, panel->GetWindowText()).cx, rect.Width());
    // Destroying the panel while the owner still exists is what lets the release be observed.
    panel.reset();
    EXPECT_TRUE(owner.IsWindowEnabled());
}

} // namespace
