// The control panel's layout against its bitmaps: every control inside the panel, none over
// another, each sized as its normal bitmap says.
#include "reader/ViewCtrlLayout.h"

#include "platform/Resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the panel's layout by arithmetic, without creating a window. Placed turns a position and
// a bitmap's dimensions into a rectangle, and the test gathers these with the slider's fixed
// rectangle and compares them with the panel and with one another. A missing bitmap is reported
// and gives an empty rectangle, so the remaining controls are still checked.
RECT Placed(UINT bitmap, int x, int y)
{
    const SBitmapResource* found = FindBitmapResource(bitmap);
    EXPECT_NE(found, nullptr) << bitmap;
    if (found == nullptr)
        return RECT{x, y, x, y};
    return RECT{x, y, x + found->dib->biWidth, y + found->dib->biHeight};
}

TEST(ViewCtrlLayoutTest, ControlsLieInsideThePanelAndApart)
{
    using namespace ViewCtrlLayout;
    std::vector<std::pair<UINT, RECT>> controls;
    for (const SPanelButton& b : kButtons)
        controls.push_back({b.id, Placed(b.normal, b.x, b.y)});
    controls.push_back({IDC_PANEL_PAGE_BUTTON, Placed(kPageButtonBitmaps.normal, kPageButtonX, kPageButtonY)});
    controls.push_back({IDC_PAGE_SLIDER, kSliderRect});
    // The page button and the slider make two, so kButtons must hold 13.
    EXPECT_EQ(controls.size(), 15u);
    for (size_t a = 0; a < controls.size(); ++a) {
        const RECT& r = controls[a].second;
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= kWidth && r.bottom <= kHeight) << controls[a].first;
        for (size_t b = a + 1; b < controls.size(); ++b) {
            const RECT& o = controls[b].second;
            // Right and bottom edges are exclusive, so controls that merely touch count as apart.
            bool apart = r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top;
            EXPECT_TRUE(apart) << controls[a].first << " overlaps " << controls[b].first;
        }
    }
    // The panel's size constants must equal the background bitmap's size.
    RECT background = Placed(kBackground, 0, 0);
    EXPECT_EQ(background.right, kWidth);
    EXPECT_EQ(background.bottom, kHeight);
    RECT compact = Placed(kCompactButton.normal, 0, 0);
    EXPECT_EQ(compact.right, 187);
    EXPECT_EQ(compact.bottom, 30);
}

} // namespace
