// Columns, balancing, continuation boxes, placement and the blank test of the text box. The
// boxes reload their attributes from a text attribute object of a test book on every pass.
#include "ElementText.h"
#include "ManagerFixture.h"
#include "TextFixtures.h"
#include "bookfile/KVFTagCodes.h"

#include "bookfile/KVFText.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/RenderControls.h"
#include "render/RenderKoma.h"
#include "render/RenderKomaPlot.h"
#include "render/RenderKomaRuby.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

constexpr DWORD kAttrId = 3;

// Glyphs of 1000 x 1000 with ascent 800; base unit 10, so a book value v is 10 v layout units:
// lines of 1500 pitch, no line space, indent or paragraph skip.
class RenderTextBoxColumnsTest : public TextItemTest {
protected:
    void SetUp() override
    {
        TextItemTest::SetUp();
        SetBaseUnit(10);
        SetTextScale({1, 1});
        dc.glyphWidth = dc.glyphHeight = 1000;
        dc.ascent = 800;
        panel->SetLayoutRect(Rect(0, 0, 100000, 100000));
    }
    void TearDown() override
    {
        for (CRenderTextBox* box : boxes)
            ElementText::Forget(box);
        SetBookReader(nullptr);
        TextItemTest::TearDown();
    }

    static CRenderControl* LineEnd()
    {
        auto* control = new CRenderControl(KVF_TAG_LINE_END, 0);
        control->m_active = 1;
        return control;
    }

    // Opens a book whose text attribute object sets `columns` columns `gap` book units apart.
    void OpenBook(WORD columns, WORD gap)
    {
        ObjectWriter atr(kAttrId, KVF_TYPE_TEXT_ATR);
        atr.Tag(KVF_TAG_FONT_SIZE, 100)
            .Tag(KVF_TAG_WORD_SPACE, 100)
            .Tag(KVF_TAG_BASELINE_SKIP, 150)
            .Tag(KVF_TAG_LINE_SPACE, 0)
            .Tag(KVF_TAG_PAR_INDENT, 0)
            .Tag(KVF_TAG_PAR_SKIP, 0);
        atr.Tag(KVF_TAG_COLUMN_COUNT, columns).Tag(KVF_TAG_COLUMN_GAP, gap);
        book.Add(atr);
        reader = book.Open();
        SetBookReader(reader.get());
    }

    CRenderTextBox* MakeBox(WORD direction, const RECT& rect)
    {
        auto* b = new CRenderTextBox(direction);
        panel->CRenderContainer::AddItem(b);
        b->SetLayoutRect(rect);
        auto* object = dynamic_cast<CKVFTextAtr*>(reader->GetObject(kAttrId, KVF_LOAD_NORMAL));
        EXPECT_NE(object, nullptr);
        EXPECT_TRUE(b->LoadText(*object, kAttrId, {1, 1}, TRUE));
        reader->ReleaseObject(object);
        boxes.push_back(b);
        return b;
    }

    // Members of one block list: object 20, then object 21.
    static constexpr DWORD kFirstMember = 20;
    static constexpr DWORD kSecondMember = 21;
    CRenderTextBox* MakeFirstMember(const RECT& rect)
    {
        CRenderTextBox* b = MakeBox(WritingDirection::kHorizontal, rect);
        b->m_blockKind = BlockKind::kListTextBox;
        b->m_sourceId = kFirstMember;
        b->m_nextMemberId = kSecondMember;
        return b;
    }
    CRenderTextBox* MakeSecondMember(const RECT& rect)
    {
        CRenderTextBox* b = MakeBox(WritingDirection::kHorizontal, rect);
        b->m_blockKind = BlockKind::kListTextBox;
        b->m_sourceId = kSecondMember;
        b->m_prevMemberId = kFirstMember;
        return b;
    }
    // The first member with a text of three lines: the last baseline at 4500, descent 200.
    CRenderTextBox* MakeFilledFirstMember()
    {
        CRenderTextBox* prev = MakeFirstMember(Rect(0, 0, 5000, 6000));
        texts.emplace_back(std::make_unique<ElementText>(u"あいうえおかきくけこさしすせそ"));
        EXPECT_FALSE(texts.back()->Feed(prev).full);
        prev->AddItem(LineEnd());
        EXPECT_EQ(prev->m_lineOffset, 4500);
        return prev;
    }

    // Feeds the text, then ends it as the screen does at the text's end: a relayout lays the
    // text out once more, a restart goes on at the stop element.
    DWORD Lay(CRenderTextBox* b, const std::u16string& text)
    {
        texts.emplace_back(std::make_unique<ElementText>(text));
        ElementText& t = *texts.back();
        size_t from = 0;
        for (int pass = 0; pass < 4; ++pass) {
            const ElementText::Fed fed = t.Feed(b, from);
            EXPECT_TRUE(fed.ended);
            if (fed.full)
                return RenderStatus::kFull;
            const DWORD r = b->BalanceColumns();
            if (r == RenderStatus::kContinuationRestart) {
                from = static_cast<size_t>(GetStopElement() - t.nodes.data());
                continue;
            }
            if (r != RenderStatus::kLayoutAgain)
                return r;
            from = 0;
            ++relayouts;
        }
        ADD_FAILURE() << "the box asks for relayout for ever";
        return RenderStatus::kFull;
    }

