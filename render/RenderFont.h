// SRenderFont: the font record that callers own and select into the drawing manager.
#pragma once

#include "platform/Types.h"

struct SRenderFont {
    static constexpr int kFaceUnits = 32;
    // flags bit 1: vertical writing.
    static constexpr int32_t kVertical = 2;

    float size = 0; // pixels
    int32_t style = 0; // 1 bold, 2 italic, 4 underline, 8 strikeout
    float width = 0; // 0 or less: natural width; else every glyph is scaled to it
    int32_t flags = 0;
    WCHAR face[kFaceUnits] = {};
    float ascent = 0; // written by SelectFont
    uint32_t extra[4] = {};

    void Clear() { *this = SRenderFont(); }
    // Copies a face name of `length` units (-1: up to its terminator). Names that do not fit
    // the field with their terminator are refused and leave the face as it was.
    BOOL SetFace(const WCHAR* name, int length = -1);
};

// The default record: 12 pixels, regular, natural width, horizontal, face "IWA明-中細-eb".
SRenderFont* DefaultRenderFont();
