// The koma, ruby, emphasis-dot, glyph, button, sound, wait and line tag handlers run through a
// screen whose contents panel inserts into one text box: glyphs with their pending flags, the
// komas they open and close, plots in their synthetic blocks, alternative texts, button ranges,
// sounds, waits and line ends.
#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "page/tests/TagsFixtures.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFTag.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderCanvas.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderControls.h"
#include "render/RenderKoma.h"
#include "render/RenderKomaGaiji.h"
#include "render/RenderKomaPlot.h"
#include "render/RenderKomaRuby.h"
#include "render/RenderTimedControls.h"
#include "render/tests/TextFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr WORD kVertical = WritingDirection::kVertical;
constexpr WORD kHorizontal = WritingDirection::kHorizontal;

// A record decoded the way the tag readers lay it out: the fixed part, then its texts.
template <typename Record>
struct RecordStore {
    // Eight-byte units give the storage an alignment that suits a record holding pointers or
    // DWORDs. The pointer from Get() stays good while the vector is not resized.
    std::vector<uint64_t> storage;
    Record* Get() { return reinterpret_cast<Record*>(storage.data()); }
};

// Builds a plot record as one block, with the text right where Text() looks for it. The caller
// must keep the store alive while a tag element carries its address, because the element holds
// nothing but that address as a number.
RecordStore<KVFPlotRecord> PlotRecord(WORD width, WORD height, DWORD objectId, WORD alignment,
                                      const std::u16string& text)
{
    RecordStore<KVFPlotRecord> store;
    // Reserves the fixed part, the text and one more UTF-16 unit, then rounds up to whole 8-byte
    // units. For a one-character text that is the fixed part plus 4 bytes. The resize zeroes
    // everything, so the spare unit serves as the terminator.
    store.storage.resize((sizeof(KVFPlotRecord) + (text.size() + 1) * 2) / 8 + 1);
    KVFPlotRecord* r = store.Get();
    r->a = width;
    r->b = height;
    r->c = objectId;
    r->d = alignment;
    // The length counts bytes without the terminator, so one character gives 2 and an empty text
    // gives 0.
    r->length = static_cast<WORD>(text.size() * 2);
    // Text() hands out a pointer to const; casting that away is legal here because the bytes
    // belong to the vector, which is not const.
    std::copy(text.begin(), text.end(), const_cast<char16_t*>(r->Text()));
    return store;
}

class TagsKomaTest : public RenderStateTest {
protected:
    // The base fixture is set up first, then the drawing context, controller, target and unit are
    // installed, and the screen is built last so that it can find them in place.
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetDrawContext(&dc);
        SetReaderController(&controller);
        // A made-up non-null address that stands for a draw target. No bitmap lies behind it, so a
        // test in this fixture must not make anything draw into it.
        SetFirstDrawTarget(reinterpret_cast<gfx::Bitmap*>(0x1000));
        // Plot sizes are multiplied by this unit: a width of 3 comes out as 480 in the plot tests.
        SetBaseUnit(160);
        screen = std::make_unique<CRenderScreen>();
        panel = new CRenderContentsPanel(kVertical);
        // The panel is wired by hand in both directions: it knows its screen as parent, and the
        // screen knows it as contents panel and as current container. Tags sent to the screen
        // reach the text box through these links.
        panel->m_parent = screen.get();
        panel->m_active = 1;
        screen->m_contentsPanel = panel;
        screen->m_currentContainer = panel;
        attr = new CRenderTextAttr;
        // The fixture holds a reference of its own, so the attribute stays valid for every box a
        // test makes and for tests that change it afterwards. TearDown gives the reference back.
        attr->AddRef();
        // The em is 1000 units, which is the measure for choosing line lengths: three glyphs of
        // this size cannot share a line of 2500, while the default of 100000 leaves ample room.
        attr->fontSize = 1000;
        attr->wordSpace = 300;
        attr->baseLineSkip = 1500;
        attr->lineSpace = 0;
        attr->parIndent = 0;
        attr->parSkip = 0;
    }
    void TearDown() override
    {
        // The screen goes first, while the attribute, the drawing context and the rest of the
        // fixture are still there for whatever its destruction touches.
        screen.reset();
        attr->Release();
        RenderStateTest::TearDown();
    }

    // Adds a text box to the panel and makes it the place where glyphs and komas go. A second call
    // in one test redirects both the panel and the helpers below to the new box; the earlier one
    // stays in the panel. The line length runs down the page in vertical writing and across it in
    // horizontal writing, with 50000 in the other direction.
    CRenderTextBox* MakeBox(WORD direction, LONG lineLength = 100000)
    {
        auto* b = new CRenderTextBox(direction);
        // The qualified name calls the container's own AddItem, so the box goes straight into the
        // panel without passing through any handling the panel has for incoming items.
        panel->CRenderContainer::AddItem(b);
        panel->SetInsertionBlock(b, true);
        b->SetAttr(attr);
        b->m_contentRect = b->m_layoutRect =
            direction == kVertical ? Rect(0, 0, 50000, lineLength) : Rect(0, 0, lineLength, 50000);
        box = b;
        return b;
    }

    // Sends one tag through the screen's dispatcher and returns its status. Depending on the tag,
    // extra is a plain number, an object id or the address of a record; a record must outlive the
    // call.
    DWORD Tag(WORD code, uintptr_t extra = 0)
    {
        return screen->DispatchTag(&elements.Make(RENDER_ELEMENT_TAG, code, extra));
    }
    // Feeds characters; one that a committed line sent back is fed again, as the pagination
    // loop does.
    DWORD Chars(const std::u16string& text)
    {
        // The statuses are combined with OR, so an error bit from one character shows in the
        // result. A 0 from a single character does not show when another returned kAccepted.
        DWORD status = 0;
        for (char16_t c : text) {
            SRenderElement& e = elements.Make(RENDER_ELEMENT_CHARACTER, c);
            // When the line was committed, the status of the second attempt replaces the first, so
            // a text that wraps can still return plain kAccepted.
            DWORD s = screen->ProcessCharacter(&e);
            if (s == RenderStatus::kLineCommitted)
                s = screen->ProcessCharacter(&e);
            status |= s;
        }
        return status;
    }

    // The items of the line being built.
    std::vector<CRenderItem*> Line() const
    {
        // GetNext moves the position on as it returns the item, so the list is read in order. The
        // pointers are borrowed, and items of lines already committed to the box are not among
        // them.
        std::vector<CRenderItem*> items;
        for (POSITION pos = box->m_pendingLine.GetHeadPosition(); pos;)
            items.push_back(box->m_pendingLine.GetNext(pos));
        return items;
    }
    std::vector<CRenderParts*> LineParts() const
    {
        // AsParts gives null for a control, which leaves glyphs and komas. Tests can therefore
        // count visible parts without regard to the controls between them.
        std::vector<CRenderParts*> parts;
        for (CRenderItem* item : Line())
            if (CRenderParts* p = AsParts(item))
                parts.push_back(p);
        return parts;
    }
    std::vector<DWORD> LineControlCodes() const
    {
        // The counterpart of LineParts: keeps the controls and drops the glyphs and komas, so a
        // test can check which tags left a control behind, and in which order.
        std::vector<DWORD> codes;
        for (CRenderItem* item : Line())
            if (CRenderControl* c = AsControl(item))
                codes.push_back(c->m_code);
        return codes;
    }
    // The glyph codes directly inside a koma.
    static std::u16string Codes(CRenderKoma* koma)
    {
        // Reads one level of m_children. A koma nested inside adds nothing, and neither do ruby
        // glyphs, which sit in m_rubyItems: 漢字 read かんじ gives just 漢字.
        std::u16string out;
        for (POSITION pos = koma->m_children.GetHeadPosition(); pos;)
            if (CRenderCharactor* g = AsGlyph(koma->m_children.GetNext(pos)))
                out += g->m_code;
        return out;
    }

    MeasuringDrawContext dc;
    TestController controller;
    std::unique_ptr<CRenderScreen> screen;
    CRenderContentsPanel* panel = nullptr;
    // The box made last, borrowed from the panel. Line, LineParts and LineControlCodes read it, so
    // they need a MakeBox call first.
    CRenderTextBox* box = nullptr;
    CRenderTextAttr* attr = nullptr;
    Elements elements;
};

} // namespace

