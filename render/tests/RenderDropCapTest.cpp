// Drop caps and fill repeats in the text box: the big character and the lines beside it in
// both writing directions, the kinds of fill line, the count of leader dots and the relayout
// with the counted dots, which ends flush with the page number.
#include "ElementText.h"
#include "PixelPageFixture.h"
#include "TextFixtures.h"
#include "bookfile/KVFTagCodes.h"

#include "render/RenderControls.h"
#include "render/RenderFillRepeat.h"

#include <memory>
#include <string>
#include <vector>

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

constexpr WORD kDirections[] = {WritingDirection::kHorizontal, WritingDirection::kVertical};
constexpr WCHAR kDot = 0x30FB; // measures 0.7 of the font size
constexpr WCHAR kNoShape = 0xE000; // a code the face has no glyph for: no extent

// Glyphs are squares of the current font's size with an ascent of 0.8 of it, so that the big
// character of a drop cap measures big.
class ScalingDrawContext : public MeasuringDrawContext {
public:
    int DrawGlyph(gfx::Bitmap* target, WCHAR code, gfx::RectF* rect, float angle, float* ascentOut) override
    {
        if (target)
            return MeasuringDrawContext::DrawGlyph(target, code, rect, angle, ascentOut);
        const float size = GetCurrentFont() ? GetCurrentFont()->size : 1000;
        rect->width = rect->height = code == kNoShape ? 0 : code == kDot ? size * 0.7f : size;
        if (ascentOut)
            *ascentOut = size * 0.8f;
        return 1;
    }
};

class RenderDropCapTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetDrawContext(&dc);
        SetReaderController(&controller);
        SetFirstDrawTarget(reinterpret_cast<gfx::Bitmap*>(0x1000));
        SetBaseUnit(10);
        dc.font.size = 1000;
    }

    static CRenderTextAttr* NewAttr(LONG skip)
    {
        auto* attr = new CRenderTextAttr;
        attr->fontSize = 1000;
        attr->wordSpace = 1000;
        attr->baseLineSkip = skip;
        attr->lineSpace = 0;
        attr->parIndent = 0;
        attr->parSkip = 0;
        return attr;
    }

    // A box of lines `length` long, glyphs 1000 along them, a line pitch of `skip`.
    CRenderTextBox* MakeBox(WORD direction, LONG length = 20000, LONG skip = 1500)
    {
        auto* b = new CRenderTextBox(direction);
        screen.Contents()->CRenderContainer::AddItem(b);
        b->SetAttr(NewAttr(skip));
        b->m_contentRect = b->m_layoutRect =
            direction == WritingDirection::kVertical ? Rect(0, 0, 50000, length) : Rect(0, 0, length, 50000);
        b->m_xOffset = b->m_yOffset = 0;
        return b;
    }

    CRenderCharactor* Glyph(WCHAR code, int32_t repeatMode = 0, SRenderElementNode* node = nullptr)
    {
        auto* glyph = new CRenderCharactor;
        glyph->SetCode(code);
        glyph->m_repeatMode = repeatMode;
        glyph->m_sourceElement = node;
        return glyph;
    }

    // Feeds `text` glyph by glyph (breaking lines as needed).
    void Feed(CRenderTextBox* b, const std::u16string& text)
    {
        texts.push_back(std::make_unique<ElementText>(text));
        const ElementText::Fed fed = texts.back()->Feed(b);
        EXPECT_TRUE(fed.ended);
        EXPECT_FALSE(fed.full);
    }

    static DWORD EndLine(CRenderTextBox* b) { return b->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0)); }

    // The committed lines, each as its parts items in order.
    static std::vector<std::vector<CRenderParts*>> Lines(CRenderTextBox* b)
    {
        std::vector<std::vector<CRenderParts*>> lines;
        for (POSITION pos = b->m_children.GetHeadPosition(); pos;) {
            CRenderItem* item = b->m_children.GetNext(pos);
            if (CRenderControl* c = AsControl(item); c && c->m_code == PseudoCode::kLineHead)
                lines.emplace_back();
            else if (CRenderParts* p = AsParts(item))
                lines.back().push_back(p);
        }
        return lines;
    }

    void TearDown() override
    {
        for (CRenderTextBox* b : boxes)
            ElementText::Forget(b);
        RenderStateTest::TearDown();
    }

    ScalingDrawContext dc;
    TestController controller;
    TestScreen screen;
    std::vector<std::unique_ptr<ElementText>> texts;
    std::vector<CRenderTextBox*> boxes;
};

