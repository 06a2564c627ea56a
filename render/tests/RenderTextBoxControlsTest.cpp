/*
 * Runs a text box through the controls that steer its layout and checks the state each leaves
 * behind. AddItem either applies a control and keeps it on the pending line, drops it, or passes
 * it to the koma that is open. UndoControls walks a list backwards and restores what each control
 * had replaced, so most tests apply controls first and then take them back. The font in force
 * lives in the shared drawing context and the glyph flags on the shared screen, so a change made
 * through the box is also visible there.
 */
#include "TextFixtures.h"

#include "bookfile/KVFTagCodes.h"
#include "render/RenderControls.h"
#include "render/RenderKoma.h"

#include <memory>

namespace {

constexpr LONG kLine = 40000; // the box's line length

// Gives each test one vertical box inside the panel. The tests never delete a box that was added
// to the panel; the one that has to go is handed to panel->RemoveItem.
class RenderTextBoxControlsTest : public TextItemTest {
protected:
    void SetUp() override
    {
        TextItemTest::SetUp();
        // Set before the box is built: the plot test expects a line skip of 350 times this unit,
        // 56000, in attributes that no control has changed.
        SetBaseUnit(160);
        box = MakeBox(WritingDirection::kVertical);
    }

    CRenderTextBox* MakeBox(WORD direction)
    {
        auto* b = new CRenderTextBox(direction);
        panel->CRenderContainer::AddItem(b);
        b->SetAttr(new CRenderTextAttr);
        // The line runs down the height in vertical writing and along the width in horizontal
        // writing, so the short side, kLine, is the line length in both.
        b->m_contentRect =
            direction == WritingDirection::kVertical ? Rect(0, 0, 90000, kLine) : Rect(0, 0, kLine, 90000);
        // The size that the font test must get back once all its controls are undone.
        b->m_font.size = 20000;
        return b;
    }

