/*
 * Checks what the render controls and simple shapes do when drawn, by reading both the fields of
 * their owner and the state of a recording draw context. Each test gets a fresh context and a
 * vertical text box from the fixture; a control is given an owner, drawn, and then compared with
 * the fonts, brushes and pens it left selected. The context also logs calls as text until Take()
 * returns and empties the log, so a test drains it before the step whose calls it compares.
 * Selections carry over from one control to the next within a test, so the order of the Draw calls
 * matters.
 */
#include "RecordingDrawContext.h"
#include "RenderTreeFixtures.h"

#include "render/RenderButtonInfo.h"
#include "render/RenderCanvas.h"
#include "render/RenderControls.h"
#include "render/RenderDrawings.h"
#include "render/RenderTextBox.h"

#include <functional>
#include <memory>

namespace {

constexpr LONG kPx = 7200; // one pixel at zoom 1/1

class RenderControlsTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        // Comes after the base set-up so that this recording context is the one the controls draw
        // to.
        SetDrawContext(&dc);
        box.SetAttr(new CRenderTextAttr());
        box.m_layoutRect = box.m_contentRect = Rect(0, 0, 100 * kPx, 40 * kPx); // vertical: line length 40 px
        // Differs from the size 12 the font tests start from, so a size taken from the box shows
        // up as 9.
        box.m_font.size = 9 * kPx;
    }

    // Applies a control owned by `owner` and gives back what it changed in the current font.
    SRenderFont Apply(CRenderControl& control, CRenderBlock* owner)
    {
        // The owner must be set before Draw, since the controls read the writing direction, line
        // length and default sizes from it. The font is returned by value, so the result stays
        // valid after the control and its own font record are gone.
        control.m_owner = owner;
        EXPECT_EQ(control.Draw(0), 0u);
        return *dc.GetCurrentFont();
    }

    RecordingDrawContext dc;
    CRenderTextBox box{WritingDirection::kVertical};
};

} // namespace

