// Drawing the reader panes share: the three faces of a pane's list button (normal, focused,
// pressed: white, framed by a rounded rectangle in the state's colours; the pane draws the
// caption over them), a resource bitmap stretched into a rectangle, and the paint of the back
// bitmap.
#pragma once

#include "page/KVFView.h"

inline constexpr int kTableButtonFaceCount = 3;

// Each image is filled white and framed inside width x height from its top-left corner.
void DrawTableButtonFaces(CKVFView& pane, gfx::Bitmap* const faces[kTableButtonFaceCount], float width, float height);
// The bitmap resource drawn over the rectangle of the target; FALSE when there is no such bitmap.
BOOL DrawResourceBitmap(gfx::Bitmap* target, UINT bitmapId, const gfx::RectF& dest);
// WM_PAINT's copy of the pane's back bitmap to its window.
void PaintBackBitmap(CKVFView& pane);
