// Internal to the graphics layer: glyphs drawn on a bitmap and not yet put into its pixels. A page
// draws one glyph per call; setting up cairo for each costs more than the glyph itself, so glyphs
// of one style are gathered and drawn together the moment anything else touches the bitmap.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <cairo.h>

#include <vector>

namespace gfx {

struct GlyphRun {
    // The style every glyph of the run shares. The face is referenced while the run holds it.
    cairo_font_face_t* face = nullptr;
    cairo_matrix_t fontMatrix{};
    cairo_matrix_t transform{}; // the linear part of the glyphs' transform; no translation
    bool aliased = false;
    ARGB colour = 0;
    // Glyph origins in the space of the transform.
    std::vector<cairo_glyph_t> glyphs;

    bool SameStyle(cairo_font_face_t* otherFace, const cairo_matrix_t& otherFont, const cairo_matrix_t& otherTransform,
                   bool otherAliased, ARGB otherColour) const;
    // Starts a new, empty run of the style.
    void Restyle(cairo_font_face_t* newFace, const cairo_matrix_t& newFont, const cairo_matrix_t& newTransform,
                 bool newAliased, ARGB newColour);
    // Draws the glyphs with cr (its state saved and restored, its clip not applied) and empties the run.
    void Draw(cairo_t* cr);
    ~GlyphRun();
};

} // namespace gfx
