// Glyphs on bitmaps: the orientation classes of vertical writing, vertical alternates, and one
// vertical line of mixed text written out as a PNG for a reader to look at.
#include "ManagerFixture.h"

#include "tests/support/TestFontBuilder.h"

#include <string>

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

constexpr int kSize = 40;

class GlyphTest : public ManagerTest {
protected:
    GlyphTest()
    {
        font.size = kSize;
        font.flags = SRenderFont::kVertical;
        font.SetFace(u"IPAMincho");
        manager.SelectFont(&font, TRUE);
        black.colour = 0xFF000000;
        manager.SelectBrush(&black);
    }

    // Ink of one glyph drawn with its cell at (kSize, kSize), relative to the cell.
    gfx::RectF InkOf(WCHAR code)
    {
        auto bitmap = White(kSize * 3, kSize * 3);
        gfx::RectF at{kSize, kSize, 0, 0};
        manager.DrawGlyph(bitmap.get(), code, &at, 0, nullptr);
        gfx::RectF ink = Ink(*bitmap);
        if (ink.width > 0)
            ink.x -= kSize, ink.y -= kSize;
        return ink;
    }

    SRenderFont font;
    SRenderBrush black;
};

} // namespace

TEST_F(GlyphTest, OrientationClassesInVerticalWriting)
{
    // Upright kanji: 一 stays a flat stroke.
    const gfx::RectF one = InkOf(u'一');
    EXPECT_GT(one.width, one.height * 3);
    // Latin letters lie on their side: a tall 'l' becomes flat.
    const gfx::RectF ell = InkOf(u'l');
    EXPECT_GT(ell.width, ell.height * 2);
    // A bracket is turned too, its opening facing down the line.
    const gfx::RectF paren = InkOf(u'(');
    EXPECT_GT(paren.width, paren.height * 1.5);
    // U+FF5F is turned a quarter by the manager itself.
    const gfx::RectF white = InkOf(0xFF5F);
    font.flags = 0;
    manager.SelectFont(&font, TRUE);
    const gfx::RectF whiteFlat = InkOf(0xFF5F);
    EXPECT_GT(whiteFlat.height, whiteFlat.width);
    EXPECT_GT(white.width, white.height);
}

TEST_F(GlyphTest, PunctuationTakesItsVerticalAlternate)
{
    for (WCHAR mark : {u'、', u'。'}) {
        const gfx::RectF ink = InkOf(mark);
        ASSERT_GT(ink.width, 0);
        EXPECT_GT(ink.x + ink.width / 2, kSize / 2.0f) << unsigned(mark); // right half
        EXPECT_LT(ink.y + ink.height / 2, kSize / 2.0f) << unsigned(mark); // upper half
    }
}

TEST_F(GlyphTest, HyphenStandsAlongTheLineInVerticalWriting)
{
    // U+2010 is drawn as U+3190 where the face has it; IPA Mincho has not, and the hyphen
    // itself is drawn along the line instead of vanishing.
    const gfx::RectF ink = InkOf(0x2010);
    ASSERT_GT(ink.height, 0);
    EXPECT_GT(ink.height, ink.width * 2);
}

TEST_F(GlyphTest, HyphenIsDrawnAsTheKanbunMarkWhereTheFaceHasOne)
{
    TestFontDescription description;
    description.family = u"KVF Test Mincho";
    description.japaneseFamily = u"テスト明朝";
    description.glyphs = {{0x2010, 100, 300, 900, 400}, {0x3190, 700, -100, 800, 800}, {0x6F22, 100, -50, 900, 750}};
    const std::vector<uint8_t> data = BuildTestFont(description);
    ASSERT_TRUE(manager.AddMemoryFont(data.data(), data.size()));
    font.SetFace(u"テスト明朝");
    ASSERT_TRUE(manager.SelectFont(&font, TRUE));
    EXPECT_EQ(manager.GetFont()->GetFamily()->GetFamilyName(), u"テスト明朝");
    EXPECT_TRUE(manager.IsJapaneseFont);
    const gfx::RectF mark = InkOf(0x3190), hyphen = InkOf(0x2010);
    ASSERT_GT(mark.height, 0);
    EXPECT_FLOAT_EQ(hyphen.x, mark.x);
    EXPECT_FLOAT_EQ(hyphen.y, mark.y);
    EXPECT_FLOAT_EQ(hyphen.width, mark.width);
    EXPECT_FLOAT_EQ(hyphen.height, mark.height);
    // In horizontal writing the hyphen is itself: a flat bar.
    font.flags = 0;
    manager.SelectFont(&font, TRUE);
    const gfx::RectF flat = InkOf(0x2010);
    EXPECT_GT(flat.width, flat.height * 4);
    const std::u16string face = u"テスト明朝";
    EXPECT_TRUE(manager.IsGlyphDrawable(0x6F22, int(face.size() * 2), face.c_str()));
    EXPECT_FALSE(manager.IsGlyphDrawable(0x3042, int(face.size() * 2), face.c_str()));
}

