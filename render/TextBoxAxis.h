// The inline axis of a text box's rects: along a line, left to right in horizontal writing and
// top to bottom in vertical writing.
#pragma once

#include "platform/Types.h"

namespace textaxis {

inline LONG& Start(RECT& r, bool vertical) { return vertical ? r.top : r.left; }
inline LONG& End(RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }
inline LONG Start(const RECT& r, bool vertical) { return vertical ? r.top : r.left; }
inline LONG End(const RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }
inline LONG Extent(const RECT& r, bool vertical) { return vertical ? r.bottom - r.top : r.right - r.left; }

} // namespace textaxis
