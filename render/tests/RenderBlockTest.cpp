// Block layout: attributes from book objects, the insertion chain, panes and pane cuts, the
// insertion position, ruled lines, and the placement of child blocks by rule code.
#include "bookfile/KVFBlock.h"
#include "bookfile/KVFHeaderFooter.h"
#include "render/RenderControls.h"
#include "render/RenderImage.h"
#include "render/RenderTextBox.h"
#include "render/tests/RenderTreeFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Lays out blocks without drawing them and checks the rectangles and positions that result. A test
// makes a parent of known size, moves its position or splits it into panes, adds children or ruled
// lines, and compares the numbers. Progress runs across the lines, downwards in horizontal writing
// and leftwards from the right edge in vertical writing, so several tests run once for each
// direction. AddItem's status decides who owns an item: a parent that accepts it keeps it, while a
// refused one is still the test's to delete.
constexpr WORD kDirections[] = {WritingDirection::kHorizontal, WritingDirection::kVertical};

class RenderBlockTest : public RenderStateTest {};

std::unique_ptr<CRenderBlock> MakeBlock(WORD direction, RECT rect)
{
    // The layout rect is set before anything else, because panes, free area and child rectangles
    // are worked out from it.
    auto block = std::make_unique<CRenderBlock>(BlockKind::kPlain, direction);
    block->SetLayoutRect(rect);
    return block;
}

// The position across lines: y in horizontal, x in vertical writing.
LONG Across(const CRenderBlock& block) { return block.IsVertical() ? block.m_xOffset : block.m_yOffset; }

TEST_F(RenderBlockTest, AttributesLoadPerObjectClass)
{
    const SRatio twice{2, 1};
    CKVFBlock object;
    object.m_width = 10;
    object.m_height = 20;
    object.m_ruleCode = 0x22;
    object.m_frameWidth = 1;
    object.m_frameColor = 0x12345678;
    CRenderBlockAttr attr;
    ASSERT_TRUE(attr.Load(&object, twice));
    // One book unit is 7200 layout units: a width of 10 gives 72000, and the scale 2/1 makes it
    // 144000. The natural size stays unscaled.
    EXPECT_EQ(attr.naturalWidth, 72000);
    EXPECT_EQ(attr.laidOutWidth, 144000);
    EXPECT_EQ(attr.laidOutHeight, 288000);
    // The bytes change order and the one that ends on top is inverted: 12 34 56 78 reversed is 78
    // 56 34 12, and 0x78 becomes 0xFF - 0x78 = 0x87. A book value of 0 in that byte thus means
    // fully opaque.
    EXPECT_EQ(attr.frameColour, 0x87563412u);
    EXPECT_EQ(attr.backgroundColour, 0u) << "a block without a background tag has no background";
    // The background counts only when its bit is set, so the colour alone would not be enough.
    object.m_setBits |= KVF_BLOCKATR_BACKGROUND_COLOR;
    object.m_backgroundColor = 0x00FF0000; // green, opaque
    object.m_ruleCode = 0x21;
    ASSERT_TRUE(attr.Load(&object, twice));
    EXPECT_EQ(attr.backgroundColour, 0xFF00FF00u);
    EXPECT_EQ(attr.laidOutWidth, 72000) << "rule 0x21 scales only the height";
    EXPECT_EQ(attr.laidOutHeight, 288000);

    CKVFMiniPage mini;
    mini.m_type = KVF_TYPE_MINI_PAGE;
    mini.m_width = 10;
    mini.m_height = 20;
    mini.m_directionCode = WritingDirection::kHorizontal;
    ASSERT_TRUE(attr.Load(&mini, twice));
    // The same attr is loaded again, so values left from the block must be replaced: rule 0x21
    // goes to 0 and the green background to none.
    EXPECT_EQ(attr.ruleCode, 0);
    EXPECT_EQ(attr.laidOutWidth, 144000) << "the size along the line scales";
    // The height lies across the lines of this horizontal page and is not scaled: 20 * 7200 =
    // 144000.
    EXPECT_EQ(attr.laidOutHeight, 144000);
    EXPECT_EQ(attr.backgroundColour, 0u);

    CKVFCanvas canvas;
    canvas.m_type = KVF_TYPE_CANVAS;
    canvas.m_width = 10;
    canvas.m_height = 20;
    ASSERT_TRUE(attr.Load(&canvas, twice));
    // A canvas scales on both sides, unlike the mini page.
    EXPECT_EQ(attr.laidOutWidth, 144000);
    EXPECT_EQ(attr.laidOutHeight, 288000);

    // A background pair: a picture that cannot be loaded is dropped, the load goes on; an id
    // of 0 drops the picture held.
    const BYTE pair[6] = {2, 0, 5, 0, 0, 0};
    object.m_pBackground = static_cast<KVFBackgroundRecord*>(KVFCopyParameter(pair, sizeof pair));
    // A picture is put in by hand first, so that the null afterwards proves Load dropped it.
    attr.backgroundImage = new SRenderImage;
    EXPECT_TRUE(attr.Load(&object, twice));
    EXPECT_EQ(attr.backgroundImage, nullptr);
    attr.backgroundImage = new SRenderImage;
    object.m_pBackground->bytes[2] = 0;
    EXPECT_TRUE(attr.Load(&object, twice));
    EXPECT_EQ(attr.backgroundImage, nullptr);

    CKVFObject other;
    // An object of the bare base class is refused by Load, and LoadFromBookObject passes the
    // failure on.
    EXPECT_FALSE(attr.Load(&other, twice));
    CRenderBlock block(BlockKind::kPlain);
    EXPECT_FALSE(block.LoadFromBookObject(&other, twice, nullptr));
}

