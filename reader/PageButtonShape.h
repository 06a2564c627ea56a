// The two halves of the control panel's previous/next page button, as polygons in button
// coordinates, and which half a point falls in. A pixel belongs to a polygon when its centre lies
// inside, so the shared edge x = 39 belongs to the right half, as a window region of the polygons
// has it.
#pragma once

#include "platform/Types.h"

namespace PageButtonShape {

enum Half : int { None = 0, Right = 1, Left = 2 };

inline constexpr int kCorners = 4;
inline constexpr POINT kLeftHalf[kCorners] = {{0, 33}, {39, 33}, {39, 68}, {9, 74}};
inline constexpr POINT kRightHalf[kCorners] = {{77, 33}, {39, 33}, {39, 68}, {68, 74}};

Half HalfAt(int x, int y);
// The command of a release in the half: 2008 on the right, 2007 on the left, 0 outside.
UINT CommandOf(Half half);

// Which of the six looks the button shows for its drawing state and the half under the pointer:
// a selected or focused look only over a half, else disabled or normal.
enum Look : int { Normal, RightSelected, LeftSelected, RightFocused, LeftFocused, Disabled };
Look LookFor(BOOL selected, BOOL focused, BOOL disabled, Half under);

} // namespace PageButtonShape