// Sets the pending flags by hand and feeds two characters, to tell a flag that is used up by the
// first glyph from flags that stay pending for the following ones.
TEST_F(TagsKomaTest, CharactersBecomeGlyphsThatTakeThePendingFlags)
{
    MakeBox(kVertical);
    screen->m_glyphFlags = PartFlag::kEmpLineStart | PartFlag::kInEmpLine | PartFlag::kRaised;
    // Made by hand instead of through Chars, because the test needs the element's node and its id
    // of 40 to compare with what the glyph remembers as its source.
    SRenderElement& first = elements.Make(RENDER_ELEMENT_CHARACTER, u'字', 0, 40);
    EXPECT_EQ(screen->ProcessCharacter(&first), RenderStatus::kAccepted);
    EXPECT_EQ(Chars(u"体"), RenderStatus::kAccepted);

    const std::vector<CRenderParts*> parts = LineParts();
    ASSERT_EQ(parts.size(), 2u);
    auto* g = AsGlyph(parts[0]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_code, u'字');
    EXPECT_EQ(g->m_sourceElement, first.node);
    EXPECT_EQ(g->m_sourceId, 40u);
    // The mask keeps the upper sixteen bits and bits 8 and 9. Other bits of the part flags are
    // left out of the comparison, so they may change without failing this test.
    EXPECT_EQ(parts[0]->m_partFlags & 0xFFFF0300, PartFlag::kEmpLineStart | PartFlag::kInEmpLine | PartFlag::kRaised);
    EXPECT_EQ(parts[1]->m_partFlags & 0xFFFF0300, PartFlag::kInEmpLine | PartFlag::kRaised) << "the start goes once";
    EXPECT_EQ(screen->m_firstItem, parts[0]);
    EXPECT_EQ(screen->m_lastItem, parts[1]);
}

// Dots are set around each glyph in a koma of its own, but around a gaiji koma as one unit. The
// test reads the finished line back: two dotted glyphs, one dotted gaiji, then a bare glyph.
TEST_F(TagsKomaTest, EmphasisDotsWrapEveryGlyphAndAGaijiAsAWhole)
{
    MakeBox(kVertical);
    attr->empDots = new SRenderEmpDotsCode;
    attr->empDots->dotCode = 0xFE45;
    EXPECT_EQ(Tag(KVF_TAG_EMP_DOTS_BEGIN), RenderStatus::kAccepted);
    EXPECT_TRUE(screen->m_glyphFlags & PartFlag::kEmpDotsMode);
    // A repeated begin is accepted but must not add a second control; the list of control codes
    // below has one begin and one end.
    EXPECT_EQ(Tag(KVF_TAG_EMP_DOTS_BEGIN), RenderStatus::kAccepted) << "already on";
    EXPECT_EQ(Chars(u"強調"), RenderStatus::kAccepted);

    const char16_t face[] = u"Gaiji";
    // The 10 is the length of the face name in bytes: five UTF-16 units without the terminator.
    KVFGaijiRecord gaiji{50, 0xE000, 10, 0, face, u""};
    EXPECT_EQ(Tag(KVF_TAG_GAIJI_BEGIN, reinterpret_cast<uintptr_t>(&gaiji)), RenderStatus::kAccepted);
    EXPECT_EQ(std::u16string(dc.GetCurrentFont()->face), u"Gaiji");
    EXPECT_EQ(Chars(u"\uE000"), RenderStatus::kAccepted) << "bare inside the gaiji koma";
    EXPECT_EQ(Tag(KVF_TAG_GAIJI_END), RenderStatus::kAccepted);
    EXPECT_NE(std::u16string(dc.GetCurrentFont()->face), u"Gaiji") << "the face before is back";
    EXPECT_EQ(Tag(KVF_TAG_EMP_DOTS_END), RenderStatus::kAccepted);
    EXPECT_FALSE(screen->m_glyphFlags & PartFlag::kEmpDotsMode);
    EXPECT_EQ(Chars(u"だ"), RenderStatus::kAccepted);

    EXPECT_EQ(LineControlCodes(), (std::vector<DWORD>{KVF_TAG_EMP_DOTS_BEGIN, KVF_TAG_EMP_DOTS_END}))
        << "one control per change";
    const std::vector<CRenderParts*> parts = LineParts();
    ASSERT_EQ(parts.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CRenderKoma* koma = AsKoma(parts[i]);
        ASSERT_NE(koma, nullptr);
        EXPECT_EQ(koma->m_komaKind, KomaKind::kRuby);
        // A dotted character reports the same kind as a ruby koma, so the kind alone does not tell
        // the two apart. The cast relies on no ruby tag having been sent in this test.
        auto* dots = static_cast<CRenderKomaEmpDotChar*>(koma);
        ASSERT_EQ(dots->m_rubyItems.GetCount(), 1);
        EXPECT_EQ(AsGlyph(dots->m_rubyItems.GetHead())->m_code, 0xFE45);
        EXPECT_EQ(koma->m_children.GetCount(), 1);
    }
    EXPECT_EQ(Codes(AsKoma(parts[0])), u"強");
    EXPECT_EQ(Codes(AsKoma(parts[1])), u"調");
    // Two levels are unpacked here: the dot koma's single child is the gaiji koma, and the glyph
    // sits inside that one. Codes on the outer koma would return an empty text.
    CRenderKoma* wrapped = AsKoma(AsParts(AsKoma(parts[2])->m_children.GetHead()));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->m_komaKind, KomaKind::kGaiji);
    EXPECT_EQ(Codes(wrapped), u"\uE000");
    EXPECT_EQ(AsGlyph(parts[3])->m_code, u'だ') << "bare again after the mode ends";
}

