// The bitmaps of the bookshelf window, drawn with the graphics layer: the caption buttons and
// menu titles in their four states, the store button, the panels' buttons, the search bar's button
// and text frame, the shelf selector's pictures, the sub panel's titles and the title logo.
#pragma once

#include "platform/Types.h"

#include <memory>

namespace gfx {
class Bitmap;
}

// A new picture of the bitmap, or null when it is not one of the bookshelf window's bitmaps.
std::unique_ptr<gfx::Bitmap> DrawShelfWindowBitmap(UINT id);
