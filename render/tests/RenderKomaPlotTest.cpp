// Plot, plot-text and auto-spacing komas: the size, turn and alignment of an inline picture,
// the statuses of an inline text box, and children spread over character cells.
#include "render/RenderKomaPlot.h"
#include "render/RenderKomaAutoSpacing.h"

#include "render/RenderElement.h"
#include "render/RenderImage.h"
#include "render/RenderImageBox.h"
#include "render/RenderTextBox.h"
#include "render/tests/RecordingDrawContext.h"
#include "render/tests/RenderTreeFixtures.h"

#include <vector>

namespace {

class KomaPlotTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetDrawContext(&manager);
        manager.font.size = 1000;
        manager.font.ascent = 800;
    }
    // A column (or line) of 5000 x 20000 layout units in the writing direction.
    CRenderBlock& Column(WORD direction)
    {
        columns.push_back(std::make_unique<CRenderBlock>(BlockKind::kPlain, direction));
        columns.back()->m_contentRect = Rect(0, 0, 5000, 20000);
        return *columns.back();
    }
    // A plot of the given limits holding an image box, laid out.
    std::unique_ptr<CRenderKomaPlot> Plot(WORD direction, WORD alignment, LONG maxWidth = 1000, LONG maxHeight = 500)
    {
        auto plot = std::make_unique<CRenderKomaPlot>();
        plot->AttachToBlock(&Column(direction));
        plot->m_alignment = alignment;
        plot->m_maxWidth = maxWidth;
        plot->m_maxHeight = maxHeight;
        box = new CRenderImageBox;
        EXPECT_EQ(plot->AddItem(box), RenderStatus::kAccepted);
        plot->Layout();
        return plot;
    }

    RecordingDrawContext manager;
    std::vector<std::unique_ptr<CRenderBlock>> columns; // outlive the komas attached to them
    CRenderImageBox* box = nullptr;
};

TEST_F(KomaPlotTest, PictureIsSizedToTheLineWithinItsLimitsAndTurnedInVerticalWriting)
{
    auto vertical = Plot(WritingDirection::kVertical, 0);
    EXPECT_EQ(box->m_imageFlags, ImageFlag::kTurn | ImageFlag::kStretch);
    EXPECT_EQ(box->m_layoutRect.right - box->m_layoutRect.left, 500);
    EXPECT_EQ(box->m_layoutRect.bottom - box->m_layoutRect.top, 1000);
    EXPECT_EQ(box->m_active, 1);
    EXPECT_EQ(vertical->m_partFlags & PartFlag::kKomaLaidOut, PartFlag::kKomaLaidOut);
    EXPECT_EQ(vertical->m_fontCell, Rect(-500, 0, 500, 0));

    auto horizontal = Plot(WritingDirection::kHorizontal, 0, 8000, 30000);
    EXPECT_EQ(box->m_imageFlags, ImageFlag::kStretch);
    EXPECT_EQ(box->m_layoutRect.right - box->m_layoutRect.left, 5000) << "the line's length is the limit";
    EXPECT_EQ(box->m_layoutRect.bottom - box->m_layoutRect.top, 20000);
    EXPECT_EQ(box->m_hitRect, horizontal->m_hitRect);

    auto upright = std::make_unique<CRenderKomaPlot>();
    upright->AttachToBlock(&Column(WritingDirection::kVertical));
    upright->m_partFlags |= PartFlag::kTate;
    upright->m_maxWidth = upright->m_maxHeight = 100;
    auto* picture = new CRenderImageBox;
    upright->AddItem(picture);
    EXPECT_EQ(picture->m_imageFlags, ImageFlag::kStretch) << "a tate plot is not turned";
}

