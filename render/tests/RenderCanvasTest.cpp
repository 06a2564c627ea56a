// The canvas: its load, pen and zoom, drawings between insertion points, its timed controls by
// mode, blocks moved by a pending move, the keep-rect scroll and the highlighted redraw.
#include "render/RenderCanvas.h"
#include "bookfile/KVFTagCodes.h"
#include "render/RenderControls.h"
#include "render/RenderDrawings.h"
#include "render/RenderTextBox.h"
#include "render/RenderTimedControls.h"
#include "render/tests/RecordingDrawContext.h"
#include "render/tests/RenderTreeFixtures.h"

#include "bookfile/KVFHeaderFooter.h"
#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The match is on the whole logged line, so an expected string must repeat the recorder's format
// for names, numbers and spacing exactly.
bool Logged(const RecordingDrawContext& dc, const std::string& line)
{
    return std::find(dc.calls.begin(), dc.calls.end(), line) != dc.calls.end();
}
// Joins the log into one text for failure messages, so a missing line can be compared with what
// was really drawn.
std::string Calls(const RecordingDrawContext& dc)
{
    std::string all;
    for (const std::string& line : dc.calls)
        all += line + "\n";
    return all;
}

// Hangs canvases in the contents panel of a test screen. The controller is declared before the
// screen, so it is destroyed after it and stays alive while the screen's tree is taken down.
class CanvasTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetReaderController(&controller);
    }
    // A loaded horizontal canvas at (1000, 2000) - (9000, 9000) in the screen's panel.
    CRenderCanvas* MakeCanvas(WORD mode, WORD direction = WritingDirection::kHorizontal)
    {
        auto* canvas = new CRenderCanvas(direction);
        // The qualified call runs the container's own AddItem and not an override of it, so the
        // canvas is hung in the tree as it is and its place comes from the rect set next.
        screen.Contents()->CRenderContainer::AddItem(canvas);
        canvas->SetLayoutRect(Rect(1000, 2000, 9000, 9000));
        canvas->m_mode = mode;
        // With a zoom of 1/1 the offsets in the tests reach the layout unscaled: an offset of 300
        // from the left edge at 1000 gives 1300.
        canvas->m_canvasZoom = {1, 1};
        return canvas;
    }

    TestController controller;
    TestScreen screen;
};

TEST_F(CanvasTest, LoadSetsTheCanvasRuleAndTheDefaultPenInTheZoom)
{
    struct Case {
        WORD rule;
        SRatio zoom;
        SHORT wantRule;
        float wantPen;
        float wantDevicePen; // at display zoom 1/1
    };
    // In the last row the device width applies the zoom to the stored pen again: 14400 x 3/2 /
    // 7200 = 3.0. The stored default is two whole units of 7200, not the 10800 that a plain 7200 x
    // 3/2 would give.
    const Case cases[] = {
        {0x12, {1, 1}, 0x44, 7200, 1.0f},
        {0x22, {1, 1}, 0x22, 7200, 1.0f},
        {0x44, {3, 2}, 0x44, 14400, 3.0f},
    };
    SetDisplayZoom({1, 1});
    for (const Case& c : cases) {
        CKVFCanvas object;
        object.m_type = KVF_TYPE_CANVAS;
        object.m_ruleCode = c.rule;
        object.m_modeWord = 0x13;
        CRenderCanvas canvas;
        ASSERT_TRUE(canvas.LoadCanvas(&object, c.zoom, nullptr));
        EXPECT_EQ(canvas.m_attr.ruleCode, c.wantRule) << c.rule;
        EXPECT_EQ(canvas.m_penWidth, c.wantPen) << c.rule;
        EXPECT_EQ(canvas.m_penColour, 0xFF000000u);
        EXPECT_EQ(canvas.m_fillColour, 0x00FFFFFFu);
        EXPECT_EQ(canvas.m_mode, 0x13);
        EXPECT_FLOAT_EQ(canvas.GetDevicePenWidth(), c.wantDevicePen) << c.rule;
    }

    // The line-width control takes the canvas zoom, and the draw takes it once more.
    CKVFCanvas object;
    object.m_type = KVF_TYPE_CANVAS;
    CRenderCanvas canvas;
    ASSERT_TRUE(canvas.LoadCanvas(&object, {3, 2}, nullptr));
    EXPECT_EQ(canvas.AddControlItem(new CRenderCtrlLineWidth(0, 7200)), RenderStatus::kAccepted);
    // 7200 x 3/2 = 10800 is stored, and the draw makes it 10800 x 3/2 / 7200 = 2.25. Unlike the
    // default pen, a width set by a control keeps its fraction of a pixel.
    EXPECT_FLOAT_EQ(canvas.m_penWidth, 10800);
    EXPECT_FLOAT_EQ(canvas.GetDevicePenWidth(), 2.25f);
    EXPECT_EQ(canvas.AddControlItem(new CRenderCtrlLineMode(0, 0x20)), RenderStatus::kAccepted);
    EXPECT_EQ(canvas.m_penStyle, 0x20);

    RecordingDrawContext dc;
    SetDrawContext(&dc);
    canvas.Draw(0);
    // The log has the colour in hexadecimal but the style in decimal, so the style 0x20 shows as
    // 32.
    EXPECT_TRUE(Logged(dc, "SelectPen ff000000 2.25 32")) << Calls(dc);
}