    CRenderTextBox* box = nullptr;
};

TEST_F(RenderTextBoxControlsTest, FontControlsChangeTheBoxFontAndAreKept)
{
    struct Case {
        CRenderControl* control;
        float size;
        int32_t style;
    };
    box->m_contentRect.bottom = 30000; // the record's size, 32000, is longer than the line
    // The cases build on each other, because all go into the same box. The weight cases still see
    // size 30000 from the case before, and italic value 2 gives style 3 because bold, 1, is
    // already set. Italic value 1 then clears only the italic bit and leaves 1. Reordering the
    // rows changes the expected numbers.
    const Case cases[] = {
        {new CRenderCtrlFontSize(0, 0), 30000, 0}, // the record's size, limited to the line
        {new CRenderCtrlFontSize(0, 12000), 12000, 0},
        {new CRenderCtrlFontSize(0, 50000), 30000, 0}, // longer than the line
        {new CRenderCtrlFontWeight(0, 400), 30000, 0}, // 400 is not bold
        {new CRenderCtrlFontWeight(0, 401), 30000, 1},
        {new CRenderCtrlItalic(0, 2), 30000, 3},
        {new CRenderCtrlItalic(0, 1), 30000, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box->AddItem(c.control), RenderStatus::kAccepted);
        EXPECT_EQ(box->m_font.size, c.size) << std::hex << c.control->m_code;
        EXPECT_EQ(box->m_font.style, c.style) << std::hex << c.control->m_code;
        // The box's font must also be the selected one, or glyphs would be measured with a
        // different font.
        EXPECT_EQ(dc.GetCurrentFont(), &box->m_font);
        EXPECT_EQ(c.control->m_owner, box);
        EXPECT_EQ(box->m_pendingLine.GetTail(), c.control) << "kept on the line";
    }
    // Taken back in reverse order, every change is undone.
    EXPECT_TRUE(box->UndoControls(box->m_pendingLine, nullptr, nullptr, nullptr, TRUE, TRUE));
    // With no item named to stop at, the walk covers the whole line. Both flags TRUE also take the
    // items out of the list; the superscript test passes FALSE and finds its list unchanged.
    EXPECT_TRUE(box->m_pendingLine.IsEmpty());
    EXPECT_EQ(box->m_font.size, 20000);
    EXPECT_EQ(box->m_font.style, 0);
}

TEST_F(RenderTextBoxControlsTest, SpacingControlsAreUndoneInReverseOrderDownToTheFromItem)
{
    CRenderTextAttr& a = *box->m_textAttr;
    // The default is read rather than assumed, since the last check needs the value from before
    // the first control.
    const int32_t wordSpace = a.wordSpace;
    auto* first = new CRenderCtrlWordSpace(0, 100);
    box->AddItem(first);
    auto* glyph = new CRenderCharactor;
    box->AddItem(glyph);
    auto* second = new CRenderCtrlWordSpace(0, 200);
    box->AddItem(second);
    box->AddItem(new CRenderCtrlLetterSpace(0, 7));
    box->AddItem(new CRenderCtrlWordSpace(0, 300));
    EXPECT_EQ(a.wordSpace, 300);
    EXPECT_EQ(a.letterSpace, 7);

    // Down to the second word space: the first stays in force; the glyph before it is found.
    CRenderParts* found = nullptr;
    // The named item is itself undone. Going back from the tail, word space goes 300 to 200,
    // letter space 7 to 0, then word space 200 to 100. The first control and the glyph remain,
    // which makes the count 2.
    EXPECT_TRUE(box->UndoControls(box->m_pendingLine, second, nullptr, &found, TRUE, TRUE));
    EXPECT_EQ(a.wordSpace, 100);
    EXPECT_EQ(a.letterSpace, 0);
    EXPECT_EQ(found, glyph);
    EXPECT_EQ(box->m_pendingLine.GetCount(), 2);

    EXPECT_TRUE(box->UndoControls(box->m_pendingLine, nullptr, nullptr, nullptr, TRUE, TRUE));
    EXPECT_EQ(a.wordSpace, wordSpace);
}

TEST_F(RenderTextBoxControlsTest, ParagraphIndentMovesThePenOnlyAtAParagraphStart)
{
    // Nothing is on the line yet, so the indent both sets the attribute and moves the pen.
    box->AddItem(new CRenderCtrlParIndent(0, 4000));
    EXPECT_EQ(box->m_yOffset, 4000) << "vertical: the inline coordinate is y";
    box->AddItem(new CRenderCharactor);
    const LONG afterGlyph = box->m_yOffset;
    box->AddItem(new CRenderCtrlParIndent(0, 9000));
    EXPECT_EQ(box->m_yOffset, afterGlyph) << "a glyph is on the line already";
    // The new indent is still stored, ready for a later paragraph start, although the pen stayed
    // where it was.
    EXPECT_EQ(box->m_textAttr->parIndent, 9000);
}

TEST_F(RenderTextBoxControlsTest, TateAndNekaseActOnlyInVerticalWriting)
{
    CRenderTextBox* horizontal = MakeBox(WritingDirection::kHorizontal);
    // Accepted although it has no effect: the caller must treat the control as dealt with, not as
    // one the box could not take.
    EXPECT_EQ(horizontal->AddItem(new CRenderCtrlTate(0)), RenderStatus::kAccepted);
    EXPECT_EQ(horizontal->AddItem(new CRenderCtrlNekase(0, 90)), RenderStatus::kAccepted);
    EXPECT_TRUE(horizontal->m_pendingLine.IsEmpty()) << "dropped";
    EXPECT_EQ(horizontal->m_nekaseAngle, 0);

    // Raised by hand so that the controls have a flag to clear and to bring back.
    box->m_font.flags = SRenderFont::kVertical;
    box->AddItem(new CRenderCtrlNekase(0, 90));
    EXPECT_EQ(box->m_nekaseAngle, 90);
    EXPECT_EQ(box->m_font.flags, 0);
    // The two angles cancel, 90 - 90 = 0, and upright text gets the vertical flag again.
    box->AddItem(new CRenderCtrlNekase(0, -90));
    EXPECT_EQ(box->m_nekaseAngle, 0);
    EXPECT_EQ(box->m_font.flags, SRenderFont::kVertical);
    box->AddItem(new CRenderCtrlTate(0));
    EXPECT_EQ(box->m_font.flags, 0);
    // Nekase 90, nekase -90 and tate are all on the line; undoing the three ends at the state
    // before the first, flag raised and angle 0.
    EXPECT_EQ(box->m_pendingLine.GetCount(), 3);
    box->UndoControls(box->m_pendingLine, nullptr, nullptr, nullptr, TRUE, TRUE);
    EXPECT_EQ(box->m_font.flags, SRenderFont::kVertical);
    EXPECT_EQ(box->m_nekaseAngle, 0);
}

TEST_F(RenderTextBoxControlsTest, KomasOpenAndCloseOnTheirControls)
{
    // A box koma takes its frame style from the begin's value.
    box->AddItem(new CRenderCtrlValue(KVF_TAG_BOX_KOMA_BEGIN, 0, 0x30));
    ASSERT_NE(box->m_openKoma, nullptr);
    EXPECT_EQ(box->m_openKoma->m_komaKind, KomaKind::kBox);
    EXPECT_EQ(static_cast<CRenderKomaBox*>(box->m_openKoma)->m_frameStyle, 0x30);
    // A word begin inside another koma opens nothing; its end finds no word koma.
    box->AddItem(new CRenderControl(PseudoCode::kBeginWord, 0));
    EXPECT_EQ(box->m_openKoma->m_komaKind, KomaKind::kBox);
    auto* glyph = new CRenderCharactor;
    glyph->SetCode(u'A');
    EXPECT_EQ(box->AddItem(glyph), RenderStatus::kAccepted);
    // While a koma is open, new glyphs become its children and do not go onto the box's line.
    EXPECT_EQ(glyph->m_parent, box->m_openKoma);
    box->AddItem(new CRenderControl(PseudoCode::kEndWord, 0));
    EXPECT_NE(box->m_openKoma, nullptr);
    // Superscript begins go into the open koma.
    auto* sup = new CRenderCtrlBeginSup(0, 5000);
    box->AddItem(sup);
    EXPECT_EQ(box->m_openKoma->m_children.GetTail(), sup);

    // Remembered here because closing the koma clears m_openKoma.
    CRenderKoma* koma = box->m_openKoma;
    box->AddItem(new CRenderControl(KVF_TAG_BOX_KOMA_END, 0));
    EXPECT_EQ(box->m_openKoma, nullptr);
    EXPECT_EQ(box->m_pendingLine.GetTail(), koma) << "the closed koma is placed on the line";
    // The only glyph is 1000 wide and the frame adds its pad on both sides; the superscript begin
    // takes no room.
    EXPECT_EQ(koma->m_layoutRect.right - koma->m_layoutRect.left,
              1000 + 2 * static_cast<CRenderKomaBox*>(koma)->GetPad());

    // An end with nothing open changes nothing.
    EXPECT_EQ(box->AddItem(new CRenderControl(KVF_TAG_KOMA_END, 0)), RenderStatus::kAccepted);
    EXPECT_EQ(box->m_pendingLine.GetCount(), 1);
}

TEST_F(RenderTextBoxControlsTest, NestedKomasFormAStack)
{
    box->AddItem(new CRenderControl(KVF_TAG_KOMA_BEGIN, 0));
    CRenderKoma* outer = box->m_openKoma;
    // Built and pushed by hand, so that the stack is tested without the control that would
    // normally open it.
    auto* inner = new CRenderKomaYokomoji;
    inner->AttachToBlock(box);
    box->PushOpenKoma(inner);
    EXPECT_EQ(inner->m_enclosingKoma, outer);
    // Nesting is recorded in m_enclosingKoma alone; the parent of an open koma is the box, even
    // when another koma surrounds it.
    EXPECT_EQ(inner->m_parent, box);
    EXPECT_EQ(box->PopOpenKoma(), inner);
    EXPECT_EQ(inner->m_enclosingKoma, nullptr);
    EXPECT_EQ(box->m_openKoma, outer);
    // A popped koma belongs to the caller, because it is neither on the stack nor on a line.
    delete inner;
    box->AddItem(new CRenderControl(KVF_TAG_KOMA_END, 0));
    // The end control closed the outer koma, so the stack is empty, and popping an empty stack
    // gives null.
    EXPECT_EQ(box->PopOpenKoma(), nullptr);
}

TEST_F(RenderTextBoxControlsTest, ABoxDeletedWithAnOpenYokomojiLeavesNoFontOfItsOwnSelected)
{
    // The yokomoji took over from the box's font and gives it back when it goes: the box must
    // not be gone by then, or the drawing manager would keep a freed record as its font.
    auto* own = new CRenderTextBox(WritingDirection::kVertical);
    panel->CRenderContainer::AddItem(own);
    dc.SelectFont(&own->m_font, FALSE);
    auto* yokomoji = new CRenderKomaYokomoji;
    yokomoji->AttachToBlock(own);
    own->PushOpenKoma(yokomoji);
    yokomoji->BeginRun();
    // Proves that the yokomoji has switched fonts; otherwise there would be nothing to give back
    // and the checks below would show little.
    ASSERT_NE(dc.GetCurrentFont(), &own->m_font);
    panel->RemoveItem(own);
    EXPECT_NE(dc.GetCurrentFont(), nullptr);
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font) << "the default font, not a record of a deleted item";
}

