// The contents panel's overflow handling and the block's drawing passes.
#include "render/RenderContentsPanel.h"
#include "bookfile/KVFTagCodes.h"
#include "render/RenderImage.h"
#include "render/RenderTextBox.h"
#include "render/tests/RecordingDrawContext.h"
#include "render/tests/RenderTreeFixtures.h"

#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ContentsPanelTest : public RenderStateTest {};

TEST_F(ContentsPanelTest, OverflowGoesToTheNextPaneOrGrowsTheBlockOnce)
{
    CRenderContentsPanel passThrough(WritingDirection::kHorizontal);
    // A panel that has taken no block hands the status back unchanged, with both flags still set.
    EXPECT_EQ(passThrough.HandleOverflow(RenderStatus::kFull | RenderStatus::kChainMember, nullptr),
              RenderStatus::kFull | RenderStatus::kChainMember);

    CRenderContentsPanel panel(WritingDirection::kHorizontal);
    panel.SetLayoutRect(Rect(0, 0, 1000, 1000));
    // Two panes without gap or separator, so each is 500 wide and there is one more pane to move
    // on to when the first overflows.
    panel.SetPanes(2, 0, 0, 0, 0);
    CRenderBlock* box = new CRenderTextBox(WritingDirection::kHorizontal);
    box->m_attr.ruleCode = 0x21;
    box->m_attr.laidOutWidth = box->m_attr.naturalWidth = 400;
    box->m_attr.laidOutHeight = box->m_attr.naturalHeight = 200;
    ASSERT_EQ(panel.AddItem(box), RenderStatus::kDone);
    ASSERT_EQ(panel.GetInsertionBlock(), box);
    // A full pane with another one after it stops the block there: the panel moves on to pane 1
    // and lets go of the insertion block, so the next item starts a new one.
    EXPECT_EQ(panel.HandleOverflow(RenderStatus::kFull, nullptr), RenderStatus::kStopped);
    EXPECT_EQ(panel.m_paneIndex, 1);
    EXPECT_EQ(panel.m_insertionBlock, nullptr);

    CRenderContentsPanel single(WritingDirection::kHorizontal);
    single.SetLayoutRect(Rect(0, 0, 1000, 1000));
    CRenderBlock* grown = new CRenderTextBox(WritingDirection::kHorizontal);
    grown->m_attr.ruleCode = 0x21;
    grown->m_attr.laidOutWidth = grown->m_attr.naturalWidth = 400;
    grown->m_attr.laidOutHeight = grown->m_attr.naturalHeight = 200;
    ASSERT_EQ(single.AddItem(grown), RenderStatus::kDone);
    // With no further pane the box of 400 x 200 is widened to the whole panel, and the caller is
    // told to lay it out again. The second call finds it already grown and passes the full status
    // on, which keeps the caller from laying out the same block again and again.
    EXPECT_EQ(single.HandleOverflow(RenderStatus::kFull, nullptr), RenderStatus::kLayoutAgain);
    EXPECT_EQ(grown->m_layoutRect, Rect(0, 0, 1000, 1000));
    EXPECT_EQ(grown->m_layoutStage, 3);
    EXPECT_EQ(single.HandleOverflow(RenderStatus::kFull, nullptr), RenderStatus::kFull) << "grown only once";

    auto* lineEnd = new CRenderControl(KVF_TAG_LINE_END, 0);
    EXPECT_EQ(single.AddControlItem(lineEnd), RenderStatus::kDone) << "taken and deleted, not leaked";
}

