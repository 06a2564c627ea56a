// A drawing context on one bitmap: world transform, clip, smoothing and the drawing calls the
// program makes. Coordinates are world units (pixels before the transform); pixel centres lie on
// whole coordinates, so a 1-pixel line at y = 5 covers row 5.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Region.h"

#include <optional>

typedef struct _cairo cairo_t;
struct _cairo_matrix;

namespace gfx {

class FontFace;

class Graphics {
public:
    explicit Graphics(Bitmap* target);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    void SetSmoothingMode(SmoothingMode mode) { m_smoothing = mode; }
    SmoothingMode GetSmoothingMode() const { return m_smoothing; }
    void SetTextRenderingHint(TextRenderingHint hint) { m_textHint = hint; }
    void SetInterpolationMode(InterpolationMode mode) { m_interpolation = mode; }

    void SetTransform(const Matrix& m) { m_world = m; }
    const Matrix& GetTransform() const { return m_world; }
    void ResetTransform() { m_world.Reset(); }
    void TranslateTransform(float dx, float dy, MatrixOrder order = MatrixOrder::Prepend)
    {
        m_world.Translate(dx, dy, order);
    }
    void RotateTransform(float degrees, MatrixOrder order = MatrixOrder::Prepend) { m_world.Rotate(degrees, order); }

    // Clips are taken in the world space in force when they are set.
    void SetClip(const RectF& rect, CombineMode mode = CombineMode::Replace);
    void SetClip(const Region& region, CombineMode mode = CombineMode::Replace);
    void SetClip(const Path& path, CombineMode mode = CombineMode::Replace);
    void ResetClip();

    Status Clear(ARGB colour);
    Status DrawLine(const Pen& pen, PointF from, PointF to);
    Status DrawLines(const Pen& pen, const PointF* points, int count);
    Status DrawRectangle(const Pen& pen, const RectF& rect);
    Status FillRectangle(const Brush& brush, const RectF& rect);
    Status DrawEllipse(const Pen& pen, const RectF& box);
    Status FillEllipse(const Brush& brush, const RectF& box);
    Status DrawPath(const Pen& pen, const Path& path);
    Status FillPath(const Brush& brush, const Path& path);
    // The source part of the image, scaled into the destination; invert maps every colour
    // channel c to 1 - c and keeps alpha.
    Status DrawImage(const Bitmap& image, const RectF& dest, const RectF& source, bool invert = false);

    // One glyph, its cell's top-left corner at the origin. In a vertical format CJK characters
    // stand upright with their vertical forms and other characters lie turned 90 degrees
    // clockwise. There is no font fallback: a code the face lacks draws nothing.
    Status MeasureGlyph(char16_t code, const Font& font, const StringFormat& format, PointF origin, RectF* cell) const;
    // Plain glyphs in a solid colour that no clip cuts reach the pixels with the bitmap's next
    // other drawing or pixel access, together: the result is the same, at a fraction of the cost.
    Status DrawGlyph(char16_t code, const Font& font, const StringFormat& format, PointF origin, const Brush& brush);

    // A horizontal string laid out in the rectangle (TextLayout.cpp): lines broken at line feeds
    // and, unless NoWrap, at spaces (between any two characters where a word does not fit); the
    // lines that fit in the height (only whole lines with LineLimit); the last one, or with NoWrap
    // each one that is too wide, trimmed as the format says. A width or height of 0 does not
    // limit. Clipped to the rectangle unless NoClip.
    Status DrawString(const char16_t* text, int length, const Font& font, const RectF& layout,
                      const StringFormat& format, const Brush& brush);
    // The bounds of what DrawString draws, the characters it lays out (prefixes included) and its
    // lines.
    Status MeasureString(const char16_t* text, int length, const Font& font, const RectF& layout,
                         const StringFormat& format, RectF* bounds, int* codepointsFitted = nullptr,
                         int* linesFilled = nullptr) const;

private:
    // Readies the context (the bitmap's own when it is free) and draws the pending glyphs; false
    // without a target. Begin also puts the bitmap's pending fill into all of its pixels, for a
    // drawing that may reach any of them.
    bool Ready();
    bool Begin();
    void QueueGlyph(FontFace& face, const Font& font, uint32_t glyph, const _cairo_matrix& fontMatrix,
                    const _cairo_matrix& toDevice, PointF at, ARGB colour);
    void ApplyClip(const Region& region, const Matrix& space, CombineMode mode);
    // Puts the clip into the context.
    void CutClip(const Region& region, const Matrix& space, CombineMode mode, SmoothingMode smoothing);
    void UseStrokeSpace();
    void UseFillSpace();
    Status StrokeCurrentPath(const Pen& pen, bool closed);
    Status FillCurrentPath(const Brush& brush);

    Bitmap* m_target;
    cairo_t* m_cr = nullptr;
    bool m_borrowed = false; // m_cr is the target's own context
    bool m_clipped = false;
    // A replacing clip of one upright rectangle not yet in the context, and the device pixels it
    // covers whole (left, top, right, bottom; end exclusive).
    std::optional<Region> m_deferredClip;
    Matrix m_deferredSpace;
    SmoothingMode m_deferredSmoothing = SmoothingMode::None;
    bool m_clipInsideKnown = false;
    int m_clipInside[4] = {0, 0, 0, 0};
    Matrix m_world;
    SmoothingMode m_smoothing = SmoothingMode::None;
    TextRenderingHint m_textHint = TextRenderingHint::AntiAliasGridFit;
    InterpolationMode m_interpolation = InterpolationMode::HighQualityBicubic;
};

// True for the characters that a vertical format draws upright.
bool IsUprightInVertical(char16_t code);

} // namespace gfx