// Extents across the lines, as offsets from the column's leading edge: down from the top in
// horizontal writing, left from the right edge in vertical writing.
struct BlockSpan {
    LONG start;
    LONG end;
};

BlockSpan SpanOf(const CRenderWindow* w, const CRenderTextBox* b)
{
    if (b->IsVertical())
        return {b->m_contentRect.right - w->m_layoutRect.right, b->m_contentRect.right - w->m_layoutRect.left};
    return {w->m_layoutRect.top - b->m_contentRect.top, w->m_layoutRect.bottom - b->m_contentRect.top};
}

LONG InlineStart(const CRenderWindow* w, const CRenderTextBox* b)
{
    return b->IsVertical() ? w->m_layoutRect.top - b->m_contentRect.top : w->m_layoutRect.left - b->m_contentRect.left;
}

LONG InlineEnd(const CRenderWindow* w, const CRenderTextBox* b)
{
    return b->IsVertical() ? w->m_layoutRect.bottom - b->m_contentRect.top
                           : w->m_layoutRect.right - b->m_contentRect.left;
}

TEST_F(RenderDropCapTest, BigCharacterTakesTheSizeOfItsLinesOrTheLineLength)
{
    struct Case {
        LONG skip;
        LONG length;
        float size;
    };
    const Case cases[] = {{350, 100000, 1050}, {1500, 20000, 4500}, {1500, 4000, 4000}};
    for (WORD direction : kDirections)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "direction " << direction << " skip " << c.skip << " length " << c.length);
            CRenderTextBox* b = MakeBox(direction, c.length, c.skip);
            auto* begin = new CRenderCtrlBeginDrawChar(0, 3);
            EXPECT_EQ(b->AddItem(begin), RenderStatus::kAccepted);
            EXPECT_EQ(dc.GetCurrentFont(), &begin->m_font);
            EXPECT_FLOAT_EQ(begin->m_font.size, c.size);
            EXPECT_FLOAT_EQ(b->m_spacingFactor, 3);
            b->AddItem(Glyph(u'吾'));
            EXPECT_EQ(b->AddItem(new CRenderCtrlEndDrawChar(0, begin)), RenderStatus::kAccepted);
            EXPECT_EQ(dc.GetCurrentFont(), &dc.font);
            EXPECT_FLOAT_EQ(b->m_spacingFactor, 1);
            ASSERT_EQ(Lines(b).size(), 1u);
            EXPECT_EQ(InlineEnd(Lines(b)[0][0], b), static_cast<LONG>(c.size));
            EXPECT_EQ(b->m_dropCap, begin);
        }
}

// Three lines set beside a three-line big character: they start after it, it is centred on
// them, and the fourth line starts at the line start below the lower of the two.
TEST_F(RenderDropCapTest, LinesAreSetBesideTheBigCharacterWhichIsCentredOnThem)
{
    for (WORD direction : kDirections) {
        SCOPED_TRACE(testing::Message() << "direction " << direction);
        CRenderTextBox* b = MakeBox(direction);
        boxes.push_back(b);
        auto* begin = new CRenderCtrlBeginDrawChar(0, 3);
        b->AddItem(begin);
        b->AddItem(Glyph(u'吾'));
        b->AddItem(new CRenderCtrlEndDrawChar(0, begin));
        // 15 glyphs fit beside the big character, 20 below it.
        Feed(b, std::u16string(50, u'字'));
        EXPECT_EQ(EndLine(b), 0u);

        const auto lines = Lines(b);
        ASSERT_EQ(lines.size(), 5u);
        CRenderParts* big = lines[0][0];
        EXPECT_EQ(InlineEnd(big, b), 4500);
        for (size_t i = 1; i <= 3; ++i) {
            EXPECT_EQ(lines[i].size(), 15u) << "line " << i;
            EXPECT_EQ(InlineStart(lines[i].front(), b), 4500) << "line " << i;
            EXPECT_EQ(InlineEnd(lines[i].back(), b), 20000) << "justified to the line end, line " << i;
        }
        EXPECT_EQ(lines[4].size(), 5u);
        EXPECT_EQ(InlineStart(lines[4].front(), b), 0);

        const BlockSpan bigSpan = SpanOf(big, b);
        const BlockSpan first = SpanOf(lines[1][0], b);
        const BlockSpan third = SpanOf(lines[3][0], b);
        const BlockSpan fourth = SpanOf(lines[4][0], b);
        EXPECT_EQ(bigSpan.end - bigSpan.start, 4500);
        EXPECT_EQ(bigSpan.start + bigSpan.end, first.start + third.end) << "centred on the lines beside it";
        EXPECT_GE(fourth.start, bigSpan.end) << "the fourth line clears the big character";
        EXPECT_GE(fourth.start, third.end);
        EXPECT_EQ(b->m_dropCap, nullptr);
        // The big character's hit rect went with it.
        const LONG hitStart = b->IsVertical() ? b->m_contentRect.right - big->m_hitRect.right : big->m_hitRect.top;
        EXPECT_LE(hitStart, bigSpan.start);
        ASSERT_EQ(b->m_linePositions.size(), 5u);
        EXPECT_EQ(b->m_linePositions[0], b->IsVertical() ? big->m_layoutRect.left + big->GetAxisOffset()
                                                         : big->m_layoutRect.bottom - big->GetDescent())
            << "its line position moved with it";
    }
}