// Sends the same ruby begin before, inside and after the group. Outside the group it returns 0 and
// changes nothing; inside, with m_rubyPart at 1, it opens the koma that collects the base and the
// reading.
TEST_F(TagsKomaTest, RubyPartsMakeTheirControlsOnlyAfterTheRubyTag)
{
    MakeBox(kVertical);
    EXPECT_EQ(Tag(KVF_TAG_RUBY_BEGIN), 0u) << "ignored before 0xF5A9";
    EXPECT_TRUE(Line().empty());
    EXPECT_EQ(box->m_openKoma, nullptr);

    EXPECT_EQ(Tag(KVF_TAG_RUBY_GROUP_BEGIN), RenderStatus::kAccepted);
    EXPECT_EQ(screen->m_rubyPart, 1);
    EXPECT_EQ(Tag(KVF_TAG_RUBY_BEGIN), RenderStatus::kAccepted);
    ASSERT_NE(box->m_openKoma, nullptr);
    EXPECT_EQ(box->m_openKoma->m_komaKind, KomaKind::kRuby);
    Tag(KVF_TAG_RUBY_BASE);
    Chars(u"漢字");
    Tag(KVF_TAG_RUBY_TEXT);
    Chars(u"かんじ");
    Tag(KVF_TAG_RUBY_END);
    EXPECT_EQ(box->m_openKoma, nullptr);
    EXPECT_EQ(Tag(KVF_TAG_RUBY_GROUP_END), RenderStatus::kAccepted);
    EXPECT_EQ(screen->m_rubyPart, 0);
    EXPECT_EQ(Tag(KVF_TAG_RUBY_BEGIN), 0u) << "ignored again after the end";

    const std::vector<CRenderParts*> parts = LineParts();
    ASSERT_EQ(parts.size(), 1u);
    auto* ruby = static_cast<CRenderKomaRuby*>(AsKoma(parts[0]));
    ASSERT_NE(ruby, nullptr);
    EXPECT_EQ(Codes(ruby), u"漢字");
    // The base went to the koma's children and the reading to m_rubyItems, so かんじ counts three
    // here although the line holds a single part.
    EXPECT_EQ(ruby->m_rubyItems.GetCount(), 3);
    // Of all the ruby tags sent, the group end alone leaves a control in the line. The ignored
    // begins left none either.
    EXPECT_EQ(LineControlCodes(), (std::vector<DWORD>{KVF_TAG_RUBY_GROUP_END}));
}

// Runs the begin once in a horizontal box, where it is accepted without effect, and once in a
// vertical one, where it opens a koma and switches the font until the matching end.
TEST_F(TagsKomaTest, YokomojiOnlyInVerticalTextAndOnlyItsOwnEnd)
{
    MakeBox(kHorizontal);
    EXPECT_EQ(Tag(KVF_TAG_YOKOMOJI_BEGIN), RenderStatus::kAccepted);
    EXPECT_EQ(box->m_openKoma, nullptr) << "nothing in horizontal writing";
    EXPECT_EQ(screen->m_glyphFlags, 0u);

    MakeBox(kVertical);
    // The context's font is made vertical first; otherwise the check that the yokomoji selects a
    // font without this flag would pass even if nothing had changed.
    dc.font.flags = SRenderFont::kVertical;
    EXPECT_EQ(Tag(KVF_TAG_YOKOMOJI_BEGIN), RenderStatus::kAccepted);
    ASSERT_NE(box->m_openKoma, nullptr);
    EXPECT_EQ(box->m_openKoma->m_komaKind, KomaKind::kYokomoji);
    EXPECT_EQ(dc.GetCurrentFont()->flags & SRenderFont::kVertical, 0) << "horizontal glyphs";
    EXPECT_TRUE(screen->m_glyphFlags & PartFlag::kYokomoji);
    Chars(u"12");
    EXPECT_EQ(Tag(KVF_TAG_GAIJI_END), RenderStatus::kAccepted) << "a gaiji end does not close a yokomoji";
    EXPECT_NE(box->m_openKoma, nullptr);
    EXPECT_EQ(Tag(KVF_TAG_YOKOMOJI_END), RenderStatus::kAccepted);
    EXPECT_EQ(box->m_openKoma, nullptr);
    // Compares addresses, not contents: the very font object that was current before the begin has
    // to be selected again.
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font) << "the font before is selected again";
    EXPECT_FALSE(screen->m_glyphFlags & PartFlag::kYokomoji);
    // With no koma open this end returns 0, while the begin that did nothing in horizontal writing
    // returned kAccepted. The two quiet outcomes have different statuses.
    EXPECT_EQ(Tag(KVF_TAG_YOKOMOJI_END), 0u) << "no open koma";

    const std::vector<CRenderParts*> parts = LineParts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(Codes(AsKoma(parts[0])), u"12");
    EXPECT_TRUE(AsParts(AsKoma(parts[0])->m_children.GetHead())->m_partFlags & PartFlag::kYokomoji)
        << "the glyphs' flag";
}

