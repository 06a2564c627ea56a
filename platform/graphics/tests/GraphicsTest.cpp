// The drawing context: pixel grid, pen alignment, world transform, clips and smoothing.
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

using namespace gfx;

namespace {

std::unique_ptr<Bitmap> white(int w, int h)
{
    auto b = Bitmap::Create(w, h);
    b->Clear(0xFFFFFFFF);
    return b;
}

ARGB at(const Bitmap& b, int x, int y)
{
    ARGB c = 0;
    b.GetPixel(x, y, &c);
    return c;
}

// One character for each pixel of a row: '.' for white, '#' for anything else, however faint.
// Alpha is ignored.
std::string row(const Bitmap& b, int y)
{
    std::string s;
    for (int x = 0; x < b.Width(); ++x)
        s += (at(b, x, y) & 0xFFFFFF) == 0xFFFFFF ? '.' : '#';
    return s;
}

} // namespace

TEST(GraphicsTest, PixelsAreReadAndWrittenUnpremultiplied)
{
    auto b = Bitmap::Create(2, 1);
    EXPECT_EQ(b->SetPixel(0, 0, 0x80FF4020), Status::Ok);
    // The value must come back exactly. Were channels stored multiplied by alpha, 0x20 would be
    // kept as 32 * 128 / 255 = 16 and would have to be rounded back to 32.
    EXPECT_EQ(at(*b, 0, 0), 0x80FF4020u);
    // Column 2 is the first one past the edge of a bitmap 2 wide.
    EXPECT_EQ(b->SetPixel(2, 0, 0), Status::InvalidParameter);
    // A side of 0 and a side one above the limit both give a null bitmap.
    EXPECT_FALSE(Bitmap::Create(0, 5));
    EXPECT_FALSE(Bitmap::Create(Bitmap::kMaxSide + 1, 1));
}

TEST(GraphicsTest, LinesAndFillsKeepToThePixelGrid)
{
    auto b = white(12, 12);
    Graphics g(b.get());
    // The end point's own pixel is left out: from 2 to 9 the line inks columns 2 to 8, in row 5
    // alone.
    g.DrawLine(Pen(0xFF000000, 1), PointF{2, 5}, PointF{9, 5});
    // Covers columns 2 to 4 and rows 8 and 9, so row 10 must stay white.
    g.FillRectangle(SolidBrush(0xFF000000), RectF{2, 8, 3, 2});
    EXPECT_EQ(row(*b, 5), "..#######...");
    EXPECT_EQ(row(*b, 4), "............");
    EXPECT_EQ(row(*b, 8), "..###.......");
    EXPECT_EQ(row(*b, 10), "............");
}

TEST(GraphicsTest, PenThinnerThanAPixelDrawsOnePixelWide)
{
    // A pen of width 0, or of a fraction of a pixel, still draws a line one pixel wide, also
    // between pixel centres and with dashes.
    const struct {
        float width;
        float y;
        bool dashed;
    } cases[] = {{0, 5, false}, {0.3f, 5.3f, false}, {0.5f, 4.8f, false}, {0, 5, true}};
    for (const auto& c : cases) {
        auto b = white(12, 12);
        Pen pen(0xFF000000, c.width);
        if (c.dashed)
            pen.SetDashPattern({4, 2});
        Graphics g(b.get());
        EXPECT_EQ(g.DrawLine(pen, PointF{2, c.y}, PointF{9, c.y}), Status::Ok);
        int inked = 0;
        // Counts the rows with any ink, so a line smeared over two rows gives 2 and fails.
        for (int y = 0; y < 12; ++y)
            inked += row(*b, y) != "............";
        EXPECT_EQ(inked, 1) << c.width << " at " << c.y;
        // Every case must land in row 5, the ones at 4.8 and 5.3 too. Only columns 2 to 5 are
        // compared, because the dashed line has its first dash of four there and a gap after it.
        EXPECT_EQ(row(*b, 5).substr(2, 4), "####") << c.width << " at " << c.y;
    }
    // A rectangle outline of a 0-width pen: each side one pixel.
    auto b = white(12, 12);
    Graphics(b.get()).DrawRectangle(Pen(0xFF000000, 0), RectF{2, 2, 6, 6});
    // The right side falls in column 2 + 6 = 8, so the outline is seven pixels across from outer
    // edge to outer edge.
    EXPECT_EQ(row(*b, 5), "..#.....#...");
    EXPECT_EQ(row(*b, 2), "..#######...");
}

TEST(GraphicsTest, InsetPenDrawsInsideTheShape)
{
    Pen pen(0xFF000000, 2);
    auto centred = white(12, 12), inset = white(12, 12);
    Graphics(centred.get()).DrawRectangle(pen, RectF{2, 2, 8, 8});
    pen.SetAlignment(PenAlignment::Inset);
    Graphics(inset.get()).DrawRectangle(pen, RectF{2, 2, 8, 8});
    // The edges lie at 2 and 10. Centred, the 2-wide pen takes one pixel on either side of them:
    // columns 1, 2 and 9, 10. Inset, it takes columns 2, 3 and 8, 9, all within the rectangle.
    EXPECT_EQ(row(*centred, 6), ".##......##.");
    EXPECT_EQ(row(*inset, 6), "..##....##..");
}

