// The reader's control bitmaps. Faces are filled pixel by pixel (gradients in rounded shapes);
// labels and symbols are drawn with the graphics layer in IPA Gothic. Each button has four looks
// that tell apart at a glance: normal (a light raised face), selected (a dark pressed face with a
// white label, one pixel down), focused (a brighter face in an orange rim) and disabled (a flat
// grey face with a faint label). Pixels outside a button's shape take the colour of the panel
// picture at the button's place, so that the corners blend into the panel.
#include "res/ControlBitmaps.h"

#include "platform/Resource.h"
#include "platform/graphics/Graphics.h"
#include "res/FacePainting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using gfx::ARGB;
using gfx::PointF;
using gfx::RectF;

using namespace facepaint;

// The one source of the colours for panel buttons, page buttons and the slider knob. Selected
// alone has a text shift of 1; the drawing code adds it to both x and y, so a pressed label moves
// right as well as down. Focused has a rim 2 wide, which makes the faces inset by rimWidth
// smaller.
Look LookOf(State state)
{
    switch (state) {
    case State::Normal:
        return Look{{236, 241, 248}, {176, 192, 214}, {44, 58, 84}, {26, 36, 58}, 1, 0};
    case State::Selected:
        return Look{{70, 92, 132}, {110, 136, 178}, {20, 28, 46}, {255, 255, 255}, 1, 1};
    case State::Focused:
        return Look{{255, 252, 240}, {214, 226, 244}, {240, 150, 40}, {26, 36, 58}, 2, 0};
    case State::Disabled:
        return Look{{128, 136, 150}, {120, 128, 142}, {98, 106, 120}, {164, 170, 182}, 1, 0};
    }
    // Reached only for a value that is none of the four states; the call ends at once because
    // Normal returns inside the switch.
    return LookOf(State::Normal);
}

// The panel picture's colour at a point of the panel.
Rgb PanelAt(int x, int y)
{
    // This calls back into the lookup that asked for the control, which is why that lookup holds a
    // recursive mutex. It goes no deeper, as 264 is drawn from the design table and not by this
    // file.
    const SBitmapResource* panel = FindBitmapResource(264);
    if (panel == nullptr)
        return Rgb{60, 72, 92};
    const BITMAPINFOHEADER& h = *panel->dib;
    // A point off the panel takes the colour of the nearest edge pixel instead of reading outside
    // the picture.
    x = std::clamp(x, 0, int(h.biWidth) - 1);
    y = std::clamp(y, 0, int(h.biHeight) - 1);
    // Rows are padded to a multiple of 4 bytes: the panel's 877 pixels take 2631 bytes, so the
    // stride is 2632. The DIB is stored bottom-up, so row y from the top is row biHeight - 1 - y
    // in memory, and its bytes run blue, green, red.
    const size_t stride = (size_t(h.biWidth) * 3 + 3) & ~size_t(3);
    const BYTE* row =
        reinterpret_cast<const BYTE*>(panel->dib) + sizeof(BITMAPINFOHEADER) + stride * size_t(h.biHeight - 1 - y);
    return Rgb{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
}

// Returns null if the bitmap can't be created, and the drawing functions pass that null on. The
// background is laid down first and opaque, so the smoothed edges drawn later blend with the panel
// colour.
std::unique_ptr<gfx::Bitmap> Canvas(int width, int height, const std::function<Rgb(int, int)>& background)
{
    auto bitmap = gfx::Bitmap::Create(width, height);
    if (!bitmap)
        return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, Opaque(background(x, y)));
    return bitmap;
}

// Text centred in the box, on one line.
void DrawLabel(gfx::Bitmap& bitmap, const std::u16string& text, float size, RectF box, Rgb colour)
{
    // Without the label font the picture is still made, only with no text on it.
    if (!LabelFamily())
        return;
    gfx::Graphics g(&bitmap);
    gfx::Font font(LabelFamily(), size, gfx::FontStyleRegular);
    gfx::StringFormat format = gfx::StringFormat::GenericTypographic();
    float width = 0, height = 0;
    // The first pass adds up the glyph widths and finds the tallest cell; the line can't be
    // centred until both are known.
    for (char16_t c : text) {
        RectF cell;
        g.MeasureGlyph(c, font, format, PointF{0, 0}, &cell);
        width += cell.width;
        height = std::max(height, cell.height);
    }
    float x = box.x + (box.width - width) / 2;
    const float y = box.y + (box.height - height) / 2;
    gfx::SolidBrush brush(Opaque(colour));
    for (char16_t c : text) {
        RectF cell;
        g.MeasureGlyph(c, font, format, PointF{x, y}, &cell);
        // Glyphs are drawn at whole pixels, but x itself stays unrounded, so the rounding errors
        // don't add up along the line.
        g.DrawGlyph(c, font, format, PointF{std::round(x), std::round(y)}, brush);
        x += cell.width;
    }
    bitmap.Flush();
}