TEST_F(RenderControlsTest, FontControlsChangeTheCurrentFont)
{
    // Each row holds a factory rather than a control, so that the control is built only after the
    // context's font has been reset and can be destroyed within the same pass. The sizes are given
    // in layout units and checked in pixels: 90 px asked for in a line of 40 px gives 40.
    struct Case {
        const char* what;
        std::function<CRenderControl*()> make;
        std::function<void(const SRenderFont&)> check;
    } cases[] = {
        {"weight 599 stays regular", [] { return new CRenderCtrlFontWeight(0, 599); },
         [](const SRenderFont& f) { EXPECT_EQ(f.style & 1, 0); }},
        {"weight 600 is bold", [] { return new CRenderCtrlFontWeight(0, 600); },
         [](const SRenderFont& f) { EXPECT_EQ(f.style & 1, 1); }},
        {"italic 2 on", [] { return new CRenderCtrlItalic(0, 2); },
         [](const SRenderFont& f) { EXPECT_EQ(f.style & 2, 2); }},
        {"size 0 takes the attribute's size", [] { return new CRenderCtrlFontSize(0, 0); },
         [](const SRenderFont& f) { EXPECT_FLOAT_EQ(f.size, 200 * 160 / 7200.0f); }},
        {"size beyond the line is cut to it", [] { return new CRenderCtrlFontSize(0, 90 * kPx); },
         [](const SRenderFont& f) { EXPECT_FLOAT_EQ(f.size, 40); }},
        {"width", [] { return new CRenderCtrlFontWidth(0, 5 * kPx); },
         [](const SRenderFont& f) { EXPECT_FLOAT_EQ(f.width, 5); }},
        {"superscript size", [] { return new CRenderCtrlBeginSup(0, 4 * kPx); },
         [](const SRenderFont& f) { EXPECT_FLOAT_EQ(f.size, 4); }},
        {"end of subscript takes the box's size", [] { return new CRenderCtrlEndSub(0); },
         [](const SRenderFont& f) { EXPECT_FLOAT_EQ(f.size, 9); }},
        {"end of superscript restores the size its begin saved", [] { return new CRenderCtrlEndSup(0, 3 * kPx); },
         [](const SRenderFont& f) { EXPECT_FLOAT_EQ(f.size, 3); }},
        {"tate in vertical writing toggles upright glyphs", [] { return new CRenderCtrlTate(0); },
         [](const SRenderFont& f) { EXPECT_EQ(f.flags & SRenderFont::kVertical, SRenderFont::kVertical); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back the default record and selects it, because the previous row would otherwise
        // decide the starting size and style.
        dc.font = SRenderFont();
        dc.font.size = 12;
        dc.currentFont = &dc.font;
        std::unique_ptr<CRenderControl> control(c.make());
        c.check(Apply(*control, &box));
        EXPECT_NE(dc.GetCurrentFont(), &dc.font) << "the control selects a copy of its own";
        EXPECT_FLOAT_EQ(dc.font.size, 12);
        EXPECT_EQ(dc.font.style, 0);
        // Destroyed while the context still has its font selected; the selection has to fall back
        // to the default record, or it would point into freed memory.
        control.reset();
        EXPECT_EQ(dc.GetCurrentFont(), &dc.font) << "a destroyed control's record is not left selected";
    }
}

TEST_F(RenderControlsTest, TateAndNekaseFollowTheOwner)
{
    CRenderTextBox horizontal(WritingDirection::kHorizontal);
    CRenderCtrlTate tate(0);
    EXPECT_EQ(Apply(tate, &horizontal).flags, 0) << "tate does nothing in horizontal writing";

    // The angle adds up in the box: 0 + 90 = 90 turns the vertical flag on, then 90 - 90 = 0 turns
    // it off. The second control therefore depends on the first having been drawn.
    CRenderCtrlNekase nekase(0, 90.0f);
    EXPECT_EQ(Apply(nekase, &box).flags, SRenderFont::kVertical);
    EXPECT_FLOAT_EQ(box.m_nekaseAngle, 90.0f);
    CRenderCtrlNekase back(0, -90.0f);
    EXPECT_EQ(Apply(back, &box).flags, 0);
    EXPECT_FLOAT_EQ(box.m_nekaseAngle, 0.0f);

    CRenderCtrlFontSize orphan(0, 7 * kPx);
    EXPECT_FLOAT_EQ(Apply(orphan, nullptr).size, 12) << "no owner: no change";
}

// Lengths are in bytes and a name unit takes two: 64 bytes (32 units) are refused as a whole,
// while 62 bytes (31 units) are taken in full.
TEST_F(RenderControlsTest, FaceNameIsBoundedByTheParameterAndTheField)
{
    const std::u16string longName(40, u'M');
    CRenderCtrlFontFacename tooLong(0);
    tooLong.SetFaceName(64, longName.c_str());
    EXPECT_FALSE(tooLong.HasFace());
    // Empties the log, so that an empty result below can only mean that the refused name selected
    // no font.
    dc.Take();
    Apply(tooLong, &box);
    EXPECT_TRUE(dc.Take().empty()) << "a refused name changes nothing";

    // The parameter holds 4 bytes: only two units are taken, whatever follows them.
    CRenderCtrlFontFacename shortName(0);
    // An odd length rounds down: 5 bytes hold two whole units, so the rest of the string is left
    // out.
    shortName.SetFaceName(5, u"ABCDEFG");
    EXPECT_EQ(shortName.m_face, u"AB");
    EXPECT_EQ(std::u16string(Apply(shortName, &box).face), u"AB");
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"SelectFont 12 0 0 0 1"})) << "selected forced";

    CRenderCtrlFontFacename longest(0);
    longest.SetFaceName(62, longName.c_str());
    EXPECT_EQ(std::u16string(Apply(longest, &box).face), longName.substr(0, 31));
}

