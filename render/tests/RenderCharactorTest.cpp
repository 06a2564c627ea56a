/*
 * Sets up single characters, measures or draws them, and compares the calls logged by the
 * fixture's recording context with what a character should paint. Taking the log also empties it,
 * so each count covers only the draws since the last take. The highlight mode is global and
 * outlives a draw: flags on one character decide how the following ones are painted, which makes
 * the drawing order part of the tests. The later tests cover the links between a character and its
 * button, whichever of the two is destroyed first, and the rotation it takes from the box around
 * it.
 */
#include "TextFixtures.h"

#include "render/RenderButtonInfo.h"

#include <algorithm>
#include <memory>

namespace {

using Glyph = CRenderCharactor;

// The parent holds the glyph from here on, so callers use the returned pointer without freeing it
// and must drop it once the glyph is removed.
Glyph* AddGlyph(CRenderContainer& parent, WCHAR code, DWORD flags = 0)
{
    auto* glyph = new Glyph;
    glyph->SetCode(code);
    glyph->m_partFlags = flags;
    glyph->m_layoutRect = glyph->m_hitRect = Rect(0, 0, 7200, 7200);
    parent.AddItem(glyph);
    return glyph;
}

size_t CountStarting(const std::vector<std::string>& calls, const std::string& prefix)
{
    // Searching backwards from position 0 can only match at the start, which makes this a plain
    // prefix test.
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class RenderCharactorTest : public TextItemTest {};

TEST_F(RenderCharactorTest, MeasureTakesTheBoxAndAscentOfTheCurrentFont)
{
    Glyph glyph;
    EXPECT_EQ(glyph.SetCode(u'字'), 0);
    glyph.m_layoutRect = Rect(500, 700, 0, 0);
    dc.glyphWidth = 1000.9f;
    dc.ascent = 880.6f;
    glyph.Measure();
    // Fractions are cut, not rounded: 500 + 1000 = 1500 for a width of 1000.9, and 880 for an
    // ascent of 880.6. Left and top stay, and the old right and bottom of 0 are overwritten.
    EXPECT_EQ(glyph.m_layoutRect.right, 1500);
    EXPECT_EQ(glyph.m_layoutRect.bottom, 1900);
    EXPECT_EQ(glyph.GetAscent(), 880);
    // (2 x 880 - 1000) / 2
    EXPECT_EQ(glyph.GetCentreOffset(), 380);
    EXPECT_EQ(glyph.FindEither(nullptr, &glyph), &glyph);
    EXPECT_EQ(glyph.FindEither(nullptr, nullptr), nullptr);
}

TEST_F(RenderCharactorTest, SpaceIsNeverPaintedEvenWhenHighlighted)
{
    // Both flags on one glyph highlight just that cell, so the second space adds no fill.
    AddGlyph(*panel, u' ', PartFlag::kHighlightEnd | PartFlag::kHighlightOff);
    AddGlyph(*panel, u' ');
    panel->Draw(0);
    const auto calls = dc.Take();
    EXPECT_EQ(CountStarting(calls, "DrawGlyph"), 0u);
    EXPECT_EQ(CountStarting(calls, "FillRect"), 1u) << "the highlighted cell is still filled";
}

TEST_F(RenderCharactorTest, HighlightRangesStartAndEndAtFlaggedGlyphs)
{
    struct Case {
        std::vector<DWORD> flags;
        std::vector<int> highlightedAfter; // highlight mode after each glyph (1 on, -1 off)
        size_t filledCells;
    };
    const DWORD on = PartFlag::kHighlightEnd, off = PartFlag::kHighlightOff;
    // Despite its name, kHighlightEnd toggles: it starts a run when the highlight is off and ends
    // it when on. A run ends only after its last glyph is painted, so {on, 0, on, 0} fills three
    // cells and leaves the fourth plain.
    const Case cases[] = {
        {{on | off, 0}, {-1, -1}, 1}, // one glyph highlights itself alone
        {{on, 0, on, 0}, {1, 1, -1, -1}, 3}, // a second toggle ends the run after its glyph
        {{on, off, 0}, {1, -1, -1}, 2},
    };
    for (const Case& c : cases) {
        SetHighlightMode(-1);
        std::vector<std::unique_ptr<Glyph>> glyphs;
        std::vector<int> modes;
        size_t fills = 0;
        for (DWORD f : c.flags) {
            auto glyph = std::make_unique<Glyph>();
            glyph->SetCode(u'あ');
            glyph->m_partFlags = f;
            // The parent is set by hand so that the glyph stays owned by its unique_ptr. The link
            // is cut again after the draw, before the glyph is destroyed.
            glyph->m_parent = panel;
            glyph->Draw(0);
            modes.push_back(GetHighlightMode() > 0 ? 1 : -1);
            fills += CountStarting(dc.Take(), "FillRect");
            glyph->m_parent = nullptr;
            glyphs.push_back(std::move(glyph));
        }
        EXPECT_EQ(modes, c.highlightedAfter);
        EXPECT_EQ(fills, c.filledCells);
    }
}

TEST_F(RenderCharactorTest, TextBackgroundOnlyForAPresentColour)
{
    struct Case {
        DWORD colour;
        bool filled;
    };
    // Only the top byte, the alpha, decides: 0x00123456 paints nothing, while 0x01000000 does. The
    // brush is swapped twice, once in and once back.
    for (Case c : {Case{0x00FFFFFF, false}, Case{0x00123456, false}, Case{0x01000000, true}, Case{0xFFFF0000, true}}) {
        dc.backBrush.colour = c.colour;
        Glyph* glyph = AddGlyph(*panel, u'あ');
        glyph->Draw(0);
        const auto calls = dc.Take();
        EXPECT_EQ(CountStarting(calls, "SwapBackBrush"), c.filled ? 2u : 0u) << std::hex << c.colour;
        EXPECT_EQ(CountStarting(calls, "FillRect"), c.filled ? 1u : 0u) << std::hex << c.colour;
        EXPECT_EQ(CountStarting(calls, "DrawGlyph"), 1u);
    }
}

TEST_F(RenderCharactorTest, ButtonIsMarkedShownOnlyWhenDrawnInAnInteractiveView)
{
    CRenderButtonInfo button;
    Glyph* glyph = AddGlyph(*panel, u'あ');
    glyph->m_button = &button;
    // Both directions of the link are made by hand, the glyph's pointer and the button's list, and
    // the glyph's destruction has to undo the second.
    button.m_parts.AddTail(glyph);

    EXPECT_EQ(glyph->Draw(DrawFlag::kMeasureOnly), 0u);
    EXPECT_EQ(button.m_shown, 0);
    EXPECT_TRUE(dc.Take().empty());

    controller.interactive = FALSE;
    glyph->Draw(0);
    EXPECT_EQ(button.m_shown, 0);
    controller.interactive = TRUE;
    glyph->Draw(0);
    EXPECT_EQ(button.m_shown, 1);
    panel->RemoveItem(glyph);
    EXPECT_TRUE(button.m_parts.IsEmpty()) << "a deleted glyph leaves its button";
}

TEST_F(RenderCharactorTest, ButtonDestroyedFirstClearsTheGlyphsLink)
{
    Glyph* glyph = AddGlyph(*panel, u'あ');
    {
        // The inner scope ends the button's life while the glyph lives on in the panel.
        CRenderButtonInfo button;
        glyph->m_button = &button;
        button.m_parts.AddTail(glyph);
    }
    EXPECT_EQ(glyph->m_button, nullptr);
}

TEST_F(RenderCharactorTest, GlyphTakesTheRotationOfItsTextBox)
{
    Glyph* outside = AddGlyph(*panel, u'あ');
    auto* box = new CRenderTextBox(WritingDirection::kVertical);
    panel->CRenderContainer::AddItem(box);
    box->m_nekaseAngle = 90;
    Glyph* inside = AddGlyph(*box, u'い');
    outside->Draw(0);
    inside->Draw(0);
    // The codes are logged in decimal: 12354 is 0x3042 and 12356 is 0x3044.
    EXPECT_EQ(dc.Take(), (std::vector<std::string>{"DrawGlyph 12354 angle 0", "DrawGlyph 12356 angle 90"}));
}

} // namespace