// Takes the corners in order, without repeating the first: n points give n - 1 lines and
// CloseFigure adds the last edge.
void FillPolygon(gfx::Bitmap& bitmap, std::initializer_list<PointF> points, Rgb colour)
{
    gfx::Graphics g(&bitmap);
    g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    gfx::Path path;
    const PointF* p = points.begin();
    for (size_t i = 1; i < points.size(); ++i)
        path.AddLine(p[i - 1], p[i]);
    path.CloseFigure();
    gfx::SolidBrush brush(Opaque(colour));
    g.FillPath(brush, path);
}

// Draws an open line through the points: two give a single stroke, three a bent one such as an
// arrow's chevron.
void StrokeLines(gfx::Bitmap& bitmap, std::initializer_list<PointF> points, Rgb colour, float width)
{
    gfx::Graphics g(&bitmap);
    g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
    gfx::Pen pen(Opaque(colour), width);
    pen.SetLineJoin(gfx::LineJoin::Round);
    g.DrawLines(pen, points.begin(), int(points.size()));
}

void DrawMagnifier(gfx::Bitmap& bitmap, float cx, float cy, float r, Rgb colour, bool plus)
{
    {
        // The inner block ends this Graphics before StrokeLines opens its own on the same bitmap.
        gfx::Graphics g(&bitmap);
        g.SetSmoothingMode(gfx::SmoothingMode::HighQuality);
        gfx::Pen pen(Opaque(colour), 1.6f);
        g.DrawEllipse(pen, RectF{cx - r, cy - r, 2 * r, 2 * r});
    }
    // 0.72 of r on both axes is about 1.02 r from the centre, so the handle starts on the ring and
    // doesn't cross the glass. The level bar is drawn for both signs; plus adds the upright one.
    const float d = r * 0.72f;
    StrokeLines(bitmap, {PointF{cx + d, cy + d}, PointF{cx + 2.1f * r, cy + 2.1f * r}}, colour, 2.4f);
    const float m = r * 0.5f;
    StrokeLines(bitmap, {PointF{cx - m, cy}, PointF{cx + m, cy}}, colour, 1.4f);
    if (plus)
        StrokeLines(bitmap, {PointF{cx, cy - m}, PointF{cx, cy + m}}, colour, 1.4f);
}

// What a panel button shows.
enum class Symbol { Text, PrevLink, NextLink, ZoomIn, ZoomOut, Cross };

// One row serves four ids, one for each state. The place on the panel is used only to pick the
// background colours, so a button that moves on the panel needs its x and y changed here too, or
// its corners show the wrong shade.
struct PanelButton {
    UINT normal, selected, focused, disabled;
    int x, y, width, height;
    const char16_t* label;
    float size;
    Symbol symbol;
};

// The first four numbers follow the field order normal, selected, focused, disabled, and the ids
// are not ascending within a row: 266 is normal and 265 focused. A line break in a label splits it
// over two lines.
constexpr PanelButton kPanelButtons[] = {
    {266, 267, 265, 268, 831, 36, 37, 41, u"本を\n閉じる", 11, Symbol::Text},
    {269, 270, 272, 271, 17, 4, 87, 17, u"目次一覧", 12, Symbol::Text},
    {280, 277, 279, 278, 17, 23, 87, 17, u"文字検索", 12, Symbol::Text},
    {284, 281, 283, 282, 17, 42, 87, 17, u"しおり登録", 12, Symbol::Text},
    {276, 273, 275, 274, 17, 61, 87, 17, u"しおり一覧", 12, Symbol::Text},
    {288, 285, 287, 286, 394, 50, 50, 27, u"戻る", 14, Symbol::Text},
    {292, 294, 291, 290, 648, 8, 42, 22, u"", 0, Symbol::PrevLink},
    {386, 387, 385, 383, 642, 31, 55, 23, u"決定", 14, Symbol::Text},
    {298, 299, 296, 295, 648, 55, 42, 22, u"", 0, Symbol::NextLink},
    {303, 300, 302, 301, 717, 49, 96, 20, u"画面", 13, Symbol::Text},
    {311, 308, 310, 309, 718, 13, 54, 31, u"拡大", 13, Symbol::ZoomIn},
    {307, 304, 306, 305, 774, 13, 42, 31, u"縮小", 11, Symbol::ZoomOut},
    {396, 394, 398, 395, 859, 4, 12, 13, u"", 0, Symbol::Cross},
};