// A block that grew past its pane after a later pane was reached: the screen is full and the
// block goes to the next screen.
TEST_F(ContentsPanelTest, ABlockThatNoLongerFitsItsLaterPaneFillsTheScreen)
{
    CRenderContentsPanel panel(WritingDirection::kHorizontal);
    panel.SetLayoutRect(Rect(0, 0, 1000, 1000));
    panel.SetPanes(2, 0, 0, 0, 0);
    // Goes to the second pane before the block is added, because the outcome tested here depends
    // on an earlier pane having been used up.
    ASSERT_TRUE(panel.NextPane());
    CRenderBlock* box = new CRenderTextBox(WritingDirection::kHorizontal);
    box->m_attr.ruleCode = 0x21;
    box->m_attr.laidOutWidth = box->m_attr.naturalWidth = 400;
    box->m_attr.laidOutHeight = box->m_attr.naturalHeight = 200;
    ASSERT_EQ(panel.AddItem(box), RenderStatus::kDone);
    // The second pane starts at 500. The box fills the pane's width of 500 although it was laid
    // out as 400 wide, but keeps its height of 200.
    EXPECT_EQ(box->m_layoutRect, Rect(500, 0, 1000, 200));
    // Grown by hand, as an overflow handling grows a box: it no longer shrinks to its content.
    box->m_layoutRect.bottom = 2000;
    // With shrinking left on, finishing could pull the bottom back from 2000 to the content, and
    // the box would fit the pane of 1000 again.
    box->m_shrinkToContent = FALSE;
    EXPECT_EQ(panel.Finish(FALSE), 0x88101000u);
    EXPECT_EQ(GetLayoutStatus(), LayoutStatus::kNone);
    EXPECT_EQ(panel.m_insertionBlock, nullptr);
    // The box has left the panel, so its pointer is not used after Finish.
    EXPECT_TRUE(panel.m_children.IsEmpty()) << "the block was removed for the next screen";
}

// A block whose finish answers done but leaves it open, as a text box waiting for more text does.
class NeverFinished : public CRenderBlock {
public:
    NeverFinished() : CRenderBlock(BlockKind::kPlain) {}
    // Changes nothing but the counter, so the block stays the panel's insertion block after each
    // call.
    DWORD Finish(BOOL) override
    {
        ++finishes;
        return RenderStatus::kDone;
    }
    int finishes = 0;
};

TEST_F(ContentsPanelTest, FinishAllStopsWhenTheInsertionBlockStaysOpen)
{
    CRenderContentsPanel panel(WritingDirection::kHorizontal);
    panel.SetLayoutRect(Rect(0, 0, 1000, 1000));
    auto* open = new NeverFinished;
    panel.CRenderContainer::AddItem(open);
    // Set by hand because the qualified AddItem above only adds the child and does not go through
    // the panel's own placing.
    panel.m_insertionBlock = open;
    EXPECT_EQ(panel.FinishAll(FALSE), RenderStatus::kDone);
    // Two calls are enough to see that the same block is still open after a finish. A loop that
    // trusted the done status alone would never end.
    EXPECT_EQ(open->finishes, 2);
}

// Draws a block covering a page of 100 x 100 pixels, at 7200 layout units to the pixel, into a
// recorder. The panel holds the block, so the fixture keeps only a plain pointer to it.
class BlockDrawingTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetDrawContext(&manager);
        SetReaderController(&controller);
        SetFirstDrawTarget(page.get());
        block = new CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal);
        screen.Contents()->SetLayoutRect(Rect(0, 0, 100 * 7200, 100 * 7200));
        screen.Contents()->CRenderContainer::AddItem(block);
        block->SetLayoutRect(Rect(0, 0, 100 * 7200, 100 * 7200));
        // The interactive view skips inactive blocks, so without this the tests would find an
        // empty log.
        block->m_active = 1;
    }

    size_t Count(const std::vector<std::string>& calls, const std::string& prefix)
    {
        return static_cast<size_t>(
            std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    RecordingDrawContext manager;
    TestController controller;
    TestScreen screen;
    std::unique_ptr<gfx::Bitmap> page = gfx::Bitmap::Create(100, 100);
    CRenderBlock* block = nullptr;
};

TEST_F(BlockDrawingTest, BackgroundSeparatorsAndClip)
{
    block->m_attr.backgroundColour = 0x00FFFFFF;
    block->Draw(0);
    std::vector<std::string> calls = manager.Take();
    EXPECT_EQ(Count(calls, "FillRect"), 0u) << "a transparent colour paints nothing";
    // The block narrows the clip while it draws. A clip left behind would cut off whatever is
    // drawn after it.
    EXPECT_EQ(manager.clip, nullptr) << "clip restored";

    block->m_attr.backgroundColour = 0xFF00FF00;
    // A gap of 10 pixels leaves two columns of 45, so the gap runs from 45 to 55 and its middle is
    // 50. The line goes over the whole height, from 0 to 100.
    block->SetPanes(2, 10 * 7200, 1, 7200, 0xFF000000);
    block->Draw(0);
    calls = manager.Take();
    EXPECT_EQ(Count(calls, "FillRect"), 1u);
    ASSERT_EQ(Count(calls, "DrawLine"), 1u);
    const auto line =
        std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("DrawLine", 0) == 0; });
    EXPECT_EQ(*line, "DrawLine 50 0 50 100") << "in the middle of the gap";
    EXPECT_EQ(manager.clip, nullptr);

    block->m_active = 0;
    block->Draw(0);
    EXPECT_TRUE(manager.Take().empty()) << "an inactive block is not drawn in the interactive view";
}

