// GDI over the graphics layer: colour order, rectangles with pens and brushes, the button and
// arrow of the program's scroll bars pixel by pixel, blits that clip to both bitmaps, stretching,
// DIB sections and region arithmetic.
#include "platform/window/Gdi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/DC.h"
#include "platform/window/Rect.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A memory context with a compatible bitmap of the given size, filled with a colour.
class MemoryDC {
public:
    // The bitmap that was selected before is kept in m_old for the destructor. The fill makes the
    // starting pixels known, white unless another colour is given.
    MemoryDC(int width, int height, COLORREF fill = 0xFFFFFF) : m_width(width), m_height(height)
    {
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap.CreateCompatibleBitmap(&m_dc, width, height);
        m_old = m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(RECT{0, 0, width, height}, fill);
    }
    // The old bitmap goes back first, because a bitmap that is still selected cannot be deleted.
    // The members are then destroyed in reverse order, m_bitmap before m_dc.
    ~MemoryDC() { m_dc.SelectObject(m_old); }
    CDC* operator->() { return &m_dc; }
    CDC* dc() { return &m_dc; }

    // The pixels as text, one character per pixel by the legend; '?' for a colour not in it.
    std::vector<std::string> Rows(const std::map<COLORREF, char>& legend)
    {
        std::vector<std::string> rows;
        for (int y = 0; y < m_height; ++y) {
            std::string row;
            for (int x = 0; x < m_width; ++x) {
                auto it = legend.find(m_dc.GetPixel(x, y));
                row += it != legend.end() ? it->second : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

private:
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old;
    int m_width, m_height;
};

TEST(GdiTest, ColorRefIsRedInTheLowByte)
{
    EXPECT_EQ(RGB(0x11, 0x22, 0x33), 0x332211u);
    EXPECT_EQ(GetRValue(0x332211), 0x11);
    EXPECT_EQ(GetBValue(0x332211), 0x33);
    MemoryDC m(2, 1);
    m->SetPixel(0, 0, RGB(255, 0, 0));
    EXPECT_EQ(m->GetPixel(0, 0), RGB(255, 0, 0));
    // The same red is 0x0000FF as a COLORREF and 0xFFFF0000 as an ARGB, where red is the third
    // byte and alpha the top one. Reading through the graphics bitmap proves the conversion, which
    // a GDI round trip alone could not.
    gfx::ARGB seen = 0;
    m->GetBitmap()->GetPixel(0, 0, &seen);
    EXPECT_EQ(seen, 0xFFFF0000u);

    BITMAPINFO info{};
    // Two pixels of 32 bits make a row of 8 bytes, the size of the buffer below. The single row
    // makes the row order irrelevant.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    BYTE bits[8] = {};
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(m->GetSafeHdc(), OBJ_BITMAP));
    ASSERT_EQ(GetDIBits(m->GetSafeHdc(), bitmap, 0, 1, bits, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(bits[0], 0); // blue, green, red, reserved
    EXPECT_EQ(bits[2], 255);
    // The reserved byte comes out as 0, although the graphics layer reports an alpha of 255 for
    // the same pixel.
    EXPECT_EQ(bits[3], 0);
}

TEST(GdiTest, RectangleOutlinesInsideTheBoxWithRightAndBottomOutside)
{
    struct Case {
        const char* name;
        bool pen;
        bool brush;
        std::vector<std::string> rows;
    } cases[] = {
        {"pen and brush", true, true, {"......", ".####.", ".#oo#.", ".####.", "......"}},
        {"pen, null brush", true, false, {"......", ".####.", ".#..#.", ".####.", "......"}},
        {"null pen, brush", false, true, {"......", ".ooo..", ".ooo..", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDC m(6, 5);
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        CBrush brush(RGB(255, 0, 0));
        // One of each pair of variables is set and the other stays null, because stock objects
        // come back as CGdiObject. The code after the drawing uses that to find which old handle
        // to restore.
        CPen* oldPen = c.pen ? m->SelectObject(&pen) : nullptr;
        CGdiObject* stockPen = c.pen ? nullptr : m->SelectStockObject(NULL_PEN);
        CBrush* oldBrush = c.brush ? m->SelectObject(&brush) : nullptr;
        CGdiObject* stockBrush = c.brush ? nullptr : m->SelectStockObject(NULL_BRUSH);
        // Right and bottom are excluded, so the pen covers columns 1 to 4 and rows 1 to 3. With a
        // null pen the fill loses one more column and row, leaving columns 1 to 3 and rows 1 to 2.
        m->Rectangle(1, 1, 5, 4);
        EXPECT_EQ(m.Rows({{0xFFFFFF, '.'}, {0, '#'}, {RGB(255, 0, 0), 'o'}}), c.rows);
        ::SelectObject(m->GetSafeHdc(), oldPen != nullptr ? oldPen->GetSafeHandle() : stockPen->GetSafeHandle());
        ::SelectObject(m->GetSafeHdc(), oldBrush != nullptr ? oldBrush->GetSafeHandle() : stockBrush->GetSafeHandle());
    }
}

TEST(GdiTest, RoundRectCutsItsCornersAndKeepsItsEdges)
{
    MemoryDC m(9, 7);
    CPen pen(PS_SOLID, 1, 0);
    CBrush brush(RGB(255, 0, 0));
    m->SelectObject(&pen);
    m->SelectObject(&brush);
    CRect box(0, 0, 9, 7);
    // The corner ellipse of 4 x 4 has a radius of 2, which at this size removes a single pixel
    // from each corner.
    m->RoundRect(&box, CPoint(4, 4));
    std::vector<std::string> expected = {
        ".#######.", "#ooooooo#", "#ooooooo#", "#ooooooo#", "#ooooooo#", "#ooooooo#", ".#######.",
    };
    EXPECT_EQ(m.Rows({{0xFFFFFF, '.'}, {0, '#'}, {RGB(255, 0, 0), 'o'}}), expected);
}

// The scroll bar's button and arrow as the program paints them: its colours, its GDI calls.
constexpr COLORREF kBar = 0xCACACA, kFace = 0xE5E5E5, kFrame = 0xB8B8B8, kArrow = 0x797171;

// Paints from the outside in, each step covering part of the last. For a 17 x 17 button the normal
// state first fills pixels 0 to 16, then outlines 0 to 15, and the face covers 1 to 15, leaving a
// full frame. The pressed state skips the first fill, so the last column and row keep the
// background.
void DrawButton(CDC* dc, const CRect& r, bool pressed)
{
    if (!pressed) {
        CPen pen(PS_SOLID, 1, kFrame);
        CBrush brush(kFrame);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->Rectangle(r.left, r.top, r.right, r.bottom);
        // The old objects are selected again before the local pen and brush are destroyed, so the
        // context is not left holding deleted ones.
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
        dc->SetPixel(r.right - 1, r.top, kFrame);
        dc->SetPixel(r.left, r.bottom - 1, kFrame);
    }
    {
        CPen pen(PS_SOLID, 1, kFrame);
        CPen* oldPen = dc->SelectObject(&pen);
        // The old brush comes back as a CGdiObject, which is why it is restored by handle through
        // the global function below.
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(r.left, r.top, r.right - 1, r.bottom - 1);
        ::SelectObject(dc->GetSafeHdc(), oldBrush->GetSafeHandle());
        dc->SelectObject(oldPen);
        dc->SetPixel(r.left, r.top, kFrame);
    }
    CPen pen(PS_SOLID, 1, kFace);
    CBrush brush(kFace);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    // The pen has the face colour too, so the outline and the inside make one solid area. It also
    // covers the right and bottom lines of the outline drawn above, which is why a pressed button
    // shows a frame only at its top and left.
    dc->Rectangle(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

// Draws a triangle of single pixels, widening by two in each row. For the 17 x 17 button the face
// shrinks to 14 x 14 at (1, 1), d is 14 * 6 / 10 = 8 and x0 and y0 are 4. The tip lands at (8, 6)
// and the last row, at y = 10, is 9 pixels wide.
void DrawUpArrow(CDC* dc, const CRect& r, bool pressed)
{
    CRect face(r.left, r.top, r.right - 1, r.bottom - 1);
    // The pressed arrow moves right and down by one: its tip is at (9, 7) instead of (8, 6).
    if (pressed)
        face.OffsetRect(1, 1);
    face.DeflateRect(1, 1);
    int d = std::min(face.Width() * 6 / 10, face.Height() * 6 / 10);
    // An even d gives a whole half, so each row has 2 * i + 1 pixels and is symmetric about x0 +
    // half.
    d -= d % 2;
    // A 4 x 4 button leaves a 1 x 1 face, whose 6 / 10 is 0. Without this return the loop would
    // still draw one pixel, as it runs for i = 0.
    if (d < 1)
        return;
    const int half = d / 2, x0 = face.left + (face.Width() - d) / 2, y0 = face.top + (face.Height() - d) / 2;
    for (int i = 0; i <= half; ++i)
        for (int x = x0 + half - i; x <= x0 + half + i; ++x)
            dc->SetPixel(x, y0 + d / 4 + i, kArrow);
}

TEST(GdiTest, ScrollBarButtonAndArrowMatchTheirPixels)
{
    const std::string edge = "#################", body = "#...............#";
    // The trailing space is the column the pressed button leaves in the bar's colour.
    const std::string pressedTop = "################ ", pressedBody = "#............... ";
    struct Case {
        bool pressed;
        std::vector<std::string> rows;
    } cases[] = {
        {false,
         {edge, body, body, body, body, body, "#.......a.......#", "#......aaa......#", "#.....aaaaa.....#",
          "#....aaaaaaa....#", "#...aaaaaaaaa...#", body, body, body, body, body, edge}},
        {true,
         {pressedTop, pressedBody, pressedBody, pressedBody, pressedBody, pressedBody, pressedBody, "#........a...... ",
          "#.......aaa..... ", "#......aaaaa.... ", "#.....aaaaaaa... ", "#....aaaaaaaaa.. ", pressedBody, pressedBody,
          pressedBody, pressedBody, "                 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed ? "pressed" : "normal");
        MemoryDC m(17, 17, kBar);
        DrawButton(m.dc(), CRect(0, 0, 17, 17), c.pressed);
        DrawUpArrow(m.dc(), CRect(0, 0, 17, 17), c.pressed);
        EXPECT_EQ(m.Rows({{kBar, ' '}, {kFace, '.'}, {kFrame, '#'}, {kArrow, 'a'}}), c.rows);
    }
    MemoryDC tiny(4, 4, kBar);
    DrawUpArrow(tiny.dc(), CRect(0, 0, 4, 4), false);
    EXPECT_EQ(tiny.Rows({{kBar, ' '}}), std::vector<std::string>(4, "    "));
}

TEST(GdiTest, BlitsAndPixelsClipToBothBitmaps)
{
    MemoryDC source(4, 3, RGB(255, 0, 0));
    MemoryDC dest(5, 4);
    // Source origin at (2, 1): only its 2 x 2 lower right corner exists; the destination ends at x = 5.
    EXPECT_TRUE(dest->BitBlt(3, 1, 4, 4, source.dc(), 2, 1, SRCCOPY));
    std::vector<std::string> expected = {".....", "...oo", "...oo", "....."};
    EXPECT_EQ(dest.Rows({{0xFFFFFF, '.'}, {RGB(255, 0, 0), 'o'}}), expected);
    // Source and destination differ by 50, so the destination's columns 0 to 4 would need source
    // columns 50 to 54. Nothing overlaps, yet the call counts as a success.
    EXPECT_TRUE(dest->BitBlt(-100, -100, 1000, 1000, source.dc(), -50, -50, SRCCOPY));
    // x = 5 is the first column past the right edge and y = 4, below, the first row past the
    // bottom. Both are refused just like a negative coordinate.
    EXPECT_EQ(dest->SetPixel(5, 0, 0), CLR_INVALID);
    EXPECT_EQ(dest->SetPixel(-1, 0, 0), CLR_INVALID);
    EXPECT_EQ(dest->GetPixel(0, 4), CLR_INVALID);
}

TEST(GdiTest, ANewBitmapIsBlackWhereItsFirstDrawingLeavesIt)
{
    // A large bitmap takes over the pixels of the last one deleted; they never show through.
    constexpr int kSide = 300;
    constexpr COLORREF kRed = RGB(255, 0, 0);
    MemoryDC red(10, 10, kRed);
    // The brush is handed to FillRect without being selected, so it can be deleted right
    // afterwards.
    auto fillRed = [](HDC dc, RECT r) {
        HBRUSH brush = CreateSolidBrush(kRed);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    struct Case {
        const char* what;
        std::function<void(HDC)> draw;
    };
    const Case cases[] = {
        {"read only", [](HDC) {}},
        {"a corner filled",
         [&](HDC dc) {
             fillRed(dc, RECT{0, 0, 10, 10});
         }},
        {"all filled through a clip",
         [&](HDC dc) {
             HRGN clip = CreateRectRgn(0, 0, 10, 10);
             // Selecting a region copies it into the context as its clip, so the region itself can
             // be deleted. The fill of the whole side then reaches only the 10 x 10 corner.
             SelectObject(dc, clip);
             fillRed(dc, RECT{0, 0, kSide, kSide});
             DeleteObject(clip);
             HRGN all = CreateRectRgn(0, 0, kSide, kSide); // the clip lifted for reading
             SelectObject(dc, all);
             DeleteObject(all);
         }},
        {"all blitted from a smaller bitmap",
         [&red](HDC dc) { BitBlt(dc, 0, 0, kSide, kSide, red->GetSafeHdc(), 0, 0, SRCCOPY); }},
        {"drawn on by the graphics layer",
         [](HDC dc) {
             // Drawing that bypasses the GDI calls must find a black bitmap as well. This ARGB
             // value is the same opaque red as kRed.
             GetDCGraphics(dc)->FillRectangle(gfx::SolidBrush(0xFFFF0000), gfx::RectF{0, 0, 10, 10});
         }},
    };
    for (const Case& c : cases) {
        { // leaves white pixels behind for the next bitmap of its size
            // The bitmap is deleted at the closing brace, just before the next one of its size is
            // created. White is neither black nor red, so a leftover pixel would fail the checks.
            MemoryDC white(kSide, kSide);
        }
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, kSide, kSide);
        HGDIOBJ old = SelectObject(dc, bitmap);
        c.draw(dc);
        // This compares pointers, not text, which works because c refers to the array's own
        // element. The read-only case draws nothing, so its corner must be black too.
        EXPECT_EQ(GetPixel(dc, 0, 0), c.what == cases[0].what ? 0u : kRed) << c.what;
        EXPECT_EQ(GetPixel(dc, 150, 150), 0u) << c.what;
        EXPECT_EQ(GetPixel(dc, kSide - 1, kSide - 1), 0u) << c.what;
        // The bitmap has to be deselected before it can be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

TEST(GdiTest, BlitWithinOneBitmapReadsBeforeItWrites)
{
    MemoryDC m(1, 4);
    m->SetPixel(0, 0, 0);
    // Copying row by row from the top without a buffer would read rows already written and smear
    // the black pixel down the column, giving four black rows instead of two.
    m->BitBlt(0, 1, 1, 3, m.dc(), 0, 0, SRCCOPY); // moves the column down by one
    EXPECT_EQ(m.Rows({{0xFFFFFF, '.'}, {0, '#'}}), (std::vector<std::string>{"#", "#", ".", "."}));
    m->BitBlt(0, 0, 1, 4, m.dc(), 0, 1, SRCCOPY); // and up by one: the last row has no source
    EXPECT_EQ(m.Rows({{0xFFFFFF, '.'}, {0, '#'}}), (std::vector<std::string>{"#", ".", ".", "."}));

    // Whole rows into another bitmap of the same width, lowered by two and cut at its bottom.
    MemoryDC source(3, 4);
    source->SetPixel(0, 0, 0);
    source->SetPixel(2, 1, 0);
    MemoryDC dest(3, 4, RGB(255, 0, 0));
    // Four rows are asked for at y = 2, but the bitmap has room for two, so source rows 0 and 1
    // land in rows 2 and 3.
    dest->BitBlt(0, 2, 3, 4, source.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(dest.Rows({{0xFFFFFF, '.'}, {0, '#'}, {RGB(255, 0, 0), 'o'}}),
              (std::vector<std::string>{"ooo", "ooo", "#..", "..#"}));
}

TEST(GdiTest, StretchBltSpreadsTheSliderFillAcrossItsBand)
{
    // The seven shades differ in the red byte, so a row taken from the wrong place gives a
    // different colour.
    const COLORREF fill[7] = {0x000010, 0x000020, 0x000030, 0x000040, 0x000050, 0x000060, 0x000070};
    MemoryDC source(1, 7);
    for (int y = 0; y < 7; ++y)
        source->SetPixel(0, y, fill[y]);
    MemoryDC dest(20, 10);
    // The one source column is spread over 40, of which columns 14 to 19 exist. The height stays
    // at 7, so rows 2 to 8 match the source one to one.
    EXPECT_TRUE(dest->StretchBlt(14, 2, 40, 7, source.dc(), 0, 0, 1, 7, SRCCOPY)); // cut at x = 20
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inBand = x >= 14 && y >= 2 && y < 9;
            EXPECT_EQ(dest->GetPixel(x, y), inBand ? fill[y - 2] : 0xFFFFFF) << x << "," << y;
        }
    // Twice the height: each source row covers two rows.
    MemoryDC tall(1, 14);
    tall->StretchBlt(0, 0, 1, 14, source.dc(), 0, 0, 1, 7, SRCCOPY);
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ(tall->GetPixel(0, y), fill[y / 2]);
}

TEST(GdiTest, DibSectionRowsAreBottomUpForAPositiveHeight)
{
    for (WORD bits : {WORD(24), WORD(32)}) {
        SCOPED_TRACE(bits);
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
        void* pixels = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        ASSERT_NE(section, nullptr);
        ASSERT_NE(pixels, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, section);
        SetPixel(dc, 2, 0, RGB(1, 2, 3)); // top row: stored last
        // Rows are padded to a multiple of 4 bytes: three pixels of 24 bits take 9, rounded up to
        // 12, and of 32 bits exactly 12.
        const int stride = (3 * bits / 8 + 3) & ~3;
        // The bottom row comes first in memory, so the top row starts one stride in. Pixel 2 is
        // then at byte 18 for 24 bits and byte 20 for 32, with its bytes in the order blue, green,
        // red.
        const BYTE* p = static_cast<BYTE*>(pixels) + stride + 2 * bits / 8;
        EXPECT_EQ(p[0], 3);
        EXPECT_EQ(p[1], 2);
        EXPECT_EQ(p[2], 1);
        // Drawing and direct writes share the same memory, so GetPixel must see this byte at once.
        static_cast<BYTE*>(pixels)[0] = 0xFF; // bottom-left blue, written by the program
        EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 0xFF));
        // The section copies to a compatible bitmap and back.
        MemoryDC copy(3, 2, 0);
        BitBlt(copy->GetSafeHdc(), 0, 0, 3, 2, dc, 0, 0, SRCCOPY);
        EXPECT_EQ(copy->GetPixel(2, 0), RGB(1, 2, 3));
        EXPECT_EQ(copy->GetPixel(0, 1), RGB(0, 0, 0xFF));
        // A selected bitmap is neither selected elsewhere nor deleted.
        HDC other = CreateCompatibleDC(nullptr);
        EXPECT_EQ(SelectObject(other, section), nullptr);
        EXPECT_FALSE(DeleteObject(section));
        // Once the old bitmap is back in its context, the same DeleteObject that failed above
        // succeeds.
        SelectObject(dc, old);
        EXPECT_TRUE(DeleteObject(section));
        DeleteDC(other);
        DeleteDC(dc);
    }
    BITMAPINFO paletted{};
    paletted.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // Starts as a valid pointer, so that the check below can tell it was set to null when 8 bits
    // per pixel were refused.
    void* none = &paletted;
    EXPECT_EQ(CreateDIBSection(nullptr, &paletted, DIB_RGB_COLORS, &none, nullptr, 0), nullptr);
    EXPECT_EQ(none, nullptr);
}

// Right and bottom edges are outside a region, so (9, 9) is inside a 10 x 10 box and (10, 10) is
// not. XOR leaves two separate strips, from 0 to 5 and from 10 to 15. That makes it complex, with
// (7, 5) in the gap although the bounding box covers it.
TEST(GdiTest, RegionArithmetic)
{
    // a = (0, 0, 10, 10), b = (5, 0, 15, 10): side by side, overlapping in (5, 0, 10, 10).
    struct Case {
        int mode;
        int kind;
        RECT box;
        POINT inside;
        POINT outside;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 0, 10, 10}, {7, 5}, {2, 5}},
        {RGN_OR, SIMPLEREGION, {0, 0, 15, 10}, {12, 5}, {15, 5}},
        {RGN_DIFF, SIMPLEREGION, {0, 0, 5, 10}, {2, 5}, {7, 5}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 10}, {12, 5}, {7, 5}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CRgn a, b, out;
        a.CreateRectRgn(0, 0, 10, 10);
        b.CreateRectRgn(5, 0, 15, 10);
        // CombineRgn needs a destination region that exists already, so an empty one is made
        // first.
        out.CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(out.CombineRgn(&a, &b, c.mode), c.kind);
        CRect box;
        EXPECT_EQ(out.GetRgnBox(&box), c.kind);
        EXPECT_EQ(box, CRect(c.box));
        EXPECT_TRUE(out.PtInRegion(c.inside.x, c.inside.y));
        EXPECT_FALSE(out.PtInRegion(c.outside.x, c.outside.y));
    }
    CRgn a, b, empty;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(20, 0, 30, 10);
    empty.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(empty.CombineRgn(&a, &b, RGN_AND), NULLREGION);
    // An unknown mode must leave the destination alone, as the next step uses a as it was.
    EXPECT_EQ(a.CombineRgn(&a, &b, 99), RGN_ERROR);
    // The destination may be a source; a move shifts the box.
    EXPECT_EQ(a.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(a.OffsetRgn(5, -2), COMPLEXREGION);
    CRect box;
    a.GetRgnBox(&box);
    // The union spans (0, 0, 30, 10), and the move by (5, -2) shifts all four edges.
    EXPECT_EQ(box, CRect(5, -2, 35, 8));
}

TEST(GdiTest, TextExtentGrowsWithTheText)
{
    // Measuring needs a context but no room in its bitmap, so one pixel is enough.
    MemoryDC m(1, 1);
    SIZE one{}, two{};
    ASSERT_TRUE(GetTextExtentPoint32(m->GetSafeHdc(), u"あ", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32(m->GetSafeHdc(), u"ああ", 2, &two));
    EXPECT_GT(one.cx, 0);
    // The second character adds exactly the width of the first, so no spacing is put between them,
    // and the height does not depend on the length.
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_EQ(one.cy, two.cy);
    EXPECT_GE(one.cy, 12);
}

} // namespace
