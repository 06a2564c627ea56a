// The orientation class of a UTF-16 code in vertical writing with a Japanese font:
// 0 drawn as the vertical format draws it, 1 turned by 90 degrees, 2 laid out as in horizontal
// writing, 3 upright CJK (also drawn by the vertical format).
#pragma once

#include "platform/Types.h"

int GetGlyphOrientation(WCHAR code);