    struct Line {
        std::u16string text;
        RECT first; // the first glyph's layout rect
    };
    static std::vector<Line> Lines(CRenderTextBox* b)
    {
        std::vector<Line> lines;
        for (POSITION pos = b->m_children.GetHeadPosition(); pos;) {
            CRenderItem* item = b->m_children.GetNext(pos);
            if (CRenderControl* c = AsControl(item); c && c->m_code == PseudoCode::kLineHead) {
                lines.emplace_back();
            } else if (CRenderCharactor* g = AsGlyph(item)) {
                if (lines.back().text.empty())
                    lines.back().first = g->m_layoutRect;
                lines.back().text += static_cast<char16_t>(g->m_code);
            }
        }
        return lines;
    }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    std::vector<std::unique_ptr<ElementText>> texts;
    std::vector<CRenderTextBox*> boxes;
    int relayouts = 0;
};

TEST_F(RenderTextBoxColumnsTest, ColumnWidthAndColumnRects)
{
    struct Case {
        const char* what;
        WORD direction;
        uint16_t count;
        LONG gap;
        LONG width; // inline extent of the box
        int32_t columns;
        LONG columnWidth;
        LONG secondStart; // inline start of the second column
    };
    const Case cases[] = {
        {"three columns, gap 10, width 320", WritingDirection::kHorizontal, 3, 10, 320, 3, 100, 110},
        {"vertical bands", WritingDirection::kVertical, 2, 20, 420, 2, 200, 220},
        {"count 0 is one column", WritingDirection::kHorizontal, 0, 10, 320, 1, 320, 0},
        {"count 10 is one column", WritingDirection::kHorizontal, 10, 10, 320, 1, 320, 0},
        {"a gap that leaves no room is one column", WritingDirection::kHorizontal, 2, 320, 320, 1, 320, 0},
        {"a gap that leaves exactly nothing", WritingDirection::kVertical, 3, 160, 320, 1, 320, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* b = new CRenderTextBox(c.direction);
        panel->CRenderContainer::AddItem(b);
        b->SetLayoutRect(c.direction == WritingDirection::kVertical ? Rect(0, 0, 5000, c.width)
                                                                    : Rect(0, 0, c.width, 5000));
        auto* attr = new CRenderTextAttr;
        attr->columnCount = c.count;
        attr->columnGap = c.gap;
        b->SetAttr(attr);
        b->ComputeColumnWidth();
        EXPECT_EQ(b->GetColumnCount(), c.columns);
        EXPECT_EQ(b->m_columnWidth, c.columnWidth);
        if (c.columns > 1) {
            b->m_columnIndex = 1;
            RECT col;
            b->GetContentRect(col);
            const bool v = c.direction == WritingDirection::kVertical;
            EXPECT_EQ(v ? col.top : col.left, c.secondStart);
            EXPECT_EQ(v ? col.bottom - col.top : col.right - col.left, c.columnWidth);
            EXPECT_EQ(v ? col.right : col.bottom, 5000) << "a column spans the box across its lines";
        }
    }
}

TEST_F(RenderTextBoxColumnsTest, BalancingTargetAndBalancedColumns)
{
    OpenBook(2, 1); // columns 5000 wide, 10 apart
    // Three lines fit a column of 6000: baselines at 1500, 3000, 4500, bottoms 200 below.
    CRenderTextBox* b = MakeBox(WritingDirection::kHorizontal, Rect(0, 0, 10010, 6000));
    const std::u16string text = u"あいうえおかきくけこさしすせそたちつてと";

    // The first pass fills the first column: U = 4700 from its top, the first glyph 700 below
    // it; the second column ends at O = 1500 with descent D = 200: target (D + U - 700 + O) / 2.
    texts.emplace_back(std::make_unique<ElementText>(text));
    ASSERT_FALSE(texts.back()->Feed(b).full);
    b->AddItem(LineEnd());
    ASSERT_EQ(Lines(b).size(), 4u);
    EXPECT_EQ(b->m_firstColumnExtent, 4700);
    EXPECT_EQ(b->m_columnIndex, 1);
    EXPECT_EQ(b->BalanceColumns(), RenderStatus::kLayoutAgain);
    EXPECT_EQ(b->m_balancedHeight, (200 + 4700 - 700 + 1500) / 2);
    EXPECT_TRUE(b->m_children.IsEmpty()) << "the relayout starts empty";
    EXPECT_EQ(b->m_columnIndex, 0);

    // The second pass: the first overflow grows the target once (to 3200), then two lines go
    // to each column.
    ASSERT_EQ(Lay(b, text), 0u);
    EXPECT_EQ(b->m_balancedHeight, 3200);
    const std::vector<Line> lines = Lines(b);
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].first.left, i < 2 ? 0 : 5010) << "column";
        EXPECT_EQ(lines[i].first.bottom, (i % 2 == 0 ? 1500 : 3000) + 200) << "baseline";
    }

    // Placed in its parent, the box takes the balanced height.
    b->m_parent = panel;
    EXPECT_EQ(b->Finish(FALSE), 0u);
    EXPECT_EQ(b->m_layoutRect.bottom - b->m_layoutRect.top, 3200);
}

