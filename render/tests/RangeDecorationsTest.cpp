/*
 * Checks the emphasis lines and focus boxes drawn along ranges of glyphs, once as pixels of a real
 * page and once as recorded draw calls. A range is marked by flags on its glyphs, and an open one
 * is carried from line to line in global state: the RenderRangeState bits and the start part. That
 * state outlives a single draw, so the fixtures reset it around each test. The last test checks
 * the axis and baseline the lines are placed by.
 */
#include "ManagerFixture.h"
#include "RecordingDrawContext.h"
#include "RenderTreeFixtures.h"
#include "bookfile/KVFTagCodes.h"

#include "render/RangeDecorations.h"
#include "render/RenderControls.h"
#include "render/RenderTextBox.h"

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

constexpr LONG kPx = 7200; // one pixel at zoom 1/1
constexpr int kCell = 20;

// A glyph cell that paints itself light grey, so that a picture shows where the text is.
class CellGlyph : public TestGlyph {
public:
    using TestGlyph::TestGlyph;
    // Fills the cell less one pixel on each side, so neighbouring cells stay apart in the saved
    // picture. Grey is neither the red nor the blue the tests look for, so it cannot upset their
    // checks.
    DWORD Draw(DWORD flags) override
    {
        if (IRenderDrawContext* dc = GetDrawContext()) {
            SRenderBrush grey;
            grey.colour = 0xFFD0D0D0;
            SRenderBrush* previous = dc->SelectBrush(&grey);
            gfx::RectF px;
            LayoutRectToPixels(m_layoutRect, px);
            px = gfx::RectF{px.x + 1, px.y + 1, px.width - 2, px.height - 2};
            dc->FillRect(GetDrawTarget(this), px, WritingDirection::kVertical);
            // The grey brush is a local, so the previous one must be current again before it goes
            // out of scope.
            dc->SelectBrush(previous);
        }
        return TestGlyph::Draw(flags);
    }
};

// A vertical text box of three lines of four cells, right to left, on a 100 x 100 screen.
class DecorationPictureTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ResetRenderGlobals();
        SetDrawContext(&manager);
        SetReaderController(&controller);
        SetFirstDrawTarget(page.get());
        panel = screen.Contents();
        panel->m_attr.direction = WritingDirection::kVertical;
        panel->SetLayoutRect(RECT{0, 0, 100 * kPx, 100 * kPx});
        box = new CRenderTextBox(WritingDirection::kVertical);
        box->SetLayoutRect(RECT{0, 0, 100 * kPx, 100 * kPx});
        box->m_active = 1;
        auto* attr = new CRenderTextAttr();
        // The box takes its pen from its attributes when it draws.
        attr->lineColor = 0xFFFF0000;
        attr->lineWidth = 2 * kPx;
        box->SetAttr(attr);
        panel->CRenderContainer::AddItem(box);
        box->m_pen.colour = attr->lineColor;
        box->m_pen.width = static_cast<float>(attr->lineWidth);
        // A plain pen to begin with, distinct from the red one that the box uses.
        pen.width = 1;
        manager.SelectPen(&pen);
        auto* begin = new CRenderCtrlBeginEmpLine(0);
        begin->m_owner = box;
        // The qualified name calls the container's AddItem directly and passes by any override in
        // the text box, so the rectangles set by hand are what the test draws.
        box->CRenderContainer::AddItem(begin); // as committed lines
        for (int line = 0; line < 3; ++line)
            for (int i = 0; i < 4; ++i) {
                // The lines span x 70-90, 40-60 and 10-30, and the cells of each run from y 10 to
                // 90. The 10 pixels free to the right of each line are where its emphasis line
                // goes.
                const LONG left = (70 - 30 * line) * kPx;
                const LONG top = (10 + kCell * i) * kPx;
                cells[line][i] = new CellGlyph(line * 4 + i, Rect(left, top, left + kCell * kPx, top + kCell * kPx));
                box->CRenderContainer::AddItem(cells[line][i]);
            }
        // A range that crosses lines is drawn in pieces, and these marks tell where a line begins
        // and ends.
        for (auto& line : cells) {
            MarkLineFirstGlyph(line[0]);
            MarkLineLastGlyph(line[3]);
        }
    }
    void TearDown() override
    {
        ResetRenderGlobals();
        // The pen is a member of this class and is destroyed before the manager in the base class,
        // so it must not stay selected.
        manager.SelectDefaultPen();
    }
    void Save(const char* name)
    {
        const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/" + name;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;
    }
    static bool IsRed(const gfx::Bitmap& b, int x, int y) { return (Pixel(b, x, y) & 0xFFFFFF) == 0xFF0000; }
    static bool IsBlue(const gfx::Bitmap& b, int x, int y) { return (Pixel(b, x, y) & 0xFFFFFF) == 0x0000FF; }
    // A column as text: 'r' for red, '.' for anything else.
    static std::string RedColumn(const gfx::Bitmap& b, int x, int from, int to)
    {
        std::string s;
        // One letter for every fifth pixel: from 2 to 98 gives 20 letters, for y = 2, 7, up to 97.
        // A line from y 30 to 90 therefore shows as six dots, twelve r and two dots.
        for (int y = from; y < to; y += 5)
            s += IsRed(b, x, y) ? 'r' : '.';
        return s;
    }

    std::shared_ptr<gfx::Bitmap> page = White(100, 100);
    SRenderPen pen;
    TestController controller;
    TestScreen screen;
    CRenderBlock* panel = nullptr;
    CRenderTextBox* box = nullptr;
    CellGlyph* cells[3][4] = {};
};

} // namespace