TEST_F(CanvasTest, DrawingsRunBetweenInsertionPointsAndMoveToIsNotKept)
{
    for (WORD direction : {WritingDirection::kHorizontal, WritingDirection::kVertical}) {
        CRenderCanvas* canvas = MakeCanvas(2, direction);
        const bool vertical = direction == WritingDirection::kVertical;
        auto* out = new CRenderLineTo;
        out->SetLayoutRect(Rect(0, 0, 100, 50));
        auto* back = new CRenderLineTo;
        // The right and bottom of a line's rect act as an end point counted from the canvas
        // origin, not as a size. This line therefore runs from (100, 50), where the first one
        // ended, back to (0, 0).
        back->SetLayoutRect(Rect(0, 0, 0, 0));
        ASSERT_EQ(canvas->AddItem(out), RenderStatus::kDone);
        ASSERT_EQ(canvas->AddItem(back), RenderStatus::kDone);
        // Horizontal: x along the line to the right; vertical: the point (right - y, top + x).
        const RECT span = vertical ? Rect(8950, 2000, 9000, 2100) : Rect(1000, 2000, 1100, 2050);
        EXPECT_EQ(out->m_layoutRect, span);
        EXPECT_EQ(back->m_layoutRect, span);
        // Both lines cover the same normalised rect, so only the direction still tells which way
        // each one runs. The values also differ between horizontal and vertical canvases.
        EXPECT_EQ(out->m_direction, vertical ? 3 : 2);
        EXPECT_EQ(back->m_direction, vertical ? 0 : 1);
        EXPECT_EQ(out->m_parent, canvas);

        const int before = static_cast<int>(canvas->m_children.GetCount());
        // The control only moves the insertion point to (300, 400). The child count stays the
        // same, and the effect shows in where the next drawing starts.
        EXPECT_EQ(canvas->AddItem(new CRenderCtrlMoveTo(0, 300, 400)), RenderStatus::kAccepted);
        EXPECT_EQ(static_cast<int>(canvas->m_children.GetCount()), before);
        auto* box = new CRenderDrawBox;
        box->SetLayoutRect(Rect(0, 0, 500, 600));
        canvas->AddItem(box);
        // The box reaches from the insertion point (300, 400) to its end point (500, 600), so it
        // is 200 x 200. In the vertical canvas x is 9000 - 600 = 8400 to 9000 - 400 = 8600, and y
        // is 2000 + 300 to 2000 + 500.
        const RECT boxRect = vertical ? Rect(8400, 2300, 8600, 2500) : Rect(1300, 2400, 1500, 2600);
        EXPECT_EQ(box->m_layoutRect, boxRect);

        // A control the canvas accepts but does not keep is its to delete.
        EXPECT_EQ(canvas->AddItem(new CRenderControl(KVF_TAG_FONT_SIZE, 0)), RenderStatus::kAccepted);
        RECT free;
        canvas->GetFreeRect(free);
        // The free area begins where the last drawing ended across the lines: below 2000 + 600 in
        // a horizontal canvas, left of 9000 - 600 in a vertical one. It keeps the full length of a
        // line, although the box took only part of it.
        EXPECT_EQ(free, vertical ? Rect(1000, 2000, 8400, 9000) : Rect(1000, 2600, 9000, 9000));
    }
}