TEST_F(RenderTextBoxColumnsTest, VerticalColumnsAreBandsWithLinesRightToLeft)
{
    OpenBook(2, 1); // bands 5000 high, 10 apart
    CRenderTextBox* b = MakeBox(WritingDirection::kVertical, Rect(0, 0, 4700, 10010));
    const std::u16string text = u"あいうえおかきくけこさしすせそたちつてと";
    ASSERT_EQ(Lay(b, text), 0u);
    EXPECT_EQ(relayouts, 1);
    const std::vector<Line> lines = Lines(b);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_GT(b->m_balancedHeight, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].text.size(), 5u);
        EXPECT_EQ(lines[i].first.top, i < 2 ? 0 : 5010) << "the top band, then the band below it";
    }
    // In each band the lines progress from the right edge to the left.
    EXPECT_GT(lines[0].first.left, lines[1].first.left);
    EXPECT_EQ(lines[0].first.left, lines[2].first.left);
    EXPECT_EQ(lines[1].first.left, lines[3].first.left);
    EXPECT_LE(lines[0].first.right, 4700);

    // In a horizontal parent the box keeps its left edge and takes the balanced width; its lines
    // move with its right edge.
    const LONG right = lines[0].first.right;
    EXPECT_EQ(b->Finish(FALSE), 0u);
    EXPECT_EQ(b->m_layoutRect.left, 0);
    EXPECT_EQ(b->m_layoutRect.right, b->m_balancedHeight);
    EXPECT_EQ(Lines(b)[0].first.right, right - (4700 - b->m_balancedHeight));
}

TEST_F(RenderTextBoxColumnsTest, BalancingThatFailsIsGivenUpAndTheTextLaidOutUnbalanced)
{
    OpenBook(2, 1);
    // One line to a column of 3000; a balanced height of one line leaves the third line no room.
    CRenderTextBox* b = MakeBox(WritingDirection::kHorizontal, Rect(0, 0, 10010, 3000));
    b->m_balancedHeight = 1700;
    b->m_balanceFirstTry = 0;
    texts.emplace_back(std::make_unique<ElementText>(u"あいうえおかきくけこさしすせそたちつてと"));
    ElementText& t = *texts.back();
    // Glyph by glyph, as the screen lays a text out: a relayout starts the text again.
    int relayoutsAsked = 0;
    DWORD status = 0;
    for (size_t i = 0; i < t.text.size();) {
        auto* glyph = new CRenderCharactor;
        glyph->SetCode(t.text[i]);
        glyph->m_sourceElement = &t.nodes[i];
        status = b->AddItem(glyph);
        if (RenderStatus::IsItemKept(status)) {
            ++i;
            continue;
        }
        delete glyph;
        if (status == RenderStatus::kLayoutAgain) {
            ASSERT_EQ(++relayoutsAsked, 1);
            i = 0;
            continue;
        }
        if (status & RenderStatus::kFull)
            break;
        i = static_cast<size_t>(GetStopElement() - t.nodes.data());
    }
    EXPECT_EQ(relayoutsAsked, 1);
    EXPECT_TRUE(status & RenderStatus::kFull) << "laid out again unbalanced, the text fills the box";
    EXPECT_EQ(b->m_balanceGivenUp, 1);
    EXPECT_EQ(b->m_balancedHeight, 0);
    EXPECT_EQ(Lines(b).size(), 2u);
    EXPECT_EQ(b->StartBalancing(), 0u) << "no second attempt";
}

TEST_F(RenderTextBoxColumnsTest, FullColumnsWithoutBalancingReportTheBoxFull)
{
    OpenBook(2, 1);
    CRenderTextBox* b = MakeBox(WritingDirection::kHorizontal, Rect(0, 0, 10010, 3000));
    // One line fits a column of 3000 (the second's bottom would be 3200).
    texts.emplace_back(std::make_unique<ElementText>(u"あいうえおかきくけこさしすせそた"));
    EXPECT_TRUE(texts.back()->Feed(b).full);
    const std::vector<Line> lines = Lines(b);
    ASSERT_EQ(lines.size(), 2u) << "two columns of one line each";
    EXPECT_EQ(lines[1].first.left, 5010);
    EXPECT_TRUE(b->m_pendingLine.IsEmpty()) << "the line that fits nowhere is dropped";
}

