// The commands of the page panes, as the control panel's buttons and the view's keys send them
// (the panel's buttons are 2007 + n for mask bit n).
#pragma once

#include "platform/Types.h"

inline constexpr UINT ID_PAGE_LEFT = 2007;
inline constexpr UINT ID_PAGE_RIGHT = 2008;
inline constexpr UINT ID_PAGE_BACK = 2009;
inline constexpr UINT ID_NEXT_BUTTON = 2011;
inline constexpr UINT ID_PREVIOUS_BUTTON = 2012;
inline constexpr UINT ID_ZOOM_IN = 2013;
inline constexpr UINT ID_ZOOM_OUT = 2014;
inline constexpr UINT ID_PAGE_ENTER = 4030;
