// SRenderPen: the pen record that the book's drawing tags fill and the drawing manager selects.
#pragma once

#include "platform/Types.h"

struct SRenderPen {
    // style: 0 no line; 0x10 solid, 0x20 dashed, 0x30 double, 0x40 dotted (bits 4-7);
    // bit 0 arrow head at the start, bit 1 at the end (lines only, and only with a line kind:
    // 1 to 15 draw a plain solid line).
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kSolid = 0x10;
    static constexpr int32_t kDashed = 0x20;
    static constexpr int32_t kDouble = 0x30;
    static constexpr int32_t kDotted = 0x40;
    static constexpr int32_t kStartArrow = 1;
    static constexpr int32_t kEndArrow = 2;

    uint32_t colour = 0xFF000000; // ARGB
    float width = 1.0f;
    int32_t style = kSolid;

    void Init()
    {
        colour = 0x00FFFFFF;
        width = 0;
        style = kSolid;
    }
};

// The default pen: opaque black, 1 pixel, solid.
SRenderPen* DefaultRenderPen();
