// Pens, brushes, lines, frames and clipping of the drawing manager, pinned on small bitmaps.
#include "ManagerFixture.h"

namespace {

// Draws lines, frames, fills and clipped shapes on small white bitmaps and compares the result
// pixel by pixel. A test fills a pen or brush record, selects it into the manager, draws, and
// reads the bitmap back, often as a string in which '#' is ink and '.' is white. The manager keeps
// the selected pen, brush and clip region between calls, so the order of selecting, drawing and
// deselecting matters. The expected numbers follow from the pen width, so changing a width means
// working them out again.
SRenderPen pen(int32_t style, float width, uint32_t colour = 0xFF000000)
{
    SRenderPen p;
    p.colour = colour;
    p.width = width;
    p.style = style;
    return p;
}

} // namespace

using ShapeTest = ManagerTest;

TEST_F(ShapeTest, DashedAndDottedPensRepeatInUnitsOfTheWidth)
{
    // A dash is four pen widths long and its gap two: width 1 gives 4 on and 2 off, width 2 gives
    // 8 on and 4 off. The line covers x = 0 to 19, its end point excluded, so the last dash may be
    // cut short.
    const struct {
        int32_t style;
        float width;
        const char* row; // row 5 from x = 0
    } cases[] = {
        {SRenderPen::kSolid, 1, "####################"},
        {SRenderPen::kDashed, 1, "####..####..####..##"},
        {SRenderPen::kDashed, 2, "########....########"},
    };
    for (const auto& c : cases) {
        auto bitmap = White(20, 10);
        SRenderPen p = pen(c.style, c.width);
        manager.SelectPen(&p);
        manager.DrawLine(bitmap.get(), 0, 5, 20, 5);
        EXPECT_EQ(Row(*bitmap, 5, 0, 20), c.row) << c.style << " " << c.width;
    }
}

TEST_F(ShapeTest, DottedPenDrawsRoundDotsWithGaps)
{
    auto bitmap = White(40, 12);
    SRenderPen p = pen(SRenderPen::kDotted, 4);
    manager.SelectPen(&p);
    // With width 4 the pattern repeats every 8 pixels, so the dots cover columns 4 to 7, 12 to 15
    // and 20 to 23.
    manager.DrawLine(bitmap.get(), 0, 6, 40, 6);
    // Dots four pixels across, four apart, the first after a gap.
    EXPECT_EQ(Row(*bitmap, 6, 0, 24), "....####....####....####");
    // Round: the dot's corners stay white.
    EXPECT_TRUE(IsWhite(*bitmap, 4, 4));
    EXPECT_TRUE(IsWhite(*bitmap, 4, 5));
    EXPECT_FALSE(IsWhite(*bitmap, 6, 4));
    // The dot is as tall as it is wide: rows 4 to 7, centred on the line at y = 6.
    EXPECT_EQ(Column(*bitmap, 6, 2, 10), "..####..");
}

TEST_F(ShapeTest, DoubleLineWithArrowsShortensBothStrokes)
{
    auto bitmap = White(100, 60);
    SRenderPen p = pen(SRenderPen::kDouble | SRenderPen::kStartArrow | SRenderPen::kEndArrow, 3);
    manager.SelectPen(&p);
    manager.DrawLine(bitmap.get(), 20, 30, 80, 30);
    // Two strokes 2 pixels either side of the line (offset max(2, 1.5)), the centre row clear
    // away from the arrow heads.
    EXPECT_FALSE(IsWhite(*bitmap, 50, 28));
    EXPECT_FALSE(IsWhite(*bitmap, 50, 32));
    // Checked at x = 50, midway between the tips, where neither arrow head reaches the gap between
    // the strokes.
    EXPECT_TRUE(IsWhite(*bitmap, 50, 30));
    // Arrow arms of 3 x 2 + 14 = 20 pixels trail back at 45 degrees from both tips.
    const float arm = 20 / 1.41421356f;
    // The arm ends about 14.1 pixels back and up from the tip at (80, 30), near (65.9, 15.9). The
    // test looks one pixel inside that end, at (66, 16); the last check looks three pixels past
    // it, at (62, 12), and must find white.
    EXPECT_FALSE(IsWhite(*bitmap, int(80 - arm + 1), int(30 - arm + 1)));
    EXPECT_FALSE(IsWhite(*bitmap, int(80 - arm + 1), int(30 + arm - 1)));
    EXPECT_FALSE(IsWhite(*bitmap, int(20 + arm - 1), int(30 - arm + 1)));
    EXPECT_TRUE(IsWhite(*bitmap, int(80 - arm - 3), int(30 - arm - 3)));
}