TEST_F(TagsKomaTest, KomaHandlersNeedATextBox)
{
    // Without any insertion block below the panel the panel itself receives; a block that is
    // not a text box makes the koma handlers do nothing.
    auto* canvas = new CRenderCanvas();
    panel->CRenderContainer::AddItem(canvas);
    panel->SetInsertionBlock(canvas, true);
    const char16_t face[] = u"Gaiji";
    KVFGaijiRecord gaiji{50, 0xE000, 10, 0, face, u""};
    struct Case {
        WORD code;
        uintptr_t extra;
    };
    // Begins and ends alike are sent with the canvas as target. The handlers still answer
    // kAccepted, so the child count afterwards is what shows that nothing was made.
    const Case cases[] = {{KVF_TAG_YOKOMOJI_BEGIN, 0},
                          {KVF_TAG_YOKOMOJI_END, 0},
                          {KVF_TAG_GAIJI_BEGIN, reinterpret_cast<uintptr_t>(&gaiji)},
                          {KVF_TAG_GAIJI_END, 0},
                          {KVF_TAG_AUTO_SPACING_BEGIN, 3},
                          {KVF_TAG_AUTO_SPACING_END, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(Tag(c.code, c.extra), RenderStatus::kAccepted);
    }
    EXPECT_EQ(canvas->m_children.GetCount(), 0);

    // With dots on, a glyph would need a koma around it, which takes a text box. The character is
    // accepted and discarded, and m_lastItem stays null because no item was placed.
    screen->m_glyphFlags |= PartFlag::kEmpDotsMode;
    EXPECT_EQ(Chars(u"字"), RenderStatus::kAccepted) << "the glyph is dropped, not kept";
    EXPECT_EQ(screen->m_lastItem, nullptr);
}

// Opens and closes two komas one after the other, so that each ends up as a separate part of the
// line in the order in which they were closed.
TEST_F(TagsKomaTest, AutoSpacingAndBoxKomasCloseWithTheirOwnEnds)
{
    MakeBox(kVertical);
    EXPECT_EQ(Tag(KVF_TAG_AUTO_SPACING_BEGIN, 3), RenderStatus::kAccepted);
    ASSERT_NE(box->m_openKoma, nullptr);
    EXPECT_EQ(box->m_openKoma->m_komaKind, KomaKind::kAutoSpacing);
    Chars(u"山田");
    EXPECT_EQ(Tag(KVF_TAG_AUTO_SPACING_END), RenderStatus::kAccepted);
    EXPECT_EQ(Tag(KVF_TAG_BOX_KOMA_BEGIN, 0x30), RenderStatus::kAccepted);
    ASSERT_NE(box->m_openKoma, nullptr);
    EXPECT_EQ(box->m_openKoma->m_komaKind, KomaKind::kBox);
    EXPECT_EQ(static_cast<CRenderKomaBox*>(box->m_openKoma)->m_frameStyle, 0x30) << "the parameter is the style";
    Chars(u"秘");
    Tag(KVF_TAG_BOX_KOMA_END);
    // Unlike the yokomoji end, which returns 0 when no koma is open, this end answers kAccepted.
    EXPECT_EQ(Tag(KVF_TAG_AUTO_SPACING_END), RenderStatus::kAccepted) << "nothing open";

    const std::vector<CRenderParts*> parts = LineParts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(AsKoma(parts[0])->m_komaKind, KomaKind::kAutoSpacing);
    EXPECT_EQ(Codes(AsKoma(parts[0])), u"山田");
    EXPECT_EQ(AsKoma(parts[1])->m_komaKind, KomaKind::kBox);
}

// The repeat mode follows the state of the element: one flagged as new gives mode 1, one flagged
// as pending gives mode 2.
TEST_F(TagsKomaTest, AFillRepeatGlyphIsMeasuredAndMarked)
{
    MakeBox(kHorizontal);
    struct Case {
        WORD flags;
        int32_t mode;
    };
    for (const Case& c : {Case{RENDER_ELEMENT_NEW, 1}, Case{RENDER_ELEMENT_PENDING, 2}}) {
        // The character to repeat travels in extra, since the code field is taken by the tag
        // itself.
        SRenderElement& e = elements.Make(RENDER_ELEMENT_TAG, KVF_TAG_FILL_REPEAT, u'…');
        e.flags = c.flags;
        screen->DispatchTag(&e);
        // Both passes add to the same line, so the glyph just made is the last part.
        auto* g = AsGlyph(LineParts().back());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->m_code, u'…');
        EXPECT_EQ(g->m_repeatMode, c.mode);
        EXPECT_EQ(g->m_sourceElement, e.node);
    }
}

// Follows a plot from its tag to its end: a new block is pushed above the open one, a koma opens
// in the text box, and the end element pops the block and places the koma in the line. The last
// part closes again with a block on top, and then with nothing open.
TEST_F(TagsKomaTest, APlotOpensASyntheticBlockThatItsEndFrees)
{
    MakeBox(kVertical);
    // The open block: a frame colour and a background of its own, and a loaded stream.
    CKVFBlock open(20);
    open.m_frameColor = 0x00FF0000;
    // Both attributes are marked as set on the open block, so the checks below can tell the one
    // the plot's block takes over, the frame colour, from the one it does not, the background.
    open.m_setBits |= KVF_BLOCKATR_FRAME_COLOR | KVF_BLOCKATR_BACKGROUND;
    const BYTE background[6] = {1, 2, 3, 4, 5, 6};
    open.m_pBackground = static_cast<KVFBackgroundRecord*>(KVFCopyParameter(background, 6));
    open.m_streamFlags = 0x100;
    open.m_decodedLength = 8;
    open.m_pData = static_cast<BYTE*>(KVFCopyParameter(background, 6));
    ASSERT_EQ(screen->PushNesting(KVF_TYPE_BLOCK, &open, 20, nullptr, nullptr, false), 1);

    screen->m_glyphFlags = PartFlag::kEmpLineStart | PartFlag::kInEmpLine;
    RecordStore<KVFPlotRecord> record = PlotRecord(3, 2, 41, CRenderKomaPlot::kAlignMiddle, u"図");
    SRenderElement& begin =
        elements.Make(RENDER_ELEMENT_TAG, KVF_TAG_PLOT, reinterpret_cast<uintptr_t>(record.Get()), 70);
    EXPECT_EQ(screen->DispatchTag(&begin), RenderStatus::kAccepted);

    SRenderNesting* top = screen->TopNesting();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->type, KVF_TAG_PLOT);
    // Two ids must not be mixed up: the nesting entry has the element's id, 70, while the block
    // made for the plot has the object id from the record, 41.
    EXPECT_EQ(top->id, 70u);
    auto* block = static_cast<CKVFBlock*>(top->object);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block, &open);
    EXPECT_EQ(block->m_type, KVF_TYPE_BLOCK);
    EXPECT_EQ(block->m_id, 41u);
    EXPECT_EQ(block->m_width, 3);
    EXPECT_EQ(block->m_height, 2);
    EXPECT_EQ(block->m_ruleCode, 0x22);
    EXPECT_EQ(block->m_frameColor, 0x00FF0000u) << "taken from the open block";
    EXPECT_EQ(block->m_pBackground, nullptr);
    EXPECT_EQ(block->m_streamFlags, 0x100);
    EXPECT_EQ(block->m_pData, nullptr) << "the data stays the open block's";

    ASSERT_NE(box->m_openKoma, nullptr);
    auto* plot = static_cast<CRenderKomaPlot*>(box->m_openKoma);
    EXPECT_EQ(plot->m_komaKind, KomaKind::kPlot);
    EXPECT_EQ(plot->m_alignment, CRenderKomaPlot::kAlignMiddle);
    // The record's sizes are in base units, so 3 by 2 becomes 480 by 320.
    EXPECT_EQ(plot->m_maxWidth, 3 * 160);
    EXPECT_EQ(plot->m_maxHeight, 2 * 160);
    EXPECT_EQ(plot->m_sourceElement, begin.node);
    // The koma takes the pending line-start flag just as a glyph would, which uses it up.
    // kInEmpLine stays pending, and kOpenPlot is added and stays until the plot is closed.
    EXPECT_EQ(plot->m_partFlags & (PartFlag::kEmpLineStart | PartFlag::kOpenPlot),
              PartFlag::kEmpLineStart | PartFlag::kOpenPlot);
    EXPECT_EQ(screen->m_glyphFlags, PartFlag::kInEmpLine | PartFlag::kOpenPlot);

    // The text that stands in for a picture that cannot be read is set beside the plot, which
    // takes nothing but a picture.
    EXPECT_EQ(Chars(u"図"), RenderStatus::kAccepted);
    // The open koma is not yet part of the line, so the glyph is the only part there. The plot
    // joins after it when it is closed.
    EXPECT_EQ(box->m_openKoma, plot);
    ASSERT_EQ(LineParts().size(), 1u);
    EXPECT_EQ(AsGlyph(LineParts()[0])->m_code, u'図');

    // The same end element is used for all three closes; the outcome depends on what is on top of
    // the nesting, not on the element.
    SRenderElement& end = elements.Make(RENDER_ELEMENT_END, KVF_TAG_PLOT, 0, KVF_TAG_PLOT);
    EXPECT_EQ(screen->CloseInlineObject(&end), RenderStatus::kAccepted);
    EXPECT_EQ(screen->TopNesting()->object, &open) << "the plot's entry is gone";
    EXPECT_EQ(box->m_openKoma, nullptr);
    EXPECT_FALSE(screen->m_glyphFlags & PartFlag::kOpenPlot);
    ASSERT_EQ(LineParts().size(), 2u);
    EXPECT_EQ(LineParts()[1], plot);
    EXPECT_EQ(screen->m_lastItem, plot);

    EXPECT_EQ(screen->CloseInlineObject(&end), RenderStatus::kAccepted) << "a block is no plot: left open";
    EXPECT_EQ(screen->TopNesting()->object, &open);
    // The open block is a local of this test, so its entry has to leave the nesting before the
    // function returns; TearDown destroys the screen after that.
    screen->PopNesting();
    EXPECT_EQ(screen->CloseInlineObject(&end), RenderError::kBadObject) << "nothing open";
    // A plot needs an open object beneath it. Without one the tag fails before a koma is opened.
    EXPECT_EQ(Tag(KVF_TAG_PLOT, reinterpret_cast<uintptr_t>(record.Get())), RenderError::kBadObject);
    EXPECT_EQ(box->m_openKoma, nullptr);
}