TEST_F(DecorationPictureTest, EmphasisLineOverThreeLinesIsDrawnInThreePieces)
{
    // The start glyph and the end glyph carry the inside flag as well, so the flag is set without
    // a gap from the second cell of the first line to the second cell of the last.
    cells[0][1]->m_partFlags |= PartFlag::kEmpLineStart | PartFlag::kInEmpLine;
    for (CellGlyph* g : {cells[0][2], cells[0][3], cells[1][0], cells[1][1], cells[1][2], cells[1][3], cells[2][0]})
        g->m_partFlags |= PartFlag::kInEmpLine;
    cells[2][1]->m_partFlags |= PartFlag::kInEmpLine | PartFlag::kEmpLineEnd;

    EXPECT_EQ(panel->Draw(0), 0u);
    Save("emphasis-line-three-lines.png");

    // Right of each line (the line position's side in vertical writing), from the range start
    // to the line end, a whole middle line, and the last line's start to the range end.
    EXPECT_EQ(RedColumn(*page, 91, 2, 98), "......rrrrrrrrrrrr..") << "first line from its second cell";
    EXPECT_EQ(RedColumn(*page, 61, 2, 98), "..rrrrrrrrrrrrrrrr..") << "the middle line whole";
    EXPECT_EQ(RedColumn(*page, 31, 2, 98), "..rrrrrrrr..........") << "the last line to the range end";
    // Four pixels beyond the sampled columns 91 and 61, still in the gap between lines. Red here
    // would mean a line that is too thick or drawn twice.
    EXPECT_FALSE(IsRed(*page, 95, 50));
    EXPECT_FALSE(IsRed(*page, 65, 50)) << "one line per piece, nothing between the lines";
    EXPECT_EQ(RenderRangeState() & RangeState::kEmpLineOpen, 0u) << "the range closed at its end";
}