TEST_F(RenderTextBoxColumnsTest, ContinuationBoxLinksOnlyAnAdjoiningBoxOfTheSameList)
{
    OpenBook(1, 0);
    CRenderTextBox* prev = MakeFilledFirstMember();
    struct Case {
        const char* what;
        RECT rect;
        DWORD prevMember;
        WORD direction;
        int match;
    };
    const Case cases[] = {
        {"below and as wide", Rect(0, 6000, 5000, 9000), kFirstMember, WritingDirection::kHorizontal, 2},
        {"below and within", Rect(1000, 6000, 4000, 9000), kFirstMember, WritingDirection::kHorizontal, 2},
        {"below and wider on one side", Rect(0, 6000, 7000, 9000), kFirstMember, WritingDirection::kHorizontal, 1},
        {"partly overlapping", Rect(2000, 6000, 7000, 9000), kFirstMember, WritingDirection::kHorizontal, 0},
        {"a gap between the boxes", Rect(0, 6001, 5000, 9000), kFirstMember, WritingDirection::kHorizontal, 0},
        {"another list member", Rect(0, 6000, 5000, 9000), 19, WritingDirection::kHorizontal, 0},
        {"another direction", Rect(0, 6000, 5000, 9000), kFirstMember, WritingDirection::kVertical, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRenderTextBox next(c.direction);
        next.m_blockKind = BlockKind::kListTextBox;
        next.m_sourceId = kSecondMember;
        next.m_prevMemberId = c.prevMember;
        next.m_layoutRect = c.rect;
        prev->m_nextBlock = nullptr;
        EXPECT_EQ(next.MatchPreviousBox(prev), c.match);
        EXPECT_EQ(next.m_prevBlock, c.match ? prev : nullptr);
        EXPECT_EQ(prev->m_nextBlock, c.match ? &next : nullptr);
        prev->m_nextBlock = nullptr;
    }

    // The box below goes on on the predecessor's grid, 1500 above its own top: its first line
    // has its baseline at its top.
    CRenderTextBox* next = MakeSecondMember(Rect(0, 6000, 5000, 9000));
    ASSERT_TRUE(next->ContinueFromPrevious(prev));
    EXPECT_EQ(next->m_continuesPrevious, 1);
    EXPECT_EQ(next->m_lineOffset, -1500);
    EXPECT_EQ(next->m_prevLineDescent, 200);
    EXPECT_EQ(next->m_continuation.spans, 0);
    EXPECT_EQ(next->m_prevBlock, prev);
    ASSERT_EQ(Lay(next, u"たちつてとなにぬねの"), 0u);
    std::vector<Line> lines = Lines(next);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first.bottom, 6000 + 200);
    EXPECT_EQ(lines[1].first.bottom, 7500 + 200);
    RECT clip;
    next->GetOwnClipRect(clip);
    EXPECT_EQ(clip.top, 6000 - 1500 - 14400) << "the clip reaches back over the lines set on the grid";

    CRenderTextBox* apart = MakeSecondMember(Rect(2000, 6000, 7000, 9000));
    prev->m_nextBlock = nullptr;
    EXPECT_FALSE(apart->ContinueFromPrevious(prev));
    EXPECT_EQ(apart->m_continuesPrevious, 0);
    EXPECT_EQ(apart->m_lineOffset, 0);
}

TEST_F(RenderTextBoxColumnsTest, VerticalContinuationBoxStandsLeftOfItsPredecessor)
{
    OpenBook(1, 0);
    auto member = [&](const RECT& rect, DWORD id, DWORD prevId, DWORD nextId) {
        CRenderTextBox* b = MakeBox(WritingDirection::kVertical, rect);
        b->m_blockKind = BlockKind::kListTextBox;
        b->m_sourceId = id;
        b->m_prevMemberId = prevId;
        b->m_nextMemberId = nextId;
        return b;
    };
    CRenderTextBox* prev = member(Rect(5000, 0, 11000, 5000), kFirstMember, 0, kSecondMember);
    CRenderTextBox* below = member(Rect(5000, 5000, 11000, 9000), kSecondMember, kFirstMember, 0);
    EXPECT_EQ(below->MatchPreviousBox(prev), 0) << "below a vertical box is not beside it";
    CRenderTextBox* partly = member(Rect(0, 1000, 5000, 7000), kSecondMember, kFirstMember, 0);
    EXPECT_EQ(partly->MatchPreviousBox(prev), 0);

    // The predecessor's last line has its axis 4500 from its right edge: 1500 remain.
    prev->m_lineOffset = 4500;
    prev->m_prevLineBefore = 500;
    CRenderTextBox* next = member(Rect(0, 0, 5000, 5000), kSecondMember, kFirstMember, 0);
    ASSERT_TRUE(next->ContinueFromPrevious(prev));
    EXPECT_EQ(next->m_prevBlock, prev);
    EXPECT_EQ(next->m_lineOffset, -1500);
    EXPECT_EQ(next->m_prevLineBefore, 500);
    ASSERT_EQ(Lay(next, u"たちつてと"), 0u);
    ASSERT_EQ(next->m_linePositions.size(), 1u);
    EXPECT_EQ(next->m_linePositions[0], 5000) << "the next line of the grid falls on the box's right edge";
    RECT clip;
    next->GetOwnClipRect(clip);
    EXPECT_EQ(clip.right, 5000 + 1500 + 14400);
}

