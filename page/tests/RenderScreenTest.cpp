// The screen: its shared panels and their references, the sides, the open-object stack, ending
// and emptiness, carried state, show order, reading positions at every level, hits, buttons and
// drawing; and the paginator's screens.
#include "page/RenderScreen.h"
#include "bookfile/KVFTagCodes.h"
#include "page/RenderPaginator.h"
#include "page/RenderScreenAttr.h"

#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFLocation.h"
#include "bookfile/KVFPage.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderElement.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderImage.h"
#include "render/RenderImageBox.h"
#include "render/RenderTextAttr.h"
#include "render/RenderTextBox.h"
#include "render/tests/ElementText.h"
#include "render/tests/ManagerFixture.h"
#include "render/tests/PictureFixtures.h"
#include "render/tests/PixelPageFixture.h"
#include "render/tests/RecordingDrawContext.h"
#include "render/tests/RenderTreeFixtures.h"

#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr LONG U = CRenderScreenAttr::kUnit;
constexpr DWORD kPage = 10;

// A header or footer panel that notes when it goes, and which screen it answered to then.
class NotingPanel : public CRenderHeaderFooter {
public:
    NotingPanel(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~NotingPanel() override
    {
        m_log.push_back(m_name);
        m_screenAtDeath = GetScreen();
        if (m_seen)
            *m_seen = m_screenAtDeath;
    }

    std::vector<std::string>& m_log;
    std::string m_name;
    CRenderScreenBase* m_screenAtDeath = nullptr;
    CRenderScreenBase** m_seen = nullptr;
};

class NotingAttr : public CRenderScreenAttr {
public:
    explicit NotingAttr(std::vector<std::string>* log = nullptr) : m_log(log) {}
    ~NotingAttr() override
    {
        if (m_log)
            m_log->push_back("attr");
    }
    std::vector<std::string>* m_log;
};

// A plain block with an object id, nesting children without any layout.
CRenderBlock* Block(DWORD id, RECT rect, WORD kind = BlockKind::kPlain)
{
    auto* block = new CRenderBlock(kind);
    block->m_sourceId = id;
    block->m_layoutRect = block->m_hitRect = rect;
    return block;
}

void Nest(CRenderContainer* parent, CRenderItem* child) { parent->CRenderContainer::AddItem(child); }

class ScreenTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetReaderController(&controller);
        attr = new NotingAttr;
        attr->AddRef(); // the test's own reference
    }
    void TearDown() override
    {
        screens.clear();
        attr->Release();
        RenderStateTest::TearDown();
    }

    CRenderScreen* NewScreen(int32_t side, RECT rect = {0, 0, 600 * U, 800 * U})
    {
        auto screen = std::make_unique<CRenderScreen>();
        screen->SetLayoutRect(rect);
        screen->m_pageId = kPage;
        EXPECT_EQ(screen->BeginPage(side, attr), 1);
        screens.push_back(std::move(screen));
        return screens.back().get();
    }

    TestController controller;
    NotingAttr* attr = nullptr;
    std::vector<std::unique_ptr<CRenderScreen>> screens;
};

} // namespace

// ---- panels and sides ---------------------------------------------------------------------------

// Two screens of a page share the page's four panels: each holds a reference, draws the panels of
// its side, and the last screen to go deletes them, odd header first, answering for them as their
// parent, before it lets go of the attributes.
TEST_F(ScreenTest, SharedPanelsAreCountedAndReleasedInOrder)
{
    std::vector<std::string> log;
    auto* localAttr = new NotingAttr(&log);
    auto* oddHeader = new NotingPanel(log, "odd header");
    auto* oddFooter = new NotingPanel(log, "odd footer");
    auto* evenHeader = new NotingPanel(log, "even header");
    auto* evenFooter = new NotingPanel(log, "even footer");
    CRenderScreenBase* seenByOddHeader = nullptr;
    oddHeader->m_seen = &seenByOddHeader;

    auto first = std::make_unique<CRenderScreen>();
    auto second = std::make_unique<CRenderScreen>();
    ASSERT_EQ(first->BeginPage(0, localAttr), 1);
    ASSERT_EQ(second->BeginPage(1, localAttr), 1);
    EXPECT_EQ(localAttr->m_refCount, 2);
    for (CRenderScreen* screen : {first.get(), second.get()}) {
        EXPECT_EQ(screen->AttachOddHeader(oddHeader), oddHeader);
        screen->AttachOddFooter(oddFooter);
        screen->AttachEvenHeader(evenHeader);
        screen->AttachEvenFooter(evenFooter);
        EXPECT_EQ(screen->AttachOddHeader(nullptr), nullptr);
        // Attaching a panel the screen holds already adds no second reference.
        screen->AttachOddHeader(oddHeader);
    }
    EXPECT_EQ(oddHeader->m_refCount, 2);
    EXPECT_EQ(evenFooter->m_refCount, 2);
    EXPECT_EQ(first->m_drawnHeader, evenHeader);
    EXPECT_EQ(first->m_drawnFooter, evenFooter);
    EXPECT_EQ(second->m_drawnHeader, oddHeader);
    EXPECT_EQ(second->m_drawnFooter, oddFooter);

    oddHeader->m_parent = first.get();
    first.reset();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(oddHeader->m_refCount, 1);
    EXPECT_EQ(oddHeader->m_parent, nullptr) << "a surviving panel keeps no link to a deleted screen";
    EXPECT_EQ(localAttr->m_refCount, 1);

    CRenderScreen* secondScreen = second.get();
    second.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"odd header", "odd footer", "even header", "even footer", "attr"}));
    EXPECT_EQ(seenByOddHeader, secondScreen);
}

// The contents panel takes the side's text rectangle, moved by the screen's origin; side 1 takes
// the odd rectangle, side 0 the even one, and the page's direction.
TEST_F(ScreenTest, EachSideTakesItsTextRectangle)
{
    attr->m_oddLeftMargin = 20 * U;
    attr->m_evenLeftMargin = 40 * U;
    attr->m_topMargin = 10 * U;
    attr->m_headerHeight = 30 * U;
    attr->m_textWidth = 500 * U;
    attr->m_textHeight = 700 * U;
    attr->m_direction = WritingDirection::kHorizontal;
    attr->ComputePageRects();

    CRenderScreen* even = NewScreen(0, RECT{100 * U, 50 * U, 700 * U, 850 * U});
    CRenderScreen* odd = NewScreen(1);
    EXPECT_EQ(even->m_contentsPanel->m_layoutRect, (RECT{140 * U, 90 * U, 640 * U, 790 * U}));
    EXPECT_EQ(odd->m_contentsPanel->m_layoutRect, (RECT{20 * U, 40 * U, 520 * U, 740 * U}));
    EXPECT_EQ(odd->m_contentsPanel->GetDirection(), WritingDirection::kHorizontal);
    EXPECT_EQ(odd->m_contentsPanel->m_parent, odd);
    EXPECT_EQ(odd->m_currentContainer, odd->m_contentsPanel);
    EXPECT_EQ(odd->GetContentsPanel(), odd->m_contentsPanel);
}

// Headers and footers are selected at 100 %; the body's scale comes back with the body.
TEST_F(ScreenTest, SelectingAPanelSavesAndRestoresTheTextScale)
{
    SetTextScale(SRatio{3, 2});
    CRenderScreen* screen = NewScreen(1);
    EXPECT_EQ(screen->SelectContainer(RENDER_SELECT_ODD_HEADER), 0) << "no such panel";
    auto* header = new CRenderHeaderFooter;
    screen->AttachOddHeader(header);
    ASSERT_EQ(screen->SelectContainer(RENDER_SELECT_ODD_HEADER), 1);
    EXPECT_EQ(screen->m_currentContainer, header);
    EXPECT_EQ(GetTextScale(), (SRatio{1, 1}));
    ASSERT_EQ(screen->SelectContainer(RENDER_SELECT_CONTENTS), 1);
    EXPECT_EQ(GetTextScale(), (SRatio{3, 2}));
    EXPECT_EQ(screen->m_currentContainer, screen->m_contentsPanel);
}