TEST_F(ShapeTest, ArrowArmsGrowWithThePen)
{
    // Width 1 gives an arm of 1 x 2 + 14 = 16. For width 10 the same sum would be 34, but the arm
    // is 40, four times the width, so thick pens follow another rule.
    const struct {
        float width;
        float arm;
    } cases[] = {{1, 16}, {10, 40}};
    for (const auto& c : cases) {
        // Large enough for the longest arms, which reach about 28 pixels above and below y = 60; a
        // smaller bitmap would cut the ink and spoil the measured height.
        auto bitmap = White(120, 120);
        SRenderPen p = pen(SRenderPen::kSolid | SRenderPen::kEndArrow, c.width);
        manager.SelectPen(&p);
        manager.DrawLine(bitmap.get(), 10, 60, 100, 60);
        const gfx::RectF ink = Ink(*bitmap);
        // The arms reach arm / sqrt 2 above and below the line, plus the pen's own reach.
        EXPECT_NEAR(ink.height, 2 * c.arm / 1.41421356f + c.width * 1.5f, c.width + 1.5f) << c.width;
    }
}

TEST_F(ShapeTest, ArrowBitsWithoutALineKindDrawAPlainLine)
{
    // The bare styles 1 to 3 must still give a line but no head; the arrow bits count only beside
    // a line kind such as kSolid or kDashed.
    const struct {
        int32_t style;
        bool arrow;
    } cases[] = {
        {1, false},
        {2, false},
        {3, false},
        {SRenderPen::kSolid | SRenderPen::kStartArrow, true},
        {SRenderPen::kDashed | SRenderPen::kEndArrow, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        auto bitmap = White(120, 60);
        SRenderPen p = pen(c.style, 2);
        manager.SelectPen(&p);
        manager.DrawLine(bitmap.get(), 10, 30, 100, 30);
        // The ink's height tells the cases apart. A plain line of width 2 stays within 4 rows,
        // while arms of 2 x 2 + 14 = 18 pixels reach about 12.7 either way and make some 25 rows.
        const gfx::RectF ink = Ink(*bitmap);
        EXPECT_GE(ink.width, 85) << "the line is drawn";
        if (c.arrow)
            EXPECT_GT(ink.height, 20) << "an arrow head";
        else
            EXPECT_LE(ink.height, 4) << "no arrow head";
    }
}

TEST_F(ShapeTest, SelectingNoPenLeavesTheDefaultPenWithoutARecord)
{
    SRenderPen red = pen(SRenderPen::kSolid, 3, 0xFFFF0000);
    manager.SelectPen(&red);
    // Selecting nullptr returns nullptr even though red was selected, so the returned pointer
    // can't be used to bring red back. A caller that wants its pen again has to keep the record
    // itself.
    SRenderPen* previous = manager.SelectPen(nullptr);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(manager.GetPenRecord(), nullptr);
    manager.SelectPen(previous);
    EXPECT_EQ(manager.GetPenRecord(), nullptr);
    auto bitmap = White(10, 10);
    manager.DrawLine(bitmap.get(), 0, 5, 10, 5);
    EXPECT_TRUE(IsWhite(*bitmap, 5, 5)); // no record: lines draw nothing
    // Selecting the default pen by this call does leave a record, the shared default one, and so
    // lines appear again: black and one pixel wide.
    EXPECT_EQ(manager.SelectDefaultPen(), DefaultRenderPen());
    manager.DrawLine(bitmap.get(), 0, 5, 10, 5);
    EXPECT_EQ(Pixel(*bitmap, 5, 5), 0xFF000000u);
    EXPECT_TRUE(IsWhite(*bitmap, 5, 4));
}

TEST_F(ShapeTest, TiledFillStartsAtTheRightEdgeInVerticalWriting)
{
    // A 4 x 1 tile whose first column is black.
    auto tile = gfx::Bitmap::Create(4, 1);
    tile->Clear(0xFFFFFFFF);
    // The single black column marks where each copy of the tile begins.
    tile->SetPixel(0, 0, 0xFF000000);
    SRenderBrush tiled;
    tiled.kind = SRenderBrush::kTiled;
    tiled.image = std::move(tile);
    manager.SelectBrush(&tiled);
    // The filled rectangle covers x = 2 to 15. Direction 0x34 lays tiles from the left edge, at 2,
    // 6, 10 and 14. Direction 0x41 counts back from the right edge at 16, so tiles begin at 12, 8
    // and 4; the one beginning at 0 is cut by the left edge and its black column is lost.
    const struct {
        WORD direction;
        const char* row;
    } cases[] = {{0x34, "..#...#...#...#....."}, {0x41, "....#...#...#......."}};
    for (const auto& c : cases) {
        auto bitmap = White(20, 4);
        manager.FillRect(bitmap.get(), gfx::RectF{2, 0, 14, 4}, c.direction);
        EXPECT_EQ(Row(*bitmap, 1, 0, 20), c.row) << c.direction;
    }
}

TEST_F(ShapeTest, BrushKeepsItsPictureAfterTheRecordLetsGo)
{
    SRenderBrush tiled;
    tiled.kind = SRenderBrush::kTiled;
    tiled.image = CKVFBmpMemManager::CreateWhiteBitmap(2, 2);
    tiled.image->Clear(0xFF0000FF);
    manager.SelectBrush(&tiled);
    // The manager must hold its own reference to the picture from SelectBrush on, because the
    // record gives up its reference before anything is drawn.
    tiled.image.reset();
    auto bitmap = White(6, 6);
    manager.FillRect(bitmap.get(), gfx::RectF{0, 0, 6, 6}, 0x34);
    EXPECT_EQ(Pixel(*bitmap, 3, 3), 0xFF0000FFu);
}

TEST_F(ShapeTest, PictureBrushHasNoInverse)
{
    SRenderBrush plain;
    plain.colour = 0xFF102030;
    plain.kind = SRenderBrush::kTiled;
    manager.SelectBrush(&plain);
    auto bitmap = White(4, 4);
    // Without a picture the record counts as a plain colour, whose inverse is 0xFF minus each
    // channel: 10, 20, 30 become EF, DF, CF.
    manager.SwapInverseBrush();
    manager.FillRect(bitmap.get(), gfx::RectF{0, 0, 4, 4}, 0x34);
    EXPECT_EQ(Pixel(*bitmap, 1, 1), 0xFFEFDFCFu); // kind 2 without a picture: a colour brush
    // Swapped back before the next brush is selected, so that the second half starts from the
    // normal brush.
    manager.SwapInverseBrush();

    plain.image = CKVFBmpMemManager::CreateWhiteBitmap(2, 2);
    manager.SelectBrush(&plain);
    manager.SwapInverseBrush();
    auto untouched = White(4, 4);
    manager.FillRect(untouched.get(), gfx::RectF{0, 0, 4, 4}, 0x34);
    manager.FillEllipse(untouched.get(), 0, 0, 4, 4);
    EXPECT_EQ(Ink(*untouched).width, 0);
    manager.SwapInverseBrush();
}

TEST_F(ShapeTest, RoundedFrameHidesTheMaskedSide)
{
    auto bitmap = White(40, 40);
    SRenderPen p = pen(SRenderPen::kSolid, 2);
    manager.SelectPen(&p);
    // The clip covers the whole bitmap and so hides nothing by itself; it is there to have a
    // selected region while the frame is drawn with one side masked.
    gfx::Region* clip = manager.CreateClipRegion(gfx::RectF{0, 0, 40, 40}, 0, FALSE, 0, 0, 0);
    manager.SetClipRegion(clip);
    // The rectangle spans 5 to 34 on both axes, and the mask value 1 hides the top. The 2 pixel
    // pen is drawn inside it, so the left side covers columns 5 and 6 and the bottom rows 33 and
    // 34.
    ASSERT_TRUE(manager.DrawFrame(bitmap.get(), gfx::RectF{5, 5, 30, 30}, 2, 8, 8, 8, 1, FALSE, 0x34));
    // Deselected before it is deleted, so the manager is not left drawing through a region that is
    // gone.
    manager.SetClipRegion(nullptr);
    manager.DeleteRegion(clip);
    // Top side hidden, the other sides drawn inside the rectangle.
    EXPECT_EQ(Row(*bitmap, 5, 10, 30), std::string(20, '.'));
    EXPECT_EQ(Row(*bitmap, 34, 15, 25), std::string(10, '#'));
    EXPECT_FALSE(IsWhite(*bitmap, 5, 20));
    EXPECT_FALSE(IsWhite(*bitmap, 34, 20));
    EXPECT_TRUE(IsWhite(*bitmap, 4, 20)); // inset: nothing outside
    // The masked top makes the top corners square; the bottom corners stay round.
    EXPECT_FALSE(IsWhite(*bitmap, 5, 7));
    // The corner radius of 8 leaves the outermost corner pixel white, while the left side above
    // runs straight up into the square top corner.
    EXPECT_TRUE(IsWhite(*bitmap, 5, 34));
}

TEST_F(ShapeTest, FilledFramesDrawFillAndOnlyRoundedOnesTheOutline)
{
    SRenderPen p = pen(SRenderPen::kSolid, 2, 0xFFFF0000);
    SRenderBrush fill;
    fill.colour = 0xFF00FF00;
    manager.SelectPen(&p);
    manager.SelectBrush(&fill);
    // Pixel (15, 5) lies on the top edge. Filled shape 1 shows the fill colour there because its
    // outline is left out; shape 2 shows the pen's red.
    const struct {
        int shape;
        gfx::ARGB edge;
    } cases[] = {{1, 0xFF00FF00}, {2, 0xFFFF0000}};
    for (const auto& c : cases) {
        auto bitmap = White(30, 30);
        EXPECT_TRUE(manager.DrawFrame(bitmap.get(), gfx::RectF{5, 5, 20, 20}, c.shape, 4, 4, 4, 0, TRUE, 0x34));
        EXPECT_EQ(Pixel(*bitmap, 15, 15), 0xFF00FF00u) << c.shape;
        EXPECT_EQ(Pixel(*bitmap, 15, 5), c.edge) << c.shape;
    }
}

TEST_F(ShapeTest, FrameArguments)
{
    auto bitmap = White(30, 30);
    SRenderPen p = pen(SRenderPen::kSolid, 2);
    manager.SelectPen(&p);
    // One negative distance is enough to refuse the whole frame.
    EXPECT_FALSE(manager.DrawFrameAround(bitmap.get(), gfx::RectF{5, 5, 10, 10}, 1, 2, -1, 2, 2, FALSE, 0));
    EXPECT_FALSE(manager.DrawFrame(bitmap.get(), gfx::RectF{5, 5, 0, 10}, 1, 2, 2, 2, 0, FALSE, 0));
    EXPECT_EQ(Ink(*bitmap).width, 0);
    // The 10 pixel rectangle at 5 grows by 2 on each side to run from 3 to 16, and the 2 pixel pen
    // fills columns 3, 4, 15 and 16.
    EXPECT_TRUE(manager.DrawFrameAround(bitmap.get(), gfx::RectF{5, 5, 10, 10}, 1, 3, 3, 3, 3, FALSE, 0));
    // Grown by r = min(2, 3) = 2 and drawn inside: from 3 to 16.
    EXPECT_EQ(Row(*bitmap, 10, 2, 18), ".##..........##.");
    EXPECT_EQ(manager.CreateClipRegion(gfx::RectF{0, 0, 0, 5}, 0, FALSE, 0, 0, 0), nullptr);
}

TEST_F(ShapeTest, FrameToEdgeDrawsTheEdgeLines)
{
    auto bitmap = White(20, 20);
    SRenderPen p = pen(SRenderPen::kSolid, 1);
    manager.SelectPen(&p);
    // The rectangle would end at 25, beyond the 20 pixel bitmap. Its right and bottom sides are
    // pulled back to the last column and row, 19, instead of being lost outside.
    manager.DrawFrameToEdge(bitmap.get(), gfx::RectF{10, 10, 15, 15}, 1, 0, FALSE, 0);
    EXPECT_EQ(Column(*bitmap, 19, 10, 20), std::string(10, '#'));
    EXPECT_EQ(Row(*bitmap, 19, 10, 20), std::string(10, '#'));
}

TEST_F(ShapeTest, RoundedPathLimitsItsRadii)
{
    gfx::Path path;
    // The first radius, 30, is cut to 20, half the width of 40, so an arc's box is 40 wide. The
    // mask value 1 leaves the top corners square, and only two arcs remain.
    ASSERT_TRUE(CKVFBmpMemManager::AddRoundedRectPath(&path, gfx::RectF{0, 0, 40, 100}, 1, 30, 10, 10));
    int arcs = 0;
    for (const auto& s : path.Segments())
        if (s.kind == gfx::Path::Segment::Arc) {
            ++arcs;
            EXPECT_FLOAT_EQ(s.rect.width, 40); // 2 x a, a limited to half the width
            EXPECT_GE(s.rect.y, 50); // only the bottom corners are round
        }
    EXPECT_EQ(arcs, 2);
    gfx::Path tall;
    // The radii 20 and 10 together exceed the height of 20 by 10. Each gives up 5, leaving 15 and
    // 5, so no arc's box is taller than 30.
    CKVFBmpMemManager::AddRoundedRectPath(&tall, gfx::RectF{0, 0, 40, 20}, 0, 5, 20, 10);
    for (const auto& s : tall.Segments()) {
        if (s.kind == gfx::Path::Segment::Arc) {
            EXPECT_LE(s.rect.height, 2 * 15.0f); // b and c lose half the excess each
        }
    }
}

TEST_F(ShapeTest, ClipRegionWithExcludedRectangleLimitsDrawing)
{
    gfx::Region* region = manager.CreateClipRegion(gfx::RectF{0, 0, 10, 10}, 0, FALSE, 0, 0, 0);
    // Taking away x = 0 to 4 leaves columns 5 to 9, the only ones the 12 pixel wide fill may
    // reach.
    EXPECT_TRUE(manager.ExcludeRectFromRegion(region, gfx::RectF{0, 0, 5, 10}));
    EXPECT_EQ(manager.SetClipRegion(region), nullptr);
    SRenderBrush black;
    black.colour = 0xFF000000;
    manager.SelectBrush(&black);
    auto bitmap = White(12, 4);
    manager.FillRect(bitmap.get(), gfx::RectF{0, 0, 12, 4}, 0);
    EXPECT_EQ(Row(*bitmap, 1, 0, 12), ".....#####..");
    // SetClipRegion returns the region selected before, and the caller still has to delete it.
    EXPECT_EQ(manager.SetClipRegion(nullptr), region);
    manager.DeleteRegion(region);
}

TEST_F(ShapeTest, DeletingTheSelectedClipRegionClearsTheSelection)
{
    gfx::Region* region = manager.CreateClipRegion(gfx::RectF{0, 0, 5, 4}, 0, FALSE, 0, 0, 0);
    manager.SetClipRegion(region);
    // Deleted while still selected: the manager has to drop its pointer too, or the next fill
    // would use a freed region. The fill then covers all 12 columns, not just the region's 5.
    manager.DeleteRegion(region);
    EXPECT_EQ(manager.GetClipRegion(), nullptr);
    SRenderBrush black;
    black.colour = 0xFF000000;
    manager.SelectBrush(&black);
    auto bitmap = White(12, 4);
    manager.FillRect(bitmap.get(), gfx::RectF{0, 0, 12, 4}, 0);
    EXPECT_EQ(Row(*bitmap, 1, 0, 12), "############");
}

TEST_F(ShapeTest, DoubleRectangleDrawsTwoOutlines)
{
    auto bitmap = White(30, 30);
    SRenderPen p = pen(SRenderPen::kDouble, 1);
    manager.SelectPen(&p);
    // The half-pixel offset puts each one-pixel stroke over a whole column: 8, 11, 18 and 21.
    manager.DrawRect(bitmap.get(), gfx::RectF{10, 10, 10, 10}, FALSE);
    // Grown and shrunk by t = 1.5: outlines at 8.5 and 11.5, 18.5 and 21.5.
    EXPECT_EQ(Row(*bitmap, 15, 6, 24), "..#..#......#..#..");
}
