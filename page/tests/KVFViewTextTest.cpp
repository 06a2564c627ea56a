// The pane text: line counts, the line-start rule, wrapped text and text in a rectangle.
#include "page/KVFView.h"
#include "page/tests/FakeEBookView.h"
#include "page/tests/PanePixels.h"

#include "platform/graphics/Font.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Tests the line-breaking helpers by tables of results and the drawing calls by their pictures. A
// wrapped text is drawn in one call and compared, pixel by pixel, with the same text drawn with
// its breaks already placed, so no stored pictures are needed. Both drawings must therefore share
// font, origin, spacing and bitmap size. The fixture's own pane never gets a window and draws with
// its initial font; only the smoothing test creates a pane under the view, since it depends on the
// view's setting.
TEST(CountWrappedLines, CountsCellsAndLineFeeds)
{
    // The results fit a line feed that opens a new line and takes up its first cell. With two
    // cells to a line, ab, feed, cd gives ab, then the feed with c, then d: three lines. Two feeds
    // alone also give three, and empty text still counts as one line.
    struct Case {
        const char16_t* text;
        int perLine;
        int lines;
    } cases[] = {
        {u"", 4, 1},       {u"あいうえ", 4, 1}, {u"あいうえお", 4, 2}, {u"あいうえおかきくけ", 4, 3},
        {u"a\nb", 1, 3}, // the line feed fills the second line's only cell
        {u"ab\ncd", 2, 3}, // and pushes the line's last character on
        {u"ab\nc", 2, 2},  {u"\n\n", 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.text).size());
        const int length = static_cast<int>(std::u16string(c.text).size());
        EXPECT_EQ(CKVFView::CountWrappedLines(c.text, length, c.perLine), c.lines);
    }
}

// The two lists as the program's typesetting rules give them.
std::set<WCHAR> UnitsOf(std::initializer_list<std::pair<WCHAR, WCHAR>> ranges)
{
    std::set<WCHAR> units;
    for (auto [first, last] : ranges)
        for (unsigned u = first; u <= last; ++u)
            units.insert(static_cast<WCHAR>(u));
    return units;
}

TEST(IsNoLineStartChar, HoldsExactlyForBothLists)
{
    const std::set<WCHAR> noStart = UnitsOf({
        {0x21, 0x21},     {0x29, 0x29},     {0x2C, 0x2C},     {0x2E, 0x2E},     {0x3A, 0x3B},     {0x3E, 0x3F},
        {0x5D, 0x5D},     {0x7D, 0x7D},     {0x2019, 0x2019}, {0x201D, 0x201D}, {0x226B, 0x226B}, {0x2986, 0x2986},
        {0x3001, 0x3002}, {0x3005, 0x3005}, {0x3009, 0x3009}, {0x300B, 0x300B}, {0x300D, 0x300D}, {0x300F, 0x300F},
        {0x3011, 0x3011}, {0x3015, 0x3015}, {0x3017, 0x3017}, {0x3019, 0x3019}, {0x301B, 0x301B}, {0x301E, 0x301F},
        {0x303B, 0x303B}, {0x3041, 0x3041}, {0x3043, 0x3043}, {0x3045, 0x3045}, {0x3047, 0x3047}, {0x3049, 0x3049},
        {0x3063, 0x3063}, {0x3083, 0x3083}, {0x3085, 0x3085}, {0x3087, 0x3087}, {0x308E, 0x308E}, {0x3095, 0x3096},
        {0x309D, 0x309E}, {0x30A1, 0x30A1}, {0x30A3, 0x30A3}, {0x30A5, 0x30A5}, {0x30A7, 0x30A7}, {0x30A9, 0x30A9},
        {0x30C3, 0x30C3}, {0x30E3, 0x30E3}, {0x30E5, 0x30E5}, {0x30E7, 0x30E7}, {0x30EE, 0x30EE}, {0x30F5, 0x30F6},
        {0x30FB, 0x30FE}, {0x31F0, 0x31FF}, {0xFF01, 0xFF01}, {0xFF09, 0xFF09}, {0xFF0C, 0xFF0C}, {0xFF0E, 0xFF0E},
        {0xFF1A, 0xFF1B}, {0xFF1E, 0xFF1F}, {0xFF3D, 0xFF3D}, {0xFF5D, 0xFF5D}, {0xFF60, 0xFF61}, {0xFF63, 0xFF65},
    });
    const std::set<WCHAR> noEnd = UnitsOf({
        {0x28, 0x28},     {0x3C, 0x3C},     {0x5B, 0x5B},     {0x7B, 0x7B},     {0x2018, 0x2018}, {0x201C, 0x201C},
        {0x226A, 0x226A}, {0x2985, 0x2985}, {0x3008, 0x3008}, {0x300A, 0x300A}, {0x300C, 0x300C}, {0x300E, 0x300E},
        {0x3010, 0x3010}, {0x3014, 0x3014}, {0x3016, 0x3016}, {0x3018, 0x3018}, {0x301A, 0x301A}, {0x301D, 0x301D},
        {0xFF08, 0xFF08}, {0xFF1C, 0xFF1C}, {0xFF3B, 0xFF3B}, {0xFF5B, 0xFF5B}, {0xFF5F, 0xFF5F}, {0xFF62, 0xFF62},
    });
    // This character is in neither list. Pairing it with the unit under test, first as the one
    // before the break and then as the one after, lets each call depend on one list alone.
    const WCHAR plain = u'あ';
    // The counter must be wider than a 16-bit unit: one of that size would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        const WCHAR unit = static_cast<WCHAR>(u);
        // The assertion stops at the first wrong unit, so a broken rule does not print thousands
        // of failures.
        ASSERT_EQ(IsNoLineStartChar(plain, unit) != FALSE, noStart.count(unit) == 1) << std::hex << u;
        ASSERT_EQ(IsNoLineStartChar(unit, plain) != FALSE, noEnd.count(unit) == 1) << std::hex << u;
    }
    // Here both reasons hold at once: the bracket may not end a line and the full stop may not
    // start one.
    EXPECT_TRUE(IsNoLineStartChar(u'「', u'。'));
}