// Without text beside it the text goes on below the big character's own line; a drop cap
// after text on its line is refused, and its end deletes both controls.
TEST_F(RenderDropCapTest, DropCapAloneOrAfterTextOnItsLine)
{
    for (WORD direction : kDirections) {
        SCOPED_TRACE(testing::Message() << "direction " << direction);
        CRenderTextBox* alone = MakeBox(direction);
        auto* begin = new CRenderCtrlBeginDrawChar(0, 3);
        alone->AddItem(begin);
        alone->AddItem(Glyph(u'吾'));
        alone->AddItem(new CRenderCtrlEndDrawChar(0, begin));
        EXPECT_TRUE(alone->FinishDropCap());
        alone->AddItem(Glyph(u'字'));
        EndLine(alone);
        auto lines = Lines(alone);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_GE(SpanOf(lines[1][0], alone).start, SpanOf(lines[0][0], alone).end);
        EXPECT_EQ(InlineStart(lines[1][0], alone), 0);

        CRenderTextBox* late = MakeBox(direction);
        late->AddItem(Glyph(u'字'));
        auto* refused = new CRenderCtrlBeginDrawChar(0, 3);
        EXPECT_EQ(late->AddItem(refused), RenderStatus::kAccepted);
        EXPECT_EQ(refused->m_skipped, 1);
        EXPECT_EQ(dc.GetCurrentFont(), &dc.font);
        late->AddItem(Glyph(u'吾'));
        EXPECT_EQ(late->AddItem(new CRenderCtrlEndDrawChar(0, refused)), RenderStatus::kAccepted);
        EndLine(late);
        lines = Lines(late);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].size(), 2u);
        EXPECT_EQ(InlineEnd(lines[0][1], late), 2000) << "set at the text size";
        EXPECT_EQ(late->m_dropCap, nullptr);
        // One refused without an end goes with the box.
        late->AddItem(Glyph(u'字'));
        late->AddItem(new CRenderCtrlBeginDrawChar(0, 3));
    }
}

// The text ends one line after the big character: ending it finishes the drop cap, and the
// box takes the extent down to the foot of the big character.
TEST_F(RenderDropCapTest, TextEndingBesideTheBigCharacterLeavesRoomForIt)
{
    screen.Contents()->SetLayoutRect(Rect(0, 0, 20000, 50000));
    CRenderTextBox* b = MakeBox(WritingDirection::kHorizontal);
    b->m_shrinkToContent = TRUE;
    auto* begin = new CRenderCtrlBeginDrawChar(0, 3);
    b->AddItem(begin);
    b->AddItem(Glyph(u'吾'));
    b->AddItem(new CRenderCtrlEndDrawChar(0, begin));
    b->AddItem(Glyph(u'字'));
    EXPECT_EQ(b->BalanceColumns(), 0u);
    EXPECT_EQ(b->m_dropCap, nullptr);
    const auto lines = Lines(b);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(InlineStart(lines[1][0], b), 4500);
    const LONG bigBottom = lines[0][0]->m_layoutRect.bottom;
    EXPECT_EQ(lines[0][0]->m_layoutRect.top, 0) << "a big character never moves above the text";
    b->PlaceInParent();
    EXPECT_EQ(b->m_layoutRect.bottom - b->m_layoutRect.top, bigBottom);
}

