// The never-read icon (22 x 13) is an orange tag with a white star, so a book never opened stands
// out in the list; its grey form marks a row being moved. The memo icon (27 x 19) is a yellow
// note with ruled lines and a folded corner. All stand on the rows' white.
//
// The selector faces are white fields in a rounded frame with a drop-down arrow at the right
// (129 x 21 for the view kinds, 77 x 50 for the shelves): normal, a warmer hover face, and a grey
// disabled face. The shelf icons (77 x 48) show a bookcase (the PC disk), a memory card (the PC
// card slot) or a reader with a star (the smart shelf) on a plate: normal, pressed (darker, one
// pixel down), focused (an orange rim) and disabled (grey).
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

// Draws the bookshelf's small pictures in code, each from fixed coordinates. DrawShelfBitmap turns
// an id into a call of one drawing function with its variant. That function takes a fresh bitmap
// from WhiteBitmap, opens a Graphics on it, and paints from back to front, so later shapes cover
// earlier ones. Polygon, Star and RoundedBox only build paths; the colours are chosen by the
// caller. No state is kept between calls, and a bitmap that can't be made comes back as null
// through every step.
std::unique_ptr<gfx::Bitmap> WhiteBitmap(int width, int height)
{
    std::unique_ptr<gfx::Bitmap> bitmap = gfx::Bitmap::Create(width, height);
    if (bitmap)
        gfx::Graphics(bitmap.get()).Clear(0xFFFFFFFF);
    return bitmap;
}

// Joins each point to the next and lets CloseFigure add the last edge, so callers don't repeat the
// first point. Three points give two AddLine calls and one closing edge. The count must not exceed
// the array's length.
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
    // The outline starts at the tip, at half height, and runs along the top first; the closing
    // edge leads from (5.5, 11.5) back to the tip.
    const PointF points[] = {{1.0f, 6.5f},   {5.5f, 1.5f},   {19.0f, 1.5f}, {20.5f, 3.0f},
                             {20.5f, 10.0f}, {19.0f, 11.5f}, {5.5f, 11.5f}};
    return Polygon(points, static_cast<int>(std::size(points)));
}

// Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The first angle
// is -90 degrees, which points up because y grows downwards: Star(13.5, 6.8, 4.6, 2.0) starts at
// (13.5, 2.2), and its next corner lies 2.0 from the centre.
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
    // Only the body and the rim depend on grey; the hole and the star are white in both forms.
    const ARGB body = grey ? 0xFFBEBEBE : 0xFFF08A24;
    const ARGB rim = grey ? 0xFF969696 : 0xFFC0601A;
    g.FillPath(gfx::SolidBrush(body), TagShape());
    g.DrawPath(gfx::Pen(rim, 1.0f), TagShape());
    // The hole is centred on (5.5, 6.5), level with the tip, and has the ground's white so that it
    // looks punched through.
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
    // The top right corner is left out: the edge from (19.5, 1.5) to (24.5, 6.5) cuts it off, and
    // the fold below uses these same two points. Moving one means moving both.
    const PointF outline[] = {{3.5f, 1.5f}, {19.5f, 1.5f}, {24.5f, 6.5f}, {24.5f, 17.5f}, {3.5f, 17.5f}};
    const gfx::Path note = Polygon(outline, static_cast<int>(std::size(outline)));
    g.FillPath(gfx::SolidBrush(0xFFFFF1A8), note);
    g.DrawPath(gfx::Pen(0xFFB89A3C, 1.0f), note);
    // The closing edge of this triangle is the note's cut edge. It is drawn after the note so that
    // the fold's darker fill covers the yellow.
    const PointF corner[] = {{19.5f, 1.5f}, {19.5f, 6.5f}, {24.5f, 6.5f}};
    const gfx::Path fold = Polygon(corner, static_cast<int>(std::size(corner)));
    g.FillPath(gfx::SolidBrush(0xFFE8D27A), fold);
    g.DrawPath(gfx::Pen(0xFFB89A3C, 1.0f), fold);
    const gfx::Pen rule(0xFF8A7A50, 1.0f);
    // The rule at 6.5 is level with the fold's lower edge, so it ends at 17, short of the fold at
    // 19.5. The others run on to 22.
    for (float y : {6.5f, 9.5f, 12.5f, 15.0f})
        g.DrawLine(rule, PointF{6.0f, y}, PointF{y < 7.0f ? 17.0f : 22.0f, y});
    return bitmap;
}

