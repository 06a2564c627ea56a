// Object placement on builder-book pages read with the real reader into their element lists:
// begins and ends refused where no object is open to take them, headers and footers read into the
// panels of their side, canvases that scale the text inside them, the text boxes of block lists,
// texts and mini pages continued from the previous screen, picture buttons with their records,
// pop-up controls, shrinking to fit, last lines that do not fit, and a page drawn to a picture.
#include "bookfile/KVFTagCodes.h"
#include "page/ButtonRecordAllocator.h"
#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "page/tests/PaginatedPageFixtures.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderButtonBox.h"
#include "render/RenderButtonInfo.h"
#include "render/RenderCanvas.h"
#include "render/RenderContentsPanel.h"
#include "render/RenderElement.h"
#include "render/RenderHeaderFooter.h"
#include "render/RenderMiniPage.h"
#include "render/RenderState.h"
#include "render/RenderTextBox.h"
#include "render/RenderTimedControls.h"
#include "render/tests/RenderTreeFixtures.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#ifndef KVF_TEST_OUTPUT_DIR
#define KVF_TEST_OUTPUT_DIR "."
#endif

// Ratios read as num/den in failure messages.
static void PrintTo(const SRatio& r, std::ostream* os) { *os << r.num << "/" << r.den; }

namespace {

constexpr LONG U = CRenderScreenAttr::kUnit;
constexpr DWORD kPageId = 10;

// The render items of one container's children that are blocks of the given kind.
template <typename T>
std::vector<T*> ChildBlocks(const CRenderContainer* container, WORD kind)
{
    std::vector<T*> out;
    for (POSITION pos = container->m_children.GetHeadPosition(); pos;) {
        CRenderBlock* block = AsBlock(container->m_children.GetNext(pos));
        if (block && block->m_blockKind == kind)
            out.push_back(static_cast<T*>(block));
    }
    return out;
}

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRenderGlobals();
        book.builder.bookHeader.pageWidth = 600;
        book.builder.bookHeader.pageHeight = 800;
    }
    void TearDown() override
    {
        Reset();
        ResetRenderGlobals();
    }
    // Drops the screens, the page and the book, for a test that makes another book.
    void Reset()
    {
        screens.clear();
        if (attr)
            attr->Release();
        attr = nullptr;
        CRenderPaginator::FreeElements(&head);
        head = nullptr;
        reader.reset();
        ReaderTestBook fresh;
        std::swap(book.builder, fresh.builder);
        SetUp();
    }

    void Add(ObjectWriter object) { book.Add(object); }
    // An object whose stream links the ids in order.
    void Linked(ObjectWriter object, const std::vector<DWORD>& ids)
    {
        TagWriter stream;
        for (DWORD linked : ids)
            stream.Tag(KVF_TAG_LINK, linked);
        object.Stream(stream.bytes());
        book.Add(object);
    }
    void Text(DWORD id, const std::u16string& chars)
    {
        Add(ObjectWriter(id, KVF_TYPE_TEXT).Stream(TagWriter().Chars(chars).bytes()));
    }
    // A block (or block list) linking a text of its own.
    void TextBlock(DWORD textId, const std::u16string& chars, ObjectWriter block)
    {
        block.Stream(BlockContentStream(textId));
        book.Add(block);
        Text(textId, chars);
    }
    void TextBlock(DWORD blockId, DWORD textId, const std::u16string& chars)
    {
        TextBlock(textId, chars, ObjectWriter(blockId, KVF_TYPE_BLOCK));
    }

    // Opens the book, reads the page's element list and its screen attributes.
    void Open()
    {
        reader = book.Open();
        SetBookReader(reader.get());
        SetDrawContext(&manager);
        paginator.Init(reader.get(), &manager);
        head = paginator.BuildPageElements(kPageId);
        ASSERT_NE(head, nullptr);
        attr = LoadPageScreenAttr(reader.get(), kPageId);
        ASSERT_NE(attr, nullptr);
    }

    // A new screen of the page, chained after the last one.
    CRenderScreen* NewScreen(int32_t side, RECT rect = RECT{0, 0, 600 * U, 800 * U})
    {
        auto screen = std::make_unique<CRenderScreen>();
        screen->SetLayoutRect(rect);
        screen->m_pageId = kPageId;
        if (!screens.empty()) {
            screen->m_previousScreen = screens.back().get();
            screens.back()->m_nextScreen = screen.get();
        }
        EXPECT_EQ(screen->BeginPage(side, attr), 1);
        screens.push_back(std::move(screen));
        return screens.back().get();
    }

    // The node of the element of that kind, code and value.
    SRenderElementNode* Find(WORD kind, WORD code, DWORD value)
    {
        for (SRenderElementNode* node = head; node; node = node->next)
            if (node->element->kind == kind && node->element->code == code && node->element->value == value)
                return node;
        ADD_FAILURE() << "no element " << kind << "/" << code << "." << value;
        return nullptr;
    }
    SRenderElementNode* Begin(WORD type, DWORD id) { return Find(RENDER_ELEMENT_BEGIN, type, id); }
    SRenderElementNode* End(WORD type, DWORD id) { return Find(RENDER_ELEMENT_END, type, id); }

    static DWORD Process(CRenderScreen* screen, SRenderElementNode* node)
    {
        node->element->node = node;
        return screen->ProcessElement(node->element);
    }
    // Feeds the elements from `from` through `to` (the end of the list when null); the statuses.
    static std::vector<DWORD> Feed(CRenderScreen* screen, SRenderElementNode* from, SRenderElementNode* to = nullptr)
    {
        std::vector<DWORD> statuses;
        for (SRenderElementNode* node = from; node; node = node->next) {
            statuses.push_back(Process(screen, node));
            if (node == to)
                break;
        }
        return statuses;
    }

    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFBmpMemManager manager{nullptr};
    CRenderPaginator paginator;
    SRenderElementNode* head = nullptr;
    CRenderScreenAttr* attr = nullptr;
    std::vector<std::unique_ptr<CRenderScreen>> screens;
};

} // namespace

