// Pop-up blocks: the candidate positions beside a button in both writing directions, the modes
// of placing a button's pop-up, the placement at a pop-up control with clamping to the screen,
// the pane rectangle of a pop-up window beside its link, the search back for the block to lay
// out again, and the widest pages a book can name.
#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"

#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFTag.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderElement.h"
#include "render/RenderPopupWindow.h"
#include "render/tests/RenderTreeFixtures.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr WORD kHorizontal = WritingDirection::kHorizontal;
constexpr WORD kVertical = WritingDirection::kVertical;
constexpr LONG kUnit = 7200;
// The widest screen a book header can name, in layout units.
constexpr LONG kWidest = 65535 * kUnit;

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class PopupController : public TestController {
public:
    bool IsPopupWindowController() const override { return popupWindow; }
    bool popupWindow = false;
};

class PopupPlacementTest : public RenderStateTest {
protected:
    void SetUp() override
    {
        RenderStateTest::SetUp();
        SetReaderController(&controller);
        screen.SetLayoutRect(Rect(0, 0, 1000, 1000));
    }

    // A pop-up block of the screen holding one child of the given rect; the current container
    // is given back.
    CRenderPopupWindow* Popup(const RECT& child)
    {
        CRenderContainer* previous = nullptr;
        CRenderPopupWindow* block = screen.BeginPopupBlock(&previous);
        EXPECT_NE(block, nullptr);
        screen.SetCurrentContainer(previous);
        auto* inner = new CRenderBlock(BlockKind::kPlain, kHorizontal);
        inner->SetLayoutRect(child);
        block->CRenderContainer::AddItem(inner);
        return block;
    }
    static RECT ChildRect(CRenderBlock* block)
    {
        POSITION pos;
        return block->GetFirstWindowChild(pos)->m_layoutRect;
    }

    PopupController controller;
    CRenderScreen screen;
};

TEST_F(PopupPlacementTest, ThePopupBlockIsAWhiteHiddenPanelThreeScreensWide)
{
    CRenderBlock before(BlockKind::kPlain);
    screen.SetCurrentContainer(&before);
    screen.SetLayoutRect(Rect(0, 0, 600, 800));
    CRenderContainer* previous = nullptr;
    CRenderPopupWindow* block = screen.BeginPopupBlock(&previous);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(previous, &before);
    EXPECT_EQ(screen.m_currentContainer, block);
    EXPECT_EQ(block->m_parent, &screen);
    EXPECT_EQ(block->m_blockKind, BlockKind::kPopupWindow);
    EXPECT_EQ(block->m_attr.ruleCode, 0x22);
    EXPECT_EQ(block->m_attr.backgroundColour, 0xFFFFFFFFu);
    EXPECT_EQ(block->m_layoutRect, Rect(0, 0, 1800, 2400));
    EXPECT_EQ(block->m_active, 0);
    screen.SetCurrentContainer(nullptr);
    delete block;
}