std::unique_ptr<gfx::Bitmap> DrawPanelButton(const PanelButton& b, State state)
{
    auto bitmap = Canvas(b.width, b.height, [&b](int x, int y) { return PanelAt(b.x + x, b.y + y); });
    if (!bitmap)
        return nullptr;
    const Look look = LookOf(state);
    // Only the 12 by 13 cross button has a side under 16 and gets the tighter corner.
    FillFace(*bitmap, 0, 0, b.width, b.height, std::min(b.width, b.height) < 16 ? 2.5 : 4.0, look);
    const float s = float(look.textShift);
    const float w = float(b.width), h = float(b.height);
    switch (b.symbol) {
    case Symbol::Text: {
        std::u16string text = b.label;
        size_t newline = text.find(u'\n');
        if (newline == std::u16string::npos) {
            DrawLabel(*bitmap, text, b.size, RectF{s, s, w, h}, look.text);
        } else {
            // The two lines get boxes of equal height: for the 41-pixel button they start at 3 and
            // 19.5 and are 18.5 high, plus the shift.
            DrawLabel(*bitmap, text.substr(0, newline), b.size, RectF{s, s + 3, w, h / 2 - 2}, look.text);
            DrawLabel(*bitmap, text.substr(newline + 1), b.size, RectF{s, s + h / 2 - 1, w, h / 2 - 2}, look.text);
        }
        break;
    }
    case Symbol::PrevLink:
    case Symbol::NextLink: {
        const float dir = b.symbol == Symbol::NextLink ? 1.0f : -1.0f;
        const float cx = w / 2 + s, cy = h / 2 + s;
        // Draws two chevrons, mirrored by dir. For the next link they run from -7 to -1 and from 2
        // to 8 around the centre.
        for (float offset : {-5.0f, 4.0f}) {
            float tip = cx + dir * (offset + 4);
            float back = cx + dir * (offset - 2);
            StrokeLines(*bitmap, {PointF{back, cy - 6}, PointF{tip, cy}, PointF{back, cy + 6}}, look.text, 2.2f);
        }
        break;
    }
    case Symbol::ZoomIn:
    case Symbol::ZoomOut: {
        const bool in = b.symbol == Symbol::ZoomIn;
        const float icon = in ? 16 : 11;
        DrawMagnifier(*bitmap, 3 + icon * 0.4f + s, h / 2 - 2 + s, icon * 0.3f, look.text, in);
        // The label gets what the icon leaves: zoom in has text from x = 18 in a box 34 wide, zoom
        // out from 17 in a box 23 wide.
        const float textLeft = in ? icon + 2 : icon + 6;
        DrawLabel(*bitmap, b.label, b.size, RectF{textLeft + s, s, w - textLeft - 2, h}, look.text);
        break;
    }
    case Symbol::Cross:
        StrokeLines(*bitmap, {PointF{3.5f + s, 3.5f + s}, PointF{8.5f + s, 8.5f + s}}, look.text, 1.5f);
        StrokeLines(*bitmap, {PointF{8.5f + s, 3.5f + s}, PointF{3.5f + s, 8.5f + s}}, look.text, 1.5f);
        break;
    }
    return bitmap;
}

// The previous/next page button: a caption plate over two halves, each a polygon with its arrow.
constexpr int kPageButtonX = 118, kPageButtonY = 4;

// One picture holds both halves, so a single value gives the state of both, and at most one of
// them is selected or focused.
enum class PageLook { Normal, RightSelected, LeftSelected, RightFocused, LeftFocused, Disabled };

