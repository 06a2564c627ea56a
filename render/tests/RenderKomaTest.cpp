/*
 * Checks what komas, groups of glyphs that are laid out as one item, have in common: measuring,
 * moving, cutting, cloning, hit areas and nesting, along with variants that add a frame or squeeze
 * themselves into a column. A test attaches a koma to a text box, adds glyphs measured with the
 * dc's current metrics, calls Layout and compares rects. Spacing is not zero here, so the expected
 * sizes show which gap applies where. For a cut, TruncateKomaAt trims the koma and returns the
 * node to resume at, which ReopenControls then needs to update the pending flags.
 */
#include "TextFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderControls.h"
#include "render/RenderElement.h"
#include "render/RenderKoma.h"
#include "render/RenderStatus.h"

#include <memory>
#include <vector>

namespace {

constexpr LONG kW = 1000; // measured glyph width
constexpr LONG kH = 1200; // measured glyph height

class RenderKomaTest : public TextBoxItemTest {
protected:
    void SetUp() override
    {
        TextBoxItemTest::SetUp();
        // Two different values show which one is used: plain letters stand 20 apart, while a
        // raised glyph in a vertical line gets half of 50.
        attr->charSpace = 50;
        attr->letterSpace = 20;
        box = MakeBox(WritingDirection::kHorizontal);
    }

    // Builds a koma of the wanted type and attaches it before returning, so that AddItem will take
    // glyphs. The caller owns the result.
    template <typename Koma = CRenderKoma, typename... Args>
    std::unique_ptr<Koma> Attach(CRenderTextBox* to, Args... args)
    {
        auto koma = std::make_unique<Koma>(args...);
        koma->AttachToBlock(to);
        return koma;
    }

    // The flags mark a glyph as raised or lowered; the node is what a cut hands back as the place
    // to resume.
    CRenderCharactor* Glyph(WCHAR code, DWORD flags = 0, SRenderElementNode* node = nullptr)
    {
        auto* glyph = new CRenderCharactor;
        glyph->SetCode(code);
        glyph->m_partFlags = flags;
        glyph->m_sourceElement = node;
        return glyph;
    }