// Texts, pictures and buttons go into an open block; an end is taken only by the object open on
// top of the stack, and a header of the wrong class is refused.
TEST_F(PlacementTest, BeginsAndEndsWithoutTheirOpenObjectAreRefused)
{
    Linked(ObjectWriter(kPageId, KVF_TYPE_PAGE), {11, 20, 30});
    Text(11, u"外");
    TextBlock(20, 21, u"甲");
    TextBlock(30, 31, u"乙");
    Open();
    CRenderScreen* screen = NewScreen(1);

    struct Step {
        SRenderElementNode* node;
        DWORD expected;
        const char* what;
    };
    const Step steps[] = {
        {head, RenderStatus::kDone, "the page"},
        {Begin(KVF_TYPE_TEXT, 11), RenderError::kBadObject, "a text directly in the page"},
        {End(KVF_TYPE_TEXT, 11), RenderError::kBadObject, "an end with nothing open"},
        {Begin(KVF_TYPE_BLOCK, 20), RenderStatus::kAccepted, "a block"},
        {End(KVF_TYPE_BLOCK, 30), RenderError::kBadObject, "the end of another block"},
        {End(KVF_TYPE_TEXT, 21), RenderError::kBadObject, "the end of a text not begun"},
        {Begin(KVF_TYPE_TEXT, 21), RenderStatus::kAccepted, "the block's text"},
        {End(KVF_TYPE_TEXT, 31), RenderError::kBadObject, "the end of another text"},
        {End(KVF_TYPE_BLOCK, 20), RenderStatus::kDone, "the block's end"},
        {End(KVF_TYPE_BLOCK, 20), RenderError::kBadObject, "the block's end again"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(Process(screen, step.node), step.expected);
    }
    EXPECT_EQ(screen->m_nestingDepth, 0);
    // Only the block's text made a text box.
    auto boxes = ChildBlocks<CRenderTextBox>(screen->m_contentsPanel, BlockKind::kTextBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->m_textObjectId, 21u);
    EXPECT_EQ(boxes[0]->m_sourceId, 20u);

    // A header begin whose object is a text is refused, and no panel is made for it.
    SRenderElement* text = Begin(KVF_TYPE_TEXT, 11)->element;
    text->code = KVF_TYPE_HEADER;
    text->extra = RENDER_ROLE_ODD_HEADER;
    EXPECT_EQ(Process(screen, text->node), RenderError::kBadObject);
    EXPECT_EQ(screen->m_oddHeader, nullptr);
    EXPECT_EQ(screen->m_nestingDepth, 0);
}

// Each header goes into the shared panel of its side, made once with the object's look and the
// attribute's rectangle moved by the screen's origin, at text scale 100 %; a second header for the
// same side is read into the panel that exists.
TEST_F(PlacementTest, HeadersAreReadIntoThePanelOfTheirSide)
{
    ObjectWriter page(kPageId, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_TOP_MARGIN, 10)
        .Tag(KVF_TAG_HEADER_HEIGHT, 30)
        .Tag(KVF_TAG_HEADER_GAP, 5)
        .Tag(KVF_TAG_TEXT_HEIGHT, 700)
        .Tag(KVF_TAG_TEXT_WIDTH, 500)
        .Tag(KVF_TAG_ODD_LEFT_MARGIN, 20)
        .Tag(KVF_TAG_EVEN_LEFT_MARGIN, 40)
        .Tag(KVF_TAG_ODD_HEADER, 11)
        .Tag(KVF_TAG_EVEN_HEADER, 12);
    Linked(page, {20});
    Linked(ObjectWriter(11, KVF_TYPE_HEADER)
               .Tag(KVF_TAG_DIRECTION, 0x34)
               .Tag(KVF_TAG_BACKGROUND_COLOR, 0x00FF0000)
               .Tag(KVF_TAG_FRAME_WIDTH, 2),
           {13});
    Linked(ObjectWriter(12, KVF_TYPE_HEADER), {15});
    TextBlock(14, u"柱",
              ObjectWriter(13, KVF_TYPE_BLOCK)
                  .Tag(KVF_TAG_RULE_CODE, 0x44)
                  .Tag(KVF_TAG_BLOCK_WIDTH, 100)
                  .Tag(KVF_TAG_BLOCK_HEIGHT, 20));
    TextBlock(16, u"偶",
              ObjectWriter(15, KVF_TYPE_BLOCK)
                  .Tag(KVF_TAG_RULE_CODE, 0x44)
                  .Tag(KVF_TAG_BLOCK_WIDTH, 100)
                  .Tag(KVF_TAG_BLOCK_HEIGHT, 20));
    TextBlock(20, 21, u"本文");
    Open();
    SetTextScale({3, 2});
    const RECT screenRect{1000, 2000, 1000 + 600 * U, 2000 + 800 * U};
    CRenderScreen* screen = NewScreen(1, screenRect);

    for (DWORD status : Feed(screen, head))
        EXPECT_LT(status, 0x80000000u);
    CRenderHeaderFooter* odd = screen->m_oddHeader;
    ASSERT_NE(odd, nullptr);
    ASSERT_NE(screen->m_evenHeader, nullptr);
    EXPECT_EQ(screen->m_drawnHeader, odd);
    EXPECT_EQ(odd->m_sourceId, 11u);
    EXPECT_EQ(odd->m_parent, screen);
    EXPECT_EQ(odd->m_refCount, 1);
    RECT expected = attr->m_oddHeaderRect;
    OffsetRect(&expected, 1000, 2000);
    EXPECT_TRUE(EqualRect(&odd->m_layoutRect, &expected));
    EXPECT_EQ(odd->GetDirection(), WritingDirection::kHorizontal);
    EXPECT_EQ(odd->m_attr.ruleCode, 0x44);
    EXPECT_EQ(odd->m_attr.backgroundColour, ConvertBookColour(0x00FF0000));
    EXPECT_EQ(odd->m_attr.frameWidth, 2 * U);
    EXPECT_EQ(screen->m_evenHeader->m_attr.backgroundColour, 0u);
    // The header's text was loaded at 100 %, the body's at the page's scale, which is in force
    // again after the headers.
    auto headerBoxes = ChildBlocks<CRenderTextBox>(odd, BlockKind::kTextBox);
    ASSERT_EQ(headerBoxes.size(), 1u);
    EXPECT_EQ(headerBoxes[0]->m_loadZoom, (SRatio{1, 1}));
    auto bodyBoxes = ChildBlocks<CRenderTextBox>(screen->m_contentsPanel, BlockKind::kTextBox);
    ASSERT_EQ(bodyBoxes.size(), 1u);
    EXPECT_EQ(bodyBoxes[0]->m_loadZoom, (SRatio{3, 2}));
    EXPECT_EQ(GetTextScale(), (SRatio{3, 2}));
    EXPECT_EQ(screen->m_currentContainer, screen->m_contentsPanel);

    // The odd header once more: the same panel takes a second text box.
    for (DWORD status : Feed(screen, Begin(KVF_TYPE_HEADER, 11), End(KVF_TYPE_HEADER, 11)))
        EXPECT_LT(status, 0x80000000u);
    EXPECT_EQ(screen->m_oddHeader, odd);
    EXPECT_EQ(odd->m_refCount, 1);
    EXPECT_EQ(ChildBlocks<CRenderTextBox>(odd, BlockKind::kTextBox).size(), 2u);
    EXPECT_EQ(screen->m_currentContainer, screen->m_contentsPanel);
    EXPECT_EQ(screen->m_nestingDepth, 0);
}

// A canvas of 300 units laid out 600 wide at double scale multiplies the text scale inside it by
// 600/300; a fixed canvas sets the text at 100 %. Its end gives the page's scale back.
TEST_F(PlacementTest, ACanvasScalesTheTextInsideItUntilItsEnd)
{
    // A canvas with a view point (role 1) in the page body tells the screen; mode 0x10 adds that
    // its waits time out.
    struct Case {
        WORD rule;
        SRatio inside;
        SRatio canvasZoom;
        LONG width;
        DWORD role;
        WORD mode;
        int32_t canvasFlags;
    };
    const Case cases[] = {
        {0x22, {4, 1}, {2, 1}, 600 * U, RENDER_ROLE_CANVAS_WITH_END, 0x10, 3},
        {0x44, {1, 1}, {1, 1}, 300 * U, RENDER_ROLE_CANVAS_WITH_END, 0x1, 1},
        {0x44, {1, 1}, {1, 1}, 300 * U, RENDER_ROLE_ORDINARY, 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << " role " << c.role);
        Reset();
        Linked(ObjectWriter(kPageId, KVF_TYPE_PAGE).Tag(KVF_TAG_DIRECTION, 0x34), {30, 40});
        Linked(ObjectWriter(30, KVF_TYPE_CANVAS)
                   .Tag(KVF_TAG_DIRECTION, 0x34)
                   .Tag(KVF_TAG_CANVAS_WIDTH, 300)
                   .Tag(KVF_TAG_CANVAS_HEIGHT, 200)
                   .Tag(KVF_TAG_RULE_CODE, c.rule)
                   .Tag(KVF_TAG_SHOW_ORDER_OPTIONS, c.mode),
               {31});
        TextBlock(31, 32, u"絵");
        TextBlock(41, u"後",
                  ObjectWriter(40, KVF_TYPE_BLOCK)
                      .Tag(KVF_TAG_RULE_CODE, 0x44)
                      .Tag(KVF_TAG_BLOCK_WIDTH, 100)
                      .Tag(KVF_TAG_BLOCK_HEIGHT, 50));
        Open();
        const SRatio page{2, 1};
        SetTextScale(page);
        CRenderScreen* screen = NewScreen(1);

        Begin(KVF_TYPE_CANVAS, 30)->element->extra = c.role;
        Feed(screen, head, Begin(KVF_TYPE_CANVAS, 30));
        auto canvases = ChildBlocks<CRenderCanvas>(screen->m_contentsPanel, BlockKind::kCanvas);
        ASSERT_EQ(canvases.size(), 1u);
        CRenderCanvas* canvas = canvases[0];
        EXPECT_EQ(screen->m_canvasFlags, c.canvasFlags);
        EXPECT_EQ(canvas->m_layoutRect.right - canvas->m_layoutRect.left, c.width);
        EXPECT_EQ(canvas->m_canvasZoom, c.canvasZoom);
        EXPECT_EQ(GetTextScale(), c.inside);
        Feed(screen, Begin(KVF_TYPE_BLOCK, 31), End(KVF_TYPE_BLOCK, 31));
        auto inner = ChildBlocks<CRenderTextBox>(canvas, BlockKind::kTextBox);
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner[0]->m_loadZoom, c.inside);
        EXPECT_EQ(Process(screen, End(KVF_TYPE_CANVAS, 30)), RenderStatus::kDone);
        EXPECT_EQ(GetTextScale(), page);
        Feed(screen, Begin(KVF_TYPE_BLOCK, 40));
        auto after = ChildBlocks<CRenderTextBox>(screen->m_contentsPanel, BlockKind::kTextBox);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0]->m_loadZoom, page);
    }
}

