// Strings in a layout rectangle (line breaking, line limits, trimming, prefixes, alignment,
// clipping), fonts from logical font records, and linear gradients.
#include "platform/graphics/FontCollection.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/LogFont.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gfx;

namespace {

// IPAGothic is monospaced: a Latin letter is half its size wide, a kana its size.
Font Gothic20()
{
    auto family = InstalledFontCollection::Instance().FindFamily(u"IPAGothic");
    // At size 20 a Latin letter is 10 wide and a kana 20; the widths expected in the tests below
    // rest on this.
    return Font(family, 20, 0);
}

struct Measured {
    RectF bounds;
    int fitted = 0;
    int lines = 0;
};

// Measuring needs a Graphics, which needs a bitmap, but nothing is drawn, so one pixel is enough.
// The length -1 means that the text ends at its null character.
Measured Measure(const char16_t* text, RectF box, const StringFormat& format)
{
    auto scratch = Bitmap::Create(1, 1);
    Graphics g(scratch.get());
    Measured m;
    EXPECT_EQ(g.MeasureString(text, -1, Gothic20(), box, format, &m.bounds, &m.fitted, &m.lines), Status::Ok);
    return m;
}

StringFormat Format(int flags, StringTrimming trimming = StringTrimming::Character,
                    HotkeyPrefix prefix = HotkeyPrefix::None)
{
    StringFormat f(flags);
    f.SetTrimming(trimming);
    f.SetHotkeyPrefix(prefix);
    return f;
}

TEST(TextLayoutTest, BreaksTrimsAndLimitsLines)
{
    // Taken from the font, so the expected heights hold whatever line spacing the font has.
    const float line = Gothic20().GetHeight();
    struct Case {
        const char* name;
        const char16_t* text;
        // A width or height of 0 sets no limit: "a\nbb" is measured 20 wide in a box of width 0.
        RectF box;
        StringFormat format;
        // The widest line, without the space at which it was broken: "ab cd" in 30 becomes "ab "
        // and "cd", and the width is 20, not 30.
        float width;
        // Counts characters of the source text, including line feeds, spaces at a break and prefix
        // marks. "&Open && close" gives 14 although 12 are shown, 120 wide. An ellipsis is not
        // counted: "abcdef" cut to 30 keeps one letter of 10, and the ellipsis takes the other 20.
        int fitted;
        // In a box 1.5 lines high a line that is partly visible counts, which gives 2; with
        // LineLimit it is dropped, which gives 1, and fitted falls from 6 to 3.
        int lines;
    } cases[] = {
        {"fits", u"ab cd", {0, 0, 100, 0}, Format(0), 50, 5, 1},
        {"wraps after the space", u"ab cd", {0, 0, 30, 0}, Format(0), 20, 5, 2},
        {"wraps inside a long word", u"abcdef", {0, 0, 30, 0}, Format(0), 30, 6, 2},
        {"line feeds", u"a\nbb", {0, 0, 0, 0}, Format(0), 20, 4, 2},
        {"no wrap, characters cut", u"abcdef", {0, 0, 30, 0}, Format(StringFormat::NoWrap), 30, 3, 1},
        {"no wrap, ellipsis",
         u"abcdef",
         {0, 0, 30, 0},
         Format(StringFormat::NoWrap, StringTrimming::EllipsisCharacter),
         30,
         1,
         1},
        {"no wrap, word", u"ab cdef", {0, 0, 50, 0}, Format(StringFormat::NoWrap, StringTrimming::Word), 20, 2, 1},
        {"no trimming keeps everything",
         u"abcdef",
         {0, 0, 30, 0},
         Format(StringFormat::NoWrap, StringTrimming::None),
         60,
         6,
         1},
        {"a part line shows", u"ab cd ef", {0, 0, 30, line * 1.5f}, Format(0), 20, 6, 2},
        {"line limit: whole lines only",
         u"ab cd ef",
         {0, 0, 30, line * 1.5f},
         Format(StringFormat::LineLimit),
         20,
         3,
         1},
        {"last line takes the ellipsis",
         u"ab cd ef",
         {0, 0, 30, line * 1.5f},
         Format(StringFormat::LineLimit, StringTrimming::EllipsisCharacter),
         30,
         1,
         1},
        {"hot-key prefix",
         u"&Open && close",
         {0, 0, 0, 0},
         Format(0, StringTrimming::None, HotkeyPrefix::Show),
         120,
         14,
         1},
        {"hidden hot-key prefix",
         u"&Open && close",
         {0, 0, 0, 0},
         Format(0, StringTrimming::None, HotkeyPrefix::Hide),
         120,
         14,
         1},
        {"no prefix: the marks are text", u"&Open && close", {0, 0, 0, 0}, Format(0, StringTrimming::None), 140, 14, 1},
    };
    for (const Case& c : cases) {
        // Names the table row in a failure message, as the checks are the same for all rows.
        SCOPED_TRACE(c.name);
        Measured m = Measure(c.text, c.box, c.format);
        EXPECT_FLOAT_EQ(m.bounds.width, c.width);
        EXPECT_EQ(m.fitted, c.fitted);
        EXPECT_EQ(m.lines, c.lines);
        // A partly visible line counts with its full height, so the bounds can be higher than the
        // box: 2 lines in a box of 1.5.
        EXPECT_FLOAT_EQ(m.bounds.height, line * c.lines);
    }
}

TEST(TextLayoutTest, AlignsAcrossAndDown)
{
    const float line = Gothic20().GetHeight();
    const struct {
        StringAlignment across, down;
        // Positions include the box's own origin of (10, 5). "ab" is 20 wide, so across the box of
        // 100 it starts at 10, at 10 + 80 / 2 = 50 or at 10 + 80 = 90.
        float x, y;
    } cases[] = {
        {StringAlignment::Near, StringAlignment::Near, 10, 5},
        {StringAlignment::Center, StringAlignment::Center, 50, 5 + (100 - line) / 2},
        {StringAlignment::Far, StringAlignment::Far, 90, 105 - line},
    };
    for (const auto& c : cases) {
        StringFormat f;
        f.SetAlignment(c.across);
        f.SetLineAlignment(c.down);
        Measured m = Measure(u"ab", RectF{10, 5, 100, 100}, f);
        EXPECT_FLOAT_EQ(m.bounds.x, c.x);
        EXPECT_FLOAT_EQ(m.bounds.y, c.y);
        // Right to left, near is the right edge and far the left; down is the same.
        f.SetFormatFlags(StringFormat::DirectionRightToLeft);
        m = Measure(u"ab", RectF{10, 5, 100, 100}, f);
        // Mirrors x within the 80 units of free room: near goes from 10 to 90, far from 90 to 10,
        // and the centre stays at 50.
        EXPECT_FLOAT_EQ(m.bounds.x, c.across == StringAlignment::Center ? c.x : 10 + (100 - 20) - (c.x - 10));
        EXPECT_FLOAT_EQ(m.bounds.y, c.y);
    }
}

// Counts the pixels in columns fromX up to but not including toX. The tests draw black on white,
// so the blue byte alone tells dark from light, and edge pixels count once they are darker than
// half. The callers flush the bitmap before they count.
int DarkPixels(const Bitmap& b, int fromX, int toX)
{
    int dark = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = fromX; x < toX; ++x) {
            ARGB c = 0;
            b.GetPixel(x, y, &c);
            dark += (c & 0xFF) < 0x80;
        }
    return dark;
}

