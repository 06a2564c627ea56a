// The reader window's geometry as tables: the zoom for client sizes at and around each bound,
// the page rectangles with MulDiv's rounding, and the page-edge stacks, drawn.
#include "reader/ReaderLayout.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int P = 83; // the control panel's height
// The height must equal P: the zoom is computed from P and the rectangles from this size, so the
// two would disagree about the room left for the pages.
constexpr SIZE kPanel = {877, 83};

RECT Client(int width, int height) { return RECT{0, 0, width, height}; }

// Up to 1280 x 1024 the zoom is the smaller of (width - 35) x 10000 / 1200 and (height - P - 5) x
// 10000 / 800, held to 10000 at most. The divisors are two pages of 600 side by side and one page
// height of 800. The divisions cut off the fraction, so 9991.67 gives 9991, unlike the rounding of
// the page rectangles.
TEST(ReaderLayoutTest, ZoomFollowsTheClientArea)
{
    struct Case {
        int width, height;
        BOOL similarResize;
        int zoom;
    };
    // Growth past 10000 needs similarResize and a client both wider than 1280 and higher than
    // 1024, which is why 1235 x 2000 stays at 10000. The zoom is then the smaller of width / 1280
    // and height / 1024. The million-pixel case needs a 64-bit product, as 1000000 x 10000 does
    // not fit in 32 bits.
    const Case cases[] = {
        {1024, 600, TRUE, 6400}, // min(989 x 10000 / 1200 = 8241, 512 x 10000 / 800 = 6400)
        {1234, 2000, TRUE, 9991}, // 1199 x 10000 / 1200
        {1235, 2000, FALSE, 10000},
        {1235, 2000, TRUE, 10000}, // not wider than 1280
        {2000, P + 804, TRUE, 9987}, // 799 x 10000 / 800
        {2000, P + 805, TRUE, 10000}, // not higher than 1024
        {1280, 1024, TRUE, 10000},
        {1281, 1025, TRUE, 10007}, // min(10007, 10009)
        {1281, 1025, FALSE, 10000},
        {2560, 2048, TRUE, 20000},
        {1000000, 1000000, TRUE, 7812500}, // no overflow: min(7812500, 9765625)
        {34, 600, TRUE, kMinimumReaderZoom}, // the width formula would give a negative zoom
        {35, 600, TRUE, kMinimumReaderZoom}, // ... or zero
        {1024, P + 4, TRUE, kMinimumReaderZoom},
        {1024, P + 5, TRUE, kMinimumReaderZoom},
        {0, 0, TRUE, kMinimumReaderZoom}, // minimised
        {100, 100, TRUE, kMinimumReaderZoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " similar " << c.similarResize);
        EXPECT_EQ(ComputeReaderZoom(Client(c.width, c.height), P, c.similarResize), c.zoom);
    }
}

