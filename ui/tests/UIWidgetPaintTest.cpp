// The widget painter against hand-computed pixels: buttons normal and pressed, arrows in the four
// directions, a button too small for an arrow.
#include "ui/UIWidgetPaint.h"
#include "platform/window/Gdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Paints into small memory bitmaps and turns the pixels into rows of letters, so that whole
// pictures can be compared as text. Canvas owns the bitmap and its device context, and each test
// lends that context to a CDC for the painter and detaches it before reading. Every canvas starts
// in one marker colour, which makes pixels the painter left alone as visible as those it drew.
constexpr COLORREF kUntouched = 0x123456;

// A memory context over a bitmap of the size, filled with a colour the painter never uses.
class Canvas {
public:
    Canvas(int width, int height) : m_width(width), m_height(height)
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(nullptr, width, height);
        // The previous bitmap is remembered because the destructor has to put it back.
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(kUntouched);
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        // The order matters: a bitmap still selected into a device context cannot be deleted
        // properly, so it is deselected first, and the context goes last.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC dc() const { return m_dc; }
    // The picture as letters: B background of a bar, E face, S frame and shadow (one grey), A
    // arrow, . untouched.
    std::vector<std::string> Letters() const
    {
        // Rows run from top to bottom, so a pixel is found as rows[y][x], with y first.
        std::vector<std::string> rows;
        for (int y = 0; y < m_height; ++y) {
            std::string row;
            for (int x = 0; x < m_width; ++x) {
                // GetPixel returns a COLORREF, with blue in the high byte and red in the low one.
                // The arrow colour 0x797171 is therefore red 0x71, green 0x71 and blue 0x79; the
                // greys read the same either way.
                switch (GetPixel(m_dc, x, y)) {
                case 0xCACACA:
                    row += 'B';
                    break;
                case 0xE5E5E5:
                    row += 'E';
                    break;
                case 0xB8B8B8:
                    row += 'S';
                    break;
                case 0x797171:
                    row += 'A';
                    break;
                case kUntouched:
                    row += '.';
                    break;
                // A colour outside the known set becomes a letter that no expected picture
                // contains, so it fails the comparison instead of passing as a neighbour.
                default:
                    row += '?';
                }
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

TEST(UIWidgetPaintTest, SchemeZeroColours)
{
    const UIWidgetPaint& paint = UIWidgetPaint::Instance();
    EXPECT_EQ(paint.Colour(UIWidgetPaint::kBackground), 0xCACACAu);
    EXPECT_EQ(paint.Colour(UIWidgetPaint::kFace), 0xE5E5E5u);
    EXPECT_EQ(paint.Colour(UIWidgetPaint::kShadow), 0xB8B8B8u);
    EXPECT_EQ(paint.Colour(UIWidgetPaint::kArrow), 0x797171u);
    EXPECT_EQ(sizeof(UIWidgetPaint::kSchemes[0]), 64u);
    Canvas canvas(5, 3);
    CDC dc(canvas.dc());
    // Right and bottom are exclusive: columns 1 to 3 of row 1 are filled, and a one-pixel border
    // stays untouched.
    paint.FillBackground(&dc, RECT{1, 1, 4, 2});
    // A CDC deletes the context it still holds when it is destroyed. Detaching leaves the handle
    // to Canvas, which reads pixels from it and releases it later.
    dc.Detach();
    EXPECT_EQ(canvas.Letters(), (std::vector<std::string>{".....", ".BBB.", "....."}));
}

TEST(UIWidgetPaintTest, ButtonWithDownArrowNormalAndPressed)
{
    // A 17 x 17 button: inner 14 x 14, d 8, half 4; five lines from 9 pixels down to 1, starting
    // 2 pixels into the 8-pixel box at (4, 4), or (5, 5) when pressed.
    const std::vector<std::string> normal = {
        "SSSSSSSSSSSSSSSSS", //
        "SEEEEEEEEEEEEEEES", //
        "SEEEEEEEEEEEEEEES", //
        "SEEEEEEEEEEEEEEES", //
        "SEEEEEEEEEEEEEEES", //
        "SEEEEEEEEEEEEEEES", //
        "SEEEAAAAAAAAAEEES", //
        "SEEEEAAAAAAAEEEES", //
        "SEEEEEAAAAAEEEEES", //
        "SEEEEEEAAAEEEEEES", //
        "SEEEEEEEAEEEEEEES", //
        "SEEEEEEEEEEEEEEES", //
        "SEEEEEEEEEEEEEEES", //
        "SEEEEEEEEEEEEEEES", //
        "SEEEEEEEEEEEEEEES", //
        "SEEEEEEEEEEEEEEES", //
        "SSSSSSSSSSSSSSSSS", //
    };
    // When pressed, the frame remains only at the top and left, the last column and row are not
    // painted, and the arrow moves one pixel right and down. Its widest line goes from columns 4
    // to 12 of row 6 to columns 5 to 13 of row 7.
    const std::vector<std::string> pressed = {
        "SSSSSSSSSSSSSSSS.", //
        "SEEEEEEEEEEEEEEE.", //
        "SEEEEEEEEEEEEEEE.", //
        "SEEEEEEEEEEEEEEE.", //
        "SEEEEEEEEEEEEEEE.", //
        "SEEEEEEEEEEEEEEE.", //
        "SEEEEEEEEEEEEEEE.", //
        "SEEEEAAAAAAAAAEE.", //
        "SEEEEEAAAAAAAEEE.", //
        "SEEEEEEAAAAAEEEE.", //
        "SEEEEEEEAAAEEEEE.", //
        "SEEEEEEEEAEEEEEE.", //
        "SEEEEEEEEEEEEEEE.", //
        "SEEEEEEEEEEEEEEE.", //
        "SEEEEEEEEEEEEEEE.", //
        "SEEEEEEEEEEEEEEE.", //
        ".................", //
    };
    const UIWidgetPaint& paint = UIWidgetPaint::Instance();
    for (BOOL down : {FALSE, TRUE}) {
        // A new canvas for each state is needed: the right and bottom frame of the normal button
        // would otherwise show through where the pressed one paints nothing.
        Canvas canvas(17, 17);
        CDC dc(canvas.dc());
        // The button fills its whole face, so the arrow has to be drawn after it.
        paint.DrawButton(&dc, RECT{0, 0, 17, 17}, down);
        paint.DrawArrow(&dc, RECT{0, 0, 17, 17}, UIWidgetPaint::kDown, down);
        dc.Detach();
        EXPECT_EQ(canvas.Letters(), down ? pressed : normal);
    }
}

TEST(UIWidgetPaintTest, ArrowsPointTheirWay)
{
    // The arrow's five lines on a 17 x 17 button: line i at 6 + i (7 + i pressed) along the axis,
    // its span across it.
    struct Case {
        int direction;
        BOOL pressed;
        bool vertical; // lines are rows
        // Lines are numbered from top to bottom or from left to right, not from tip to base. Up
        // and left therefore start with the single pixel, down and right with the nine-pixel line.
        std::vector<std::pair<int, int>> spans; // first and last pixel of lines 0 to 4
    } cases[] = {
        {UIWidgetPaint::kUp, FALSE, true, {{8, 8}, {7, 9}, {6, 10}, {5, 11}, {4, 12}}},
        {UIWidgetPaint::kUp, TRUE, true, {{9, 9}, {8, 10}, {7, 11}, {6, 12}, {5, 13}}},
        {UIWidgetPaint::kDown, FALSE, true, {{4, 12}, {5, 11}, {6, 10}, {7, 9}, {8, 8}}},
        {UIWidgetPaint::kLeft, FALSE, false, {{8, 8}, {7, 9}, {6, 10}, {5, 11}, {4, 12}}},
        {UIWidgetPaint::kRight, FALSE, false, {{4, 12}, {5, 11}, {6, 10}, {7, 9}, {8, 8}}},
        {UIWidgetPaint::kRight, TRUE, false, {{5, 13}, {6, 12}, {7, 11}, {8, 10}, {9, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << (c.pressed ? " pressed" : ""));
        Canvas canvas(17, 17);
        CDC dc(canvas.dc());
        UIWidgetPaint::Instance().DrawArrow(&dc, RECT{0, 0, 17, 17}, c.direction, c.pressed);
        dc.Detach();
        std::vector<std::string> letters = canvas.Letters();
        const int first = c.pressed ? 7 : 6;
        int arrowPixels = 0;
        for (const std::string& row : letters)
            arrowPixels += static_cast<int>(std::count(row.begin(), row.end(), 'A'));
        // The five spans hold 25 pixels in all. With the total fixed here and each span pixel
        // checked below, no arrow pixel can lie outside the spans.
        EXPECT_EQ(arrowPixels, 9 + 7 + 5 + 3 + 1);
        for (int i = 0; i < 5; ++i) {
            auto [from, to] = c.spans[static_cast<size_t>(i)];
            for (int across = from; across <= to; ++across) {
                int x = c.vertical ? across : first + i;
                int y = c.vertical ? first + i : across;
                EXPECT_EQ(letters[static_cast<size_t>(y)][static_cast<size_t>(x)], 'A') << x << "," << y;
            }
        }
    }
}

TEST(UIWidgetPaintTest, SmallButtonHasNoArrow)
{
    Canvas canvas(4, 4);
    CDC dc(canvas.dc());
    const UIWidgetPaint& paint = UIWidgetPaint::Instance();
    paint.DrawButton(&dc, RECT{0, 0, 4, 4}, FALSE);
    paint.DrawArrow(&dc, RECT{0, 0, 4, 4}, UIWidgetPaint::kDown, FALSE);
    dc.Detach();
    // The frame leaves a face of 2 by 2 pixels, and the arrow call adds nothing to it.
    EXPECT_EQ(canvas.Letters(), (std::vector<std::string>{"SSSS", "SEES", "SEES", "SSSS"}));
    // The pressed face loses one pixel at the left and top and none at the right or bottom, giving
    // 3 by 3 pixels here.
    RECT face = paint.GetFaceRect(RECT{0, 0, 4, 4}, TRUE);
    EXPECT_EQ(face.left, 1);
    EXPECT_EQ(face.top, 1);
    EXPECT_EQ(face.right, 4);
    EXPECT_EQ(face.bottom, 4);
}

} // namespace