TEST_F(BlockDrawingTest, FirstBlockOfAChainPaintsEveryMemberOnce)
{
    auto* second = new CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal);
    screen.Contents()->CRenderContainer::AddItem(second);
    second->SetLayoutRect(Rect(0, 50 * 7200, 100 * 7200, 100 * 7200));
    second->m_active = 1;
    // The chain is linked by hand in both directions: the first member is the one without a
    // previous block, and it reaches the others through their next links.
    block->m_nextBlock = second;
    second->m_prevBlock = block;
    for (CRenderBlock* b : {block, second}) {
        b->m_attr.backgroundColour = 0xFF00FF00;
        b->m_attr.frameWidth = 7200;
        b->m_attr.frameColour = 0xFF000000;
    }
    // The draw starts at the panel this time, so the panel has to be active as well.
    screen.Contents()->m_active = 1;
    screen.Contents()->Draw(0);
    const std::vector<std::string> calls = manager.Take();
    // With a frame width set, the background is logged as a DrawFrame too, not as a FillRect as in
    // the test before. Two members with two calls each make 4; a second member that painted itself
    // again would raise the count.
    EXPECT_EQ(Count(calls, "DrawFrame"), 4u) << "two filled backgrounds and two frames";
    EXPECT_EQ(manager.clip, nullptr);
}

} // namespace

#include "render/tests/ManagerFixture.h"

#ifndef KVF_TEST_OUTPUT_DIR
// Without a setting from the build, the pictures go to the directory the tests run in.
#define KVF_TEST_OUTPUT_DIR "."
#endif

namespace {

// Draws with the real manager into a bitmap and reads the pixels back, where the tests above only
// compare logged calls.
class BlockPictureTest : public ManagerTest {
protected:
    void SetUp() override
    {
        // The context, the controller and the target are registered in globals but are members of
        // the fixture. The globals are therefore reset before each test and again afterwards,
        // before the members are destroyed.
        ResetRenderGlobals();
        SetDrawContext(&manager);
        SetReaderController(&controller);
        SetFirstDrawTarget(page.get());
    }
    void TearDown() override { ResetRenderGlobals(); }

    // An active block at (10, 10)-(90, 50) pixels on a 100 x 60 page.
    CRenderBlock* PlaceBlock()
    {
        CRenderBlock* panel = screen.Contents();
        panel->SetLayoutRect(Rect(0, 0, 100 * px, 60 * px));
        panel->m_active = 1;
        auto* block = new CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal);
        panel->CRenderContainer::AddItem(block);
        block->SetLayoutRect(Rect(10 * px, 10 * px, 90 * px, 50 * px));
        block->m_active = 1;
        return block;
    }

    static constexpr LONG px = 7200;
    TestController controller;
    TestScreen screen;
    // Starts out white, so a white pixel after a draw means that nothing was painted there.
    std::shared_ptr<gfx::Bitmap> page = White(100, 60);
};