TEST_F(DecorationPictureTest, FocusBoxIsDrawnOnlyForAFocusedButton)
{
    // From the third cell of the first line to the second cell of the second, so the focus box has
    // to break at the line end.
    cells[0][2]->m_partFlags |= PartFlag::kButtonStart;
    cells[1][1]->m_partFlags |= PartFlag::kButtonEnd;

    SetCurrentButtonState(0);
    panel->Draw(0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_FALSE(IsBlue(*page, x, y)) << "an unfocused range draws nothing";

    // The second pass must start as the first did: white page, no range bits, no start part.
    // Otherwise leftovers of the unfocused pass could shape the focused one.
    page->Clear(0xFFFFFFFF);
    RenderRangeState() = 0;
    SetButtonRangeStartPart(nullptr);
    SetCurrentButtonState(1);
    panel->Draw(0);
    Save("focus-box-two-lines.png");
    // One box per line: cells 2-3 of the first line, cells 0-1 of the second.
    EXPECT_TRUE(IsBlue(*page, 70, 70) && IsBlue(*page, 90, 70)) << "sides of the first piece";
    // The first piece covers x 70-90 and y 50-90, so its edges are probed at the middle of each
    // side.
    EXPECT_TRUE(IsBlue(*page, 80, 50)) << "top edge of the first piece";
    EXPECT_TRUE(IsBlue(*page, 80, 90)) << "bottom edge of the first piece";
    EXPECT_FALSE(IsBlue(*page, 80, 40)) << "the first piece starts at the range";
    // The second piece covers x 40-60 and y 10-50.
    EXPECT_TRUE(IsBlue(*page, 50, 10));
    EXPECT_TRUE(IsBlue(*page, 50, 50));
    EXPECT_FALSE(IsBlue(*page, 50, 60)) << "the second piece ends at the range end";
    // The focus box is drawn in blue, so the red pen must have been put back after it.
    EXPECT_EQ(manager.GetPenRecord()->colour, 0xFFFF0000u) << "the emphasis pen is current again";
}

namespace {

class DecorationCallsTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetDrawContext(&dc);
        box.SetAttr(new CRenderTextAttr());
        parent.CRenderContainer::AddItem(&box);
    }
    void TearDown() override
    {
        // The box is a fixture member declared after parent and so is destroyed first; taking it
        // out of the list leaves parent no pointer to a dead object.
        parent.m_children.RemoveAll();
        RenderStateTest::TearDown();
    }
    TestGlyph* Glyph(RECT rect, int ascent = 0)
    {
        auto* g = new TestGlyph(0, rect);
        g->m_ascent = ascent;
        box.CRenderContainer::AddItem(g);
        return g;
    }

    RecordingDrawContext dc;
    CRenderBlock parent{BlockKind::kContentsPanel, WritingDirection::kHorizontal};
    CRenderTextBox box{WritingDirection::kHorizontal};
};

} // namespace

TEST_F(DecorationCallsTest, HorizontalEmphasisLineSitsBesideTheLargestExtent)
{
    SetBaseUnit(0); // no gap, so the offsets are easy to read
    dc.pen.width = 2;
    // Both glyphs share baseline 16 although their tops differ: 0 + 16 for a and 4 + 12 for b.
    // Each reaches 4 below it.
    TestGlyph* a = Glyph(Rect(0, 0, 10 * kPx, 20 * kPx), 16 * kPx);
    TestGlyph* b = Glyph(Rect(10 * kPx, 4 * kPx, 20 * kPx, 20 * kPx), 12 * kPx);
    // The end glyph comes first, the start glyph second. The line runs from the left edge of a (0)
    // to the right edge of b (20).
    DrawEmphasisLine(b, a);
    // Position 1 (ascent side): baseline of b (16) less the largest ascent (16), less half the pen.
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"DrawLine 0 -1 20 -1"}));
    box.m_textAttr->empLinePosition = 2;
    DrawEmphasisLine(b, a);
    // Under: baseline 16 plus the largest descent (4), plus half the pen.
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"DrawLine 0 21 20 21"}));

    // The double style moves the line further out, from 21 to 22.3333, to make room for its second
    // stroke.
    dc.pen.style = SRenderPen::kDouble;
    DrawEmphasisLine(b, a);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"DrawLine 0 22.3333 20 22.3333"}));

    TestGlyph loose(0, Rect(0, 0, kPx, kPx));
    DrawEmphasisLine(&loose, &loose);
    EXPECT_TRUE(dc.Take().empty()) << "a glyph outside any text box draws nothing";
    dc.pen.width = 0;
    DrawEmphasisLine(b, a);
    EXPECT_TRUE(dc.Take().empty()) << "no pen width, no line";
}

