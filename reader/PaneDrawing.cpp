// Drawing shared by the reader panes.
#include "reader/PaneDrawing.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/window/DC.h"
#include "platform/window/GdiObject.h"

namespace {

// Draws list button faces, resource pictures and the window copy of a back bitmap for the reader
// panes. The faces take their pen and fill from a table of 0xAARRGGBB colours, indexed by face,
// and their measures from the pane's zoom, where 10000 gives a factor of 1. The bitmaps drawn into
// belong to the caller.
struct FaceColours {
    gfx::ARGB pen;
    gfx::ARGB fill;
};
constexpr FaceColours kFaces[kTableButtonFaceCount] = {
    {0xFFE6E6E6, 0xFFFFFFFF},
    {0xFF0E41D0, 0xFFFFFFFF},
    {0xFF0E41D0, 0xFFFCFABC},
};

} // namespace

void DrawTableButtonFaces(CKVFView& pane, gfx::Bitmap* const faces[kTableButtonFaceCount], float width, float height)
{
    const int zoom = pane.GetZoom();
    const float z = static_cast<float>(zoom) / 10000.0f;
    // At zoom 10000 a 200 x 50 face gets a frame of 195 x 45 at (2, 2), ending at 197 and 47,
    // inside the image.
    const gfx::RectF frame{2 * z, 2 * z, width - 1 - 4 * z, height - 1 - 4 * z};
    for (int i = 0; i < kTableButtonFaceCount; ++i) {
        if (faces[i] == nullptr)
            continue;
        // The rounded frame leaves the corners uncovered, so the whole image is whitened first.
        faces[i]->Clear(0xFFFFFFFF);
        gfx::Pen pen(kFaces[i].pen, static_cast<float>(MulDiv(4, zoom, 10000)));
        // Inset keeps the thick line within the frame instead of half outside it.
        pen.SetAlignment(gfx::PenAlignment::Inset);
        const gfx::SolidBrush fill(kFaces[i].fill);
        pane.DrawRoundRect(faces[i], &pen, &fill, frame, 7 * z, 7 * z);
    }
}

BOOL DrawResourceBitmap(gfx::Bitmap* target, UINT bitmapId, const gfx::RectF& dest)
{
    CBitmap bitmap;
    if (target == nullptr || !bitmap.LoadBitmap(bitmapId) || bitmap.GetImage() == nullptr)
        return FALSE;
    const gfx::Bitmap& picture = *bitmap.GetImage();
    gfx::Graphics graphics(target);
    graphics.SetInterpolationMode(gfx::InterpolationMode::HighQualityBicubic);
    // The whole picture fills dest, so its proportions change when the two shapes differ.
    graphics.DrawImage(picture, dest,
                       gfx::RectF{0, 0, static_cast<float>(picture.Width()), static_cast<float>(picture.Height())});
    return TRUE;
}

void PaintBackBitmap(CKVFView& pane)
{
    // Made before the checks because it marks the window as painted; otherwise an early return
    // would bring WM_PAINT again and again.
    CPaintDC dc(&pane);
    gfx::Graphics* graphics = dc.GetGraphics();
    const gfx::Bitmap* back = pane.GetBackBitmap();
    if (graphics == nullptr || back == nullptr)
        return;
    const gfx::RectF all{0, 0, static_cast<float>(back->Width()), static_cast<float>(back->Height())};
    graphics->DrawImage(*back, all, all);
}