// A framed block of two columns with a separator: frame, fill and the line in the gap.
TEST_F(BlockPictureTest, FramedTwoPaneBlock)
{
    CRenderBlock* panel = screen.Contents();
    CRenderBlock* block = PlaceBlock();
    block->m_attr.backgroundColour = 0xFF00C000;
    block->m_attr.frameWidth = 2 * px;
    block->m_attr.frameColour = 0xFF000000;
    block->SetPanes(2, 10 * px, SRenderPen::kSolid, px, 0xFFFF0000);
    panel->Draw(0);
    // The picture is saved before the pixels are compared, so it is there to look at when one of
    // the checks below fails.
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/framed-two-pane-block.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;

    EXPECT_EQ(Pixel(*page, 5, 30) & 0xFFFFFF, 0xFFFFFFu) << "outside the block";
    // The frame lies inside the block's rect: 2 pixels wide, it covers columns 10 and 11 on the
    // left and ends with 89 on the right. The mask drops the alpha, so only the colour is
    // compared.
    EXPECT_EQ(Pixel(*page, 10, 30) & 0xFFFFFF, 0u) << "frame";
    EXPECT_EQ(Pixel(*page, 11, 30) & 0xFFFFFF, 0u) << "frame";
    EXPECT_EQ(Pixel(*page, 30, 30) & 0xFFFFFF, 0x00C000u) << "background in the first column";
    // The block spans 10 to 90, so the middle of the gap is at 50.
    EXPECT_EQ(Pixel(*page, 50, 30) & 0xFFFFFF, 0xFF0000u) << "separator in the middle of the gap";
    EXPECT_EQ(Pixel(*page, 70, 30) & 0xFFFFFF, 0x00C000u) << "background in the second column";
    EXPECT_EQ(Pixel(*page, 89, 30) & 0xFFFFFF, 0u) << "frame";
}

// A picture of two blue and two white pixels, tiled.
std::shared_ptr<gfx::Bitmap> Checker()
{
    // Blue lies on the diagonal, so each row of the tiled picture alternates blue and white, and
    // the next row is shifted by one pixel.
    std::shared_ptr<gfx::Bitmap> tile = CKVFBmpMemManager::CreateWhiteBitmap(2, 2);
    tile->SetPixel(0, 0, 0xFF0000FF);
    tile->SetPixel(1, 1, 0xFF0000FF);
    return tile;
}

TEST_F(BlockPictureTest, FramedTiledTwoPaneBlock)
{
    CRenderBlock* panel = screen.Contents();
    CRenderBlock* block = PlaceBlock();
    block->m_attr.backgroundImage = new SRenderImage;
    block->m_attr.backgroundImage->bitmap = Checker();
    block->m_attr.backgroundImage->backgroundMode = SRenderBrush::kTiled;
    block->m_attr.frameWidth = 2 * px;
    block->m_attr.frameColour = 0xFF000000;
    block->SetPanes(2, 10 * px, SRenderPen::kSolid, px, 0xFFFF0000);
    panel->Draw(0);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/framed-tiled-two-pane-block.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;

    EXPECT_EQ(Row(*page, 5, 0, 100), std::string(100, '.')) << "nothing above the block";
    // Pixels 8 and 9 are page, 10 and 11 are frame, and the third mark is already the blue pixel
    // at 12. The tiles are counted from the block's corner (10, 10), not from inside the frame: 12
    // - 10 and 30 - 10 are both even, which gives the blue pixel (0, 0) of the tile.
    EXPECT_EQ(Row(*page, 30, 8, 16), "..###.#.") << "frame, then the tiles";
    EXPECT_EQ(Pixel(*page, 50, 30) & 0xFFFFFF, 0xFF0000u) << "separator";
    int blue = 0;
    // Columns 20 to 39 lie inside the first column of the block, clear of the frame and the gap.
    // These 20 pixels hold ten tiles with one blue pixel each in this row.
    for (int x = 20; x < 40; ++x)
        blue += (Pixel(*page, x, 30) & 0xFFFFFF) == 0x0000FF;
    EXPECT_EQ(blue, 10) << "every other pixel of a row is blue";
}

// A damaged book may ask for a picture of any display size: the texture is made no larger
// than the block it fills, so the background is still painted.
TEST_F(BlockPictureTest, HugeDisplaySizeIsCappedAtTheBlock)
{
    CRenderBlock* panel = screen.Contents();
    CRenderBlock* block = PlaceBlock();
    auto* image = new SRenderImage;
    image->bitmap = Checker();
    image->sourceRight = image->sourceBottom = 1;
    // Just below 2147483647, the largest signed 32-bit value. A texture really made at this size
    // could not be allocated, and the background would be missing.
    image->naturalWidth = image->naturalHeight = 2000000000;
    image->backgroundMode = SRenderBrush::kTiled;
    block->m_attr.backgroundImage = image;
    panel->Draw(0);
    EXPECT_EQ(Pixel(*page, 30, 30) & 0xFFFFFF, 0x0000FFu);
    // A point outside the block stays white, so the huge picture does not spill over the block's
    // edges.
    EXPECT_EQ(Pixel(*page, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