// Each candidate beside the reference R is reached in turn: above, below, right and left of R
// in horizontal writing; right, left, above and below in vertical writing; each side with its
// three alignments. The bounds are (0, 0, 1000, 1000).
TEST_F(PopupPlacementTest, ThePositionIsTheFirstCandidateInsideTheBounds)
{
    struct Case {
        const char* name;
        WORD direction;
        RECT reference;
        LONG width, height;
        POINT want;
    };
    const Case cases[] = {
        {"above, left at R.left", kHorizontal, {400, 400, 500, 450}, 100, 100, {400, 300}},
        {"above, right at R.right", kHorizontal, {850, 400, 950, 450}, 200, 100, {750, 300}},
        {"above, right at B.right", kHorizontal, {300, 400, 700, 450}, 800, 100, {200, 300}},
        {"below, left at R.left", kHorizontal, {400, 50, 500, 100}, 100, 100, {400, 100}},
        {"below, right at R.right", kHorizontal, {850, 50, 950, 100}, 200, 100, {750, 100}},
        {"below, right at B.right", kHorizontal, {300, 50, 700, 100}, 800, 100, {200, 100}},
        {"right, top at R.top", kHorizontal, {400, 300, 500, 400}, 100, 650, {500, 300}},
        {"right, bottom at R.bottom", kHorizontal, {400, 500, 500, 600}, 100, 550, {500, 50}},
        {"right, top at B.top", kHorizontal, {400, 400, 500, 600}, 100, 700, {500, 0}},
        {"left, top at R.top", kHorizontal, {850, 300, 950, 400}, 100, 650, {750, 300}},
        {"left, bottom at R.bottom", kHorizontal, {850, 500, 950, 600}, 100, 550, {750, 50}},
        {"left, top at B.top", kHorizontal, {850, 400, 950, 600}, 100, 700, {750, 0}},
        {"nowhere: top-left corner", kHorizontal, {300, 300, 700, 700}, 600, 400, {0, 0}},

        {"right, top at R.top", kVertical, {400, 400, 500, 450}, 100, 100, {500, 400}},
        {"right, bottom at R.bottom", kVertical, {400, 850, 500, 950}, 100, 200, {500, 750}},
        {"right, top at B.top", kVertical, {400, 300, 500, 700}, 100, 800, {500, 0}},
        {"left, top at R.top", kVertical, {950, 400, 980, 450}, 100, 100, {850, 400}},
        {"left, bottom at R.bottom", kVertical, {950, 850, 980, 950}, 100, 200, {850, 750}},
        {"left, top at B.top", kVertical, {950, 300, 980, 700}, 100, 800, {850, 0}},
        {"above, left at R.left", kVertical, {400, 400, 500, 450}, 600, 100, {400, 300}},
        {"above, right at R.right", kVertical, {450, 400, 650, 450}, 600, 100, {50, 300}},
        {"above, right at B.right", kVertical, {300, 400, 700, 450}, 800, 100, {200, 300}},
        {"below, left at R.left", kVertical, {400, 50, 500, 100}, 600, 100, {400, 100}},
        {"below, right at R.right", kVertical, {450, 50, 650, 100}, 600, 100, {50, 100}},
        {"below, right at B.right", kVertical, {300, 50, 700, 100}, 800, 100, {200, 100}},
        {"nowhere: top-right corner", kVertical, {300, 300, 700, 700}, 600, 400, {400, 0}},
    };
    const RECT bounds = Rect(0, 0, 1000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction == kHorizontal ? "horizontal: " : "vertical: ") + c.name);
        RECT rect = Rect(-5, 7, -5 + c.width, 7 + c.height);
        screen.ChoosePopupPosition(rect, c.reference, c.direction, bounds);
        EXPECT_EQ(Describe(rect), Describe(Rect(c.want.x, c.want.y, c.want.x + c.width, c.want.y + c.height)));
    }
}