TEST_F(RenderBlockTest, InsertionChainEndsAtSelfLinksAndCycles)
{
    CRenderBlock a(BlockKind::kPlain);
    CRenderBlock b(BlockKind::kPlain);
    CRenderBlock c(BlockKind::kPlain);
    // A block linked to itself is its own insertion block, and asking for it also clears the link.
    a.m_insertionBlock = &a;
    EXPECT_EQ(a.GetInsertionBlock(), &a);
    EXPECT_EQ(a.m_insertionBlock, nullptr);

    a.m_insertionBlock = &b;
    b.m_insertionBlock = &c;
    EXPECT_EQ(a.GetInsertionBlock(), &c);
    // The walk goes a, b, c and stops where the next link leads back to a block already passed.
    // That link is cleared, so the chain is mended by the query itself.
    c.m_insertionBlock = &a; // a three-block cycle
    EXPECT_EQ(a.GetInsertionBlock(), &c);
    EXPECT_EQ(c.m_insertionBlock, nullptr);

    // The new link is put on the end of the chain, which is c, and not on a. It closes a loop of b
    // and c, so the next query again ends at c.
    a.SetInsertionBlock(&b, false);
    EXPECT_EQ(c.m_insertionBlock, &b);
    EXPECT_EQ(a.GetInsertionBlock(), &c);
}

TEST_F(RenderBlockTest, PanesSplitTheBlockAndCarryTheProgress)
{
    auto block = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 320, 500));
    // Two gaps of 10 leave 320 - 20 = 300, or 100 for each pane, so the panes start at 0, 110 and
    // 220. The content rect then becomes the first pane.
    ASSERT_EQ(block->SetPanes(3, 10, 1, 7200, 0xFF000000), RenderStatus::kDone);
    const auto& set = block->m_paneSets.back();
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0].rect, Rect(0, 0, 100, 500));
    EXPECT_EQ(set[1].rect, Rect(110, 0, 210, 500));
    EXPECT_EQ(set[2].rect, Rect(220, 0, 320, 500));
    EXPECT_EQ(block->m_contentRect, set[0].rect);

    // 1200 across the first pane: 700 past its end, 200 past the second's, lands 200 into the third.
    block->SetProgressPos(1200);
    EXPECT_EQ(block->m_paneIndex, 2);
    EXPECT_EQ(block->m_yOffset, 200);
    // Past the last pane the position stays past the content rect.
    block->SetProgressPos(900);
    EXPECT_EQ(block->m_yOffset, 900);
    EXPECT_EQ(block->SetPanes(2, 0, 0, 0, 0), RenderStatus::kFull) << "past the first pane of a set";
    // The refused call has still switched the panes off.
    EXPECT_FALSE(block->m_panesOn);
    EXPECT_EQ(block->SetPanes(0, 0, 0, 0, 0), RenderStatus::kDone);

    auto vertical = MakeBlock(WritingDirection::kVertical, Rect(0, 0, 500, 320));
    vertical->SetPanes(3, 10, 0, 0, 0);
    EXPECT_EQ(vertical->m_paneSets.back()[2].rect, Rect(0, 220, 500, 320));
    // In vertical writing the panes are stacked and each is 500 wide across the lines, so 600 runs
    // 100 into the second.
    vertical->SetProgressPos(600);
    EXPECT_EQ(vertical->m_paneIndex, 1);
    EXPECT_EQ(vertical->m_xOffset, 100);

    auto narrow = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 20, 100));
    // Two gaps of 50 need 100 where the block has 20. The pane width must stop at 0, or the
    // rectangles would have their right edge left of the left one.
    narrow->SetPanes(3, 50, 0, 0, 0);
    for (const SRenderPane& pane : narrow->m_paneSets.back())
        EXPECT_GE(pane.rect.right - pane.rect.left, 0) << "a gap too large for the width";
}

