// A cleared bitmap reaches its pixels a part at a time: whatever reads or draws on it must find it
// exactly as if it had been filled at once.
#include "platform/graphics/FontCollection.h"
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace gfx;

namespace {

constexpr ARGB kWhite = 0xFFFFFFFF;

// A bitmap whose every pixel holds something else than what the test clears it to. The odd size
// leaves part tiles at the right and bottom edges.
std::unique_ptr<Bitmap> stained(int width = 219, int height = 165)
{
    auto b = Bitmap::Create(width, height);
    Graphics g(b.get());
    g.FillRectangle(SolidBrush(0xFF203040), RectF{0, 0, float(width), float(height)});
    return b;
}

// The first pixel that differs, or an empty string.
std::string firstDifference(const Bitmap& a, const Bitmap& b)
{
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            ARGB ca = 0, cb = 0;
            a.GetPixel(x, y, &ca);
            b.GetPixel(x, y, &cb);
            if (ca != cb)
                return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(ca) + " against " +
                       std::to_string(cb);
        }
    return {};
}

std::string firstNotOf(const Bitmap& b, ARGB colour)
{
    auto same = Bitmap::Create(b.Width(), b.Height());
    Graphics(same.get()).FillRectangle(SolidBrush(colour), RectF{0, 0, float(b.Width()), float(b.Height())});
    return firstDifference(b, *same);
}

std::shared_ptr<FontFamily> family(const char16_t* name)
{
    return InstalledFontCollection::Instance().FindFamily(name);
}

} // namespace

TEST(BitmapFillTest, EveryWayOfReadingAClearedBitmapFindsItFilled)
{
    const std::pair<const char*, std::function<std::unique_ptr<Bitmap>(Bitmap&)>> readers[] = {
        {"pixels", [](Bitmap& b) { return b.Clone(); }},
        {"rows",
         [](Bitmap& b) {
             auto copy = Bitmap::Create(b.Width(), b.Height());
             for (int y = 0; y < b.Height(); ++y)
                 std::copy_n(static_cast<const Bitmap&>(b).Scanline(y), b.Width(), copy->Scanline(y));
             copy->MarkDirty();
             return copy;
         }},
        {"writable rows",
         [](Bitmap& b) {
             b.Scanline(0);
             return b.Clone();
         }},
        {"drawn as a picture",
         [](Bitmap& b) {
             auto copy = Bitmap::Create(b.Width(), b.Height());
             const RectF all{0, 0, float(b.Width()), float(b.Height())};
             Graphics(copy.get()).DrawImage(b, all, all);
             return copy;
         }},
        {"flushed",
         [](Bitmap& b) {
             b.Flush();
             return b.Clone();
         }},
    };
    for (const auto& [name, read] : readers) {
        for (ARGB colour : {kWhite, 0xFF00FF00u, 0x00000000u}) {
            auto b = stained();
            b->Clear(colour);
            EXPECT_EQ(firstNotOf(*read(*b), colour), "") << name << " " << colour;
        }
    }
}

// Glyphs drawn on a cleared bitmap, unclipped, inside a clip and cut by one, upright and turned,
// plain, bold and italic, in two faces: the same pixels as on a bitmap filled whole first, also
// after a second clear that must take away what the first drawing left.
TEST(BitmapFillTest, GlyphsOnAClearedBitmapMatchGlyphsOnAFilledOne)
{
    struct Case {
        const char* name;
        const char16_t* family;
        int style;
        bool vertical;
        float angle;
        RectF clip; // empty: no clip
    };
    const Case cases[] = {
        {"plain", u"IPAMincho", 0, true, 0, {}},
        {"inside a clip", u"IPAMincho", 0, true, 0, {2, 3, 215, 160}},
        {"cut by a clip", u"IPAMincho", 0, true, 0, {30.5f, 10, 61, 67.25f}},
        {"horizontal bold", u"IPAGothic", FontStyleBold, false, 0, {}},
        {"italic inside a clip", u"IPAGothic", FontStyleItalic, false, 0, {0, 0, 219, 165}},
        {"turned", u"IPAMincho", 0, true, 30, {}},
        {"turned and clipped", u"IPAMincho", FontStyleBold | FontStyleItalic, false, -15, {10, 10, 120, 80}},
    };
    const char16_t* text = u"永gf「〜、Wjー";
    for (const Case& c : cases) {
        ASSERT_TRUE(family(c.family)) << c.name;
        const Font font(family(c.family), 28, c.style);
        const StringFormat format(c.vertical ? StringFormat::DirectionVertical : 0);
        auto draw = [&](Bitmap& b, float shift) {
            Graphics g(&b);
            g.TranslateTransform(110, 82);
            g.RotateTransform(c.angle);
            g.TranslateTransform(-110 + shift, -82);
            if (!c.clip.isEmpty())
                g.SetClip(c.clip);
            for (int i = 0; text[i]; ++i)
                g.DrawGlyph(text[i], font, format, PointF{float(10 + 52 * (i % 4)), float(8 + 52 * (i / 4))},
                            SolidBrush(0xFF000000));
        };
        auto cleared = stained();
        auto filled = stained();
        for (float shift : {0.0f, 13.0f}) {
            cleared->Clear(kWhite);
            Graphics(filled.get()).FillRectangle(SolidBrush(kWhite), RectF{0, 0, 219, 165});
            draw(*cleared, shift);
            draw(*filled, shift);
            EXPECT_EQ(firstDifference(*cleared, *filled), "") << c.name << " shifted " << shift;
        }
        EXPECT_NE(firstNotOf(*cleared, kWhite), "") << c.name << ": nothing drawn";
    }
}