TEST_F(PopupPlacementTest, AButtonsPopupIsPlacedByItsModeAndMovesWithItsChildren)
{
    struct Case {
        const char* name;
        int mode;
        bool popupWindow;
        LONG width;
        RECT want;
        bool fits;
    };
    const Case cases[] = {
        {"mode 0: beside the button", 0, false, 200, {400, 300, 600, 400}, true},
        {"mode 1: centred at the top", 1, false, 200, {400, 0, 600, 100}, true},
        {"mode 16: centred", 16, false, 200, {400, 450, 600, 550}, true},
        {"mode 17: centred", 17, false, 200, {400, 450, 600, 550}, true},
        {"other modes: where it is", 5, false, 200, {10, 20, 210, 120}, true},
        {"wider than the screen", 1, false, 1200, {-100, 0, 1100, 100}, false},
        {"a pop-up window's body bounds it", 1, true, 200, {400, 100, 600, 200}, true},
        {"wider than a pop-up window's body", 1, true, 900, {50, 100, 950, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.popupWindow = c.popupWindow;
        screen.m_contentsPanel = new CRenderContentsPanel(kHorizontal);
        screen.m_contentsPanel->SetLayoutRect(Rect(100, 100, 900, 900));
        CRenderPopupWindow* block = Popup(Rect(10, 20, 10 + c.width, 120));
        EXPECT_EQ(screen.PlacePopupBlock(block, Rect(400, 400, 500, 450), kHorizontal, c.mode), c.fits);
        EXPECT_EQ(Describe(block->m_layoutRect), Describe(c.want));
        EXPECT_EQ(Describe(ChildRect(block)), Describe(c.want));
        EXPECT_TRUE(block->m_finished);
        EXPECT_EQ(block->m_active, 1);
        delete block;
        delete screen.m_contentsPanel;
        screen.m_contentsPanel = nullptr;
    }
}

// At a pop-up control the block goes to the offsets the control recorded in its enclosing
// block, from the content's left edge in horizontal writing and from its right edge in vertical
// writing, pulled back so that it stays on the screen.
TEST_F(PopupPlacementTest, AControlsPopupGoesToItsOffsetsAndIsPulledOntoTheScreen)
{
    struct Case {
        const char* name;
        WORD direction;
        LONG x, y, width;
        RECT want;
        bool fits;
    };
    const Case cases[] = {
        {"horizontal at the offsets", kHorizontal, 50, 50, 200, {150, 150, 350, 250}, true},
        {"horizontal past the right and bottom", kHorizontal, 900, 950, 200, {800, 900, 1000, 1000}, true},
        {"horizontal before the left and top", kHorizontal, -500, -500, 200, {0, 0, 200, 100}, true},
        {"horizontal wider than the screen", kHorizontal, 50, 50, 1200, {0, 150, 1200, 250}, false},
        {"vertical at the offsets", kVertical, 50, 50, 200, {350, 150, 550, 250}, true},
        {"vertical past the left", kVertical, 900, 50, 200, {0, 150, 200, 250}, true},
        {"vertical past the right", kVertical, -800, 50, 200, {800, 150, 1000, 250}, true},
        {"vertical wider than the screen", kVertical, 50, 50, 1200, {-200, 150, 1000, 250}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRenderBlock enclosing(BlockKind::kPlain, c.direction);
        enclosing.SetLayoutRect(Rect(100, 100, 600, 600));
        CRenderPopupWindow* block = Popup(Rect(0, 0, c.width, 100));
        EXPECT_EQ(screen.PlacePopupBlockAt(block, &enclosing, c.x, c.y), c.fits);
        EXPECT_EQ(Describe(block->m_layoutRect), Describe(c.want));
        EXPECT_EQ(Describe(ChildRect(block)), Describe(c.want));
        EXPECT_EQ(block->m_active, 1);
        delete block;
    }
}

// A pop-up window's pane is placed where it does not cover its link: centred at the top, then
// centred at the bottom, then in the corners; forced to the top, a pane wider than the screen
// keeps its left or right edge on the screen's. The pane comes in book units, goes out in
// layout units.
TEST_F(PopupPlacementTest, APopupPaneAvoidsItsLinkInTheOrderOfPlaces)
{
    constexpr LONG S = 100 * kUnit;
    struct Case {
        const char* name;
        LONG width;
        DWORD flags;
        RECT avoid;
        BOOL forceTop, preferLeft;
        POINT want;
    };
    const LONG centred = (S - 40 * kUnit) / 2;
    const Case cases[] = {
        {"nothing to avoid: centred at the top", 40, 0, {0, 0, 0, 0}, FALSE, FALSE, {centred, 0}},
        {"covers the link at the top: the bottom",
         40,
         0,
         {300000, 10000, 400000, 50000},
         FALSE,
         FALSE,
         {centred, S - 20 * kUnit}},
        {"covers it at both centres: top-left", 40, 0, {300000, 0, 400000, S}, FALSE, FALSE, {0, 0}},
        {"and at the top-left: top-right", 40, 0, {0, 0, 400000, S}, FALSE, FALSE, {S - 40 * kUnit, 0}},
        {"covers it everywhere: the top", 40, 0, {0, 0, S, S}, FALSE, FALSE, {centred, 0}},
        {"forced to the top", 40, 0, {300000, 10000, 400000, 50000}, TRUE, FALSE, {centred, 0}},
        {"flag 0x10 forces the top", 40, 0x10, {300000, 10000, 400000, 50000}, FALSE, FALSE, {centred, 0}},
        {"wider, forced, preferring the left", 150, 0x10, {0, 0, 0, 0}, FALSE, TRUE, {0, 0}},
        {"wider, forced", 150, 0, {0, 0, 0, 0}, TRUE, FALSE, {S - 150 * kUnit, 0}},
    };
    screen.SetLayoutRect(Rect(0, 0, S, S));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT rect = Rect(0, 0, c.width, 20);
        screen.PlacePopupRect(rect, c.flags, c.avoid, c.forceTop, c.preferLeft);
        EXPECT_EQ(Describe(rect),
                  Describe(Rect(c.want.x, c.want.y, c.want.x + c.width * kUnit, c.want.y + 20 * kUnit)));
    }
}

// A screen of 65535 book units, the most a book header names, gives a pop-up block three times
// as wide and high; sums of its edges, offsets and sizes pass 32 bits and must be worked out
// without overflow.
TEST_F(PopupPlacementTest, TheWidestPagesPlaceTheirPopupsWithoutOverflow)
{
    screen.SetLayoutRect(Rect(0, 0, kWidest, kWidest));
    CRenderContainer* previous = nullptr;
    CRenderPopupWindow* block = screen.BeginPopupBlock(&previous);
    ASSERT_NE(block, nullptr);
    screen.SetCurrentContainer(previous);
    const RECT whole = block->m_layoutRect;
    EXPECT_EQ(whole, Rect(0, 0, 3 * kWidest, 3 * kWidest));
    auto* inner = new CRenderBlock(BlockKind::kPlain, kHorizontal);
    inner->SetLayoutRect(whole);
    block->CRenderContainer::AddItem(inner);

    // A canvas whose content reaches below the screen, with the control's offsets at its far end.
    for (WORD direction : {kHorizontal, kVertical}) {
        CRenderBlock enclosing(BlockKind::kCanvas, direction);
        enclosing.SetLayoutRect(Rect(kWidest / 2, kWidest, kWidest + kWidest / 2, 2 * kWidest));
        EXPECT_FALSE(screen.PlacePopupBlockAt(block, &enclosing, kWidest, kWidest));
        EXPECT_EQ(block->m_layoutRect.top, 0);
        EXPECT_EQ(block->m_layoutRect.bottom - block->m_layoutRect.top, 3 * kWidest);
    }
    EXPECT_EQ(block->m_layoutRect.right, kWidest);
    for (int mode : {0, 1, 16}) {
        EXPECT_FALSE(
            screen.PlacePopupBlock(block, Rect(kWidest - 10, kWidest - 10, kWidest, kWidest), kHorizontal, mode));
        EXPECT_EQ(block->m_layoutRect.right - block->m_layoutRect.left, 3 * kWidest);
    }
    delete block;

    // A pop-up window pane twice as wide as the widest page, as the controller limits it.
    RECT pane = Rect(0, 0, 2 * 65535, 65535 + 20);
    screen.PlacePopupRect(pane, 0, Rect(0, 0, 0, 0), FALSE, FALSE);
    EXPECT_EQ(pane.right - pane.left, 2 * kWidest);
    EXPECT_EQ(pane.left, (kWidest - 2 * kWidest) / 2);
}

// The block laid out again after a stop is found by walking back over the pending begins of
// blocks, mini pages, block lists and canvases; a begin to start from counts itself.
class RetryBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // page 10 -> block 20 -> block 21 -> text 22
        book.Add(ObjectWriter(10, KVF_TYPE_PAGE).Stream(TagWriter().Tag(KVF_TAG_LINK, 20).bytes()));
        book.Add(ObjectWriter(20, KVF_TYPE_BLOCK).Stream(BlockContentStream(21)));
        book.Add(ObjectWriter(21, KVF_TYPE_BLOCK).Stream(BlockContentStream(22)));
        book.Add(ObjectWriter(22, KVF_TYPE_TEXT).Stream(TagWriter().Chars(u"本文").bytes()));
        reader = book.Open();
        paginator.Init(reader.get(), &manager);
        head = paginator.BuildPageElements(10);
        ASSERT_NE(head, nullptr);
        for (SRenderElementNode* node = head; node; node = node->next)
            nodes.push_back(node);
        // <2.10 <6.20 <6.21 <10.22 本 文 >10.22 >6.21 >6.20
        ASSERT_EQ(nodes.size(), 9u);
    }
    void TearDown() override { CRenderPaginator::FreeElements(&head); }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFBmpMemManager manager{nullptr};
    CRenderPaginator paginator;
    SRenderElementNode* head = nullptr;
    std::vector<SRenderElementNode*> nodes;
};