std::unique_ptr<gfx::Bitmap> DrawPageButton(PageLook pageLook)
{
    auto bitmap = Canvas(82, 77, [](int x, int y) { return PanelAt(kPageButtonX + x, kPageButtonY + y); });
    if (!bitmap)
        return nullptr;
    const bool disabled = pageLook == PageLook::Disabled;
    // The caption plate follows only the disabled state; selection and focus show on the halves
    // alone.
    const Look plate = LookOf(disabled ? State::Disabled : State::Normal);
    FillFace(*bitmap, 2, 2, 74, 28, 5.0, plate);
    DrawLabel(*bitmap, u"ページ", 13, RectF{2, 2, 74, 28}, plate.text);

    auto halfState = [pageLook](bool right) {
        switch (pageLook) {
        case PageLook::RightSelected:
            return right ? State::Selected : State::Normal;
        case PageLook::LeftSelected:
            return right ? State::Normal : State::Selected;
        case PageLook::RightFocused:
            return right ? State::Focused : State::Normal;
        case PageLook::LeftFocused:
            return right ? State::Normal : State::Focused;
        case PageLook::Disabled:
            return State::Disabled;
        case PageLook::Normal:
            break;
        }
        return State::Normal;
    };
    for (bool right : {false, true}) {
        const Look look = LookOf(halfState(right));
        // Mirrors the left half's outline with 77 - x. The right half's inner edge falls at 38 and
        // the left's at 39, so the right half, drawn second, covers the strip they share.
        auto at = [right](float x, float y) { return PointF{right ? 77 - x : x, y}; };
        // The rim, then the face inset by the rim's width, so that the halves meet at x = 39.
        FillPolygon(*bitmap, {at(0, 33), at(39, 33), at(39, 68), at(9, 74)}, look.rim);
        const float r = float(look.rimWidth) + 0.5f;
        FillPolygon(*bitmap,
                    {at(r + 0.6f, 33 + r), at(39 - r, 33 + r), at(39 - r, 68 - r * 1.2f), at(9.5f, 74 - r * 1.8f)},
                    look.bottom);
        // Paints the upper part of the face over the bottom colour, which leaves two tones split
        // at y = 50. r + 3.9 keeps its lower corner near the slanted side: with a 1-pixel rim it
        // is 5.4, where that side passes at about 5.2.
        FillPolygon(*bitmap, {at(r + 0.6f, 33 + r), at(39 - r, 33 + r), at(39 - r, 50), at(r + 3.9f, 50)}, look.top);
        const float s = float(look.textShift);
        // The arrow is not passed through at(), because mirroring would turn the pressed shift to
        // the left on the right half. Its right-hand values are worked out instead: 77 - 13 = 64
        // and 77 - 30 = 47.
        const float tipX = right ? 64 + s : 13 + s;
        const float baseX = right ? 47 + s : 30 + s;
        const float cy = 51 + s;
        FillPolygon(*bitmap, {PointF{baseX, cy - 9}, PointF{tipX, cy}, PointF{baseX, cy + 9}}, look.text);
    }
    return bitmap;
}

// The slider lies at (215, 8) on the panel; its knob runs in the rows above the band.
constexpr int kSliderX = 215, kSliderY = 8;

std::unique_ptr<gfx::Bitmap> DrawSliderTrack()
{
    auto bitmap = Canvas(408, 35, [](int x, int y) { return PanelAt(kSliderX + x, kSliderY + y); });
    if (!bitmap)
        return nullptr;
    // The groove around the band (rows 25 to 31) that the fill covers from the start to the knob.
    const Look groove{{24, 30, 44}, {40, 48, 66}, {16, 20, 30}, {0, 0, 0}, 1, 0};
    // The face covers rows 24 to 32; its 1-pixel rim takes the first and last, leaving the seven
    // rows that DrawSliderFill's picture is high.
    FillFace(*bitmap, 12, 24, 384, 9, 3.0, groove);
    // Eleven ticks, 38 pixels apart from x = 14 to 394, stand in the two rows under the groove.
    // The brighter ones are the ends and the middle, at 14, 204 and 394.
    for (int i = 0; i <= 10; ++i) {
        int x = 14 + i * 38;
        for (int y = 33; y < 35; ++y)
            bitmap->SetPixel(x, y, Opaque(i % 5 == 0 ? Rgb{220, 226, 236} : Rgb{150, 160, 178}));
    }
    return bitmap;
}