TEST_F(RenderTextBoxColumnsTest, WiderContinuationBoxRestartsUntrimmedOnceItsLineLeavesThePredecessor)
{
    OpenBook(1, 0);
    CRenderTextBox* prev = MakeFilledFirstMember();

    // Twice as wide: the first line still lies in what remained of the predecessor and is set to
    // the predecessor's width; the second reaches below it and starts over at full width.
    CRenderTextBox* next = MakeSecondMember(Rect(0, 6000, 10000, 9000));
    ASSERT_TRUE(next->ContinueFromPrevious(prev));
    EXPECT_EQ(next->m_continuation.spans, 1);
    EXPECT_EQ(next->m_columnWidth, 5000) << "trimmed to the predecessor's span";
    texts.emplace_back(std::make_unique<ElementText>(u"たちつてと"));
    ASSERT_FALSE(texts.back()->Feed(next).full);
    ASSERT_EQ(next->AddItem(LineEnd()), 0u);
    EXPECT_EQ(next->m_continuation.checkPending, 1) << "the first line lies inside the predecessor's room";
    // A control that opens the next paragraph stays in force when the line starts over: the
    // line is read again from its first glyph, after the control.
    ASSERT_EQ(next->AddItem(new CRenderCtrlValue(KVF_TAG_LETTER_SPACE, 0, 7)), RenderStatus::kAccepted);
    ASSERT_EQ(Lay(next, u"なにぬねのはひふへほ"), 0u);
    EXPECT_EQ(next->m_continuation.checkPending, 0);
    EXPECT_EQ(next->m_columnWidth, 10000);
    EXPECT_EQ(next->m_textAttr->letterSpace, 7);
    const std::vector<Line> lines = Lines(next);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, u"たちつてと");
    EXPECT_EQ(lines[0].first.bottom, 6000 + 200);
    EXPECT_EQ(lines[1].text, u"なにぬねのはひふへほ");
    EXPECT_EQ(lines[1].first.bottom, 7500 + 200);
    bool controlKept = false;
    for (POSITION pos = next->m_children.GetHeadPosition(); pos;)
        if (CRenderControl* c = AsControl(next->m_children.GetNext(pos)); c && c->m_code == KVF_TAG_LETTER_SPACE)
            controlKept = true;
    EXPECT_TRUE(controlKept);
}

TEST_F(RenderTextBoxColumnsTest, BlankTestAndFinish)
{
    OpenBook(1, 0);
    CRenderTextBox* b = MakeBox(WritingDirection::kVertical, Rect(0, 0, 5000, 5000));
    EXPECT_TRUE(b->IsBlank(false));

    auto* glyph = new CRenderCharactor;
    glyph->SetCode(u'あ');
    glyph->m_active = 0;
    b->m_pendingLine.AddTail(glyph);
    EXPECT_TRUE(b->IsBlank(true)) << "an inactive glyph does not count when only active items do";
    EXPECT_FALSE(b->IsBlank(false));
    b->DeletePendingItems();

    auto* empty = new CRenderKoma(KomaKind::kGroup);
    b->m_pendingLine.AddTail(empty);
    EXPECT_TRUE(b->IsBlank(false)) << "an empty koma answers for the line";
    b->m_pendingLine.AddHead(new CRenderControl(KVF_TAG_PARAGRAPH_END, 0));
    EXPECT_FALSE(b->IsBlank(false)) << "a control on the line";
    b->DeletePendingItems();

    // An open plot koma keeps the box open; other open komas are dropped when it finishes.
    auto* plot = new CRenderKomaPlot;
    b->PushOpenKoma(plot);
    EXPECT_EQ(b->Finish(FALSE), RenderStatus::kAccepted);
    EXPECT_FALSE(b->m_finished);
    EXPECT_EQ(b->PopOpenKoma(), plot);
    delete plot;
    b->PushOpenKoma(new CRenderKoma(KomaKind::kWord));
    b->m_parent = panel;
    EXPECT_EQ(b->Finish(FALSE), 0u);
    EXPECT_TRUE(b->m_finished);
    EXPECT_EQ(b->m_openKoma, nullptr);
}

