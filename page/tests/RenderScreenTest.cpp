// The screen: its shared panels and their references, the sides, the open-object stack, ending
// and emptiness, carried state, show order, reading positions at every level, hits, buttons and
// drawing; and the paginator's screens.
#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"

#include "bookfile/KVFLocation.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderElement.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderImageBox.h"
#include "render/RenderTextBox.h"
#include "render/tests/RecordingDrawContext.h"
#include "render/tests/RenderTreeFixtures.h"

#include <gtest/gtest.h>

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

void Nest(CRenderContainer* parent, CRenderItem* child)
{
    parent->CRenderContainer::AddItem(child);
}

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

    attr->m_showOrderList.AddTail(SShowOrder{0xF52D, 7});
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
    rule.code = 0xF54E;
    next->m_carriedRuleControl = &rule;
    next->m_ruleCarry = 1;
    next->CarryOver(next);
    EXPECT_EQ(next->m_carriedRuleControl, &rule);
    EXPECT_EQ(next->m_ruleCarry, 1) << "read before the panes are dropped";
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
