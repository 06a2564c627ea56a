// The tag handlers' shared conventions and the text attribute, spacing, position, pane, rule
// and drawing handlers, applied through a screen.
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFTag.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderTagConventions.h"
#include "platform/ByteOrder.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderContainer.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderControls.h"
#include "render/RenderDrawings.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"
#include "render/RenderTimedControls.h"
#include "render/tests/RecordingDrawContext.h"
#include "tests/support/TestFontBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Fills in just the kind, code and parameter, which is enough for the convention functions that
// read a parameter. Handlers dispatched through the screen also need a source value and a node,
// and Element() below adds those.
SRenderElement TagElement(WORD code, uintptr_t extra)
{
    SRenderElement element;
    element.kind = RENDER_ELEMENT_TAG;
    element.code = code;
    element.extra = extra;
    return element;
}

// The same four file bytes reach a handler in two ways, inside a record or as a 32-bit parameter,
// and both must give one ARGB value. The first byte counts transparency, so alpha is 255 minus it:
// 0x80 becomes 0x7F. The other three are red, green and blue.
TEST(RenderTagConventions, ColoursFromFileBytesBecomeArgb)
{
    struct Case {
        std::array<BYTE, 4> bytes;
        DWORD argb;
        // False where alpha comes out as zero. Opaque black is still a colour, so a test for a
        // zero RGB part would be wrong here.
        bool drawn;
    };
    const Case cases[] = {
        {{0x00, 0xFF, 0x00, 0x00}, 0xFFFF0000u, true}, // opaque red
        {{0xFF, 0x00, 0x00, 0x00}, 0x00000000u, false}, // fully transparent
        {{0x00, 0x00, 0x00, 0x00}, 0xFF000000u, true}, // opaque black
        {{0x80, 0x12, 0x34, 0x56}, 0x7F123456u, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.argb);
        EXPECT_EQ(TagRecordColour(c.bytes.data()), c.argb);
        // Loading little-endian puts the transparency in the lowest byte: 00 FF 00 00 becomes the
        // parameter 0x0000FF00, with red in the second byte.
        const SRenderElement element = TagElement(KVF_TAG_TEXT_COLOR, LoadLE32(c.bytes.data()));
        EXPECT_EQ(TagParamColour(element), c.argb);
        EXPECT_EQ(HasColour(TagParamColour(element)), c.drawn);
    }
}

TEST(RenderTagConventions, ParametersReadSignedUnsignedAndAsPairs)
{
    // The same 16 bits serve both readings: 0xFF9C is 65436 unsigned, and 65436 - 65536 = -100
    // signed. Each handler has to pick the reading its tag calls for.
    const SRenderElement length = TagElement(KVF_TAG_ADVANCE_ACROSS_LINES, 0xFF9C); // -100
    EXPECT_EQ(TagParamSigned(length), -100);
    EXPECT_EQ(TagParamUnsigned(length), 0xFF9C);

    // The low word is x and the high word is y, so 0xFFFE000A gives x = 0x000A and y = 0xFFFE,
    // which is 65534 and not -2.
    const SRenderElement pair = TagElement(KVF_TAG_MOVE_TO, 0xFFFE000Au);
    EXPECT_EQ(TagParamPair(pair).x, 10);
    EXPECT_EQ(TagParamPair(pair).y, 0xFFFE); // pairs are unsigned

    // Angles are stored in tenths of a degree.
    EXPECT_FLOAT_EQ(TagAngle(900), 90.0f);
}

TEST(RenderTagConventions, UnitsScaleLengthsAndMetrics)
{
    // Base unit and text scale are global state shared by the whole test program, so they are
    // reset before use and again at the end to keep these values out of later tests.
    ResetRenderGlobals();
    SetBaseUnit(100);
    SetTextScale(SRatio{3, 2});
    // A length is 7200 per book unit and takes the factor passed in, here 720000 * 21/20 = 756000.
    // It does not depend on the base unit: the fixture below sets 160 and gets the same figure.
    EXPECT_EQ(TagLength(100, SRatio{21, 20}), MulDiv(720000, 21, 20));
    // A metric uses the base unit and the text scale instead: 12 * 100 * 3/2 = 1800.
    EXPECT_EQ(TagMetric(12), 1800);
    EXPECT_EQ(TagUnscaledLength(-3), -21600);
    // The scaled count is rounded to whole units before the 7200 is applied, giving 122400.
    // Multiplying first would give 118800, so the order of the two steps shows in the result.
    EXPECT_EQ(TagScaledThenFactor(11, SRatio{3, 2}), 17 * 7200); // 16.5 rounds half away from zero
    // 32767 * 1000 * 7200 is far beyond 32 bits, and the result is held at the largest int instead
    // of wrapping to a wrong or negative length.
    EXPECT_EQ(TagScaledThenFactor(0x7FFF, SRatio{1000, 1}), std::numeric_limits<int>::max());
    ResetRenderGlobals();
}

TEST(RenderTagConventions, ItemsNoContainerTakesAreFreed)
{
    // A plain block has no use for a line drawing (status 1): the item goes, nothing leaks.
    CRenderBlock block(BlockKind::kPlain);
    // The raw new has no other owner, so AddTagItem must dispose of the item whatever the outcome.
    // The expectations see just the status and the empty child list; a leak would show under a
    // leak checker.
    EXPECT_EQ(AddTagItem(&block, new CRenderLineTo), RenderStatus::kNotTaken);
    EXPECT_TRUE(block.m_children.IsEmpty());
    // The cast gives the null pointer a container type. Having no container is an error, which
    // callers can tell from a container that merely has no use for the item.
    EXPECT_EQ(AddTagItem(static_cast<CRenderContainer*>(nullptr), new CRenderDrawBox),
              RenderError::kNoCurrentContainer);
}

// A block that keeps every item handed to it as a plain child, so that a test can read the
// items the handlers make.
class CollectingBlock : public CRenderBlock {
public:
    explicit CollectingBlock(WORD direction) : CRenderBlock(BlockKind::kPlain, direction) {}
    // The qualified call goes straight to the container's plain adding, past any sorting of items
    // by type in the block classes. For an item stored this way the tests see the status kDone,
    // where a text box answers kAccepted.
    DWORD AddItem(CRenderItem* item) override { return CRenderContainer::AddItem(item); }
    // Null when nothing was stored. The tests downcast the result with static_cast, so they must
    // ask right after the dispatch whose item type they know.
    CRenderItem* Last() const { return m_children.IsEmpty() ? nullptr : m_children.GetTail(); }
};