TEST_F(CanvasTest, TimedControlsFollowTheModeAndThePageState)
{
    struct Case {
        WORD mode;
        int pageState;
        bool kept;
        int persistent;
        int suppressed;
    };
    // Mode 0x3 holds the bits of 0x1 and 0x2 together. The 0x2 bit alone drops the controls at
    // page state 0, as the first row shows, while the 0x1 bit keeps them and makes them
    // persistent.
    const Case cases[] = {
        {0x2, 0, false, 0, 1}, // first reading only, read before
        {0x2, 1, true, 0, 0},  {0x3, 0, true, 1, 0}, // persistent wins
        {0x0, 0, true, 0, 0},  {CanvasMode::kFromScreen, 0, false, 0, 1}, // the screen's options: 2
    };
    for (const Case& c : cases) {
        controller.pageState = c.pageState;
        CRenderCanvas* canvas = MakeCanvas(c.mode);
        auto* sound = new CRenderCtrlParagraphSound(0);
        auto* wait = new CRenderCtrlWait(0, 10);
        auto* move = new CRenderCtrlMoveObj(0, POINT{0, 0}, POINT{10, 10});
        EXPECT_EQ(canvas->AddControlItem(sound), RenderStatus::kAccepted);
        EXPECT_EQ(canvas->AddControlItem(wait), RenderStatus::kAccepted);
        EXPECT_EQ(canvas->AddControlItem(move), RenderStatus::kAccepted);
        // The move control is kept even when sound and wait are dropped, because a later block
        // still needs its offsets. A dropped move is marked as suppressed instead, which leaves
        // one child rather than none.
        EXPECT_EQ(canvas->m_children.GetCount(), c.kept ? 3 : 1) << c.mode << " " << c.pageState;
        // The sound and the wait may be read only here: when the canvas does not keep them it has
        // already taken them over for deletion, and the pointers must not be used.
        if (c.kept) {
            EXPECT_EQ(sound->m_persistent, c.persistent);
            EXPECT_EQ(wait->m_persistent, c.persistent);
            EXPECT_EQ(sound->m_owner, canvas);
        }
        EXPECT_EQ(move->m_persistent, c.persistent);
        EXPECT_EQ(move->m_suppressed, c.suppressed);
        EXPECT_EQ(canvas->m_pendingMove, move);
    }
}

TEST_F(CanvasTest, AWaitInAFullSizeCanvasOfThePanelTimesOutByMode)
{
    for (WORD mode : {WORD{0x10}, WORD{0x0}}) {
        CRenderCanvas* canvas = MakeCanvas(mode);
        // Set by hand to stand for a canvas just placed at full size. The flag must be gone after
        // the waits in both modes, even in mode 0x0, where neither wait times out.
        canvas->m_fullSize = TRUE;
        auto* first = new CRenderCtrlWait(0, 10);
        auto* second = new CRenderCtrlWait(0, 10);
        canvas->AddControlItem(first);
        canvas->AddControlItem(second);
        EXPECT_EQ(first->m_timeOut, mode == 0x10 ? 1 : 0);
        EXPECT_EQ(second->m_timeOut, 0) << "only the first wait after placing";
        EXPECT_FALSE(canvas->m_fullSize);
    }
}