// A canvas that cannot be recorded as open is not placed, so the text scale never stays at the
// canvas's.
TEST_F(PlacementTest, ACanvasBeyondAFullStackIsRefusedAndLeavesTheScale)
{
    Linked(ObjectWriter(kPageId, KVF_TYPE_PAGE), {30});
    Linked(ObjectWriter(30, KVF_TYPE_CANVAS)
               .Tag(KVF_TAG_CANVAS_WIDTH, 300)
               .Tag(KVF_TAG_CANVAS_HEIGHT, 200)
               .Tag(KVF_TAG_RULE_CODE, 0x22),
           {});
    Open();
    SetTextScale({2, 1});
    CRenderScreen* screen = NewScreen(1);
    for (DWORD id = 1; id <= CRenderScreen::kMaxNesting; ++id)
        ASSERT_EQ(screen->PushNesting(KVF_TYPE_BLOCK, nullptr, 1000 + id, nullptr, nullptr, false), 1);
    EXPECT_EQ(Process(screen, Begin(KVF_TYPE_CANVAS, 30)), RenderError::kBadObject);
    EXPECT_TRUE(ChildBlocks<CRenderCanvas>(screen->m_contentsPanel, BlockKind::kCanvas).empty());
    EXPECT_EQ(GetTextScale(), (SRatio{2, 1}));
    EXPECT_EQ(Process(screen, End(KVF_TYPE_CANVAS, 30)), RenderError::kBadObject);
    EXPECT_EQ(GetTextScale(), (SRatio{2, 1}));
    EXPECT_EQ(screen->m_nestingDepth, CRenderScreen::kMaxNesting);
}

