// Brushes: a solid colour, or a bitmap tiled under a texture transform. A texture brush shares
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