TEST_F(CanvasTest, ABlockAfterAMoveObjectGoesToItsOffsetsAndWaitsInactive)
{
    for (WORD direction : {WritingDirection::kHorizontal, WritingDirection::kVertical}) {
        CRenderCanvas* canvas = MakeCanvas(0, direction);
        auto* move = new CRenderCtrlMoveObj(0, POINT{300, 400}, POINT{0, 0});
        canvas->AddControlItem(move);
        auto* box = new CRenderTextBox(WritingDirection::kHorizontal);
        box->CRenderBlock::m_attr.ruleCode = 0x22;
        box->CRenderBlock::m_attr.laidOutWidth = box->CRenderBlock::m_attr.naturalWidth = 2000;
        box->CRenderBlock::m_attr.laidOutHeight = box->CRenderBlock::m_attr.naturalHeight = 1000;
        // Starts as active so that the 0 checked below can only come from the canvas, which holds
        // the block back until its move runs.
        box->m_active = 1;
        ASSERT_EQ(canvas->AddItem(box), RenderStatus::kDone);
        EXPECT_EQ(move->m_block, box);
        EXPECT_EQ(box->m_active, 0);
        EXPECT_EQ(box->m_fixedArea, 1);
        // Rule 0x22 takes the canvas's rect, moved with its size to the offsets.
        EXPECT_EQ(box->m_layoutRect, direction == WritingDirection::kVertical ? Rect(700, 2400, 8700, 9400)
                                                                              : Rect(1300, 2400, 9300, 9400));

        // A pop-up marker after a move that already has its block stays where it was.
        auto* popup = new CRenderCtrlPopupWin(0, 5, 6, 77);
        // The move is still the pending one but its block is set, so the marker is not tied to it
        // and its own position 5 is left alone.
        canvas->AddControlItem(popup);
        EXPECT_EQ(move->m_popup, nullptr);
        EXPECT_EQ(popup->m_x, 5);
    }

    CRenderCanvas* canvas = MakeCanvas(0);
    auto* move = new CRenderCtrlMoveObj(0, POINT{300, 400}, POINT{0, 0});
    canvas->AddControlItem(move);
    auto* popup = new CRenderCtrlPopupWin(0, 5, 6, 77);
    canvas->AddControlItem(popup);
    // With no block yet, the move takes the marker as its object. The marker's own (5, 6) is
    // replaced by the canvas corner plus the offsets, 1000 + 300 and 2000 + 400, and it waits
    // inactive like a block would.
    EXPECT_EQ(move->m_popup, popup);
    EXPECT_EQ(popup->m_x, 1300);
    EXPECT_EQ(popup->m_y, 2400);
    EXPECT_EQ(popup->m_active, 0);

    // A move that went with a reset of the canvas takes nothing (leak- and use-checked).
    CRenderCanvas* reset = MakeCanvas(0);
    reset->AddControlItem(new CRenderCtrlMoveObj(0, POINT{300, 400}, POINT{0, 0}));
    // The reset deletes the move among the children, so the pending pointer has to be cleared with
    // it. Otherwise the next AddItem would write the block into freed memory.
    reset->ResetLayout();
    auto* block = new CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal);
    block->m_attr.ruleCode = 0x12;
    block->m_attr.laidOutWidth = 100;
    block->m_active = 1;
    reset->SetLayoutRect(Rect(1000, 2000, 9000, 9000));
    ASSERT_EQ(reset->AddItem(block), RenderStatus::kDone);
    EXPECT_EQ(reset->m_pendingMove, nullptr);
    // Still active: no move claimed the block, so nothing would ever have to wake it.
    EXPECT_EQ(block->m_active, 1);
}

TEST_F(CanvasTest, ChildRulesFollowTheCanvasRule)
{
    struct Case {
        SHORT canvasRule;
        SHORT childRule;
        SHORT wantRule;
        LONG wantWidth;
        LONG wantHeight;
    };
    // Text scale 2: a scaled canvas scales what it turns into a scaled rule; a fixed canvas
    // gives its children their natural size.
    const Case cases[] = {
        {0x22, 0x14, 0x12, 200, 50}, {0x22, 0x41, 0x21, 100, 100}, {0x22, 0x44, 0x22, 200, 100},
        {0x22, 0x12, 0x12, 100, 50}, {0x44, 0x14, 0x12, 30, 40},   {0x44, 0x44, 0x22, 30, 40},
    };
    SetTextScale({2, 1});
    for (const Case& c : cases) {
        CRenderCanvas canvas;
        canvas.m_attr.ruleCode = c.canvasRule;
        CRenderBlock child(BlockKind::kPlain);
        child.m_attr.ruleCode = c.childRule;
        child.m_attr.laidOutWidth = 100;
        child.m_attr.laidOutHeight = 50;
        child.m_attr.naturalWidth = 30;
        child.m_attr.naturalHeight = 40;
        canvas.AdaptChildRule(&child);
        EXPECT_EQ(child.m_attr.ruleCode, c.wantRule) << c.canvasRule << "/" << c.childRule;
        EXPECT_EQ(child.m_attr.laidOutWidth, c.wantWidth) << c.canvasRule << "/" << c.childRule;
        EXPECT_EQ(child.m_attr.laidOutHeight, c.wantHeight) << c.canvasRule << "/" << c.childRule;
    }
}

