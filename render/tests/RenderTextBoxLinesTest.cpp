/*
 * Feeds short texts into boxes of known size and compares the lines that come out: where they
 * break, where they lie and how their glyphs are spread. Items first collect on the box's pending
 * line; when the line is full or a line end arrives, it is committed to the box's children behind
 * a line head control. The helpers read the lines back from those children, so a test has to end
 * the last line before looking at it. The tests run in both writing directions with mirrored
 * boxes, which lets one set of numbers serve both.
 */
#include "ElementText.h"
#include "TextFixtures.h"
#include "bookfile/KVFTagCodes.h"

#include "render/RenderControls.h"
#include "render/RenderElement.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr WORD kDirections[] = {WritingDirection::kHorizontal, WritingDirection::kVertical};

// Fixes the metrics that the expected numbers rest on: glyphs are 1000 square with an ascent of
// 800, which leaves 200 below the baseline.
class RenderTextBoxLinesTest : public TextItemTest {
protected:
    void SetUp() override
    {
        TextItemTest::SetUp();
        SetBaseUnit(10);
        dc.glyphWidth = dc.glyphHeight = 1000;
        dc.ascent = 800;
    }

    // A box whose lines are `length` long, each glyph 1000 along the line.
    CRenderTextBox* MakeBox(WORD direction, LONG length)
    {
        auto* b = new CRenderTextBox(direction);
        panel->CRenderContainer::AddItem(b);
        auto* attr = new CRenderTextAttr;
        attr->fontSize = 1000;
        attr->wordSpace = 1000;
        // Larger than a glyph, so that in ordinary lines the skip and not the glyph's height
        // decides the pitch.
        attr->baseLineSkip = 1500;
        attr->lineSpace = 0;
        attr->parIndent = 0;
        attr->parSkip = 0;
        b->SetAttr(attr);
        // Content and layout rectangles start out equal, so there is no margin; the foot margin
        // test moves them apart afterwards.
        b->m_contentRect = b->m_layoutRect =
            direction == WritingDirection::kVertical ? Rect(0, 0, 90000, length) : Rect(0, 0, length, 90000);
        // The rectangles were only just set, so the pen is put at the start of the first line by
        // hand.
        b->m_xOffset = b->m_yOffset = 0;
        b->m_paragraphStart = 0;
        return b;
    }

    // Feeds `text` and ends the line.
    void Feed(CRenderTextBox* b, const std::u16string& text)
    {
        // Kept in the fixture and not in a local, because the box can still point to the text's
        // nodes after this returns, as the stop element does.
        texts.emplace_back(std::make_unique<ElementText>(text));
        const ElementText::Fed fed = texts.back()->Feed(b);
        EXPECT_TRUE(fed.ended) << "layout does not end";
        EXPECT_FALSE(fed.full);
        // The last line is still pending at this point; without the line end, Lines would miss it.
        b->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0));
    }

    // The committed lines as text.
    static std::vector<std::u16string> Lines(CRenderTextBox* b)
    {
        std::vector<std::u16string> lines;
        for (POSITION pos = b->m_children.GetHeadPosition(); pos;) {
            CRenderItem* item = b->m_children.GetNext(pos);
            // A line head starts a new string and the glyphs after it are appended. It must come
            // before the first glyph, since lines.back() needs an entry. Glyphs inside a koma are
            // not seen, as only the box's direct children are read.
            if (CRenderControl* c = AsControl(item); c && c->m_code == PseudoCode::kLineHead)
                lines.emplace_back();
            else if (CRenderCharactor* g = AsGlyph(item))
                lines.back() += static_cast<char16_t>(g->m_code);
        }
        return lines;
    }

    static std::vector<CRenderCharactor*> Glyphs(CRenderTextBox* b)
    {
        std::vector<CRenderCharactor*> glyphs;
        for (POSITION pos = b->m_children.GetHeadPosition(); pos;)
            if (CRenderCharactor* g = AsGlyph(b->m_children.GetNext(pos)))
                glyphs.push_back(g);
        return glyphs;
    }

    // Held by pointer so that a text keeps its address when the vector grows; tests keep
    // references to it and to its nodes.
    std::vector<std::unique_ptr<ElementText>> texts;
};

