// The bitmaps of the bookshelf, drawn with the graphics layer: the never-read icon of a book row
// in its normal and grey forms, the memo icon of a bookmark row, the faces of the view-kind and
// shelf selectors, and the shelf icons in their four states.
#pragma once

#include "platform/Types.h"

#include <memory>

namespace gfx {
class Bitmap;
}

// A new picture of the bitmap, or null when it is not one of the bookshelf's bitmaps.
std::unique_ptr<gfx::Bitmap> DrawShelfBitmap(UINT id);
