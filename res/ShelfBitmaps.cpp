// The never-read icon (22 x 13) is an orange tag with a white star, so a book never opened stands
// out in the list; its grey form marks a row being moved. The memo icon (27 x 19) is a yellow
// note with ruled lines and a folded corner. All stand on the rows' white.
#include "res/ShelfBitmaps.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Pen.h"

#include <cmath>

namespace {

using gfx::ARGB;
using gfx::PointF;
using gfx::RectF;

std::unique_ptr<gfx::Bitmap> WhiteBitmap(int width, int height)
{
    std::unique_ptr<gfx::Bitmap> bitmap = gfx::Bitmap::Create(width, height);
    if (bitmap)
        gfx::Graphics(bitmap.get()).Clear(0xFFFFFFFF);
    return bitmap;
}

gfx::Path Polygon(const PointF* points, int count)
{
    gfx::Path path;
    for (int i = 0; i + 1 < count; ++i)
        path.AddLine(points[i], points[i + 1]);
    path.CloseFigure();
    return path;
}

// The tag's outline: a rounded body with a pointed left end.
gfx::Path TagShape()
{
    const PointF points[] = {{1.0f, 6.5f},   {5.5f, 1.5f},   {19.0f, 1.5f}, {20.5f, 3.0f},
                             {20.5f, 10.0f}, {19.0f, 11.5f}, {5.5f, 11.5f}};
    return Polygon(points, static_cast<int>(std::size(points)));
}

gfx::Path Star(float cx, float cy, float outer, float inner)
{
    PointF points[10];
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const float radius = i % 2 ? inner : outer;
        points[i] = PointF{cx + radius * static_cast<float>(std::cos(angle)),
                           cy + radius * static_cast<float>(std::sin(angle))};
    }
    return Polygon(points, 10);
}

std::unique_ptr<gfx::Bitmap> DrawNeverRead(bool grey)
{
    std::unique_ptr<gfx::Bitmap> bitmap = WhiteBitmap(22, 13);
    if (!bitmap)
        return nullptr;
    gfx::Graphics g(bitmap.get());
    g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    const ARGB body = grey ? 0xFFBEBEBE : 0xFFF08A24;
    const ARGB rim = grey ? 0xFF969696 : 0xFFC0601A;
    g.FillPath(gfx::SolidBrush(body), TagShape());
    g.DrawPath(gfx::Pen(rim, 1.0f), TagShape());
    g.FillEllipse(gfx::SolidBrush(0xFFFFFFFF), RectF{4.0f, 5.0f, 3.0f, 3.0f});
    g.FillPath(gfx::SolidBrush(0xFFFFFFFF), Star(13.5f, 6.8f, 4.6f, 2.0f));
    return bitmap;
}

std::unique_ptr<gfx::Bitmap> DrawMemo()
{
    std::unique_ptr<gfx::Bitmap> bitmap = WhiteBitmap(27, 19);
    if (!bitmap)
        return nullptr;
    gfx::Graphics g(bitmap.get());
    g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    const PointF outline[] = {{3.5f, 1.5f}, {19.5f, 1.5f}, {24.5f, 6.5f}, {24.5f, 17.5f}, {3.5f, 17.5f}};
    const gfx::Path note = Polygon(outline, static_cast<int>(std::size(outline)));
    g.FillPath(gfx::SolidBrush(0xFFFFF1A8), note);
    g.DrawPath(gfx::Pen(0xFFB89A3C, 1.0f), note);
    const PointF corner[] = {{19.5f, 1.5f}, {19.5f, 6.5f}, {24.5f, 6.5f}};
    const gfx::Path fold = Polygon(corner, static_cast<int>(std::size(corner)));
    g.FillPath(gfx::SolidBrush(0xFFE8D27A), fold);
    g.DrawPath(gfx::Pen(0xFFB89A3C, 1.0f), fold);
    const gfx::Pen rule(0xFF8A7A50, 1.0f);
    for (float y : {6.5f, 9.5f, 12.5f, 15.0f})
        g.DrawLine(rule, PointF{6.0f, y}, PointF{y < 7.0f ? 17.0f : 22.0f, y});
    return bitmap;
}

} // namespace

std::unique_ptr<gfx::Bitmap> DrawShelfBitmap(UINT id)
{
    switch (id) {
    case 134:
        return DrawNeverRead(false);
    case 252:
        return DrawNeverRead(true);
    case 261:
        return DrawMemo();
    default:
        return nullptr;
    }
}
