// The copy of a bitmap into a drawing context, as the skinned controls paint their pictures.
#pragma once

#include "platform/window/GdiObject.h"

class CDC;

// Copies the bitmap from its top-left corner into the rectangle of the context, through a memory
// context; FALSE when the bitmap holds none.
BOOL DrawBitmap(CDC& dc, CBitmap& bitmap, const RECT& dest);
