// Screen attributes of builder-book pages: the odd and even rectangles, the fitting into the
// book's screen, window pages, show-order steps and the page fields screens read.
#include "page/RenderScreenAttr.h"

#include "bookfile/KVFHeldObject.h"
#include "bookfile/KVFPage.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "render/RenderState.h"
#include "tests/support/BlockObjectWriter.h"

#include <gtest/gtest.h>

namespace {

// Rectangles in the record are in book units times kUnit, while m_windowWidth and m_windowHeight
// are compared below as plain book units, so U must not be applied to those two.
constexpr int32_t U = CRenderScreenAttr::kUnit;

// RECT has no equality operator of its own. This copy gets a defaulted one, and with the stream
// operator below EXPECT_EQ can both compare rectangles and print them.
struct Rect {
    LONG left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
Rect R(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
Rect Book(LONG left, LONG top, LONG right, LONG bottom) { return {left * U, top * U, right * U, bottom * U}; }
// Prints whole book units. The division truncates, so two rectangles that differ by less than one
// unit compare unequal yet can print the same.
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.left / U << "," << r.top / U << "," << r.right / U << "," << r.bottom / U << ")";
}

// One page (or window) in a book of the given screen size, loaded into a screen attribute record.
class ScreenAttrTest : public ::testing::Test {
protected:
    // A destructor's body runs before the members are destroyed, so the globals are reset while
    // the last reader registered by Load is still held.
    ~ScreenAttrTest() override { ResetRenderGlobals(); }

    // Builds a one-page book around the given object, opens it and fills a fresh record from it.
    // The caller owns the record through the unique_ptr and no reference is counted on it. The
    // reader stays in the fixture, registered as the global book reader.
    std::unique_ptr<CRenderScreenAttr> Load(ObjectWriter page, WORD screenWidth = 600, WORD screenHeight = 800)
    {
        book.builder.bookHeader.pageWidth = screenWidth;
        book.builder.bookHeader.pageHeight = screenHeight;
        const DWORD id = page.id();
        // A window is read through the same CKVFPage class as a page, so the difference has to be
        // passed to LoadPageAttr as a flag.
        const bool window = page.type() == KVF_TYPE_WINDOW;
        book.Add(page.Stream(TagWriter().Chars(u"本文").bytes()));
        reader = book.Open();
        SetBookReader(reader.get());
        CKVFHeldObject object(reader.get(), id);
        auto* loaded = object.As<CKVFPage>();
        EXPECT_NE(loaded, nullptr);
        auto attr = std::make_unique<CRenderScreenAttr>();
        attr->LoadPageAttr(loaded, window);
        return attr;
    }

    // Writes the tags in the order given. The id is 10 for each object made here, so a test that
    // loads several swaps in a fresh builder before each further one.
    static ObjectWriter Page(const std::vector<std::pair<WORD, DWORD>>& tags, WORD type = KVF_TYPE_PAGE)
    {
        ObjectWriter page(10, type);
        for (const auto& [code, value] : tags)
            page.Tag(code, value);
        return page;
    }

