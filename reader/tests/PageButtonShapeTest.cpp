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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(HalfAt(c.x, c.y), c.half);
    }
}

TEST(PageButtonShapeTest, ReleaseInAHalfTurnsThatWay)
{
    EXPECT_EQ(CommandOf(Right), ID_PAGE_RIGHT);
    EXPECT_EQ(CommandOf(Left), ID_PAGE_LEFT);
    EXPECT_EQ(CommandOf(None), 0u);
}

} // namespace