// Lines beside a big character that run on into the next column start there at the column's
// own start: the drop cap ends with its column.
TEST_F(RenderDropCapTest, DropCapEndsWithItsColumn)
{
    CRenderTextBox* b = MakeBox(WritingDirection::kHorizontal);
    boxes.push_back(b);
    b->m_textAttr->columnCount = 2;
    b->m_textAttr->columnGap = 1000;
    // Room for the big character's line, not for the third line beside it.
    b->m_contentRect.bottom = b->m_layoutRect.bottom = 4600;
    auto* begin = new CRenderCtrlBeginDrawChar(0, 3);
    b->AddItem(begin);
    b->AddItem(Glyph(u'吾'));
    b->AddItem(new CRenderCtrlEndDrawChar(0, begin));
    Feed(b, std::u16string(22, u'字'));
    EXPECT_EQ(EndLine(b), 0u);
    EXPECT_EQ(b->m_columnIndex, 1);
    EXPECT_EQ(b->m_dropCap, nullptr);
    const auto lines = Lines(b);
    ASSERT_EQ(lines.size(), 5u);
    const LONG secondColumn = 9500 + 1000;
    for (size_t i = 1; i <= 2; ++i)
        EXPECT_EQ(lines[i].front()->m_layoutRect.left, 4500) << "beside it, line " << i;
    for (size_t i = 3; i <= 4; ++i)
        EXPECT_EQ(lines[i].front()->m_layoutRect.left, secondColumn) << "line " << i;
    EXPECT_EQ(lines[3].size(), 5u);
    EXPECT_EQ(lines[4].size(), 7u);
    EXPECT_LE(lines[3].back()->m_layoutRect.right, secondColumn + 9500);
}

// A big character whose line does not fit the box: the box is full, the line goes with both
// controls, and the status tells the caller that the end control is not its own to delete.
TEST_F(RenderDropCapTest, DropCapLineThatDoesNotFitFillsTheBox)
{
    for (WORD direction : kDirections) {
        SCOPED_TRACE(testing::Message() << "direction " << direction);
        CRenderTextBox* b = MakeBox(direction);
        // Room for two lines of text, not for the big character's line after one.
        if (direction == WritingDirection::kVertical)
            b->m_contentRect.left = b->m_layoutRect.left = b->m_contentRect.right - 3000;
        else
            b->m_contentRect.bottom = b->m_layoutRect.bottom = 3000;
        b->AddItem(Glyph(u'字'));
        ASSERT_EQ(EndLine(b), 0u);
        auto* begin = new CRenderCtrlBeginDrawChar(0, 3);
        b->AddItem(begin);
        b->AddItem(Glyph(u'吾'));
        const DWORD r = b->AddItem(new CRenderCtrlEndDrawChar(0, begin));
        EXPECT_EQ(r, RenderStatus::kDropCapKept);
        EXPECT_TRUE(RenderStatus::IsItemKept(r));
        EXPECT_EQ(dc.GetCurrentFont(), &dc.font);
        EXPECT_EQ(b->m_dropCap, nullptr);
        EXPECT_TRUE(b->m_pendingLine.IsEmpty());
        EXPECT_EQ(Lines(b).size(), 1u);

        // Text after the big character breaks the line, which does not fit: the begin goes
        // with it, and the end that follows finds nothing of this box to close.
        CRenderTextBox* broken = MakeBox(direction);
        if (direction == WritingDirection::kVertical)
            broken->m_contentRect.left = broken->m_layoutRect.left = broken->m_contentRect.right - 3000;
        else
            broken->m_contentRect.bottom = broken->m_layoutRect.bottom = 3000;
        broken->AddItem(Glyph(u'字'));
        EndLine(broken);
        auto* gone = new CRenderCtrlBeginDrawChar(0, 3);
        broken->AddItem(gone);
        broken->AddItem(Glyph(u'吾'));
        DWORD status = 0;
        for (int i = 0; i < 30 && !RenderStatus::IsNegative(status); ++i) {
            CRenderCharactor* glyph = Glyph(u'字');
            status = broken->AddItem(glyph);
            if (!RenderStatus::IsItemKept(status))
                delete glyph;
        }
        EXPECT_TRUE(RenderStatus::IsNegative(status));
        EXPECT_EQ(dc.GetCurrentFont(), &dc.font);
        EXPECT_EQ(broken->AddItem(new CRenderCtrlEndDrawChar(0, gone)), RenderStatus::kAccepted);
        EXPECT_EQ(broken->m_dropCap, nullptr);
    }
}

