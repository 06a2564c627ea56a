/*
 * Pins down where base text and the small text beside it lie, how such a koma is cut at a line
 * end, and when its overhanging tail is drawn again. Some tests fill a koma by hand, others send
 * controls through a text box. The fixture's dc supplies the glyph size last stored in it, so
 * metrics are set first, then glyphs are added, then the koma is laid out. m_rubyPart decides
 * which of the koma's two lists takes a glyph. A cut runs through FindCut, CutAt and
 * ReopenControls in that order; the last updates the pending flags of the source elements.
 */
#include "TextFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderControls.h"
#include "render/RenderKomaRuby.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr LONG kW = 1000; // base glyph width
constexpr LONG kH = 1200; // base glyph height

LONG Width(const RECT& r) { return r.right - r.left; }

// Collects the layout rects in list order, passing over entries that AsWindow does not turn into a
// window. Callers use front() and back() on the result, so they need a list with at least one
// window in it.
std::vector<RECT> RectsOf(const CList<CRenderItem*, CRenderItem*>& list)
{
    std::vector<RECT> out;
    // GetNext returns the entry at pos and moves pos on; pos is null after the last entry, so an
    // empty list gives an empty vector.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (CRenderWindow* w = AsWindow(list.GetNext(pos)))
            out.push_back(w->m_layoutRect);
    return out;
}

class RenderKomaRubyTest : public TextBoxItemTest {
protected:
    void SetUp() override
    {
        TextBoxItemTest::SetUp();
        // With both spacings at zero, expected rects are plain sums of glyph sizes: two bases of
        // 1000 make 2000, with no gap to allow for.
        attr->charSpace = 0;
        attr->letterSpace = 0;
    }

    // Returns a raw pointer that the caller must pass on to an AddItem. The node ties the glyph to
    // its source element, which the cut tests use to see where text resumes; the geometry tests
    // leave it null.
    CRenderCharactor* Glyph(WCHAR code, SRenderElementNode* node = nullptr)
    {
        auto* glyph = new CRenderCharactor;
        glyph->SetCode(code);
        glyph->m_sourceElement = node;
        return glyph;
    }

    // A ruby koma of `baseCount` base glyphs (kW x kH) and `rubyCount` ruby glyphs of the given
    // size, laid out.
    std::unique_ptr<CRenderKomaRuby> MakeRuby(CRenderTextBox* to, int baseCount, int rubyCount, float rubyW,
                                              float rubyH)
    {
        auto ruby = std::make_unique<CRenderKomaRuby>();
        // Attached before the first AddItem, because a koma outside a text box does not take
        // glyphs.
        ruby->AttachToBlock(to);
        // Glyphs are measured when they are added, so the base metrics must be in place before the
        // first loop and the ruby metrics only after it.
        dc.glyphWidth = kW;
        dc.glyphHeight = kH;
        dc.ascent = 900;
        for (int i = 0; i < baseCount; ++i)
            ruby->AddItem(Glyph(u'漢'));
        // From here on AddItem puts glyphs in m_rubyItems instead of m_children.
        ruby->m_rubyPart = 1;
        dc.glyphWidth = rubyW;
        dc.glyphHeight = rubyH;
        // Three quarters of the height is the same proportion as the base's 900 of 1200; a ruby
        // 500 high gets an ascent of 375.
        dc.ascent = rubyH * 3 / 4;
        for (int i = 0; i < rubyCount; ++i)
            ruby->AddItem(Glyph(u'か'));
        ruby->Layout();
        return ruby;
    }
};