// The rule code a text box takes in a block list: members followed by another are fixed unless
// scaled on both sides; the last member grows across its lines.
TEST_F(PlacementTest, BlockListTextBoxesTakeTheRuleOfTheirPlaceInTheChain)
{
    Add(ObjectWriter(30, KVF_TYPE_BLOCK_LIST).Tag(KVF_TAG_NEXT_BLOCK_LIST, 31).Stream(BlockContentStream(0)));
    Add(ObjectWriter(31, KVF_TYPE_BLOCK_LIST).Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, 30).Stream(BlockContentStream(0)));
    Linked(ObjectWriter(kPageId, KVF_TYPE_PAGE), {});
    Open();
    CKVFHeldObject followed(reader.get(), 30);
    CKVFHeldObject last(reader.get(), 31);
    ASSERT_NE(followed.As<CKVFBlockList>(), nullptr);
    ASSERT_NE(last.As<CKVFBlockList>(), nullptr);

    struct Case {
        CKVFBlockList* list;
        WORD direction;
        SHORT rule;
        SHORT expected;
    };
    CKVFBlockList* f = followed.As<CKVFBlockList>();
    CKVFBlockList* l = last.As<CKVFBlockList>();
    const Case cases[] = {
        {f, WritingDirection::kVertical, 0x12, 0x44},   {f, WritingDirection::kHorizontal, 0x41, 0x44},
        {f, WritingDirection::kVertical, 0x22, 0x22},   {f, WritingDirection::kHorizontal, 0x44, 0x44},
        {l, WritingDirection::kHorizontal, 0x12, 0x12}, {l, WritingDirection::kHorizontal, 0x14, 0x14},
        {l, WritingDirection::kHorizontal, 0x21, 0x14}, {l, WritingDirection::kHorizontal, 0x22, 0x14},
        {l, WritingDirection::kVertical, 0x21, 0x21},   {l, WritingDirection::kVertical, 0x41, 0x41},
        {l, WritingDirection::kVertical, 0x12, 0x41},   {l, WritingDirection::kVertical, 0x44, 0x41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.list == f ? "followed " : "last ") << c.direction << " " << c.rule);
        CRenderTextBox box(c.direction);
        box.m_attr.ruleCode = c.rule;
        CRenderScreen::SetTextBoxDirection(c.list, &box);
        EXPECT_EQ(box.m_attr.ruleCode, c.expected);
    }
}

// On a page, the members of a chain become block-list text boxes that know their neighbours; a
// finished member is the one the next member continues.
TEST_F(PlacementTest, BlockListMembersBecomeChainedTextBoxes)
{
    Linked(ObjectWriter(kPageId, KVF_TYPE_PAGE), {30, 31});
    TextBlock(35, u"甲",
              ObjectWriter(30, KVF_TYPE_BLOCK_LIST)
                  .Tag(KVF_TAG_NEXT_BLOCK_LIST, 31)
                  .Tag(KVF_TAG_RULE_CODE, 0x12)
                  .Tag(KVF_TAG_BLOCK_WIDTH, 200)
                  .Tag(KVF_TAG_BLOCK_HEIGHT, 300));
    TextBlock(36, u"乙",
              ObjectWriter(31, KVF_TYPE_BLOCK_LIST)
                  .Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, 30)
                  .Tag(KVF_TAG_RULE_CODE, 0x12)
                  .Tag(KVF_TAG_BLOCK_WIDTH, 200)
                  .Tag(KVF_TAG_BLOCK_HEIGHT, 300));
    Open();
    CRenderScreen* screen = NewScreen(1);
    Feed(screen, head, End(KVF_TYPE_TEXT, 35));
    auto boxes = ChildBlocks<CRenderTextBox>(screen->m_contentsPanel, BlockKind::kListTextBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->m_attr.ruleCode, 0x44);
    EXPECT_EQ(boxes[0]->m_prevMemberId, 0u);
    EXPECT_EQ(boxes[0]->m_nextMemberId, 31u);
    EXPECT_EQ(screen->m_lastBlockListTextBox, boxes[0]);
    Feed(screen, End(KVF_TYPE_TEXT, 35)->next, Begin(KVF_TYPE_TEXT, 36));
    boxes = ChildBlocks<CRenderTextBox>(screen->m_contentsPanel, BlockKind::kListTextBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1]->m_attr.ruleCode, 0x41);
    EXPECT_EQ(boxes[1]->m_prevMemberId, 30u);
    EXPECT_EQ(boxes[1]->m_nextMemberId, 0u);
}

// A text still open when the previous screen ended goes on in a continued box that starts without
// indent; the two pieces of the vertical paragraph join at their left and right edges.
TEST_F(PlacementTest, ATextCarriedOverGoesOnInAContinuedBox)
{
    Linked(ObjectWriter(kPageId, KVF_TYPE_PAGE), {20});
    TextBlock(21, u"吾輩は猫である。",
              ObjectWriter(20, KVF_TYPE_BLOCK)
                  .Tag(KVF_TAG_DIRECTION, 0x41)
                  .Tag(KVF_TAG_RULE_CODE, 0x44)
                  .Tag(KVF_TAG_BLOCK_WIDTH, 200)
                  .Tag(KVF_TAG_BLOCK_HEIGHT, 300));
    Open();
    CRenderScreen* first = NewScreen(1);
    Feed(first, head, Begin(KVF_TYPE_TEXT, 21)->next);
    first->EndScreen(true);
    auto firstPieces = ChildBlocks<CRenderTextBox>(first->m_contentsPanel, BlockKind::kTextBox);
    ASSERT_EQ(firstPieces.size(), 1u);
    EXPECT_FALSE(firstPieces[0]->m_continued);
    EXPECT_EQ(firstPieces[0]->m_noFirstIndent, 0);

    CRenderScreen* second = NewScreen(0);
    second->m_flags |= RENDER_SCREEN_CONTINUES;
    Feed(second, head, Begin(KVF_TYPE_TEXT, 21));
    auto secondPieces = ChildBlocks<CRenderTextBox>(second->m_contentsPanel, BlockKind::kTextBox);
    ASSERT_EQ(secondPieces.size(), 1u);
    EXPECT_TRUE(secondPieces[0]->m_continued);
    EXPECT_EQ(secondPieces[0]->m_noFirstIndent, 1);
    EXPECT_EQ(second->m_flags & RENDER_SCREEN_CONTINUES, 0u);
    EXPECT_EQ(secondPieces[0]->m_sideMask, 4u);
    EXPECT_EQ(firstPieces[0]->m_sideMask, 8u);
    EXPECT_EQ(second->TopNesting()->innerId, 21u);
    EXPECT_EQ(second->TopNesting()->item, secondPieces[0]);
}