TEST_F(RenderTextBoxColumnsTest, AvailableRectOffersTheCurrentColumnByBlockRule)
{
    OpenBook(2, 1); // columns 5000 wide, 10 apart
    struct Case {
        SHORT rule;
        RECT expected;
    };
    const RECT outer = Rect(-1, -2, 30000, 40000);
    const Case cases[] = {
        {0x00, outer},
        {0x04, Rect(5010, -2, 10010, 40000)},
        {0x40, Rect(-1, 0, 30000, 6000)},
        {0x44, Rect(5010, 0, 10010, 6000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        CRenderTextBox* b = MakeBox(WritingDirection::kHorizontal, Rect(0, 0, 10010, 6000));
        b->m_attr.ruleCode = c.rule;
        b->ComputeColumnWidth();
        b->m_columnIndex = 1;
        RECT available = outer;
        b->GetAvailableRect(available);
        EXPECT_EQ(available, c.expected);
    }
}

TEST_F(RenderTextBoxColumnsTest, TreeQueries)
{
    OpenBook(1, 0);
    CRenderTextBox* b = MakeBox(WritingDirection::kVertical, Rect(0, 0, 5000, 5000));
    auto* glyph = new CRenderCharactor;
    b->CRenderContainer::AddItem(glyph);
    EXPECT_EQ(FindEnclosingTextBox(glyph), b);
    EXPECT_EQ(FindEnclosingBlock(glyph), b);
    EXPECT_EQ(FindEnclosingContentsPanel(glyph), panel);
    EXPECT_EQ(GetRootOrNull(glyph), &screen);
    EXPECT_EQ(GetRootOrNull(nullptr), nullptr);
    EXPECT_EQ(GetScreenContentsPanel(b), panel);
    EXPECT_TRUE(RectContainsRect(Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)));
    EXPECT_FALSE(RectContainsRect(Rect(0, 0, 10, 10), Rect(1, 1, 11, 9)));
}

// A vertical text in two balanced bands, set in IPA Mincho by the drawing manager; one layout
// unit is one pixel.
class TextBoxColumnsPixelTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ResetRenderGlobals();
        SetDisplayZoom({7200, 1});
        SetBaseUnit(1);
        SetTextScale({1, 1});
        SetDrawContext(&manager);
        SetReaderController(&controller);
        manager.Antialiasing = 1;
    }
    void TearDown() override
    {
        SetBookReader(nullptr);
        ResetRenderGlobals();
    }

    // A vertical box of two bands of ten characters, `lines` lines wide, loaded from a book whose
    // text has two columns, IPA Mincho of 24 on a pitch of `pitch`, sesame emphasis dots.
    CRenderTextBox* MakeBox(int lines, int pitch)
    {
        ObjectWriter atr(kAttrId, KVF_TYPE_TEXT_ATR);
        atr.Tag(KVF_TAG_FONT_SIZE, kSize)
            .Tag(KVF_TAG_WORD_SPACE, kSize / 3)
            .Tag(KVF_TAG_BASELINE_SKIP, pitch)
            .Tag(KVF_TAG_LINE_SPACE, 0)
            .Tag(KVF_TAG_PAR_INDENT, kSize)
            .Tag(KVF_TAG_PAR_SKIP, 0);
        atr.Tag(KVF_TAG_COLUMN_COUNT, 2)
            .Tag(KVF_TAG_COLUMN_GAP, kGap)
            .CountedText(KVF_TAG_FONT_FACENAME, u"IPAMincho")
            .EmphasisDot(0, u"", 0xFE45);
        atr.Tag(KVF_TAG_RUBY_ALIGN, CRenderKomaRuby::kAlignCentre)
            .Tag(KVF_TAG_EMP_DOTS_POSITION, 1); // readings and dots at the right
        book.Add(atr);
        reader = book.Open();
        SetBookReader(reader.get());

        boxWidth = lines * pitch;
        CRenderBlock* panel = screen.Contents();
        panel->SetLayoutRect(Rect(0, 0, boxWidth + 2 * kMargin, kBoxHeight + 2 * kMargin));
        auto* box = new CRenderTextBox(WritingDirection::kVertical);
        panel->CRenderContainer::AddItem(box);
        box->SetLayoutRect(Rect(kMargin, kMargin, kMargin + boxWidth, kMargin + kBoxHeight));
        auto* object = dynamic_cast<CKVFTextAtr*>(reader->GetObject(kAttrId, KVF_LOAD_NORMAL));
        EXPECT_NE(object, nullptr);
        EXPECT_TRUE(object && box->LoadText(*object, kAttrId, {1, 1}, FALSE));
        if (object)
            reader->ReleaseObject(object);
        return box;
    }

    // The first glyph's layout rect of every committed line.
    static std::vector<RECT> LineStarts(CRenderTextBox* box)
    {
        std::vector<RECT> starts;
        for (POSITION pos = box->m_children.GetHeadPosition(); pos;) {
            CRenderControl* c = AsControl(box->m_children.GetNext(pos));
            if (!c || c->m_code != PseudoCode::kLineHead)
                continue;
            for (POSITION at = pos; at;) {
                CRenderItem* item = box->m_children.GetNext(at);
                if (CRenderCharactor* g = AsGlyph(item)) {
                    starts.push_back(g->m_layoutRect);
                    break;
                }
                if (CRenderKoma* k = AsKoma(item); k && k->GetFirstGlyph()) {
                    starts.push_back(k->GetFirstGlyph()->m_layoutRect);
                    break;
                }
            }
        }
        return starts;
    }

    // Draws the box onto a white page with the margin around it and writes the page to a PNG of
    // the build folder; null when it cannot be written. Nothing is drawn left of the box.
    std::shared_ptr<gfx::Bitmap> DrawToPng(CRenderTextBox* box, const char* name)
    {
        auto page = White(boxWidth + 2 * kMargin, kBoxHeight + 2 * kMargin);
        SetFirstDrawTarget(page.get());
        manager.SelectDefaultFont();
        EXPECT_EQ(box->Draw(0), 0u);
        const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/" + name;
        const gfx::Status saved = page->SavePng(path);
        EXPECT_EQ(saved, gfx::Status::Ok) << path;
        EXPECT_GE(Ink(*page).x, kMargin - 1);
        return saved == gfx::Status::Ok ? page : nullptr;
    }

    static constexpr int kSize = 24;
    static constexpr int kGap = 24;
    static constexpr int kBand = 10 * kSize;
    static constexpr int kMargin = 12;
    static constexpr int kBoxHeight = 2 * kBand + kGap;

    TestController controller;
    TestScreen screen;
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    int boxWidth = 0;
};