// Each arc is a quarter of a circle given by its enclosing square of side 2r. The path joins one
// arc's end to the next one's start, which makes the straight sides, so the order of the arcs
// matters. r must not exceed half the shorter side, or the corners overlap.
gfx::Path RoundedBox(RectF box, float r)
{
    gfx::Path path;
    path.AddArc(RectF{box.x, box.y, 2 * r, 2 * r}, 180, 90);
    path.AddArc(RectF{box.x + box.width - 2 * r, box.y, 2 * r, 2 * r}, 270, 90);
    path.AddArc(RectF{box.x + box.width - 2 * r, box.y + box.height - 2 * r, 2 * r, 2 * r}, 0, 90);
    path.AddArc(RectF{box.x, box.y + box.height - 2 * r, 2 * r, 2 * r}, 90, 90);
    path.CloseFigure();
    return path;
}

enum class Face { Normal, Hover, Disabled };

// A selector face: a field framed in a rounded box, the arrow at the right over arrowWidth.
std::unique_ptr<gfx::Bitmap> DrawSelectorFace(int width, int height, Face face)
{
    std::unique_ptr<gfx::Bitmap> bitmap = WhiteBitmap(width, height);
    if (!bitmap)
        return nullptr;
    gfx::Graphics g(bitmap.get());
    g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    const ARGB field = face == Face::Disabled ? 0xFFE6E6E6 : face == Face::Hover ? 0xFFFFF8E4 : 0xFFFFFFFF;
    const ARGB rim = face == Face::Disabled ? 0xFFB4B4B4 : face == Face::Hover ? 0xFFE0902C : 0xFF8C9AB4;
    const ARGB arrow = face == Face::Disabled ? 0xFFB4B4B4 : 0xFF46506A;
    // The inset of half a pixel keeps the one-pixel rim inside the bitmap: at width 129 the box
    // runs from 0.5 to 128.5 and the stroke from 0 to 129.
    const RectF box{0.5f, 0.5f, static_cast<float>(width) - 1.0f, static_cast<float>(height) - 1.0f};
    g.FillPath(gfx::SolidBrush(field), RoundedBox(box, 3.0f));
    g.DrawPath(gfx::Pen(rim, 1.0f), RoundedBox(box, 3.0f));
    // The arrow is placed from the right edge and the middle height, so one formula serves both
    // sizes. For 129 x 21 its point is at (122, 13).
    const float ax = static_cast<float>(width) - 7.0f;
    const float ay = static_cast<float>(height) / 2.0f;
    const PointF tip[] = {{ax - 3.5f, ay - 2.0f}, {ax + 3.5f, ay - 2.0f}, {ax, ay + 2.5f}};
    g.FillPath(gfx::SolidBrush(arrow), Polygon(tip, 3));
    return bitmap;
}

// Selected is the pressed look. Only it moves the symbol, and only Focused widens the rim.
enum class IconState { Normal, Selected, Focused, Disabled };
enum class Symbol { Bookcase, Card, Reader };