// A mini page still open when the previous screen ended, or one that the screen removed because
// it did not fit, is placed as a continued piece; the pieces' joining edges are left open.
TEST_F(PlacementTest, AMiniPageCarriedOverIsPlacedContinued)
{
    ObjectWriter page(kPageId, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_DIRECTION, 0x34);
    Linked(page, {50, 60});
    Linked(ObjectWriter(50, KVF_TYPE_MINI_PAGE)
               .Tag(KVF_TAG_DIRECTION, 0x34)
               .Tag(KVF_TAG_MINI_PAGE_WIDTH, 400)
               .Tag(KVF_TAG_MINI_PAGE_HEIGHT, 300),
           {51});
    TextBlock(51, 52, u"続");
    Linked(ObjectWriter(60, KVF_TYPE_MINI_PAGE)
               .Tag(KVF_TAG_DIRECTION, 0x34)
               .Tag(KVF_TAG_MINI_PAGE_WIDTH, 400)
               .Tag(KVF_TAG_MINI_PAGE_HEIGHT, 300),
           {});
    Open();

    CRenderScreen* first = NewScreen(1);
    Feed(first, head, Begin(KVF_TYPE_TEXT, 52));
    auto firstPieces = ChildBlocks<CRenderMiniPage>(first->m_contentsPanel, BlockKind::kMiniPage);
    ASSERT_EQ(firstPieces.size(), 1u);
    EXPECT_FALSE(firstPieces[0]->m_continued);

    first->EndScreen(true);
    EXPECT_TRUE(firstPieces[0]->m_active);

    CRenderScreen* second = NewScreen(0);
    EXPECT_EQ(Process(second, head), RenderStatus::kDone);
    EXPECT_EQ(Process(second, Begin(KVF_TYPE_MINI_PAGE, 50)), RenderStatus::kAccepted);
    auto secondPieces = ChildBlocks<CRenderMiniPage>(second->m_contentsPanel, BlockKind::kMiniPage);
    ASSERT_EQ(secondPieces.size(), 1u);
    EXPECT_TRUE(secondPieces[0]->m_continued);
    EXPECT_EQ(secondPieces[0]->m_sideMask, 1u);
    EXPECT_EQ(firstPieces[0]->m_sideMask, 2u);

    // The screen removes the piece that did not fit; the next mini page is taken as continued.
    EXPECT_TRUE(second->RemoveContainer(nullptr, false));
    EXPECT_EQ(second->m_miniPageRemoved, 1);
    EXPECT_EQ(Process(second, Begin(KVF_TYPE_MINI_PAGE, 60)), RenderStatus::kAccepted);
    secondPieces = ChildBlocks<CRenderMiniPage>(second->m_contentsPanel, BlockKind::kMiniPage);
    ASSERT_EQ(secondPieces.size(), 1u);
    EXPECT_EQ(secondPieces[0]->m_sourceId, 60u);
    EXPECT_TRUE(secondPieces[0]->m_continued);
    EXPECT_EQ(second->m_miniPageRemoved, 0);
}

namespace {
CRenderButtonInfo* NoButtonRecord() { return nullptr; }
} // namespace

// A picture button gets its record in the panel's button list and is the screen's first and last
// item; named by a show-order step it waits invisible. Without a record the box leaves the tree.
TEST_F(PlacementTest, AButtonBoxLivesOnlyWithItsRecord)
{
    ObjectWriter page(kPageId, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_SHOW_ORDER_BEGIN).Tag(KVF_TAG_SHOW_BLOCK, 20).Tag(KVF_TAG_SHOW_ORDER_END);
    Linked(page, {20});
    Linked(ObjectWriter(20, KVF_TYPE_BLOCK)
               .Tag(KVF_TAG_RULE_CODE, 0x44)
               .Tag(KVF_TAG_BLOCK_WIDTH, 100)
               .Tag(KVF_TAG_BLOCK_HEIGHT, 50),
           {21});
    Add(ObjectWriter(21, KVF_TYPE_BUTTON));
    Open();

    CRenderScreen* refused = NewScreen(1);
    const ButtonRecordAllocator previous = SetButtonRecordAllocator(NoButtonRecord);
    const std::vector<DWORD> statuses = Feed(refused, head, Begin(KVF_TYPE_BUTTON, 21));
    SetButtonRecordAllocator(previous);
    EXPECT_EQ(statuses.back(), RenderError::kOutOfMemory);
    EXPECT_TRUE(ChildBlocks<CRenderButtonBox>(refused->m_contentsPanel, BlockKind::kButtonBox).empty());
    EXPECT_TRUE(refused->m_contentsPanel->m_buttons.IsEmpty());
    EXPECT_TRUE(refused->m_showOrderBlocks.IsEmpty());
    EXPECT_EQ(refused->m_firstItem, nullptr);
    EXPECT_EQ(refused->m_lastItem, nullptr);

    CRenderScreen* screen = NewScreen(0);
    for (DWORD status : Feed(screen, head, Begin(KVF_TYPE_BUTTON, 21)))
        EXPECT_LT(status, 0x80000000u);
    auto boxes = ChildBlocks<CRenderButtonBox>(screen->m_contentsPanel, BlockKind::kButtonBox);
    ASSERT_EQ(boxes.size(), 1u);
    CRenderButtonBox* box = boxes[0];
    EXPECT_EQ(box->m_active, 0);
    ASSERT_EQ(screen->m_contentsPanel->m_buttons.GetCount(), 1);
    CRenderButtonInfo* record = screen->m_contentsPanel->m_buttons.GetHead();
    EXPECT_EQ(box->m_record, record);
    EXPECT_EQ(record->m_objectId, 21u);
    EXPECT_EQ(record->GetFirstPart(), box);
    EXPECT_EQ(box->m_sourceId, 20u);
    EXPECT_EQ(screen->m_firstItem, box);
    EXPECT_EQ(screen->m_lastItem, box);
    ASSERT_EQ(screen->m_showOrderBlocks.GetCount(), 1);
    EXPECT_EQ(screen->m_showOrderBlocks.GetHead(), box);
}