TEST_F(GlyphTest, GreekLetterStandsUprightOnlyWithAJapaneseFont)
{
    // U+0391 (class 2) is a tall bar in these faces.
    for (bool japanese : {true, false}) {
        TestFontDescription description;
        description.family = japanese ? u"KVF Test Japanese" : u"KVF Test Western";
        description.japaneseCodePage = japanese;
        description.glyphs = {{0x0391, 400, -100, 500, 800, 900}};
        const std::vector<uint8_t> data = BuildTestFont(description);
        ASSERT_TRUE(manager.AddMemoryFont(data.data(), data.size()));
        font.SetFace(description.family.c_str());
        ASSERT_TRUE(manager.SelectFont(&font, TRUE));
        EXPECT_EQ(manager.IsJapaneseFont, japanese ? TRUE : FALSE);
        const gfx::RectF ink = InkOf(0x0391);
        if (japanese)
            EXPECT_GT(ink.height, ink.width * 4); // laid out as in horizontal writing
        else
            EXPECT_GT(ink.width, ink.height * 4); // turned by the vertical format
    }
}

TEST_F(GlyphTest, NonJapaneseFontIgnoresTheOrientationTable)
{
    font.SetFace(u"DejaVu Sans");
    manager.SelectFont(&font, TRUE);
    EXPECT_FALSE(manager.IsJapaneseFont);
    // U+00B1 is laid out horizontally only with a Japanese font; here the vertical format turns it.
    gfx::RectF box{};
    manager.DrawGlyph(nullptr, 0x00B1, &box, 0, nullptr);
    EXPECT_FLOAT_EQ(box.width, kSize);
}

TEST_F(GlyphTest, InverseOfAPictureBrushDrawsNoGlyph)
{
    SRenderBrush tiled;
    tiled.kind = SRenderBrush::kTiled;
    tiled.image = CKVFBmpMemManager::CreateWhiteBitmap(4, 4);
    manager.SelectBrush(&tiled);
    manager.SwapInverseBrush();
    EXPECT_EQ(InkOf(u'漢').width, 0);
    manager.SwapInverseBrush();
    manager.SelectBrush(&black);
    EXPECT_GT(InkOf(u'漢').width, 0);
}

TEST_F(GlyphTest, HighlightDrawsWithTheInverseColour)
{
    auto bitmap = White(kSize * 3, kSize * 3);
    manager.SwapInverseBrush();
    gfx::RectF at{kSize, kSize, 0, 0};
    manager.DrawGlyph(bitmap.get(), u'漢', &at, 0, nullptr);
    const gfx::RectF ink = Ink(*bitmap);
    EXPECT_EQ(ink.width, 0); // white on white
    manager.SwapInverseBrush();
}

TEST_F(GlyphTest, RendersOneVerticalLineOfMixedText)
{
    const std::u16string text = u"「吾輩は猫である。」名前はまだ無い、ABC‐123（仮）±…";
    const int size = 24;
    font.size = float(size);
    manager.SelectFont(&font, TRUE);
    manager.Antialiasing = 1;
    auto page = White(size * 2, size * int(text.size() + 2));
    const float top = float(size);
    float y = top;
    for (char16_t code : text) {
        gfx::RectF box{0, 0, 0, 0};
        manager.DrawGlyph(nullptr, code, &box, 0, nullptr);
        gfx::RectF at{size / 2.0f, y, 0, 0};
        manager.DrawGlyph(page.get(), code, &at, 0, nullptr);
        y += box.height;
    }
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/vertical-line.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;
    const gfx::RectF ink = Ink(*page);
    EXPECT_GT(ink.height, (y - top) - 2 * size);
    EXPECT_LE(ink.width, size * 1.5f);
}