TEST_F(KomaPlotTest, AlignmentSetsTheAscentAcrossAndTheAxisAlong)
{
    const struct {
        WORD alignment;
        int ascent; // horizontal writing, picture 500 high
        int axis; // vertical writing, picture 500 wide
    } cases[] = {
        {1, 800, 0}, {2, 650, 250}, {3, 500, 500}, {4, 300, 500}, {0, 500, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto across = Plot(WritingDirection::kHorizontal, c.alignment);
        EXPECT_EQ(across->GetAscent(), c.ascent);
        EXPECT_EQ(across->GetDescent(), 500 - c.ascent);
        EXPECT_EQ(across->GetAxisOffset(), 0) << "no cell across a horizontal line";
        auto along = Plot(WritingDirection::kVertical, c.alignment);
        EXPECT_EQ(along->GetAxisOffset(), c.axis);
        EXPECT_EQ(along->GetExtentBeforeAxis() + along->GetExtentAfterAxis(), 500);
        EXPECT_EQ(along->GetAscent(), 0);
    }
}

TEST_F(KomaPlotTest, PlotWithoutAPictureStaysEmpty)
{
    CRenderKomaPlot plot;
    plot.AttachToBlock(&Column(WritingDirection::kVertical));
    EXPECT_EQ(plot.AddItem(new TestKoma), RenderStatus::kAccepted);
    EXPECT_TRUE(plot.m_children.IsEmpty());
    EXPECT_EQ(plot.GetAxisOffset(), 0);
    EXPECT_EQ(plot.GetExtentBeforeAxis(), 0);
    EXPECT_EQ(plot.GetAscent(), 0);
    EXPECT_EQ(plot.GetDescent(), 0);

    manager.font.size = 0;
    manager.font.ascent = 0;
    auto flat = Plot(WritingDirection::kHorizontal, 1);
    EXPECT_EQ(flat->GetAscent(), 500) << "without a font cell the picture sits on the baseline";
}

TEST(PlotText, InnerStatusesAreMappedForTheOuterTextBox)
{
    using namespace RenderStatus;
    const struct {
        DWORD inner, outer;
    } cases[] = {
        {0, kAccepted},
        {kLineCommitted, kTakenBack | kAccepted},
        {kLineCommitted | kSqueezed, kSqueezed | kAccepted},
        {kTakenBack | 3, kTakenBack | kAccepted | 3},
        {kNotTaken, kNotTaken},
        {kFull, kFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.inner);
        EXPECT_EQ(MapPlotTextStatus(c.inner), c.outer);
    }
}

TEST_F(KomaPlotTest, PlotTextRestoresTheDrawingRecordsItOpenedWith)
{
    CRenderKomaPlotText plot;
    plot.SaveDrawState();
    SRenderFont inner;
    SRenderPen pen;
    manager.SelectFont(&inner, FALSE);
    manager.SelectPen(&pen);
    plot.RestoreDrawState();
    EXPECT_EQ(manager.currentFont, &manager.font);
    EXPECT_EQ(manager.currentPen, &manager.pen);
    EXPECT_EQ(plot.GetFirstGlyph(), nullptr);
    CRenderKomaPlotText* copy = static_cast<CRenderKomaPlotText*>(plot.Clone());
    EXPECT_EQ(copy->m_textFlag, 1);
    delete copy;
}

// A column whose free area is its whole content rect.
class OpenColumn : public CRenderBlock {
public:
    OpenColumn() : CRenderBlock(BlockKind::kPlain, WritingDirection::kVertical)
    {
        m_contentRect = Rect(0, 0, 5000, 20000);
    }
    void GetAvailableRect(RECT& rect) override { rect = m_contentRect; }
};

// The inner text box takes its length along the line from the limit (the height in vertical
// writing) and the whole extent across it, and becomes the koma's only child when the koma is laid out.
TEST_F(KomaPlotTest, PlotTextHoldsItsInnerBoxAndDeletesOneNeverLaidOut)
{
    for (bool laidOut : {false, true}) {
        SCOPED_TRACE(laidOut ? "laid out" : "given up");
        OpenColumn column;
        CRenderKomaPlotText plot;
        plot.AttachToBlock(&column);
        plot.m_maxWidth = 1000;
        plot.m_maxHeight = 3000;
        auto* inner = new CRenderTextBox(WritingDirection::kVertical);
        EXPECT_EQ(plot.AddItem(inner), RenderStatus::kAccepted);
        EXPECT_EQ(inner->m_layoutRect, Rect(0, 0, 5000, 3000));
        EXPECT_EQ(inner->m_keepRect, TRUE);
        if (!laidOut)
            continue;
        EXPECT_EQ(plot.Layout(), 1);
        EXPECT_EQ(plot.m_children.GetCount(), 1);
        EXPECT_EQ(plot.m_children.GetHead(), inner);
        EXPECT_EQ(plot.m_layoutRect.bottom - plot.m_layoutRect.top, 3000);
    }
}

// A plot text taken out of its line marks its inner text's elements to be read again: from its
// last glyph's back to (not including) its first glyph's, with their partners, those consumed on
// an earlier screen left consumed. A picture plot marks nothing.
TEST_F(KomaPlotTest, APlotTextTakenOutOfItsLineMarksItsInnerTextToBeReadAgain)
{
    std::vector<SRenderElement> elements(6);
    std::vector<SRenderElementNode> nodes(6);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].element = &elements[i];
        nodes[i].previous = i > 0 ? &nodes[i - 1] : nullptr;
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        elements[i].flags = 0; // consumed
    }
    elements[2].flags = RENDER_ELEMENT_FENCE | RENDER_ELEMENT_PENDING; // consumed on an earlier screen
    nodes[3].partner = &nodes[5]; // a begin inside the text, paired with an element after it
    CRenderKomaPlotText plot;
    auto* inner = new CRenderTextBox(WritingDirection::kVertical);
    plot.m_innerBox = inner;
    for (size_t i : {1u, 4u}) {
        auto* glyph = new TestGlyph(static_cast<DWORD>(i));
        glyph->m_sourceElement = &nodes[i];
        inner->m_children.AddTail(glyph);
    }
    CRenderKomaPlot picture;
    picture.RemarkContent();
    plot.RemarkContent();
    std::vector<WORD> flags;
    for (const SRenderElement& e : elements)
        flags.push_back(e.flags);
    const WORD P = RENDER_ELEMENT_PENDING, F = RENDER_ELEMENT_FENCE;
    EXPECT_EQ(flags, (std::vector<WORD>{0, 0, F, P, P, P}));
    plot.m_innerBox = nullptr;
    delete inner;
}

