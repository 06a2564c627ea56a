// The cover's button placement and focus cycling.
#include "reader/CoverButtonLayout.h"

#include <cmath>

// Places the cover's buttons and finds the next one for the focus. Layout must run first, since it
// fills the shown flags that the three searches read. The searches wrap around at both ends and
// skip hidden buttons.
SIZE CCoverButtonLayout::ButtonSize(int zoom) { return SIZE{MulDiv(392, zoom, 10000), MulDiv(58, zoom, 10000)}; }

void CCoverButtonLayout::Layout(int clientWidth, int zoom, BOOL hasLastPosition, BOOL hasMemos)
{
    const double z = zoom / 10000.0;
    // At width 1000 and zoom 10000, x is 304 + 1 = 305.
    const int x = static_cast<int>(std::ceil((clientWidth - 392 * z) / 2)) + 1;
    int y = MulDiv(346, zoom, 10000);
    const SIZE size = ButtonSize(zoom);
    for (int i = 0; i < kCoverButtonCount; ++i) {
        m_shown[i] = !((i == kCoverContinueButton && !hasLastPosition) || (i == kCoverMemosButton && !hasMemos));
        m_rects[i] = m_shown[i] ? RECT{x, y, x + size.cx, y + size.cy} : RECT{};
        // Only a shown button moves y on: at zoom 10000 without a last position, the other buttons
        // stand at 346, 424 and 502.
        if (m_shown[i])
            y += MulDiv(78, zoom, 10000);
    }
}

int CCoverButtonLayout::FirstShownFrom(int index) const
{
    for (int i = 0; i < kCoverButtonCount; ++i) {
        // The second modulo brings a negative index into range: -1 becomes 3.
        const int at = ((index + i) % kCoverButtonCount + kCoverButtonCount) % kCoverButtonCount;
        if (m_shown[at])
            return at;
    }
    return -1;
}

int CCoverButtonLayout::NextShown(int index) const
{
    for (int step = 1; step < kCoverButtonCount; ++step) {
        const int at = (index + step) % kCoverButtonCount;
        if (m_shown[at])
            return at;
    }
    return index;
}

int CCoverButtonLayout::PreviousShown(int index) const
{
    for (int step = 1; step < kCoverButtonCount; ++step) {
        const int at = (index - step + kCoverButtonCount) % kCoverButtonCount;
        if (m_shown[at])
            return at;
    }
    return index;
}