// A text whose first line never fits its box asks to shrink: at scale 2 it is tried at 7/4, 3/2,
// 5/4 and 1, each time from the box's start; only the last shrink reaches the paginator, and the
// block keeps the scale in force before the first one.
TEST_F(PlacementTest, ATextThatDoesNotFitShrinksInQuarterSteps)
{
    ObjectWriter page(kPageId, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_DIRECTION, 0x34);
    Linked(page, {20});
    TextBlock(21, u"あいうえおかきくけこさしすせそたちつてとなにぬねの",
              ObjectWriter(20, KVF_TYPE_BLOCK)
                  .Tag(KVF_TAG_DIRECTION, 0x34)
                  .Tag(KVF_TAG_RULE_CODE, 0x44)
                  .Tag(KVF_TAG_BLOCK_WIDTH, 100)
                  .Tag(KVF_TAG_BLOCK_HEIGHT, 3)
                  .Tag(KVF_TAG_HEAD_MARGIN, 0)
                  .Tag(KVF_TAG_SIDE_MARGIN, 0)
                  .Tag(KVF_TAG_FOOT_MARGIN, 0));
    Open();
    SetTextScale({2, 1});
    CRenderScreen* screen = NewScreen(1);
    Feed(screen, head, Begin(KVF_TYPE_TEXT, 21));

    std::vector<SRatio> tried;
    std::vector<bool> reported;
    for (int round = 0; round < 8; ++round) {
        DWORD last = 0;
        for (SRenderElementNode* node = Begin(KVF_TYPE_TEXT, 21)->next; node != End(KVF_TYPE_TEXT, 21);
             node = node->next) {
            last = Process(screen, node);
            if (last & (RenderStatus::kLayoutAgain | RenderStatus::kShrinkToFitBit))
                break;
        }
        if (!(last & (RenderStatus::kLayoutAgain | RenderStatus::kShrinkToFitBit)))
            break;
        tried.push_back(GetTextScale());
        reported.push_back((last & RenderStatus::kShrinkToFitBit) != 0);
        if (reported.back())
            break;
    }
    EXPECT_EQ(tried, (std::vector<SRatio>{{7, 4}, {3, 2}, {5, 4}, {1, 1}}));
    EXPECT_EQ(reported, (std::vector<bool>{false, false, false, true}));
    ASSERT_NE(screen->TopNesting(), nullptr);
    EXPECT_EQ(screen->TopNesting()->savedScale, (SRatio{2, 1}));
    // The text's end gives the block the scale in force before the shrinking back.
    EXPECT_EQ(Process(screen, End(KVF_TYPE_TEXT, 21)), RenderStatus::kDone);
    EXPECT_EQ(GetTextScale(), (SRatio{2, 1}));
    EXPECT_EQ(screen->TopNesting()->savedScale.num, 0);
}

namespace {

// Whether any pixel of the bitmap inside the rect (pixels) is not white.
bool HasInk(gfx::Bitmap& bitmap, const RECT& r)
{
    for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, bitmap.Height()); ++y)
        for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, bitmap.Width()); ++x) {
            gfx::ARGB c = 0;
            bitmap.GetPixel(x, y, &c);
            if ((c & 0xFFFFFF) != 0xFFFFFF)
                return true;
        }
    return false;
}

RECT ToPixels(const RECT& r) { return RECT{r.left / U, r.top / U, r.right / U, r.bottom / U}; }

} // namespace

// A whole page placed and drawn: a horizontal running head in the header panel above the text
// area, and a vertical paragraph in a block of the body, set from the right.
TEST_F(PlacementTest, APagePlacedWithItsHeaderIsDrawnWhereItsRectanglesSay)
{
    ObjectWriter page(kPageId, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_TOP_MARGIN, 10)
        .Tag(KVF_TAG_HEADER_HEIGHT, 50)
        .Tag(KVF_TAG_HEADER_GAP, 10)
        .Tag(KVF_TAG_TEXT_HEIGHT, 320)
        .Tag(KVF_TAG_TEXT_WIDTH, 280)
        .Tag(KVF_TAG_ODD_LEFT_MARGIN, 10)
        .Tag(KVF_TAG_EVEN_LEFT_MARGIN, 10)
        .Tag(KVF_TAG_ODD_HEADER, 11);
    Linked(page, {20});
    Linked(ObjectWriter(11, KVF_TYPE_HEADER).Tag(KVF_TAG_DIRECTION, 0x34), {13});
    TextBlock(14, u"第一章　猫",
              ObjectWriter(13, KVF_TYPE_BLOCK)
                  .Tag(KVF_TAG_DIRECTION, 0x34)
                  .Tag(KVF_TAG_RULE_CODE, 0x44)
                  .Tag(KVF_TAG_BLOCK_WIDTH, 200)
                  .Tag(KVF_TAG_BLOCK_HEIGHT, 50)
                  .Tag(KVF_TAG_HEAD_MARGIN, 2)
                  .Tag(KVF_TAG_SIDE_MARGIN, 2)
                  .Tag(KVF_TAG_FOOT_MARGIN, 2));
    TextBlock(21, u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。",
              ObjectWriter(20, KVF_TYPE_BLOCK)
                  .Tag(KVF_TAG_DIRECTION, 0x41)
                  .Tag(KVF_TAG_RULE_CODE, 0x44)
                  .Tag(KVF_TAG_BLOCK_WIDTH, 200)
                  .Tag(KVF_TAG_BLOCK_HEIGHT, 300)
                  .Tag(KVF_TAG_HEAD_MARGIN, 5)
                  .Tag(KVF_TAG_SIDE_MARGIN, 5)
                  .Tag(KVF_TAG_FOOT_MARGIN, 5));
    book.builder.bookHeader.pageWidth = 300;
    book.builder.bookHeader.pageHeight = 400;
    Open();
    // One book unit is one pixel; text metrics count a tenth of a unit.
    SetBaseUnit(U / 10);
    TestController controller;
    controller.leftToRight = TRUE;
    SetReaderController(&controller);
    CRenderScreen* screen = NewScreen(1, RECT{0, 0, 300 * U, 400 * U});
    for (DWORD status : Feed(screen, head))
        EXPECT_LT(status, 0x80000000u);
    screen->EndScreen(true);

    std::shared_ptr<gfx::Bitmap> bitmap = CKVFBmpMemManager::CreateWhiteBitmap(300, 400);
    SetFirstDrawTarget(bitmap.get());
    SetSecondDrawTarget(bitmap.get());
    screen->Draw(0);
    const std::string path = std::string(KVF_TEST_OUTPUT_DIR) + "/placement-page-with-header.png";
    ASSERT_EQ(bitmap->SavePng(path), gfx::Status::Ok) << path;

    ASSERT_NE(screen->m_drawnHeader, nullptr);
    const RECT header = ToPixels(screen->m_drawnHeader->m_layoutRect);
    EXPECT_TRUE(HasInk(*bitmap, header));
    auto boxes = ChildBlocks<CRenderTextBox>(screen->m_contentsPanel, BlockKind::kTextBox);
    ASSERT_EQ(boxes.size(), 1u);
    const RECT body = ToPixels(boxes[0]->m_layoutRect);
    EXPECT_TRUE(HasInk(*bitmap, body));
    // Nothing is drawn between the header and the text area.
    const RECT text = ToPixels(screen->m_contentsPanel->m_layoutRect);
    EXPECT_FALSE(HasInk(*bitmap, RECT{0, header.bottom + 1, 300, text.top - 1}));
    SetFirstDrawTarget(nullptr);
    SetSecondDrawTarget(nullptr);
}