// Tells smoothed text from hard-edged text. Black on white leaves only the two extremes unless
// edges are blended, so one in-between red value is proof enough.
bool HasGreyPixels(const gfx::Bitmap& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            gfx::ARGB c = 0;
            bitmap.GetPixel(x, y, &c);
            if (gfx::redOf(c) > 0 && gfx::redOf(c) < 255)
                return true;
        }
    return false;
}

class PaneTextTest : public testing::Test {
protected:
    FakeEBookView view;
    CKVFView pane;

    static constexpr float kLetterSpacing = 2;
    static constexpr float kLineSpacing = 4;

    // Draws the text with the wrapping under test. The bitmap leaves room for the widest case:
    // four characters of 16 with a spacing of 2 end near 4 + 4 * 18 = 76 of its 120 pixels.
    std::unique_ptr<gfx::Bitmap> Wrapped(const std::u16string& text, int perLine, int maxLines)
    {
        auto bitmap = WhiteBitmap(120, 150);
        const gfx::PointF origin{4, 4};
        EXPECT_TRUE(pane.DrawWrappedText(bitmap.get(), text.data(), static_cast<int>(text.size()), perLine, maxLines,
                                         &origin, kLetterSpacing, kLineSpacing, 0xFF000000, 0));
        return bitmap;
    }

    // Each line on its own, one line advance below the one before.
    std::unique_ptr<gfx::Bitmap> Lines(const std::vector<std::u16string>& lines)
    {
        auto bitmap = WhiteBitmap(120, 150);
        gfx::PointF origin{4, 4};
        for (const std::u16string& line : lines) {
            // The highest permitted line length and a limit of one line keep these short pieces
            // from being wrapped again.
            pane.DrawWrappedText(bitmap.get(), line.data(), static_cast<int>(line.size()), CKVFView::kMaxCharsPerLine,
                                 1, &origin, kLetterSpacing, kLineSpacing, 0xFF000000, 0);
            // The advance is 16 + 4 = 20 with the initial font, so the lines start at 4, 24 and
            // 44. It must match the step inside DrawWrappedText or every case of several lines
            // would differ.
            origin.y += pane.GetFont()->GetSize() + kLineSpacing;
        }
        return bitmap;
    }
};