// A blank screen draws no background when its page's style says so, or at either end of the book.
TEST_F(ScreenTest, BlankScreensDropTheirBackgroundByStyle)
{
    struct Case {
        SHORT style;
        int32_t bookEnd;
        BOOL background;
    } cases[] = {{0, 0, FALSE}, {1, 0, TRUE}, {1, 1, FALSE}};
    for (const Case& c : cases) {
        attr->m_blankPageStyle = c.style;
        CRenderScreen* screen = NewScreen(0);
        screen->m_bookEnd = c.bookEnd;
        screen->MarkBlank();
        EXPECT_TRUE(screen->m_flags & RENDER_SCREEN_BLANK);
        EXPECT_EQ(screen->m_contentsPanel->m_drawBackgroundImage, c.background) << c.style << " " << c.bookEnd;
    }
}

// ---- open-object stack --------------------------------------------------------------------------

TEST_F(ScreenTest, TheThirteenthOpenObjectIsRefused)
{
    CRenderScreen* screen = NewScreen(0);
    for (DWORD id = 1; id <= 12; ++id)
        ASSERT_EQ(screen->PushNesting(6, nullptr, id, nullptr, nullptr, false), 1);
    EXPECT_EQ(screen->PushNesting(9, nullptr, 13, nullptr, nullptr, false), 0);
    EXPECT_EQ(screen->m_nestingDepth, 12);
    EXPECT_EQ(screen->TopNesting()->id, 12u);
    // An object that is open already is found even on a full stack.
    EXPECT_EQ(screen->PushNesting(6, nullptr, 12, nullptr, nullptr, false), 1);
    EXPECT_EQ(screen->m_nestingDepth, 12);
}

// Opening an object that is open already closes what was opened inside it; its item is replaced
// unless it is a block, whose item is its text box.
TEST_F(ScreenTest, PushingAnOpenObjectDropsTheEntriesAboveIt)
{
    CRenderScreen* screen = NewScreen(0);
    CRenderItem* a = reinterpret_cast<CRenderItem*>(0x1000); // stored, never followed
    CRenderItem* b = reinterpret_cast<CRenderItem*>(0x2000);
    ASSERT_EQ(screen->PushNesting(6, nullptr, 1, a, nullptr, false), 1);
    ASSERT_EQ(screen->PushNesting(8, nullptr, 2, a, nullptr, false), 1);
    ASSERT_EQ(screen->PushNesting(9, nullptr, 3, nullptr, nullptr, false), 1);
    ASSERT_EQ(screen->PushNesting(10, nullptr, 30, b, nullptr, true), 1);
    EXPECT_EQ(screen->FindOpenItem(9, 3), b);
    EXPECT_TRUE(screen->IsInContentContainer());

    ASSERT_EQ(screen->PushNesting(8, nullptr, 2, b, nullptr, false), 1);
    EXPECT_EQ(screen->m_nestingDepth, 2);
    EXPECT_EQ(screen->FindOpenItem(8, 2), b);
    EXPECT_EQ(screen->m_nesting[2].id, 0u) << "entries above the depth are zero";
    EXPECT_EQ(screen->m_nesting[2].innerId, 0u);
    EXPECT_FALSE(screen->IsInContentContainer());
    EXPECT_EQ(screen->GetTopContainerObject(), nullptr);

    ASSERT_EQ(screen->PushNesting(6, nullptr, 1, b, nullptr, false), 1);
    EXPECT_EQ(screen->m_nestingDepth, 1);
    EXPECT_EQ(screen->FindOpenItem(6, 1), a);

    screen->PopNesting();
    screen->PopNesting();
    EXPECT_EQ(screen->m_nestingDepth, 0);
    EXPECT_EQ(screen->PushNesting(10, nullptr, 30, b, nullptr, true), 0) << "an inner object needs an entry";
    EXPECT_EQ(screen->FindOpenItem(6, 1), nullptr);
}

// ---- emptiness, ending and carried state -------------------------------------------------------

TEST_F(ScreenTest, AnEmptyBodyWithShowOrderStepsIsNotEmpty)
{
    CRenderScreen* plain = NewScreen(0);
    EXPECT_TRUE(plain->IsEmpty());
    Nest(plain->m_contentsPanel, new TestGlyph(4));
    EXPECT_FALSE(plain->IsEmpty());

    attr->m_showOrderList.AddTail(SShowOrder{KVF_TAG_SHOW_BLOCK, 7});
    CRenderScreen* stepped = NewScreen(1);
    EXPECT_TRUE(stepped->HasShowOrder());
    EXPECT_FALSE(stepped->IsEmpty());
}

// Ending a screen files a collected button range with the current panel, drops an empty one and
// finishes the open blocks down to the panel.
TEST_F(ScreenTest, EndScreenFilesTheOpenButtonRange)
{
    CRenderScreen* screen = NewScreen(0);
    auto* glyph = new TestGlyph(4, Rect(0, 0, U, U));
    auto* box = new CRenderTextBox;
    Nest(screen->m_contentsPanel, box);
    Nest(box, glyph);
    screen->m_contentsPanel->m_insertionBlock = box;

    auto* button = new CRenderButtonInfo;
    screen->SetOpenTextButton(button);
    screen->CollectGlyph(glyph);
    EXPECT_EQ(glyph->m_button, button);
    screen->CollectGlyph(nullptr);
    ASSERT_EQ(button->m_parts.GetCount(), 1);
    screen->EndScreen(false);
    EXPECT_EQ(screen->GetOpenTextButton(), nullptr);
    ASSERT_EQ(screen->m_contentsPanel->m_buttons.GetCount(), 1);
    EXPECT_EQ(screen->m_contentsPanel->m_buttons.GetHead(), button);

    // An empty range is dropped; ASan sees that it is freed.
    screen->SetOpenTextButton(new CRenderButtonInfo);
    screen->EndScreen(false);
    EXPECT_EQ(screen->m_contentsPanel->m_buttons.GetCount(), 1);
}

TEST_F(ScreenTest, RemovingTheInsertionBlockPopsItsEntry)
{
    CRenderScreen* screen = NewScreen(0);
    CRenderBlock* mini = Block(5, Rect(0, 0, 100 * U, 100 * U), BlockKind::kMiniPage);
    Nest(screen->m_contentsPanel, mini);
    screen->m_contentsPanel->m_insertionBlock = mini;
    screen->PushNesting(8, nullptr, 5, mini, nullptr, false);
    EXPECT_TRUE(screen->IsInsertionBlockEmpty());
    mini->m_continued = TRUE;
    EXPECT_TRUE(screen->IsInsertionBlockContinued());

    EXPECT_TRUE(screen->RemoveContainer(nullptr, false));
    EXPECT_EQ(screen->m_miniPageRemoved, 1);
    EXPECT_EQ(screen->m_nestingDepth, 0);
    EXPECT_TRUE(screen->m_contentsPanel->m_children.IsEmpty());
    EXPECT_FALSE(screen->RemoveContainer(nullptr, true)) << "the panel itself is never removed";
}

// The next screen starts where the previous one said: advances scaled by the damped text scale,
// the carried panes rule with its flag; a screen taking over its own state keeps its inline advance.
TEST_F(ScreenTest, CarryOverTakesTheAdvancesOfThePreviousScreen)
{
    SetTextScale(SRatio{2, 1}); // damped: 11/10
    attr->m_direction = WritingDirection::kHorizontal;
    CRenderScreen* previous = NewScreen(0);
    previous->SetCarriedAdvance(100 * U, 50 * U, 0);
    CRenderScreen* next = NewScreen(1);
    next->CarryOver(previous);
    EXPECT_EQ(next->m_contentsPanel->m_xOffset, 110 * U);
    EXPECT_EQ(previous->m_carriedProgressAdvance, 0);
    EXPECT_EQ(next->m_carriedInlineAdvance, 100 * U);
    EXPECT_EQ(next->m_ruleCarry, 0);

    next->ClearAdvanceUnlessSet();
    EXPECT_EQ(next->m_carriedInlineAdvance, 0) << "not set on this screen";
    next->SetCarriedAdvance(7, 8, 1);
    next->ClearAdvanceUnlessSet();
    EXPECT_EQ(next->m_carriedInlineAdvance, 7);
    EXPECT_EQ(next->m_carriedProgressAdvance, 8);
    next->ClearAdvanceUnlessSet();
    EXPECT_EQ(next->m_carriedProgressAdvance, 0);

    SRenderElement rule;
    rule.kind = RENDER_ELEMENT_TAG;
    rule.code = KVF_TAG_PANES;
    next->m_carriedRuleControl = &rule;
    next->m_ruleCarry = 1;
    next->CarryOver(next);
    EXPECT_EQ(next->m_carriedRuleControl, &rule);
    EXPECT_EQ(next->m_ruleCarry, 1) << "read before the panes are dropped";
}