// Makes mismatches readable in the test output. The kana and Japanese punctuation used here take
// three bytes each: あ, 0x3042, becomes E3 81 82.
std::string Utf8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST_F(RenderTextBoxLinesTest, KinsokuAtLineStartAndEnd)
{
    struct Case {
        const char* what;
        std::u16string text;
        LONG length;
        std::vector<std::u16string> lines;
    };
    // At length 10000 ten glyphs fill the line, so the eleventh would start the next. In the first
    // case that is 、, which may not start a line, so こ goes with it. In the second, ten glyphs
    // plus a 、 of half width come to exactly 10500 and it stays. In the third neither 。 nor 」 may
    // start a line, so the break moves back past both to け.
    const Case cases[] = {
        {"、 cannot squeeze: one item pushed out",
         u"あいうえおかきくけこ、さ",
         10000,
         {u"あいうえおかきくけ", u"こ、さ"}},
        {"、 set half width at the line end", u"あいうえおかきくけこ、さ", 10500, {u"あいうえおかきくけこ、", u"さ"}},
        {"」 followed by 。: two items pushed out",
         u"あいうえおかきくけ」。さ",
         10000,
         {u"あいうえおかきく", u"け」。さ"}},
        {"「 at the line end moves on", u"あいうえおかきくけ「さし", 10000, {u"あいうえおかきくけ", u"「さし"}},
        {"ー and small kana pushed out", u"あいうえおかきくけこっさ", 10000, {u"あいうえおかきくけ", u"こっさ"}},
        {"fewer than five items: no kinsoku", u"あいう、え", 3000, {u"あいう", u"、え"}},
        {"an item that ends at the column edge fits", u"あいう", 3000, {u"あいう"}},
    };
    for (WORD direction : kDirections)
        for (const Case& c : cases) {
            CRenderTextBox* b = MakeBox(direction, c.length);
            Feed(b, c.text);
            // Both sides are converted, so that a failure prints text and not character numbers.
            std::vector<std::string> got, want;
            for (const auto& l : Lines(b))
                got.push_back(Utf8(l));
            for (const auto& l : c.lines)
                want.push_back(Utf8(l));
            EXPECT_EQ(got, want) << c.what << " direction " << direction;
        }
}

TEST_F(RenderTextBoxLinesTest, AnItemLongerThanTheLineTakesALineOfItsOwn)
{
    for (WORD direction : kDirections) {
        // Not even one glyph of 1000 fits in 600. An empty line has to accept it all the same, or
        // layout would never advance.
        CRenderTextBox* b = MakeBox(direction, 600);
        Feed(b, u"あいう");
        EXPECT_EQ(Lines(b), (std::vector<std::u16string>{u"あ", u"い", u"う"}));
    }
}

TEST_F(RenderTextBoxLinesTest, LinePitchFollowsTheLargestGlyph)
{
    for (WORD direction : kDirections) {
        const bool v = direction == WritingDirection::kVertical;
        // Set again for each direction, because the first pass leaves the metrics at 3000.
        dc.glyphWidth = dc.glyphHeight = 1000;
        dc.ascent = 800;
        CRenderTextBox* b = MakeBox(direction, 3000);
        Feed(b, u"あいう");
        // The second line holds a glyph three times the size.
        dc.glyphWidth = dc.glyphHeight = 3000;
        dc.ascent = 2400;
        b->AddItem(new CRenderCharactor);
        b->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0));
        // Stops the test here if a line is missing, since both entries are read by index below.
        ASSERT_EQ(b->m_linePositions.size(), 2u);
        if (v) {
            // Centre offset 300 under a line skip of 1500; then 500 + 1500 after the axis.
            EXPECT_EQ(b->m_linePositions[0], 90000 - 1200);
            EXPECT_EQ(b->m_linePositions[1], 90000 - 1200 - 2000);
        } else {
            EXPECT_EQ(b->m_linePositions[0], 1500) << "the line skip exceeds the ascent";
            // The first line ends at 1500 + 200 = 1700. The large glyph's ascent of 2400 exceeds
            // the skip of 1500, so the second baseline is at 4100.
            EXPECT_EQ(b->m_linePositions[1], 1500 + 200 + 2400);
            EXPECT_EQ(Glyphs(b)[0]->m_layoutRect.bottom, 1500 + 200);
        }
    }
}