// A colour has to arrive in two places, the owner's brush and the record the context has selected,
// while the context's default record keeps its own colour.
TEST_F(RenderControlsTest, ColourAndPenControlsUpdateOwnerAndManager)
{
    CRenderCtrlTextColor text(0, 0xFF112233);
    text.m_owner = &box;
    text.Draw(0);
    EXPECT_EQ(box.m_textBrush.colour, 0xFF112233u);
    EXPECT_EQ(dc.GetBrushRecord()->colour, 0xFF112233u);
    EXPECT_EQ(dc.brush.colour, 0xFF000000u) << "the default record is left as it was";

    CRenderCtrlTextBgColor back(0, 0x80445566);
    back.m_owner = &box;
    back.Draw(0);
    EXPECT_EQ(box.m_backBrush.colour, 0x80445566u);
    EXPECT_EQ(dc.GetBackBrushRecord()->colour, 0x80445566u);

    CRenderCanvas canvas;
    // Both ratios multiply the width: 4 px * 3/2 * 1/2 = 3 px. The canvas keeps it in layout
    // units, and the pen selection logged below shows it in pixels.
    canvas.m_canvasZoom = {3, 2};
    canvas.m_blockScale = {1, 2};
    CRenderCtrlLineWidth width(0, 4 * kPx);
    width.m_owner = &canvas;
    width.Draw(0);
    EXPECT_FLOAT_EQ(canvas.m_penWidth, 3 * kPx) << "scaled by the canvas zoom and block scale";
    CRenderCtrlLineColor colour(0, 0xFF0000FF);
    colour.m_owner = &canvas;
    colour.Draw(0);
    CRenderCtrlLineMode mode(0, SRenderPen::kDashed);
    mode.m_owner = &canvas;
    // Drops the selections made by the width and colour controls. The one that remains comes from
    // the mode control alone, yet carries all three settings, which shows that they accumulate in
    // the canvas.
    dc.Take();
    mode.Draw(0);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"SelectPen ff0000ff 3 32"}));

    CRenderCtrlFillColor fill(0, 0xFF00FF00);
    fill.m_owner = &canvas;
    // Set before Draw because the control passes on the owner's fill kind together with its own
    // colour.
    canvas.m_fillKind = 2;
    fill.Draw(0);
    EXPECT_EQ(canvas.m_fillColour, 0xFF00FF00u);
    EXPECT_EQ(dc.GetBrushRecord()->kind, 2);
    EXPECT_EQ(dc.GetBrushRecord()->colour, 0xFF00FF00u);

    CRenderCtrlLineWidth plain(0, kPx);
    CRenderBlock block(BlockKind::kPlain);
    plain.m_owner = &block;
    dc.Take();
    plain.Draw(0);
    EXPECT_TRUE(dc.Take().empty()) << "a pen control in a plain block changes nothing";
}

TEST_F(RenderControlsTest, RuledLineIsAtLeastOnePixelAndFollowsTheDirection)
{
    CRenderCtrlRuledLine rule(0);
    rule.m_owner = &box;
    rule.m_x = 10 * kPx;
    rule.m_y = 2 * kPx;
    rule.m_length = 30 * kPx;
    // Half a pixel, 3600 units, would come to nothing in whole pixels; the pen is raised to width
    // 1.
    rule.m_width = kPx / 2;
    rule.m_colour = 0xFFFF0000;
    rule.m_style = SRenderPen::kSolid;
    rule.Draw(0);
    EXPECT_EQ(dc.Take(),
              (std::vector<std::string>{"SelectPen ffff0000 1 16", "DrawLine 10 2 10 32", "SelectPen ff000000 1 16"}))
        << "vertical rule, previous pen restored";

    // The length now runs along x, from 10 to 10 + 30 = 40 with y fixed at 2, where the vertical
    // box gave y from 2 to 32. The width of 21700 units comes out as 3 whole pixels.
    CRenderTextBox horizontal(WritingDirection::kHorizontal);
    rule.m_owner = &horizontal;
    rule.m_style = SRenderPen::kDouble;
    rule.m_width = 3 * kPx + 100;
    rule.Draw(0);
    EXPECT_EQ(dc.Take(),
              (std::vector<std::string>{"SelectPen ffff0000 3 48", "DrawLine 10 2 40 2", "SelectPen ff000000 1 16"}));

    // Without a style the rule returns before touching the pen, so not even a select and restore
    // pair is logged.
    rule.m_style = 0;
    rule.Draw(0);
    EXPECT_TRUE(dc.Take().empty());
}

TEST_F(RenderControlsTest, ButtonControlsSetStateAndUndo)
{
    TestScreen screen;
    auto* panel = new CRenderContentsPanel();
    screen.contents = panel;
    panel->m_parent = &screen;
    CRenderTextBox* text = new CRenderTextBox();
    // The qualified call runs the base container's AddItem directly and bypasses any override in
    // the derived class, so the tree is built by hand.
    panel->CRenderContainer::AddItem(text);
    TestGlyph* first = new TestGlyph(0);
    TestGlyph* last = new TestGlyph(1);
    text->CRenderContainer::AddItem(first);
    text->CRenderContainer::AddItem(last);
    first->m_partFlags = PartFlag::kButtonStart;
    last->m_partFlags = PartFlag::kButtonEnd;

    CRenderButtonInfo button;
    button.m_state = 1;
    button.m_parts.AddTail(first);
    button.m_parts.AddTail(last);
    // The list holds the address of a local variable; undoing the end control takes it out again.
    panel->m_buttons.AddTail(&button);

    CRenderCtrlBeginButton begin(0, &button);
    CRenderCtrlEndButton end(0, &button);
    begin.m_owner = end.m_owner = text;
    begin.Draw(0);
    EXPECT_TRUE(IsCurrentButtonActive());
    end.Draw(0);
    EXPECT_EQ(GetCurrentButtonState(), 0);

    // Undo runs in the reverse order of layout. Undoing the end clears the part flags and turns
    // the finished button back into the screen's open one; undoing the begin then closes that,
    // leaving no button.
    end.Undo();
    EXPECT_EQ(first->m_partFlags, 0u);
    EXPECT_EQ(last->m_partFlags, 0u);
    EXPECT_TRUE(panel->m_buttons.IsEmpty());
    EXPECT_EQ(screen.openButton, &button);
    begin.Undo();
    EXPECT_EQ(screen.openButton, nullptr);
}

