// Font selection, the font cache and glyph measuring and drawing of the drawing manager.
#include "ManagerFixture.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Selects font records into the drawing manager and checks the family that results, the use of the
// font cache and the measuring of glyphs, which is done with a null drawing target. The manager
// works with the caller's record itself: GetCurrentFont returns the pointer that was selected, and
// selection fills in the record's ascent. This helper's defaults, flags 2 with style and width 0,
// are the combination that the cache accepts.
SRenderFont record(const char16_t* face, float size, int32_t flags = 2, int32_t style = 0, float width = 0)
{
    SRenderFont f;
    f.size = size;
    f.flags = flags;
    f.style = style;
    f.width = width;
    f.SetFace(face);
    return f;
}

std::u16string familyOf(const CKVFBmpMemManager& m) { return m.GetFont()->GetFamily()->GetFamilyName(); }

} // namespace

using FontTest = ManagerTest;

TEST_F(FontTest, SameMetricsKeepTheFontUntilForced)
{
    SRenderFont gothic = record(u"IPAGothic", 20);
    SRenderFont mincho = record(u"IPAMincho", 20);
    ASSERT_TRUE(manager.SelectFont(&gothic, FALSE));
    EXPECT_EQ(familyOf(manager), u"IPAGothic");
    // The return value is the record selected before. The new record becomes current, yet without
    // force the font behind it stays, as only the face differs and not the metrics.
    EXPECT_EQ(manager.SelectFont(&mincho, FALSE), &gothic);
    EXPECT_EQ(manager.GetCurrentFont(), &mincho);
    EXPECT_EQ(familyOf(manager), u"IPAGothic");
    // The record gets its ascent even when the font was kept.
    EXPECT_FLOAT_EQ(mincho.ascent, gothic.ascent);
    manager.SelectFont(&mincho, TRUE);
    EXPECT_EQ(familyOf(manager), u"IPAMincho");
}

TEST_F(FontTest, AscentIsTheCellAscentOfTheFontHeight)
{
    SRenderFont f = record(u"IPAMincho", 40);
    manager.SelectFont(&f, TRUE);
    // 40 * 1802 / 2048 is about 35.2.
    EXPECT_NEAR(f.ascent, 40.0f * 1802 / 2048, 1e-3);
    EXPECT_TRUE(manager.IsJapaneseFont);
}

TEST_F(FontTest, UnknownFaceFallsBackToTheDefaultFace)
{
    SRenderFont f = record(u"Nowhere Sans", 16);
    ASSERT_TRUE(manager.SelectFont(&f, TRUE));
    EXPECT_EQ(familyOf(manager), u"IWA明-中細-eb");
    // This name does not end at the default face as the unknown one does: it is answered with
    // IPAGothic.
    SRenderFont ms = record(u"ＭＳ ゴシック", 16);
    ASSERT_TRUE(manager.SelectFont(&ms, TRUE));
    EXPECT_EQ(familyOf(manager), u"IPAGothic");
}

TEST_F(FontTest, OnlyPlainRecordsOfTheCacheFlagsUseTheCache)
{
    const struct {
        int32_t flags, style;
        float width;
        bool cached;
    } cases[] = {{2, 0, 0, true}, {2, 1, 0, false}, {2, 0, 12, false}, {0, 0, 0, false}};
    // Each row after the first changes one field of the cached combination, so each field alone is
    // shown to rule the cache out.
    for (const auto& c : cases) {
        SRenderFont f = record(u"IPAMincho", 24, c.flags, c.style, c.width);
        manager.SelectFont(&f, TRUE);
        EXPECT_EQ(manager.GetCurrentCacheEntry() != nullptr, c.cached) << c.flags << c.style << c.width;
        // The record dies at the end of this pass, so the default is selected first and the
        // manager is not left pointing at it.
        manager.SelectDefaultFont();
    }
}