TEST_F(RenderTextBoxLinesTest, LineOfOnlySpacesTakesTheLineSkip)
{
    for (WORD direction : kDirections) {
        CRenderTextBox* b = MakeBox(direction, 3000);
        Feed(b, u"    ");
        EXPECT_EQ(Lines(b), (std::vector<std::u16string>{u"   ", u" "}));
        // Spaces have no part in the line's height, so the plain skip counts. In vertical writing
        // the full 1500 is used, without the centre offset that gives 1200 for a line of glyphs.
        const LONG first = direction == WritingDirection::kVertical ? 90000 - 1500 : 1500;
        EXPECT_EQ(b->m_linePositions[0], first);
    }
}

TEST_F(RenderTextBoxLinesTest, SpacingBetweenItems)
{
    for (WORD direction : kDirections) {
        const bool v = direction == WritingDirection::kVertical;
        CRenderTextBox* b = MakeBox(direction, 20000);
        b->m_textAttr->charSpace = 100;
        b->m_textAttr->letterSpace = 40;
        // Aligned to the start, so that no free room is shared out between the glyphs and the gaps
        // are only those set here.
        b->m_textAttr->alignment = 1;
        auto add = [&](WCHAR code, DWORD flags = 0) {
            auto* g = new CRenderCharactor;
            g->SetCode(code);
            // Has to be set before AddItem, which places the glyph and picks the gap in front of
            // it.
            g->m_partFlags = flags;
            b->AddItem(g);
            return g;
        };
        auto start = [&](CRenderCharactor* g) { return v ? g->m_layoutRect.top : g->m_layoutRect.left; };
        CRenderCharactor* a = add(u'a');
        CRenderCharactor* bb = add(u'b');
        CRenderCharactor* kana = add(u'あ');
        // The space is not placed by itself; it is added to the gap before the next glyph, on top
        // of the usual character space.
        b->AddItem(new CRenderCtrlSpace(0, 500));
        CRenderCharactor* after = add(u'い');
        CRenderCharactor* sup = add(u'2', PartFlag::kRaised);
        CRenderCharactor* sup2 = add(u'3', PartFlag::kRaised);
        b->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0));
        // Only differences are compared. On top of the glyph's 1000, two Latin letters get the
        // letter space of 40 and a mixed pair the character space of 100. A superscript beside a
        // normal glyph gets half of that, 50, and two superscripts get nothing.
        EXPECT_EQ(start(bb) - start(a), 1000 + 40) << "two Latin letters";
        EXPECT_EQ(start(kana) - start(bb), 1000 + 100) << "Latin letter and kana";
        EXPECT_EQ(start(after) - start(kana), 1000 + 100 + 500) << "pending space";
        EXPECT_EQ(start(sup) - start(after), 1000 + 50) << "superscript next to a normal glyph";
        EXPECT_EQ(start(sup2) - start(sup), 1000) << "two superscripts";
    }
}

TEST_F(RenderTextBoxLinesTest, AlignmentOfAnEndedLine)
{
    struct Case {
        SHORT alignment;
        LONG start;
    };
    for (WORD direction : kDirections)
        for (Case c : {Case{1, 0}, Case{4, 3500}, Case{8, 7000}}) {
            CRenderTextBox* b = MakeBox(direction, 10000);
            b->m_textAttr->alignment = c.alignment;
            Feed(b, u"あいう");
            CRenderCharactor* first = Glyphs(b)[0];
            EXPECT_EQ(direction == WritingDirection::kVertical ? first->m_layoutRect.top : first->m_layoutRect.left,
                      c.start)
                << c.alignment << " direction " << direction;
        }
}

