// The control panel's layout: its background picture, the bitmap buttons with their four
// bitmaps and places, the page button, the slider and the compact button.
#pragma once

#include "reader/PanelButtonMask.h"

struct SPanelButton {
    UINT id;
    UINT normal, selected, focused, disabled; // bitmap ids; 0 for none
    int x, y;
};

namespace ViewCtrlLayout {

inline constexpr UINT kBackground = 264; // 877 x 83
inline constexpr int kWidth = 877;
inline constexpr int kHeight = 83;

// The twelve bitmap buttons and the Enter button (2010), in the template's order.
inline constexpr SPanelButton kButtons[] = {
    {ID_CLOSE_BOOK, 266, 267, 265, 268, 831, 36},   {ID_SHOW_TOC, 269, 270, 272, 271, 17, 4},
    {ID_FIND_TEXT, 280, 277, 279, 278, 17, 23},     {ID_ADD_MEMO, 284, 281, 283, 282, 17, 42},
    {ID_SHOW_MEMOS, 276, 273, 275, 274, 17, 61},    {ID_BACK, 288, 285, 287, 286, 394, 50},
    {ID_PREV_LINK, 292, 294, 291, 290, 648, 8},     {ID_VIEW_DECIDE, 386, 387, 385, 383, 642, 31},
    {ID_NEXT_LINK, 298, 299, 296, 295, 648, 55},    {ID_ZOOM_MODE, 303, 300, 302, 301, 717, 49},
    {ID_ZOOM_IN, 311, 308, 310, 309, 718, 13},      {ID_ZOOM_OUT, 307, 304, 306, 305, 774, 13},
    {ID_PANEL_COMPACT, 396, 394, 398, 395, 859, 4},
};

// The compact button alone, as the compact panel shows it at (0, 0); 187 x 30, no disabled look.
inline constexpr SPanelButton kCompactButton = {ID_PANEL_COMPACT, 344, 342, 343, 0, 0, 0};

// The page button: normal, right selected, left selected, right focused, left focused, disabled.
struct SPageButtonBitmaps {
    UINT normal, rightSelected, leftSelected, rightFocused, leftFocused, disabled;
};
inline constexpr SPageButtonBitmaps kPageButtonBitmaps = {319, 315, 318, 320, 317, 316};
inline constexpr int kPageButtonX = 118;
inline constexpr int kPageButtonY = 4;

// The slider's rectangle and bitmaps: track, fill, knob normal, dragging, focused, disabled.
inline constexpr RECT kSliderRect = {215, 8, 623, 43};
inline constexpr UINT kSliderBitmaps[6] = {322, 324, 326, 321, 321, 325};

// The buttons that compact mode hides.
inline constexpr UINT kHiddenWhenCompact[] = {ID_SHOW_TOC, ID_FIND_TEXT, IDC_PANEL_PAGE_BUTTON};

} // namespace ViewCtrlLayout