// A drop cap given up while its big character is being placed gives back the font in force
// before it: with a layout reset, which deletes it with its line, or with the end of another
// drop cap nested in it, after which it draws nothing.
TEST_F(RenderDropCapTest, AbandonedDropCapGivesBackTheFont)
{
    CRenderTextBox* b = MakeBox(WritingDirection::kVertical);
    b->AddItem(new CRenderCtrlBeginDrawChar(0, 2));
    b->AddItem(Glyph(u'吾'));
    ASSERT_NE(dc.GetCurrentFont(), &dc.font);
    b->ResetLayout();
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font);
    EXPECT_EQ(b->m_dropCapPending, nullptr);
    EXPECT_FLOAT_EQ(b->m_spacingFactor, 1);

    CRenderTextBox* nested = MakeBox(WritingDirection::kVertical);
    auto* outer = new CRenderCtrlBeginDrawChar(0, 2);
    nested->AddItem(outer);
    nested->AddItem(Glyph(u'吾'));
    auto* inner = new CRenderCtrlBeginDrawChar(0, 2);
    nested->AddItem(inner);
    EXPECT_EQ(inner->m_skipped, 1);
    EXPECT_EQ(nested->AddItem(new CRenderCtrlEndDrawChar(0, inner)), RenderStatus::kAccepted);
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font);
    EXPECT_EQ(outer->m_skipped, 1);
    EXPECT_EQ(outer->Draw(0), RenderStatus::kDone);
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font) << "it selects nothing when drawn";
    nested->AddItem(Glyph(u'字'));
    EXPECT_EQ(EndLine(nested), 0u);
    EXPECT_EQ(nested->m_dropCap, nullptr);
}

// A begin refused after text whose end never comes is given up when a later drop cap begins a
// line: the box then names the later one, and its end sets it.
TEST_F(RenderDropCapTest, LaterDropCapSupersedesARefusedOneLeftOpen)
{
    CRenderTextBox* b = MakeBox(WritingDirection::kVertical);
    b->AddItem(Glyph(u'字'));
    auto* refused = new CRenderCtrlBeginDrawChar(0, 2);
    b->AddItem(refused);
    EXPECT_EQ(b->OpenDropCap(), refused);
    EXPECT_EQ(EndLine(b), 0u);
    auto* later = new CRenderCtrlBeginDrawChar(0, 2);
    b->AddItem(later);
    EXPECT_EQ(b->OpenDropCap(), later);
    b->AddItem(Glyph(u'吾'));
    EXPECT_EQ(b->AddItem(new CRenderCtrlEndDrawChar(0, b->OpenDropCap())), RenderStatus::kAccepted);
    EXPECT_EQ(b->m_dropCap, later);
    EXPECT_EQ(b->OpenDropCap(), nullptr);
}

TEST(FillLineKindTest, ClassifiesByLeadTailAndLineLength)
{
    struct Case {
        bool repeat, lead, tail, spans, restart;
        LONG wl, wt;
        int kind;
    };
    const LONG l = 100;
    const Case cases[] = {
        {false, true, true, false, false, 50, 50, 0}, // no repeat glyph
        {true, true, false, false, false, 60, 0, 1}, // lead and dots within the line
        {true, true, false, false, false, 160, 0, 2}, // lead longer than a line
        {true, true, true, false, false, 60, 20, 3}, // a table-of-contents line
        {true, true, true, false, false, 160, 160, 3}, // one line, whatever the extents
        {true, true, true, true, true, 160, 160, 7}, // both longer, restarting
        {true, true, true, true, false, 160, 160, 6}, // both longer
        {true, true, true, true, true, 160, 40, 5}, // lead longer, restarting
        {true, true, true, true, false, 160, 40, 4}, // lead longer
        {true, true, true, true, false, 60, 160, 6}, // tail longer
        {true, true, true, true, true, 60, 40, 4}, // both fit
        {true, false, false, false, false, 10, 0, 8}, // dots alone
        {true, false, true, false, false, 10, 80, 9}, // dots and a tail that fit
        {true, false, true, false, false, 30, 80, 10}, // dots and tail longer together
        {true, false, true, false, false, 10, 120, 10}, // tail longer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lead " << c.lead << " tail " << c.tail << " spans " << c.spans
                                        << " restart " << c.restart << " wl " << c.wl << " wt " << c.wt);
        SFillLineShape shape;
        shape.hasRepeat = c.repeat;
        shape.hasLead = c.lead;
        shape.hasTail = c.tail;
        shape.spansLines = c.spans;
        shape.restart = c.restart;
        shape.leadExtent = c.wl;
        shape.tailExtent = c.wt;
        EXPECT_EQ(ClassifyFillLineKind(shape, l), c.kind);
    }
}

