// Internal to the graphics layer: how its objects become cairo paths, clips and patterns.
#pragma once

#include "platform/graphics/Brush.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Region.h"

#include <cairo.h>

namespace gfx {

cairo_matrix_t ToCairo(const Matrix& m);
void AppendPath(cairo_t* cr, const Path& path);
void AppendRect(cairo_t* cr, const RectF& rect);
// Intersects the context's clip with the region, given in the context's current user space.
void ClipToRegion(cairo_t* cr, const Region& region);
// A new pattern for the brush; the caller destroys it. Texture brushes map through their
// transform onto the user space in force when the pattern is used.
cairo_pattern_t* CreatePattern(const Brush& brush);

} // namespace gfx
