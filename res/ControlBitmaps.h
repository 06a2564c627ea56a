// The bitmaps of the reader's controls, drawn with the graphics layer: the control panel's
// buttons in their four states, the page button, the slider's track, fill and knob, the
// zoom-level pop-ups and the wait signs.
#pragma once

#include "platform/Types.h"

#include <memory>

namespace gfx {
class Bitmap;
}

// A new picture of the bitmap, or null when it is not one of the controls' bitmaps.
std::unique_ptr<gfx::Bitmap> DrawControlBitmap(UINT id);
