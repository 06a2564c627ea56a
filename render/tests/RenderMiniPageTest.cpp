// The mini page: no panes, its inset geometry, its growth to content when finished, and the
// overflow stages of its insertion block.
#include "render/RenderMiniPage.h"
#include "render/RenderTextBox.h"
#include "render/tests/RenderTreeFixtures.h"

#include <gtest/gtest.h>

namespace {

// A parent that records the rect its mini page asks to be fitted into.
class RecordingParent : public CRenderBlock {
public:
    RecordingParent() : CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal) {}
    DWORD FitChild(const RECT& rect, CRenderBlock*) override
    {
        fitted = rect;
        return RenderStatus::kDone;
    }
    RECT fitted{};
};

class MiniPageTest : public RenderStateTest {
protected:
    // A horizontal mini page at (1000, 2000) - (9000, 12000) with a frame of 100.
    CRenderMiniPage& Mini(WORD direction = WritingDirection::kHorizontal)
    {
        mini = std::make_unique<CRenderMiniPage>(direction);
        mini->m_parent = &parent;
        mini->m_attr.frameWidth = 100;
        mini->SetLayoutRect(Rect(1000, 2000, 9000, 12000));
        return *mini;
    }
    CRenderTextBox* Insert(WORD direction, SHORT rule, RECT rect, int32_t stage)
    {
        auto* b = new CRenderTextBox(direction);
        b->CRenderBlock::m_attr.ruleCode = rule;
        b->SetLayoutRect(rect);
        b->m_layoutStage = stage;
        b->m_parent = mini.get();
        mini->CRenderContainer::AddItem(b);
        mini->m_insertionBlock = b;
        return b;
    }

    RecordingParent parent;
    std::unique_ptr<CRenderMiniPage> mini;
};

TEST_F(MiniPageTest, RefusesPanesAndInsetsItsRectsByTheFrame)
{
    CRenderMiniPage& m = Mini();
    EXPECT_EQ(m.SetPanes(2, 100, 0, 0, 0), RenderStatus::kDone);
    EXPECT_TRUE(m.m_paneSets.empty());
    EXPECT_FALSE(m.m_panesOn);
    EXPECT_EQ(m.m_active, 0);
    RECT r;
    m.GetRect(r);
    EXPECT_EQ(r, Rect(1100, 2100, 8900, 11900));
    m.GetContentRect(r);
    EXPECT_EQ(r, Rect(1100, 2100, 8900, 11900));
    m.m_yOffset = 500;
    m.GetFreeRect(r);
    EXPECT_EQ(r, Rect(1100, 2600, 8900, 11900)) << "the insertion position bounds it";
}

TEST_F(MiniPageTest, GrowsToItsContentWhenFinished)
{
    struct Case {
        LONG childBottom; // below the layout top
        BOOL continued;
        LONG wantBottom;
    };
    const Case cases[] = {
        {1000, FALSE, 2000 + 5000}, // natural height kept
        {9000, FALSE, 2000 + 9000 + 100}, // grown to the children and the frame
        {1000, TRUE, 2000 + 1000 + 100}, // continued: the content's edge
    };
    for (const Case& c : cases) {
        CRenderMiniPage& m = Mini();
        m.m_attr.naturalHeight = 5000;
        m.m_continued = c.continued;
        auto* child = new CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal);
        child->SetLayoutRect(Rect(1100, 2100, 5000, 2000 + c.childBottom));
        child->m_active = 1;
        m.CRenderContainer::AddItem(child);
        auto* hidden = new CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal);
        hidden->SetLayoutRect(Rect(1100, 2100, 5000, 11000));
        hidden->m_active = 0; // inactive children do not count
        m.CRenderContainer::AddItem(hidden);
        EXPECT_EQ(m.PlaceInParent(), RenderStatus::kDone);
        EXPECT_EQ(parent.fitted, Rect(1000, 2000, 9000, c.wantBottom)) << c.childBottom << " " << c.continued;
    }

    // Without the shrink-to-content flag the rect stays.
    CRenderMiniPage& m = Mini();
    m.m_shrinkToContent = FALSE;
    m.PlaceInParent();
    EXPECT_EQ(parent.fitted, Rect(1000, 2000, 9000, 12000));
}

