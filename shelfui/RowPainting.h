// What the rows of the bookshelf lists paint with: their fonts (made once per face and height),
// filled and framed boxes, one-line texts cut at their box, and the resource bitmaps.
#pragma once

#include "platform/Types.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/window/Window.h"

#include <functional>
#include <memory>

class CDC;
class CBitmap;

namespace RowPainting {

// COLORREF (0x00BBGGRR) to an opaque ARGB colour.
gfx::ARGB Opaque(COLORREF colour);
// The drawing font of a row font of the face (multibyte code page) and height; null when no face
// can stand for it.
std::shared_ptr<gfx::Font> Font(int height, const char* faceName);
void Fill(CDC* dc, const gfx::RectF& box, COLORREF colour);
// A 1.0 pen along the rectangle.
void Frame(CDC* dc, const gfx::RectF& box, gfx::ARGB colour);
void Line(CDC* dc, float x1, float y1, float x2, float y2, COLORREF colour);
// One line of text in the layout box, anti-aliased, cut at the box without an ellipsis.
void Text(CDC* dc, const WCHAR* text, const gfx::RectF& layout, const gfx::Font& font, COLORREF colour,
          gfx::StringAlignment horizontal, gfx::StringAlignment vertical = gfx::StringAlignment::Center);
// The bitmap copied unscaled with its top-left at (x, y).
void Blit(CDC* dc, const CBitmap& bitmap, int x, int y);
SIZE BitmapSize(const CBitmap& bitmap);
// Paints into a white memory bitmap of the rectangle's size (paint gets a context on it, the
// rectangle's top-left at 0, 0) and copies it to the target at the rectangle in one blit, so
// nothing flickers.
void PaintOffscreen(CDC* target, const RECT& rect, const std::function<void(CDC* dc)>& paint);

} // namespace RowPainting