// The panes of a screen's body are set again on the next screen from the rule the previous one
// carries; panes given up on the previous screen are not carried.
TEST_F(ScreenTest, CarriedPanesAreSetAgainOnTheNextScreen)
{
    attr->m_direction = WritingDirection::kVertical;
    // Two panes 10 units apart, no separator.
    BYTE record[12] = {2, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    SRenderElement rule;
    rule.kind = RENDER_ELEMENT_TAG;
    rule.code = KVF_TAG_PANES;
    rule.extra = reinterpret_cast<uintptr_t>(record);

    CRenderScreen* first = NewScreen(0);
    ASSERT_EQ(first->DispatchTag(&rule), RenderStatus::kDone);
    EXPECT_TRUE(first->m_contentsPanel->m_panesOn);
    EXPECT_EQ(first->m_carriedRuleControl, &rule);
    EXPECT_EQ(first->m_ruleCarry, 1);
    CRenderScreen* second = NewScreen(1);
    second->CarryOver(first);
    EXPECT_TRUE(second->m_contentsPanel->m_panesOn);
    EXPECT_EQ(second->m_carriedRuleControl, &rule);
    EXPECT_EQ(second->m_ruleCarry, 1);

    // An empty screen that starts over keeps its panes and the advance it was given.
    second->SetCarriedAdvance(30 * U, 0, 1);
    second->CarryOver(second);
    EXPECT_TRUE(second->m_contentsPanel->m_panesOn);
    EXPECT_EQ(second->m_contentsPanel->m_yOffset, 30 * U);

    second->m_contentsPanel->ClearPanes();
    EXPECT_EQ(second->m_ruleCarry, 0) << "panes given up";
    CRenderScreen* third = NewScreen(0);
    third->CarryOver(second);
    EXPECT_FALSE(third->m_contentsPanel->m_panesOn);
    EXPECT_EQ(third->m_ruleCarry, 0);
}

// ---- the paginator's screens --------------------------------------------------------------------

TEST_F(ScreenTest, PaginatorScreensAreSizedAndChained)
{
    CRenderPaginator paginator;
    CRenderScreenList list;
    CRenderScreen* first = paginator.CreateScreen(list, 0, kPage, attr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_layoutRect, (RECT{0, 0, 600 * U, 800 * U}));
    EXPECT_EQ(first->m_pageId, kPage);
    EXPECT_EQ(first->m_paginator, &paginator);

    // An empty screen is reused.
    CRenderScreen* current = first;
    int32_t side = 0;
    ASSERT_EQ(paginator.NextScreen(list, current, side, kPage, attr, false), 1);
    EXPECT_EQ(current, first);
    EXPECT_EQ(list.GetCount(), 1);

    Nest(first->m_contentsPanel, new TestGlyph(2));
    ASSERT_EQ(paginator.NextScreen(list, current, side, kPage, attr, false), 1);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(current->m_side, 1);
    EXPECT_EQ(current->m_previousScreen, first);
    EXPECT_EQ(first->m_nextScreen, current);

    // A break from side 1 starts a pair at once; from side 0 a blank side 1 comes first.
    Nest(current->m_contentsPanel, new TestGlyph(4));
    ASSERT_EQ(paginator.NextScreen(list, current, side, kPage, attr, true), 1);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(list.GetCount(), 3);
    Nest(current->m_contentsPanel, new TestGlyph(6));
    CRenderScreen* before = current;
    ASSERT_EQ(paginator.NextScreen(list, current, side, kPage, attr, true), 1);
    ASSERT_EQ(list.GetCount(), 5);
    CRenderScreen* blank = list.GetAt(list.FindIndex(3));
    EXPECT_TRUE(blank->m_flags & RENDER_SCREEN_BLANK);
    EXPECT_EQ(blank->m_side, 1);
    EXPECT_EQ(blank->m_previousScreen, nullptr);
    EXPECT_EQ(current->m_side, 0);
    EXPECT_EQ(current->m_previousScreen, before);

    EXPECT_EQ(attr->m_refCount, 6);
    EXPECT_EQ(CRenderPaginator::DeleteScreens(list), 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(attr->m_refCount, 1);
}

// A window page's screens take the window's size; blank screens at the ends of the book are
// marked so that they draw nothing of the page, and a blank screen like another takes the
// other's panels when the page's style keeps them.
TEST_F(ScreenTest, BlankScreensKnowTheEndsOfTheBook)
{
    CRenderPaginator paginator;
    CRenderScreenList list;
    attr->m_windowWidth = 220;
    attr->m_windowHeight = 120;
    CRenderScreen* window = paginator.CreateScreen(list, 0, kPage, attr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_layoutRect, (RECT{0, 0, 220 * U, 120 * U}));
    attr->m_windowWidth = attr->m_windowHeight = 0;

    EXPECT_EQ(paginator.CreateBlankScreen(list, 0, kPage, nullptr, nullptr), nullptr);
    attr->m_pageIndex = 0;
    EXPECT_EQ(paginator.CreateBlankScreen(list, 0, kPage, attr, nullptr)->m_bookEnd, 1);
    EXPECT_EQ(paginator.CreateBlankScreen(list, 1, kPage, attr, nullptr)->m_bookEnd, 0);

    auto* header = new CRenderHeaderFooter;
    window->AttachEvenHeader(header);
    attr->m_blankPageStyle = 1;
    CRenderScreen* like = paginator.CreateBlankScreenLike(list, 0, window, nullptr);
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->m_evenHeader, header);
    EXPECT_EQ(header->m_refCount, 2);
    attr->m_blankPageStyle = 0;
    CRenderScreen* bare = paginator.CreateBlankScreenLike(list, 0, window, nullptr);
    EXPECT_EQ(bare->m_evenHeader, nullptr);
    CRenderPaginator::DeleteScreens(list);
}

// ---- reading positions ----------------------------------------------------------------------------

namespace {

// A vertical page body holding: block 100 with a text box of block 101 (text object 200) and
// two glyphs at offsets 4 and 6; then an image box of object 12 in block 102; then blocks 1 to
// 4 nested in one another around a glyph at offset 8.
class LocationTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        attr->m_direction = WritingDirection::kVertical;
        screen = NewScreen(0);
        panel = screen->m_contentsPanel;
        outer = Block(100, Rect(100 * U, 20 * U, 580 * U, 400 * U));
        box = new CRenderTextBox;
        box->m_sourceId = 101;
        box->m_textObjectId = 200;
        box->m_layoutRect = box->m_hitRect = Rect(500 * U, 20 * U, 580 * U, 400 * U);
        first = new TestGlyph(4, Rect(540 * U, 20 * U, 580 * U, 60 * U));
        second = new TestGlyph(6, Rect(540 * U, 60 * U, 580 * U, 100 * U));
        Nest(panel, outer);
        Nest(outer, box);
        Nest(box, first);
        Nest(box, second);

        CRenderBlock* imageBlock = Block(102, Rect(0, 420 * U, 580 * U, 500 * U));
        image = new CRenderImageBox;
        image->m_sourceId = 12;
        image->m_layoutRect = image->m_hitRect = Rect(0, 420 * U, 100 * U, 500 * U);
        Nest(panel, imageBlock);
        Nest(imageBlock, image);

        CRenderContainer* parent = panel;
        for (DWORD id = 1; id <= 4; ++id) {
            CRenderBlock* block = Block(id, Rect(0, 500 * U, 580 * U, 800 * U));
            Nest(parent, block);
            parent = deepest = block;
        }
        deep = new TestGlyph(8, Rect(0, 500 * U, 40 * U, 540 * U));
        Nest(deepest, deep);
    }

    static std::vector<DWORD> Ids(const SRenderLocation& l)
    {
        return {l.pageId, l.objectIds[0], l.objectIds[1], l.objectIds[2], l.charOffset, l.textObjectId};
    }

    CRenderScreen* screen = nullptr;
    CRenderContentsPanel* panel = nullptr;
    CRenderBlock* outer = nullptr;
    CRenderTextBox* box = nullptr;
    TestGlyph* first = nullptr;
    TestGlyph* second = nullptr;
    CRenderImageBox* image = nullptr;
    CRenderBlock* deepest = nullptr;
    TestGlyph* deep = nullptr;
};

} // namespace