// A pop-up window begin becomes the control that opens it, at the insertion point of the block
// that takes it; a canvas keeps it.
TEST_F(PlacementTest, APopupBeginBecomesItsControlAtTheInsertionPoint)
{
    Linked(ObjectWriter(kPageId, KVF_TYPE_PAGE).Tag(KVF_TAG_DIRECTION, 0x34), {30});
    Linked(ObjectWriter(30, KVF_TYPE_CANVAS)
               .Tag(KVF_TAG_DIRECTION, 0x34)
               .Tag(KVF_TAG_CANVAS_WIDTH, 300)
               .Tag(KVF_TAG_CANVAS_HEIGHT, 200)
               .Tag(KVF_TAG_RULE_CODE, 0x44),
           {31});
    Add(ObjectWriter(31, KVF_TYPE_POPUP_WIN));
    Open();
    CRenderScreen* screen = NewScreen(1);
    Feed(screen, head, Begin(KVF_TYPE_CANVAS, 30));
    auto canvases = ChildBlocks<CRenderCanvas>(screen->m_contentsPanel, BlockKind::kCanvas);
    ASSERT_EQ(canvases.size(), 1u);
    canvases[0]->m_xOffset = 40 * U;
    canvases[0]->m_yOffset = 30 * U;
    EXPECT_EQ(Process(screen, Begin(KVF_TYPE_POPUP_WIN, 31)), RenderStatus::kAccepted);
    ASSERT_EQ(canvases[0]->m_children.GetCount(), 1);
    auto* control = static_cast<CRenderCtrlPopupWin*>(AsControl(canvases[0]->m_children.GetHead()));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->m_code, PseudoCode::kPopupWin);
    EXPECT_EQ(control->m_popupId, 31u);
    EXPECT_EQ(control->m_x, 40 * U);
    EXPECT_EQ(control->m_y, 30 * U);
    EXPECT_TRUE(control->m_active);
}

// A text whose last line does not fit its fixed box reports the box full at its end, so that the
// line goes on in the next screen instead of being dropped; a header, which no later screen
// continues, keeps the lines that fit and is finished.
TEST_F(PlacementTest, ALastLineThatDoesNotFitIsNotDropped)
{
    struct Case {
        const char* name;
        bool header;
    };
    for (const Case c : {Case{"body", false}, Case{"header", true}}) {
        SCOPED_TRACE(c.name);
        Reset();
        ObjectWriter page(kPageId, KVF_TYPE_PAGE);
        page.Tag(KVF_TAG_DIRECTION, 0x34)
            .Tag(KVF_TAG_TOP_MARGIN, 10)
            .Tag(KVF_TAG_HEADER_HEIGHT, 60)
            .Tag(KVF_TAG_HEADER_GAP, 10)
            .Tag(KVF_TAG_TEXT_HEIGHT, 300);
        if (c.header) {
            page.Tag(KVF_TAG_ODD_HEADER, 11);
            Linked(ObjectWriter(11, KVF_TYPE_HEADER).Tag(KVF_TAG_DIRECTION, 0x34), {20});
            Linked(page, {});
        } else {
            Linked(page, {20});
        }
        // Room for one line of twenty-pixel characters: the second ends below the box.
        TextBlock(21, u"あいうえおかきくけこさしすせそ",
                  ObjectWriter(20, KVF_TYPE_BLOCK)
                      .Tag(KVF_TAG_DIRECTION, 0x34)
                      .Tag(KVF_TAG_RULE_CODE, 0x44)
                      .Tag(KVF_TAG_BLOCK_WIDTH, 200)
                      .Tag(KVF_TAG_BLOCK_HEIGHT, 50)
                      .Tag(KVF_TAG_HEAD_MARGIN, 0)
                      .Tag(KVF_TAG_SIDE_MARGIN, 0)
                      .Tag(KVF_TAG_FOOT_MARGIN, 0));
        book.builder.bookHeader.pageWidth = 300;
        book.builder.bookHeader.pageHeight = 400;
        Open();
        SetBaseUnit(U / 10);
        CRenderScreen* screen = NewScreen(1, RECT{0, 0, 300 * U, 400 * U});
        Feed(screen, head, End(KVF_TYPE_TEXT, 21)->previous);
        const DWORD status = Process(screen, End(KVF_TYPE_TEXT, 21));
        CRenderContainer* container = c.header ? static_cast<CRenderContainer*>(screen->m_oddHeader)
                                               : static_cast<CRenderContainer*>(screen->m_contentsPanel);
        ASSERT_NE(container, nullptr);
        auto boxes = ChildBlocks<CRenderTextBox>(container, BlockKind::kTextBox);
        ASSERT_EQ(boxes.size(), 1u);
        if (c.header) {
            EXPECT_EQ(status, RenderStatus::kDone);
            EXPECT_TRUE(boxes[0]->m_finished);
        } else {
            EXPECT_TRUE(status & RenderStatus::kFull) << std::hex << status;
            EXPECT_FALSE(boxes[0]->m_finished);
            // The text stays open, so its end is taken again on the next screen.
            EXPECT_EQ(screen->TopNesting()->innerId, 21u);
        }
    }
}