TEST(TextLayoutTest, RightToLeftTextIsDrawnAtTheRightEdge)
{
    auto b = Bitmap::Create(100, 30);
    b->Clear(0xFFFFFFFF);
    Graphics g(b.get());
    EXPECT_EQ(g.DrawString(u"MM", -1, Gothic20(), RectF{0, 0, 100, 30},
                           StringFormat(StringFormat::DirectionRightToLeft), SolidBrush(0xFF000000)),
              Status::Ok);
    b->Flush();
    // "MM" is 20 wide and so fills columns 80 to 99. Columns 75 to 79 are left unchecked as a
    // margin for soft glyph edges.
    EXPECT_EQ(DarkPixels(*b, 0, 75), 0);
    EXPECT_GT(DarkPixels(*b, 80, 100), 0);
}

TEST(TextLayoutTest, DrawsInsideItsRectangleUnlessNoClip)
{
    for (bool noClip : {false, true}) {
        SCOPED_TRACE(noClip);
        auto b = Bitmap::Create(80, 30);
        b->Clear(0xFFFFFFFF);
        Graphics g(b.get());
        StringFormat f(StringFormat::NoWrap | (noClip ? StringFormat::NoClip : 0));
        // Without trimming all eight letters stay, 80 wide in a box of 25, so only the clip can
        // keep columns 25 and up white.
        f.SetTrimming(StringTrimming::None);
        EXPECT_EQ(g.DrawString(u"MMMMMMMM", -1, Gothic20(), RectF{0, 0, 25, 30}, f, SolidBrush(0xFF000000)),
                  Status::Ok);
        b->Flush();
        EXPECT_GT(DarkPixels(*b, 0, 25), 0);
        // One check covers both rounds: dark pixels beyond the box are expected with NoClip and
        // forbidden without it.
        EXPECT_EQ(DarkPixels(*b, 25, 80) > 0, noClip);
    }
}