// One column is enough, as the colour changes only from row to row. Every pixel is set here, so no
// panel background is needed.
std::unique_ptr<gfx::Bitmap> DrawSliderFill()
{
    auto bitmap = gfx::Bitmap::Create(1, 7);
    if (!bitmap)
        return nullptr;
    const Rgb rows[7] = {{255, 224, 150}, {255, 204, 110}, {250, 184, 80}, {244, 166, 56},
                         {236, 148, 40},  {222, 130, 30},  {200, 110, 24}};
    for (int y = 0; y < 7; ++y)
        bitmap->SetPixel(0, y, Opaque(rows[y]));
    return bitmap;
}

// The knob: a plate with a point down to the band; its centre column is x = 15.
std::unique_ptr<gfx::Bitmap> DrawSliderKnob(State state)
{
    // The knob moves, so its background can't match one place. A fixed column does for all of them
    // because the panel's gradient changes only with y.
    auto bitmap = Canvas(29, 23, [](int, int y) { return PanelAt(kSliderX + 20, kSliderY + y); });
    if (!bitmap)
        return nullptr;
    const Look look = LookOf(state);
    FillPolygon(*bitmap, {PointF{3, 0.5f}, PointF{27, 0.5f}, PointF{27, 14}, PointF{15, 22.5f}, PointF{3, 14}},
                look.rim);
    // The face is inset by the rim width, but the point is raised by 1.8 times as much, since its
    // slanted sides would otherwise leave the rim too thin there.
    const float r = float(look.rimWidth);
    FillPolygon(*bitmap,
                {PointF{3 + r, 0.5f + r}, PointF{27 - r, 0.5f + r}, PointF{27 - r, 14 - r * 0.4f},
                 PointF{15, 22.5f - r * 1.8f}, PointF{3 + r, 14 - r * 0.4f}},
                look.bottom);
    FillPolygon(*bitmap, {PointF{3 + r, 0.5f + r}, PointF{27 - r, 0.5f + r}, PointF{27 - r, 7}, PointF{3 + r, 7}},
                look.top);
    // Three grip lines, placed evenly around the centre column.
    for (int x : {11, 15, 19})
        StrokeLines(*bitmap, {PointF{float(x), 4}, PointF{float(x), 11}}, look.text, 1.0f);
    return bitmap;
}

// The zoom-level pop-up: a plate that fills the rounded window region (3, 2)-(150, 236), the
// mode's caption, a meter lit to the level and the percentage.
std::unique_ptr<gfx::Bitmap> DrawZoomLevel(bool zoomMode, int level, int percent)
{
    const Rgb page{255, 255, 255};
    auto bitmap = Canvas(152, 238, [page](int, int) { return page; });
    if (!bitmap)
        return nullptr;
    const Look plate{{46, 58, 86}, {22, 28, 46}, {150, 170, 206}, {255, 255, 255}, 2, 0};
    FillFace(*bitmap, 3, 2, 147, 234, 6.0, plate);
    const Rgb lit = zoomMode ? Rgb{255, 176, 80} : Rgb{120, 206, 255};
    const Rgb unlit{70, 82, 108};
    DrawLabel(*bitmap, zoomMode ? u"部分拡大" : u"表示倍率", 17, RectF{3, 12, 147, 26}, lit);
    // Bars go from the bottom up and widen by 14: bar 0 is 40 wide at y = 150, bar 4 is 96 wide at
    // y = 62. A step of 22 with bars 16 high leaves gaps of 6.
    for (int i = 0; i < 5; ++i) {
        const int width = 40 + i * 14;
        const int top = 150 - i * 22;
        // The comparison includes the level itself, so level 0 lights one bar and level 4 all
        // five.
        const Look bar{i <= level ? lit : unlit,
                       i <= level ? Mix(lit, Rgb{0, 0, 0}, 0.2) : unlit,
                       Mix(i <= level ? lit : unlit, Rgb{0, 0, 0}, 0.35),
                       {0, 0, 0},
                       1,
                       0};
        FillFace(*bitmap, 76 - width / 2, top, width, 16, 3.0, bar);
    }
    DrawLabel(
        *bitmap,
        std::u16string(u"") +
            [percent] {
                // Decimal digits are plain ASCII, so copying them char by char into UTF-16 is
                // correct; 125 becomes "125%".
                std::string digits = std::to_string(percent);
                return std::u16string(digits.begin(), digits.end());
            }() +
            u"%",
        38, RectF{3, 176, 147, 50}, Rgb{255, 255, 255});
    return bitmap;
}