// The locations of items at every level: enclosing ids outermost first, the item's value, the
// text object of a glyph; a block names itself after its enclosing blocks; an item nested four
// deep keeps the three outermost ids, so that the paginator finds the outer blocks again.
TEST_F(LocationTest, ItemsAtEveryLevel)
{
    struct Case {
        const char* what;
        CRenderItem* item;
        bool end;
        std::vector<DWORD> expected;
    };
    CRenderControl control(KVF_TAG_WAIT, 44);
    auto* filler = Block(60, Rect(0, 0, 0, 0), BlockKind::kFiller);
    Nest(outer, filler);
    const Case cases[] = {
        {"glyph in a text box in a block", first, false, {kPage, 100, 101, 0, 4, 200}},
        {"end glyph", second, true, {kPage, 100, 101, 0, 6, 200}},
        {"image box", image, false, {kPage, 102, 12, 0, 0, 0}},
        {"control", &control, false, {kPage, 0, 0, 0, 44, 0}},
        {"filler block", filler, false, {kPage, 100, 0, 0, 60, 0}},
        {"text box", box, false, {kPage, 100, 101, 0, 0, 0}},
        {"glyph four deep", deep, false, {kPage, 1, 2, 3, 8, 0}},
        {"block four deep", deepest, false, {kPage, 1, 2, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        SRenderLocation location;
        ASSERT_EQ(screen->FillLocation(c.item, &location, c.end), 1) << c.what;
        EXPECT_EQ(Ids(location), c.expected) << c.what;
        EXPECT_EQ(location.marker, 0u) << c.what;
    }
    SRenderLocation location;
    EXPECT_EQ(screen->FillLocation(nullptr, &location, false), 0);
    EXPECT_EQ(screen->FillLocation(first, nullptr, false), 0);
}

// A screen's start names its first glyph and where its outermost block starts, in units of the
// damped text scale, and marks those offsets as valid; its end names the last leaf; a location
// finds its item again.
TEST_F(LocationTest, TheScreenStartAndEnd)
{
    SetTextScale(SRatio{2, 1}); // damped 11/10
    screen->ComputeLocations();
    EXPECT_EQ(screen->m_firstItem, first);
    EXPECT_EQ(screen->m_lastItem, deep);
    const SRenderLocation* start = screen->GetStartLocation();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Ids(*start), (std::vector<DWORD>{kPage, 100, 101, 0, 4, 200}));
    // Vertical body: along the line from the top, across the lines from the right edge.
    EXPECT_EQ(start->lineStart, static_cast<DWORD>(MulDiv(20 * U, 10, 11)));
    EXPECT_EQ(start->crossStart, static_cast<DWORD>(MulDiv(20 * U, 10, 11)));
    EXPECT_EQ(start->startFlag, 0u);
    EXPECT_EQ(start->marker, 1u);
    const SRenderLocation* end = screen->GetEndLocation();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(Ids(*end), (std::vector<DWORD>{kPage, 1, 2, 3, 8, 0}));
    EXPECT_EQ(end->marker, 0u);

    SRenderLocation between = *start;
    between.charOffset = 5;
    EXPECT_EQ(screen->FindByLocation(*start), first);
    EXPECT_EQ(screen->FindByLocation(between), second);
}

TEST_F(ScreenTest, AScreenWithoutLeavesHoldsOnlyItsPage)
{
    CRenderScreen* screen = NewScreen(0);
    Nest(screen->m_contentsPanel, Block(5, Rect(0, 0, U, U)));
    screen->ComputeLocations();
    const SRenderLocation expected{kPage, {0, 0, 0}, 0, 0, 0, 0, 0, 0};
    ASSERT_NE(screen->GetStartLocation(), nullptr);
    ASSERT_NE(screen->GetEndLocation(), nullptr);
    EXPECT_EQ(std::memcmp(screen->GetStartLocation(), &expected, sizeof expected), 0);
    EXPECT_EQ(std::memcmp(screen->GetEndLocation(), &expected, sizeof expected), 0);
    EXPECT_EQ(screen->m_firstItem, nullptr);

    CRenderScreen unbegun;
    EXPECT_EQ(unbegun.GetStartLocation(), nullptr);
    EXPECT_EQ(unbegun.FindByLocation(expected), nullptr);
}

// ---- hits and buttons -----------------------------------------------------------------------------

TEST_F(LocationTest, HitsAndTheFirstOfTwoItems)
{
    panel->m_hitRect = panel->m_layoutRect;
    outer->m_hitRect = outer->m_layoutRect;
    EXPECT_EQ(screen->HitTest(POINT{560 * U, 70 * U}, 0), second);
    EXPECT_EQ(screen->HitTest(POINT{700 * U, 70 * U}, 0), nullptr);

    auto* header = new CRenderHeaderFooter;
    auto* inHeader = new TestGlyph(2);
    Nest(header, inHeader);
    screen->AttachEvenHeader(header);
    EXPECT_EQ(screen->FindEither(second, first), first);
    EXPECT_EQ(screen->FindEither(inHeader, second), second) << "the body is asked first";
    EXPECT_EQ(screen->FindEither(inHeader, nullptr), inHeader);
    EXPECT_EQ(screen->FindEither(nullptr, nullptr), nullptr);
}

// The button list runs header, body, footer; a button without parts goes at the rebuild; only
// buttons marked shown are walked and hit.
TEST_F(LocationTest, ButtonsAreCollectedWalkedAndHit)
{
    SetDisplayZoom(SRatio{1, 1}); // 7200 layout units to the pixel
    auto button = [](CRenderParts* part, int shown) {
        auto* b = new CRenderButtonInfo;
        if (part)
            b->m_parts.AddTail(part);
        b->m_shown = shown;
        return b;
    };
    auto* header = new CRenderHeaderFooter;
    auto* footer = new CRenderHeaderFooter;
    header->m_layoutRect = Rect(0, 0, 600 * U, 20 * U);
    auto* headerGlyph = new TestGlyph(2, Rect(0, 0, 20 * U, 20 * U));
    Nest(header, headerGlyph);
    screen->AttachEvenHeader(header);
    screen->AttachEvenFooter(footer);

    CRenderButtonInfo* inHeader = button(headerGlyph, 1);
    CRenderButtonInfo* onFirst = button(first, 1);
    CRenderButtonInfo* hidden = button(second, 0);
    CRenderButtonInfo* empty = button(nullptr, 1);
    CRenderButtonInfo* onDeep = button(deep, 1);
    header->m_buttons.AddTail(inHeader);
    for (CRenderButtonInfo* b : {onFirst, hidden, empty, onDeep})
        panel->m_buttons.AddTail(b);
    CRenderButtonInfo* inFooter = button(nullptr, 1);
    footer->m_buttons.AddTail(inFooter); // without parts: dropped

    screen->ComputeLocations(); // collects the buttons
    std::vector<CRenderButtonInfo*> listed;
    for (POSITION pos = screen->m_buttonList.GetHeadPosition(); pos;)
        listed.push_back(screen->m_buttonList.GetNext(pos));
    EXPECT_EQ(listed, (std::vector<CRenderButtonInfo*>{inHeader, onFirst, hidden, onDeep}));

    std::vector<CRenderButtonInfo*> forward, backward;
    for (POSITION pos = screen->FirstShownButton(); CRenderButtonInfo* b = screen->NextShownButton(pos);)
        forward.push_back(b);
    for (POSITION pos = screen->LastShownButton(); CRenderButtonInfo* b = screen->PreviousShownButton(pos);)
        backward.push_back(b);
    EXPECT_EQ(forward, (std::vector<CRenderButtonInfo*>{inHeader, onFirst, onDeep}));
    EXPECT_EQ(backward, (std::vector<CRenderButtonInfo*>{onDeep, onFirst, inHeader}));
    EXPECT_EQ(screen->GetShownButton(screen->FindButtonNode(hidden)), nullptr);
    EXPECT_EQ(screen->GetShownButton(screen->FindButtonNode(onDeep)), onDeep);
    EXPECT_EQ(screen->FindButtonNode(empty), nullptr);

    // Hits in device pixels.
    CRenderParts* part = nullptr;
    EXPECT_EQ(screen->ButtonAtPoint(POINT{560, 40}, &part), onFirst);
    EXPECT_EQ(part, first);
    EXPECT_EQ(screen->ButtonAtPoint(POINT{560, 80}, &part), nullptr) << "a button not shown is not hit";
    EXPECT_EQ(part, nullptr);
    EXPECT_EQ(screen->ButtonAtPoint(POINT{10, 10}, nullptr), inHeader);

    // A button whose parts go is dropped from the screen's list at the next refresh.
    onDeep->m_parts.RemoveAll();
    screen->RefreshButtonLists();
    EXPECT_EQ(screen->FindButtonNode(onDeep), nullptr);
    EXPECT_EQ(screen->m_buttonList.GetCount(), 3);
}

// ---- timed controls --------------------------------------------------------------------------------

TEST_F(ScreenTest, FiredControlsAreArmedAgainWhenTheScreenIsLeft)
{
    CRenderScreen* screen = NewScreen(0);
    auto* control = new CRenderControl(KVF_TAG_WAIT, 0);
    Nest(screen->m_contentsPanel, control);
    control->m_active = 0;
    screen->AddFiredControl(control);
    screen->AddFiredControl(control);
    EXPECT_EQ(screen->m_firedControls.GetCount(), 1);
    screen->RearmFiredControls();
    EXPECT_EQ(control->m_active, 1);
    EXPECT_TRUE(screen->m_firedControls.IsEmpty());
}

// ---- show order and drawing -------------------------------------------------------------------------

namespace {

// A drawing context that notes the corner marks asked of it.
class MarkingDrawContext : public RecordingDrawContext {
public:
    BOOL DrawBookmarkCorner(gfx::Bitmap* target, BOOL left, const SRenderLocation* range) override
    {
        marks.push_back({target, left, range[0], range[1]});
        return TRUE;
    }
    struct Mark {
        gfx::Bitmap* target;
        BOOL left;
        SRenderLocation start, end;
    };
    std::vector<Mark> marks;
};

class ShowOrderTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        SetDrawContext(&context);
        SetFirstDrawTarget(first.get());
        SetSecondDrawTarget(second.get());
    }

    // The steps, then a screen whose body holds hidden blocks of the given ids.
    CRenderScreen* Steps(const std::vector<SShowOrder>& steps, const std::vector<DWORD>& blocks)
    {
        for (const SShowOrder& step : steps)
            attr->m_showOrderList.AddTail(step);
        CRenderScreen* screen = NewScreen(0);
        for (DWORD id : blocks) {
            CRenderBlock* block = Block(id, Rect(0, 0, U, U));
            block->m_active = 0;
            Nest(screen->m_contentsPanel, block);
            screen->m_showOrderBlocks.AddTail(block);
            shown[id] = block;
        }
        return screen;
    }
    bool Shown(DWORD id) { return shown[id]->m_active != 0; }

    MarkingDrawContext context;
    std::shared_ptr<gfx::Bitmap> first = CKVFBmpMemManager::CreateWhiteBitmap(4, 4);
    std::shared_ptr<gfx::Bitmap> second = CKVFBmpMemManager::CreateWhiteBitmap(4, 4);
    std::map<DWORD, CRenderBlock*> shown;
};

} // namespace

