// SRenderImage: one loaded picture of the book (the part to show, its natural size and the
// decoded bitmap), as image boxes, block backgrounds and page backgrounds hold it; and the
// brush that paints a background picture.
#pragma once

#include "platform/Types.h"
#include "platform/graphics/Forward.h"

#include <memory>

class CKVFImage;
class IRenderDrawContext;
struct KVFBackgroundRecord;
struct SRenderBrush;

struct SRenderImage {
    LONG sourceLeft = 0;
    LONG sourceTop = 0;
    LONG sourceRight = 0;
    LONG sourceBottom = 0;
    LONG naturalWidth = 0; // layout units in background records
    LONG naturalHeight = 0;
    std::shared_ptr<gfx::Bitmap> bitmap;
    DWORD backgroundMode = 3;
    // The turn and mirror bits already applied to the bitmap, so they are applied only once.
    UINT appliedFlags = 0;

    // Drops the bitmap; the owner frees the record.
    void Release() { bitmap.reset(); }
};

// Releases and frees a record the caller owns, and empties the pointer.
void FreeImageRecord(SRenderImage*& record);

// Fills a record from an image object of the open book: 1 loaded, 0 not.
int LoadImageRecord(SRenderImage* record, const CKVFImage* image);
// Fills a record from a block's or page's background pair (mode, image object id); the
// natural size comes out in layout units. 1 loaded, 0 not.
int LoadBackgroundImage(SRenderImage* record, const KVFBackgroundRecord* pair);

// Image flags of image and button boxes.
namespace ImageFlag {
inline constexpr UINT kTurn = 0x1; // turned 90 degrees clockwise
inline constexpr UINT kMirrorX = 0x2; // mirrored left to right
inline constexpr UINT kMirrorY = 0x4; // mirrored top to bottom
inline constexpr UINT kStretch = 0x8; // stretched over the box's inner rect
inline constexpr UINT kTransforms = kTurn | kMirrorX | kMirrorY;
} // namespace ImageFlag

// Turns and mirrors the record's bitmap by the flags' transform bits and makes its source rect
// and natural size follow. A record is transformed once: a record already transformed, or
// flags without transform bits, change nothing. False when nothing changed.
bool ApplyImageFlags(SRenderImage& record, UINT flags);

// Sets up `brush` to paint the picture over `area` (device pixels), tiled or placed by the
// record's mode. A record with a source rect and a display size is first drawn into a texture
// of its display size at the display zoom, no larger than the area it fills; `texture` keeps
// it alive while the brush is in use. False when there is nothing to paint or the texture
// cannot be made.
bool PrepareImageBrush(IRenderDrawContext* context, const SRenderImage& image, const gfx::RectF& area,
                       SRenderBrush& brush, std::shared_ptr<gfx::Bitmap>& texture);
