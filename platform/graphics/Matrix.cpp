// The affine transform of the graphics layer.
#include "platform/graphics/Matrix.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

// a x b: first a, then b.
Matrix product(const float* a, const float* b)
{
    // The offset of a passes through b before b's own offset is added: doubling and then moving by
    // 10 takes x to 2x + 10. The result is a new Matrix, so Multiply may assign it over either
    // operand.
    return Matrix(a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                  a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]);
}

} // namespace

void Matrix::Reset() { *this = Matrix(); }

// The comparison is exact, so a matrix that has been through Rotate(360) is not an identity: the
// rounded sine leaves a tiny remainder.
bool Matrix::IsIdentity() const
{
    return m_m[0] == 1 && m_m[1] == 0 && m_m[2] == 0 && m_m[3] == 1 && m_m[4] == 0 && m_m[5] == 0;
}

// On a matrix that doubles, prepending a move by 10 takes x = 1 to (1 + 10) * 2 = 22, while
// appending it gives 1 * 2 + 10 = 12.
void Matrix::Multiply(const Matrix& other, MatrixOrder order)
{
    if (order == MatrixOrder::Prepend)
        *this = product(other.m_m, m_m);
    else
        *this = product(m_m, other.m_m);
}

void Matrix::Translate(float dx, float dy, MatrixOrder order) { Multiply(Matrix(1, 0, 0, 1, dx, dy), order); }

void Matrix::Scale(float sx, float sy, MatrixOrder order) { Multiply(Matrix(sx, 0, 0, sy, 0, 0), order); }

void Matrix::Rotate(float degrees, MatrixOrder order)
{
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(r));
    const float s = static_cast<float>(std::sin(r));
    Multiply(Matrix(c, s, -s, c, 0, 0), order);
}

void Matrix::RotateAt(float degrees, PointF centre, MatrixOrder order)
{
    // The three steps are appended to a separate matrix so that they run in the order written,
    // whatever order the caller asked for. Turning (12, 10) by 90 degrees about (10, 10) goes
    // through (2, 0) and (0, 2) to (10, 12).
    Matrix turn;
    turn.Translate(-centre.x, -centre.y, MatrixOrder::Append);
    turn.Rotate(degrees, MatrixOrder::Append);
    turn.Translate(centre.x, centre.y, MatrixOrder::Append);
    Multiply(turn, order);
}

bool Matrix::Invert()
{
    const double det = double(m_m[0]) * m_m[3] - double(m_m[1]) * m_m[2];
    // A transform that flattens the plane has no inverse; the matrix is then left unchanged.
    if (det == 0 || !std::isfinite(det))
        return false;
    const double a = m_m[3] / det, b = -m_m[1] / det, c = -m_m[2] / det, d = m_m[0] / det;
    // The inverse offset is the old one, negated and passed through the inverted 2 x 2 part.
    // Doubling with an offset of 10 inverts to halving with an offset of -5.
    const double dx = -(m_m[4] * a + m_m[5] * c);
    const double dy = -(m_m[4] * b + m_m[5] * d);
    *this = Matrix(float(a), float(b), float(c), float(d), float(dx), float(dy));
    return true;
}

PointF Matrix::Transform(PointF p) const
{
    return PointF{p.x * m_m[0] + p.y * m_m[2] + m_m[4], p.x * m_m[1] + p.y * m_m[3] + m_m[5]};
}

void Matrix::TransformPoints(PointF* points, int count) const
{
    for (int i = 0; i < count; ++i)
        points[i] = Transform(points[i]);
}

RectF Matrix::TransformBounds(const RectF& rect) const
{
    // All four corners are needed, since a turn can make any of them the outermost. A 4 x 2
    // rectangle at the origin, turned by 90 degrees, spans x from -2 to 0 and y from 0 to 4.
    PointF corners[4] = {
        {rect.x, rect.y}, {rect.right(), rect.y}, {rect.right(), rect.bottom()}, {rect.x, rect.bottom()}};
    TransformPoints(corners, 4);
    float left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const PointF& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return RectF{left, top, right - left, bottom - top};
}

} // namespace gfx