// Blocks A, a wait of 10, blocks B: the first draw shows A and hands the wait to the controller
// with more steps to come; the next step shows B and ends the steps.
TEST_F(ShowOrderTest, StepsShowBlocksAndReportWaits)
{
    CRenderScreen* screen = Steps({{KVF_TAG_SHOW_BLOCK, 50}, {KVF_TAG_WAIT, 10}, {KVF_TAG_SHOW_BLOCK, 51}}, {50, 51});
    EXPECT_TRUE(screen->IsInShowOrder(51));
    EXPECT_FALSE(screen->IsInShowOrder(10)) << "a wait names no block";

    DWORD status = screen->Draw(0);
    EXPECT_TRUE(RenderStatus::IsNegative(status));
    EXPECT_TRUE(Shown(50));
    EXPECT_FALSE(Shown(51));
    EXPECT_EQ(controller.waitSigns, std::vector<int>{10});
    EXPECT_EQ(controller.pendingKind, 2);
    EXPECT_EQ(screen->m_showOrderPending, 0);

    // Without the next-step flag nothing moves.
    status = screen->Draw(0);
    EXPECT_FALSE(Shown(51));
    status = screen->Draw(DrawFlag::kNextStep);
    EXPECT_FALSE(RenderStatus::IsNegative(status));
    EXPECT_TRUE(Shown(51));
    EXPECT_FALSE(screen->HasShowOrder());
    EXPECT_EQ(controller.waitSigns.size(), 1u);

    // A page read before, drawn again from its start, shows everything at once when its options
    // say so; a page not read before starts its steps again.
    screen->Draw(DrawFlag::kResetUnread);
    EXPECT_FALSE(Shown(50));
    EXPECT_TRUE(screen->HasShowOrder());
    EXPECT_EQ(screen->m_showOrderPending, 1);
    attr->m_showOrderOptions = 2;
    screen->Draw(DrawFlag::kResetRead);
    EXPECT_TRUE(Shown(50));
    EXPECT_TRUE(Shown(51));
    EXPECT_FALSE(screen->HasShowOrder());
}

// A wait before blocks that are not on this screen is skipped; a view that is not interactive
// never steps.
TEST_F(ShowOrderTest, AWaitForBlocksOfAnotherScreenIsSkipped)
{
    CRenderScreen* screen =
        Steps({{KVF_TAG_SHOW_BLOCK, 50}, {KVF_TAG_WAIT, 5}, {KVF_TAG_SHOW_BLOCK, 77}, {KVF_TAG_WAIT, 7}}, {50});
    controller.interactive = FALSE;
    screen->Draw(0);
    EXPECT_FALSE(Shown(50));
    controller.interactive = TRUE;
    screen->Draw(0);
    EXPECT_TRUE(Shown(50));
    EXPECT_EQ(controller.waitSigns, std::vector<int>{7});
    EXPECT_FALSE(screen->HasShowOrder());
    // A deleted block leaves the show-order list.
    screen->m_contentsPanel->RemoveItem(shown[50]);
    EXPECT_TRUE(screen->m_showOrderBlocks.IsEmpty());
}

// A page read before whose options show all steps begins without steps.
TEST_F(ShowOrderTest, APageReadBeforeBeginsWithoutSteps)
{
    controller.pageState = 0;
    attr->m_showOrderOptions = 2;
    EXPECT_FALSE(Steps({{KVF_TAG_SHOW_BLOCK, 50}}, {50})->HasShowOrder());
    attr->m_showOrderOptions = 0;
    EXPECT_TRUE(NewScreen(1)->HasShowOrder());
}

// Headers and footers are drawn at 100 % without highlight; the blank screens at the ends of the
// book draw neither.
TEST_F(ShowOrderTest, HeadersAndFootersAreDrawnUnlessAtTheEndsOfTheBook)
{
    std::vector<std::string> drawn;
    auto* header = new CRenderHeaderFooter;
    auto* footer = new CRenderHeaderFooter;
    Nest(header, new TestGlyph(2, {}, &drawn, "header"));
    Nest(footer, new TestGlyph(2, {}, &drawn, "footer"));
    CRenderScreen* screen = NewScreen(0);
    Nest(screen->m_contentsPanel, new TestGlyph(2, {}, &drawn, "body"));
    screen->AttachEvenHeader(header);
    screen->AttachEvenFooter(footer);
    SetTextScale(SRatio{3, 2});
    SetHighlightMode(1);
    screen->Draw(0);
    EXPECT_EQ(drawn, (std::vector<std::string>{"header", "footer", "body"}));
    EXPECT_EQ(header->m_parent, screen);
    EXPECT_EQ(GetTextScale(), (SRatio{3, 2}));
    EXPECT_GT(GetHighlightMode(), 0);

    drawn.clear();
    screen->m_bookEnd = 1;
    screen->Draw(0);
    EXPECT_EQ(drawn, std::vector<std::string>{"body"});
}