// What is drawn or written between two clears, however it got there, is gone after the second.
TEST(BitmapFillTest, EachClearCoversEverythingSinceTheLast)
{
    const Font font(family(u"IPAMincho"), 40, 0);
    const std::pair<const char*, std::function<void(Bitmap&)>> steps[] = {
        {"a glyph",
         [&](Bitmap& b) {
             Graphics(&b).DrawGlyph(u'永', font, StringFormat(), PointF{5, 5}, SolidBrush(0xFF000000));
         }},
        {"a clipped glyph",
         [&](Bitmap& b) {
             Graphics g(&b);
             g.SetClip(RectF{0, 0, 60, 60});
             g.DrawGlyph(u'永', font, StringFormat(), PointF{70, 40}, SolidBrush(0xFF000000));
             g.DrawGlyph(u'永', font, StringFormat(), PointF{10, 10}, SolidBrush(0xFF000000));
         }},
        {"a written pixel",
         [](Bitmap& b) {
             b.Scanline(100)[140] = 0xFF000000;
             b.MarkDirty();
         }},
        {"a fill",
         [](Bitmap& b) {
             Graphics(&b).FillRectangle(SolidBrush(0xFFFF0000), RectF{90, 2, 3, 3});
         }},
        {"a picture",
         [](Bitmap& b) {
             auto dot = Bitmap::Create(2, 2);
             Graphics(dot.get()).FillRectangle(SolidBrush(0xFF0000FF), RectF{0, 0, 2, 2});
             Graphics(&b).DrawImage(*dot, RectF{147, 0, 2, 2}, RectF{0, 0, 2, 2});
         }},
    };
    for (const auto& [name, step] : steps) {
        auto b = stained();
        b->Clear(kWhite);
        b->Flush(); // every tile known to hold the fill
        step(*b);
        EXPECT_NE(firstNotOf(*b, kWhite), "") << name << " left nothing";
        b->Clear(kWhite);
        EXPECT_EQ(firstNotOf(*b, kWhite), "") << name;
        // A clear in another colour reaches the tiles that still held the first.
        step(*b);
        b->Clear(0xFF00FF00);
        EXPECT_EQ(firstNotOf(*b, 0xFF00FF00), "") << name;
    }
}

// A rectangular clip waits until something is drawn; it still cuts what it must.
TEST(BitmapFillTest, AClipPutOffUntilDrawingStillCuts)
{
    auto drawn = [](const std::function<void(Graphics&)>& draw) {
        auto b = Bitmap::Create(40, 40);
        b->Clear(kWhite);
        Graphics g(b.get());
        draw(g);
        return b;
    };
    auto at = [](const Bitmap& b, int x, int y) {
        ARGB c = 0;
        b.GetPixel(x, y, &c);
        return c;
    };
    const SolidBrush red(0xFFFF0000);
    auto replaced = drawn([&](Graphics& g) {
        g.SetClip(RectF{0, 0, 10, 10});
        g.SetClip(RectF{20, 20, 10, 10});
        g.FillRectangle(red, RectF{0, 0, 40, 40});
    });
    EXPECT_EQ(at(*replaced, 5, 5), kWhite);
    EXPECT_EQ(at(*replaced, 25, 25), 0xFFFF0000);
    auto intersected = drawn([&](Graphics& g) {
        g.SetClip(RectF{0, 0, 20, 20});
        g.SetClip(RectF{10, 10, 20, 20}, CombineMode::Intersect);
        g.FillRectangle(red, RectF{0, 0, 40, 40});
    });
    EXPECT_EQ(at(*intersected, 5, 5), kWhite);
    EXPECT_EQ(at(*intersected, 15, 15), 0xFFFF0000);
    EXPECT_EQ(at(*intersected, 25, 25), kWhite);
    auto reset = drawn([&](Graphics& g) {
        g.SetClip(RectF{0, 0, 10, 10});
        g.ResetClip();
        g.FillRectangle(red, RectF{0, 0, 40, 40});
    });
    EXPECT_EQ(at(*reset, 30, 30), 0xFFFF0000);
    // A glyph across the clip's edge: ink on one side only.
    auto cut = drawn([&](Graphics& g) {
        g.SetClip(RectF{0, 0, 20, 40});
        g.DrawGlyph(u'一', Font(family(u"IPAMincho"), 36, 0), StringFormat(), PointF{2, 2}, SolidBrush(0xFF000000));
    });
    bool left = false;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (at(*cut, x, y) != kWhite) {
                left = left || x < 20;
                EXPECT_LT(x, 20) << y;
            }
        }
    }
    EXPECT_TRUE(left);
}

// A box the caller is to write whole is left to it: the fill is not made in the tiles it covers,
// and every pixel outside it still gets the fill, also those of tiles it covers only in part.
TEST(BitmapFillTest, ABoxToBeOverwrittenIsLeftToItsWriter)
{
    auto b = stained();
    ARGB stain = 0;
    b->GetPixel(0, 0, &stain);
    b->Clear(kWhite);
    const int left = 20, top = 7, right = 219, bottom = 60; // to the right edge
    b->Overwrite(left, top, right, bottom);
    ARGB unfilled = 0;
    b->GetPixel(32, 16, &unfilled); // a tile wholly inside
    EXPECT_EQ(unfilled, stain);
    for (int y = top; y < bottom; ++y)
        std::fill(b->Scanline(y) + left, b->Scanline(y) + right, 0xFF000000u);
    b->MarkDirty();
    for (int y = 0; y < b->Height(); ++y) {
        for (int x = 0; x < b->Width(); ++x) {
            ARGB c = 0;
            b->GetPixel(x, y, &c);
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            ASSERT_EQ(c, inside ? 0xFF000000 : kWhite) << x << "," << y;
        }
    }
}