// The lines of a table of contents as the paginator hands them to the box: a repeated
// character not yet expanded is one glyph of repeat mode 1; the relayout brings the counted
// copies as glyphs of repeat mode 2.
struct TocEntry {
    std::u16string lead;
    std::u16string tail;
    WCHAR dot = kDot;
    int copies = 0; // 0: not yet counted
};

class FillRepeatTest : public RenderDropCapTest {
protected:
    // Lays the entries out, one line each; the status of the pass (the recount, or 0).
    DWORD LayOut(CRenderTextBox* b, const std::vector<TocEntry>& entries)
    {
        // A relayout reloads the attributes from the book, which these boxes do not have.
        if (!b->m_textAttr)
            b->SetAttr(NewAttr(1500));
        b->m_xOffset = b->m_yOffset = 0;
        nodes.assign(entries.size(), SRenderElementNode{});
        for (size_t i = 0; i < entries.size(); ++i) {
            const TocEntry& e = entries[i];
            for (char16_t c : e.lead)
                EXPECT_TRUE(RenderStatus::IsItemKept(b->AddItem(Glyph(c))));
            const int copies = e.copies ? e.copies : 1;
            for (int k = 0; k < copies; ++k) {
                const DWORD r = b->AddItem(Glyph(e.dot, e.copies ? 2 : 1, &nodes[i]));
                if (r == RenderStatus::kLayoutAgainAfterRecount)
                    return r;
                EXPECT_TRUE(RenderStatus::IsItemKept(r));
            }
            for (char16_t c : e.tail)
                EXPECT_TRUE(RenderStatus::IsItemKept(b->AddItem(Glyph(c))));
            if (const DWORD r = EndLine(b); r != 0)
                return r;
        }
        return 0;
    }

    // Which entry the recount answered for, or -1.
    int AnsweredEntry()
    {
        SFillRepeatState state;
        GetFillRepeatState(state);
        for (size_t i = 0; i < nodes.size(); ++i)
            if (state.fillNode == &nodes[i])
                return static_cast<int>(i);
        return -1;
    }

    std::vector<SRenderElementNode> nodes;
};

// The first pass counts the dots that fill the line up to the line end (kind 1) or up to the
// page number at the line end (kind 3); the relayout with that count ends flush with the line
// end, its dots right against the page number.
TEST_F(FillRepeatTest, TableOfContentsLineEndsFlushWithThePageNumber)
{
    struct Case {
        std::u16string tail;
        int kind;
        int wanted;
    };
    // Lead 0..3000 and one dot 3000..3700 in a line of 20000; the page number takes 2000.
    const Case cases[] = {{u"", 1, (20000 - 3700) / 700 + 1}, {u"12", 3, (20000 - 5700) / 700 + 1}};
    for (WORD direction : kDirections)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << " kind " << c.kind);
            CRenderTextBox* b = MakeBox(direction);
            std::vector<TocEntry> toc = {{u"第一章", c.tail}};
            ASSERT_EQ(LayOut(b, toc), RenderStatus::kLayoutAgainAfterRecount);
            SFillRepeatState state;
            GetFillRepeatState(state);
            EXPECT_EQ(AnsweredEntry(), 0);
            EXPECT_EQ(state.lineKind, c.kind);
            EXPECT_EQ(state.wanted, c.wanted);
            EXPECT_EQ(state.flag, 1);
            EXPECT_TRUE(b->m_children.IsEmpty()) << "the layout is reset for the relayout";
            EXPECT_EQ(b->m_recountPending, 0);

            ClearFillRepeatState();
            toc[0].copies = state.wanted;
            ASSERT_EQ(LayOut(b, toc), 0u);
            const auto lines = Lines(b);
            ASSERT_EQ(lines.size(), 1u);
            const std::vector<CRenderParts*>& line = lines[0];
            ASSERT_EQ(line.size(), 3 + state.wanted + c.tail.size());
            EXPECT_EQ(InlineEnd(line.back(), b), 20000) << "flush with the line end";
            EXPECT_EQ(InlineEnd(line[2], b), 3000) << "the lead stays";
            const LONG gap = InlineStart(line[3], b) - InlineEnd(line[2], b);
            EXPECT_GE(gap, 0);
            EXPECT_LT(gap, 700) << "less than one dot is left before the dots";
            if (!c.tail.empty()) {
                const size_t lastDot = 2 + state.wanted;
                EXPECT_EQ(InlineEnd(line[lastDot], b), InlineStart(line[lastDot + 1], b))
                    << "dots end at the page number";
            }
            GetFillRepeatState(state);
            EXPECT_EQ(state.wanted, 0) << "no further recount";
        }
}