// The corner mark is asked with the screen's range: the first screen of a page from where the
// reader is, later screens from their own start; the page picture draws none.
TEST_F(ShowOrderTest, TheBookmarkMarkCoversTheScreen)
{
    CRenderScreen* screen = NewScreen(0);
    screen->Draw(0);
    EXPECT_TRUE(context.marks.empty()) << "no locations yet";

    Nest(screen->m_contentsPanel, new TestGlyph(4));
    screen->ComputeLocations();
    screen->Draw(DrawFlag::kPagePicture);
    EXPECT_TRUE(context.marks.empty());

    screen->Draw(0);
    ASSERT_EQ(context.marks.size(), 1u);
    // Side 0 of a right-to-left book is the first pane.
    EXPECT_EQ(context.marks[0].target, first.get());
    EXPECT_EQ(context.marks[0].left, FALSE);
    EXPECT_EQ(context.marks[0].start.charOffset, 4u);

    CRenderScreen* next = NewScreen(1);
    next->m_previousScreen = screen;
    Nest(next->m_contentsPanel, new TestGlyph(8));
    next->ComputeLocations();
    next->Draw(0);
    ASSERT_EQ(context.marks.size(), 2u);
    EXPECT_EQ(context.marks[1].target, second.get());
    EXPECT_EQ(context.marks[1].left, TRUE);
    EXPECT_EQ(context.marks[1].start.charOffset, 8u);
    EXPECT_EQ(context.marks[1].end.charOffset, 8u);
}

// ---- attributes from a book ---------------------------------------------------------------------

namespace {

class BookScreenTest : public RenderStateTest {
protected:
    void Open(std::vector<ObjectWriter> pages)
    {
        picture_book::AddPictures(book);
        for (ObjectWriter& page : pages) {
            page.Stream(TagWriter().Chars(u"本文").bytes());
            book.Add(page);
        }
        book.builder.bookHeader.pageWidth = 500;
        book.builder.bookHeader.pageHeight = 700;
        reader = book.Open();
        SetBookReader(reader.get());
        SetDrawContext(&context); // pictures are decoded only for a view that draws
        paginator.Init(reader.get(), nullptr);
    }
    static ObjectWriter Page(DWORD id, WORD type = KVF_TYPE_PAGE) { return ObjectWriter(id, type); }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    RecordingDrawContext context;
    CRenderPaginator paginator;
};

} // namespace

// The paginator reads a page's attributes with its index and zoom; the page's background picture
// is loaded with them for the body to draw, and is absent when the page names none or a picture
// that cannot be loaded.
TEST_F(BookScreenTest, APageAttributeRecordCarriesItsBackgroundPicture)
{
    ObjectWriter pictured = Page(30);
    pictured.Tag(KVF_TAG_BACKGROUND, BackgroundParameter(1, picture_book::kWhole)).Tag(KVF_TAG_PARENT_PAGE_TREE, 2);
    ObjectWriter missing = Page(31);
    missing.Tag(KVF_TAG_BACKGROUND, BackgroundParameter(1, 999));
    ObjectWriter none = Page(32);
    none.Tag(KVF_TAG_BACKGROUND, BackgroundParameter(0, 0));
    ObjectWriter window = Page(33, KVF_TYPE_WINDOW);
    window.Tag(KVF_TAG_WINDOW_WIDTH, 200).Tag(KVF_TAG_WINDOW_HEIGHT, 100);
    Open({pictured, missing, none, window});

    CRenderScreenAttr* attr = paginator.CreateScreenAttr(30, 4, 150);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->m_pageIndex, 4);
    EXPECT_EQ(attr->m_zoomPercent, 150);
    EXPECT_EQ(attr->m_parentPageTreeId, 2u);
    ASSERT_NE(attr->m_backgroundImage, nullptr);
    ASSERT_NE(attr->m_backgroundImage->bitmap, nullptr);
    EXPECT_EQ(attr->m_backgroundImage->bitmap->Width(), 30);
    EXPECT_EQ(attr->m_backgroundImage->backgroundMode, 1u);

    CRenderScreenList screens;
    CRenderScreen* screen = paginator.CreateScreen(screens, 0, 30, attr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->m_layoutRect, (RECT{0, 0, 500 * U, 700 * U}));
    EXPECT_EQ(screen->GetPageBackgroundImage(), attr->m_backgroundImage);

    // The same record read again from a page that names no picture drops the one it had.
    CKVFHeldObject page(reader.get(), 32);
    attr->LoadPageAttr(page.As<CKVFPage>(), FALSE);
    EXPECT_EQ(attr->m_backgroundImage, nullptr);
    EXPECT_EQ(screen->GetPageBackgroundImage(), nullptr);
    CRenderPaginator::DeleteScreens(screens);

    CRenderScreenAttr* unloadable = paginator.CreateScreenAttr(31, 0, 100);
    ASSERT_NE(unloadable, nullptr);
    EXPECT_EQ(unloadable->m_backgroundImageId, 999u);
    EXPECT_EQ(unloadable->m_backgroundImage, nullptr);
    unloadable->AddRef();
    unloadable->Release();

    CRenderScreenAttr* windowAttr = paginator.CreateScreenAttr(33, 0, 100);
    ASSERT_NE(windowAttr, nullptr);
    CRenderScreen* windowScreen = paginator.CreateScreen(screens, 0, 33, windowAttr);
    ASSERT_NE(windowScreen, nullptr);
    EXPECT_EQ(windowScreen->m_layoutRect, (RECT{0, 0, 220 * U, 120 * U}));
    CRenderPaginator::DeleteScreens(screens);

    EXPECT_EQ(paginator.CreateScreenAttr(picture_book::kWhole, 0, 100), nullptr) << "not a page";
    EXPECT_EQ(paginator.CreateScreenAttr(12345, 0, 100), nullptr) << "no such object";
}

// ---- a drawn screen ----------------------------------------------------------------------------------

namespace {

constexpr int kSize = 20; // body font size, pixels
constexpr int kPitch = 32; // body line pitch
constexpr int kPageWidth = 360;
constexpr int kPageHeight = 480;

// Text boxes set by the line builder in a screen drawn by the drawing manager; one layout unit is
// one pixel.
// Pixels of the bitmap inside the rectangle that are not white.
int InkIn(const gfx::Bitmap& bitmap, int left, int top, int right, int bottom)
{
    int ink = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            gfx::ARGB colour = 0;
            bitmap.GetPixel(x, y, &colour);
            ink += (colour & 0xFFFFFF) == 0xFFFFFF ? 0 : 1;
        }
    return ink;
}

// Text boxes set by the line builder in a screen drawn by the drawing manager; one layout unit is
// one pixel.
class ScreenPixelTest : public VerticalTextPageTest {
protected:
    void SetUp() override { StartPage(kPageWidth, kPageHeight); }
    void TearDown() override
    {
        for (auto& [text, box] : texts)
            ElementText::Forget(box);
        pageScreen.reset();
        VerticalTextPageTest::TearDown();
    }

    CRenderTextBox* TextBox(CRenderBlock* parent, WORD direction, RECT rect, int size, int pitch)
    {
        auto* box = new CRenderTextBox(direction);
        parent->CRenderContainer::AddItem(box);
        box->SetAttr(NewTextAttr(size, pitch));
        box->m_layoutRect = box->m_hitRect = box->m_contentRect = rect;
        box->m_active = 1;
        box->m_font.size = static_cast<float>(size);
        box->m_font.flags = direction == WritingDirection::kVertical ? SRenderFont::kVertical : 0;
        box->m_font.SetFace(u"IPAMincho");
        box->m_pen.width = 1;
        return box;
    }
    void Set(CRenderTextBox* box, const std::u16string& text)
    {
        manager.SelectFont(&box->m_font, TRUE);
        auto& element = texts.emplace_back(std::make_unique<ElementText>(text), box);
        const ElementText::Fed fed = element.first->Feed(box);
        EXPECT_TRUE(fed.ended);
        EXPECT_FALSE(fed.full);
        EXPECT_EQ(box->AddItem(new CRenderControl(KVF_TAG_LINE_END, 0)), 0u) << "the last line is committed";
        manager.SelectDefaultFont();
    }
    int Ink(int left, int top, int right, int bottom) { return InkIn(*page, left, top, right, bottom); }

