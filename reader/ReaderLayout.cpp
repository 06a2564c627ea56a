// The reader window's zoom, page rectangles and page-edge stacks.
#include "reader/ReaderLayout.h"

#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Works out the reader's geometry in integer pixels, with zoom in units of 1/10000, and draws the
// page-edge stacks. The results build on each other: the client size and panel height give the
// zoom, the zoom gives the page rectangles, and those give the stack rectangles that
// DrawEdgeStacks paints. The constants here are sizes at 100 %.
constexpr int kPageWidth = 600;
constexpr int kPageHeight = 800;
constexpr int kGutterWidth = 11;
constexpr int kEdgeStackWidth = 16;

constexpr gfx::ARGB kEdgeLight = 0xFFC3C3C3;
constexpr gfx::ARGB kEdgeDark = 0xFF555555;
constexpr gfx::ARGB kEdgeOutline = 0xFF2F3031;

int ScaledBy(int64_t length, int64_t numerator, int64_t denominator)
{
    // The product is formed in 64 bits, as a length times 10000 can overflow an int; the quotient
    // is cut towards zero and clamped before it is narrowed.
    const int64_t value = length * numerator / denominator;
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Lines cover whole pixels, both ends included, as unsmoothed GDI lines do.
void VerticalLine(gfx::Graphics& graphics, gfx::ARGB colour, int x, int top, int bottom)
{
    graphics.FillRectangle(gfx::SolidBrush(colour), gfx::RectF{float(x), float(top), 1, float(bottom - top + 1)});
}

void HorizontalLine(gfx::Graphics& graphics, gfx::ARGB colour, int from, int to, int y)
{
    // The left stack is outlined from right to left, so the ends may come in either order.
    const int left = std::min(from, to);
    graphics.FillRectangle(gfx::SolidBrush(colour),
                           gfx::RectF{float(left), float(y), float(std::abs(to - from) + 1), 1});
}

// One stack: line pairs from its inner edge outwards (step -2 to the left, +2 to the right) and
// the outline round them. Gives the drawn width.
int DrawEdgeStack(gfx::Graphics& graphics, const RECT& stack, int step)
{
    const int lines = EdgeStackLines(stack.right - stack.left);
    const int inner = step < 0 ? stack.right : stack.left;
    int x = inner;
    for (int i = 0; i < lines; ++i, x += step) {
        VerticalLine(graphics, kEdgeLight, x, stack.top, stack.bottom);
        VerticalLine(graphics, kEdgeDark, x + step / 2, stack.top, stack.bottom);
    }
    // The end falls on the last dark line, which the outline then covers. For a stack 16 wide
    // there are 6 pairs: going left from x = R, the light lines stand at R to R-10, the dark ones
    // at R-1 to R-11, and the end is R - 12 + 1 = R-11.
    const int end = inner + step * lines - step / 2;
    HorizontalLine(graphics, kEdgeOutline, inner, end, stack.top - 1);
    VerticalLine(graphics, kEdgeOutline, end, stack.top, stack.bottom);
    HorizontalLine(graphics, kEdgeOutline, end, inner, stack.bottom);
    return 2 * lines;
}

} // namespace

int ComputeReaderZoom(const RECT& client, int panelHeight, BOOL similarResize)
{
    const int64_t w = client.right - client.left;
    const int64_t h = client.bottom - client.top;
    int zoom = 10000;
    // The tighter direction decides. A 1000 x 700 client with a 50 pixel panel gives 965 * 10000 /
    // 1200 = 8041 across and 645 * 10000 / 800 = 8062 down, so the zoom is 8041. At exactly 1235
    // wide the formula reaches 10000, so there is no jump at the limit.
    if (w < 1235 || h < panelHeight + 805)
        zoom = std::min(ScaledBy(w - 35, 10000, 1200), ScaledBy(h - panelHeight - 5, 10000, 800));
    else if (w > 1280 && h > 1024 && similarResize)
        zoom = std::min(ScaledBy(w, 10000, 1280), ScaledBy(h, 10000, 1024));
    // A client smaller than the margins makes the formula zero or negative; the minimum catches
    // that as well.
    return std::max(zoom, kMinimumReaderZoom);
}

SReaderPageRects ComputeReaderPageRects(const RECT& client, int zoom, SIZE panel)
{
    const int width = MulDiv(kPageWidth, zoom, 10000);
    const int height = MulDiv(kPageHeight, zoom, 10000);
    const int gutter = MulDiv(kGutterWidth, zoom, 10000);
    const int middle = (client.left + client.right) / 2 - gutter / 2;
    // MulDiv rounds to nearest where plain division truncates. In a 1280 x 1024 client at 100 %
    // with a panel 100 high, half of 905 becomes 453, so top is 512 - 453 + 3 = 62 and the pages
    // end at 862.
    const int top = (client.top + client.bottom) / 2 - MulDiv(panel.cy + height + 5, 1, 2) + 3;
    SReaderPageRects rects{};
    rects.left = RECT{middle - width, top, middle, top + height};
    rects.right = RECT{middle + gutter, top, middle + gutter + width, top + height};
    rects.panelOrigin.x = (client.left + client.right) / 2 - panel.cx / 2;
    // The band starts two pixels below the pages. In the same example it starts at 864, and the
    // panel's y is (1024 - 100 - 864) / 2 + 864 = 894.
    const int band = rects.left.bottom + 2;
    rects.panelOrigin.y = (client.bottom - panel.cy - band) / 2 + band;
    return rects;
}

SEdgeStackRects ComputeEdgeStackRects(const SReaderPageRects& pages, int zoom)
{
    SEdgeStackRects stacks{};
    const int width = MulDiv(kEdgeStackWidth, zoom, 10000);
    if (width >= pages.left.left)
        return stacks;
    stacks.shown = TRUE;
    // The offsets differ, 2 here and 1 on the right, because the drawing starts on the stack's
    // right coordinate itself. Each side so keeps one blank column between page and stack.
    stacks.left = RECT{pages.left.left - width - 2, pages.left.top, pages.left.left - 2, pages.left.bottom};
    stacks.right = RECT{pages.right.right + 1, pages.right.top, pages.right.right + width + 1, pages.right.bottom};
    return stacks;
}

// Two pairs fewer than would fit: a width of 16 gives 6, and 5 or less gives none.
int EdgeStackLines(int stackWidth) { return std::max(stackWidth / 2 - 2, 0); }

void DrawEdgeStacks(gfx::Graphics& graphics, const SEdgeStackRects& stacks, int* leftWidth, int* rightWidth)
{
    *leftWidth = 0;
    *rightWidth = 0;
    if (!stacks.shown)
        return;
    *leftWidth = DrawEdgeStack(graphics, stacks.left, -2);
    *rightWidth = DrawEdgeStack(graphics, stacks.right, 2);
}