TEST_F(TextBoxColumnsPixelTest, VerticalPageWithTwoBalancedBands)
{
    constexpr int kPitch = 36;
    CRenderTextBox* box = MakeBox(6, kPitch); // six lines to a band
    ASSERT_NE(box->m_textAttr, nullptr);
    const int kBoxWidth = boxWidth;

    ElementText text(u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
                     u"ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。");
    int passes = 0;
    for (;; ++passes) {
        ASSERT_LT(passes, 3);
        const ElementText::Fed fed = text.Feed(box);
        ASSERT_TRUE(fed.ended);
        ASSERT_FALSE(fed.full);
        if (box->BalanceColumns() != RenderStatus::kLayoutAgain)
            break;
    }
    EXPECT_EQ(passes, 1) << "one relayout balances the bands";
    box->m_active = 1;

    // Lines of each band, right to left, the bands no more than a line apart.
    std::vector<std::vector<LONG>> bands(2);
    for (POSITION pos = box->m_children.GetHeadPosition(); pos;) {
        CRenderItem* item = box->m_children.GetNext(pos);
        if (CRenderControl* c = AsControl(item); c && c->m_code == PseudoCode::kLineHead) {
            CRenderCharactor* first = nullptr;
            for (POSITION at = pos; at && !first;)
                first = AsGlyph(box->m_children.GetNext(at));
            ASSERT_NE(first, nullptr);
            EXPECT_LE(first->m_layoutRect.right, kMargin + kBoxWidth) << "nothing reaches past the box";
            bands[first->m_layoutRect.top < kMargin + kBand ? 0 : 1].push_back(first->m_layoutRect.left);
        } else if (CRenderCharactor* g = AsGlyph(item)) {
            EXPECT_TRUE(g->m_layoutRect.bottom <= kMargin + kBand || g->m_layoutRect.top >= kMargin + kBand + kGap)
                << "glyph " << static_cast<int>(g->m_code) << " in the gap between the bands";
        }
    }
    ElementText::Forget(box);
    ASSERT_FALSE(bands[0].empty());
    ASSERT_FALSE(bands[1].empty());
    EXPECT_LE(std::abs(static_cast<int>(bands[0].size()) - static_cast<int>(bands[1].size())), 1);
    EXPECT_LT(bands[0].size(), 6u) << "without balancing the top band would be full";
    for (const auto& band : bands)
        for (size_t i = 1; i < band.size(); ++i)
            EXPECT_LT(band[i], band[i - 1]) << "lines progress from right to left";
    EXPECT_EQ(bands[0].front(), bands[1].front()) << "both bands start at the right edge";

    const auto page = DrawToPng(box, "text-box-balanced-bands.png");
    ASSERT_TRUE(page);
    EXPECT_LE(Ink(*page).y + Ink(*page).height, kMargin + kBoxHeight + 1);
}