TEST_F(FontTest, SquareGlyphIsMeasuredFromTheCacheTheSecondTime)
{
    SRenderFont f = record(u"IPAMincho", 30);
    manager.SelectFont(&f, TRUE);
    gfx::RectF box{5, 6, 0, 0};
    float ascent = 0;
    ASSERT_EQ(manager.DrawGlyph(nullptr, 0x3042, &box, 0, &ascent), 1);
    // Measured afresh, the box keeps the origin it was given, 5, and gets the full cell of 30 by
    // 30.
    EXPECT_FLOAT_EQ(box.x, 5);
    EXPECT_FLOAT_EQ(box.width, 30);
    EXPECT_FLOAT_EQ(box.height, 30);
    EXPECT_TRUE(manager.GetCurrentCacheEntry()->squareGlyphs[0x3042]);
    gfx::RectF again{5, 6, 0, 0};
    manager.DrawGlyph(nullptr, 0x3042, &again, 0, &ascent);
    // An answer from the cache sets x to 0 instead of keeping the 5 passed in, which shows that
    // this call took the other path.
    EXPECT_FLOAT_EQ(again.x, 0);
    EXPECT_FLOAT_EQ(again.width, 30);
    EXPECT_FLOAT_EQ(ascent, f.ascent);
    // A Latin letter is narrower than its cell across the line: never square.
    gfx::RectF latin{};
    manager.DrawGlyph(nullptr, u'i', &latin, 0, nullptr);
    EXPECT_FALSE(manager.GetCurrentCacheEntry()->squareGlyphs[u'i']);
}

TEST_F(FontTest, WidthScalesTheGlyphAndRotationTurnsTheBox)
{
    SRenderFont narrow = record(u"IPAMincho", 30, 2, 0, 15);
    manager.SelectFont(&narrow, TRUE);
    gfx::RectF box{10, 10, 0, 0};
    float ascent = 0;
    manager.DrawGlyph(nullptr, 0x6F22, &box, 0, &ascent);
    // Width 15 on size 30 is a scale of one half: box width and reported ascent are halved, while
    // the height stays 30.
    EXPECT_NEAR(box.width, 15, 1e-3);
    EXPECT_NEAR(box.height, 30, 1e-3);
    EXPECT_NEAR(ascent, narrow.ascent / 2, 1e-3);

    SRenderFont plain = record(u"IPAMincho", 30, 0);
    manager.SelectFont(&plain, TRUE);
    gfx::RectF flat{10, 10, 0, 0}, turned{10, 10, 0, 0};
    manager.DrawGlyph(nullptr, u'W', &flat, 0, nullptr);
    manager.DrawGlyph(nullptr, u'W', &turned, 90, nullptr);
    // A quarter turn swaps width and height, but the box still starts at the (10, 10) it was
    // given.
    EXPECT_NEAR(turned.width, flat.height, 1e-3);
    EXPECT_NEAR(turned.height, flat.width, 1e-3);
    EXPECT_NEAR(turned.x, 10, 1e-3);
    EXPECT_NEAR(turned.y, 10, 1e-3);
}

TEST_F(FontTest, ReleasingTheCurrentRecordSelectsTheDefault)
{
    SRenderFont a = record(u"IPAGothic", 20), b = record(u"IPAGothic", 22);
    manager.SelectFont(&a, TRUE);
    // Releasing a record that is not current leaves the selection alone.
    manager.ReleaseFontRecord(&b);
    EXPECT_EQ(manager.GetCurrentFont(), &a);
    manager.ReleaseFontRecord(&a);
    EXPECT_EQ(manager.GetCurrentFont(), DefaultRenderFont());
}

TEST_F(FontTest, FaceNamesAreBoundedByTheField)
{
    SRenderFont f;
    // The field holds 32 units including the closing zero, so 31 characters fit and 32 do not,
    // whether or not the length is passed.
    const std::u16string fits(31, u'x'), tooLong(32, u'x');
    EXPECT_TRUE(f.SetFace(fits.c_str()));
    EXPECT_EQ(f.face[30], u'x');
    EXPECT_EQ(f.face[31], 0);
    EXPECT_FALSE(f.SetFace(tooLong.c_str()));
    EXPECT_FALSE(f.SetFace(tooLong.c_str(), int(tooLong.size())));
    EXPECT_EQ(f.face[31], 0);
}

TEST_F(FontTest, GlyphDrawableOnlyWhenTheFaceHasIt)
{
    const std::u16string face = u"IPAMincho";
    // The length is in bytes, two for each UTF-16 unit: 18 for these nine letters.
    const int bytes = int(face.size() * 2);
    EXPECT_TRUE(manager.IsGlyphDrawable(0x6F22, bytes, face.c_str()));
    EXPECT_FALSE(manager.IsGlyphDrawable(0x3190, bytes, face.c_str())); // glyph 0 in IPA Mincho
    // 32 units, or 64 bytes, leave no room for the closing zero in a record's face, so the check
    // refuses the name.
    const std::u16string longFace(32, u'I');
    EXPECT_FALSE(manager.IsGlyphDrawable(0x6F22, 64, longFace.c_str()));
    EXPECT_EQ(manager.GetCurrentFont(), DefaultRenderFont());
}