    // Declared before reader, so the reader is destroyed first and the book it was opened from
    // last.
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
};

} // namespace

TEST_F(ScreenAttrTest, APageWithoutAttributesGetsTheDefaultTextArea)
{
    auto attr = Load(Page({}));
    EXPECT_EQ(R(attr->m_oddTextRect), Book(0, 0, 600, 800));
    EXPECT_EQ(R(attr->m_evenTextRect), Book(0, 0, 600, 800));
    // With no heights given, header and footer are empty strips across the full width: the header
    // at the top edge, the footer at the bottom of the text, 800.
    EXPECT_EQ(R(attr->m_oddHeaderRect), Book(0, 0, 600, 0));
    EXPECT_EQ(R(attr->m_evenFooterRect), Book(0, 800, 600, 800));
    EXPECT_EQ(attr->m_windowWidth, 0);
    EXPECT_EQ(attr->m_showOrderList.GetCount(), 0);
}

// Headers and footers with different left margins on odd and even screens, in vertical and in
// horizontal writing: the rectangles do not depend on the direction, which is handed on as it is.
TEST_F(ScreenAttrTest, OddAndEvenScreensHaveTheirOwnRectangles)
{
    for (WORD direction : {KVF_DIRECTION_VERTICAL, KVF_DIRECTION_HORIZONTAL}) {
        SCOPED_TRACE(direction);
        // Each round starts from an unused builder, because Load adds an object with the same id
        // again. The used one moves into fresh and goes away at the end of the round.
        ReaderTestBook fresh;
        std::swap(book.builder, fresh.builder);
        auto attr = Load(Page({{KVF_TAG_DIRECTION, direction},
                               {KVF_TAG_TOP_MARGIN, 10},
                               {KVF_TAG_HEADER_HEIGHT, 30},
                               {KVF_TAG_HEADER_GAP, 5},
                               {KVF_TAG_ODD_LEFT_MARGIN, 20},
                               {KVF_TAG_EVEN_LEFT_MARGIN, 40},
                               {KVF_TAG_TEXT_HEIGHT, 700},
                               {KVF_TAG_TEXT_WIDTH, 500},
                               {KVF_TAG_FOOTER_OFFSET, 40},
                               {KVF_TAG_FOOTER_HEIGHT, 20},
                               {KVF_TAG_ODD_HEADER, 71},
                               {KVF_TAG_EVEN_HEADER, 72},
                               {KVF_TAG_ODD_FOOTER, 73},
                               {KVF_TAG_EVEN_FOOTER, 74}}));
        EXPECT_EQ(attr->m_direction, direction);
        // The header runs from the top margin 10 to 10 + 30 = 40, and from the left margin 20 to
        // 20 + 500 = 520. The text starts after the gap, at 40 + 5 = 45, and ends at 45 + 700 =
        // 745. The footer offset reaches from the text's bottom to the footer's bottom: 745 + 40 =
        // 785, and the top is 785 - 20 = 765.
        EXPECT_EQ(R(attr->m_oddHeaderRect), Book(20, 10, 520, 40));
        EXPECT_EQ(R(attr->m_oddTextRect), Book(20, 45, 520, 745));
        EXPECT_EQ(R(attr->m_oddFooterRect), Book(20, 765, 520, 785));
        EXPECT_EQ(R(attr->m_evenHeaderRect), Book(40, 10, 540, 40));
        EXPECT_EQ(R(attr->m_evenTextRect), Book(40, 45, 540, 745));
        EXPECT_EQ(R(attr->m_evenFooterRect), Book(40, 765, 540, 785));
        // The ids are handed on as written; the book holds no objects 71 to 74, so loading the
        // attributes does not depend on them.
        EXPECT_EQ(attr->m_oddHeaderId, 71u);
        EXPECT_EQ(attr->m_evenHeaderId, 72u);
        EXPECT_EQ(attr->m_oddFooterId, 73u);
        EXPECT_EQ(attr->m_evenFooterId, 74u);
        reader.reset();
    }
}

// The layout must fit the book's screen; a layout that does not loses its margins, header and
// footer and keeps a text area clamped to the screen.
TEST_F(ScreenAttrTest, ALayoutThatDoesNotFitTheScreenIsReset)
{
    struct Case {
        const char* name;
        std::vector<std::pair<WORD, DWORD>> tags;
        Rect oddText, evenText, oddHeader;
    };
    // Heights add up as top margin, header, gap, text and footer offset: 10 + 30 + 5 + 715 + 40 =
    // 800 just fits, and 716 makes 801 and resets the layout. Widths are checked per side, yet a
    // failure resets both: 101 + 500 = 601 is too wide for the even screen only, and the odd one
    // loses its top margin too. The gap 0xFFF6 is -10 as a signed 16-bit value; its sum, 120,
    // would fit, so a negative gap is refused for itself.
    const Case cases[] = {
        {"exactly filling is valid",
         {{KVF_TAG_TOP_MARGIN, 10},
          {KVF_TAG_HEADER_HEIGHT, 30},
          {KVF_TAG_HEADER_GAP, 5},
          {KVF_TAG_TEXT_HEIGHT, 715},
          {KVF_TAG_FOOTER_OFFSET, 40},
          {KVF_TAG_ODD_LEFT_MARGIN, 100},
          {KVF_TAG_EVEN_LEFT_MARGIN, 0},
          {KVF_TAG_TEXT_WIDTH, 500}},
         Book(100, 45, 600, 760),
         Book(0, 45, 500, 760),
         Book(100, 10, 600, 40)},
        {"one unit too high",
         {{KVF_TAG_TOP_MARGIN, 10},
          {KVF_TAG_HEADER_HEIGHT, 30},
          {KVF_TAG_HEADER_GAP, 5},
          {KVF_TAG_TEXT_HEIGHT, 716},
          {KVF_TAG_FOOTER_OFFSET, 40},
          {KVF_TAG_ODD_LEFT_MARGIN, 100},
          {KVF_TAG_TEXT_WIDTH, 500}},
         Book(0, 0, 500, 716),
         Book(0, 0, 500, 716),
         Book(0, 0, 500, 0)},
        {"too wide on the even side only",
         {{KVF_TAG_TOP_MARGIN, 10},
          {KVF_TAG_ODD_LEFT_MARGIN, 0},
          {KVF_TAG_EVEN_LEFT_MARGIN, 101},
          {KVF_TAG_TEXT_WIDTH, 500}},
         Book(0, 0, 500, 800),
         Book(0, 0, 500, 800),
         Book(0, 0, 500, 0)},
        {"larger than the screen is clamped",
         {{KVF_TAG_TOP_MARGIN, 10}, {KVF_TAG_TEXT_HEIGHT, 900}, {KVF_TAG_TEXT_WIDTH, 700}},
         Book(0, 0, 600, 800),
         Book(0, 0, 600, 800),
         Book(0, 0, 600, 0)},
        {"a negative header gap",
         {{KVF_TAG_TOP_MARGIN, 10},
          {KVF_TAG_HEADER_HEIGHT, 20},
          {KVF_TAG_HEADER_GAP, 0xFFF6},
          {KVF_TAG_TEXT_HEIGHT, 100},
          {KVF_TAG_TEXT_WIDTH, 100}},
         Book(0, 0, 100, 100),
         Book(0, 0, 100, 100),
         Book(0, 0, 100, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderTestBook fresh;
        std::swap(book.builder, fresh.builder);
        auto attr = Load(Page(c.tags));
        EXPECT_EQ(R(attr->m_oddTextRect), c.oddText);
        EXPECT_EQ(R(attr->m_evenTextRect), c.evenText);
        EXPECT_EQ(R(attr->m_oddHeaderRect), c.oddHeader);
        reader.reset();
    }
}

// A window spans both screens of a pair. Its margins stay when it overflows; only its text area
// is clamped. Its size is its text area and 20 book units.
TEST_F(ScreenAttrTest, AWindowPageKeepsItsMarginsAndClampsItsTextArea)
{
    // The 900 units exceed one screen of 600 but fit the pair's 1200. The text starts at the
    // window's margin of 10 and ends at 910; the empty footer lies 10 below the text, at 310 + 10
    // = 320.
    auto fits = Load(Page({{KVF_TAG_WINDOW_WIDTH, 900}, {KVF_TAG_WINDOW_HEIGHT, 300}}, KVF_TYPE_WINDOW));
    EXPECT_EQ(R(fits->m_oddTextRect), Book(10, 10, 910, 310));
    EXPECT_EQ(R(fits->m_evenTextRect), Book(10, 10, 910, 310));
    EXPECT_EQ(R(fits->m_oddFooterRect), Book(10, 320, 910, 320));
    EXPECT_EQ(fits->m_windowWidth, 920);
    EXPECT_EQ(fits->m_windowHeight, 320);
    // No spread tag was written, so this value comes from loading the object as a window.
    EXPECT_EQ(fits->m_spreadCode, 1);
    reader.reset();

    ReaderTestBook fresh;
    std::swap(book.builder, fresh.builder);
    auto clamped = Load(Page({{KVF_TAG_WINDOW_WIDTH, 1300}, {KVF_TAG_WINDOW_HEIGHT, 900}}, KVF_TYPE_WINDOW));
    // The limit is the pair less the margin on each side: 2 * 600 - 10 = 1190 across and 800 - 10
    // = 790 down. The window size below is not clamped and still follows the tags: 1300 + 20 and
    // 900 + 20.
    EXPECT_EQ(R(clamped->m_oddTextRect), Book(10, 10, 1190, 790));
    EXPECT_EQ(R(clamped->m_oddFooterRect), Book(10, 800, 1190, 800));
    EXPECT_EQ(clamped->m_windowWidth, 1320);
    EXPECT_EQ(clamped->m_windowHeight, 920);
}

TEST_F(ScreenAttrTest, ShowOrderBackgroundAndPageFieldsAreTaken)
{
    ObjectWriter page = Page({{KVF_TAG_BLANK_PAGE_STYLE, 1},
                              {KVF_TAG_SPREAD_CODE, 2},
                              {KVF_TAG_SHOW_ORDER_OPTIONS, 1},
                              {KVF_TAG_PARENT_PAGE_TREE, 2}});
    // The begin and end tags only bracket the steps and do not appear in the list. The first id
    // has its top bit set, so it comes back intact only if all 32 bits are kept, and the second
    // block step shows that a repeated tag is neither merged nor reordered.
    page.Tag(KVF_TAG_SHOW_ORDER_BEGIN)
        .Tag(KVF_TAG_SHOW_BLOCK, 0x89ABCDEF)
        .Tag(KVF_TAG_WAIT, 0xBEEF)
        .Tag(KVF_TAG_SHOW_BLOCK, 77)
        .Tag(KVF_TAG_SHOW_ORDER_END);
    auto attr = Load(std::move(page));
    EXPECT_EQ(attr->m_blankPageStyle, 1);
    EXPECT_EQ(attr->m_spreadCode, 2);
    EXPECT_EQ(attr->m_showOrderOptions, 1);
    EXPECT_EQ(attr->m_parentPageTreeId, 2u);
    std::vector<std::pair<WORD, DWORD>> steps;
    // GetNext returns the step at pos and moves pos on; it becomes null after the last step, which
    // ends the loop.
    for (POSITION pos = attr->m_showOrderList.GetHeadPosition(); pos;) {
        const SShowOrder& step = attr->m_showOrderList.GetNext(pos);
        steps.emplace_back(step.tag, step.value);
    }
    const std::vector<std::pair<WORD, DWORD>> expected = {
        {KVF_TAG_SHOW_BLOCK, 0x89ABCDEF}, {KVF_TAG_WAIT, 0xBEEF}, {KVF_TAG_SHOW_BLOCK, 77}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(attr->m_backgroundImageId, 0u);
    reader.reset();

    ReaderTestBook fresh;
    std::swap(book.builder, fresh.builder);
    ObjectWriter withBackground = Page({});
    // The mode and the image id travel packed in one tag value, and loading has to split them
    // again into 3 and 0x12345.
    withBackground.Tag(KVF_TAG_BACKGROUND, BackgroundParameter(3, 0x00012345));
    attr = Load(std::move(withBackground));
    EXPECT_EQ(attr->m_backgroundMode, 3);
    EXPECT_EQ(attr->m_backgroundImageId, 0x12345u);
}

TEST_F(ScreenAttrTest, TheLastReleaseDeletesTheRecord)
{
    // A raw pointer, because Release deletes the record itself and an owning pointer would delete
    // it twice. The count starts at 0: two AddRef calls and one Release leave 1, and it can be
    // read only while that reference remains.
    auto* attr = new CRenderScreenAttr;
    attr->AddRef();
    attr->AddRef();
    attr->Release();
    EXPECT_EQ(attr->m_refCount, 1);
    attr->Release(); // deleted here; the sanitizer reports a leak otherwise
}