std::unique_ptr<gfx::Bitmap> DrawShelfIcon(Symbol symbol, IconState state)
{
    std::unique_ptr<gfx::Bitmap> bitmap = WhiteBitmap(77, 48);
    if (!bitmap)
        return nullptr;
    gfx::Graphics g(bitmap.get());
    g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    // Replaces the white from WhiteBitmap with a light grey, which stays visible outside the
    // plate's rounded corners.
    g.Clear(0xFFF2F2F2);
    const bool grey = state == IconState::Disabled;
    const float shift = state == IconState::Selected ? 1.0f : 0.0f;
    const ARGB plate = grey ? 0xFFDCDCDC : state == IconState::Selected ? 0xFFB9C8E2 : 0xFFE8EEF8;
    const ARGB rim = grey ? 0xFFB4B4B4 : state == IconState::Focused ? 0xFFF0962A : 0xFF7C8CAA;
    // The margin of 1.5 leaves room for the focused rim: two pixels wide, it reaches one pixel
    // outwards and still ends 0.5 inside the bitmap.
    const RectF box{1.5f, 1.5f, 74.0f, 45.0f};
    g.FillPath(gfx::SolidBrush(plate), RoundedBox(box, 6.0f));
    g.DrawPath(gfx::Pen(rim, state == IconState::Focused ? 2.0f : 1.0f), RoundedBox(box, 6.0f));
    const ARGB ink = grey ? 0xFFA0A0A0 : 0xFF3C4A66;
    const float cx = 38.5f;
    // Symbols are laid out around (cx, cy), so the shift moves the whole symbol while the plate
    // stays still.
    const float cy = 24.0f + shift;
    switch (symbol) {
    case Symbol::Bookcase: {
        g.DrawRectangle(gfx::Pen(ink, 1.5f), RectF{cx - 17, cy - 14, 34, 28});
        g.DrawLine(gfx::Pen(ink, 1.5f), PointF{cx - 17, cy}, PointF{cx + 17, cy});
        const ARGB spines[] = {grey ? 0xFFB8B8B8 : 0xFFD0573A, grey ? 0xFFC4C4C4 : 0xFF3A78C8,
                               grey ? 0xFFB0B0B0 : 0xFF4C9A52, grey ? 0xFFBCBCBC : 0xFFE0A030};
        // The upper books fill the left of their shelf and the lower ones the right, in reversed
        // colour order. The last lower book ends at cx + 16, just inside the frame at cx + 17.
        for (int i = 0; i < 4; ++i) {
            g.FillRectangle(gfx::SolidBrush(spines[i]), RectF{cx - 15 + i * 5.0f, cy - 12, 4, 11});
            g.FillRectangle(gfx::SolidBrush(spines[3 - i]), RectF{cx + 1 + i * 4.0f, cy + 2, 3, 11});
        }
        break;
    }
    case Symbol::Card: {
        const PointF outline[] = {
            {cx - 11, cy - 15}, {cx + 5, cy - 15}, {cx + 11, cy - 9}, {cx + 11, cy + 15}, {cx - 11, cy + 15}};
        g.FillPath(gfx::SolidBrush(grey ? 0xFFC8C8C8 : 0xFF4A5E86), Polygon(outline, 5));
        for (int i = 0; i < 4; ++i)
            g.FillRectangle(gfx::SolidBrush(grey ? 0xFFE0E0E0 : 0xFFF2C94C), RectF{cx - 8 + i * 4.5f, cy - 13, 3, 6});
        g.FillRectangle(gfx::SolidBrush(0xFFFFFFFF), RectF{cx - 7, cy, 14, 9});
        break;
    }
    case Symbol::Reader: {
        g.FillPath(gfx::SolidBrush(grey ? 0xFFC8C8C8 : 0xFF3C4A66), RoundedBox(RectF{cx - 13, cy - 16, 26, 32}, 3));
        g.FillRectangle(gfx::SolidBrush(0xFFFFFFFF), RectF{cx - 10, cy - 13, 20, 22});
        // The star is centred on the screen, not on the body: the screen runs from cy - 13 to cy +
        // 9, so its middle is cy - 2.
        g.FillPath(gfx::SolidBrush(grey ? 0xFFB4B4B4 : 0xFFF0962A), Star(cx, cy - 2, 8, 3.5f));
        break;
    }
    }
    return bitmap;
}

struct IconIds {
    Symbol symbol;
    UINT normal, selected, focused, disabled;
};

// The ids follow no common step: focused is one above disabled for the first two rows but one
// below it for Reader. They have to be listed, in the order of the struct's fields.
constexpr IconIds kShelfIcons[] = {
    {Symbol::Bookcase, 188, 191, 190, 189},
    {Symbol::Card, 156, 197, 196, 195},
    {Symbol::Reader, 154, 194, 192, 193},
};

} // namespace

// Null means either an unknown id or a bitmap that could not be made; the caller can't tell which.
std::unique_ptr<gfx::Bitmap> DrawShelfBitmap(UINT id)
{
    switch (id) {
    case 134:
        return DrawNeverRead(false);
    case 252:
        return DrawNeverRead(true);
    case 261:
        return DrawMemo();
    case 236:
        return DrawSelectorFace(129, 21, Face::Normal);
    case 240:
        return DrawSelectorFace(129, 21, Face::Hover);
    case 232:
        return DrawSelectorFace(77, 50, Face::Normal);
    case 239:
        return DrawSelectorFace(77, 50, Face::Hover);
    case 245:
        return DrawSelectorFace(77, 50, Face::Disabled);
    default:
        break;
    }
    // Reached only for ids the switch doesn't name. Id 196, for example, matches focused in the
    // Card row and gives that symbol with the orange rim.
    for (const IconIds& icon : kShelfIcons) {
        if (id == icon.normal)
            return DrawShelfIcon(icon.symbol, IconState::Normal);
        if (id == icon.selected)
            return DrawShelfIcon(icon.symbol, IconState::Selected);
        if (id == icon.focused)
            return DrawShelfIcon(icon.symbol, IconState::Focused);
        if (id == icon.disabled)
            return DrawShelfIcon(icon.symbol, IconState::Disabled);
    }
    return nullptr;
}