TEST_F(RenderBlockTest, PaneCutsAndDisabledPanes)
{
    // The base unit sets the distance kept before a cut: 50 units of 2 are 100, so a cut asked for
    // at 300 falls at 200.
    SetBaseUnit(2);
    auto block = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 320, 500));
    block->SetPanes(2, 10, 0, 0, 0);
    ASSERT_TRUE(block->CutPanes(300, nullptr));
    EXPECT_FALSE(block->m_panesOn);
    // Cutting gives the block its whole layout rect back, so what follows can use the full width
    // below the panes.
    EXPECT_EQ(block->m_contentRect, block->m_layoutRect);
    block->ApplyPaneCuts();
    EXPECT_EQ(block->m_paneSets.back()[0].rect.bottom, 200) << "50 base units before the child";

    block->m_paneSets.back()[1].enabled = FALSE;
    // The cut switched the panes off, so they are switched on by hand to reach the disabled pane.
    block->m_panesOn = TRUE;
    EXPECT_FALSE(block->NextPane());
    EXPECT_FALSE(block->CutPanes(300, nullptr)) << "only in the first pane";
}

TEST_F(RenderBlockTest, FreeRectIsTheContentLessTheUsedExtent)
{
    for (WORD direction : kDirections) {
        SCOPED_TRACE(direction);
        auto block = MakeBlock(direction, Rect(100, 100, 1100, 1100));
        block->SetProgressPos(300);
        RECT free;
        // With 300 used, the free area starts at top 100 + 300 = 400 in horizontal writing and
        // ends at right 1100 - 300 = 800 in vertical writing.
        block->GetFreeRect(free);
        EXPECT_EQ(free,
                  direction == WritingDirection::kHorizontal ? Rect(100, 400, 1100, 1100) : Rect(100, 100, 800, 1100));
    }
}

TEST_F(RenderBlockTest, RuledLinesTakeTheirExtentAndLeaveAFiller)
{
    // The extent is the room taken across the lines. For style 0x10 it equals the width, while
    // style 48 takes 13200 for the same width of 3000.
    const struct {
        WORD style;
        LONG width;
        LONG extent;
    } lines[] = {{0x10, 3000, 3000}, {48, 3000, 13200}};
    for (WORD direction : kDirections)
        for (const auto& line : lines) {
            SCOPED_TRACE(testing::Message() << direction << " " << line.style);
            auto block = MakeBlock(direction, Rect(0, 0, 100000, 100000));
            auto* control = new CRenderCtrlRuledLine(0);
            control->m_style = line.style;
            control->m_width = line.width;
            control->m_length = 150000; // longer than the line: shortened
            ASSERT_EQ(block->AddItem(control), RenderStatus::kDone);
            EXPECT_EQ(Across(*block), line.extent);
            EXPECT_EQ(control->m_length, 100000);
            ASSERT_NE(control->m_filler, nullptr);
            // The filler is measured across the lines, by height in horizontal and by width in
            // vertical writing, so one expected extent serves both.
            const RECT& filler = control->m_filler->m_layoutRect;
            EXPECT_EQ(direction == WritingDirection::kHorizontal ? filler.bottom - filler.top
                                                                 : filler.right - filler.left,
                      line.extent);
            EXPECT_EQ(control->m_filler->m_blockKind, BlockKind::kFiller);
        }

    auto paned = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 210, 1000000));
    // Each pane is (210 - 10) / 2 = 100 wide. The line of 200 is too long for that but fits the
    // whole 210, so it keeps its length once the panes are cut.
    paned->SetPanes(2, 10, 0, 0, 0);
    auto* control = new CRenderCtrlRuledLine(0);
    control->m_width = 100;
    control->m_length = 200;
    ASSERT_EQ(paned->AddItem(control), RenderStatus::kDone);
    EXPECT_FALSE(paned->m_panesOn) << "a line longer than the pane cuts the panes";
    EXPECT_EQ(control->m_length, 200);

    auto full = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 100, 100));
    auto* tooThick = new CRenderCtrlRuledLine(0);
    tooThick->m_width = 200;
    // A thickness of 200 cannot fit a block of 100. The refused control was not taken over, hence
    // the delete below.
    EXPECT_EQ(full->AddItem(tooThick), RenderStatus::kFull);
    delete tooThick;
}