TEST_F(RenderTextBoxLinesTest, JustificationSharesAndSentenceEnds)
{
    struct Case {
        std::u16string text;
        LONG length;
        std::vector<LONG> moved; // per glyph, from its place before justification
    };
    // The second row has 10 to share over three gaps. The gap after 。 counts three times, so there
    // are 1 + 3 + 1 = 5 shares of 2, and the glyphs move by 0, 2, 8 and 10. In the third row 9
    // does not divide by two gaps; the earlier one gets 5 and the later 4.
    const Case cases[] = {
        {u"あい", 2007, {0, 7}},
        {u"あ。いう", 4010, {0, 2, 8, 10}}, // three shares after a mid-line 。
        {u"あい。", 3009, {0, 5, 9}}, // a final 。 gets no extra gap
    };
    for (WORD direction : kDirections)
        for (const Case& c : cases) {
            const bool v = direction == WritingDirection::kVertical;
            CRenderTextBox* b = MakeBox(direction, c.length);
            std::vector<CRenderCharactor*> glyphs;
            // The glyphs all fit, so they stay on the pending line, where JustifyLine can be
            // called on them directly.
            for (char16_t code : c.text) {
                auto* g = new CRenderCharactor;
                g->SetCode(code);
                b->AddItem(g);
                glyphs.push_back(g);
            }
            // Noted first, because justifying moves the glyphs' rectangles in place.
            std::vector<LONG> before;
            for (auto* g : glyphs)
                before.push_back(v ? g->m_layoutRect.top : g->m_layoutRect.left);
            RECT col;
            b->GetContentRect(col);
            b->JustifyLine(col, b->m_pendingLine, glyphs.back());
            for (size_t i = 0; i < glyphs.size(); ++i)
                EXPECT_EQ((v ? glyphs[i]->m_layoutRect.top : glyphs[i]->m_layoutRect.left) - before[i], c.moved[i])
                    << Utf8(c.text) << " glyph " << i << " direction " << direction;
            EXPECT_EQ(v ? glyphs.back()->m_layoutRect.bottom : glyphs.back()->m_layoutRect.right,
                      v ? col.bottom : col.right)
                << "flush with the column edge";
        }
}

TEST_F(RenderTextBoxLinesTest, FullBoxReportsAndKeepsNothingPending)
{
    for (WORD direction : kDirections) {
        CRenderTextBox* b = MakeBox(direction, 2000);
        // Room for one line across the column but not for two. Vertical lines advance from the
        // right edge, so the left edge is the one moved.
        if (direction == WritingDirection::kVertical)
            b->m_contentRect.left = b->m_contentRect.right - 2000;
        else
            b->m_contentRect.bottom = 2000;
        DWORD last = 0;
        // The limit of 8 glyphs ends the loop even if the box never reports that it is full.
        for (int i = 0; i < 8 && !(last & RenderStatus::kFull); ++i) {
            auto* g = new CRenderCharactor;
            g->SetCode(u'あ');
            last = b->AddItem(g);
            // The status decides who owns the glyph: one that was not kept is still the test's to
            // delete.
            if (!RenderStatus::IsItemKept(last))
                delete g;
        }
        EXPECT_TRUE(last & RenderStatus::kFull);
        EXPECT_TRUE(last & RenderStatus::kInParagraph);
        EXPECT_TRUE(b->m_pendingLine.IsEmpty());
        EXPECT_EQ(Lines(b).size(), 1u);
    }
}

TEST_F(RenderTextBoxLinesTest, LatinWordMovesWholeToTheNextLine)
{
    for (WORD direction : kDirections) {
        const bool v = direction == WritingDirection::kVertical;
        CRenderTextBox* b = MakeBox(direction, 10000);
        texts.emplace_back(std::make_unique<ElementText>(u"あいうえおかき"));
        texts.back()->Feed(b);
        // The letters gather in the word koma, so none of them can break the line. Whether the
        // word fits is known only when its end arrives, and that status is what the lambda
        // returns.
        auto word = [&]() {
            b->AddItem(new CRenderControl(PseudoCode::kBeginWord, 0));
            for (char16_t c : std::u16string(u"abcd")) {
                auto* g = new CRenderCharactor;
                g->SetCode(c);
                b->AddItem(g);
            }
            return b->AddItem(new CRenderControl(PseudoCode::kEndWord, 0));
        };
        // Seven kana take 7000 and the word 4000, so 11000 is too long for 10000: the line is
        // committed without the word, which has to be fed again.
        const DWORD full = word();
        EXPECT_TRUE(full & RenderStatus::kLineCommitted) << direction;
        EXPECT_FALSE(RenderStatus::IsItemKept(full)) << "the word is set again on the next line";
        EXPECT_EQ(Lines(b), (std::vector<std::u16string>{u"あいうえおかき"}));
        EXPECT_TRUE(RenderStatus::IsItemKept(word()));
        b->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0));
        CRenderKoma* koma = nullptr;
        // Lines does not look inside a koma, so the word is found as the first koma among the
        // committed children.
        for (POSITION pos = b->m_children.GetHeadPosition(); pos && !koma;)
            koma = AsKoma(b->m_children.GetNext(pos));
        ASSERT_NE(koma, nullptr);
        EXPECT_EQ(v ? koma->m_layoutRect.top : koma->m_layoutRect.left, 0) << "the word begins the next line";
        EXPECT_EQ(b->m_linePositions.size(), 2u);
    }
}