// Drives handlers as pagination does: an element goes to the screen's dispatch, which acts on the
// screen's current container. With the text scale at 3/2, font metrics and drawings take the full
// 3/2, while advances and ruled lines take a damped 21/20 and pane gaps 11/10. Expected values
// therefore differ by tag even for equal parameters.
class TagHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first because the calls after it set up the very globals it clears.
        ResetRenderGlobals();
        SetDrawContext(&dc);
        SetBaseUnit(160);
        SetTextScale(SRatio{3, 2});
    }
    void TearDown() override
    {
        // The screen's pointer is cleared before the block it refers to is destroyed, and the
        // globals are reset last, so the block's destructor still runs with the fixture's draw
        // context in place.
        screen.m_currentContainer = nullptr;
        container.reset();
        ResetRenderGlobals();
    }

    // Feeds one tag element through the screen's dispatch; the element lives as long as the test.
    DWORD Dispatch(WORD code, uintptr_t extra = 0)
    {
        SRenderElement& element = Element(code, extra);
        return screen.DispatchTag(&element);
    }
    SRenderElement& Element(WORD code, uintptr_t extra)
    {
        // Growing a deque at its end leaves references to earlier elements valid. Items and nodes
        // keep such pointers across later dispatches, which a vector would break when it
        // reallocates.
        auto& element = elements.emplace_back(TagElement(code, extra));
        // The size is read after the insertion, so the first element gets 0x101, the next 0x102
        // and so on. Being distinct and nonzero, the value shows which element an item names as
        // its source.
        element.value = 0x100 + static_cast<DWORD>(elements.size());
        element.node = &nodes.emplace_back();
        // Node and element point at each other, since an item may record the node as its source,
        // as the filler of a ruled line does.
        element.node->element = &element;
        return element;
    }
    // A parameter record of 16-bit words in file order.
    uintptr_t Record(std::vector<WORD> words)
    {
        // Each word is split low byte first, so 0xFF00 becomes the bytes 00 FF. The buffer stays
        // in the fixture because the parameter is its bare address, and a handler may keep the
        // element that carries it, as the panes handler does.
        auto& bytes = records.emplace_back(words.size() * 2);
        for (size_t i = 0; i < words.size(); ++i) {
            bytes[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
        }
        return reinterpret_cast<uintptr_t>(bytes.data());
    }

    // A contents panel of the screen whose insertion block is a text box.
    CRenderTextBox* UseTextBox(WORD direction)
    {
        auto* panel = UsePanel(direction);
        auto* box = new CRenderTextBox(direction);
        // The qualified call makes the box a plain child of the panel without running the panel's
        // own layout. The panel owns the box from here on.
        panel->CRenderContainer::AddItem(box);
        // The screen's current container stays the panel; it is the insertion block that sends the
        // items to this box.
        panel->SetInsertionBlock(box, true);
        box->SetAttr(new CRenderTextAttr);
        box->m_contentRect = Rect(0, 0, 90000, 90000);
        box->m_font.size = 20000;
        // Makes the box's own font the current one of the draw context, so that a handler changing
        // the current font is seen in m_font.
        dc.SelectFont(&box->m_font, FALSE);
        return box;
    }
    CRenderContentsPanel* UsePanel(WORD direction)
    {
        auto* panel = new CRenderContentsPanel(direction);
        panel->m_parent = &screen;
        panel->m_active = 1;
        panel->SetLayoutRect(Rect(0, 0, 1000000, 1000000));
        panel->m_contentRect = Rect(0, 0, 1000000, 1000000);
        // The previous container is destroyed here with its children, so a box or block pointer
        // from an earlier Use call is dead afterwards. The screen's pointer must be replaced at
        // once, as the next line does.
        container.reset(panel);
        screen.m_currentContainer = panel;
        return panel;
    }
    // Here the collecting block is itself the current container, with no panel around it, so the
    // items land in it directly.
    CollectingBlock* UseCollector(WORD direction)
    {
        auto* block = new CollectingBlock(direction);
        block->m_parent = &screen;
        block->m_contentRect = Rect(0, 0, 1000000, 1000000);
        container.reset(block);
        screen.m_currentContainer = block;
        return block;
    }
    // Reads the line the box is still gathering. The cast is unchecked: T must be the type the
    // last handler made, and the result is null while the line is empty.
    template <class T>
    T* LastOf(const CRenderTextBox* box)
    {
        return box->m_pendingLine.IsEmpty() ? nullptr : static_cast<T*>(box->m_pendingLine.GetTail());
    }

    static RECT Rect(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

    RecordingDrawContext dc;
    CRenderScreen screen;
    std::unique_ptr<CRenderBlock> container; // destroyed before the screen
    // Deques, so that the addresses handed to the screen and its items hold while further
    // elements, nodes and records are added.
    std::deque<SRenderElement> elements;
    std::deque<SRenderElementNode> nodes;
    std::deque<std::vector<BYTE>> records;
};

// An accepted status does not mean that an item was made, since unknown codes get the same answer
// as handled ones. The test therefore also looks at both lists and at the glyph flags.
TEST_F(TagHandlerTest, UnknownTagAddsNothing)
{
    CRenderTextBox* box = UseTextBox(WritingDirection::kVertical);
    EXPECT_EQ(Dispatch(KVF_TAG_UNDEFINED), RenderStatus::kAccepted);
    EXPECT_EQ(Dispatch(0x1234), RenderStatus::kAccepted);
    EXPECT_TRUE(box->m_pendingLine.IsEmpty());
    EXPECT_TRUE(box->m_children.IsEmpty());
    EXPECT_EQ(screen.m_glyphFlags, 0u);
}

TEST_F(TagHandlerTest, ValueControlsReachTheTextBox)
{
    CRenderTextBox* box = UseTextBox(WritingDirection::kVertical);
    // 1600 * 3/2 = 2400. A parameter of 0xFFF6 reads as -10 and gives -2400.
    const int metric = MulDiv(160 * 10, 3, 2); // 10 at base unit 160 and scale 3/2
    struct Case {
        WORD code;
        uintptr_t param;
        // The code the item carries. It differs from the tag in one row: the end of italics
        // arrives as the begin code with value 0, so the box sees one kind of control with a style
        // value.
        DWORD itemCode;
        int32_t value;
    };
    const Case cases[] = {
        {KVF_TAG_FONT_SIZE, 10, KVF_TAG_FONT_SIZE, metric},
        {KVF_TAG_FONT_WIDTH, 10, KVF_TAG_FONT_WIDTH, metric},
        {KVF_TAG_FONT_WEIGHT, 700, KVF_TAG_FONT_WEIGHT, 700},
        {KVF_TAG_WORD_SPACE, 10, KVF_TAG_WORD_SPACE, metric},
        {KVF_TAG_LETTER_SPACE, 0xFFF6, KVF_TAG_LETTER_SPACE, -metric},
        {KVF_TAG_BASELINE_SKIP, 10, KVF_TAG_BASELINE_SKIP, metric},
        {KVF_TAG_LINE_SPACE, 10, KVF_TAG_LINE_SPACE, metric},
        {KVF_TAG_PAR_INDENT, 10, KVF_TAG_PAR_INDENT, metric},
        {KVF_TAG_PAR_SKIP, 10, KVF_TAG_PAR_SKIP, metric},
        {KVF_TAG_CHAR_SPACE, 10, KVF_TAG_CHAR_SPACE, metric},
        {KVF_TAG_RUBY_ALIGN, 3, KVF_TAG_RUBY_ALIGN, 3},
        {KVF_TAG_RUBY_OVERHANG, 2, KVF_TAG_RUBY_OVERHANG, 2},
        {KVF_TAG_EMP_DOTS_POSITION, 2, KVF_TAG_EMP_DOTS_POSITION, 2},
        {KVF_TAG_EMP_LINE_POSITION, 2, KVF_TAG_EMP_LINE_POSITION, 2},
        {KVF_TAG_EMP_LINE_MODE, 5, KVF_TAG_EMP_LINE_MODE, 5},
        {KVF_TAG_ITALIC_BEGIN, 0, KVF_TAG_ITALIC_BEGIN, 2},
        {KVF_TAG_ITALIC_END, 0, KVF_TAG_ITALIC_BEGIN, 0},
    };
    // All rows go to one box, so their order counts: the end of italics has to follow its begin
    // for the style check after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(Dispatch(c.code, c.param), RenderStatus::kAccepted);
        auto* control = LastOf<CRenderCtrlValue>(box);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->m_code, c.itemCode);
        EXPECT_EQ(control->m_value, c.value);
        // Each dispatch appends one element, so the last one is the source of the item just made.
        EXPECT_EQ(control->m_source, elements.back().value);
    }
    // The box applied them as it took them in.
    const CRenderTextAttr& attr = *box->m_textAttr;
    // The size tag replaced the 20000 that UseTextBox had set.
    EXPECT_EQ(box->m_font.size, metric);
    EXPECT_EQ(box->m_font.style & 1, 1); // weight 700 is bold
    EXPECT_EQ(box->m_font.style & 2, 0); // italic on, then off
    EXPECT_EQ(attr.wordSpace, metric);
    EXPECT_EQ(attr.letterSpace, -metric);
    EXPECT_EQ(attr.charSpace, metric);
    EXPECT_EQ(attr.rubyAlign, 3);
    EXPECT_EQ(attr.rubyOverhang, 2);
    EXPECT_EQ(attr.empDotsPosition, 2);
    EXPECT_EQ(attr.empLinePosition, 2);
}