// The wait signs: a key to press (a wait that a key ends) or an hourglass (a timed wait).
std::unique_ptr<gfx::Bitmap> DrawWaitSign(bool timed)
{
    auto bitmap = Canvas(50, 49, [](int, int) { return Rgb{255, 255, 255}; });
    if (!bitmap)
        return nullptr;
    const Look plate{{46, 58, 86}, {22, 28, 46}, {150, 170, 206}, {255, 255, 255}, 1, 0};
    FillFace(*bitmap, 1, 1, 48, 47, 9.0, plate);
    const Rgb sign{255, 196, 100};
    if (timed) {
        // The two triangles share the point (25, 25), the neck of the glass; the strokes after
        // them are its caps.
        FillPolygon(*bitmap, {PointF{15, 11}, PointF{35, 11}, PointF{25, 25}}, sign);
        FillPolygon(*bitmap, {PointF{25, 25}, PointF{35, 38}, PointF{15, 38}}, sign);
        StrokeLines(*bitmap, {PointF{13, 10}, PointF{37, 10}}, Rgb{230, 236, 246}, 2.0f);
        StrokeLines(*bitmap, {PointF{13, 39}, PointF{37, 39}}, Rgb{230, 236, 246}, 2.0f);
    } else {
        const Look key{{250, 250, 252}, {196, 206, 222}, {120, 134, 160}, {26, 36, 58}, 1, 0};
        FillFace(*bitmap, 10, 10, 30, 29, 5.0, key);
        // The stroke goes down and then left, ending at x = 18 inside the arrowhead that spans 15
        // to 21, so no gap shows between them.
        StrokeLines(*bitmap, {PointF{31, 16}, PointF{31, 27}, PointF{18, 27}}, key.text, 2.2f);
        FillPolygon(*bitmap, {PointF{15, 27}, PointF{21, 22}, PointF{21, 32}}, key.text);
    }
    return bitmap;
}

// level must lie between 0 and 4 to match the five bars. percent is only printed and does not set
// the bars, so the two have to be kept in step by hand.
struct ZoomLevel {
    UINT id;
    bool zoomMode;
    int level;
    int percent;
};

// Each level adds 25 percent, from 100 without zoomMode and from 150 with it. The top level has
// the lowest id of its group, 337 or 345.
constexpr ZoomLevel kZoomLevels[] = {
    {338, false, 0, 100}, {339, false, 1, 125}, {340, false, 2, 150}, {341, false, 3, 175}, {337, false, 4, 200},
    {346, true, 0, 150},  {347, true, 1, 175},  {348, true, 2, 200},  {349, true, 3, 225},  {345, true, 4, 250},
};

} // namespace

// Draws the picture anew on each call and keeps nothing; FindBitmapResource stores the result.
// Null means either an id not drawn here or a bitmap that could not be created, and in both cases
// the caller goes on to the shelf drawings.
std::unique_ptr<gfx::Bitmap> DrawControlBitmap(UINT id)
{
    for (const PanelButton& b : kPanelButtons) {
        if (id == b.normal)
            return DrawPanelButton(b, State::Normal);
        if (id == b.selected)
            return DrawPanelButton(b, State::Selected);
        if (id == b.focused)
            return DrawPanelButton(b, State::Focused);
        if (id == b.disabled)
            return DrawPanelButton(b, State::Disabled);
    }
    for (const ZoomLevel& z : kZoomLevels)
        if (id == z.id)
            return DrawZoomLevel(z.zoomMode, z.level, z.percent);
    // These ids don't follow the order of PageLook or State, so each is matched by hand: 315 is
    // the right half selected, 318 the left.
    switch (id) {
    case 319:
        return DrawPageButton(PageLook::Normal);
    case 315:
        return DrawPageButton(PageLook::RightSelected);
    case 318:
        return DrawPageButton(PageLook::LeftSelected);
    case 320:
        return DrawPageButton(PageLook::RightFocused);
    case 317:
        return DrawPageButton(PageLook::LeftFocused);
    case 316:
        return DrawPageButton(PageLook::Disabled);
    case 322:
        return DrawSliderTrack();
    case 324:
        return DrawSliderFill();
    // The knob has three pictures and none for Selected, which is why DrawSliderKnob makes no use
    // of the text shift.
    case 326:
        return DrawSliderKnob(State::Normal);
    case 321:
        return DrawSliderKnob(State::Focused);
    case 325:
        return DrawSliderKnob(State::Disabled);
    case 336:
        return DrawWaitSign(false);
    case 392:
        return DrawWaitSign(true);
    default:
        return nullptr;
    }
}
