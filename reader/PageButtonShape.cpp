// Hit testing of the page button's halves.
#include "reader/PageButtonShape.h"

#include "reader/PanelButtonMask.h"

namespace PageButtonShape {
namespace {

// Even-odd test of the pixel centre (x + 0.5, y + 0.5).
bool Holds(const POINT (&polygon)[kCorners], int x, int y)
{
    const double px = x + 0.5, py = y + 0.5;
    bool inside = false;
    for (int i = 0, j = kCorners - 1; i < kCorners; j = i++) {
        const POINT& a = polygon[i];
        const POINT& b = polygon[j];
        // An edge counts when its ends lie on opposite sides of the centre's height. A horizontal
        // edge fails this test, so the division below is never by zero. Corners have whole
        // coordinates and centres end in .5, so no centre is level with a corner.
        if ((a.y > py) != (b.y > py)) {
            double crossX = a.x + (py - a.y) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
            // Each crossing to the right of the centre flips the answer; an odd number means
            // inside.
            if (px < crossX)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

Half HalfAt(int x, int y)
{
    if (Holds(kRightHalf, x, y))
        return Right;
    if (Holds(kLeftHalf, x, y))
        return Left;
    return None;
}

UINT CommandOf(Half half)
{
    switch (half) {
    case Right:
        return ID_PAGE_RIGHT;
    case Left:
        return ID_PAGE_LEFT;
    case None:
        break;
    }
    return 0;
}

Look LookFor(BOOL selected, BOOL focused, BOOL disabled, Half under)
{
    if (selected && under == Right)
        return RightSelected;
    if (selected && under == Left)
        return LeftSelected;
    // Tested after selected and before disabled, so over a half a focused button shows its focus
    // even when it is disabled.
    if (focused && under != None)
        return under == Right ? RightFocused : LeftFocused;
    if (disabled)
        return Disabled;
    return Normal;
}

} // namespace PageButtonShape