    std::unique_ptr<CRenderScreen> pageScreen;
    std::vector<std::pair<std::unique_ptr<ElementText>, CRenderTextBox*>> texts;
};

} // namespace

// A vertical page with a running head and a page number: the head across the top, the columns of
// the body from right to left below it, the number under the body, nothing in the margins.
TEST_F(ScreenPixelTest, APageWithAHeaderTextAndAFooter)
{
    auto* attr = new CRenderScreenAttr;
    attr->m_direction = WritingDirection::kVertical;
    attr->m_topMargin = 16;
    attr->m_headerHeight = 30;
    attr->m_headerGap = 12;
    attr->m_evenLeftMargin = attr->m_oddLeftMargin = 24;
    attr->m_textWidth = kPageWidth - 48;
    attr->m_textHeight = 16 * kSize;
    attr->m_footerOffset = 40;
    attr->m_footerHeight = 30;
    attr->ComputePageRects();

    pageScreen = std::make_unique<CRenderScreen>();
    pageScreen->SetLayoutRect(RECT{0, 0, kPageWidth, kPageHeight});
    pageScreen->m_pageId = kPage;
    ASSERT_EQ(pageScreen->BeginPage(0, attr), 1);

    auto* header = new CRenderHeaderFooter(WritingDirection::kHorizontal);
    header->SetLayoutRect(attr->m_evenHeaderRect);
    header->m_parent = pageScreen.get();
    pageScreen->AttachEvenHeader(header);
    Set(TextBox(header, WritingDirection::kHorizontal, attr->m_evenHeaderRect, 14, 20), u"第一章　吾輩は猫である");

    auto* footer = new CRenderHeaderFooter(WritingDirection::kHorizontal);
    RECT numberRect = attr->m_evenFooterRect;
    numberRect.left = (numberRect.left + numberRect.right) / 2 - 28;
    footer->SetLayoutRect(attr->m_evenFooterRect);
    footer->m_parent = pageScreen.get();
    pageScreen->AttachEvenFooter(footer);
    Set(TextBox(footer, WritingDirection::kHorizontal, numberRect, 14, 20), u"― 一二 ―");

    const RECT body = pageScreen->m_contentsPanel->m_layoutRect;
    Set(TextBox(pageScreen->m_contentsPanel, WritingDirection::kVertical, body, kSize, kPitch),
        u"吾輩は猫である。名前はまだ無い。どこで生れたか頓と見当がつかぬ。何でも薄暗いじめじめした所で"
        u"ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。");

    EXPECT_EQ(pageScreen->Draw(0), 0u);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/screen-header-text-footer.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;

    const RECT& h = attr->m_evenHeaderRect;
    const RECT& f = attr->m_evenFooterRect;
    EXPECT_GT(Ink(h.left, h.top, h.right, h.bottom), 200) << "the running head";
    EXPECT_GT(Ink(f.left, f.top, f.right, f.bottom), 50) << "the page number";
    EXPECT_GT(Ink(body.right - kPitch, body.top, body.right, body.bottom), 500) << "the first column at the right";
    EXPECT_EQ(Ink(0, 0, kPageWidth, h.top), 0) << "top margin";
    EXPECT_EQ(Ink(0, h.bottom, kPageWidth, body.top), 0) << "between head and body";
    EXPECT_EQ(Ink(0, f.bottom, kPageWidth, kPageHeight), 0) << "bottom margin";
    EXPECT_EQ(Ink(0, 0, body.left, kPageHeight), 0) << "left margin";
    EXPECT_EQ(Ink(body.right, 0, kPageWidth, kPageHeight), 0) << "right margin";
}

// ---- a whole page -------------------------------------------------------------------------------------

namespace {

// A builder book read by the real reader, its page's element list paginated into screens, and
// the screens drawn by the drawing manager at one pixel per book unit.
class WholePageTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ResetRenderGlobals();
        SetDrawContext(&manager);
        SetReaderController(&controller);
        manager.Antialiasing = 1;
    }
    void TearDown() override
    {
        CRenderPaginator::DeleteScreens(screens);
        CRenderPaginator::FreeElements(&head);
        ResetRenderGlobals();
    }
    void Add(ObjectWriter object) { book.Add(object); }
    void Text(DWORD id, const TagWriter& stream, WORD type = KVF_TYPE_TEXT)
    {
        Add(ObjectWriter(id, type).Stream(stream.bytes()));
    }

    // Opens the book and paginates page `pageId` from side `side`; the first screen.
    CRenderScreen* Paginate(DWORD pageId, int32_t side)
    {
        reader = book.Open();
        SetBookReader(reader.get());
        SetBaseUnit(reader->m_pBookHeader->resolution);
        paginator.Init(reader.get(), &manager);
        head = paginator.BuildPageElements(pageId);
        EXPECT_NE(head, nullptr);
        CRenderScreenAttr* attr = paginator.CreateScreenAttr(pageId, 0, 100);
        EXPECT_NE(attr, nullptr);
        if (!head || !attr)
            return nullptr;
        EXPECT_EQ(paginator.PaginatePage(screens, nullptr, pageId, side, head, attr, nullptr, false), 1);
        screen = screens.IsEmpty() ? nullptr : screens.GetHead();
        return screen;
    }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    TestController controller;
    CRenderPaginator paginator;
    CRenderScreenList screens;
    SRenderElementNode* head = nullptr;
    CRenderScreen* screen = nullptr;
};

} // namespace