// A child of the given rule, laid-out size and kind, added to a parent block.
CRenderBlock* AddChild(CRenderBlock& parent, WORD kind, SHORT rule, LONG w, LONG h, DWORD* result,
                       WORD direction = WritingDirection::kHorizontal)
{
    CRenderBlock* child =
        kind == BlockKind::kTextBox ? new CRenderTextBox(direction) : new CRenderBlock(kind, direction);
    // Natural and laid-out size are set alike, so the child starts unscaled and a changed scale
    // comes from the placement.
    child->m_attr.ruleCode = rule;
    child->m_attr.laidOutWidth = child->m_attr.naturalWidth = w;
    child->m_attr.laidOutHeight = child->m_attr.naturalHeight = h;
    *result = parent.AddItem(child);
    // A failed status does not by itself say who owns the child, so the parent is asked as well;
    // deleting one it holds would free it twice.
    if (*result != RenderStatus::kDone && !parent.ContainsItem(child))
        delete child;
    // After a refusal the pointer may be dangling, so callers use it only when the result is
    // kDone.
    return child;
}

TEST_F(RenderBlockTest, CandidateRectFollowsTheRuleCode)
{
    // Horizontal: inline 100, progress 200. Vertical: inline 100, progress 200 from the right.
    const struct {
        // The code tells which sides come from the child: 0x12 and 0x14 its width, 0x21 and 0x41
        // its height, 0x22 and 0x44 both, 0 neither. For the first two pairs, an open side along
        // the line takes the full content size from the inline position, 100 + 1000 = 1100, even
        // past the parent's edge. An open side across the lines takes what is left after the
        // progress.
        SHORT rule;
        RECT horizontal;
        RECT vertical;
    } cases[] = {
        {0x12, Rect(100, 200, 400, 1000), Rect(500, 100, 800, 1100)},
        {0x14, Rect(100, 200, 400, 1000), Rect(500, 100, 800, 1100)},
        {0x21, Rect(100, 200, 1100, 600), Rect(0, 100, 800, 500)},
        {0x41, Rect(100, 200, 1100, 600), Rect(0, 100, 800, 500)},
        {0x22, Rect(100, 200, 400, 600), Rect(500, 100, 800, 500)},
        {0x44, Rect(100, 200, 400, 600), Rect(500, 100, 800, 500)},
        {0, Rect(100, 200, 1000, 1000), Rect(0, 100, 800, 1000)},
    };
    for (WORD direction : kDirections)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << direction << " rule " << c.rule);
            auto parent = MakeBlock(direction, Rect(0, 0, 1000, 1000));
            parent->SetLayoutPos(100, 200);
            CRenderBlock child(BlockKind::kPlain, direction);
            child.m_attr.ruleCode = c.rule;
            child.m_attr.laidOutWidth = 300;
            child.m_attr.laidOutHeight = 400;
            RECT candidate;
            // The child is never added to the parent; only the candidate rectangle is worked out,
            // before any fitting to the content.
            parent->ComputeChildRect(&child, candidate);
            EXPECT_EQ(candidate, direction == WritingDirection::kHorizontal ? c.horizontal : c.vertical);
        }
}

