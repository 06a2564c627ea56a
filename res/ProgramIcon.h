// The program's icon 128, drawn with the graphics layer: an open book on a rounded square. The
// desktop's icon theme and the About box (bitmap 128) show the same picture.
#pragma once

#include <memory>

namespace gfx {
class Bitmap;
}

// The icon at size x size pixels, transparent outside the square; null when no bitmap can be made.
std::unique_ptr<gfx::Bitmap> DrawProgramIcon(int size);
