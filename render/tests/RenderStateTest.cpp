/*
 * Checks the state that rendering code shares through global getters and setters: scales and
 * units, draw targets, highlight mode, and pointers to parts, spaces and ruby waiting to be
 * handled. The tests set a value, run the operation that reads or clears it, and read it back.
 * Pointers to layout items are stored without ownership, so a deleted item has to vanish from this
 * state. Unit conversions depend on the text scale, base unit and zoom that were set beforehand.
 */
#include "RenderTreeFixtures.h"

#include "platform/graphics/GraphicsTypes.h"
#include "render/RenderControls.h"

#include <memory>

TEST_F(RenderStateTest, TextScalePercentAndDampedScales)
{
    // Damping by n keeps one nth of the distance from 1, that is (num + (n - 1) * den) / (n *
    // den). For 3/2 and n = 10 this is (3 + 18) / 20 = 21/20; a scale of 1 stays 1.
    struct Case {
        int percent;
        SRatio scale, damped10, damped5, damped2;
    } cases[] = {
        {150, {3, 2}, {21, 20}, {11, 10}, {5, 4}},
        {100, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
        {125, {5, 4}, {41, 40}, {21, 20}, {9, 8}},
        {200, {2, 1}, {11, 10}, {6, 5}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        SetTextScalePercent(c.percent);
        EXPECT_EQ(GetTextScale(), c.scale);
        SRatio out;
        EXPECT_EQ(GetDampedTextScale10(out), c.damped10);
        EXPECT_EQ(GetDampedTextScale5(out), c.damped5);
        EXPECT_EQ(GetDampedTextScale2(out), c.damped2);
    }
}

TEST_F(RenderStateTest, DrawTargetFollowsSideAndPageDirection)
{
    TestController controller;
    TestScreen screen;
    CRenderBlock* panel = screen.Contents();
    // Made-up addresses that are only compared as pointers here, so no bitmap has to exist.
    gfx::Bitmap* first = reinterpret_cast<gfx::Bitmap*>(0x1000);
    gfx::Bitmap* second = reinterpret_cast<gfx::Bitmap*>(0x2000);
    SetFirstDrawTarget(first);
    SetSecondDrawTarget(second);

    EXPECT_EQ(GetDrawTarget(panel), nullptr) << "no controller";
    SetReaderController(&controller);
    // The first target is chosen when side and leftToRight are both 0 or both 1, the second when
    // they differ.
    struct Case {
        int side;
        BOOL leftToRight;
        gfx::Bitmap* want;
    } cases[] = {
        {0, FALSE, first},
        {0, TRUE, second},
        {1, TRUE, first},
        {1, FALSE, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " ltr " << c.leftToRight);
        screen.m_side = c.side;
        controller.leftToRight = c.leftToRight;
        EXPECT_EQ(GetDrawTarget(panel), c.want);
    }
    CRenderBlock detached(BlockKind::kPlain);
    EXPECT_EQ(GetDrawTarget(&detached), nullptr) << "not inside a screen";
}

TEST_F(RenderStateTest, HighlightModeSetsClearsAndToggles)
{
    SetHighlightMode(1);
    EXPECT_EQ(GetHighlightMode(), 1);
    // Zero toggles: two calls lead from 1 over 0 back to 1, and a third ends at 0. The negative
    // value then leaves 0 as it is, where another toggle would have given 1.
    SetHighlightMode(0);
    SetHighlightMode(0);
    EXPECT_EQ(GetHighlightMode(), 1);
    SetHighlightMode(0);
    EXPECT_EQ(GetHighlightMode(), 0);
    SetHighlightMode(-5);
    EXPECT_EQ(GetHighlightMode(), 0);
}

TEST_F(RenderStateTest, ResetRestoresStartValuesButKeepsFillRepeat)
{
    SetBaseUnit(300);
    SetCurrentButtonState(3);
    SetDisplayZoom({3, 7});
    SetLayoutStatus(LayoutStatus::kPanelFull);
    // The fill repeat record is the one value set here that has to survive the reset; the others
    // return to their start values.
    SFillRepeatState fill;
    fill.wanted = 12;
    fill.lineKind = 2;
    SetFillRepeatState(fill);
    ResetRenderGlobals();

    EXPECT_EQ(GetBaseUnit(), 160);
    EXPECT_EQ(GetCurrentButtonState(), 0);
    EXPECT_FALSE(IsCurrentButtonActive());
    EXPECT_EQ(GetDisplayZoom(), (SRatio{1, 1}));
    EXPECT_EQ(GetLayoutStatus(), 0u);
    SFillRepeatState out;
    // This call also fills the record passed in, which the next check relies on.
    EXPECT_EQ(GetFillRepeatState(out).wanted, 12);
    EXPECT_EQ(out.lineKind, 2);
}

TEST_F(RenderStateTest, FlushPendingRubyDrawsOnceAndClears)
{
    struct RubyKoma : CRenderKoma {
        RubyKoma() : CRenderKoma(KomaKind::kRuby) {}
        void DrawPendingRuby(const RECT& rect, DWORD value) override
        {
            ++draws;
            lastRect = rect;
            lastValue = value;
        }
        int draws = 0;
        RECT lastRect;
        DWORD lastValue = 0;
    } ruby;

    FlushPendingRuby(Rect(0, 0, 1, 1)); // nothing pending: no effect
    // The value is stored together with the ruby, while the rect comes from the later flush. The
    // first flush must clear both, or the second one would draw again with the rect (0, 0, 1, 1).
    SetPendingRuby(&ruby, 0x40);
    FlushPendingRuby(Rect(10, 20, 30, 40));
    FlushPendingRuby(Rect(0, 0, 1, 1));
    EXPECT_EQ(ruby.draws, 1);
    EXPECT_EQ(ruby.lastRect, Rect(10, 20, 30, 40));
    EXPECT_EQ(ruby.lastValue, 0x40u);
    EXPECT_EQ(GetPendingRuby(), nullptr);
    EXPECT_EQ(GetPendingRubyValue(), 0u);
}

TEST_F(RenderStateTest, DeletedItemsAreForgotten)
{
    auto glyph = std::make_unique<TestGlyph>(0);
    auto space = std::make_unique<CRenderCtrlSpace>(0, 100);
    auto keep = std::make_unique<TestGlyph>(1);
    // One item can sit in several slots at once, so its destruction has to clear each slot that
    // holds it and leave slots holding other items alone.
    SetLastCommittedPart(glyph.get());
    SetEmpLineStartPart(glyph.get());
    SetButtonRangeStartPart(keep.get());
    SetPendingSpace(space.get());
    SetCarriedSpace(space.get());
    glyph.reset();
    space.reset();
    EXPECT_EQ(GetLastCommittedPart(), nullptr);
    EXPECT_EQ(GetEmpLineStartPart(), nullptr);
    EXPECT_EQ(GetPendingSpace(), nullptr);
    EXPECT_EQ(GetCarriedSpace(), nullptr);
    EXPECT_EQ(GetButtonRangeStartPart(), keep.get());
}

TEST_F(RenderStateTest, UnitConversions)
{
    SetTextScalePercent(150);
    SetBaseUnit(160);
    // Book units become 3 * 7200 * 3/2 = 32400, independent of the base unit; metric units become
    // 3 * 160 * 3/2 = 720.
    EXPECT_EQ(BookToLayout(3, GetTextScale()), 32400);
    EXPECT_EQ(MetricToLayout(3, GetTextScale()), 720);
    SetDisplayZoom({1, 100});
    // 72000 / 7200 * 1/100 = 0.1, so the division must not be done in integers.
    EXPECT_FLOAT_EQ(LayoutToPixels(72000), 0.1f);
    SetDisplayZoom({96, 1});
    gfx::RectF px;
    // Width and height are converted as extents, not edges: 7275 - 75 = 7200 gives 96 pixels and
    // 3750 - 150 = 3600 gives 48.
    LayoutRectToPixels(Rect(75, 150, 7275, 3750), px);
    EXPECT_FLOAT_EQ(px.x, 1.0f);
    EXPECT_FLOAT_EQ(px.y, 2.0f);
    EXPECT_FLOAT_EQ(px.width, 96.0f);
    EXPECT_FLOAT_EQ(px.height, 48.0f);
}