TEST_F(RenderBlockTest, ChildrenArePlacedByRuleCode)
{
    auto parent = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 1000, 1000));
    parent->SetProgressPos(200);
    DWORD result;
    CRenderBlock* text = AddChild(*parent, BlockKind::kTextBox, 0x12, 300, 50, &result);
    ASSERT_EQ(result, RenderStatus::kDone);
    EXPECT_EQ(text->m_layoutRect, Rect(0, 200, 300, 1000)) << "the remaining height of the content";
    // The new text box becomes the place where further content goes.
    EXPECT_EQ(parent->GetInsertionBlock(), text);

    auto vertical = MakeBlock(WritingDirection::kVertical, Rect(0, 0, 1000, 1000));
    vertical->SetInlinePos(100);
    // The height of 400 is kept from the inline position, 100 to 500. The width of 50 is ignored
    // under rule 0x21, so the column takes the full 1000.
    CRenderBlock* column =
        AddChild(*vertical, BlockKind::kTextBox, 0x21, 50, 400, &result, WritingDirection::kVertical);
    ASSERT_EQ(result, RenderStatus::kDone);
    EXPECT_EQ(column->m_layoutRect, Rect(0, 100, 1000, 500));

    // An image box wider than the free area but inside the content rect stays as it is.
    auto plain = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 1000, 1000));
    plain->SetInlinePos(600);
    CRenderBlock* image = AddChild(*plain, BlockKind::kImageBox, 0, 300, 100, &result);
    ASSERT_EQ(result, RenderStatus::kDone);
    EXPECT_EQ(image->m_layoutRect, Rect(600, 0, 900, 100));

    // A rule-0x22 box wider than the content shrinks to it with its height and scale.
    auto narrow = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 1000, 5000));
    CRenderBlock* wide = AddChild(*narrow, BlockKind::kImageBox, 0x22, 2000, 800, &result);
    ASSERT_EQ(result, RenderStatus::kDone);
    // The width is halved from 2000 to 1000, so the height follows from 800 to 400 and the block
    // scale becomes 1/2.
    EXPECT_EQ(wide->m_layoutRect, Rect(0, 0, 1000, 400));
    EXPECT_EQ(wide->m_blockScale, (SRatio{1, 2}));
}

TEST_F(RenderBlockTest, ChildrenThatDoNotFitMoveOnOrAreRefused)
{
    auto parent = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 1000, 1000));
    parent->SetInlinePos(-100);
    DWORD result;
    AddChild(*parent, BlockKind::kTextBox, 0x41, 300, 100, &result);
    EXPECT_EQ(result, RenderStatus::kFull) << "a rule-0x41 child left of the free area";

    // Too tall for each of two panes: the next pane once, then no room.
    auto paned = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 1000, 1000));
    paned->SetPanes(2, 0, 0, 0, 0);
    AddChild(*paned, BlockKind::kTextBox, 0x21, 100, 2000, &result);
    EXPECT_EQ(result, RenderStatus::kFull);
    // The move to the second pane is not undone by the refusal.
    EXPECT_EQ(paned->m_paneIndex, 1);

    // Wider than its pane: the panes are cut and the child placed in the whole content rect.
    SetBaseUnit(1);
    auto cut = MakeBlock(WritingDirection::kHorizontal, Rect(0, 0, 1000, 1000));
    // Each pane is 500 wide, too narrow for the child of 800, while the whole content rect of 1000
    // can hold it.
    cut->SetPanes(2, 0, 0, 0, 0);
    cut->SetProgressPos(300);
    CRenderBlock* wide = AddChild(*cut, BlockKind::kImageBox, 0, 800, 100, &result);
    ASSERT_EQ(result, RenderStatus::kDone);
    EXPECT_FALSE(cut->m_panesOn);
    // The cut lies 50 base units before the progress: 300 - 50 * 1 = 250.
    EXPECT_EQ(cut->m_paneSets.back()[0].cutPosition, 250);
    EXPECT_EQ(wide->m_layoutRect.right - wide->m_layoutRect.left, 800);
}

TEST_F(RenderBlockTest, FinishFitsTheChildAndAdvancesPastIt)
{
    for (WORD direction : kDirections) {
        SCOPED_TRACE(direction);
        auto parent = MakeBlock(direction, Rect(0, 0, 1000, 1000));
        DWORD result;
        CRenderBlock* child = AddChild(*parent, BlockKind::kImageBox, 0x22, 200, 300, &result, direction);
        ASSERT_EQ(result, RenderStatus::kDone);
        // Finish is called on the child but moves the parent: past the child's height of 300 in
        // horizontal writing, past its width of 200 in vertical writing.
        ASSERT_EQ(child->Finish(TRUE), RenderStatus::kDone);
        EXPECT_TRUE(child->m_finished);
        EXPECT_EQ(child->m_active, 1);
        EXPECT_EQ(Across(*parent), direction == WritingDirection::kHorizontal ? 300 : 200);
        EXPECT_EQ(parent->GetUsedExtent(false), 0) << "the insertion block does not count";
        // With the link cleared the child is an ordinary item, so its size now counts towards the
        // used extent.
        parent->m_insertionBlock = nullptr;
        EXPECT_EQ(parent->GetUsedExtent(false), direction == WritingDirection::kHorizontal ? 300 : 200);
    }
    CRenderBlock alone(BlockKind::kPlain);
    EXPECT_EQ(alone.Finish(FALSE), RenderStatus::kDone) << "no parent block: nothing to place in";
}

} // namespace