// The pages and gutter are scaled first and then centred as one block. At 10000 they take 600 + 11
// + 600 = 1211, so the left page starts at (1280 - 1211) / 2 = 34.5, rounded to 35. The panel is
// centred on the client width, (1280 - 877) / 2 = 201.5 giving 202, and stands in the space under
// the pages.
TEST(ReaderLayoutTest, PageRectanglesRoundAsMulDivAndCentreThePanelBelow)
{
    struct Case {
        const char* what;
        RECT client;
        int zoom;
        RECT left, right;
        POINT panel;
    };
    // The last case is the first one moved by the client's origin: each x grows by 100 and each y
    // by 50.
    const Case cases[] = {
        {"100 %", Client(1280, 1024), 10000, {35, 71, 635, 871}, {646, 71, 1246, 871}, {202, 907}},
        // 599.46 x 799.28, gutter 10.99 rounds to 11, and (83 + 799 + 5) / 2 = 443.5 to 444.
        {"rounded halves", Client(1234, 1000), 9991, {13, 59, 612, 858}, {623, 59, 1222, 858}, {179, 888}},
        {"1024 x 600", Client(1024, 600), 6400, {125, 3, 509, 515}, {516, 3, 900, 515}, {74, 517}},
        {"offset client", RECT{100, 50, 1380, 1074}, 10000, {135, 121, 735, 921}, {746, 121, 1346, 921}, {302, 957}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SReaderPageRects rects = ComputeReaderPageRects(c.client, c.zoom, kPanel);
        EXPECT_EQ(rects.left, c.left);
        EXPECT_EQ(rects.right, c.right);
        EXPECT_EQ(rects.panelOrigin.x, c.panel.x);
        EXPECT_EQ(rects.panelOrigin.y, c.panel.y);
    }
}

// The gutter is the thinnest part and so sets the bound: 11 pixels at full zoom round to zero
// below a zoom of about 455, while the pages would still have some width. Lowering
// kMinimumReaderZoom has to respect that.
TEST(ReaderLayoutTest, MinimumZoomLeavesEveryRectangleNonEmpty)
{
    for (RECT client : {Client(0, 0), Client(20, 20), Client(34, P + 4)}) {
        const int zoom = ComputeReaderZoom(client, P, TRUE);
        const SReaderPageRects rects = ComputeReaderPageRects(client, zoom, kPanel);
        EXPECT_GT(rects.left.right - rects.left.left, 0);
        EXPECT_GT(rects.left.bottom - rects.left.top, 0);
        EXPECT_GT(rects.right.left - rects.left.right, 0); // the gutter
        EXPECT_GT(rects.right.right - rects.right.left, 0);
    }
}

TEST(ReaderLayoutTest, EdgeStacksStandBesideThePagesUntilTheWindowEdge)
{
    const SReaderPageRects full = ComputeReaderPageRects(Client(1280, 1024), 10000, kPanel);
    SEdgeStackRects stacks = ComputeEdgeStackRects(full, 10000);
    ASSERT_TRUE(stacks.shown);
    // Each stack is 16 wide at full zoom and as high as the page, with a gap of 2 to the left page
    // (33 to 35) and 1 to the right page (1246 to 1247).
    EXPECT_EQ(stacks.left, (RECT{17, 71, 33, 871}));
    EXPECT_EQ(stacks.right, (RECT{1247, 71, 1263, 871}));
    EXPECT_EQ(EdgeStackLines(stacks.left.right - stacks.left.left), 6);

    const SReaderPageRects small = ComputeReaderPageRects(Client(1024, 600), 6400, kPanel);
    stacks = ComputeEdgeStackRects(small, 6400);
    ASSERT_TRUE(stacks.shown);
    // The stack width scales with the zoom: 16 x 0.64 = 10.24, so 10.
    EXPECT_EQ(stacks.left.right - stacks.left.left, 10);
    EXPECT_EQ(EdgeStackLines(10), 3);
    EXPECT_EQ(EdgeStackLines(3), 0);

    // Only the left page's edge is moved here, yet the one flag covers both stacks: too little
    // room on the left hides the pair. The last check meets this in a real layout, where the left
    // page starts at 13.
    SReaderPageRects edge = full;
    edge.left.left = 17;
    EXPECT_TRUE(ComputeEdgeStackRects(edge, 10000).shown);
    edge.left.left = 16;
    EXPECT_FALSE(ComputeEdgeStackRects(edge, 10000).shown);
    EXPECT_FALSE(ComputeEdgeStackRects(ComputeReaderPageRects(Client(1234, 1000), 9991, kPanel), 9991).shown);
}

// Each pixel of a row as a letter: L light, D dark, O outline, . untouched.
std::string Row(const gfx::Bitmap& bitmap, int y, int from, int to)
{
    // Both ends of the span are included. A dot stands for any other colour, so a wrongly coloured
    // pixel shows as untouched too.
    std::string row;
    for (int x = from; x <= to; ++x) {
        gfx::ARGB c = 0;
        bitmap.GetPixel(x, y, &c);
        row += c == 0xFFC3C3C3 ? 'L' : c == 0xFF555555 ? 'D' : c == 0xFF2F3031 ? 'O' : '.';
    }
    return row;
}

// A width of 16 gives six lines, and each line is a light and a dark pixel, so 12 of the 16
// columns are used and reported back.
TEST(ReaderLayoutTest, EdgeStacksDrawSixDoubleLinesTwelveWide)
{
    std::unique_ptr<gfx::Bitmap> bitmap = gfx::Bitmap::Create(60, 20);
    {
        gfx::Graphics graphics(bitmap.get());
        graphics.Clear(0xFFFFFFFF);
        SEdgeStackRects stacks{TRUE, RECT{2, 5, 18, 15}, RECT{40, 5, 56, 15}};
        int leftWidth = 0, rightWidth = 0;
        DrawEdgeStacks(graphics, stacks, &leftWidth, &rightWidth);
        EXPECT_EQ(leftWidth, 12);
        EXPECT_EQ(rightWidth, 12);
    }
    // Left stack: pairs from its right edge (18) leftwards, outlined to 18 - 12 + 1 = 7.
    EXPECT_EQ(Row(*bitmap, 3, 2, 19), "..................");
    // The outline runs in row 4, one above the stack's top of 5, and in row 15, its exclusive
    // bottom. In the rows between, it takes the place of the outermost dark pixel, so the sixth
    // pair shows as O and L.
    EXPECT_EQ(Row(*bitmap, 4, 2, 19), ".....OOOOOOOOOOOO.");
    EXPECT_EQ(Row(*bitmap, 10, 2, 19), ".....OLDLDLDLDLDL.");
    EXPECT_EQ(Row(*bitmap, 15, 2, 19), ".....OOOOOOOOOOOO.");
    // Right stack mirrored from its left edge (40), outlined to 40 + 12 - 1 = 51.
    EXPECT_EQ(Row(*bitmap, 4, 39, 56), ".OOOOOOOOOOOO.....");
    EXPECT_EQ(Row(*bitmap, 10, 39, 56), ".LDLDLDLDLDLO.....");
    EXPECT_EQ(Row(*bitmap, 16, 39, 56), "..................");

    std::unique_ptr<gfx::Bitmap> untouched = gfx::Bitmap::Create(10, 10);
    gfx::Graphics graphics(untouched.get());
    // Starting from -1 shows that the widths are set to zero even when there is nothing to draw,
    // so a caller need not clear them first.
    int leftWidth = -1, rightWidth = -1;
    DrawEdgeStacks(graphics, SEdgeStackRects{}, &leftWidth, &rightWidth);
    EXPECT_EQ(leftWidth, 0);
    EXPECT_EQ(rightWidth, 0);
}

} // namespace