    CRenderTextBox* box = nullptr;
};

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

TEST_F(RenderKomaTest, WordKomaIsAsWideAsItsGlyphsAndGapsOnTheTallestBaseline)
{
    auto koma = Attach<CRenderKomaWord>(box);
    EXPECT_EQ(koma->m_komaKind, KomaKind::kWord);
    EXPECT_EQ(koma->m_availableLength, 100000);
    const float heights[] = {1200, 1500, 1200, 1200};
    const float ascents[] = {900, 1300, 900, 900};
    const WCHAR codes[] = {u'W', u'o', u'r', u'd'};
    for (int i = 0; i < 4; ++i) {
        // The metrics change before each AddItem, because a glyph is measured as it is added.
        dc.glyphHeight = heights[i];
        dc.ascent = ascents[i];
        EXPECT_EQ(koma->AddItem(Glyph(codes[i])), RenderStatus::kAccepted);
    }
    koma->Layout();
    EXPECT_EQ(Width(koma->m_layoutRect), 4 * kW + 3 * 20) << "three letter gaps";
    EXPECT_EQ(koma->GetAscent(), 1300);
    // The descents are 1200 - 900 = 300 and 1500 - 1300 = 200. Ascent and descent are maximised
    // separately, so the height is 1600 although no glyph is taller than 1500.
    EXPECT_EQ(Height(koma->m_layoutRect), 1300 + 300) << "tallest ascent and deepest descent";
    POSITION pos;
    koma->GetFirstWindowChild(pos);
    while (CRenderWindow* w = koma->NextWindowChild(pos))
        EXPECT_EQ(w->m_layoutRect.top + w->GetAscent(), koma->m_layoutRect.top + 1300) << "one baseline";
    EXPECT_FALSE(koma->m_splitFlag);

    WCHAR out[8] = {};
    // The second argument limits the copy to 3 of the 4 codes; with a null buffer nothing is
    // copied and the result is 0.
    EXPECT_EQ(koma->CopyGlyphCodes(out, 3), 3);
    EXPECT_EQ(std::u16string(out, 3), u"Wor");
    EXPECT_EQ(koma->CopyGlyphCodes(nullptr, 3), 0);

    // Moving the koma moves its glyphs with it.
    const RECT first = koma->GetFirstWindowChild(pos)->m_layoutRect;
    // The zero right and bottom are ignored: the koma takes the new corner and keeps its size.
    koma->SetLayoutRect(Rect(5000, 7000, 0, 0));
    EXPECT_EQ(koma->m_layoutRect.left, 5000);
    EXPECT_EQ(Width(koma->m_layoutRect), 4 * kW + 3 * 20);
    EXPECT_EQ(koma->GetFirstWindowChild(pos)->m_layoutRect.left, first.left + 5000);
    EXPECT_EQ(koma->GetFirstWindowChild(pos)->m_layoutRect.top, first.top + 7000);
}

TEST_F(RenderKomaTest, SpaceTakesTheWordSpaceAlongTheLine)
{
    for (WORD direction : {WritingDirection::kHorizontal, WritingDirection::kVertical}) {
        CRenderTextBox* b = MakeBox(direction);
        auto koma = Attach(b, KomaKind::kGroup);
        koma->AddItem(Glyph(u'a'));
        CRenderCharactor* space = Glyph(u' ');
        koma->AddItem(space);
        koma->AddItem(Glyph(u'b'));
        koma->Layout();
        // A space is 300 long and has neither kind of spacing beside it, so the koma measures 2 x
        // 1000 + 300 = 2300 across, or 2 x 1200 + 300 = 2700 down.
        const RECT& r = space->m_layoutRect;
        if (direction == WritingDirection::kHorizontal) {
            EXPECT_EQ(Width(r), 300);
            EXPECT_EQ(Width(koma->m_layoutRect), 2 * kW + 300) << "no spacing next to a space";
        } else {
            EXPECT_EQ(Height(r), 300);
            EXPECT_EQ(Width(r), 0);
            EXPECT_EQ(Height(koma->m_layoutRect), 2 * kH + 300);
        }
        // With an ascent of 0, a space cannot raise the koma's baseline.
        EXPECT_EQ(space->GetAscent(), 0);
    }
}

TEST_F(RenderKomaTest, RaisedAndLoweredGlyphsShiftInBothDirections)
{
    // Horizontal: a superscript raises the koma's ascent to h/2 + 2 x its ascent.
    auto koma = Attach(box, KomaKind::kGroup);
    koma->AddItem(Glyph(u'x'));
    CRenderCharactor* sup = Glyph(u'2', PartFlag::kRaised);
    koma->AddItem(sup);
    koma->Layout();
    // This is 600 + 1800 = 2400. The raised glyph's bottom comes to 2400 + 300 - 1500 = 1200, so
    // with its height of 1200 it touches the koma's top edge.
    EXPECT_EQ(koma->GetAscent(), kH / 2 + 2 * 900);
    EXPECT_EQ(sup->m_layoutRect.bottom, koma->m_layoutRect.top + koma->GetAscent() + 300 - (2 * 900 - kH / 2 + 300));

    auto lowered = Attach(box, KomaKind::kGroup);
    lowered->AddItem(Glyph(u'x'));
    CRenderCharactor* sub = Glyph(u'2', PartFlag::kLowered);
    lowered->AddItem(sub);
    lowered->Layout();
    // The lowered glyph reaches 600 below the baseline at 900, which makes the height 1500, and
    // its top lies at 300.
    EXPECT_EQ(Height(lowered->m_layoutRect), 900 + kH / 2);
    EXPECT_EQ(sub->m_layoutRect.top, 900 - 900 + (kH / 2 - 300));

    // Vertical: raised glyphs move right by their width, lowered ones left.
    CRenderTextBox* vbox = MakeBox(WritingDirection::kVertical);
    auto v = Attach(vbox, KomaKind::kGroup);
    CRenderCharactor* plain = Glyph(u'あ');
    CRenderCharactor* up = Glyph(u'1', PartFlag::kRaised);
    CRenderCharactor* down = Glyph(u'2', PartFlag::kLowered);
    v->AddItem(plain);
    v->AddItem(up);
    v->AddItem(down);
    v->Layout();
    EXPECT_EQ(up->m_layoutRect.left, plain->m_layoutRect.left + kW);
    EXPECT_EQ(down->m_layoutRect.left, plain->m_layoutRect.left - kW);
    // The plain glyph spans 500 on either side of the axis and each shifted glyph adds 1000 on its
    // side: 3000 in all, with the axis at 1500.
    EXPECT_EQ(Width(v->m_layoutRect), kW / 2 + kW + kW + kW / 2);
    EXPECT_EQ(v->GetAxisOffset(), kW / 2 + kW);
    // charSpace is 50, hence the 25.
    EXPECT_EQ(up->m_layoutRect.top, plain->m_layoutRect.bottom + 25) << "half the spacing next to a superscript";
}

TEST_F(RenderKomaTest, BoxKomaInsetForSolidAndDoubleFrames)
{
    struct Case {
        WORD style;
        int pad;
    };
    // Set before the koma is attached, because the available length, checked before any layout,
    // already has the inset taken off both sides.
    box->m_pen.width = 2880;
    for (Case c : {Case{0x30, 8319}, Case{0x10, 4480}}) {
        auto koma = Attach<CRenderKomaBox>(box, c.style);
        EXPECT_EQ(koma->GetPad(), c.pad) << std::hex << c.style;
        EXPECT_EQ(koma->m_availableLength, 100000 - 2 * c.pad);
        koma->AddItem(Glyph(u'A'));
        koma->Layout();
        // With a pad of 4480 the width is 1000 + 2 x 4480 = 9960. The ascent takes the pad only
        // once, since just the upper side lies above the baseline.
        EXPECT_EQ(Width(koma->m_layoutRect), kW + 2 * c.pad);
        EXPECT_EQ(Height(koma->m_layoutRect), kH + 2 * c.pad);
        EXPECT_EQ(koma->GetAscent(), 900 + c.pad);
        EXPECT_TRUE(EqualRect(&koma->m_hitRect, &koma->m_layoutRect));

        std::unique_ptr<CRenderKoma> twin(koma->Clone());
        // A clone keeps the inset but starts without children.
        EXPECT_EQ(static_cast<CRenderKomaBox*>(twin.get())->GetPad(), c.pad);
        EXPECT_TRUE(twin->m_children.IsEmpty());
    }
}

TEST_F(RenderKomaTest, YokomojiWiderThanTheColumnIsSqueezedToFit)
{
    struct Case {
        LONG columnWidth;
        LONG width; // after layout
    };
    // Three digits of 1000 and two letter gaps of 20: a column of 2000 squeezes them, one of 0
    // leaves them as they are.
    for (Case c : {Case{2000, 2000}, Case{5000, 3 * kW + 40}, Case{0, 3 * kW + 40}}) {
        CRenderTextBox* vbox = MakeBox(WritingDirection::kVertical);
        vbox->m_layoutRect = Rect(0, 0, c.columnWidth, 100000);
        auto koma = Attach<CRenderKomaYokomoji>(vbox);
        // The available rect of a block comes from its parent chain; give the koma its width.
        koma->m_availableLength = c.columnWidth;
        koma->m_font.size = 3000;
        for (WCHAR ch : std::u16string(u"123"))
            koma->AddItem(Glyph(ch));
        // Set by hand to show who resets it: squeezing makes the koma fit and clears the flag,
        // while a layout that squeezes nothing leaves it at 1.
        koma->m_splitFlag = 1;
        koma->Layout();
        // A squeezed koma may fall up to 3 short of the column but must not exceed it.
        EXPECT_LE(Width(koma->m_layoutRect), c.width) << c.columnWidth;
        EXPECT_GE(Width(koma->m_layoutRect), c.width - 3) << c.columnWidth;
        POSITION pos;
        koma->GetFirstWindowChild(pos);
        while (CRenderWindow* w = koma->NextWindowChild(pos)) {
            // Squeezing must not shrink a glyph, or the font below, to nothing.
            EXPECT_GT(Width(w->m_layoutRect), 0);
            EXPECT_GT(Height(w->m_layoutRect), 0);
        }
        EXPECT_GT(koma->m_font.size, 0);
        EXPECT_EQ(koma->m_splitFlag, c.columnWidth == 2000 ? 0 : 1);
        EXPECT_EQ(koma->GetAxisOffset(), Width(koma->m_layoutRect) / 2);
    }
}

TEST_F(RenderKomaTest, TruncateKeepsTheGlyphsThatFitAndReopensTheElementsAfterIt)
{
    constexpr WORD kTag = RENDER_ELEMENT_TAG, kChar = RENDER_ELEMENT_CHARACTER;
    // 0 koma begin, 1 'a', 2 font size (begin), 3 'b', 4 emphasis-line end with its begin 7,
    // 5 space tag, 6 'c', 7 an emphasis-line begin outside the koma
    ElementList list({{kTag, KVF_TAG_KOMA_BEGIN},
                      {kChar, u'a'},
                      {kTag, KVF_TAG_FONT_SIZE},
                      {kChar, u'b'},
                      {kTag, KVF_TAG_EMP_LINE_END},
                      {kTag, KVF_TAG_SPACE},
                      {kChar, u'c'},
                      {kTag, KVF_TAG_EMP_LINE_BEGIN}});
    list[4]->partner = list[7];

    // The limit is 2110. Two glyphs with their gap take 2020 and fit; a third would bring 3040,
    // which sets the split flag.
    CRenderTextBox* narrow = MakeBox(WritingDirection::kHorizontal, 2 * kW + 2 * 50 + 10);
    auto koma = Attach(narrow, KomaKind::kGroup);
    koma->m_sourceElement = list[0];
    koma->AddItem(Glyph(u'a', 0, list[1]));
    koma->AddItem(new CRenderCtrlFontSize(0, 0));
    koma->AddItem(Glyph(u'b', 0, list[3]));
    EXPECT_FALSE(koma->m_splitFlag);
    // This control comes after the last glyph that fits, so it is dropped with the cut, while the
    // font size control between the two kept glyphs stays.
    koma->AddItem(new CRenderCtrlTextColor(0, 0xFF000000));
    koma->AddItem(Glyph(u'c', 0, list[6]));
    EXPECT_TRUE(koma->m_splitFlag);
    koma->Layout();

    SRenderElementNode* resume = koma->TruncateKomaAt();
    EXPECT_EQ(resume, list[6]);
    EXPECT_EQ(koma->m_children.GetCount(), 3) << "the glyphs that fit and the control between them";
    EXPECT_EQ(Width(koma->m_layoutRect), 2 * kW + 20);

    koma->ReopenControls(resume);
    EXPECT_EQ(GetSplitElement(), list[6]->element);
    EXPECT_EQ(GetStopElement(), list[0]);
    // The kept characters 1 and 3 and the space tag 5 are cleared. The begin code 2 stays pending.
    // The end code 4 is cleared together with its partner 7, although 7 lies after the cut.
    const bool pendingAfter[] = {true, false, true, false, false, false, true, false};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(list.Pending(i), pendingAfter[i]) << "element " << i;
}

TEST_F(RenderKomaTest, ReopenTreatsBeginAndEndCodesByClass)
{
    const WORD begins[] = {0x001D,
                           PseudoCode::kBeginWord,
                           KVF_TAG_FONT_SIZE,
                           KVF_TAG_PAR_SKIP,
                           KVF_TAG_RUBY_ALIGN,
                           KVF_TAG_EMP_LINE_MODE,
                           KVF_TAG_ITALIC_BEGIN,
                           KVF_TAG_GAIJI_BEGIN,
                           KVF_TAG_KOMA_BEGIN,
                           KVF_TAG_BOX_KOMA_BEGIN,
                           KVF_TAG_CHAR_SPACE,
                           KVF_TAG_LINE_COLOR};
    const WORD ends[] = {PseudoCode::kEndWord, KVF_TAG_ITALIC_END,   KVF_TAG_GAIJI_END,       KVF_TAG_RUBY_END,
                         KVF_TAG_KOMA_END,     KVF_TAG_BOX_KOMA_END, KVF_TAG_AUTO_SPACING_END};
    const WORD others[] = {KVF_TAG_PARAGRAPH_BEGIN, KVF_TAG_PARAGRAPH_END, KVF_TAG_SPACE, KVF_TAG_LINE_END};
    auto run = [&](WORD code, bool& selfPending, bool& partnerPending) {
        ElementList list({{RENDER_ELEMENT_TAG, KVF_TAG_KOMA_BEGIN},
                          {RENDER_ELEMENT_TAG, code},
                          {RENDER_ELEMENT_CHARACTER, u'x'},
                          {RENDER_ELEMENT_TAG, KVF_TAG_LINE_COLOR}});
        // Element 3 lies beyond the cut element 2, so its flag can change only through this link.
        list[1]->partner = list[3];
        // Reopening works from the source elements, so this koma needs neither a text box nor
        // glyphs.
        CRenderKoma koma(KomaKind::kGroup);
        koma.m_sourceElement = list[0];
        koma.ReopenControls(list[2]);
        selfPending = list.Pending(1);
        partnerPending = list.Pending(3);
        EXPECT_TRUE(list.Pending(0)) << "the koma's own element is left alone";
        EXPECT_TRUE(list.Pending(2)) << "the cut element is not visited";
    };
    // A begin code leaves both flags set, an end code clears its own and its partner's, and the
    // other codes clear only their own.
    bool self = false, partner = false;
    for (WORD c : begins) {
        run(c, self, partner);
        EXPECT_TRUE(self && partner) << std::hex << c;
    }
    for (WORD c : ends) {
        run(c, self, partner);
        EXPECT_TRUE(!self && !partner) << std::hex << c;
    }
    for (WORD c : others) {
        run(c, self, partner);
        EXPECT_TRUE(!self && partner) << std::hex << c;
    }
}

TEST_F(RenderKomaTest, HitRectIsSpreadOverTheChildren)
{
    CRenderTextBox* vbox = MakeBox(WritingDirection::kVertical);
    auto koma = Attach(vbox, KomaKind::kGroup);
    CRenderCharactor* a = Glyph(u'あ');
    CRenderCharactor* b = Glyph(u'い');
    koma->AddItem(a);
    koma->AddItem(b);
    koma->Layout();
    // The rect is divided along the line at the second glyph's top, so the cells meet without a
    // gap, and the outer ones stretch to -20 and 3000.
    koma->SetHitRect(Rect(-100, -20, 900, 3000));
    // EqualRect needs addresses. The const reference gives the temporary one, and the temporary
    // lives until the end of the full expression.
    EXPECT_TRUE(EqualRect(&a->m_hitRect, &(const RECT&)Rect(-100, -20, 900, b->m_layoutRect.top)));
    EXPECT_TRUE(EqualRect(&b->m_hitRect, &(const RECT&)Rect(-100, b->m_layoutRect.top, 900, 3000)));
}

TEST_F(RenderKomaTest, GlyphOutsideATextBoxIsNotTaken)
{
    CRenderKoma koma(KomaKind::kGroup);
    // A refused glyph still belongs to the caller, so the unique_ptr deletes it here.
    std::unique_ptr<CRenderCharactor> glyph(Glyph(u'a'));
    EXPECT_EQ(koma.AddItem(glyph.get()), RenderStatus::kNotTaken);
    EXPECT_TRUE(koma.m_children.IsEmpty());
}

TEST_F(RenderKomaTest, NestedKomasAreLaidOutInnermostFirst)
{
    auto outer = Attach(box, KomaKind::kGroup);
    auto* inner = new CRenderKoma(KomaKind::kGroup);
    inner->AttachToBlock(box);
    inner->AddItem(Glyph(u'a'));
    inner->AddItem(Glyph(u'b'));
    outer->AddItem(inner);
    inner->m_layoutRect.right = inner->m_layoutRect.left; // stale extent
    outer->LayoutNested();
    // The width is back from 0 to 2020, so the outer koma's pass has laid out the inner one again
    // instead of using its old rect.
    EXPECT_EQ(Width(inner->m_layoutRect), 2 * kW + 20);
    // Both lookups go down into the nested koma.
    EXPECT_EQ(outer->GetFirstGlyph()->m_code, u'a');
    EXPECT_EQ(outer->GetLastGlyph()->m_code, u'b');
    // A koma without ruby reports the smallest int rather than 0.
    EXPECT_EQ(outer->GetTopProtrusion(), static_cast<int>(0x80000000u));
    EXPECT_EQ(outer->GetFirstBaseAscent(), 900);
}

} // namespace
