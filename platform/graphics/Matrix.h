// A 2-D affine transform. Points are row vectors: p' = p x M, so "prepend" applies an operation
// before the existing transform and "append" after it.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

namespace gfx {

class Matrix {
public:
    Matrix() = default;
    Matrix(float m11, float m12, float m21, float m22, float dx, float dy) : m_m{m11, m12, m21, m22, dx, dy} {}

    void Reset();
    bool IsIdentity() const;
    void Multiply(const Matrix& other, MatrixOrder order = MatrixOrder::Prepend);
    void Translate(float dx, float dy, MatrixOrder order = MatrixOrder::Prepend);
    void Scale(float sx, float sy, MatrixOrder order = MatrixOrder::Prepend);
    void Rotate(float degrees, MatrixOrder order = MatrixOrder::Prepend);
    void RotateAt(float degrees, PointF centre, MatrixOrder order = MatrixOrder::Prepend);
    bool Invert();

    PointF Transform(PointF p) const;
    void TransformPoints(PointF* points, int count) const;
    // Axis-aligned bounds of the rectangle's four corners after the transform.
    RectF TransformBounds(const RectF& rect) const;

    const float* Elements() const { return m_m; }

private:
    // m11, m12, m21, m22, dx, dy
    float m_m[6] = {1, 0, 0, 1, 0, 0};
};

} // namespace gfx
