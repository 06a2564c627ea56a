// Glyphs gathered on a bitmap and drawn together.
#include "platform/graphics/GlyphRun.h"

#include <cstring>

namespace gfx {

namespace {

// Collects glyphs of one style and draws them with a single cairo call. The caller asks SameStyle,
// and on a change draws the pending run and calls Restyle before adding more; Draw empties the run
// but keeps its style. Matrices are compared byte by byte, so even 0 against -0 counts as a
// change, which only starts a new run.
bool sameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

bool GlyphRun::SameStyle(cairo_font_face_t* otherFace, const cairo_matrix_t& otherFont,
                         const cairo_matrix_t& otherTransform, bool otherAliased, ARGB otherColour) const
{
    return face == otherFace && aliased == otherAliased && colour == otherColour && sameMatrix(fontMatrix, otherFont) &&
           sameMatrix(transform, otherTransform);
}

void GlyphRun::Restyle(cairo_font_face_t* newFace, const cairo_matrix_t& newFont, const cairo_matrix_t& newTransform,
                       bool newAliased, ARGB newColour)
{
    // Glyphs not yet drawn are dropped here, so the caller draws them first.
    glyphs.clear();
    if (newFace != face) {
        cairo_font_face_reference(newFace);
        if (face)
            cairo_font_face_destroy(face);
        face = newFace;
    }
    fontMatrix = newFont;
    transform = newTransform;
    aliased = newAliased;
    colour = newColour;
}

void GlyphRun::Draw(cairo_t* cr)
{
    if (glyphs.empty() || !face)
        return;
    cairo_save(cr);
    // Glyphs are queued only when no clip cuts them, so a clip that cr holds by now must not
    // apply.
    cairo_reset_clip(cr);
    // The transform has no translation; the glyph positions carry it, so glyphs at different
    // places can share one call.
    cairo_set_matrix(cr, &transform);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_face(cr, face);
    cairo_set_font_matrix(cr, &fontMatrix);
    cairo_set_source_rgba(cr, redOf(colour) / 255.0, greenOf(colour) / 255.0, blueOf(colour) / 255.0,
                          alphaOf(colour) / 255.0);
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    cairo_restore(cr);
    glyphs.clear();
}

GlyphRun::~GlyphRun()
{
    if (face)
        cairo_font_face_destroy(face);
}

} // namespace gfx
