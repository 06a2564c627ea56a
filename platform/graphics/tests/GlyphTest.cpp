// Glyph lookup, measuring and drawing with the installed Japanese fonts and a font from memory.
#include "platform/graphics/FontCollection.h"
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

using namespace gfx;

namespace {

// The family comes back null when the font is not installed; only the metrics test asserts that it
// is there.
std::shared_ptr<FontFamily> mincho() { return InstalledFontCollection::Instance().FindFamily(u"IPAMincho"); }

// Bounds of the pixels that are not white.
RectF inkBounds(const Bitmap& b)
{
    // Left and top start past the last pixel and right and bottom at -1, so the first inked pixel
    // sets all four. A right still at -1 means that no ink was found, and the bounds come back
    // empty.
    int left = b.Width(), top = b.Height(), right = -1, bottom = -1;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            ARGB c = 0;
            b.GetPixel(x, y, &c);
            // Alpha is masked off, so a transparent black pixel counts as ink. The bitmap has to
            // be cleared to white before it is drawn on.
            if ((c & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    if (right < 0)
        return RectF{};
    // Right and bottom are the last inked pixels themselves, hence the 1: ink in columns 20 to 59
    // is 40 wide.
    return RectF{float(left), float(top), float(right - left + 1), float(bottom - top + 1)};
}

// The bitmap is twice the font size and the glyph starts a quarter of the way in. At size 40 that
// is an 80 x 80 bitmap with the cell from 20 to 60, which leaves 20 pixels on each side for lines
// and overhanging ink. The bounds returned are in bitmap coordinates, not relative to the cell.
RectF drawOne(char16_t code, bool vertical, int size = 40, int style = 0)
{
    auto bitmap = Bitmap::Create(size * 2, size * 2);
    bitmap->Clear(0xFFFFFFFF);
    Graphics g(bitmap.get());
    Font font(mincho(), float(size), style);
    g.DrawGlyph(code, font, StringFormat(vertical ? StringFormat::DirectionVertical : 0),
                PointF{float(size / 2), float(size / 2)}, SolidBrush(0xFF000000));
    return inkBounds(*bitmap);
}

} // namespace

TEST(GlyphTest, FindsInstalledFamiliesByLocalizedAndAliasNames)
{
    // A non-null family is all that is checked here, not which font a name leads to.
    for (const char16_t* name : {u"IPAMincho", u"IPA明朝", u"ipagothic", u"IWA明-中細-eb", u"IWAゴ-中N-eb"})
        EXPECT_TRUE(InstalledFontCollection::Instance().FindFamily(name)) << std::u16string(name).size();
    EXPECT_FALSE(InstalledFontCollection::Instance().FindFamily(u"No Such Family 123"));
}

TEST(GlyphTest, FontFromMemoryIsFoundByItsJapaneseName)
{
    std::ifstream in("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", std::ios::binary);
    // Stops here if the file is missing, since the size taken from a failed stream would be
    // useless.
    ASSERT_TRUE(in);
    // The read position goes to the end to learn the size, so it must go back to 0 before the
    // read.
    std::vector<char> bytes(size_t(in.seekg(0, std::ios::end).tellg()));
    in.seekg(0).read(bytes.data(), std::streamsize(bytes.size()));
    PrivateFontCollection collection;
    EXPECT_EQ(collection.AddMemoryFont(bytes.data(), bytes.size()), Status::Ok);
    EXPECT_TRUE(collection.FindFamily(u"IPAゴシック"));
    EXPECT_TRUE(collection.FindFamily(u"IPAGothic"));
    // This family is installed, yet the private collection must not find it: it answers for its
    // own fonts alone.
    EXPECT_FALSE(collection.FindFamily(u"IPA明朝"));
    const char junk[] = "not a font";
    EXPECT_NE(collection.AddMemoryFont(junk, sizeof junk), Status::Ok);
}

TEST(GlyphTest, MetricsFollowTheWindowsTables)
{
    auto family = mincho();
    ASSERT_TRUE(family);
    // These are the font's design units, 2048 to the em. Line spacing is ascent plus descent with
    // no gap added: 2257 units, or about 22 pixels at size 20.
    EXPECT_EQ(family->GetEmHeight(0), 2048);
    EXPECT_EQ(family->GetCellAscent(0), 1802);
    EXPECT_EQ(family->GetCellDescent(0), 455);
    EXPECT_EQ(family->GetLineSpacing(0), 1802 + 455);
    EXPECT_EQ(Font(family, 20, 0).GetCharset(), kShiftJisCharset);
    auto dejavu = InstalledFontCollection::Instance().FindFamily(u"DejaVu Sans");
    ASSERT_TRUE(dejavu);
    EXPECT_EQ(Font(dejavu, 20, 0).GetCharset(), kAnsiCharset);
}

TEST(GlyphTest, CjkCellIsSquareInVerticalWriting)
{
    // Measuring must work with no bitmap behind the context.
    Bitmap* none = nullptr;
    Graphics g(none);
    Font font(mincho(), 32, 0);
    RectF cell;
    ASSERT_EQ(g.MeasureGlyph(u'漢', font, StringFormat(StringFormat::DirectionVertical), PointF{3, 4}, &cell),
              Status::Ok);
    EXPECT_FLOAT_EQ(cell.x, 3);
    EXPECT_FLOAT_EQ(cell.y, 4);
    EXPECT_FLOAT_EQ(cell.width, 32);
    EXPECT_FLOAT_EQ(cell.height, 32);
}

TEST(GlyphTest, VerticalFormatTurnsLatinAndKeepsKanjiUpright)
{
    // 'l' is tall and thin: turned sideways its ink becomes wide and flat.
    const RectF flat = drawOne(u'l', true);
    const RectF tall = drawOne(u'l', false);
    // The same factor of two is asked both ways round, so a glyph about as wide as it is tall
    // would fail one of the two checks.
    EXPECT_GT(tall.height, tall.width * 2);
    EXPECT_GT(flat.width, flat.height * 2);
    // 一 is wide and flat in both directions.
    const RectF one = drawOne(u'一', true);
    EXPECT_GT(one.width, one.height * 3);
}

TEST(GlyphTest, VerticalAlternateOfIdeographicCommaSitsUpperRight)
{
    const int size = 40;
    const RectF horizontal = drawOne(u'、', false, size);
    const RectF vertical = drawOne(u'、', true, size);
    // The cell runs from 20 to 60, so its centre is at 40 both ways. The centre of the ink is
    // compared with it, which leaves room for differences in the comma's exact shape.
    const float cellLeft = size / 2, cellTop = size / 2;
    // Horizontal: lower left of the cell. Vertical: upper right.
    EXPECT_LT(horizontal.x + horizontal.width / 2, cellLeft + size / 2);
    EXPECT_GT(horizontal.y + horizontal.height / 2, cellTop + size / 2);
    EXPECT_GT(vertical.x + vertical.width / 2, cellLeft + size / 2);
    EXPECT_LT(vertical.y + vertical.height / 2, cellTop + size / 2);
}

TEST(GlyphTest, MissingGlyphDrawsNothing)
{
    EXPECT_EQ(drawOne(u'\u3190', true).width, 0); // not in IPA Mincho
    // A glyph the font does have shows that the empty result above is not a failure to draw at
    // all.
    EXPECT_GT(drawOne(u'\u3042', true).width, 0);
}

TEST(GlyphTest, UnderlineAndStrikeoutRunAlongTheCell)
{
    const int size = 40;
    const RectF plain = drawOne(u'o', false, size);
    const RectF under = drawOne(u'o', false, size, FontStyleUnderline);
    const RectF struck = drawOne(u'o', false, size, FontStyleStrikeout);
    EXPECT_GT(under.width, plain.width);
    EXPECT_GT(under.y + under.height, plain.y + plain.height); // below the baseline
    // An equal height alone would also hold if no line were drawn; the greater width below shows
    // that there is one.
    EXPECT_EQ(struck.height, plain.height); // through the letter
    EXPECT_GT(struck.width, plain.width);
    // Vertical writing: the underline runs down the column, on its left.
    const RectF kanji = drawOne(u'一', true, size);
    const RectF kanjiUnder = drawOne(u'一', true, size, FontStyleUnderline);
    EXPECT_LT(kanjiUnder.x, kanji.x);
    // The character itself is flat, so a height above 36 of the 40 pixels can come only from the
    // line.
    EXPECT_GT(kanjiUnder.height, size * 0.9f);
}

// Glyphs in a solid colour wait on the bitmap to be drawn together; whatever comes next sees them
// exactly where they would be had they been drawn at once.
TEST(GlyphTest, GatheredGlyphsKeepTheDrawingOrder)
{
    const Font font(mincho(), 40, 0);
    const StringFormat vertical(StringFormat::DirectionVertical);
    const SolidBrush black(0xFF000000), red(0xFFFF0000), white(0xFFFFFFFF);
    // Three cells of 40 pixels, one for each thing checked: covered by a fill, kept through a
    // change of clip, and drawn inside the clip.
    auto page = Bitmap::Create(120, 40);
    page->Clear(0xFFFFFFFF);
    {
        Graphics g(page.get());
        g.DrawGlyph(u'永', font, vertical, PointF{0, 0}, black);
        g.FillRectangle(white, RectF{0, 0, 40, 40}); // covers the glyph before it
        g.DrawGlyph(u'永', font, vertical, PointF{40, 0}, black);
        // The black glyph before this lies outside the new clip and must stay whole: a clip counts
        // for what is drawn after it is set.
        g.SetClip(RectF{80, 0, 40, 40});
        g.DrawGlyph(u'永', font, vertical, PointF{40, 0}, red); // clipped away entirely
        g.DrawGlyph(u'永', font, vertical, PointF{80, 0}, red);
    }
    // Looks for the exact colour in one cell. Pixels blended with white at a stroke's edge do not
    // match, so a glyph is found only by a pixel it covers fully.
    auto colourIn = [&](int x0, uint32_t rgb) {
        for (int y = 0; y < 40; ++y)
            for (int x = x0; x < x0 + 40; ++x) {
                ARGB c = 0;
                page->GetPixel(x, y, &c);
                if ((c & 0xFFFFFF) == rgb)
                    return true;
            }
        return false;
    };
    EXPECT_FALSE(colourIn(0, 0x000000));
    EXPECT_TRUE(colourIn(40, 0x000000));
    EXPECT_FALSE(colourIn(40, 0xFF0000));
    EXPECT_TRUE(colourIn(80, 0xFF0000));

    // A bitmap drawn as a picture shows the glyphs still waiting on it.
    auto copy = Bitmap::Create(40, 40);
    copy->Clear(0xFFFFFFFF);
    auto source = Bitmap::Create(40, 40);
    source->Clear(0xFFFFFFFF);
    // The context is a temporary and is gone before the source is drawn, so the glyph must reach
    // the copy without it.
    Graphics(source.get()).DrawGlyph(u'永', font, vertical, PointF{0, 0}, black);
    Graphics(copy.get()).DrawImage(*source, RectF{0, 0, 40, 40}, RectF{0, 0, 40, 40});
    EXPECT_FALSE(inkBounds(*copy).isEmpty());
}
