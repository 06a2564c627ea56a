// The header/footer panel's shared lifetime and the rects it gives its children.
#include "render/RenderHeaderFooter.h"
#include "render/RenderTextBox.h"
#include "render/tests/RenderTreeFixtures.h"

#include <gtest/gtest.h>

namespace {

// Drives one panel through its reference count and AddItem, then calls ComputeChildRect directly
// for a table of rule codes. The first test has the panel own its child; the second keeps parent
// and child on the stack and lets only the panel be counted. A panel must hold a reference before
// Release can free it.
class HeaderFooterTest : public RenderStateTest {};

TEST_F(HeaderFooterTest, APanelSharedByTwoScreensOutlivesTheFirstRelease)
{
    auto* header = new CRenderHeaderFooter(WritingDirection::kHorizontal);
    header->Release(); // no reference yet: nothing happens
    EXPECT_EQ(header->m_refCount, 0);
    header->AddRef();
    header->AddRef();
    header->Release();
    EXPECT_EQ(header->m_refCount, 1);
    // Still usable: a child is placed and owned by it.
    header->SetLayoutRect(Rect(0, 0, 1000, 200));
    auto* box = new CRenderTextBox(WritingDirection::kHorizontal);
    // Laid-out and natural sizes are equal here, so the expected 300 x 100 does not depend on
    // which of them is used.
    box->CRenderBlock::m_attr.ruleCode = 0x22;
    box->CRenderBlock::m_attr.laidOutWidth = box->CRenderBlock::m_attr.naturalWidth = 300;
    box->CRenderBlock::m_attr.laidOutHeight = box->CRenderBlock::m_attr.naturalHeight = 100;
    ASSERT_EQ(header->AddItem(box), RenderStatus::kDone);
    EXPECT_EQ(box->m_layoutRect, Rect(0, 0, 300, 100));
    header->Release(); // the last reference frees it with its child (leak-checked)
}

TEST_F(HeaderFooterTest, ChildRectsFollowTheRuleAgainstThePanelAndItsParent)
{
    struct Case {
        WORD direction;
        SHORT rule;
        RECT want;
    };
    // Panel (100, 50) - (900, 250) in a parent (0, 0) - (1000, 1000), offsets (10, 20),
    // child 300 x 100.
    const Case cases[] = {
        {WritingDirection::kHorizontal, 0x12, {110, 70, 410, 1000}},
        {WritingDirection::kHorizontal, 0x41, {110, 70, 1110, 170}},
        {WritingDirection::kHorizontal, 0x44, {110, 70, 410, 170}},
        {WritingDirection::kHorizontal, 0, {110, 70, 900, 250}},
        {WritingDirection::kVertical, 0x14, {590, 70, 890, 1070}},
        {WritingDirection::kVertical, 0x21, {0, 70, 890, 170}},
        {WritingDirection::kVertical, 0x22, {590, 70, 890, 170}},
        {WritingDirection::kVertical, 0, {100, 70, 890, 250}},
    };
    // Under 0x22 in vertical writing the x offset counts back from the panel's right edge: 900 -
    // 10 = 890, left 890 - 300 = 590, top 50 + 20 = 70.
    for (const Case& c : cases) {
        CRenderBlock parent(BlockKind::kPlain);
        parent.SetLayoutRect(Rect(0, 0, 1000, 1000));
        auto* panel = new CRenderHeaderFooter(c.direction);
        // Without this reference the Release at the end of the loop would do nothing and the panel
        // would leak.
        panel->AddRef();
        panel->m_parent = &parent;
        panel->SetLayoutRect(Rect(100, 50, 900, 250));
        panel->m_xOffset = 10;
        panel->m_yOffset = 20;
        // Never passed to AddItem, because the panel frees the children it owns and this one lives
        // on the stack.
        CRenderTextBox child(c.direction);
        child.CRenderBlock::m_attr.ruleCode = c.rule;
        child.CRenderBlock::m_attr.laidOutWidth = 300;
        child.CRenderBlock::m_attr.laidOutHeight = 100;
        RECT got;
        panel->ComputeChildRect(&child, got);
        EXPECT_EQ(got, c.want) << c.direction << " " << c.rule;
        EXPECT_EQ(child.m_fixedArea, 1);
        panel->Release();
    }
}

} // namespace
