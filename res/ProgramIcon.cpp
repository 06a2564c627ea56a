/*
 * Draws the program's icon, an open book on a rounded blue tile, as a square bitmap of the
 * requested size. Shapes are given on a 128-unit grid and scaled by s, and later ones cover
 * earlier ones.
 */
#include "res/ProgramIcon.h"

#include "platform/graphics/Graphics.h"

std::unique_ptr<gfx::Bitmap> DrawProgramIcon(int size)
{
    auto icon = gfx::Bitmap::Create(size, size);
    if (!icon)
        return nullptr;
    gfx::Graphics g(icon.get());
    g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    const float s = size / 128.0f;
    gfx::Path back;
    // d is the diameter of the corner arcs, so the corners have a radius of 24 units.
    const float l = 4 * s, t = 4 * s, r = 124 * s, b = 124 * s, d = 48 * s;
    back.AddArc(gfx::RectF{l, t, d, d}, 180, 90);
    back.AddArc(gfx::RectF{r - d, t, d, d}, 270, 90);
    back.AddArc(gfx::RectF{r - d, b - d, d, d}, 0, 90);
    back.AddArc(gfx::RectF{l, b - d, d, d}, 90, 90);
    back.CloseFigure();
    g.FillPath(gfx::LinearGradientBrush(gfx::RectF{0, 0, 128 * s, 128 * s}, 0xFF3C6FB0, 0xFF1E3F70,
                                        gfx::LinearGradientMode::Vertical),
               back);
    // Two pages, a spine and lines of text.
    g.FillRectangle(gfx::SolidBrush(0xFFFDFBF4), gfx::RectF{22 * s, 30 * s, 41 * s, 68 * s});
    g.FillRectangle(gfx::SolidBrush(0xFFF4F0E4), gfx::RectF{65 * s, 30 * s, 41 * s, 68 * s});
    g.FillRectangle(gfx::SolidBrush(0xFF9C7A3C), gfx::RectF{63 * s, 28 * s, 2 * s, 72 * s});
    // Lines stand 7 units apart; the last lies at 58 to 60, inside the left page's edge at 63.
    for (int i = 0; i < 5; ++i) {
        g.FillRectangle(gfx::SolidBrush(0xFF6F7A8A), gfx::RectF{(30 + 7 * i) * s, 38 * s, 2 * s, 52 * s});
        g.FillRectangle(gfx::SolidBrush(0xFF6F7A8A), gfx::RectF{(73 + 7 * i) * s, 38 * s, 2 * s, 44 * s});
    }
    return icon;
}