// Paginated whole, a text shows every character once on its chain of screens, whatever screen
// its last line falls on, in a block that grows and in one of fixed size.
TEST_F(PlacementTest, EveryLengthOfTextIsShownWholeOnItsScreens)
{
    const std::u16string sentence = u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";
    // A block that grows to the text area, and one of fixed size that holds eleven characters.
    struct Case {
        bool fixed;
        size_t first, last, step;
    };
    TestController controller;
    for (const Case c : {Case{false, 60, 160, 3}, Case{true, 8, 40, 1}}) {
        for (size_t length = c.first; length <= c.last; length += c.step) {
            SCOPED_TRACE(testing::Message() << (c.fixed ? "fixed " : "growing ") << length);
            Reset();
            SetReaderController(&controller);
            std::u16string text;
            while (text.size() < length)
                text += sentence;
            text.resize(length);
            Linked(ObjectWriter(kPageId, KVF_TYPE_PAGE).Tag(KVF_TAG_TEXT_HEIGHT, 300).Tag(KVF_TAG_TEXT_WIDTH, 200),
                   {20});
            ObjectWriter block(20, KVF_TYPE_BLOCK);
            if (c.fixed)
                block.Tag(KVF_TAG_RULE_CODE, 0x44).Tag(KVF_TAG_BLOCK_WIDTH, 100).Tag(KVF_TAG_BLOCK_HEIGHT, 150);
            TextBlock(21, text, block);
            reader = book.Open();
            SetBookReader(reader.get());
            SetDrawContext(&manager);
            SetBaseUnit(720);
            paginator.Init(reader.get(), &manager);
            CRenderScreenAttr* pageAttr = paginator.CreateScreenAttr(kPageId, 1, 100);
            ASSERT_NE(pageAttr, nullptr);
            pageAttr->AddRef();
            head = paginator.BuildPageElements(kPageId);
            ASSERT_NE(head, nullptr);
            CRenderScreenList chain;
            EXPECT_EQ(paginator.PaginatePage(chain, nullptr, kPageId, 0, head, pageAttr, nullptr, true), 1);
            std::u16string shown;
            for (POSITION pos = chain.GetHeadPosition(); pos;) {
                CRenderScreen* screen = chain.GetNext(pos);
                SRenderWalk walk;
                screen->BeginItemWalk(walk);
                while (CRenderItem* item = screen->NextWalkItem(walk))
                    if (CRenderCharactor* glyph = AsGlyph(item))
                        shown += glyph->m_code;
            }
            EXPECT_EQ(shown.size(), text.size()) << chain.GetCount() << " screens";
            EXPECT_TRUE(shown == text);
            CRenderPaginator::DeleteScreens(chain);
            pageAttr->Release();
        }
    }
}

// A rewinding paginator and damaged books feed elements out of their order. Begins, ends and
// characters fed in any order, with containers removed between them, put boxes on the lines of
// other boxes and give lines up with what they hold: placement never follows an item deleted
// since, and never deletes one that the tree kept (the sanitizers watch).
TEST_F(PlacementTest, ElementsFedInAnyOrderNeverLeaveADanglingItem)
{
    ObjectWriter page(kPageId, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_DIRECTION, 0x34)
        .Tag(KVF_TAG_TOP_MARGIN, 10)
        .Tag(KVF_TAG_HEADER_HEIGHT, 30)
        .Tag(KVF_TAG_HEADER_GAP, 5)
        .Tag(KVF_TAG_ODD_HEADER, 11)
        .Tag(KVF_TAG_ODD_FOOTER, 12);
    page.Tag(KVF_TAG_SHOW_ORDER_BEGIN).Tag(KVF_TAG_SHOW_BLOCK, 20).Tag(KVF_TAG_SHOW_ORDER_END);
    Linked(page, {20, 30, 40, 50, 60, 70});
    Linked(ObjectWriter(11, KVF_TYPE_HEADER), {13});
    Linked(ObjectWriter(12, KVF_TYPE_FOOTER), {15});
    TextBlock(13, 14, u"柱");
    TextBlock(15, 16, u"一");
    TextBlock(21, u"吾輩は猫である。名前はまだ無い。",
              ObjectWriter(20, KVF_TYPE_BLOCK)
                  .Tag(KVF_TAG_RULE_CODE, 0x44)
                  .Tag(KVF_TAG_BLOCK_WIDTH, 100)
                  .Tag(KVF_TAG_BLOCK_HEIGHT, 50));
    Linked(ObjectWriter(30, KVF_TYPE_CANVAS)
               .Tag(KVF_TAG_CANVAS_WIDTH, 300)
               .Tag(KVF_TAG_CANVAS_HEIGHT, 200)
               .Tag(KVF_TAG_RULE_CODE, 0x22),
           {31, 32});
    TextBlock(31, 33, u"絵");
    Add(ObjectWriter(32, KVF_TYPE_POPUP_WIN));
    Linked(ObjectWriter(40, KVF_TYPE_MINI_PAGE).Tag(KVF_TAG_MINI_PAGE_WIDTH, 200).Tag(KVF_TAG_MINI_PAGE_HEIGHT, 100),
           {41});
    TextBlock(41, 42, u"続きの文");
    TextBlock(51, u"甲乙", ObjectWriter(50, KVF_TYPE_BLOCK_LIST).Tag(KVF_TAG_NEXT_BLOCK_LIST, 60));
    TextBlock(61, u"丙丁", ObjectWriter(60, KVF_TYPE_BLOCK_LIST).Tag(KVF_TAG_PREVIOUS_BLOCK_LIST, 50));
    Linked(ObjectWriter(70, KVF_TYPE_BLOCK), {71, 72});
    Add(ObjectWriter(71, KVF_TYPE_BUTTON));
    Add(ObjectWriter(72, KVF_TYPE_IMAGE));
    Open();
    SetBaseUnit(720);
    std::vector<SRenderElementNode*> nodes;
    for (SRenderElementNode* node = head; node; node = node->next)
        nodes.push_back(node);
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 80; ++round) {
        CRenderScreen* screen = NewScreen(round % 2);
        for (int step = 0; step < 200; ++step) {
            // One element, or a run of up to eight from it, as a rewind feeds them again.
            const size_t from = next() % nodes.size();
            const size_t count = next() % 3 == 0 ? 8 : 1;
            for (size_t k = from; k < nodes.size() && k < from + count; ++k)
                Process(screen, nodes[k]);
            if (next() % 50 == 0)
                screen->RemoveContainer(nullptr, next() % 2 != 0);
        }
        screen->EndScreen(true);
        // The chain keeps the last few screens, as the controller does.
        if (screens.size() > 3) {
            screens.erase(screens.begin());
            screens.front()->m_previousScreen = nullptr;
        }
    }
    SetTextScale({1, 1});
}
