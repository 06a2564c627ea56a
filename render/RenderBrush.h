// SRenderBrush: the fill record (colour and optional picture) selected into the drawing manager.
// The picture is shared, so a brush never outlives the bitmap it shows.
#pragma once

#include "platform/Types.h"
#include "platform/graphics/Bitmap.h"

#include <memory>

struct SRenderBrush {
    // kind: 1 plain colour with the picture at the start corner; 2 the picture tiled;
    // 3 plain colour with the picture centred.
    static constexpr WORD kPictureAtStart = 1;
    static constexpr WORD kTiled = 2;
    static constexpr WORD kPictureCentred = 3;

    uint32_t colour = 0x00FFFFFF; // ARGB; alpha 0 fills nothing visible
    WORD kind = kPictureAtStart;
    std::shared_ptr<gfx::Bitmap> image;

    void Init()
    {
        colour = 0x00FFFFFF;
        kind = kPictureAtStart;
        image.reset();
    }
};

SRenderBrush* DefaultRenderBrush();
SRenderBrush* DefaultRenderBackBrush();