TEST(GraphicsTest, WorldTransformTurnsAboutAPoint)
{
    auto b = white(12, 12);
    Graphics g(b.get());
    Matrix m;
    // A quarter turn sends an offset (x, y) from the centre to (-y, x). The line's end at (10, 5)
    // goes to (5, 10), so the ink runs down column 5 and leaves row 5 white at column 9.
    m.RotateAt(90, PointF{5, 5});
    g.SetTransform(m);
    g.DrawLine(Pen(0xFF000000, 1), PointF{5, 5}, PointF{10, 5});
    g.ResetTransform();
    EXPECT_NE(at(*b, 5, 9) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(at(*b, 9, 5), 0xFFFFFFFFu);
    // The offsets 0 to 4 across and 0 to 2 down become -2 to 0 across and 0 to 4 down. The box
    // then starts at x = 3 and its width and height change places.
    const RectF bounds = m.TransformBounds(RectF{5, 5, 4, 2});
    EXPECT_NEAR(bounds.x, 3, 1e-4);
    EXPECT_NEAR(bounds.width, 2, 1e-4);
    EXPECT_NEAR(bounds.height, 4, 1e-4);
}

TEST(GraphicsTest, ClipsCombineAndExcludeRectangles)
{
    auto b = white(12, 3);
    Graphics g(b.get());
    Region region(RectF{1, 0, 10, 3});
    // Leaves columns 1 to 3 and 6 to 10. The intersection below cuts the second run to columns 6
    // to 8.
    region.Exclude(RectF{4, 0, 2, 3});
    g.SetClip(region);
    // Without the combine mode this clip would replace the region, and columns 0, 4 and 5 would be
    // filled as well.
    g.SetClip(RectF{0, 0, 9, 3}, CombineMode::Intersect);
    g.FillRectangle(SolidBrush(0xFF000000), RectF{0, 0, 12, 3});
    EXPECT_EQ(row(*b, 1), ".###..###...");
    EXPECT_TRUE(region.IsVisible(2, 1));
    EXPECT_FALSE(region.IsVisible(4.5f, 1));
    g.ResetClip();
    // Column 11 lies outside both clips, so it is inked only if the reset removed them.
    g.FillRectangle(SolidBrush(0xFF000000), RectF{11, 0, 1, 3});
    EXPECT_EQ(row(*b, 1), ".###..###..#");
}

TEST(GraphicsTest, SmoothingBlendsEdges)
{
    // Counts the pixels that are neither black nor white, which here only blending at the line's
    // edge can make. The line is slanted so that it cuts through pixels; one along the grid might
    // show no blending even when smoothed.
    auto count = [](SmoothingMode mode) {
        auto b = white(20, 20);
        Graphics g(b.get());
        g.SetSmoothingMode(mode);
        g.DrawLine(Pen(0xFF000000, 2), PointF{1, 1}, PointF{18, 12});
        int grey = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const ARGB c = at(*b, x, y) & 0xFFFFFF;
                grey += c != 0xFFFFFF && c != 0;
            }
        return grey;
    };
    EXPECT_EQ(count(SmoothingMode::None), 0);
    EXPECT_GT(count(SmoothingMode::HighQuality), 10);
}

TEST(GraphicsTest, TextureBrushTilesUnderItsTransform)
{
    auto tile = Bitmap::Create(3, 1);
    tile->Clear(0xFFFFFFFF);
    tile->SetPixel(0, 0, 0xFF000000);
    // The tile is moved into the brush, so its pixels have to be set before this.
    TextureBrush brush(std::shared_ptr<const Bitmap>(std::move(tile)));
    brush.TranslateTransform(1, 0);
    auto b = white(10, 1);
    Graphics(b.get()).FillRectangle(brush, RectF{0, 0, 10, 1});
    // The black pixel at 0 is shifted to 1 and comes back every 3 columns: 1, 4 and 7.
    EXPECT_EQ(row(*b, 0), ".#..#..#..");
}

TEST(GraphicsTest, ImagesDrawnOneToOneBlendAndOnesReachingPastTheirEdgeRepeatIt)
{
    // A 4 x 2 image: an opaque red column, a half-transparent blue one, then green.
    auto image = Bitmap::Create(4, 2);
    for (int y = 0; y < 2; ++y) {
        image->SetPixel(0, y, 0xFFFF0000);
        image->SetPixel(1, y, 0x800000FF);
        image->SetPixel(2, y, 0xFF00FF00);
        image->SetPixel(3, y, 0xFF00FF00);
    }
    // The rectangles are x, y, width and height; x is the column looked at in row 1 of the target.
    // The blended value comes from half-transparent blue over white: red and green are 255 * (1 -
    // 128 / 255) = 127, or 0x7F, and blue stays full.
    struct Case {
        const char* name;
        RectF dest, source;
        int x;
        ARGB expected;
    } cases[] = {
        // One to one at an offset: the pixels themselves, the half-transparent one over white.
        {"one to one, opaque", {3, 1, 3, 1}, {0, 0, 3, 1}, 3, 0xFFFF0000},
        {"one to one, blended", {3, 1, 3, 1}, {0, 0, 3, 1}, 4, 0xFF7F7FFF},
        {"one to one, last column", {3, 1, 3, 1}, {0, 0, 3, 1}, 5, 0xFF00FF00},
        {"one to one, nothing beyond", {3, 1, 3, 1}, {0, 0, 3, 1}, 6, 0xFFFFFFFF},
        {"one to one from within", {3, 1, 2, 1}, {1, 1, 2, 1}, 3, 0xFF7F7FFF},
        // A source reaching past the image's right edge repeats its last column.
        {"past the edge", {0, 1, 6, 1}, {0, 0, 6, 1}, 5, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = white(8, 3);
        ASSERT_EQ(Graphics(target.get()).DrawImage(*image, c.dest, c.source), Status::Ok);
        const ARGB got = at(*target, c.x, 1);
        // Each channel may be off by 1, which leaves room for rounding in the blend.
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 1) << shift;
        EXPECT_EQ(at(*target, c.x, 0), 0xFFFFFFFFu) << "the row above stays";
    }
}