// A drop cap, ruby and emphasis dots in text that balancing lays out twice: the readings and the
// dots stay beside their bases in whichever band these go.
TEST_F(TextBoxColumnsPixelTest, VerticalPageWithDropCapRubyAndEmphasisDotsInBalancedBands)
{
    CRenderTextBox* box = MakeBox(6, 40);
    ASSERT_NE(box->m_textAttr, nullptr);

    // Steps of the text: characters of the element list, or komas built by hand.
    struct Step {
        int node = -1; // a character: its element node
        std::u16string base, reading; // a ruby, or with no reading emphasis-dotted characters
        int dropCapLines = 0; // a drop cap of `base` set over that many lines
    };
    std::vector<Step> steps;
    std::u16string chars;
    auto plain = [&](const std::u16string& text) {
        for (char16_t c : text) {
            steps.push_back({static_cast<int>(chars.size()), {}, {}});
            chars += c;
        }
    };
    steps.push_back({-1, u"春", u"", 2});
    plain(u"はあけぼの。やうやう白くなりゆく");
    steps.push_back({-1, u"山際", u"やまぎわ"});
    plain(u"、少しあかりて、紫だちたる雲の細くたなびきたる。夏は夜。月のころはさらなり。");
    steps.push_back({-1, u"闇も", u""});
    plain(u"なほ、螢の多く飛びちがひたる。");
    ElementText text(chars);

    auto glyph = [](char16_t c) {
        auto* g = new CRenderCharactor;
        g->SetCode(c);
        return g;
    };
    auto addKomas = [&](const Step& step) {
        if (step.dropCapLines) {
            auto* begin = new CRenderCtrlBeginDrawChar(0, step.dropCapLines);
            box->AddItem(begin);
            EXPECT_TRUE(RenderStatus::IsItemKept(box->AddItem(glyph(step.base[0]))));
            box->AddItem(new CRenderCtrlEndDrawChar(0, begin));
            return;
        }
        if (!step.reading.empty()) {
            box->AddItem(new CRenderControl(KVF_TAG_RUBY_BEGIN, 0));
            for (char16_t c : step.base)
                EXPECT_TRUE(RenderStatus::IsItemKept(box->AddItem(glyph(c))));
            box->AddItem(new CRenderControl(KVF_TAG_RUBY_BASE, 0));
            box->AddItem(new CRenderControl(KVF_TAG_RUBY_TEXT, 0));
            for (char16_t c : step.reading)
                EXPECT_TRUE(RenderStatus::IsItemKept(box->AddItem(glyph(c))));
            EXPECT_EQ(box->AddItem(new CRenderControl(KVF_TAG_RUBY_END, 0)) & RenderStatus::kLineCommitted, 0u)
                << "the ruby lies inside its line";
            return;
        }
        for (char16_t c : step.base) {
            auto* koma = new CRenderKomaEmpDotChar;
            koma->AttachToBlock(box);
            koma->BuildDotGlyph();
            koma->AddItem(glyph(c));
            koma->Layout();
            const DWORD r = box->AddItem(koma);
            EXPECT_TRUE(RenderStatus::IsItemKept(r)) << "the dotted character lies inside its line";
            if (!RenderStatus::IsItemKept(r))
                delete koma;
        }
    };
    int relayouts = 0;
    for (size_t i = 0;;) {
        if (i == steps.size()) {
            const DWORD r = box->BalanceColumns();
            if (r != RenderStatus::kLayoutAgain) {
                EXPECT_EQ(r, 0u);
                break;
            }
            ASSERT_EQ(++relayouts, 1);
            i = 0;
            continue;
        }
        const Step& step = steps[i];
        if (step.node < 0) {
            addKomas(step);
            ++i;
            continue;
        }
        CRenderCharactor* g = glyph(chars[static_cast<size_t>(step.node)]);
        g->m_sourceElement = &text.nodes[static_cast<size_t>(step.node)];
        const DWORD r = box->AddItem(g);
        if (RenderStatus::IsItemKept(r)) {
            ++i;
            continue;
        }
        delete g;
        ASSERT_FALSE(r & RenderStatus::kFull);
        const int stop = static_cast<int>(GetStopElement() - text.nodes.data());
        i = static_cast<size_t>(
            std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.node == stop; }) - steps.begin());
    }
    box->m_active = 1;

    // Lines in each band, no more than a line apart; the big character of the drop cap stands
    // beside the first two lines of the top band.
    const std::vector<RECT> starts = LineStarts(box);
    size_t top = 0, bottom = 0;
    ASSERT_FALSE(starts.empty());
    EXPECT_GT(starts[0].right - starts[0].left, 3 * kSize) << "the drop cap";
    for (size_t i = 1; i < starts.size(); ++i)
        ++(starts[i].top < kMargin + kBand ? top : bottom);
    EXPECT_GE(top, bottom);
    EXPECT_LE(top - bottom, 1u);
    EXPECT_LT(top, 6u) << "without balancing the top band would be full";

    const auto page = DrawToPng(box, "text-box-balanced-page.png");
    ASSERT_TRUE(page);
    EXPECT_LE(Ink(*page).x + Ink(*page).width, kMargin + boxWidth + 1)
        << "the readings of the first line stay inside the box";
    // Nothing in the gap between the bands.
    bool gapWhite = true;
    for (int y = kMargin + kBand + 2; y < kMargin + kBand + kGap - 2; ++y)
        for (int x = 0; x < page->Width(); ++x)
            gapWhite = gapWhite && IsWhite(*page, x, y);
    EXPECT_TRUE(gapWhite);
}

} // namespace