TEST_F(TagHandlerTest, ColoursAnglesFaceAndSpace)
{
    CRenderTextBox* box = UseTextBox(WritingDirection::kVertical);
    EXPECT_EQ(Dispatch(KVF_TAG_TEXT_COLOR, 0x0000FF00u), RenderStatus::kAccepted); // bytes 00 FF 00 00
    EXPECT_EQ(LastOf<CRenderCtrlColour>(box)->m_colour, 0xFFFF0000u);
    // The file bytes are FF 12 34 56. Full transparency gives alpha 0, but the red, green and blue
    // parts are kept and not cleared.
    EXPECT_EQ(Dispatch(KVF_TAG_TEXT_BG_COLOR, 0x563412FFu), RenderStatus::kAccepted);
    EXPECT_EQ(LastOf<CRenderCtrlColour>(box)->m_code, 0xF518u);
    EXPECT_EQ(LastOf<CRenderCtrlColour>(box)->m_colour, 0x00123456u);

    // A face name record: byte length, then the UTF-16 name.
    std::vector<WORD> face{4, u'A', u'B', 0};
    EXPECT_EQ(Dispatch(KVF_TAG_FONT_FACENAME, reinterpret_cast<uintptr_t>(face.data())), RenderStatus::kAccepted);
    EXPECT_EQ(std::u16string(box->m_font.face), u"AB");
    // A zero parameter means there is no record to read, which is an error and not an empty name.
    EXPECT_EQ(Dispatch(KVF_TAG_FONT_FACENAME), RenderError::kBadObject);

    // The space applies the scale first and the base unit after it: 11 * 3/2 = 16.5 -> 17.
    EXPECT_EQ(Dispatch(KVF_TAG_SPACE, 11), RenderStatus::kAccepted);
    ASSERT_NE(GetPendingSpace(), nullptr);
    // The result is 2720. Applying the base unit before the scale would give 1760 * 3/2 = 2640.
    EXPECT_EQ(GetPendingSpace()->m_value, 17 * 160);
    // The space is held as pending instead of being read from the line, and unlike the value
    // controls it does not name its element.
    EXPECT_EQ(GetPendingSpace()->m_source, 0u);

    // Replaces the text box, so box must not be used below this line.
    CollectingBlock* block = UseCollector(WritingDirection::kVertical);
    Dispatch(KVF_TAG_FONT_ESCAPEMENT, 450);
    EXPECT_FLOAT_EQ(static_cast<CRenderCtrlAngle*>(block->Last())->m_angle, 45.0f);
    Dispatch(KVF_TAG_FONT_ORIENTATION, 0xFFFF); // unsigned
    // Read as unsigned, 0xFFFF is 65535 tenths of a degree. A signed reading would give -0.1.
    EXPECT_FLOAT_EQ(static_cast<CRenderCtrlAngle*>(block->Last())->m_angle, 6553.5f);
    EXPECT_EQ(static_cast<CRenderControl*>(block->Last())->m_code, 0xF514u);
}

