// The free region of a block: entries, half-open rectangles, free areas and bands, the overflow
// of a candidate, and the corner a float is passed at.
#include "render/RenderRegion.h"
#include "render/RenderContainer.h"
#include "render/tests/RenderTreeFixtures.h"

#include <gtest/gtest.h>

namespace {

// The far edge reported for a free area that nothing limits, as in the result for an empty region
// below.
constexpr LONG kMax = CRenderRegion::kUnbounded;

// An entry frees the points of either of its two rectangles, and a point must be free in every
// entry. That is why the all-zero second entry below withdraws (50, 50), although the first entry
// still covers it.
TEST(RenderRegionTest, EmptyRegionsAndEmptyRectsHoldNoPoint)
{
    CRenderRegion region;
    RECT out{1, 2, 3, 4};
    EXPECT_FALSE(region.ContainsPoint(POINT{0, 0}, true, true));
    EXPECT_FALSE(region.GetFreeArea(POINT{5, 5}, out, WritingDirection::kHorizontal));
    // A failed lookup still writes its output: the old 1, 2, 3, 4 gives way to an area from the
    // origin to the unbounded edge, so the return value must be checked before the rect is used.
    EXPECT_EQ(out, Rect(0, 0, kMax, kMax));

    // AddRect refuses a rect of zero width and leaves the region empty, whereas AddPair below
    // stores an entry even when both its rects are empty.
    EXPECT_FALSE(region.AddRect(Rect(10, 10, 10, 20)));
    EXPECT_TRUE(region.IsEmpty());

    region.AddPair(Rect(0, 0, 100, 100), Rect(0, 0, 100, 100));
    EXPECT_TRUE(region.ContainsPoint(POINT{50, 50}, true, true));
    region.AddPair(Rect(5, 5, 5, 5), Rect(10, 10, 0, 0));
    ASSERT_EQ(region.Entries().size(), 2u);
    EXPECT_EQ(region.Entries()[1].first, RECT{});
    EXPECT_FALSE(region.ContainsPoint(POINT{50, 50}, true, true)) << "an all-zero entry frees nothing";
}

TEST(RenderRegionTest, EdgesAreHalfOpenAndAnEmptyFirstTakesTheSecond)
{
    CRenderRegion region;
    region.AddPair(Rect(0, 0, 0, 0), Rect(10, 20, 30, 40));
    EXPECT_EQ(region.Entries()[0].first, Rect(10, 20, 30, 40));
    EXPECT_EQ(region.Entries()[0].second, RECT{});
    // The left and top edges belong to the rect, the right and bottom ones do not: x = 29 is
    // inside 10 to 30, x = 30 is outside.
    const struct {
        POINT point;
        bool inside;
    } cases[] = {{{10, 20}, true}, {{29, 39}, true}, {{30, 25}, false}, {{15, 40}, false}, {{9, 25}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(region.ContainsPoint(c.point, true, true), c.inside);
    }
}

// One float of mode 2 at the top left of a horizontal mini page: text runs right of it and below.
TEST(RenderRegionTest, AnLShapedEntryFreesBesideAndBelowAFloat)
{
    CRenderRegion region;
    // The first rect is the strip below the float, the second the column to its right. They
    // overlap, and (10, 10) lies in neither.
    region.AddPair(Rect(0, 50, 200, 200), Rect(80, 0, 200, 200));
    EXPECT_TRUE(region.ContainsPoint(POINT{100, 10}, true, true));
    EXPECT_TRUE(region.ContainsPoint(POINT{10, 60}, true, true));
    EXPECT_FALSE(region.ContainsPoint(POINT{10, 10}, true, true));

    RECT area;
    ASSERT_TRUE(region.GetFreeArea(POINT{100, 10}, area, WritingDirection::kHorizontal));
    // Only the second rect holds (100, 10), since the first starts at y = 50, so the area is that
    // rect whole.
    EXPECT_EQ(area, Rect(80, 0, 200, 200));
    // Inside the float: the row's band, which starts right of it.
    ASSERT_TRUE(region.GetFreeArea(POINT{10, 10}, area, WritingDirection::kHorizontal));
    EXPECT_EQ(area.left, 80);
}

TEST(RenderRegionTest, AMiniPageRoutesItsTextAroundAFloat)
{
    // In the vertical direction the float sits at the top right, so "beside" is below it at (150,
    // 60) and "beyond" is the columns to its left at (100, 10).
    const struct {
        WORD direction;
        SHORT mode;
        RECT floatRect;
        POINT beside;
        POINT beyond;
        POINT inside;
    } cases[] = {
        {WritingDirection::kHorizontal, 2, Rect(0, 0, 80, 50), {100, 10}, {10, 60}, {10, 10}},
        {WritingDirection::kVertical, 2, Rect(120, 0, 200, 50), {150, 60}, {100, 10}, {150, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        CRenderBlock mini(BlockKind::kMiniPage, c.direction);
        mini.SetLayoutRect(Rect(0, 0, 200, 200));
        auto* floating = new CRenderBlock(BlockKind::kPlain, c.direction);
        floating->m_layoutRect = c.floatRect;
        floating->m_cornerMode = c.mode;
        mini.CRenderContainer::AddItem(floating);
        mini.UpdateFreeRegionForFloats();
        EXPECT_TRUE(mini.m_freeRegion.ContainsPoint(c.beside, true, true));
        EXPECT_TRUE(mini.m_freeRegion.ContainsPoint(c.beyond, true, true));
        EXPECT_FALSE(mini.m_freeRegion.ContainsPoint(c.inside, true, true));
        // A placed mini page keeps the plain region.
        mini.m_placed = TRUE;
        // The float's entry would still withhold the inside point if it stayed, so this call has
        // to rebuild the region rather than add to it.
        mini.UpdateFreeRegionForFloats();
        EXPECT_TRUE(mini.m_freeRegion.ContainsPoint(c.inside, true, true));
    }
}

TEST(RenderRegionTest, CheckFreeAreaReportsEachSideInBothDirections)
{
    for (WORD direction : {WritingDirection::kHorizontal, WritingDirection::kVertical}) {
        SCOPED_TRACE(direction);
        CRenderBlock block(BlockKind::kPlain, direction);
        block.SetLayoutRect(Rect(0, 0, 100, 100));
        // Entries narrow one another, so the region is cleared first to make the pair the sole
        // limit.
        block.m_freeRegion.Clear();
        block.m_freeRegion.AddPair(Rect(20, 20, 80, 80), Rect(20, 20, 80, 80));
        SRenderOverflow o;
        EXPECT_TRUE(block.CheckFreeArea(Rect(30, 30, 70, 70), o));
        EXPECT_FALSE(block.CheckFreeArea(Rect(10, 30, 70, 95), o));
        // The candidate starts 20 - 10 = 10 before the free area and ends 95 - 80 = 15 past it;
        // its top and right fit and raise no flag.
        EXPECT_EQ(o.flags, OverflowFlag::kLeft | OverflowFlag::kBottom);
        EXPECT_EQ(o.left, 10);
        EXPECT_EQ(o.bottom, 15);
        // Outside the region but on a covered row or column: the band tells how far off it is.
        const RECT offStart = direction == WritingDirection::kHorizontal ? Rect(10, 30, 50, 40) : Rect(30, 10, 50, 40);
        // The overflow record still holds the left and bottom flags of the previous call, so
        // expecting a single flag also proves that the check resets them.
        EXPECT_FALSE(block.CheckFreeArea(offStart, o));
        EXPECT_EQ(o.flags, direction == WritingDirection::kHorizontal ? OverflowFlag::kLeft : OverflowFlag::kTop);
        EXPECT_EQ(direction == WritingDirection::kHorizontal ? o.left : o.top, 10);
        // A refusal can come without any flag, so callers must go by the return value and not by
        // the flags alone.
        EXPECT_FALSE(block.CheckFreeArea(Rect(0, 0, 5, 5), o));
        EXPECT_EQ(o.flags, 0u) << "no free area at all where the candidate starts";
    }
}

TEST(RenderRegionTest, CornerPointFollowsTheCornerMode)
{
    CRenderBlock child(BlockKind::kPlain);
    child.m_layoutRect = Rect(10, 20, 30, 40);
    // The vertical corners are the horizontal ones turned a quarter clockwise: mode 0 is top left
    // in horizontal text and top right in vertical. Mode 7 gives the same corners as mode 1.
    const struct {
        SHORT mode;
        POINT horizontal;
        POINT vertical;
    } cases[] = {{0, {10, 20}, {30, 20}},
                 {1, {10, 40}, {10, 20}},
                 {2, {30, 40}, {10, 40}},
                 {3, {30, 20}, {30, 40}},
                 {7, {10, 40}, {10, 20}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        child.m_cornerMode = c.mode;
        EXPECT_EQ(child.GetCornerPoint(WritingDirection::kHorizontal), c.horizontal);
        EXPECT_EQ(child.GetCornerPoint(WritingDirection::kVertical), c.vertical);
    }
}

} // namespace
