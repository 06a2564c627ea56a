// The pop-up window block takes the union of its children when it is finished.
#include "render/RenderPopupWindow.h"
#include "render/tests/RenderTreeFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class PopupWindowTest : public RenderStateTest {};

TEST_F(PopupWindowTest, TheRectIsTheUnionOfTheChildren)
{
    struct Case {
        std::vector<RECT> children;
        RECT want;
    };
    const Case cases[] = {
        {{{10, 10, 50, 50}, {40, 0, 90, 30}}, {10, 0, 90, 50}},
        {{{-50, -20, -10, -5}, {-30, -40, -20, -30}}, {-50, -40, -10, -5}}, // wholly negative
        {{{80000000, 80000000, 80000100, 80000200}}, {80000000, 80000000, 80000100, 80000200}}, // far out
        {{}, {1, 2, 3, 4}}, // no child: the rect stays
    };
    for (const Case& c : cases) {
        CRenderPopupWindow popup(WritingDirection::kHorizontal);
        popup.SetLayoutRect(Rect(1, 2, 3, 4));
        for (const RECT& r : c.children) {
            auto* child = new CRenderBlock(BlockKind::kPlain);
            child->SetLayoutRect(r);
            popup.CRenderContainer::AddItem(child);
        }
        EXPECT_EQ(popup.PlaceInParent(), RenderStatus::kDone);
        EXPECT_EQ(popup.m_layoutRect, c.want) << c.children.size();
    }
}

} // namespace