TEST_F(TagHandlerTest, TateAndNekaseToggleInVerticalTextOnly)
{
    CRenderTextBox* box = UseTextBox(WritingDirection::kVertical);
    EXPECT_EQ(Dispatch(KVF_TAG_TATE_BEGIN), RenderStatus::kAccepted);
    EXPECT_EQ(screen.m_glyphFlags, PartFlag::kTate);
    EXPECT_EQ(Dispatch(KVF_TAG_TATE_END), RenderStatus::kAccepted);
    // Begin and end add items with one and the same code, so the items do not tell which is which.
    // What differs is the screen's flag, set by the begin and cleared by the end.
    EXPECT_EQ(LastOf<CRenderControl>(box)->m_code, 0xF5B3u); // the same toggle item
    EXPECT_EQ(box->m_pendingLine.GetCount(), 2);
    EXPECT_EQ(screen.m_glyphFlags, 0u);

    EXPECT_EQ(Dispatch(KVF_TAG_NEKASE_BEGIN), RenderStatus::kAccepted);
    EXPECT_EQ(screen.m_glyphFlags, PartFlag::kNekase);
    EXPECT_FLOAT_EQ(LastOf<CRenderCtrlAngle>(box)->m_angle, 90.0f);
    EXPECT_FLOAT_EQ(box->m_nekaseAngle, 90.0f);
    EXPECT_EQ(Dispatch(KVF_TAG_NEKASE_END), RenderStatus::kAccepted);
    EXPECT_EQ(LastOf<CRenderCtrlAngle>(box)->m_code, 0xF5B5u);
    // The angles are relative turns: the box adds them up, and 90 - 90 brings it back to 0. An end
    // without its begin would leave the text turned.
    EXPECT_FLOAT_EQ(LastOf<CRenderCtrlAngle>(box)->m_angle, -90.0f);
    EXPECT_FLOAT_EQ(box->m_nekaseAngle, 0.0f);
    EXPECT_EQ(screen.m_glyphFlags, 0u);

    // Horizontal text, a block that is no text box, and no block at all refuse them.
    CRenderTextBox* horizontal = UseTextBox(WritingDirection::kHorizontal);
    for (WORD code : {KVF_TAG_TATE_BEGIN, KVF_TAG_TATE_END, KVF_TAG_NEKASE_BEGIN, KVF_TAG_NEKASE_END}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        // The refusal is silent: the status is still kAccepted, and just the empty line and the
        // unchanged flags show it.
        EXPECT_EQ(Dispatch(code), RenderStatus::kAccepted);
    }
    EXPECT_TRUE(horizontal->m_pendingLine.IsEmpty());
    UseCollector(WritingDirection::kVertical);
    EXPECT_EQ(Dispatch(KVF_TAG_TATE_BEGIN), RenderStatus::kAccepted);
    EXPECT_TRUE(container->m_children.IsEmpty());
    EXPECT_EQ(screen.m_glyphFlags, 0u);
    screen.m_currentContainer = nullptr;
    // With no container at all the answer is an error, unlike the silent refusals above.
    EXPECT_EQ(Dispatch(KVF_TAG_NEKASE_BEGIN), RenderError::kNoCurrentContainer);
}

TEST_F(TagHandlerTest, SuperscriptHalvesTheFontAndTheEndRestoresTheSavedSize)
{
    CRenderTextBox* box = UseTextBox(WritingDirection::kHorizontal);
    // A fractional size, because the saved size is a whole number: 12.5 is saved as 12, and the
    // end brings back 12.0, not 12.5. The item's own size is cut down as well, from 6.25 to 6.
    box->m_font.size = 12.5f;
    EXPECT_EQ(Dispatch(KVF_TAG_SUP_BEGIN), RenderStatus::kAccepted);
    EXPECT_EQ(GetSavedFontSize(), 12);
    EXPECT_FLOAT_EQ(box->m_font.size, 6.25f);
    EXPECT_EQ(LastOf<CRenderCtrlBeginSup>(box)->m_fontSize, 6);
    EXPECT_EQ(screen.m_glyphFlags, PartFlag::kRaised);
    EXPECT_EQ(Dispatch(KVF_TAG_SUP_END), RenderStatus::kAccepted);
    EXPECT_EQ(LastOf<CRenderControl>(box)->m_code, 0xF5B8u);
    EXPECT_FLOAT_EQ(box->m_font.size, 12.0f);
    EXPECT_EQ(screen.m_glyphFlags, 0u);

    // A subscript inside a superscript: one saved size, the last one.
    box->m_font.size = 20;
    Dispatch(KVF_TAG_SUP_BEGIN);
    Dispatch(KVF_TAG_SUB_BEGIN);
    EXPECT_EQ(LastOf<CRenderControl>(box)->m_code, 0xF5B9u);
    EXPECT_EQ(screen.m_glyphFlags, PartFlag::kRaised | PartFlag::kLowered);
    EXPECT_FLOAT_EQ(box->m_font.size, 5.0f);
    Dispatch(KVF_TAG_SUB_END);
    EXPECT_EQ(LastOf<CRenderControl>(box)->m_code, 0xF5BAu);
    EXPECT_FLOAT_EQ(box->m_font.size, 10.0f);
    EXPECT_EQ(screen.m_glyphFlags, PartFlag::kRaised);
}

// The drawing manager's default font is shared by every view: a superscript outside a text box
// leaves it as it is.
TEST_F(TagHandlerTest, SuperscriptLeavesTheSharedDefaultFontAlone)
{
    CollectingBlock* block = UseCollector(WritingDirection::kHorizontal);
    const float size = DefaultRenderFont()->size;
    // With no text box there is no private font, and the current font is the shared one.
    dc.SelectFont(DefaultRenderFont(), FALSE);
    EXPECT_EQ(Dispatch(KVF_TAG_SUP_BEGIN), RenderStatus::kDone);
    // The item still records the halved size, although the font itself is left alone.
    EXPECT_EQ(static_cast<CRenderCtrlBeginSup*>(block->Last())->m_fontSize, static_cast<int32_t>(size * 0.5f));
    EXPECT_EQ(screen.m_glyphFlags, PartFlag::kRaised);
    EXPECT_EQ(DefaultRenderFont()->size, size);
    // A saved size unlike the default, so that an end which wrote it to the shared font would be
    // noticed.
    SetSavedFontSize(30);
    EXPECT_EQ(Dispatch(KVF_TAG_SUP_END), RenderStatus::kDone);
    EXPECT_EQ(DefaultRenderFont()->size, size);
    EXPECT_EQ(screen.m_glyphFlags, 0u);
}

