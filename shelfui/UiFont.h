// The fonts of the bookshelf's own controls: a Shift-JIS face at a height, bold or not.
#pragma once

#include "platform/window/Font.h"

#include <memory>

namespace gfx {
class Font;
}

// The font's old object goes; a new one from the face (multibyte code page) at the height and
// weight, Shift-JIS, proof quality, variable pitch.
void CreateShiftJisFont(CFont& font, int height, int weight, const char* faceName);
// The same with weight 700 when bold, else 400.
void CreateUiFont(CFont& font, int height, BOOL bold, const char* faceName);
// The drawing font of a window font, or of the stock GUI font when font is null.
std::shared_ptr<gfx::Font> DrawingFontOf(const CFont* font);
