// Which half of the page button a point falls in.
#include "reader/PageButtonShape.h"

#include "reader/PanelButtonMask.h"

#include <gtest/gtest.h>

namespace {

using namespace PageButtonShape;

TEST(PageButtonShapeTest, PointsFallInTheirHalfTheSharedEdgeInTheRight)
{
    struct Case {
        int x, y;
        Half half;
    } cases[] = {
        {20, 50, Left},  {1, 34, Left},   {10, 72, Left},  {38, 67, Left},  {60, 50, Right},
        {76, 34, Right}, {66, 72, Right}, {39, 33, Right}, {39, 50, Right}, {39, 67, Right},
        {38, 50, Left},  {40, 10, None},  {39, 70, None},  {0, 74, None},   {77, 50, None},
        {20, 32, None},  {81, 76, None},  {-1, 50, None},  {5, 73, None},   {72, 73, None},
    };
    // The halves meet between x = 38 and x = 39, and 39 belongs to the right one. The lower edge
    // isn't straight: (10, 72) and (66, 72) still hit, while (39, 70) in the middle misses.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(HalfAt(c.x, c.y), c.half);
    }
}

TEST(PageButtonShapeTest, ReleaseInAHalfTurnsThatWay)
{
    EXPECT_EQ(CommandOf(Right), ID_PAGE_RIGHT);
    EXPECT_EQ(CommandOf(Left), ID_PAGE_LEFT);
    // A release outside both halves gives 0, so there is no command to send.
    EXPECT_EQ(CommandOf(None), 0u);
}

} // namespace

namespace {

TEST(PageButtonShapeTest, LookFollowsTheStateOverTheHalfUnderThePointer)
{
    struct Case {
        BOOL selected, focused, disabled;
        Half under;
        Look look;
    } cases[] = {
        {FALSE, FALSE, FALSE, Right, Normal},      {TRUE, FALSE, FALSE, Right, RightSelected},
        {TRUE, TRUE, FALSE, Left, LeftSelected},   {TRUE, FALSE, FALSE, None, Normal},
        {FALSE, TRUE, FALSE, Right, RightFocused}, {FALSE, TRUE, FALSE, Left, LeftFocused},
        {FALSE, TRUE, FALSE, None, Normal},        {FALSE, FALSE, TRUE, Left, Disabled},
        {FALSE, FALSE, TRUE, None, Disabled},
    };
    // Disabled wins whatever lies under the pointer. Otherwise a point outside both halves gives
    // the normal look, even when selected or focused. When both states are set, selected comes
    // before focused.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.focused << c.disabled << " over " << int(c.under));
        EXPECT_EQ(LookFor(c.selected, c.focused, c.disabled, c.under), c.look);
    }
}

} // namespace