TEST_F(RenderTextBoxLinesTest, StopAtALineStartTakesAnItemBackFromTheCommittedLine)
{
    for (WORD direction : kDirections) {
        CRenderTextBox* b = MakeBox(direction, 7000);
        texts.emplace_back(std::make_unique<ElementText>(u"あいうえおかきく"));
        ElementText& text = *texts.back();
        // The line breaks before く, which is then dropped: the next item that arrives is 。.
        const ElementText::Fed fed = text.Feed(b);
        // All eight glyphs must have been taken: seven fill the line of 7000 and く waits on the
        // next one.
        ASSERT_EQ(fed.next, text.text.size());
        delete b->m_pendingLine.RemoveTail(); // く, set again below
        // Removing the item from the list does not move the pen back, so that is done by hand; the
        // line must look as if nothing had been set on it.
        b->m_yOffset = b->m_xOffset = 0;
        auto* stop = new CRenderCharactor;
        stop->SetCode(u'。');
        // 。 may not start a line and there is nothing before it on this one, so the box reopens
        // the committed line and takes き from its end.
        const DWORD status = b->AddItem(stop);
        // The stop is not kept when an item is taken back, so it is still the test's to delete.
        delete stop;
        EXPECT_EQ(status, RenderStatus::kTakenBack | RenderStatus::kAccepted) << direction;
        EXPECT_EQ(Lines(b), (std::vector<std::u16string>{u"あいうえおか"})) << "き moves to the next line";
        EXPECT_EQ(GetStopElement(), &text.nodes[6]) << "layout resumes at き";
        RECT col;
        b->GetContentRect(col);
        const RECT& last = Glyphs(b).back()->m_layoutRect;
        // Six glyphs now stretch over the 7000 that seven filled before.
        EXPECT_EQ(direction == WritingDirection::kVertical ? last.bottom : last.right,
                  direction == WritingDirection::kVertical ? col.bottom : col.right)
            << "the shortened line is justified again";
    }
}

TEST_F(RenderTextBoxLinesTest, LastLineOfTheTextMayUseTheFootMargin)
{
    struct Case {
        bool textEnds;
        LONG footMargin;
        bool fits;
    };
    // The first line needs 1700 across the line (horizontal: line skip 1500 and descent 200;
    // vertical: line skip 1500 less the centre offset 300, and 500 before the axis); the column
    // has 1400.
    for (WORD direction : kDirections)
        for (Case c : {Case{true, 500, true}, Case{true, 300, false}, Case{false, 500, false}}) {
            const bool v = direction == WritingDirection::kVertical;
            CRenderTextBox* b = MakeBox(direction, 5000);
            if (v)
                b->m_contentRect.left = b->m_contentRect.right - 1400;
            else
                b->m_contentRect.bottom = 1400;
            b->m_footMargin = c.footMargin;
            // The layout rectangle reaches past the content by the foot margin, on the side
            // towards which the lines advance.
            if (v)
                b->m_layoutRect.left = b->m_contentRect.left - c.footMargin;
            else
                b->m_layoutRect.bottom = 1400 + c.footMargin;
            texts.emplace_back(std::make_unique<ElementText>(u"あい"));
            ElementText& text = *texts.back();
            // The last node only points to this element, so it has to stay alive until the line
            // end below has been handled.
            SRenderElement end;
            end.kind = RENDER_ELEMENT_END;
            // Code 10 counts as the end of the whole text; 3 is an end after which the margin may
            // not be used.
            end.code = c.textEnds ? 10 : 3;
            text.nodes.back().element = &end;
            text.Feed(b);
            const DWORD status = b->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0));
            // A status of 0 means the line end was handled with nothing to report; if the line
            // does not fit, some flag is set.
            EXPECT_EQ(status == 0, c.fits) << c.textEnds << " " << c.footMargin << " direction " << direction;
            if (c.fits) {
                EXPECT_EQ(Lines(b).size(), 1u);
                // The 300 taken by the line is deducted, which leaves 200 of the 500.
                EXPECT_EQ(b->m_footMargin, c.footMargin - 300);
            }
        }
}

} // namespace
