// The grey desk the reader's pages lie on; the reader's scrap button, which stands on the desk,
// shows it at its rounded corners.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

inline constexpr gfx::ARGB kReaderDeskColour = 0xFF707078;