// The probe font and brush live on the stack of the check: whatever happens, the manager ends with
// its own selections, or the default font when the caller's record no longer selects.
TEST_F(FontTest, GlyphCheckLeavesNoProbeSelected)
{
    const std::u16string face = u"IPAMincho";
    SRenderBrush blue;
    blue.colour = 0xFF0000FF;
    manager.SelectBrush(&blue);
    SRenderFont own = record(face.c_str(), 20);
    ASSERT_NE(manager.SelectFont(&own, TRUE), nullptr);

    EXPECT_TRUE(manager.IsGlyphDrawable(0x6F22, int(face.size() * 2), face.c_str()));
    EXPECT_EQ(manager.GetCurrentFont(), &own);
    EXPECT_EQ(manager.GetBrushRecord(), &blue);

    // The check selects a probe font and then goes back to the caller's record. With size 0 that
    // fails, so the default takes its place, while the brush is restored as before.
    own.size = 0; // the caller's record no longer selects
    EXPECT_TRUE(manager.IsGlyphDrawable(0x6F22, int(face.size() * 2), face.c_str()));
    EXPECT_EQ(manager.GetCurrentFont(), DefaultRenderFont());
    EXPECT_EQ(manager.GetBrushRecord(), &blue);
    // Measuring must still work after that fallback.
    gfx::RectF box{0, 0, 0, 0};
    EXPECT_EQ(manager.DrawGlyph(nullptr, u'A', &box, 0, nullptr), 1);
}

TEST_F(FontTest, FontFromMemoryIsSelectedByItsJapaneseName)
{
    std::ifstream in("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", std::ios::binary);
    ASSERT_TRUE(in);
    // Seeking to the end gives the file's size for the buffer; the next line has to go back to the
    // start before reading.
    std::vector<char> data(size_t(in.seekg(0, std::ios::end).tellg()));
    in.seekg(0).read(data.data(), std::streamsize(data.size()));
    ASSERT_TRUE(manager.AddMemoryFont(data.data(), data.size()));
    // The first 100 bytes of a valid font are not enough and must be refused.
    EXPECT_FALSE(manager.AddMemoryFont(data.data(), 100));
    SRenderFont f = record(u"IPAゴシック", 20);
    ASSERT_TRUE(manager.SelectFont(&f, TRUE));
    // The family is reported under the Japanese name it was asked for.
    EXPECT_EQ(familyOf(manager), u"IPAゴシック");
    EXPECT_TRUE(manager.IsJapaneseFont);
}

TEST_F(FontTest, EmbeddedFontIsOfferedOncePerObject)
{
    const char junk[] = "not a font at all";
    // An offer without data fails and does not record id 7; otherwise the next call would already
    // return true.
    EXPECT_FALSE(manager.OfferEmbeddedFont(7, u"Book Face", nullptr, 0));
    EXPECT_FALSE(manager.OfferEmbeddedFont(7, u"Book Face", junk, sizeof junk));
    // Recorded although it failed: not offered again.
    EXPECT_TRUE(manager.OfferEmbeddedFont(7, u"Book Face", junk, sizeof junk));
}

TEST_F(FontTest, TheProgramsFamiliesAreAvailable)
{
    for (const char16_t* face : {u"IWA明-中細N-eb", u"IWA明-中細-eb", u"IWA明-中細I-eb", u"IWAゴ-中N-eb",
                                 u"Dutch801 Rm BT", u"Swis721 BT", u"Courier10 BT"}) {
        SRenderFont f = record(face, 16);
        ASSERT_TRUE(manager.SelectFont(&f, TRUE));
        // The exact name must come back, since an unknown face would also select successfully,
        // through the default face.
        EXPECT_EQ(familyOf(manager), face);
        EXPECT_TRUE(manager.IsGlyphDrawable(u'A', int(std::u16string(face).size() * 2), face));
    }
}

TEST_F(FontTest, SubstituteFaceNamesAnInstalledFamily)
{
    char family[32];
    BYTE charset = 0;
    ASSERT_TRUE(CKVFBmpMemManager::FindSubstituteFace("ＭＳ 明朝", family, &charset));
    EXPECT_STREQ(family, "IPAMincho");
    EXPECT_EQ(charset, 128);
    // Unlike SelectFont, this lookup has no default to fall back on: an empty or unknown name
    // fails.
    EXPECT_FALSE(CKVFBmpMemManager::FindSubstituteFace("", family, nullptr));
    EXPECT_FALSE(CKVFBmpMemManager::FindSubstituteFace("Nowhere Sans", family, nullptr));
}