TEST_F(TagHandlerTest, EmphasisLineMarksPendingFlagsAndItsLastPart)
{
    CRenderTextBox* box = UseTextBox(WritingDirection::kVertical);
    // A local part standing in as the last item made. The screen only borrows it, so the pointer
    // is taken back further down, before the part goes out of scope.
    CRenderCharactor before;
    screen.m_lastItem = &before;
    EXPECT_EQ(Dispatch(KVF_TAG_EMP_LINE_BEGIN), RenderStatus::kAccepted);
    EXPECT_EQ(LastOf<CRenderControl>(box)->m_code, 0xF5C1u);
    // These flags wait on the screen for the next glyph; no part has them yet.
    EXPECT_EQ(screen.m_glyphFlags, PartFlag::kEmpLineStart | PartFlag::kInEmpLine);
    // Ended at once: the part before it gets only the end mark.
    EXPECT_EQ(Dispatch(KVF_TAG_EMP_LINE_END), RenderStatus::kAccepted);
    // The end marks the last item already made, since the range is known to be over only after its
    // final glyph. Here that glyph lies before the begin, so it gets no in-range mark.
    EXPECT_EQ(before.m_partFlags, PartFlag::kEmpLineEnd);
    EXPECT_EQ(screen.m_glyphFlags, 0u);
    EXPECT_EQ(box->m_pendingLine.GetCount(), 1); // the end makes no item
    screen.m_lastItem = nullptr;
    EXPECT_EQ(Dispatch(KVF_TAG_EMP_LINE_END), RenderStatus::kAccepted);
}

// Only the first glyph after the begin carries the start mark; every glyph of the range is in it.
TEST_F(TagHandlerTest, EmphasisLineStartsAtItsFirstGlyphAndCoversTheRest)
{
    UseTextBox(WritingDirection::kVertical);
    EXPECT_EQ(Dispatch(KVF_TAG_EMP_LINE_BEGIN), RenderStatus::kAccepted);
    std::vector<DWORD> flags;
    for (char16_t code : {u'\u3042', u'\u3044', u'\u3046'}) {
        SRenderElement& character = Element(code, 0);
        // Element() builds a tag, so the kind is changed before the element is processed as a
        // character, with its code taken as the character code.
        character.kind = RENDER_ELEMENT_CHARACTER;
        screen.ProcessCharacter(&character);
        ASSERT_NE(AsParts(screen.m_lastItem), nullptr);
        // The mask keeps the three emphasis-line bits: 0x100 start, 0x200 in the range, 0x400 end.
        // The first glyph has 0x300, those after it 0x200, and the last becomes 0x600 once the end
        // tag adds its mark.
        flags.push_back(AsParts(screen.m_lastItem)->m_partFlags & 0x700);
    }
    EXPECT_EQ(flags, (std::vector<DWORD>{0x300, 0x200, 0x200}));
    Dispatch(KVF_TAG_EMP_LINE_END);
    EXPECT_EQ(AsParts(screen.m_lastItem)->m_partFlags & 0x700, 0x600u);
    SRenderElement& after = Element(u'\u3048', 0);
    after.kind = RENDER_ELEMENT_CHARACTER;
    screen.ProcessCharacter(&after);
    EXPECT_EQ(AsParts(screen.m_lastItem)->m_partFlags & 0x700, 0u);
}

TEST_F(TagHandlerTest, DropCapNeedsALineCountATextBoxAndTheDefaultAlignment)
{
    screen.m_currentContainer = nullptr;
    // A line count of zero is dropped before the container is looked at, so even a missing
    // container gives no error. With a count of 2 the same state is one.
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_BEGIN, 0), RenderStatus::kAccepted);
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_BEGIN, 2), RenderError::kNoCurrentContainer);
    CRenderTextBox* box = UseTextBox(WritingDirection::kVertical);
    box->m_textAttr->alignment = 2;
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_BEGIN, 2), RenderStatus::kAccepted);
    // The tag was accepted but no begin was made, so the end that follows finds nothing open and
    // adds nothing.
    EXPECT_EQ(box->OpenDropCap(), nullptr);
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_END), RenderStatus::kAccepted); // nothing open
    EXPECT_TRUE(box->m_pendingLine.IsEmpty());
}

// A text box that drops every drop-cap begin it is given, as a picture plot does, and keeps
// every other item as a plain child.
class DroppingTextBox : public CRenderTextBox {
public:
    using CRenderTextBox::CRenderTextBox;
    DWORD AddItem(CRenderItem* item) override
    {
        // Deletes the begin and still reports it as accepted, so the status cannot tell the
        // handler that its pointer is dead. The handler has to ask the box, through OpenDropCap,
        // which begin it holds.
        if (const CRenderControl* control = AsControl(item); control && control->m_code == KVF_TAG_DROP_CAP_BEGIN) {
            delete item;
            return RenderStatus::kAccepted;
        }
        return CRenderContainer::AddItem(item);
    }
};

// The end names the begin its text box still holds: one set at a line start, one refused after
// text; none when the box let the begin go, so an end never carries a freed begin.
TEST_F(TagHandlerTest, DropCapEndNamesTheBeginItsBoxHolds)
{
    CRenderTextBox* box = UseTextBox(WritingDirection::kVertical);
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_BEGIN, 3), RenderStatus::kAccepted);
    auto* begin = LastOf<CRenderCtrlBeginDrawChar>(box);
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->m_code, 0xF5C3u);
    EXPECT_EQ(begin->m_lineCount, 3);
    EXPECT_EQ(box->OpenDropCap(), begin);
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_END), RenderStatus::kAccepted);
    auto* end = LastOf<CRenderCtrlEndDrawChar>(box);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->m_code, 0xF5C4u);
    // The end item points at the begin item on the same line, so the begin must live at least as
    // long as the end does.
    EXPECT_EQ(end->m_begin, begin);
    EXPECT_EQ(box->OpenDropCap(), nullptr);

    // After text on the line the box refuses the begin and keeps it until its end, which
    // deletes both; a refused begin whose end never comes goes with the box.
    box = UseTextBox(WritingDirection::kVertical);
    // A character on the line first, so that the begin no longer stands at a line start.
    SRenderElement& character = Element(u'\u5f7c', 0);
    character.kind = RENDER_ELEMENT_CHARACTER;
    screen.ProcessCharacter(&character);
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_BEGIN, 2), RenderStatus::kAccepted);
    CRenderCtrlBeginDrawChar* refused = box->OpenDropCap();
    ASSERT_NE(refused, nullptr);
    // Marks a begin that the box refused. It still counts as open, so that the matching end can
    // find it, but it is not on the pending line.
    EXPECT_EQ(refused->m_skipped, 1);
    const auto items = box->m_pendingLine.GetCount();
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_END), RenderStatus::kAccepted);
    EXPECT_EQ(box->OpenDropCap(), nullptr);
    EXPECT_EQ(box->m_pendingLine.GetCount(), items) << "neither control is on the line";
    // Left open on purpose: switching to another panel below destroys the box together with this
    // begin.
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_BEGIN, 2), RenderStatus::kAccepted);
    EXPECT_NE(box->OpenDropCap(), nullptr);

    CRenderContentsPanel* panel = UsePanel(WritingDirection::kVertical);
    auto* dropping = new DroppingTextBox(WritingDirection::kVertical);
    // The same steps as in UseTextBox, done by hand because the box is of a derived class.
    panel->CRenderContainer::AddItem(dropping);
    panel->SetInsertionBlock(dropping, true);
    dropping->SetAttr(new CRenderTextAttr);
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_BEGIN, 3), RenderStatus::kAccepted);
    EXPECT_EQ(Dispatch(KVF_TAG_DROP_CAP_END), RenderStatus::kAccepted);
    EXPECT_TRUE(dropping->m_children.IsEmpty()) << "no end is made for a begin that is gone";
}