// A plot text gives a single size, which limits the koma along the line; across the line it may
// fill the box's content. The loop swaps the direction to show that width and height change roles.
TEST_F(TagsKomaTest, APlotTextIsAsLongAsItsSizeAlongTheLine)
{
    for (WORD direction : {kVertical, kHorizontal}) {
        SCOPED_TRACE(direction);
        MakeBox(direction, 30000);
        // The entry has no block object, so the synthetic block is made here with nothing to take
        // over from an open one.
        ASSERT_EQ(screen->PushNesting(KVF_TYPE_BLOCK, nullptr, 20, nullptr, nullptr, false), 1);
        // The parameter is 8 packed little-endian bytes: the size in 2, the object id in 4 and the
        // alignment in 2.
        Bytes parameter;
        AppendLE16(parameter, 4);
        AppendLE32(parameter, 42);
        AppendLE16(parameter, CRenderKomaPlot::kAlignTop);
        EXPECT_EQ(Tag(KVF_TAG_PLOT_TEXT, reinterpret_cast<uintptr_t>(parameter.data())), RenderStatus::kAccepted);
        auto* block = static_cast<CKVFBlock*>(screen->TopNesting()->object);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(screen->TopNesting()->type, KVF_TAG_PLOT_TEXT);
        EXPECT_EQ(block->m_width, 4);
        EXPECT_EQ(block->m_height, 4);
        EXPECT_EQ(block->m_directionCode, direction);
        EXPECT_EQ(block->m_ruleCode, direction == kVertical ? 0x21 : 0x12);
        auto* koma = static_cast<CRenderKomaPlotText*>(box->m_openKoma);
        ASSERT_NE(koma, nullptr);
        EXPECT_EQ(koma->m_textFlag, 1);
        EXPECT_EQ(koma->m_alignment, CRenderKomaPlot::kAlignTop);
        // The size of 4 becomes 640 along the line, which is the height in vertical writing and
        // the width in horizontal writing. The other extent is the 50000 that MakeBox gives the
        // content.
        EXPECT_EQ(direction == kVertical ? koma->m_maxHeight : koma->m_maxWidth, 4 * 160) << "along the line";
        EXPECT_EQ(direction == kVertical ? koma->m_maxWidth : koma->m_maxHeight, 50000) << "across: the content";
        // Left open: the screen that is given up frees the synthetic block with its entry.
        screen->ClearNesting();
        // The koma never reached a line because its end was not sent, so it is dropped here before
        // the next pass makes another box.
        box->DeleteOpenKomas();
    }
}

TEST_F(TagsKomaTest, AnUnclosedPlotIsFreedWithItsScreen)
{
    MakeBox(kVertical);
    ASSERT_EQ(screen->PushNesting(KVF_TYPE_BLOCK, nullptr, 20, nullptr, nullptr, false), 1);
    // An empty text gives a length of 0, with just the terminator behind the fixed part.
    RecordStore<KVFPlotRecord> record = PlotRecord(1, 1, 41, 0, u"");
    EXPECT_EQ(Tag(KVF_TAG_PLOT, reinterpret_cast<uintptr_t>(record.Get())), RenderStatus::kAccepted);
    ASSERT_EQ(screen->TopNesting()->type, KVF_TAG_PLOT);
    // The sanitizers report the block if the screen leaves it behind.
    screen.reset();
}