// Two contents entries without a line end between them: the second's repeat glyph closes the
// first's line and counts it, asking for a line end before the second.
TEST_F(FillRepeatTest, NextRepeatGlyphCountsTheLineBeforeIt)
{
    for (WORD direction : kDirections) {
        SCOPED_TRACE(testing::Message() << "direction " << direction);
        CRenderTextBox* b = MakeBox(direction);
        nodes.assign(2, SRenderElementNode{});
        for (char16_t c : std::u16string(u"序"))
            b->AddItem(Glyph(c));
        ASSERT_EQ(b->AddItem(Glyph(kDot, 1, &nodes[0])), RenderStatus::kAccepted);
        b->AddItem(Glyph(u'1'));
        b->AddItem(Glyph(u'跋'));
        CRenderCharactor* second = Glyph(kDot, 1, &nodes[1]);
        ASSERT_EQ(b->AddItem(second), RenderStatus::kLayoutAgainAfterRecount);
        delete second;
        SFillRepeatState state;
        GetFillRepeatState(state);
        EXPECT_EQ(AnsweredEntry(), 0);
        EXPECT_EQ(state.lineKind, 3);
        EXPECT_EQ(state.wanted, (20000 - 3700) / 700 + 1);
        EXPECT_EQ(state.flag, 1);
        EXPECT_EQ(b->m_recountPending, 0);
    }
}

// The paginator's part of the cycle: each recount expands one repeated character, so a table
// of contents is set after one relayout per line; a character with no shape asks for none.
TEST_F(FillRepeatTest, RelayoutCycleEnds)
{
    for (WORD direction : kDirections) {
        SCOPED_TRACE(testing::Message() << "direction " << direction);
        CRenderTextBox* b = MakeBox(direction);
        std::vector<TocEntry> toc = {{u"序", u"1"}, {u"第一章", u"12"}, {u"あとがき", u"123"}};
        int passes = 0;
        for (; passes < 10; ++passes) {
            ClearFillRepeatState();
            const DWORD r = LayOut(b, toc);
            if (r == 0)
                break;
            ASSERT_EQ(r, RenderStatus::kLayoutAgainAfterRecount);
            const int entry = AnsweredEntry();
            ASSERT_GE(entry, 0);
            EXPECT_EQ(toc[entry].copies, 0) << "an entry is counted once";
            SFillRepeatState state;
            toc[entry].copies = GetFillRepeatState(state).wanted;
        }
        EXPECT_EQ(passes, 3);
        const auto lines = Lines(b);
        ASSERT_EQ(lines.size(), 3u);
        for (const auto& line : lines)
            EXPECT_EQ(InlineEnd(line.back(), b), 20000);

        CRenderTextBox* blank = MakeBox(direction);
        toc = {{u"序", u"1", kNoShape}, {u"第一章", u"12", kNoShape}};
        ClearFillRepeatState();
        EXPECT_EQ(LayOut(blank, toc), 0u) << "nothing to count: no relayout";
        EXPECT_EQ(Lines(blank).size(), 2u);
        SFillRepeatState state;
        EXPECT_EQ(GetFillRepeatState(state).wanted, 0);
    }
}

// A vertical page set by the drawing manager: a paragraph opening with a three-line drop cap,
// then a table-of-contents line whose leader dots are counted and set again to end flush with
// its page number at the foot of the line.
class DropCapPixelTest : public VerticalTextPageTest {
protected:
    static constexpr int kSize = 24; // font size, pixels
    static constexpr int kPitch = 36; // line pitch
    static constexpr int kWidth = 8 * kPitch + 24;
    static constexpr int kHeight = 16 * kSize;

    void SetUp() override { StartTextPage(kWidth, kHeight, kSize, kPitch); }
    void TearDown() override
    {
        ElementText::Forget(box);
        ClearFillRepeatState();
        VerticalTextPageTest::TearDown();
    }

    // The attributes and the pen as loading them from the book sets them.
    void Reload()
    {
        box->SetAttr(NewTextAttr(kSize, kPitch));
        box->m_xOffset = kPitch;
        box->m_yOffset = 0;
        manager.SelectFont(&box->m_font, TRUE);
    }

    CRenderCharactor* Glyph(WCHAR code, int32_t repeatMode = 0)
    {
        auto* glyph = new CRenderCharactor;
        glyph->SetCode(code);
        glyph->m_repeatMode = repeatMode;
        glyph->m_sourceElement = &leaderNode;
        return glyph;
    }