// The decoded emphasis-dot record: font object id, dot code, face name byte length, face name.
struct DotRecord {
    explicit DotRecord(DWORD fontId, WORD dotCode, const std::u16string& face)
    {
        // Counted in 4-byte units: two for the 8-byte header, enough for the name and a closing
        // zero, and one spare. The 7 letters of KvfDots give 2 + 4 + 1 = 7 units or 28 bytes, of
        // which 8 + 14 = 22 are written. The rest stay zero and end the name.
        storage.resize(2 + (face.size() + 2) / 2 + 1);
        auto* bytes = reinterpret_cast<BYTE*>(storage.data());
        const WORD length = static_cast<WORD>(face.size() * 2);
        std::memcpy(bytes, &fontId, 4);
        std::memcpy(bytes + 4, &dotCode, 2);
        std::memcpy(bytes + 6, &length, 2);
        std::memcpy(bytes + 8, face.data(), length);
    }
    // The address is good only while the record lives and its storage is not resized.
    uintptr_t Param() { return reinterpret_cast<uintptr_t>(storage.data()); }
    std::vector<DWORD> storage;
};

TEST_F(TagHandlerTest, EmphasisDotCodeTakesEffectOnlyWithItsFont)
{
    TestFontDescription description;
    description.family = u"KvfDots";
    description.glyphs = {{0x25CF, 100, 0, 900, 700}};
    const std::vector<uint8_t> data = BuildTestFont(description);
    ReaderTestBook book;
    ObjectWriter font(9, KVF_TYPE_FONT);
    font.CountedText(KVF_TAG_FONT_FACE, u"KvfDots")
        .Stream(Bytes(data.begin(), data.end()), KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED, kTestKeyBase);
    // An object that exists but is of another type, so that a wrong type and a missing object are
    // tested apart.
    ObjectWriter notAFont(4, KVF_TYPE_TEXT_ATR);
    notAFont.Tag(KVF_TAG_FONT_SIZE, WORD{12});
    book.Add(font).Add(notAFont);
    auto reader = book.Open();
    // The global reader, like the screen's paginator below, points at a local of this test. Both
    // are set back to null at the end, because the screen outlives these locals.
    SetBookReader(reader.get());
    CKVFBmpMemManager manager{nullptr};
    CRenderPaginator paginator;
    paginator.Init(reader.get(), &manager);
    screen.m_paginator = &paginator;

    CRenderTextBox* box = UseTextBox(WritingDirection::kVertical);
    struct Case {
        DWORD fontId;
        WORD dotCode;
        bool taken;
    };
    // The refused rows come last on purpose: the dot code read after the loop must still be the
    // 0x25CF of the second row, which shows that a refused record changes nothing.
    const Case cases[] = {
        {0, 0x3001, true}, // no font of the book: the face is an installed one
        {9, 0x25CF, true}, // the book's font, accepted by the drawing manager
        {4, 0x2022, false}, // not a font: the dots stay as they were
        {77, 0x2023, false}, // no such object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontId);
        const int before = static_cast<int>(box->m_pendingLine.GetCount());
        DotRecord record(c.fontId, c.dotCode, u"KvfDots");
        // A font that cannot be used is not an error: the tag is finished with kDone and adds no
        // item. A missing record, tried after the loop, is one.
        EXPECT_EQ(Dispatch(KVF_TAG_EMP_DOTS_CODE, record.Param()),
                  c.taken ? RenderStatus::kAccepted : RenderStatus::kDone);
        EXPECT_EQ(static_cast<int>(box->m_pendingLine.GetCount()), before + (c.taken ? 1 : 0));
        if (c.taken) {
            auto* control = LastOf<CRenderCtrlEmpDotsCode>(box);
            EXPECT_EQ(control->m_code.fontObjectId, c.fontId);
            EXPECT_EQ(control->m_code.faceName, u"KvfDots");
        }
    }
    ASSERT_NE(box->m_textAttr->empDots, nullptr);
    EXPECT_EQ(box->m_textAttr->empDots->dotCode, 0x25CF);
    EXPECT_EQ(Dispatch(KVF_TAG_EMP_DOTS_CODE), RenderError::kBadObject);
    screen.m_paginator = nullptr;
    SetBookReader(nullptr);
}

// Advances with the text scale 3/2 move by the damped scale 21/20.
TEST_F(TagHandlerTest, AdvancesUseTheDampedScaleAndFollowTheWritingDirection)
{
    struct Case {
        WORD code;
        WORD direction;
        // Lines follow one another along y in horizontal writing and along x in vertical writing,
        // so the same tag moves a different offset in each.
        bool alongX; // the advance moves the x offset
    };
    const Case cases[] = {
        {KVF_TAG_ADVANCE_ACROSS_LINES, WritingDirection::kHorizontal, false},
        {KVF_TAG_ADVANCE_ACROSS_LINES, WritingDirection::kVertical, true},
        {KVF_TAG_ADVANCE_ALONG_LINE, WritingDirection::kHorizontal, true},
        {KVF_TAG_ADVANCE_ALONG_LINE, WritingDirection::kVertical, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << c.direction);
        CRenderContentsPanel* panel = UsePanel(c.direction);
        auto* block = new CollectingBlock(c.direction);
        block->m_contentRect = Rect(0, 0, 2000000, 2000000);
        panel->CRenderContainer::AddItem(block);
        panel->SetInsertionBlock(block, true);
        EXPECT_EQ(Dispatch(c.code, 100), RenderStatus::kDone);
        // 100 units are 720000, and 21/20 of that is 756000. The full text scale would give
        // 1080000.
        EXPECT_EQ(c.alongX ? block->m_xOffset : block->m_yOffset, MulDiv(720000, 21, 20));
        EXPECT_EQ(c.alongX ? block->m_yOffset : block->m_xOffset, 0);
        // An advance is recorded for the next screen just when the contents panel itself is moved;
        // here a block inside the panel takes it.
        EXPECT_EQ(screen.m_inlineAdvanceSet, 0); // not the contents panel itself
        EXPECT_EQ(screen.m_progressAdvanceSet, 0);
    }
    screen.m_currentContainer = nullptr;
    for (WORD code : {KVF_TAG_ADVANCE_ACROSS_LINES, KVF_TAG_ADVANCE_ALONG_LINE, KVF_TAG_MOVE_BESIDE_BLOCK}) {
        // This error differs from the kNoCurrentContainer that item-making tags return, because an
        // advance moves an offset and makes no item.
        EXPECT_EQ(Dispatch(code, 1), RenderError::kNoContainer);
    }
    EXPECT_EQ(Dispatch(KVF_TAG_NEW_LINE_AFTER_CONTENT), RenderStatus::kDone);
}