// Three glyphs inside one range are forced onto two lines. The range must still be one button that
// lists all three parts, with the start and end flags on the outer two.
TEST_F(TagsKomaTest, AButtonRangeOverALineWrapListsOneButton)
{
    // Shorter than three glyphs of 1000 units, so あいう cannot stay on one line.
    MakeBox(kVertical, 2500);
    EXPECT_EQ(Tag(KVF_TAG_BUTTON_END), RenderStatus::kAccepted) << "an end without a begin is ignored";
    EXPECT_TRUE(Line().empty());

    EXPECT_EQ(Tag(KVF_TAG_BUTTON_BEGIN, 77), RenderStatus::kAccepted);
    // Taken while the range is open, since the screen forgets it at the end tag. The same pointer
    // is later expected in the panel's list and in the end control.
    CRenderButtonInfo* info = screen->GetOpenTextButton();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_objectId, 77u);
    EXPECT_EQ(info->m_direction, kVertical);
    Chars(u"あいう");
    EXPECT_EQ(box->m_children.GetCount() > 0, true) << "a line was committed inside the range";
    EXPECT_EQ(Tag(KVF_TAG_BUTTON_END), RenderStatus::kAccepted);
    EXPECT_EQ(screen->GetOpenTextButton(), nullptr);

    ASSERT_EQ(panel->m_buttons.GetCount(), 1);
    EXPECT_EQ(panel->m_buttons.GetHead(), info);
    ASSERT_EQ(info->m_parts.GetCount(), 3);
    EXPECT_TRUE(info->GetFirstPart()->m_partFlags & PartFlag::kButtonStart);
    EXPECT_TRUE(info->GetLastPart()->m_partFlags & PartFlag::kButtonEnd);
    EXPECT_EQ(AsGlyph(info->GetFirstPart())->m_code, u'あ');
    EXPECT_EQ(AsGlyph(info->GetLastPart())->m_code, u'う');
    std::vector<CRenderCtrlEndButton*> ends;
    // Line() shows the line still being built, which is where the end control lands, after the
    // last glyph. The committed line is not searched.
    for (CRenderItem* item : Line())
        if (CRenderControl* c = AsControl(item); c && c->m_code == KVF_TAG_BUTTON_END)
            ends.push_back(static_cast<CRenderCtrlEndButton*>(c));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->m_button, info);
}

// A range is discarded when its end arrives before any glyph. The begin control is already in the
// line by then and stays there, so its pointer to the range has to be cleared.
TEST_F(TagsKomaTest, AButtonRangeWithoutGlyphsMakesNoButton)
{
    MakeBox(kVertical);
    EXPECT_EQ(Tag(KVF_TAG_BUTTON_BEGIN, 77), RenderStatus::kAccepted);
    std::vector<CRenderItem*> line = Line();
    ASSERT_EQ(line.size(), 1u);
    auto* begin = static_cast<CRenderCtrlBeginButton*>(AsControl(line[0]));
    ASSERT_NE(begin->m_button, nullptr);
    EXPECT_EQ(Tag(KVF_TAG_BUTTON_END), 0u);
    EXPECT_EQ(panel->m_buttons.GetCount(), 0);
    EXPECT_EQ(screen->GetOpenTextButton(), nullptr);
    EXPECT_EQ(begin->m_button, nullptr) << "the begin no longer points at the dropped range";
    // Drawing the leftover begin control must cope with the null button.
    EXPECT_EQ(begin->Draw(0), 0u);
}

// An end that lands where no text box keeps it (a block deletes controls it has no use for)
// leaves the range with its begin control, which frees it.
TEST_F(TagsKomaTest, AButtonEndThatNothingKeepsLeavesTheRangeWithItsBegin)
{
    MakeBox(kVertical);
    Tag(KVF_TAG_BUTTON_BEGIN, 77);
    Chars(u"あ");
    // Read before the insertion block changes, to compare with what the begin control still holds
    // afterwards.
    CRenderButtonInfo* info = screen->GetOpenTextButton();
    ASSERT_NE(info, nullptr);
    auto* plain = new CRenderBlock(BlockKind::kPlain);
    panel->CRenderContainer::AddItem(plain);
    panel->SetInsertionBlock(plain, true);
    // The range has a glyph this time, yet the end returns 0 and no button is listed, because the
    // plain block did not keep the end control.
    EXPECT_EQ(Tag(KVF_TAG_BUTTON_END), 0u);
    EXPECT_EQ(screen->GetOpenTextButton(), nullptr);
    EXPECT_EQ(panel->m_buttons.GetCount(), 0);
    // The helper still reads the text box, since redirecting the panel to the plain block does not
    // change the fixture's box pointer.
    auto* begin = static_cast<CRenderCtrlBeginButton*>(AsControl(Line().front()));
    EXPECT_EQ(begin->m_button, info) << "kept by the begin";
}

// The waits of the panel itself, and of a canvas that keeps every timed control it is given.
TEST_F(TagsKomaTest, WaitsAreDroppedOnAPageReadBeforeExceptOnACanvas)
{
    // A local object lent to the screen; the pointer is set back to null at the end of the test,
    // before the screen is destroyed in TearDown.
    CRenderScreenAttr pageAttr;
    screen->m_attr = &pageAttr;
    auto* canvas = new CRenderCanvas();
    canvas->m_mode = 0;
    panel->CRenderContainer::AddItem(canvas);
    struct Case {
        const char* name;
        SHORT options;
        int pageState;
        bool onCanvas;
        bool made;
        int32_t persistent;
    };
    // In these rows, option 2 drops the wait on the panel when the page state is 0 and keeps it
    // when the state is 1. Option 3 keeps it even at state 0 and marks it persistent; option 0
    // keeps it unmarked.
    const Case cases[] = {
        {"first reading only, read before", 2, 0, false, false, 0},
        {"first reading only, on a canvas", 2, 0, true, true, 0},
        {"first reading only, not read", 2, 1, false, true, 0},
        {"persistent", 3, 0, false, true, 1},
        {"no options", 0, 0, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pageAttr.m_showOrderOptions = c.options;
        controller.pageState = c.pageState;
        // The cast gives both branches of the conditional a common type, as a canvas pointer and a
        // panel pointer do not convert to each other.
        CRenderBlock* target = c.onCanvas ? static_cast<CRenderBlock*>(canvas) : panel;
        // Null clears the insertion block, so the panel itself receives the wait.
        panel->SetInsertionBlock(c.onCanvas ? canvas : nullptr, true);
        // The rows share the panel and the canvas, whose children add up from row to row, so the
        // change is measured and not the total.
        const int before = target->m_children.GetCount();
        // The panel answers 0 for a control it keeps; a dropped wait, or one a canvas keeps, 0x800000.
        const DWORD expected = c.made && !c.onCanvas ? RenderStatus::kDone : RenderStatus::kAccepted;
        EXPECT_EQ(Tag(KVF_TAG_WAIT, 25), expected);
        ASSERT_EQ(target->m_children.GetCount(), before + (c.made ? 1 : 0));
        if (c.made) {
            auto* wait = static_cast<CRenderCtrlWait*>(AsControl(target->m_children.GetTail()));
            ASSERT_NE(wait, nullptr);
            EXPECT_EQ(wait->m_code, 0xF5D4u);
            EXPECT_EQ(wait->m_waitTime, 25);
            EXPECT_EQ(wait->m_active, 1);
            EXPECT_EQ(wait->m_persistent, c.persistent);
        }
    }
    // The last row left the insertion block null, so this control goes to the panel as well and is
    // answered with kDone.
    EXPECT_EQ(Tag(KVF_TAG_SOUND_STOP), RenderStatus::kDone);
    EXPECT_EQ(AsControl(panel->m_children.GetTail())->m_code, 0xF5D6u);
    screen->m_attr = nullptr;
}

// Leaves a yokomoji and an auto-spacing koma open and then ends the line with parameter 1. A
// single tag has to give up both komas and bring back the font that the yokomoji replaced.
TEST_F(TagsKomaTest, ALineEndWithItsParameterDropsTheOpenKomas)
{
    MakeBox(kVertical);
    Tag(KVF_TAG_YOKOMOJI_BEGIN);
    Tag(KVF_TAG_AUTO_SPACING_BEGIN, 2);
    Chars(u"12");
    ASSERT_NE(box->m_openKoma, nullptr);
    SRenderElement& end = elements.Make(RENDER_ELEMENT_TAG, KVF_TAG_LINE_END, 1);
    screen->DispatchTag(&end);
    EXPECT_EQ(box->m_openKoma, nullptr);
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font) << "the yokomoji's font went with it";
    EXPECT_EQ(Tag(KVF_TAG_INERT_VALUE, 5), RenderStatus::kAccepted);
}

