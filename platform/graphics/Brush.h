// Brushes: a solid colour, a linear gradient between two colours, or a bitmap tiled under a
// texture transform. A texture brush shares
// ownership of its bitmap, so the bitmap lives as long as any brush made from it.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Matrix.h"

#include <memory>

namespace gfx {

class Brush {
public:
    virtual ~Brush() = default;
    virtual std::unique_ptr<Brush> Clone() const = 0;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(ARGB colour) : m_colour(colour) {}
    ARGB GetColor() const { return m_colour; }
    void SetColor(ARGB colour) { m_colour = colour; }
    std::unique_ptr<Brush> Clone() const override { return std::make_unique<SolidBrush>(*this); }

private:
    ARGB m_colour;
};

enum class LinearGradientMode { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal };

// The colour runs from the first colour at the start point to the second at the end point, lines
// across that direction in one colour; beyond the two points the run repeats (tiles).
class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(PointF start, PointF end, ARGB startColour, ARGB endColour)
        : m_start(start),
          m_end(end),
          m_colours{startColour, endColour}
    {}
    // From the rectangle's left edge to its right (horizontal), top to bottom (vertical), top-left
    // to bottom-right (forward) or top-right to bottom-left (backward).
    LinearGradientBrush(const RectF& rect, ARGB startColour, ARGB endColour, LinearGradientMode mode);
    PointF GetStart() const { return m_start; }
    PointF GetEnd() const { return m_end; }
    ARGB GetStartColor() const { return m_colours[0]; }
    ARGB GetEndColor() const { return m_colours[1]; }
    std::unique_ptr<Brush> Clone() const override { return std::make_unique<LinearGradientBrush>(*this); }

private:
    PointF m_start;
    PointF m_end;
    ARGB m_colours[2];
};

class TextureBrush : public Brush {
public:
    explicit TextureBrush(std::shared_ptr<const Bitmap> image) : m_image(std::move(image)) {}
    const std::shared_ptr<const Bitmap>& GetImage() const { return m_image; }

    // Maps the texture's pixel space onto the drawing's world space.
    void ResetTransform() { m_transform.Reset(); }
    void TranslateTransform(float dx, float dy, MatrixOrder order = MatrixOrder::Prepend)
    {
        m_transform.Translate(dx, dy, order);
    }
    void SetTransform(const Matrix& m) { m_transform = m; }
    const Matrix& GetTransform() const { return m_transform; }
    std::unique_ptr<Brush> Clone() const override { return std::make_unique<TextureBrush>(*this); }

private:
    std::shared_ptr<const Bitmap> m_image;
    Matrix m_transform;
};

} // namespace gfx