TEST_F(RetryBlockTest, WalksBackOverPendingBlockBegins)
{
    struct Case {
        const char* name;
        int from, stop, count, want; // node indexes, -1 for none
    };
    const Case cases[] = {
        {"count 0 gives from", 4, 1, 0, 4},
        {"from at stop gives from", 2, 2, 3, 2},
        {"one block back from a character", 4, 1, 1, 2},
        {"two blocks back", 4, 1, 2, 1},
        {"a text begin counts itself", 3, 1, 1, 1},
        {"too many", 4, -1, 3, -1},
        {"the walk ends at stop", 4, 2, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SRenderElementNode* stop = c.stop < 0 ? nullptr : nodes[c.stop];
        SRenderElementNode* want = c.want < 0 ? nullptr : nodes[c.want];
        EXPECT_EQ(CRenderPaginator::FindRetryBlock(nodes[c.from], stop, c.count), want);
    }
    // A block already consumed is passed over.
    nodes[2]->element->flags &= ~RENDER_ELEMENT_PENDING;
    EXPECT_EQ(CRenderPaginator::FindRetryBlock(nodes[4], nullptr, 1), nodes[1]);
}

} // namespace

namespace {

// Spies on the parts the screen is told to forget: the trial layouts of a pop-up that did not
// fit are deleted at the text scale they were laid out at.
class ScaleNotingScreen : public CRenderScreen {
public:
    void ForgetPart(CRenderParts* part) override
    {
        const SRatio scale = GetTextScale();
        if (scales.empty() || !(scales.back() == scale))
            scales.push_back(scale);
        CRenderScreen::ForgetPart(part);
    }
    std::vector<SRatio> scales;
};

// A book whose pop-up object shows a window holding one horizontal block with a paragraph, and a
// screen of the book's empty page 600 x 800 units to show it on.
struct PopupScene {
    static constexpr DWORD kPage = 10;
    static constexpr DWORD kWindow = 30;
    static constexpr DWORD kBlock = 31;
    static constexpr DWORD kText = 32;
    static constexpr DWORD kPopup = 40;