// A vertical page of a builder book with a running head, three columns of text and a page
// number, paginated from the page's element list: the page's panels are the screen's,
// its start and end name the text, and the drawn page reads as a page of a book.
TEST_F(WholePageTest, APageWithAHeaderTextAndAFooter)
{
    book.builder.bookHeader.pageWidth = 300;
    book.builder.bookHeader.pageHeight = 400;
    Add(ObjectWriter(10, KVF_TYPE_PAGE)
            .Tag(KVF_TAG_EVEN_HEADER, 12)
            .Tag(KVF_TAG_EVEN_FOOTER, 13)
            .Tag(KVF_TAG_TOP_MARGIN, 10)
            .Tag(KVF_TAG_HEADER_HEIGHT, 20)
            .Tag(KVF_TAG_HEADER_GAP, 10)
            .Tag(KVF_TAG_TEXT_HEIGHT, 320)
            .Tag(KVF_TAG_FOOTER_OFFSET, 30)
            .Tag(KVF_TAG_FOOTER_HEIGHT, 20)
            .Tag(KVF_TAG_EVEN_LEFT_MARGIN, 20)
            .Tag(KVF_TAG_TEXT_WIDTH, 260)
            .Stream(TagWriter().Tag(KVF_TAG_LINK, 20).bytes()));
    // Sizes in base units (the book's resolution): 63 is 14 pixels here, 90 is 20, 144 is 32.
    const auto SizedText = [](DWORD id, WORD size, WORD skip, const std::u16string& text) {
        return ObjectWriter(id, KVF_TYPE_TEXT)
            .Tag(KVF_TAG_FONT_SIZE, size)
            .Tag(KVF_TAG_BASELINE_SKIP, skip)
            .Stream(TagWriter().Chars(text).Tag(KVF_TAG_LINE_END, 1).bytes());
    };
    const auto block = [](DWORD id, WORD width, WORD height, WORD direction, DWORD content) {
        return ObjectWriter(id, KVF_TYPE_BLOCK)
            .Tag(KVF_TAG_BLOCK_WIDTH, width)
            .Tag(KVF_TAG_BLOCK_HEIGHT, height)
            .Tag(KVF_TAG_RULE_CODE, 0x22)
            .Tag(KVF_TAG_DIRECTION, direction)
            .Tag(KVF_TAG_HEAD_MARGIN, 0)
            .Tag(KVF_TAG_SIDE_MARGIN, 0)
            .Tag(KVF_TAG_FOOT_MARGIN, 0)
            .Stream(BlockContentStream(content));
    };
    Add(ObjectWriter(12, KVF_TYPE_HEADER)
            .Tag(KVF_TAG_DIRECTION, KVF_DIRECTION_HORIZONTAL)
            .Stream(TagWriter().Tag(KVF_TAG_LINK, 40).bytes()));
    Add(block(40, 260, 20, KVF_DIRECTION_HORIZONTAL, 41));
    Add(SizedText(41, 63, 90, u"第一章　吾輩は猫である"));
    Add(ObjectWriter(13, KVF_TYPE_FOOTER)
            .Tag(KVF_TAG_DIRECTION, KVF_DIRECTION_HORIZONTAL)
            .Stream(TagWriter().Tag(KVF_TAG_LINK, 42).bytes()));
    Add(block(42, 260, 20, KVF_DIRECTION_HORIZONTAL, 43));
    Add(SizedText(43, 63, 90, u"― 一二 ―"));
    Add(block(20, 260, 320, KVF_DIRECTION_VERTICAL, 21));
    Add(SizedText(21, 90, 144, u"吾輩は猫である。名前はまだ無い。どこで生れたか頓と見当がつかぬ。"));

    Paginate(10, 0);
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->m_evenHeader, nullptr);
    EXPECT_EQ(screen->m_drawnHeader, screen->m_evenHeader);
    EXPECT_EQ(screen->m_drawnFooter, screen->m_evenFooter);
    EXPECT_NE(screen->m_drawnFooter, nullptr);
    EXPECT_EQ(screen->m_currentContainer, screen->m_contentsPanel);

    const SRenderLocation* start = screen->GetStartLocation();
    const SRenderLocation* end = screen->GetEndLocation();
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(start->pageId, 10u);
    EXPECT_EQ(start->objectIds[0], 20u);
    EXPECT_EQ(start->textObjectId, 21u);
    EXPECT_EQ(start->charOffset, 0u);
    EXPECT_EQ(start->marker, 1u);
    EXPECT_EQ(end->objectIds[0], 20u);
    EXPECT_EQ(end->charOffset, 2u * 31) << "the last character";
    CRenderCharactor* first = AsGlyph(screen->FindByLocation(*start));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_code, u'吾');

    SetDisplayZoom({1, 1});
    view.hasBookmark = FALSE;
    auto page = White(300, 400);
    SetFirstDrawTarget(page.get());
    screen->Draw(0);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/screen-whole-page.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;
    const RECT text = screen->m_contentsPanel->m_layoutRect;
    auto ink = [&](LONG left, LONG top, LONG right, LONG bottom) {
        return InkIn(*page, left / U, top / U, right / U, bottom / U);
    };
    EXPECT_GT(ink(text.left, 10 * U, text.right, 30 * U), 50) << "the running head";
    EXPECT_GT(ink(text.left, 370 * U, text.right, 390 * U), 20) << "the page number";
    EXPECT_GT(ink(text.right - 40 * U, text.top, text.right, text.bottom), 500) << "the first column at the right";
    EXPECT_EQ(ink(0, 0, 300 * U, 10 * U), 0);
    EXPECT_EQ(ink(0, 0, 20 * U, 400 * U), 0);
}

// The page's background picture fills the body of its screens; a blank facing screen of a page
// whose style keeps no background shows none.
TEST_F(WholePageTest, TheBackgroundPictureFillsTheBody)
{
    book.builder.bookHeader.pageWidth = 300;
    book.builder.bookHeader.pageHeight = 400;
    picture_book::AddPictures(book);
    Add(ObjectWriter(60, KVF_TYPE_PAGE)
            .Tag(KVF_TAG_BACKGROUND, BackgroundParameter(2, picture_book::kWhole))
            .Stream(TagWriter().Tag(KVF_TAG_LINK, 20).bytes()));
    Add(ObjectWriter(20, KVF_TYPE_BLOCK).Stream(BlockContentStream(21)));
    Text(21, TagWriter().Chars(u"本").Tag(KVF_TAG_LINE_END, 1));
    Paginate(60, 0);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetPageBackgroundImage(), nullptr);

    SetDisplayZoom({1, 1});
    view.hasBookmark = FALSE;
    auto page = White(300, 400);
    SetFirstDrawTarget(page.get());
    screen->Draw(0);
    EXPECT_EQ(Pixel(*page, 5, 25), picture_book::kRed);
    EXPECT_EQ(Pixel(*page, 15, 25), picture_book::kGreen);
    EXPECT_EQ(Pixel(*page, 35, 45), picture_book::kRed) << "tiled";

    CRenderScreen* blank = paginator.CreateBlankScreen(screens, 0, 60, screen->m_attr, nullptr);
    ASSERT_NE(blank, nullptr);
    auto empty = White(300, 400);
    SetFirstDrawTarget(empty.get());
    blank->Draw(0);
    EXPECT_EQ(Ink(*empty).width, 0.0f);
}

// A page longer than a screen, paginated into a chain of screens: the sides alternate, the
// screens are linked in order, and each screen starts at the character after the last one of the
// screen before it, with its start offsets marked valid.
TEST_F(WholePageTest, TheScreensOfALongPageFollowOneAnother)
{
    book.builder.bookHeader.pageWidth = 300;
    book.builder.bookHeader.pageHeight = 400;
    std::u16string text;
    for (int i = 0; i < 8; ++i)
        text += u"吾輩は猫である。名前はまだ無い。どこで生れたか頓と見当がつかぬ。";
    Add(ObjectWriter(10, KVF_TYPE_PAGE).Stream(TagWriter().Tag(KVF_TAG_LINK, 20).bytes()));
    Add(ObjectWriter(20, KVF_TYPE_BLOCK)
            .Tag(KVF_TAG_BLOCK_WIDTH, 300)
            .Tag(KVF_TAG_BLOCK_HEIGHT, 400)
            .Stream(BlockContentStream(21)));
    Add(ObjectWriter(21, KVF_TYPE_TEXT)
            .Tag(KVF_TAG_FONT_SIZE, 90)
            .Tag(KVF_TAG_BASELINE_SKIP, 144)
            .Stream(TagWriter().Chars(text).Tag(KVF_TAG_LINE_END, 1).bytes()));
    ASSERT_NE(Paginate(10, 0), nullptr);
    ASSERT_GE(screens.GetCount(), 2);

    CRenderScreen* previous = nullptr;
    int32_t side = 0;
    for (POSITION pos = screens.GetHeadPosition(); pos;) {
        CRenderScreen* s = screens.GetNext(pos);
        SCOPED_TRACE(testing::Message() << "screen of side " << s->m_side);
        EXPECT_EQ(s->m_side, side);
        EXPECT_EQ(s->m_previousScreen, previous);
        if (previous) {
            EXPECT_EQ(previous->m_nextScreen, s);
        }
        const SRenderLocation* start = s->GetStartLocation();
        const SRenderLocation* end = s->GetEndLocation();
        ASSERT_NE(start, nullptr);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(start->objectIds[0], 20u);
        EXPECT_EQ(start->textObjectId, 21u);
        EXPECT_EQ(start->marker, 1u);
        EXPECT_LE(start->charOffset, end->charOffset);
        const DWORD expected = previous ? previous->GetEndLocation()->charOffset + 2 : 0;
        EXPECT_EQ(start->charOffset, expected) << "nothing lost or repeated";
        previous = s;
        side = side == 0 ? 1 : 0;
    }
    EXPECT_EQ(previous->GetEndLocation()->charOffset, 2 * (text.size() - 1));

    // The second screen, for a reader to look at: it goes on where the first stopped.
    SetDisplayZoom({1, 1});
    view.hasBookmark = FALSE;
    auto page = White(300, 400);
    SetFirstDrawTarget(page.get());
    SetSecondDrawTarget(page.get());
    screens.GetAt(screens.FindIndex(1))->Draw(0);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/screen-second-of-a-page.png";
    ASSERT_EQ(page->SavePng(path), gfx::Status::Ok) << path;
}