TEST_F(TagHandlerTest, AdvancesInTheContentsPanelAreCarriedToTheNextScreen)
{
    CRenderContentsPanel* panel = UsePanel(WritingDirection::kHorizontal);
    EXPECT_EQ(Dispatch(KVF_TAG_ADVANCE_ALONG_LINE, 100), RenderStatus::kDone);
    EXPECT_EQ(panel->m_xOffset, MulDiv(720000, 21, 20));
    // The panel moves by the damped 756000, but the carried value is the unscaled 720000.
    EXPECT_EQ(screen.m_carriedInlineAdvance, 720000);
    EXPECT_EQ(screen.m_inlineAdvanceSet, 1);

    // A panel with no room left keeps the rest of the advance, in book lengths, for the next screen.
    panel->m_contentRect = Rect(0, 0, 1000000, 50000);
    panel->m_yOffset = 50000;
    EXPECT_EQ(Dispatch(KVF_TAG_ADVANCE_ACROSS_LINES, 100), RenderStatus::kDone);
    // The offset of 50000 plus the advance of 756000 is 806000, and taking the 21/20 out again
    // gives 767619. Carrying the scaled figure would apply the factor twice if the next screen
    // scales it too.
    EXPECT_EQ(screen.m_carriedProgressAdvance, MulDiv(50000 + MulDiv(720000, 21, 20), 20, 21));
    EXPECT_EQ(GetLayoutStatus(), LayoutStatus::kNone);
    EXPECT_EQ(screen.m_progressAdvanceSet, 1);
}

TEST_F(TagHandlerTest, PanesNeedABlockAndARecordAndAreCarriedFromTheContentsPanel)
{
    screen.m_currentContainer = nullptr;
    // The record is a good one, so the error can come only from the missing container.
    EXPECT_EQ(Dispatch(KVF_TAG_PANES, Record({2, 10, 0, 1, 0, 0})), RenderError::kNoContainer);
    CRenderContentsPanel* panel = UsePanel(WritingDirection::kHorizontal);
    EXPECT_EQ(Dispatch(KVF_TAG_PANES), RenderError::kBadObject);

    // Nonzero advances left from before, to show that switching to panes clears them.
    screen.m_carriedInlineAdvance = 5;
    screen.m_carriedProgressAdvance = 6;
    screen.m_ruleCarry = 0;
    EXPECT_EQ(Dispatch(KVF_TAG_PANES, Record({2, 10, 1, 2, 0x0000, 0x0000})), RenderStatus::kDone);
    EXPECT_TRUE(panel->m_panesOn);
    ASSERT_EQ(panel->m_paneSetIndex, 0);
    const std::vector<SRenderPane>& set = panel->m_paneSets[0];
    ASSERT_EQ(set.size(), 2u);
    // The gap grows with the damped scale 11/10 of the text scale 3/2.
    EXPECT_EQ(set[1].rect.left - set[0].rect.right, MulDiv(72000, 11, 10));
    // What is carried is the element itself, not a copy, so the element and its record must
    // outlive this screen's use of them.
    EXPECT_EQ(screen.m_carriedRuleControl, &elements.back());
    EXPECT_EQ(screen.m_ruleCarry, 1);
    EXPECT_EQ(screen.m_carriedInlineAdvance, 0);
    EXPECT_EQ(screen.m_carriedProgressAdvance, 0);

    // Refused in a later pane: no rule is carried.
    panel->m_paneIndex = 1;
    EXPECT_EQ(Dispatch(KVF_TAG_PANES, Record({2, 10, 1, 2, 0, 0})), RenderStatus::kFull);
    // The refusal also clears the control left by the earlier, successful dispatch, so a stale
    // rule cannot reach the next screen.
    EXPECT_EQ(screen.m_carriedRuleControl, nullptr);
}

TEST_F(TagHandlerTest, RuledLinesInHorizontalAndVerticalBlocks)
{
    for (WORD direction : {WritingDirection::kHorizontal, WritingDirection::kVertical}) {
        SCOPED_TRACE(direction);
        auto* block = new CRenderBlock(BlockKind::kPlain, direction);
        block->m_contentRect = Rect(0, 0, 2000000, 1000000);
        container.reset(block);
        screen.m_currentContainer = block;
        // Length 100, style 1, width 2, opaque red.
        EXPECT_EQ(Dispatch(KVF_TAG_RULED_LINE, Record({100, 1, 2, 0xFF00, 0x0000})), RenderStatus::kDone);
        ASSERT_EQ(block->m_children.GetCount(), 2); // the line and the block that keeps its place
        auto* line = static_cast<CRenderCtrlRuledLine*>(block->m_children.GetHead());
        EXPECT_EQ(line->m_code, 0xF573u);
        EXPECT_EQ(line->m_length, MulDiv(720000, 21, 20));
        EXPECT_EQ(line->m_width, MulDiv(14400, 21, 20));
        EXPECT_EQ(line->m_style, 1);
        EXPECT_EQ(line->m_colour, 0xFFFF0000u);
        ASSERT_NE(line->m_filler, nullptr);
        EXPECT_EQ(line->m_filler->m_blockKind, BlockKind::kFiller);
        // The filler takes up the line's room in the layout, so it is the one that carries the
        // source element.
        EXPECT_EQ(line->m_filler->m_sourceElement, elements.back().node);
        EXPECT_EQ(line->m_filler->m_sourceId, elements.back().value);
        const RECT& filler = line->m_filler->m_layoutRect;
        if (direction == WritingDirection::kHorizontal) {
            EXPECT_EQ(filler.left, 0);
            EXPECT_EQ(filler.right - filler.left, line->m_length); // along the top
            // The line runs through the middle of its filler, whose thickness also leaves room for
            // the stroke.
            EXPECT_EQ(line->m_y, (filler.top + filler.bottom) / 2);
        } else {
            EXPECT_EQ(filler.right, 2000000); // down the right-hand edge
            EXPECT_EQ(filler.bottom - filler.top, line->m_length);
            EXPECT_EQ(line->m_x, (filler.left + filler.right) / 2);
        }
    }
}