    // One pass over the page's text, with the leader not yet counted (one glyph of repeat
    // mode 1) or counted; the status of the table-of-contents line.
    DWORD LayOut(int leaders)
    {
        Reload();
        auto* begin = new CRenderCtrlBeginDrawChar(0, 3);
        box->AddItem(begin);
        box->AddItem(Glyph(u'吾'));
        box->AddItem(new CRenderCtrlEndDrawChar(0, begin));
        paragraph = std::make_unique<ElementText>(
            u"輩は猫である。名前はまだ無い。どこで生れたか頓と見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー"
            u"泣いていた事だけは記憶している。");
        const ElementText::Fed fed = paragraph->Feed(box);
        EXPECT_TRUE(fed.ended && !fed.full);
        box->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0));
        for (char16_t c : std::u16string(u"第一章　猫の話"))
            box->AddItem(Glyph(c));
        for (int i = 0; i < std::max(leaders, 1); ++i)
            box->AddItem(Glyph(0x2026, leaders ? 2 : 1));
        for (char16_t c : std::u16string(u"一二"))
            box->AddItem(Glyph(c));
        return box->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0));
    }

    SRenderElementNode leaderNode;
    std::unique_ptr<ElementText> paragraph;
};

TEST_F(DropCapPixelTest, VerticalDropCapAndTableOfContentsLine)
{
    ASSERT_EQ(LayOut(0), RenderStatus::kLayoutAgainAfterRecount);
    SFillRepeatState state;
    GetFillRepeatState(state);
    EXPECT_EQ(state.fillNode, &leaderNode);
    EXPECT_EQ(state.lineKind, 3);
    ASSERT_GT(state.wanted, 1);
    ClearFillRepeatState();
    ElementText::Forget(box);
    ASSERT_EQ(LayOut(state.wanted), 0u);

    // The big character, the lines beside and below it, the contents line last.
    std::vector<std::vector<CRenderParts*>> lines;
    for (POSITION pos = box->m_children.GetHeadPosition(); pos;) {
        CRenderItem* item = box->m_children.GetNext(pos);
        if (CRenderControl* c = AsControl(item); c && c->m_code == PseudoCode::kLineHead)
            lines.emplace_back();
        else if (CRenderParts* p = AsParts(item))
            lines.back().push_back(p);
    }
    ASSERT_GE(lines.size(), 6u);
    const RECT big = lines[0][0]->m_layoutRect;
    EXPECT_EQ(big.bottom - big.top, 3 * kPitch);
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(lines[i].front()->m_layoutRect.top, big.bottom) << "line " << i << " starts below the big character";
        EXPECT_LT(lines[i].front()->m_layoutRect.right, big.right);
        EXPECT_GT(lines[i].front()->m_layoutRect.left, big.left);
    }
    EXPECT_EQ(lines[4].front()->m_layoutRect.top, 0) << "the fourth line starts at the top again";
    EXPECT_LT(lines[4].front()->m_layoutRect.right, big.left);
    const std::vector<CRenderParts*>& toc = lines.back();
    EXPECT_EQ(toc.back()->m_layoutRect.bottom, kHeight) << "the page number ends at the foot";
    const size_t firstLeader = 7;
    const size_t pageNumber = firstLeader + state.wanted;
    ASSERT_EQ(toc.size(), pageNumber + 2);
    EXPECT_EQ(toc[pageNumber - 1]->m_layoutRect.bottom, toc[pageNumber]->m_layoutRect.top)
        << "dots run into the number";

    box->m_active = 1; // as finishing the box makes it
    manager.SelectDefaultFont();
    EXPECT_EQ(box->Draw(0), 0u);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/text-box-drop-cap.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;

    auto ink = [&](const RECT& r) {
        int n = 0;
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, kHeight); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, kWidth); ++x)
                n += IsWhite(*page, x, y) ? 0 : 1;
        return n;
    };
    EXPECT_GT(ink(big), 1500) << "the big character is drawn big";
    RECT dots = toc[firstLeader]->m_layoutRect;
    dots.bottom = toc[pageNumber - 1]->m_layoutRect.bottom;
    EXPECT_GT(ink(dots), 4 * state.wanted) << "the leader dots are drawn";
    RECT gap = toc[firstLeader - 1]->m_layoutRect;
    gap.top = gap.bottom;
    gap.bottom = toc[firstLeader]->m_layoutRect.top;
    EXPECT_EQ(ink(gap), 0);
}

} // namespace