TEST_F(RenderTextBoxControlsTest, AnOpenPlotKomaTakesEveryControl)
{
    auto* plot = new CRenderKoma(KomaKind::kPlot);
    plot->AttachToBlock(box);
    box->PushOpenKoma(plot);
    // Each control must end up as the plot's last child, whatever its code; the box neither acts
    // on it nor puts it on its own line.
    for (DWORD code : {0xF5D2u, 0xF5A2u, 0xF51Bu, 0xF5C7u}) {
        auto* control = new CRenderCtrlValue(code, 0, 1);
        EXPECT_EQ(box->AddItem(control), RenderStatus::kAccepted);
        EXPECT_EQ(plot->m_children.GetTail(), control) << std::hex << code;
    }
    EXPECT_EQ(box->m_textAttr->baseLineSkip, 350 * 160) << "not applied by the box";
    EXPECT_EQ(box->PopOpenKoma(), plot);
    delete plot;
}

TEST_F(RenderTextBoxControlsTest, UnknownCodesAreNotTaken)
{
    // A control that is not taken stays with the caller, hence the owning pointer here, where
    // other tests pass a bare new.
    std::unique_ptr<CRenderControl> control(new CRenderControl(0xF5E0, 0));
    EXPECT_EQ(box->AddItem(control.get()), RenderStatus::kNotTaken);
    EXPECT_TRUE(box->m_pendingLine.IsEmpty());
}

