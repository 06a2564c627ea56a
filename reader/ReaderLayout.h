// The reader window's geometry without windows: the view zoom that follows the client size, the
// two page rectangles with the control panel's origin, the page-edge stacks beside the pages and
// their drawing. The view applies them to its windows; tests check them as tables.
#pragma once

#include "platform/Types.h"
#include "platform/graphics/Forward.h"

// The zoom of a client area too small for the shrinking formula (or minimised): small, but the
// pages and the gutter keep at least one pixel each way.
inline constexpr int kMinimumReaderZoom = 500;

// The view zoom (10000 = 100 %) of the client area with a control panel panelHeight high: below
// 1235 x (panelHeight + 805) the two pages shrink to fit, up to 1280 x 1024 (or with similar
// resize off) they stand at 100 %, above it they grow in proportion. Never below
// kMinimumReaderZoom.
int ComputeReaderZoom(const RECT& client, int panelHeight, BOOL similarResize);

struct SReaderPageRects {
    RECT right; // slot 0
    RECT left; // slot 1
    POINT panelOrigin;
};

// The two 600 x 800 page areas at the zoom, centred side by side with the gutter between them,
// and the panel's origin, centred in the band between the pages and the window's bottom.
SReaderPageRects ComputeReaderPageRects(const RECT& client, int zoom, SIZE panel);

struct SEdgeStackRects {
    BOOL shown; // FALSE when the left page comes within a stack's width of the window's left edge
    RECT left;
    RECT right;
};

// The rectangles of the page-edge stacks beside the pages, 16 zoomed pixels wide.
SEdgeStackRects ComputeEdgeStackRects(const SReaderPageRects& pages, int zoom);

// The number of double lines a stack of the width shows (never negative).
int EdgeStackLines(int stackWidth);

// Draws both stacks (light and dark line pairs, outlined) into the target; the drawn widths of
// the left and right stacks come back in *leftWidth and *rightWidth.
void DrawEdgeStacks(gfx::Graphics& graphics, const SEdgeStackRects& stacks, int* leftWidth, int* rightWidth);