// Ruby over narrower and wider bases, in both directions, start-aligned and centred, with and
// without overhang: where the koma, its first and last base glyph and its ruby ends lie.
TEST_F(RenderKomaRubyTest, LaysTheRubyBesideItsBase)
{
    constexpr WORD kHor = WritingDirection::kHorizontal, kVer = WritingDirection::kVertical;
    // base and ruby are glyph counts, rubyW and rubyH the size of one ruby glyph. koma is the box
    // that the line reserves; with overhang on it can be smaller than the area its glyphs cover.
    struct Case {
        const char* name;
        WORD direction;
        SHORT align, overhang;
        int base, ruby;
        float rubyW, rubyH;
        RECT koma, firstBase, lastBase, firstRuby, lastRuby;
    };
    // Centred rows share the middle of the base. Three ruby glyphs of 2500 make 7500 around 1000,
    // so they run from -2750 to 4750; between the outer two, from -250 to 2250, lie 2500, over
    // which the base of 2000 is spread with a gap of 500. In the first row seven glyphs of 400
    // make 2800, which is 800 more than the base, and each base glyph gets 400 after it, so the
    // second starts at 1400.
    const Case cases[] = {
        // The ruby moves the base down by its height; the base spreads over the ruby's span.
        {"start-aligned ruby longer than two base glyphs", kHor, 1, 0, 2, 7, 400, 500, Rect(0, 0, 2800, 1700),
         Rect(0, 500, 1000, 1700), Rect(1400, 500, 2400, 1700), Rect(0, 0, 400, 500), Rect(2400, 0, 2800, 500)},
        {"centred ruby of three over two: the base fills the span between the ruby ends", kHor, 2, 0, 2, 3, 2500, 500,
         Rect(-2750, 0, 4750, 1700), Rect(-250, 500, 750, 1700), Rect(1250, 500, 2250, 1700), Rect(-2750, 0, -250, 500),
         Rect(2250, 0, 4750, 500)},
        {"a one-glyph base never spreads; overhang 0 covers the whole ruby", kHor, 2, 0, 1, 3, 400, 500,
         Rect(-100, 0, 1100, 1700), Rect(0, 500, 1000, 1700), Rect(0, 500, 1000, 1700), Rect(-100, 0, 300, 500),
         Rect(700, 0, 1100, 500)},
        {"overhang: the outer ruby glyphs stick out", kHor, 2, 1, 1, 3, 400, 500, Rect(0, 0, 1000, 1700),
         Rect(0, 500, 1000, 1700), Rect(0, 500, 1000, 1700), Rect(-100, 0, 300, 500), Rect(700, 0, 1100, 500)},
        {"centred ruby shorter than its base", kHor, 2, 0, 3, 2, 400, 500, Rect(0, 0, 3000, 1700),
         Rect(0, 500, 1000, 1700), Rect(2000, 500, 3000, 1700), Rect(1100, 0, 1500, 500), Rect(1500, 0, 1900, 500)},
        // Vertical writing: the ruby column stands at the base's right; the base is not moved.
        {"vertical centred ruby, overhang 0", kVer, 2, 0, 1, 3, 400, 500, Rect(0, -150, 1400, 1350),
         Rect(0, 0, 1000, 1200), Rect(0, 0, 1000, 1200), Rect(1000, -150, 1400, 350), Rect(1000, 850, 1400, 1350)},
        {"vertical overhang", kVer, 2, 1, 1, 3, 400, 500, Rect(0, 0, 1400, 1200), Rect(0, 0, 1000, 1200),
         Rect(0, 0, 1000, 1200), Rect(1000, -150, 1400, 350), Rect(1000, 850, 1400, 1350)},
        {"vertical centred ruby of three over two spreads the base", kVer, 2, 0, 2, 3, 400, 3000,
         Rect(0, -3300, 1400, 5700), Rect(0, -300, 1000, 900), Rect(0, 1500, 1000, 2700), Rect(1000, -3300, 1400, -300),
         Rect(1000, 2700, 1400, 5700)},
        {"vertical start-aligned ruby", kVer, 1, 0, 2, 3, 400, 500, Rect(0, 0, 1400, 2400), Rect(0, 0, 1000, 1200),
         Rect(0, 1200, 1000, 2400), Rect(1000, 0, 1400, 500), Rect(1000, 1000, 1400, 1500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before MakeRuby, which already lays the koma out with these values.
        attr->rubyAlign = c.align;
        attr->rubyOverhang = c.overhang;
        auto ruby = MakeRuby(MakeBox(c.direction), c.base, c.ruby, c.rubyW, c.rubyH);
        const std::vector<RECT> base = RectsOf(ruby->m_children);
        const std::vector<RECT> text = RectsOf(ruby->m_rubyItems);
        EXPECT_EQ(ruby->m_layoutRect, c.koma);
        // With a one-glyph base, front() and back() are the same glyph, so those rows carry the
        // same rect twice.
        EXPECT_EQ(base.front(), c.firstBase);
        EXPECT_EQ(base.back(), c.lastBase);
        EXPECT_EQ(text.front(), c.firstRuby);
        EXPECT_EQ(text.back(), c.lastRuby);
        // The koma records the two outer ruby rects separately, and they must agree with the rects
        // of the items themselves.
        EXPECT_EQ(ruby->m_firstRubyRect, c.firstRuby);
        EXPECT_EQ(ruby->m_lastRubyRect, c.lastRuby);
        // As long as no SetHitRect has been called the hit area equals the koma's box, so an
        // overhanging ruby end lies outside it.
        EXPECT_EQ(ruby->m_hitRect, ruby->m_layoutRect);
        // Only horizontal lines are checked for a baseline: the 500 high ruby moves it from 900
        // down to 1400.
        if (c.direction == kHor) {
            EXPECT_EQ(ruby->GetAscent(), 900 + 500) << "the base's baseline lies below the ruby";
        }
    }
}

TEST_F(RenderKomaRubyTest, ProtrusionsAndMoves)
{
    attr->rubyAlign = 2;
    attr->rubyOverhang = 1;
    auto ruby = MakeRuby(MakeBox(WritingDirection::kHorizontal), 1, 3, 400, 500);
    // The ruby of 1200 exceeds the base of 1000 by 200, and centring puts 100 on each side. Across
    // the line nothing sticks out, so the top gives 0.
    EXPECT_EQ(ruby->GetLeftProtrusion(), 100);
    EXPECT_EQ(ruby->GetRightProtrusion(), 100);
    EXPECT_EQ(ruby->GetTopProtrusion(), 0);

    // Moving the koma carries both lists and the recorded ruby rects with it.
    ruby->SetLayoutRect(Rect(5000, 2000, 0, 0));
    // Only the left and top of the given rect count: the koma keeps its size of 1000 by 1700, and
    // the ruby end that stood at -100 goes to 4900.
    EXPECT_EQ(ruby->m_layoutRect, Rect(5000, 2000, 6000, 3700));
    EXPECT_EQ(ruby->m_firstRubyRect, Rect(4900, 2000, 5300, 2500));
    EXPECT_EQ(RectsOf(ruby->m_rubyItems).back(), Rect(5700, 2000, 6100, 2500));
    // The point lies in the ruby band, between 2000 and 2500, yet the koma itself is returned.
    EXPECT_EQ(ruby->HitTest(POINT{5000, 2100}, 0), ruby.get()) << "its items are never hit singly";
    EXPECT_EQ(ruby->HitTest(POINT{-500, -500}, 0), nullptr);

    // At a line start the protrusion is absorbed into the koma...
    EXPECT_EQ(ruby->AbsorbLeftProtrusion(), 1);
    // The left edge moves out by the 100 of protrusion, so the box now begins where the ruby does.
    EXPECT_EQ(ruby->m_layoutRect.left, 4900);

    // ...or, with pull-inside, the ruby moves to start with the base; the koma then still
    // covers its base at the other end.
    attr->rubyAlign = 0x12;
    // 0x12 is the centred value 2 with the bit 0x10 added. The ruby shifts right by 100, from -100
    // to 0, instead of the koma growing to the left.
    auto pulled = MakeRuby(MakeBox(WritingDirection::kHorizontal), 1, 3, 400, 500);
    EXPECT_EQ(pulled->AbsorbLeftProtrusion(), 1);
    EXPECT_EQ(pulled->m_firstRubyRect, Rect(0, 0, 400, 500));
    EXPECT_EQ(pulled->m_layoutRect.left, 0);
    EXPECT_EQ(pulled->m_layoutRect.right, 1000) << "never inside its base glyph";

    // A start-aligned ruby takes nothing at a line start, and without a ruby there is nothing to
    // report.
    attr->rubyAlign = 1;
    // A ruby of 1500 starts level with a base of 1200, so all 300 of the excess lie at the bottom,
    // and absorbing them takes the koma from 1200 to 1500.
    auto start = MakeRuby(MakeBox(WritingDirection::kVertical), 1, 3, 400, 500);
    EXPECT_EQ(start->AbsorbTopProtrusion(), 0);
    EXPECT_EQ(start->GetBottomProtrusion(), 300);
    EXPECT_EQ(start->AbsorbBottomProtrusion(), 1);
    EXPECT_EQ(start->m_layoutRect.bottom, 1500);
    auto bare = MakeRuby(MakeBox(WritingDirection::kVertical), 2, 0, 400, 500);
    // The smallest int stands for no ruby at all, which keeps it apart from 0, the answer for a
    // ruby that does not stick out.
    EXPECT_EQ(bare->GetTopProtrusion(), static_cast<int>(0x80000000u));
    EXPECT_EQ(bare->AbsorbBottomProtrusion(), 0);
}

TEST_F(RenderKomaRubyTest, RubyWithoutBaseStandsOnASpace)
{
    attr->rubyAlign = 2;
    attr->rubyOverhang = 1;
    auto ruby = MakeRuby(MakeBox(WritingDirection::kHorizontal), 0, 2, 400, 500);
    // Fatal on failure, because GetHead below needs a list that is not empty.
    ASSERT_EQ(ruby->m_children.GetCount(), 1);
    const CRenderCharactor* space = AsGlyph(ruby->m_children.GetHead());
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->m_code, u' ');
    EXPECT_EQ(Width(space->m_layoutRect), 300) << "the word space";
    // The attributes ask for centring with overhang, 2 and 1. The koma's own values fall back to 1
    // and 0, so the two glyphs of 400 are covered from 0 to 800.
    EXPECT_EQ(ruby->m_alignment, 1);
    EXPECT_EQ(ruby->m_overhang, 0);
    // The space adds no height, so the koma is only as high as the ruby, 500.
    EXPECT_EQ(ruby->m_layoutRect, Rect(0, 0, 800, 500)) << "start aligned, covering the whole ruby";
}

TEST_F(RenderKomaRubyTest, ControlsOfTheTextBoxBuildTheRuby)
{
    ElementList list({{RENDER_ELEMENT_TAG, KVF_TAG_RUBY_BEGIN},
                      {RENDER_ELEMENT_TAG, KVF_TAG_RUBY_BASE},
                      {RENDER_ELEMENT_TAG, KVF_TAG_RUBY_TEXT},
                      {RENDER_ELEMENT_TAG, KVF_TAG_RUBY_END}});
    // A control carries its source node as an integer; the stray controls at the end of the test
    // pass 0 instead.
    auto source = [&](size_t i) { return reinterpret_cast<ULONG_PTR>(list[i]); };
    CRenderTextBox* box = MakeBox(WritingDirection::kVertical);
    SRenderFont font;
    font.size = 2400;
    font.width = 1000;
    // Selected before the first control, so that comparing addresses later shows whether this same
    // font object is current again after the ruby.
    dc.SelectFont(&font, FALSE);

    EXPECT_EQ(box->AddItem(new CRenderControl(KVF_TAG_RUBY_BEGIN, source(0))), RenderStatus::kAccepted);
    // While the ruby is open the box holds it in m_openKoma; once the end control is handled that
    // pointer is null and the koma stands in m_pendingLine.
    ASSERT_NE(box->m_openKoma, nullptr);
    EXPECT_EQ(box->m_openKoma->m_komaKind, KomaKind::kRuby);
    box->AddItem(Glyph(u'東'));
    box->AddItem(Glyph(u'京'));
    // The marks stand between base and ruby text. After them a smaller font is current, with both
    // size and width halved.
    box->AddItem(new CRenderControl(KVF_TAG_RUBY_BASE, source(1)));
    box->AddItem(new CRenderControl(KVF_TAG_RUBY_TEXT, source(2)));
    ASSERT_NE(dc.GetCurrentFont(), &font);
    EXPECT_EQ(dc.GetCurrentFont()->size, 1200) << "the ruby is set at half size";
    EXPECT_EQ(dc.GetCurrentFont()->width, 500);
    // The dc does not work out glyph sizes from the selected font, so the smaller height is set by
    // hand.
    dc.glyphHeight = 600;
    for (char16_t c : std::u16string(u"とうきょう"))
        box->AddItem(Glyph(c));
    box->AddItem(new CRenderControl(KVF_TAG_RUBY_END, source(3)));
    EXPECT_EQ(dc.GetCurrentFont(), &font) << "the base font is current again";
    EXPECT_EQ(box->m_openKoma, nullptr);

    ASSERT_EQ(box->m_pendingLine.GetCount(), 1);
    // The cast to the ruby type rests on the kind checked above while the koma was still open.
    auto* ruby = static_cast<CRenderKomaRuby*>(AsKoma(box->m_pendingLine.GetHead()));
    ASSERT_NE(ruby, nullptr);
    EXPECT_EQ(ruby->m_children.GetCount(), 2);
    EXPECT_EQ(ruby->m_rubyItems.GetCount(), 5);
    EXPECT_EQ(ruby->m_sourceElement, list[0]);
    EXPECT_EQ(ruby->m_baseStartElement, list[1]);
    EXPECT_EQ(ruby->m_rubyStartElement, list[2]);
    EXPECT_EQ(ruby->m_endElement, list[3]);
    EXPECT_TRUE(ruby->HasRuby());

    // Marks and an end without an open ruby change nothing.
    EXPECT_EQ(box->AddItem(new CRenderControl(KVF_TAG_RUBY_TEXT, 0)), RenderStatus::kAccepted);
    EXPECT_EQ(box->AddItem(new CRenderControl(KVF_TAG_RUBY_END, 0)), RenderStatus::kAccepted);
    EXPECT_EQ(dc.GetCurrentFont(), &font);
    EXPECT_EQ(box->m_pendingLine.GetCount(), 1);
}

// 0 ruby begin, 1-3 base characters, 4 base mark, 5 ruby text mark, 6-11 ruby characters,
// 12 ruby end.
struct RubyElements : ElementList {
    RubyElements()
        : ElementList({{RENDER_ELEMENT_TAG, KVF_TAG_RUBY_BEGIN},
                       {RENDER_ELEMENT_CHARACTER, u'a'},
                       {RENDER_ELEMENT_CHARACTER, u'b'},
                       {RENDER_ELEMENT_CHARACTER, u'c'},
                       {RENDER_ELEMENT_TAG, KVF_TAG_RUBY_BASE},
                       {RENDER_ELEMENT_TAG, KVF_TAG_RUBY_TEXT},
                       {RENDER_ELEMENT_CHARACTER, u'1'},
                       {RENDER_ELEMENT_CHARACTER, u'2'},
                       {RENDER_ELEMENT_CHARACTER, u'3'},
                       {RENDER_ELEMENT_CHARACTER, u'4'},
                       {RENDER_ELEMENT_CHARACTER, u'5'},
                       {RENDER_ELEMENT_CHARACTER, u'6'},
                       {RENDER_ELEMENT_TAG, KVF_TAG_RUBY_END}})
    {
        // All elements start as pending, so a flag found cleared later shows that the cut koma has
        // used that element up.
        for (auto& e : elements)
            e->flags |= RENDER_ELEMENT_PENDING;
    }
};

// Cuts a ruby twice by hand: first where only the base is too long, then, on its clone, where only
// the ruby is.
TEST_F(RenderKomaRubyTest, CutAtTheLineEndAndContinued)
{
    RubyElements list;
    attr->rubyAlign = 2;
    attr->rubyOverhang = 1;
    CRenderTextBox* box = MakeBox(WritingDirection::kHorizontal, 2500);
    auto ruby = std::make_unique<CRenderKomaRuby>();
    ruby->AttachToBlock(box);
    // No controls are sent here, so the element links are filled in by hand; the cut needs them as
    // places to resume.
    ruby->m_sourceElement = list[0];
    ruby->m_baseStartElement = list[4];
    ruby->m_rubyStartElement = list[5];
    ruby->m_endElement = list[12];
    for (size_t i = 1; i <= 3; ++i)
        ruby->AddItem(Glyph(u'漢', list[i]));
    ruby->m_rubyPart = 1;
    // Only the width changes. The ruby glyphs keep the base's height of 1200, which is why the
    // koma comes out 2400 high.
    dc.glyphWidth = 400;
    for (size_t i = 6; i <= 11; ++i)
        ruby->AddItem(Glyph(u'か', list[i]));
    ruby->Layout();

    CRenderWindow* baseCut = nullptr;
    CRenderWindow* rubyCut = nullptr;
    // The base takes 3 x 1000 on a line of 2500, so the cut is the third glyph, from 2000 to 3000.
    // The ruby takes 6 x 400 = 2400, and its missing cut is reported as null.
    ASSERT_TRUE(ruby->FindCut(baseCut, rubyCut));
    EXPECT_EQ(AsParts(baseCut)->m_sourceElement, list[3]) << "the third base glyph runs past 2500";
    EXPECT_EQ(rubyCut, nullptr) << "six ruby glyphs of 400 fit";

    SRenderElementNode* baseResume = nullptr;
    SRenderElementNode* rubyResume = nullptr;
    ASSERT_TRUE(ruby->CutAt(baseCut, rubyCut, baseResume, rubyResume));
    EXPECT_EQ(baseResume, list[3]);
    EXPECT_EQ(rubyResume, list[12]) << "a list without a cut resumes at its end element";
    EXPECT_EQ(ruby->m_children.GetCount(), 2);
    EXPECT_EQ(ruby->m_rubyItems.GetCount(), 6);
    // Cutting gives up centring and overhang. Two base glyphs take 2000 and the ruby 2400, and the
    // box takes the longer of the two.
    EXPECT_EQ(ruby->m_alignment, 1);
    EXPECT_EQ(ruby->m_overhang, 0);
    EXPECT_EQ(ruby->m_layoutRect, Rect(0, 0, 2400, 2400)) << "laid out again, start aligned, covering the ruby";

    ruby->ReopenControls(baseResume, rubyResume);
    // The stop element is the ruby's begin node, while the split element comes from the place
    // where the ruby text resumes, not the base.
    EXPECT_EQ(GetStopElement(), list[0]);
    EXPECT_EQ(GetSplitElement(), list[12]->element);
    // The glyphs kept on this line, 1, 2 and 6 to 11, are cleared. The begin, the cut glyph 3, the
    // marks 4 and 5 and the end stay pending, so the next line still meets the whole frame of a
    // ruby around the rest of the base.
    const bool pendingAfter[] = {true, false, false, true, true, true, false, false, false, false, false, false, true};
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(list.Pending(i), pendingAfter[i]) << "element " << i;

    // The twin that continues on the next line knows the ruby's elements, so a cut of only its
    // ruby resumes at the base mark rather than at nothing.
    std::unique_ptr<CRenderKomaRuby> twin(static_cast<CRenderKomaRuby*>(ruby->Clone()));
    EXPECT_EQ(twin->m_children.GetCount(), 0);
    EXPECT_EQ(twin->m_baseStartElement, list[4]);
    EXPECT_EQ(twin->m_rubyStartElement, list[5]);
    EXPECT_EQ(twin->m_endElement, list[12]);
    EXPECT_EQ(twin->m_sourceElement, list[0]);
    EXPECT_EQ(twin->m_rubyPart, 1) << "it takes the part it was in";
    // The clone was taken from a koma in its ruby part, so this is set back for the base glyph to
    // land in m_children.
    twin->m_rubyPart = 0;
    dc.glyphWidth = kW;
    twin->AddItem(Glyph(u'漢', list[3]));
    twin->m_rubyPart = 1;
    // Three ruby glyphs of 1000 exceed 2500 while the single base glyph fits, so the cut falls on
    // the third one, element 8, and two stay.
    dc.glyphWidth = 1000;
    for (size_t i = 6; i <= 8; ++i)
        twin->AddItem(Glyph(u'か', list[i]));
    twin->Layout();
    ASSERT_TRUE(twin->FindCut(baseCut, rubyCut));
    // FindCut has to overwrite the pointer left from the first cut, as CutAt takes null to mean
    // that the list is kept whole.
    EXPECT_EQ(baseCut, nullptr);
    ASSERT_TRUE(twin->CutAt(baseCut, rubyCut, baseResume, rubyResume));
    EXPECT_EQ(baseResume, list[4]);
    EXPECT_EQ(rubyResume, list[8]);
    EXPECT_EQ(twin->m_rubyItems.GetCount(), 2);
}

// Reaches the same kind of cut through the text box: when the end control arrives, the finished
// ruby is longer than the line.
TEST_F(RenderKomaRubyTest, TextBoxCutsARubyThatCannotFitALine)
{
    RubyElements list;
    auto source = [&](size_t i) { return reinterpret_cast<ULONG_PTR>(list[i]); };
    attr->baseLineSkip = 2000;
    CRenderTextBox* box = MakeBox(WritingDirection::kVertical, 2500);
    box->m_layoutRect = box->m_contentRect;
    box->AddItem(new CRenderControl(KVF_TAG_RUBY_BEGIN, source(0)));
    for (size_t i = 1; i <= 3; ++i)
        box->AddItem(Glyph(u'漢', list[i]));
    box->AddItem(new CRenderControl(KVF_TAG_RUBY_BASE, source(4)));
    box->AddItem(new CRenderControl(KVF_TAG_RUBY_TEXT, source(5)));
    for (size_t i = 6; i <= 11; ++i)
        box->AddItem(Glyph(u'か', list[i]));
    const DWORD r = box->AddItem(new CRenderControl(KVF_TAG_RUBY_END, source(12)));
    // The end control commits a line without being accepted itself, so a caller must test the two
    // bits separately.
    EXPECT_TRUE(r & RenderStatus::kLineCommitted);
    EXPECT_FALSE(r & RenderStatus::kAccepted);
    EXPECT_EQ(GetStopElement(), list[0]);
    // The cut ruby makes up the committed line: the base and reading are cut after their second
    // glyphs, and what follows is read again on the next line.
    EXPECT_TRUE(box->m_pendingLine.IsEmpty());
    CRenderKomaRuby* ruby = nullptr;
    // The search goes by koma kind, which passes over other items in the box and also makes the
    // static_cast valid.
    for (POSITION pos = box->m_children.GetHeadPosition(); pos && !ruby;)
        if (CRenderKoma* koma = AsKoma(box->m_children.GetNext(pos)); koma && koma->m_komaKind == KomaKind::kRuby)
            ruby = static_cast<CRenderKomaRuby*>(koma);
    ASSERT_NE(ruby, nullptr);
    EXPECT_EQ(ruby->m_children.GetCount(), 2) << "two base glyphs of 1200 fit 2500";
    EXPECT_EQ(ruby->m_rubyItems.GetCount(), 2) << "and two ruby glyphs of 1200";
    // Element 2 is in the committed line; element 3 would run from 2400 to 3600, past the limit of
    // 2500.
    EXPECT_FALSE(list.Pending(2));
    EXPECT_TRUE(list.Pending(3));
}

TEST_F(RenderKomaRubyTest, EmphasisDotsOnBothSidesInBothDirections)
{
    attr->empDots = new SRenderEmpDotsCode;
    attr->empDots->dotCode = 0xFE45;
    struct Case {
        WORD direction;
        SHORT position;
        RECT koma, base, dot;
        int axisOffset;
    };
    // The dot is 300 square and centred on the base along the line: (1000 - 300) / 2 gives 350 and
    // (1200 - 300) / 2 gives 450. Position 1 puts it above or at the right, 2 below or at the
    // left. The axis runs through the middle of the base, so a dot at the left moves it from 500
    // to 800.
    const Case cases[] = {
        {WritingDirection::kHorizontal, 1, Rect(0, 0, 1000, 1500), Rect(0, 300, 1000, 1500), Rect(350, 0, 650, 300),
         500},
        {WritingDirection::kHorizontal, 2, Rect(0, 0, 1000, 1500), Rect(0, 0, 1000, 1200), Rect(350, 1200, 650, 1500),
         500},
        {WritingDirection::kVertical, 1, Rect(0, 0, 1300, 1200), Rect(0, 0, 1000, 1200), Rect(1000, 450, 1300, 750),
         500},
        {WritingDirection::kVertical, 2, Rect(0, 0, 1300, 1200), Rect(300, 0, 1300, 1200), Rect(0, 450, 300, 750), 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.direction << " position " << c.position);
        attr->empDotsPosition = c.position;
        auto koma = std::make_unique<CRenderKomaEmpDotChar>();
        koma->AttachToBlock(MakeBox(c.direction));
        // The dot is measured in BuildDotGlyph, so its size is set before that call and the size
        // of the base after it.
        dc.glyphWidth = 300;
        dc.glyphHeight = 300;
        dc.ascent = 250;
        CRenderCharactor* dot = koma->BuildDotGlyph();
        EXPECT_EQ(dot->m_code, 0xFE45);
        EXPECT_EQ(dc.GetCurrentFont(), &dc.font) << "the font before is current again";
        dc.glyphWidth = kW;
        dc.glyphHeight = kH;
        dc.ascent = 900;
        CRenderCharactor* base = Glyph(u'強');
        koma->AddItem(base);
        koma->Layout();
        EXPECT_EQ(koma->m_layoutRect, c.koma);
        EXPECT_EQ(base->m_layoutRect, c.base);
        EXPECT_EQ(dot->m_layoutRect, c.dot);
        EXPECT_EQ(koma->GetAxisOffset(), c.axisOffset);
        if (c.direction == WritingDirection::kHorizontal) {
            // A dot above adds its 300 to the base's ascent of 900; a dot below leaves the ascent
            // alone.
            EXPECT_EQ(koma->GetAscent(), c.position == 1 ? 1500 - 300 : 900);
        }
        // The dot stays out of the highlighted range: both ends are the base glyph.
        EXPECT_EQ(koma->GetHighlightFirst(), base);
        EXPECT_EQ(koma->GetHighlightLast(), base);
        // A rect far larger than the koma is passed to show that it is not taken over.
        koma->SetHitRect(Rect(-5000, -5000, 5000, 5000));
        EXPECT_EQ(koma->m_hitRect, c.koma) << "the cell is the koma's own box";
        EXPECT_EQ(base->m_hitRect, c.koma);

        std::unique_ptr<CRenderKoma> twin(koma->Clone());
        auto* dotTwin = static_cast<CRenderKomaEmpDotChar*>(twin.get());
        EXPECT_EQ(dotTwin->m_empDotFlag, 1);
        EXPECT_EQ(dotTwin->m_rubyItems.GetCount(), 1) << "a dot of its own";
    }
}

// The background of the next glyph can cover a ruby end that sticks out of its koma. Draw
// therefore remembers such a koma, and FlushPendingRuby draws the tail again.
TEST_F(RenderKomaRubyTest, ProtrudingTailIsRedrawnOnlyOverAPaintedBackground)
{
    attr->rubyAlign = 2;
    attr->rubyOverhang = 1;
    CRenderTextBox* box = MakeBox(WritingDirection::kHorizontal);
    box->m_active = 1;
    std::unique_ptr<CRenderKomaRuby> owned = MakeRuby(box, 1, 3, 400, 500);
    CRenderKomaRuby* ruby = owned.get();
    // The qualified call runs the plain container's AddItem and bypasses the text box's own. The
    // raw pointer was fetched earlier because owned is null after release().
    box->CRenderContainer::AddItem(owned.release());
    ruby->m_rubyFont.size = 7200;
    // Take empties the dc's log, so what is read next comes from Draw alone.
    dc.Take();
    EXPECT_EQ(ruby->Draw(0), 0u);
    const std::vector<std::string> drawn = dc.Take();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "DrawGlyph " + std::to_string(u'か') + " angle 0"), 3);
    EXPECT_EQ(GetPendingRuby(), ruby) << "the ruby's tail reaches over the next glyph";

    const RECT next = Rect(1000, 500, 2000, 1700);
    FlushPendingRuby(next);
    EXPECT_TRUE(dc.Take().empty()) << "no background was painted over the tail";
    // The flush forgets the pending ruby even when it draws nothing, so the test has to call Draw
    // again below.
    EXPECT_EQ(GetPendingRuby(), nullptr);

    ruby->Draw(0);
    dc.backBrush.colour = 0xFFFFFF80;
    dc.Take();
    // The rect begins at x 1000, so only the last ruby glyph, from 700 to 1100, reaches into it;
    // the one before ends at 700. That is why a single glyph is drawn again.
    FlushPendingRuby(Rect(1000, 0, 2000, 1700));
    const std::vector<std::string> redrawn = dc.Take();
    ASSERT_FALSE(redrawn.empty());
    EXPECT_EQ(std::count(redrawn.begin(), redrawn.end(), "DrawGlyph " + std::to_string(u'か') + " angle 0"), 1);
    // The redraw has to be clipped. rfind with position 0 tests for the prefix only, whatever
    // coordinates follow it in the log.
    EXPECT_NE(std::find_if(redrawn.begin(), redrawn.end(),
                           [](const std::string& s) { return s.rfind("CreateClipRegion", 0) == 0; }),
              redrawn.end());
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font) << "fonts and brushes as before";
    EXPECT_EQ(dc.GetBackBrushRecord(), &dc.backBrush);
    EXPECT_EQ(RectsOf(ruby->m_rubyItems).back(), Rect(700, 0, 1100, 500));

    // A ruby that ends inside its koma leaves nothing pending.
    attr->rubyOverhang = 0;
    // With overhang 0 the box runs from -100 to 1100 and takes in the whole ruby, so Draw has no
    // tail to remember.
    std::unique_ptr<CRenderKomaRuby> covered = MakeRuby(box, 1, 3, 400, 500);
    CRenderKomaRuby* inside = covered.get();
    box->CRenderContainer::AddItem(covered.release());
    inside->Draw(0);
    EXPECT_EQ(GetPendingRuby(), nullptr);
}

} // namespace