    PopupScene(WORD blockWidth, WORD blockHeight, DWORD windowLink = kWindow, DWORD blockContent = kText)
    {
        book.Add(ObjectWriter(kPage, KVF_TYPE_PAGE).Stream(TagWriter().bytes()));
        book.Add(ObjectWriter(kWindow, KVF_TYPE_WINDOW).Stream(TagWriter().Tag(KVF_TAG_LINK, kBlock).bytes()));
        book.Add(ObjectWriter(kBlock, KVF_TYPE_BLOCK)
                     .Tag(KVF_TAG_BLOCK_WIDTH, blockWidth)
                     .Tag(KVF_TAG_BLOCK_HEIGHT, blockHeight)
                     .Tag(KVF_TAG_DIRECTION, kHorizontal)
                     .Stream(BlockContentStream(blockContent)));
        book.Add(ObjectWriter(kText, KVF_TYPE_TEXT)
                     .Stream(TagWriter().Chars(u"ポップアップの本文").Tag(KVF_TAG_PARAGRAPH_END).bytes()));
        book.Add(ObjectWriter(kPopup, KVF_TYPE_POPUP_WIN).Tag(KVF_TAG_LINK, windowLink));
        reader = book.Open();
        paginator.Init(reader.get(), &manager);
        SetDrawContext(&manager);
        SetBookReader(reader.get());
        SetReaderController(&controller);
        SetBaseUnit(1600);
        CRenderScreenAttr* attr = paginator.CreateScreenAttr(kPage, 0, 100);
        EXPECT_NE(attr, nullptr);
        screen.SetLayoutRect(Rect(0, 0, 600 * kUnit, 800 * kUnit));
        EXPECT_EQ(screen.BeginPage(0, attr), 1);
    }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFBmpMemManager manager{nullptr};
    CRenderPaginator paginator;
    PopupController controller;
    ScaleNotingScreen screen;
};

class PopupLayoutTest : public RenderStateTest {};

// The fitting loop: a pop-up laid out at the text scale in force is laid out again 1/20 smaller
// each time it does not fit on the screen, down to scale 1, and records the scale it was laid out
// at relative to the one in force. The block of the pop-up is as wide as its book width at the
// text scale; the screen is 600 units wide.
TEST_F(PopupLayoutTest, APopupThatDoesNotFitIsLaidOutAgainSmallerDownToScaleOne)
{
    struct Case {
        const char* name;
        WORD width;
        SRatio scale;
        std::vector<SRatio> discarded;
        SRatio recorded;
        bool fits;
    };
    const Case cases[] = {
        {"fits at once", 200, {3, 2}, {}, {1, 1}, true},
        {"fits at 1.2", 500, {3, 2}, {{3, 2}, {29, 20}, {7, 5}, {27, 20}, {13, 10}, {5, 4}}, {4, 5}, true},
        {"never fits",
         700,
         {3, 2},
         {{3, 2}, {29, 20}, {7, 5}, {27, 20}, {13, 10}, {5, 4}, {6, 5}, {23, 20}, {11, 10}, {21, 20}},
         {2, 3},
         false},
        {"at scale 1 laid out once", 700, {1, 1}, {}, {1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopupScene scene(c.width, 100);
        CRenderScreen& screen = scene.screen;
        SetTextScale(c.scale);
        CRenderContainer* before = screen.m_currentContainer;
        CRenderBlock* block = scene.paginator.LayoutPopup(&screen, screen.m_contentsPanel, PopupScene::kPopup, 0, 0);
        ASSERT_NE(block, nullptr);
        // The scales of the layouts thrown away; the one kept was laid out at scale x recorded.
        std::vector<SRatio> discarded = scene.screen.scales;
        if (!discarded.empty() && discarded.back() == SRatio::Multiply(c.scale, block->m_blockScale))
            discarded.pop_back();
        EXPECT_EQ(discarded.size(), c.discarded.size());
        for (size_t i = 0; i < std::min(discarded.size(), c.discarded.size()); ++i)
            EXPECT_TRUE(discarded[i] == c.discarded[i]) << i << ": " << discarded[i].num << "/" << discarded[i].den;
        EXPECT_TRUE(block->m_blockScale == c.recorded) << block->m_blockScale.num << "/" << block->m_blockScale.den;
        const SRatio laidOut = SRatio::Multiply(c.scale, c.recorded);
        EXPECT_EQ(block->m_layoutRect.right - block->m_layoutRect.left,
                  MulDiv(c.width * kUnit, laidOut.num, laidOut.den));
        const RECT& s = screen.m_layoutRect;
        const RECT& r = block->m_layoutRect;
        EXPECT_EQ(r.left >= s.left && r.right <= s.right && r.top >= s.top && r.bottom <= s.bottom, c.fits);
        EXPECT_EQ(block->m_active, 1);
        // The page's scale, container and open objects are as they were.
        EXPECT_TRUE(GetTextScale() == c.scale);
        EXPECT_EQ(screen.m_currentContainer, before);
        EXPECT_EQ(screen.m_nestingDepth, 0);
        delete block;
    }
}

// A button's pop-up goes beside the button; the page's open objects on the screen are left as
// they were. Objects that are not pop-ups give no block.
TEST_F(PopupLayoutTest, AButtonsPopupGoesBesideItAndLeavesThePagesOpenObjects)
{
    PopupScene scene(200, 100);
    CRenderScreen& screen = scene.screen;
    ASSERT_EQ(screen.PushNesting(KVF_TYPE_BLOCK, nullptr, 99, nullptr, nullptr, false), 1);
    const RECT button = Rect(100 * kUnit, 400 * kUnit, 150 * kUnit, 420 * kUnit);

    CKVFHeldObject popup(scene.reader.get(), PopupScene::kPopup);
    CRenderBlock* block = scene.paginator.LayoutPopupFromButton(popup.get(), &screen, button, kHorizontal, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->m_layoutRect.left, button.left);
    EXPECT_EQ(block->m_layoutRect.bottom, button.top);
    EXPECT_EQ(block->m_layoutRect.right - block->m_layoutRect.left, 200 * kUnit);
    EXPECT_TRUE(block->m_blockScale == (SRatio{1, 1}));
    // The pop-up's text is set in it, in order.
    std::u16string text;
    SRenderWalk walk;
    block->BeginWalk(walk);
    while (CRenderParts* part = block->NextWalkItem(walk))
        if (CRenderCharactor* glyph = AsGlyph(part))
            text += glyph->m_code;
    EXPECT_TRUE(text == u"ポップアップの本文");
    EXPECT_EQ(screen.m_nestingDepth, 1);
    EXPECT_EQ(screen.m_nesting[0].id, 99u);
    delete block;

    CKVFHeldObject notPopup(scene.reader.get(), PopupScene::kBlock);
    EXPECT_EQ(scene.paginator.LayoutPopupFromButton(notPopup.get(), &screen, button, kHorizontal, 0), nullptr);
    EXPECT_EQ(scene.paginator.LayoutPopupFromButton(nullptr, &screen, button, kHorizontal, 0), nullptr);
    EXPECT_EQ(scene.paginator.LayoutPopup(&screen, screen.m_contentsPanel, PopupScene::kBlock, 0, 0), nullptr);
    EXPECT_EQ(scene.paginator.LayoutPopup(&screen, screen.m_contentsPanel, 999, 0, 0), nullptr);
    EXPECT_EQ(screen.m_nestingDepth, 1);
}

// Damaged pop-ups end: a window that links itself through its block, a pop-up naming no window,
// and one naming a window that is missing.
TEST_F(PopupLayoutTest, DamagedPopupsEndWithOrWithoutABlock)
{
    struct Case {
        const char* name;
        DWORD windowLink; // what the pop-up object names
        DWORD blockContent;
        bool block;
    };
    const Case cases[] = {
        {"a window in a cycle", PopupScene::kWindow, PopupScene::kWindow, true},
        {"no window", 0, PopupScene::kText, false},
        {"a missing window", 999, PopupScene::kText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopupScene scene(200, 100, c.windowLink, c.blockContent);
        CRenderBlock* block =
            scene.paginator.LayoutPopup(&scene.screen, scene.screen.m_contentsPanel, PopupScene::kPopup, 0, 0);
        EXPECT_EQ(block != nullptr, c.block);
        EXPECT_EQ(scene.screen.m_nestingDepth, 0);
        delete block;
    }
}

} // namespace