// Three cells of 1000 with no gap: one child is centred, two go to both ends, four are left
// as they are.
TEST_F(KomaPlotTest, AutoSpacingSpreadsChildrenOverItsCells)
{
    const struct {
        int children;
        LONG available;
        std::vector<LONG> starts;
        LONG length;
        int split;
    } cases[] = {
        {1, 10000, {1000}, 3000, 0},
        {2, 10000, {0, 2000}, 3000, 0},
        {4, 10000, {0, 1000, 2000, 3000}, 4000, 0},
        {2, 2000, {0, 2000}, 3000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.children << " children");
        CRenderKomaAutoSpacing koma(3);
        koma.AttachToBlock(&Column(WritingDirection::kHorizontal));
        koma.m_cellSize = 1000;
        koma.m_availableLength = c.available;
        std::vector<TestKoma*> children;
        for (int i = 0; i < c.children; ++i) {
            children.push_back(new TestKoma);
            children.back()->m_layoutRect = Rect(0, 0, 1000, 1000);
            koma.CRenderKoma::AddItem(children.back());
        }
        koma.m_splitFlag = 0;
        EXPECT_EQ(koma.Layout(), 1);
        std::vector<LONG> starts;
        for (TestKoma* child : children)
            starts.push_back(child->m_layoutRect.left);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(koma.m_layoutRect.right - koma.m_layoutRect.left, c.length);
        EXPECT_EQ(koma.m_splitFlag, c.split);
    }
}

} // namespace