// The font size is the line pitch times the number of lines, here 10 px * 3 = 30 px. The end
// control is given the begin control because it has to bring back the font that was selected
// before it.
TEST_F(RenderControlsTest, DropCapSelectsAScaledFontAndRestores)
{
    box.m_textAttr->baseLineSkip = 10 * kPx;
    CRenderCtrlBeginDrawChar begin(0, 3);
    CRenderCtrlEndDrawChar end(0, &begin);
    begin.m_owner = end.m_owner = &box;
    begin.Draw(0);
    EXPECT_EQ(dc.GetCurrentFont(), &begin.m_font);
    EXPECT_FLOAT_EQ(begin.m_font.size, 30);
    end.Draw(0);
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font);

    // Nine lines would need 90 px, but the line is 40 px long. The layout selection keeps the size
    // in layout units, hence 40 * kPx, whereas Draw above gave pixels.
    begin.m_lineCount = 9; // more than the line holds: cut to the line length
    begin.SelectScaledFontForLayout(&box);
    EXPECT_FLOAT_EQ(begin.m_font.size, 40 * kPx);
    // Ends the layout selection, as the end control's Draw does for the drawing one.
    begin.RestoreFont();
}

TEST_F(RenderControlsTest, DrawingsUseTheCurrentPenAndBrush)
{
    // At this zoom the factor of 7200 cancels out, so rectangles can be written in the same
    // numbers as the log shows.
    SetDisplayZoom({kPx, 1}); // layout units are pixels
    CRenderDrawBox drawBox;
    drawBox.m_layoutRect = Rect(10, 20, 30, 60);
    dc.brush.colour = 0x00FFFFFF; // no alpha, no image: not filled
    drawBox.Draw(0);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"DrawRect 10 20 20 40 0"}));
    dc.brush.colour = 0x80FF0000;
    // With no pen width the outline is skipped, leaving the fill as the only call.
    dc.pen.width = 0;
    drawBox.Draw(0);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"FillRect 10 20 20 40 34"}));

    CRenderDrawEllipse ellipse;
    ellipse.m_layoutRect = Rect(0, 0, 8, 4);
    // Pen and brush are both usable now, the brush still having its colour from above. The fill
    // comes first, so that the outline lies on top of it.
    dc.pen.width = 2;
    ellipse.Draw(0);
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"FillEllipse 0 0 8 4", "DrawEllipse 0 0 8 4 0"}));
    ellipse.Draw(DrawFlag::kMeasureOnly);
    EXPECT_TRUE(dc.Take().empty());

    // The direction picks the corner the line starts from, and it ends at the opposite one. In the
    // rectangle 1, 2, 5, 9 direction 0 runs from bottom left (1, 9) to top right (5, 2), and
    // direction 3 from top right to bottom left.
    struct Case {
        int direction;
        const char* line;
    } lines[] = {
        {0, "DrawLine 1 9 5 2"},
        {1, "DrawLine 5 9 1 2"},
        {2, "DrawLine 1 2 5 9"},
        {3, "DrawLine 5 2 1 9"},
    };
    for (const Case& c : lines) {
        CRenderLineTo line(c.direction);
        line.m_layoutRect = Rect(1, 2, 5, 9);
        line.Draw(0);
        EXPECT_EQ(dc.Take(), (std::vector<std::string>{c.line})) << c.direction;
    }
    dc.pen.width = 0;
    CRenderLineTo none(0);
    none.Draw(0);
    EXPECT_TRUE(dc.Take().empty()) << "no line without pen width";
}