TEST_F(TagHandlerTest, RefusedRuledLineIsDeletedAndItsStatusReturned)
{
    auto* block = new CRenderBlock(BlockKind::kPlain, WritingDirection::kHorizontal);
    // The block is 100 high while the rule is 15120 thick, so its filler cannot be placed. Neither
    // the line nor the filler may stay behind as a child.
    block->m_contentRect = Rect(0, 0, 500000, 100); // too low for the rule's width
    container.reset(block);
    screen.m_currentContainer = block;
    EXPECT_EQ(Dispatch(KVF_TAG_RULED_LINE, Record({100, 1, 2, 0xFF00, 0})), RenderStatus::kFull);
    EXPECT_TRUE(block->m_children.IsEmpty());
    EXPECT_EQ(Dispatch(KVF_TAG_RULED_LINE), RenderError::kBadObject);
}

TEST_F(TagHandlerTest, ViewPointMoveAndPenItemsScaleTheirPoints)
{
    CollectingBlock* block = UseCollector(WritingDirection::kHorizontal);
    // The scale goes first, then the factor.
    EXPECT_EQ(Dispatch(KVF_TAG_VIEW_POINT, (20u << 16) | 10u), RenderStatus::kDone);
    auto* view = static_cast<CRenderCtrlViewPoint*>(block->Last());
    EXPECT_EQ(view->m_code, 0xF55Bu);
    EXPECT_EQ(view->m_x, 15 * 7200);
    EXPECT_EQ(view->m_y, 30 * 7200);
    EXPECT_EQ(view->m_source, 0u);

    Dispatch(KVF_TAG_MOVE_TO, (20u << 16) | 10u);
    auto* moveTo = static_cast<CRenderCtrlMoveTo*>(block->Last());
    EXPECT_EQ(moveTo->m_x, 15 * 7200);
    EXPECT_EQ(moveTo->m_y, 30 * 7200);

    Dispatch(KVF_TAG_LINE_WIDTH, 3);
    EXPECT_EQ(static_cast<CRenderCtrlValue*>(block->Last())->m_value, 3 * 7200); // not scaled
    Dispatch(KVF_TAG_LINE_MODE, 2);
    EXPECT_EQ(static_cast<CRenderCtrlValue*>(block->Last())->m_code, 0xF5F4u);
    EXPECT_EQ(static_cast<CRenderCtrlValue*>(block->Last())->m_value, 2);
    Dispatch(KVF_TAG_LINE_COLOR, 0x0000FF00u);
    EXPECT_EQ(static_cast<CRenderCtrlColour*>(block->Last())->m_colour, 0xFFFF0000u);
    // The file bytes are FF 00 00 00, fully transparent, which stands for no fill at all.
    Dispatch(KVF_TAG_FILL_COLOR, 0x000000FFu);
    EXPECT_EQ(static_cast<CRenderCtrlColour*>(block->Last())->m_code, 0xF5F3u);
    EXPECT_FALSE(HasColour(static_cast<CRenderCtrlColour*>(block->Last())->m_colour));
}

TEST_F(TagHandlerTest, DrawingsTakeTheirScaledExtentAndSource)
{
    CollectingBlock* block = UseCollector(WritingDirection::kHorizontal);
    struct Case {
        WORD code;
        int32_t kind;
    };
    const Case cases[] = {{KVF_TAG_LINE_TO, DrawingKind::kLineTo},
                          {KVF_TAG_DRAW_BOX, DrawingKind::kBox},
                          {KVF_TAG_DRAW_ELLIPSE, DrawingKind::kEllipse}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(Dispatch(c.code, (20u << 16) | 10u), RenderStatus::kDone);
        auto* drawing = static_cast<CRenderDrawing*>(block->Last());
        EXPECT_EQ(drawing->m_drawingKind, c.kind);
        // Drawings take the full text scale, not the damped one: 72000 * 3/2 = 108000 wide and
        // 144000 * 3/2 = 216000 high.
        EXPECT_EQ(drawing->m_layoutRect.right - drawing->m_layoutRect.left, MulDiv(72000, 3, 2));
        EXPECT_EQ(drawing->m_layoutRect.bottom - drawing->m_layoutRect.top, MulDiv(144000, 3, 2));
        EXPECT_EQ(drawing->m_sourceId, elements.back().value);
    }
    // The first child comes from the first row, the line, so the cast holds.
    EXPECT_EQ(static_cast<CRenderLineTo*>(block->m_children.GetHead())->m_direction, 0);
}

// In vertical writing the record's coordinates are given across and along the line: they swap.
TEST_F(TagHandlerTest, MoveObjectSwapsItsPointsInVerticalWriting)
{
    // A scale of 1 leaves just the 7200 per unit, so a swap of the coordinates is easy to see: the
    // words 1 and 2 give 7200 and 14400 in horizontal writing, 14400 and 7200 in vertical.
    SetTextScale(SRatio{1, 1});
    struct Case {
        WORD direction;
        POINT start, end;
    };
    const Case cases[] = {
        {WritingDirection::kHorizontal, {7200, 14400}, {21600, 28800}},
        {WritingDirection::kVertical, {14400, 7200}, {28800, 21600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        CollectingBlock* block = UseCollector(c.direction);
        EXPECT_EQ(Dispatch(KVF_TAG_MOVE_OBJECT, Record({1, 2, 3, 4, 5, 0, 0})), RenderStatus::kDone);
        auto* move = static_cast<CRenderCtrlMoveObj*>(block->Last());
        EXPECT_EQ(move->m_code, 0xF5D7u);
        EXPECT_EQ(move->m_startX, c.start.x);
        EXPECT_EQ(move->m_startY, c.start.y);
        EXPECT_EQ(move->m_endX, c.end.x);
        EXPECT_EQ(move->m_endY, c.end.y);
        // The fifth word is a count, so it is neither scaled nor swapped.
        EXPECT_EQ(move->m_stepCount, 5);
    }
    screen.m_currentContainer = nullptr;
    EXPECT_EQ(Dispatch(KVF_TAG_MOVE_OBJECT, Record({1, 2, 3, 4, 5, 0, 0})), RenderError::kNoCurrentContainer);
}

} // namespace
