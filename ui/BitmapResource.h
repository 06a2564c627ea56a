// Bitmap resources of the program as GDI bitmaps, and their copy into a drawing context.
#pragma once

#include "platform/window/GdiObject.h"

class CDC;

// The bitmap resource as a DIB section attached to the bitmap (which must hold none); FALSE for
// an id the program has no bitmap of.
BOOL LoadBitmapResource(CBitmap& bitmap, UINT id);
// The size of the bitmap in pixels, (0, 0) when it holds none.
SIZE BitmapSize(const CBitmap& bitmap);
// Copies the bitmap from its top-left corner into the rectangle of the context, through a memory
// context; FALSE when the bitmap holds none.
BOOL DrawBitmap(CDC& dc, CBitmap& bitmap, const RECT& dest);