TEST_F(RenderTextBoxControlsTest, UndoingSuperscriptsRestoresTheSize)
{
    // After a superscript run: the full size is back in force.
    dc.GetCurrentFont()->size = 16000;
    auto* begin = new CRenderCtrlBeginSup(0, 8000);
    auto* end = new CRenderCtrlEndSup(0);
    // A list of the test's own, apart from the box's pending line: UndoControls works on whichever
    // list it is given.
    CList<CRenderItem*, CRenderItem*> list;
    list.AddTail(begin);
    list.AddTail(end);
    // Taking back the end: inside the run again, at half size, the full size saved.
    EXPECT_TRUE(box->UndoControls(list, end, nullptr, nullptr, FALSE, FALSE));
    EXPECT_EQ(dc.GetCurrentFont()->size, 8000);
    EXPECT_EQ(GetSavedFontSize(), 16000);
    // Taking back the begin: the size before the run.
    EXPECT_TRUE(box->UndoControls(list, begin, begin, nullptr, FALSE, FALSE));
    EXPECT_EQ(dc.GetCurrentFont()->size, 16000);
    EXPECT_EQ(list.GetCount(), 2);
    delete begin;
    delete end;
}

} // namespace

namespace {

TEST_F(RenderTextBoxControlsTest, UndoingSetsTheScreensGlyphFlagsBack)
{
    struct Case {
        CRenderControl* control;
        DWORD before;
        DWORD after;
    };
    const DWORD raised = PartFlag::kRaised, lowered = PartFlag::kLowered, dots = PartFlag::kEmpDotsMode;
    // Undoing a begin clears its own flag and no other; undoing an end raises the flag again,
    // because layout is then back inside the run.
    const Case cases[] = {
        {new CRenderCtrlBeginSup(0, 100), raised | lowered, lowered}, // the lowered flag stays
        {new CRenderCtrlBeginSub(0, 100), raised | lowered, raised},
        {new CRenderCtrlEndSup(0), 0, raised},
        {new CRenderCtrlEndSub(0), 0, lowered},
        {new CRenderControl(KVF_TAG_EMP_DOTS_BEGIN, 0), dots, 0},
        {new CRenderControl(KVF_TAG_EMP_DOTS_END, 0), 0, dots},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CRenderControl> control(c.control);
        // Set anew for each row, so these cases are independent of one another and of their order.
        screen.m_glyphFlags = c.before;
        box->UndoControl(control.get());
        EXPECT_EQ(screen.m_glyphFlags, c.after) << std::hex << control->m_code;
    }
    CRenderCtrlEndRuby rubyEnd(0);
    box->UndoControl(&rubyEnd);
    EXPECT_EQ(screen.m_rubyPart, 1);
}

} // namespace

namespace {

TEST_F(RenderTextBoxControlsTest, EnclosingBlocksAndTheColumnRect)
{
    box->AddItem(new CRenderControl(KVF_TAG_KOMA_BEGIN, 0));
    auto* glyph = new CRenderCharactor;
    box->AddItem(glyph);
    EXPECT_EQ(FindEnclosingBlock(glyph), box) << "through the koma";
    EXPECT_EQ(FindEnclosingTextBox(glyph), box);
    EXPECT_EQ(GetScreenContentsPanel(box), panel);
    // Never added to the panel, so the search upwards from it has no parent to follow and ends in
    // null.
    CRenderTextBox detached(WritingDirection::kVertical);
    EXPECT_EQ(GetScreenContentsPanel(&detached), nullptr);
    EXPECT_EQ(FindEnclosingBlock(&detached), nullptr);

    box->ComputeColumnWidth();
    EXPECT_EQ(box->m_columnWidth, kLine);
    // Once the column is narrower than the box, the line length follows the column: the rectangle
    // keeps its 90000 across the lines and is cut to 1000 along them.
    box->m_columnWidth = 1000;
    RECT column;
    box->GetContentRect(column);
    // The temporary rectangle lives until the end of the full expression, so its address stays
    // valid for the call.
    EXPECT_TRUE(EqualRect(&column, &(const RECT&)Rect(0, 0, 90000, 1000)));
    EXPECT_EQ(box->GetLineLength(), 1000);
}

} // namespace