TEST_F(PaneTextTest, WrappedTextKeepsStopsAndCommasOffLineStarts)
{
    // The break moves back from the fourth character until the pair around it is allowed. In the
    // bracket case the stop may not start a line and the bracket may not end one, so the break
    // lands before the bracket, two back. A line feed breaks even before a stop, and a text of
    // stops alone breaks at the full length, as no place is allowed. Nine characters in two lines
    // of four lose the last. The word cdefg stays on one line although it has five letters.
    struct Case {
        std::u16string text;
        int perLine;
        int maxLines;
        std::vector<std::u16string> lines;
        const char* picture;
    } cases[] = {
        {u"あいうえおか", 4, 8, {u"あいうえ", u"おか"}, "wrapped-plain.png"},
        {u"あいうえ。かき", 4, 8, {u"あいう", u"え。かき"}, "wrapped-stop-one-back.png"},
        {u"あいう、、かき", 4, 8, {u"あい", u"う、、か", u"き"}, "wrapped-comma-two-back.png"},
        {u"あい「う。えお", 4, 8, {u"あい", u"「う。え", u"お"}, "wrapped-bracket-two-back.png"},
        {u"あいう\n。え", 4, 8, {u"あいう", u"。え"}, "wrapped-line-feed-kept.png"},
        {u"。。。。。。", 2, 8, {u"。。", u"。。", u"。。"}, "wrapped-no-escape.png"},
        {u"あいうえおかきくけ", 4, 2, {u"あいうえ", u"おかきく"}, "wrapped-max-lines.png"},
        {u"ab cdefg", 4, 8, {u"ab", u"cdefg"}, "wrapped-word.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        auto drawn = Wrapped(c.text, c.perLine, c.maxLines);
        SaveForReader(*drawn, c.picture);
        // Two blank bitmaps would also be equal, so there must be ink before the comparison means
        // anything.
        EXPECT_GT(InkBounds(*drawn).width, 0);
        EXPECT_EQ(DifferingPixels(*drawn, *Lines(c.lines)), 0);
    }
}

TEST_F(PaneTextTest, WrappedTextRejectsBadArguments)
{
    auto bitmap = WhiteBitmap(40, 40);
    const gfx::PointF origin{0, 0};
    const char16_t* text = u"あい";
    // Each row spoils one argument and keeps the others good, so each refusal has a single cause.
    // The length per line is tried on both sides of its range, at 0 and at 33.
    struct Case {
        gfx::Bitmap* target;
        const char16_t* text;
        int length;
        int perLine;
        int maxLines;
        const gfx::PointF* origin;
    } cases[] = {
        {nullptr, text, 2, 4, 1, &origin},       {bitmap.get(), nullptr, 2, 4, 1, &origin},
        {bitmap.get(), text, 0, 4, 1, &origin},  {bitmap.get(), text, 2, 0, 1, &origin},
        {bitmap.get(), text, 2, 33, 1, &origin}, {bitmap.get(), text, 2, 4, 0, &origin},
        {bitmap.get(), text, 2, 4, 1, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(
            pane.DrawWrappedText(c.target, c.text, c.length, c.perLine, c.maxLines, c.origin, 0, 0, 0xFF000000, 0));
    // A refused call draws nothing.
    EXPECT_EQ(InkBounds(*bitmap).width, 0);
    // 32 is the longest line taken. The call also shows that this text does leave ink on this
    // bitmap, which gives the blank result above its weight.
    EXPECT_TRUE(pane.DrawWrappedText(bitmap.get(), text, 2, 32, 1, &origin, 0, 0, 0xFF000000, 0));
    EXPECT_GT(InkBounds(*bitmap).width, 0);
}

TEST_F(PaneTextTest, TextIsSmoothedByTheViewsSettingUnlessTheFlagsSayOtherwise)
{
    // Without a flag the view's setting decides; a flag wins over it in either direction.
    struct Case {
        BOOL viewSetting;
        UINT flags;
        bool smooth;
    } cases[] = {
        {TRUE, 0, true},
        {TRUE, KVFTEXT_NO_ANTIALIAS, false},
        {FALSE, 0, false},
        {FALSE, KVFTEXT_ANTIALIAS, true},
    };
    const RECT rect{0, 0, 40, 30};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewSetting << ", flags " << c.flags);
        view.antialiasing = c.viewSetting;
        // A new pane is created for each case after the setting is in place, so no state carries
        // over from the case before.
        CKVFView withView;
        withView.Create(u"pane", 0, RECT{0, 0, 40, 30}, &view, 1);
        auto bitmap = WhiteBitmap(40, 30);
        ASSERT_TRUE(withView.DrawTextInRect(bitmap.get(), u"あ", 1, &rect, 0xFF000000, c.flags));
        EXPECT_EQ(HasGreyPixels(*bitmap), c.smooth);
    }
}

TEST_F(PaneTextTest, TextInRectAlignsByFlags)
{
    const RECT rect{10, 10, 110, 70};
    // The expected centres follow from a character cell of 16 in the rectangle: 10 + 8 = 18 at the
    // near edges, 60 and 40 in the middle, 110 - 8 = 102 and 70 - 8 = 62 at the far ones.
    struct Case {
        UINT flags;
        float centreX; // of the ink
        float centreY;
    } cases[] = {
        {0, 18, 18},
        {KVFTEXT_CENTER | KVFTEXT_VCENTER, 60, 40},
        {KVFTEXT_FAR | KVFTEXT_VFAR, 102, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto bitmap = WhiteBitmap(120, 80);
        ASSERT_TRUE(pane.DrawTextInRect(bitmap.get(), u"口", 1, &rect, 0xFF000000, c.flags));
        const gfx::RectF ink = InkBounds(*bitmap);
        // The tolerances allow for ink that does not sit exactly in the middle of its cell, and
        // are far smaller than the gap between two alignments.
        EXPECT_NEAR(ink.x + ink.width / 2, c.centreX, 2.5);
        EXPECT_NEAR(ink.y + ink.height / 2, c.centreY, 3.5);
    }
}

TEST_F(PaneTextTest, TextInRectWrapsAndEndsCutTextInAnEllipsis)
{
    // Room for three and a half characters on one line.
    const RECT oneLine{0, 0, 56, 20};
    auto cut = WhiteBitmap(60, 24);
    // A length of -1 means the text up to its terminator. The ellipsis needs a place of its own,
    // so of the three characters that fit, only two remain before it.
    ASSERT_TRUE(pane.DrawTextInRect(cut.get(), u"あいうえお", -1, &oneLine, 0xFF000000, KVFTEXT_ELLIPSIS));
    auto expected = WhiteBitmap(60, 24);
    pane.DrawTextInRect(expected.get(), u"あい…", -1, &oneLine, 0xFF000000, 0);
    SaveForReader(*cut, "text-ellipsis.png");
    EXPECT_EQ(DifferingPixels(*cut, *expected), 0);

    // With room for the lines, the text wraps, never putting the full stop first.
    const RECT twoLines{0, 0, 56, 60};
    auto wrapped = WhiteBitmap(60, 64);
    // Three characters fit in 56 pixels, which would leave the full stop to start the second line,
    // so the third character goes down with it.
    ASSERT_TRUE(pane.DrawTextInRect(wrapped.get(), u"あいう。えお", -1, &twoLines, 0xFF000000, 0));
    auto broken = WhiteBitmap(60, 64);
    pane.DrawTextInRect(broken.get(), u"あい\nう。えお", -1, &twoLines, 0xFF000000, 0);
    SaveForReader(*wrapped, "text-wrapped.png");
    EXPECT_EQ(DifferingPixels(*wrapped, *broken), 0);

    // Zero is refused although -1 is accepted, and so are a null rectangle and null text.
    EXPECT_FALSE(pane.DrawTextInRect(cut.get(), u"あ", 0, &oneLine, 0xFF000000, 0));
    EXPECT_FALSE(pane.DrawTextInRect(cut.get(), u"あ", 1, nullptr, 0xFF000000, 0));
    EXPECT_FALSE(pane.DrawTextInRect(cut.get(), nullptr, 1, &oneLine, 0xFF000000, 0));
}

} // namespace
