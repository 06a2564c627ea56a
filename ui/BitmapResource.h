// Bitmap resources of the program as GDI bitmaps.
#pragma once

#include "platform/window/GdiObject.h"

// The bitmap resource as a DIB section attached to the bitmap (which must hold none); FALSE for
// an id the program has no bitmap of.
BOOL LoadBitmapResource(CBitmap& bitmap, UINT id);
// The size of the bitmap in pixels, (0, 0) when it holds none.
SIZE BitmapSize(const CBitmap& bitmap);