TEST(TextLayoutTest, ShownHotKeyIsUnderlined)
{
    auto plain = Bitmap::Create(40, 30), prefixed = Bitmap::Create(40, 30);
    for (Bitmap* b : {plain.get(), prefixed.get()}) {
        b->Clear(0xFFFFFFFF);
        Graphics g(b);
        StringFormat f;
        f.SetHotkeyPrefix(HotkeyPrefix::Show);
        // Both pictures use the same format and differ only in the mark, so the extra dark pixels
        // in the letter's 10 columns can only come from the underline.
        g.DrawString(b == plain.get() ? u"o" : u"&o", -1, Gothic20(), RectF{0, 0, 40, 30}, f, SolidBrush(0xFF000000));
        b->Flush();
    }
    EXPECT_GT(DarkPixels(*prefixed, 0, 10), DarkPixels(*plain, 0, 10));
    // A hidden prefix takes the mark out and draws no line.
    auto hidden = Bitmap::Create(40, 30);
    hidden->Clear(0xFFFFFFFF);
    Graphics g(hidden.get());
    StringFormat f;
    f.SetHotkeyPrefix(HotkeyPrefix::Hide);
    g.DrawString(u"&o", -1, Gothic20(), RectF{0, 0, 40, 30}, f, SolidBrush(0xFF000000));
    hidden->Flush();
    // An equal count over the whole width shows that the hidden mark leaves neither a line nor a
    // glyph.
    EXPECT_EQ(DarkPixels(*hidden, 0, 40), DarkPixels(*plain, 0, 40));
}

TEST(TextLayoutTest, FontFromLogFontTakesSizeStyleAndSubstitute)
{
    LOGFONTA lf;
    // A negative height gives the em size itself, hence the size of 16 below.
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "MS UI Gothic");
    auto font = FontFromLogFont(lf);
    ASSERT_TRUE(font);
    EXPECT_FLOAT_EQ(font->GetSize(), 16);
    EXPECT_EQ(font->GetStyle(), FontStyleBold | FontStyleItalic);
    // Asks for a kana and not for a family name, so any substitute that can show Japanese text
    // passes.
    EXPECT_TRUE(font->GetFamily()->HasGlyph(U'あ'));
    // A positive height is the cell: the em is smaller.
    lf.lfHeight = 16;
    EXPECT_LT(FontFromLogFont(lf)->GetSize(), 16);
    std::strcpy(lf.lfFaceName, "No Such Face");
    // An unknown face name still yields a font; the name alone does not make the call fail.
    EXPECT_TRUE(FontFromLogFont(lf));

    // The flat calls: the caller's font, freed by GdipDeleteFont.
    lf.lfHeight = -13;
    // The record still holds the unknown face, bold and italic, so the flat call has to find a
    // substitute as well.
    GpFont* flat = nullptr;
    ASSERT_EQ(GdipCreateFontFromLogfontA(nullptr, &lf, &flat), Status::Ok);
    ASSERT_NE(flat, nullptr);
    EXPECT_FLOAT_EQ(flat->GetSize(), 13);
    EXPECT_EQ(flat->GetStyle(), FontStyleBold | FontStyleItalic);
    EXPECT_EQ(GdipDeleteFont(flat), Status::Ok);
    // A made-up value that is never dereferenced: only a call that writes the pointer on failure
    // can turn it into null.
    flat = reinterpret_cast<GpFont*>(1);
    EXPECT_EQ(GdipCreateFontFromLogfontA(nullptr, nullptr, &flat), Status::InvalidParameter);
    EXPECT_EQ(flat, nullptr);
    EXPECT_EQ(GdipCreateFontFromLogfontA(nullptr, &lf, nullptr), Status::InvalidParameter);
}

TEST(LinearGradientTest, RunsFromTheFirstColourToTheSecond)
{
    auto b = Bitmap::Create(100, 10);
    Graphics g(b.get());
    g.FillRectangle(LinearGradientBrush(RectF{0, 0, 100, 10}, 0xFF000000, 0xFFFFFFFF, LinearGradientMode::Horizontal),
                    RectF{0, 0, 100, 10});
    ARGB left = 0, middle = 0, right = 0, below = 0;
    b->GetPixel(0, 0, &left);
    b->GetPixel(50, 0, &middle);
    b->GetPixel(99, 0, &right);
    b->GetPixel(50, 9, &below);
    // At the pixel centres the ramp gives 0.5 / 100 * 255, about 1.3, on the left and about 253.7
    // on the right, so the ends are near to black and white but need not reach them. The colours
    // are grey, so the blue byte stands for all three.
    EXPECT_LE(left & 0xFF, 2u);
    EXPECT_NEAR(int(middle & 0xFF), 128, 2);
    EXPECT_GE(right & 0xFF, 253u);
    EXPECT_EQ(middle, below); // one colour across the direction

    auto v = Bitmap::Create(4, 50);
    Graphics gv(v.get());
    gv.FillRectangle(LinearGradientBrush(RectF{0, 0, 4, 50}, 0xFFFF0000, 0xFF0000FF, LinearGradientMode::Vertical),
                     RectF{0, 0, 4, 50});
    ARGB top = 0, bottom = 0;
    v->GetPixel(2, 0, &top);
    v->GetPixel(2, 49, &bottom);
    // The centre of the first of 50 rows lies 1% into the ramp, which leaves red at about 252. A
    // brush that ran across would give both pixels the same mix and fail.
    EXPECT_GE(redOf(top), 250);
    EXPECT_GE(blueOf(bottom), 250);
}

} // namespace