// ---- with a book: sounds, gaiji fallbacks and alternative texts

namespace {

// The ids have to differ from one another within the test book. Id 999, used by the tests below,
// is deliberately given to no object.
constexpr DWORD kParagraphId = 30;
constexpr DWORD kSoundId = 31;
constexpr DWORD kSoundDataId = 32;
constexpr DWORD kTextId = 33;
constexpr char16_t kGaijiFace[] = u"Test Gaiji";

// Adds a readable book to the koma fixture. A test writes its objects into the book, then calls
// Open, then makes its box; the paginator reaches the screen in Open.
class TagsKomaBookTest : public TagsKomaTest {
protected:
    void Open()
    {
        reader = book.Open();
        SetBookReader(reader.get());
        paginator.Init(reader.get(), &manager);
        screen->m_paginator = &paginator;
    }
    void TearDown() override
    {
        // The tests that build no element list leave head null, and this call runs for them too.
        CRenderPaginator::FreeElements(&head);
        TagsKomaTest::TearDown();
    }

    // The element list of the text object, fed to the screen as the pagination loop would:
    // tags and characters, the object's begin and end left out.
    void Feed(DWORD textId)
    {
        SRenderElementNode* tail = nullptr;
        // The first node carries no element; the list is built behind it. That is why the loop
        // below, and the search in the last test, check for a null element.
        head = new SRenderElementNode;
        tail = head;
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // to its own checks.
        ASSERT_EQ(paginator.BuildElementList(reader.get(), textId, &tail, 0), 1);
        // The next pointer is read after the element was handled, so nodes a handler inserts
        // behind the current one are visited too.
        for (SRenderElementNode* node = head; node; node = node->next) {
            SRenderElement* e = node->element;
            if (!e || !(e->flags & RENDER_ELEMENT_PENDING))
                continue;
            // The handlers record this node as the source of the items they make, so it has to be
            // set before the element is dispatched. Unlike Chars, the loop does not feed a
            // sent-back character again, so the text must fit on one line.
            e->node = node;
            if (e->kind == RENDER_ELEMENT_TAG)
                screen->DispatchTag(e);
            else if (e->kind == RENDER_ELEMENT_CHARACTER)
                screen->ProcessCharacter(e);
        }
    }

    // Declared before the reader and the paginator, so the book is destroyed after both of them.
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFBmpMemManager manager{nullptr};
    CRenderPaginator paginator;
    SRenderElementNode* head = nullptr;
};

} // namespace

// The paragraph attribute names a sound data object, and the begin tag turns that into an armed
// sound control. Id 0 and an unknown id come first, to show that neither leaves a control in the
// line.
TEST_F(TagsKomaBookTest, ParagraphSoundsArmFromTheirAttributeAndEndWithTheParagraph)
{
    ObjectWriter paragraph(kParagraphId, KVF_TYPE_PARAGRAPH_ATR);
    paragraph.Tag(KVF_TAG_PARAGRAPH_SOUND_DATA, kSoundDataId);
    ObjectWriter data(kSoundDataId, KVF_TYPE_SOUND_DATA);
    data.Stream(Bytes(16, 1));
    book.Add(paragraph).Add(data);
    Open();
    MakeBox(kVertical);
    ASSERT_EQ(screen->PushNesting(KVF_TYPE_BLOCK, nullptr, 20, nullptr, nullptr, false), 1);

    EXPECT_EQ(Tag(KVF_TAG_PARAGRAPH_BEGIN, 0), RenderStatus::kAccepted) << "id 0 is skipped";
    EXPECT_TRUE(Line().empty());
    EXPECT_EQ(Tag(KVF_TAG_PARAGRAPH_BEGIN, 999), RenderError::kObjectNotFound);
    EXPECT_EQ(Tag(KVF_TAG_PARAGRAPH_BEGIN, kParagraphId), RenderStatus::kAccepted);
    // Fetched before the end tag, after which the screen no longer reports a paragraph sound.
    CRenderCtrlSound* sound = screen->GetParagraphSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->m_code, 0xF5A1u);
    EXPECT_EQ(sound->m_mode, CRenderCtrlSound::kParagraphSound);
    EXPECT_EQ(sound->m_repeatCount, 1);
    EXPECT_EQ(sound->m_streamId, kSoundDataId);
    EXPECT_EQ(sound->m_active, 1) << "armed by its sound stream";
    Chars(u"音");
    EXPECT_EQ(Tag(KVF_TAG_PARAGRAPH_END), RenderStatus::kAccepted);
    EXPECT_EQ(screen->GetParagraphSound(), nullptr);
    EXPECT_EQ(LineControlCodes(), (std::vector<DWORD>{KVF_TAG_PARAGRAPH_BEGIN, KVF_TAG_PARAGRAPH_END}));
}