TEST_F(DecorationCallsTest, OneGlyphPieceAtALineStartThatEndsTheRange)
{
    SetBaseUnit(0);
    dc.pen.width = 2;
    TestGlyph* g = Glyph(Rect(0, 0, 10 * kPx, 10 * kPx), 8 * kPx);
    g->m_partFlags = PartFlag::kLineFirst | PartFlag::kEmpLineEnd | PartFlag::kInEmpLine;
    TestGlyph other(0);
    // The start part is a glyph of an earlier line. Because g is the first of its line, the piece
    // must begin at g itself, giving x 0 to 10 and y 8 - 8 - 1 = -1.
    SetEmpLineStartPart(&other); // open from the previous line
    RenderRangeState() = RangeState::kEmpLineOpen;
    EXPECT_EQ(DrawRangeDecorations(g, 0), 0u);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"DrawLine 0 -1 10 -1"}));
    // Closing the range clears both the start part and the open bit; either one left over would
    // carry the range into later glyphs.
    EXPECT_EQ(GetEmpLineStartPart(), nullptr);
    EXPECT_EQ(RenderRangeState(), 0u);
}

TEST_F(DecorationCallsTest, FocusBoxGrowsByHalfAPixelAtMost)
{
    TestGlyph* s = Glyph(Rect(2 * kPx, 2 * kPx, 4 * kPx, 4 * kPx));
    TestGlyph* e = Glyph(Rect(4 * kPx, 2 * kPx, 8 * kPx, 6 * kPx));
    SRenderPen doublePen;
    doublePen.width = 3;
    doublePen.style = SRenderPen::kDouble;
    dc.SelectPen(&doublePen);
    // Discards whatever selecting the pen recorded, so the next Take holds only the box.
    dc.Take();
    // The two glyphs together cover (2, 2) to (8, 6). Grown by 0.5 on every side that is 1.5, 1.5,
    // 7, 5: half of the pen width 3 would be 1.5, but the growth stops at 0.5. With false the box
    // keeps its size, and without a start glyph nothing is drawn.
    DrawRangeBox(e, s, true);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"DrawRect 1.5 1.5 7 5 1"}));
    DrawRangeBox(e, s, false);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"DrawRect 2 2 6 4 1"}));
    DrawRangeBox(e, nullptr, true);
    EXPECT_TRUE(dc.Take().empty());
}

TEST_F(DecorationCallsTest, LineMarksReachThroughKomas)
{
    auto* koma = new TestKoma();
    auto* inner = new TestKoma();
    TestGlyph* first = new TestGlyph(0);
    TestGlyph* last = new TestGlyph(1);
    // The first glyph lies two komas deep and the last only one, so the marking has to descend as
    // far as each side needs.
    inner->AddItem(first);
    koma->AddItem(inner);
    koma->AddItem(last);
    box.CRenderContainer::AddItem(koma);
    MarkLineFirstGlyph(koma);
    MarkLineLastGlyph(koma);
    EXPECT_EQ(first->m_partFlags, PartFlag::kLineFirst);
    EXPECT_EQ(last->m_partFlags, PartFlag::kLineLast);

    auto* empty = new TestKoma();
    box.CRenderContainer::AddItem(empty);
    MarkLineFirstGlyph(empty);
    CRenderControl control(KVF_TAG_RUBY_BEGIN, 0);
    // Neither a control nor an empty koma leads to a glyph, and both calls must simply return.
    MarkLineFirstGlyph(&control);
    EXPECT_EQ(empty->m_partFlags, 0u) << "nothing to mark";
}

TEST(LineGeometryTest, AxisAndBaselineOfRaisedAndLoweredGlyphs)
{
    struct Case {
        DWORD flags;
        LONG axis, baseline;
    } cases[] = {
        {0, 15, 28}, // L + half the width; T + ascent
        {PartFlag::kRaised, 0, 46}, // 2L - R; T + height/2 + 2 ascent
        {PartFlag::kLowered, 30, 20}, // 2R - L; T
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // With L 10, T 20, R 20, height 20 and ascent 8, the plain glyph gives 10 + 5 = 15 and 20
        // + 8 = 28. Raised gives 20 - 20 = 0 and 20 + 10 + 16 = 46; lowered gives 40 - 10 = 30 and
        // the top, 20.
        TestGlyph g(0, Rect(10, 20, 20, 40));
        g.m_ascent = 8;
        g.m_partFlags = c.flags;
        EXPECT_EQ(GetLineAxisX(&g), c.axis);
        EXPECT_EQ(GetLineBaselineY(&g), c.baseline);
    }
}