TEST_F(MiniPageTest, OverflowRefitsGivesUpOrLeavesTheStatus)
{
    // Stage 0, a vertical block in a horizontal mini page: widened to the free area, laid out again.
    {
        CRenderMiniPage& m = Mini();
        CRenderTextBox* b = Insert(WritingDirection::kVertical, 0x12, Rect(3000, 2100, 5000, 6000), 0);
        EXPECT_EQ(m.HandleOverflow(RenderStatus::kFull, nullptr), RenderStatus::kLayoutAgain);
        EXPECT_EQ(m.m_insertionBlock, b);
        EXPECT_EQ(b->m_layoutRect.left, 1100);
        EXPECT_EQ(b->m_layoutRect.right, 8900);
        EXPECT_EQ(b->m_layoutStage, 2);
        EXPECT_FALSE(b->m_shrinkToContent);
        EXPECT_TRUE(m.m_shrinkToContent);
    }
    // Stage 2 and a rule that cannot be refitted, across directions: given up to the next screen.
    {
        CRenderMiniPage& m = Mini();
        Insert(WritingDirection::kVertical, 0x12, Rect(3000, 2100, 5000, 6000), 2);
        EXPECT_EQ(m.HandleOverflow(RenderStatus::kFull, nullptr), RenderStatus::kRestartInnermost);
        EXPECT_EQ(m.m_insertionBlock, nullptr);
        EXPECT_TRUE(m.m_children.IsEmpty()) << "the block leaves the mini page";
        EXPECT_TRUE(m.m_placed);
    }
    // Stage 3 in the same direction: the status stays, the shrink-to-content flag goes.
    {
        CRenderMiniPage& m = Mini();
        CRenderTextBox* b = Insert(WritingDirection::kHorizontal, 0x21, Rect(1100, 2100, 8900, 6000), 3);
        EXPECT_EQ(m.HandleOverflow(RenderStatus::kFull, nullptr), RenderStatus::kFull);
        EXPECT_EQ(m.m_insertionBlock, b);
        EXPECT_FALSE(m.m_shrinkToContent);
    }
    // Stage 2, a horizontal block of rule 0x21: grown to the free area's sides and bottom.
    {
        CRenderMiniPage& m = Mini();
        CRenderTextBox* b = Insert(WritingDirection::kHorizontal, 0x21, Rect(3000, 2100, 5000, 6000), 2);
        EXPECT_EQ(m.HandleOverflow(RenderStatus::kFull, nullptr), RenderStatus::kLayoutAgain);
        EXPECT_EQ(b->m_layoutRect, Rect(1100, 2100, 8900, 11900));
        EXPECT_EQ(b->m_layoutStage, 3);
    }
    // No insertion block: unchanged, a full status clears the shrink flag.
    {
        CRenderMiniPage& m = Mini();
        EXPECT_EQ(m.HandleOverflow(RenderStatus::kFull, nullptr), RenderStatus::kFull);
        EXPECT_FALSE(m.m_shrinkToContent);
    }
}

TEST_F(MiniPageTest, ChildrenArePlacedByTheRegionTestOnceItIsPlaced)
{
    SetBaseUnit(1);
    CRenderMiniPage& m = Mini();
    auto* earlier = new CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal);
    earlier->SetLayoutRect(Rect(1100, 2100, 8900, 3100));
    earlier->m_active = 1;
    earlier->m_finished = TRUE;
    m.CRenderContainer::AddItem(earlier);
    CRenderTextBox child(WritingDirection::kHorizontal);
    child.CRenderBlock::m_attr.ruleCode = 0x12;
    child.m_active = 0;
    RECT c = Rect(0, 0, 2000, 20000);
    ASSERT_TRUE(m.CanPlace(c, &child, 1));
    // The used extent runs from the stored content top (2000), the rect from the inset one.
    const LONG top = 2100 + 1100 + GetBlockGap();
    EXPECT_EQ(c, Rect(1100, top, 3100, 11900)) << "below the used extent, cut at the content bottom";
    EXPECT_TRUE(m.m_placed);

    child.m_active = 1;
    m.m_placed = FALSE;
    EXPECT_FALSE(m.CanPlace(c, &child, 1)) << "an active child only marks it placed";
    EXPECT_TRUE(m.m_placed);
}

} // namespace