// A pure function of the bounds and the size, so it needs no fixture. A shift is the smallest one
// that brings the crossed edge back: 0 - (-50) = 50 on the left, 1000 - 1100 = -100 on the right.
// Bounds larger than the area cannot fit, and then the left and top edges win.
TEST(CanvasKeepRect, EachAxisIsTestedOnItsOwn)
{
    struct Case {
        RECT bounds;
        POINT shift;
    };
    // Natural size 1000 x 800.
    const Case cases[] = {
        {{100, 100, 200, 200}, {0, 0}}, // inside
        {{-50, 100, 50, 200}, {50, 0}}, // left edge
        {{950, 100, 1100, 200}, {-100, 0}}, // right edge
        {{100, -30, 200, 50}, {0, 30}}, // top edge
        {{100, 700, 200, 900}, {0, -100}}, // bottom edge
        {{-50, 700, 50, 900}, {50, -100}}, // left and bottom at once
        {{950, -30, 1100, 50}, {-100, 30}}, // right and top at once
        {{-50, -30, 1100, 900}, {50, 30}}, // leading edges first
    };
    for (const Case& c : cases) {
        const POINT got = ComputeKeepRectShift(c.bounds, 1000, 800);
        EXPECT_EQ(got.x, c.shift.x) << c.bounds.left << "," << c.bounds.top;
        EXPECT_EQ(got.y, c.shift.y) << c.bounds.left << "," << c.bounds.top;
    }
}

// Remembers the bitmaps of each picture draw.
class CopyCheckingContext : public RecordingDrawContext {
public:
    BOOL DrawImage(gfx::Bitmap* target, const gfx::Bitmap* image, const gfx::RectF& dest, const gfx::RectF& source,
                   BOOL invert) override
    {
        // The pointers are kept for comparing addresses, not for reading: nothing here keeps a
        // bitmap alive after the draw. The call still goes on to the base class so that its log
        // line is written.
        targets.push_back(target);
        images.push_back(image);
        return RecordingDrawContext::DrawImage(target, image, dest, source, invert);
    }
    std::vector<const gfx::Bitmap*> targets;
    std::vector<const gfx::Bitmap*> images;
};

TEST_F(CanvasTest, AHighlightedCanvasFollowsTheFocusAndRedrawsFromACopy)
{
    // Makes one layout unit one device pixel, so the rects below can be read directly as pixels on
    // the 100 x 100 page.
    SetDisplayZoom({7200, 1});
    CopyCheckingContext dc;
    SetDrawContext(&dc);
    const std::unique_ptr<gfx::Bitmap> page = gfx::Bitmap::Create(100, 100);
    SetFirstDrawTarget(page.get());
    CRenderCanvas* canvas = MakeCanvas(0);
    canvas->SetLayoutRect(Rect(10, 20, 50, 60));
    // The focus is held against the natural size of 40 x 40, in coordinates of the canvas. The
    // bounds (30, -5)-(50, 10) pass the right edge by 10 and the top by 5, which gives the shift
    // (-10, 5).
    canvas->m_attr.naturalWidth = 40;
    canvas->m_attr.naturalHeight = 40;
    canvas->m_active = 1;
    canvas->m_keepRect = TRUE;
    controller.hasFocus = true;
    controller.focusBounds = Rect(30, -5, 50, 10);

    SetHighlightMode(1);
    canvas->Draw(0);
    EXPECT_EQ(canvas->m_layoutRect, Rect(0, 25, 40, 65)) << "moved left by 10 and down by 5";
    ASSERT_EQ(dc.images.size(), 1u) << Calls(dc);
    EXPECT_EQ(dc.targets[0], page.get());
    EXPECT_NE(dc.images[0], page.get()) << "never read and written at once";
    // The log holds the left, top, width and height, then the invert flag. The canvas is drawn
    // back at its shifted place, not at the (10, 20) it had before.
    EXPECT_TRUE(Logged(dc, "DrawImage 0 25 40 40 1")) << Calls(dc);
    EXPECT_GT(GetHighlightMode(), 0) << "the highlight goes on without part flags";

    SetHighlightMode(-1);
    controller.hasFocus = false;
    canvas->Draw(0);
    EXPECT_EQ(dc.images.size(), 1u) << "no redraw without the highlight";

    // Hit testing stops at the canvas.
    EXPECT_EQ(canvas->HitTest(POINT{5, 30}, 0), canvas);
    EXPECT_EQ(canvas->HitTest(POINT{45, 30}, 0), nullptr);
}

} // namespace
