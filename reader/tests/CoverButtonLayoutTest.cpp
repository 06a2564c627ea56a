// The cover's button placement and focus cycling without windows.
#include "reader/CoverButtonLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CoverButtonLayoutTest, ShownButtonsStackFromTheSameTop)
{
    struct Case {
        const char* name;
        BOOL hasLast;
        BOOL hasMemos;
        int zoom;
        std::vector<int> tops; // of buttons 0 to 3; -1 hidden
    } cases[] = {
        {"first reading", FALSE, FALSE, 10000, {-1, 346, 424, -1}},
        {"memos, no last position", FALSE, TRUE, 10000, {-1, 346, 424, 502}},
        {"everything", TRUE, TRUE, 10000, {346, 424, 502, 580}},
        {"shrunk", TRUE, FALSE, 7000, {242, 297, 352, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCoverButtonLayout layout;
        const int width = MulDiv(600, c.zoom, 10000);
        layout.Layout(width, c.zoom, c.hasLast, c.hasMemos);
        const SIZE size = CCoverButtonLayout::ButtonSize(c.zoom);
        for (int i = 0; i < kCoverButtonCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(layout.IsShown(i) != FALSE, c.tops[i] >= 0);
            if (c.tops[i] < 0)
                continue;
            const RECT& r = layout.GetRect(i);
            EXPECT_EQ(r.top, c.tops[i]);
            EXPECT_EQ(r.bottom - r.top, size.cy);
            EXPECT_EQ(r.right - r.left, size.cx);
            // Centred: as much room on the left as on the right, give or take the rounding.
            EXPECT_NEAR(r.left - 1, width - r.right, 2);
        }
    }
    CCoverButtonLayout layout;
    layout.Layout(600, 10000, FALSE, FALSE);
    EXPECT_EQ(layout.GetRect(1).left, 105);
}

TEST(CoverButtonLayoutTest, FocusCyclesOverTheShownButtons)
{
    CCoverButtonLayout layout;
    layout.Layout(600, 10000, FALSE, FALSE); // 1 and 2 shown
    EXPECT_EQ(layout.PreviousShown(1), 2); // Up on the first shown goes to the last
    EXPECT_EQ(layout.NextShown(2), 1);
    EXPECT_EQ(layout.NextShown(1), 2);
    EXPECT_EQ(layout.FirstShownFrom(3), 1);
    EXPECT_EQ(layout.FirstShownFrom(0), 1);
    layout.Layout(600, 10000, TRUE, TRUE);
    EXPECT_EQ(layout.PreviousShown(0), 3);
    EXPECT_EQ(layout.NextShown(3), 0);
    layout.Layout(600, 10000, TRUE, FALSE);
    EXPECT_EQ(layout.PreviousShown(0), 2);
}

} // namespace