// The record holds a position and an object id. The position takes effect even when the object
// turns out to be no sound, and then nothing is placed.
TEST_F(TagsKomaBookTest, ASoundTagMovesThePositionAndPlacesOnlySounds)
{
    ObjectWriter sound(kSoundId, KVF_TYPE_SOUND);
    sound.Tag(KVF_TAG_DATA_OBJECT, kSoundDataId);
    ObjectWriter data(kSoundDataId, KVF_TYPE_SOUND_DATA);
    data.Stream(Bytes(16, 1));
    ObjectWriter text(kTextId, KVF_TYPE_TEXT);
    text.Stream(TagWriter().Chars(u"x").bytes());
    book.Add(sound).Add(data).Add(text);
    Open();
    auto* canvas = new CRenderCanvas();
    panel->CRenderContainer::AddItem(canvas);
    panel->SetInsertionBlock(canvas, true);
    canvas->m_attr.direction = kHorizontal;

    // Packs 8 bytes: x, y and the id, low byte first. The casts to WORD keep the bit pattern of a
    // negative coordinate.
    auto record = [](SHORT x, SHORT y, DWORD id) {
        Bytes bytes;
        AppendLE16(bytes, static_cast<WORD>(x));
        AppendLE16(bytes, static_cast<WORD>(y));
        AppendLE32(bytes, id);
        return bytes;
    };
    Bytes notSound = record(10, 20, kTextId);
    EXPECT_EQ(Tag(KVF_TAG_PUT_POSITION, reinterpret_cast<uintptr_t>(notSound.data())), 0u);
    EXPECT_EQ(canvas->m_children.GetCount(), 0);
    const LONG movedX = canvas->m_xOffset, movedY = canvas->m_yOffset;
    // Positions are scaled by 7200, so 10 and 20 become offsets of 72000 and 144000.
    EXPECT_EQ(movedX, 10 * 7200);
    EXPECT_EQ(movedY, 20 * 7200);

    Bytes real = record(1, 2, kSoundId);
    Tag(KVF_TAG_PUT_POSITION, reinterpret_cast<uintptr_t>(real.data()));
    ASSERT_EQ(canvas->m_children.GetCount(), 1);
    auto* put = static_cast<CRenderCtrlSound*>(AsControl(canvas->m_children.GetHead()));
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->m_code, 0xF5A1u) << "the paragraph-sound code";
    EXPECT_EQ(put->m_mode, CRenderCtrlSound::kSoundObject);
    // The tag named the sound object, 31; the control holds the id of the data object that it
    // refers to, 32.
    EXPECT_EQ(put->m_streamId, kSoundDataId);
    EXPECT_EQ(Tag(KVF_TAG_PUT_POSITION, 0), RenderError::kBadObject) << "no record";
}

// A gaiji whose glyph the element list found drawable opens a koma in its own face; one whose
// font is missing arrives as its fallback text, plain glyphs in the text's own face.
TEST_F(TagsKomaBookTest, AGaijiIsSetInItsFaceOrGivesWayToItsFallback)
{
    ObjectWriter text(kTextId, KVF_TYPE_TEXT);
    // The book's gaiji uses a font the test does not provide, so the element list carries the
    // characters of (a) in its place, followed by 字.
    text.Stream(TagWriter().Gaiji(999, kGaijiFace, 0xE000, u"(a)").Tag(KVF_TAG_GAIJI_END).Chars(u"字").bytes());
    book.Add(text);
    Open();
    MakeBox(kVertical);
    // The length is again in bytes without the terminator: ten characters make 22 bytes with it,
    // so 20 are given.
    KVFGaijiRecord record{50, 0xE000, sizeof(kGaijiFace) - 2, 0, kGaijiFace, u""};
    SRenderElement& open =
        elements.Make(RENDER_ELEMENT_TAG, KVF_TAG_GAIJI_BEGIN, reinterpret_cast<uintptr_t>(&record), 12);
    EXPECT_EQ(screen->DispatchTag(&open), RenderStatus::kAccepted);
    Chars(u"\uE000");
    EXPECT_EQ(Tag(KVF_TAG_GAIJI_END), RenderStatus::kAccepted);
    Feed(kTextId);

    EXPECT_EQ(box->m_openKoma, nullptr);
    const std::vector<CRenderParts*> parts = LineParts();
    // One koma from the hand-made tag, then four plain glyphs from the book: the three of (a) and
    // 字.
    ASSERT_EQ(parts.size(), 5u);
    auto* gaiji = static_cast<CRenderKomaGaiji*>(AsKoma(parts[0]));
    ASSERT_NE(gaiji, nullptr);
    EXPECT_EQ(gaiji->m_komaKind, KomaKind::kGaiji);
    EXPECT_EQ(gaiji->m_sourceElement, open.node);
    EXPECT_EQ(gaiji->m_sourceId, 12u);
    EXPECT_EQ(Codes(gaiji), u"\uE000");
    EXPECT_EQ(std::u16string(gaiji->m_font.face), kGaijiFace);
    std::u16string fallback;
    for (size_t i = 1; i < parts.size(); ++i) {
        ASSERT_NE(AsGlyph(parts[i]), nullptr);
        fallback += AsGlyph(parts[i])->m_code;
    }
    EXPECT_EQ(fallback, u"(a)字");
    EXPECT_EQ(dc.GetCurrentFont(), &dc.font) << "the text's font is current again";
}

// Dispatches the alternative-text tag twice and then reads the element list, not the line: the
// handler inserts its characters as new elements behind the tag.
TEST_F(TagsKomaBookTest, AnAlternativeTextIsInsertedOnce)
{
    ObjectWriter text(kTextId, KVF_TYPE_TEXT);
    text.Stream(TagWriter().Chars(u"あ").MarkedTexts(u"", u"kan").Chars(u"い").bytes());
    book.Add(text);
    Open();
    MakeBox(kVertical);
    SRenderElementNode* tail = nullptr;
    head = new SRenderElementNode;
    tail = head;
    ASSERT_EQ(paginator.BuildElementList(reader.get(), kTextId, &tail, 0), 1);
    SRenderElementNode* tag = head;
    // Stops at the first matching tag or at the end of the list; the null check on the element
    // covers the empty head node.
    while (tag && !(tag->element && tag->element->IsTag(KVF_TAG_ALTERNATIVE_TEXT)))
        tag = tag->next;
    ASSERT_NE(tag, nullptr);
    tag->element->node = tag;
    EXPECT_EQ(screen->DispatchTag(tag->element), RenderStatus::kAccepted);
    // Clearing extra and the pending flag is what marks the text as inserted, so the second
    // dispatch finds nothing to do.
    EXPECT_EQ(tag->element->extra, 0u);
    EXPECT_FALSE(tag->element->flags & RENDER_ELEMENT_PENDING);
    EXPECT_EQ(screen->DispatchTag(tag->element), RenderStatus::kAccepted) << "a second time does nothing";
    std::u16string after;
    for (SRenderElementNode* node = tag->next; node && node->element->kind == RENDER_ELEMENT_CHARACTER;
         node = node->next)
        after += node->element->code;
    // The new characters stand between the tag and the い that followed it. A second insertion
    // would show up here as kankanい.
    EXPECT_EQ(after, u"kanい");
}
