// Page attributes, their merge into pages, the show order, windows, and the defaults the open
// book gives.
#include "bookfile/KVFPage.h"
#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFCurrentReader.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"

#include <vector>

namespace {

// Copies the list so that the tests can use size() and indexing on the steps, which stay in list
// order. An empty list has a null head position, so the result is then an empty vector.
std::vector<CKVFShowOrder> ShowOrder(const CKVFPageAtr& atr)
{
    std::vector<CKVFShowOrder> out;
    // GetNext returns the element at pos and then moves pos on, leaving it null after the last
    // one, so the loop header needs no step of its own.
    for (POSITION pos = atr.m_showOrderList.GetHeadPosition(); pos;)
        out.push_back(atr.m_showOrderList.GetNext(pos));
    return out;
}

// Builds the six-byte parameter of a background tag: the 16-bit mode, then the 32-bit image id,
// both low byte first. Background(1, 900) gives 01 00 84 03 00 00.
Bytes Background(WORD mode, DWORD imageId)
{
    Bytes b;
    AppendLE16(b, mode);
    AppendLE32(b, imageId);
    return b;
}

// Publishes a reader as the open book for one scope.
struct OpenBookSlot {
    CKVFReader* reader;
    // The slot receives the address of the member, not the reader pointer itself, so the struct
    // has to stay where it was built for as long as the slot is in use.
    explicit OpenBookSlot(CKVFReader* r) : reader(r) { CurrentReaderSlot = &reader; }
    // Writes null instead of restoring an earlier value, so two of these scopes must not be
    // nested.
    ~OpenBookSlot() { CurrentReaderSlot = nullptr; }
};

} // namespace

// Repeats each tag with another value and expects the first to stay: margin 30 over 40, footer 77
// over 78, background 1/900 over 2/901. A repeated tag is dropped without failing the object.
TEST(KVFPageAtr, FirstValueOfAFieldWins)
{
    ObjectWriter atr(5, KVF_TYPE_PAGE_ATR);
    atr.Tag(KVF_TAG_TOP_MARGIN, 30)
        .Tag(KVF_TAG_TOP_MARGIN, 40)
        .Tag(KVF_TAG_EVEN_FOOTER, 77)
        .Tag(KVF_TAG_EVEN_FOOTER, 78);
    atr.Tag(KVF_TAG_BACKGROUND, Background(1, 900)).Tag(KVF_TAG_BACKGROUND, Background(2, 901));
    ReaderTestBook book;
    book.Add(atr);
    auto reader = book.Open();
    // The cast is unchecked and relies on object 5 having been written as KVF_TYPE_PAGE_ATR.
    auto* object = static_cast<CKVFPageAtr*>(reader->GetObject(5, KVF_LOAD_NORMAL));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_topMargin, 30);
    EXPECT_EQ(object->m_evenFooterId, 77u);
    ASSERT_NE(object->m_pBackground, nullptr);
    EXPECT_EQ(object->m_pBackground->mode(), 1);
    EXPECT_EQ(object->m_pBackground->imageId(), 900u);
    // No tag sets height or width, so these are the defaults. The set bits below must be exactly
    // the three tagged fields: a default value sets no bit.
    EXPECT_EQ(object->m_textHeight, 800);
    EXPECT_EQ(object->m_textWidth, 600);
    EXPECT_EQ(object->m_setBits, KVF_PAGEATR_TOP_MARGIN | KVF_PAGEATR_EVEN_FOOTER | KVF_PAGEATR_BACKGROUND);
}

// Each case writes its tags through a function, loads the object from a book of its own and
// compares the codes of the steps. Where a footer or background came first, the block is ignored
// and the list stays empty, but the object still loads.
TEST(KVFPageAtr, ShowOrderBlocks)
{
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*tags)(ObjectWriter&);
        std::vector<WORD> codes;
    } cases[] = {
        {"one block",
         [](ObjectWriter& w) {
             // The begin and end tags only delimit the block; the expected list holds just the two
             // steps between them, in stream order.
             w.Tag(KVF_TAG_SHOW_ORDER_BEGIN)
                 .Tag(KVF_TAG_SHOW_BLOCK, 0x10001)
                 .Tag(KVF_TAG_WAIT, 5)
                 .Tag(KVF_TAG_SHOW_ORDER_END);
         },
         {KVF_TAG_SHOW_BLOCK, KVF_TAG_WAIT}},
        {"even footer given before the block",
         [](ObjectWriter& w) {
             w.Tag(KVF_TAG_EVEN_FOOTER, 9)
                 .Tag(KVF_TAG_SHOW_ORDER_BEGIN)
                 .Tag(KVF_TAG_SHOW_BLOCK, 1)
                 .Tag(KVF_TAG_SHOW_ORDER_END);
         },
         {}},
        {"background given before the block",
         [](ObjectWriter& w) {
             w.Tag(KVF_TAG_BACKGROUND, Background(0, 3))
                 .Tag(KVF_TAG_SHOW_ORDER_BEGIN)
                 .Tag(KVF_TAG_SHOW_BLOCK, 1)
                 .Tag(KVF_TAG_SHOW_ORDER_END);
         },
         {}},
        {"a second block adds nothing",
         [](ObjectWriter& w) {
             // The second block differs only in its value, so the sign of it being ignored is that
             // the code appears once, not twice.
             w.Tag(KVF_TAG_SHOW_ORDER_BEGIN)
                 .Tag(KVF_TAG_SHOW_BLOCK, 1)
                 .Tag(KVF_TAG_SHOW_ORDER_END)
                 .Tag(KVF_TAG_SHOW_ORDER_BEGIN)
                 .Tag(KVF_TAG_SHOW_BLOCK, 2)
                 .Tag(KVF_TAG_SHOW_ORDER_END);
         },
         {KVF_TAG_SHOW_BLOCK}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectWriter atr(5, KVF_TYPE_PAGE_ATR);
        c.tags(atr);
        ReaderTestBook book;
        book.Add(atr);
        auto reader = book.Open();
        auto* object = static_cast<CKVFPageAtr*>(reader->GetObject(5, KVF_LOAD_NORMAL));
        ASSERT_NE(object, nullptr);
        std::vector<WORD> codes;
        for (const CKVFShowOrder& step : ShowOrder(*object))
            codes.push_back(step.code);
        EXPECT_EQ(codes, c.codes);
    }

    // Once a block has ended, the fields that share its bits take no more tags; a page attribute
    // tag inside a block is refused.
    ObjectWriter after(5, KVF_TYPE_PAGE_ATR);
    // The footer and background tags come too late here and are dropped: object 5 loads with
    // footer id 0 and no background.
    after.Tag(KVF_TAG_SHOW_ORDER_BEGIN)
        .Tag(KVF_TAG_SHOW_BLOCK, 0x10001)
        .Tag(KVF_TAG_SHOW_ORDER_END)
        .Tag(KVF_TAG_EVEN_FOOTER, 9)
        .Tag(KVF_TAG_BACKGROUND, Background(0, 3));
    ObjectWriter inside(6, KVF_TYPE_PAGE_ATR);
    // Unlike the late tags of object 5, a margin tag inside an open block fails the whole object,
    // so GetObject returns null for it.
    inside.Tag(KVF_TAG_SHOW_ORDER_BEGIN).Tag(KVF_TAG_TOP_MARGIN, 1).Tag(KVF_TAG_SHOW_ORDER_END);
    ReaderTestBook book;
    book.Add(after).Add(inside);
    auto reader = book.Open();
    auto* object = static_cast<CKVFPageAtr*>(reader->GetObject(5, KVF_LOAD_NORMAL));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_evenFooterId, 0u);
    EXPECT_EQ(object->m_pBackground, nullptr);
    ASSERT_EQ(ShowOrder(*object).size(), 1u);
    // The value needs more than 16 bits, so a step that kept only a word of it would show 1 here.
    EXPECT_EQ(ShowOrder(*object)[0].value, 0x10001u);
    EXPECT_EQ(reader->GetObject(6, KVF_LOAD_NORMAL), nullptr);
}

// Three sources meet in page 8. Its own height 500 beats the 700 of the attribute object, width
// 300 comes from that object because the page has none, and the top margin falls back to the
// default 0.
TEST(KVFPage, OwnTagsWinOverTheAttributeObjectWhichWinsOverDefaults)
{
    ObjectWriter atr(7, KVF_TYPE_PAGE_ATR);
    atr.Tag(KVF_TAG_TEXT_HEIGHT, 700)
        .Tag(KVF_TAG_TEXT_WIDTH, 300)
        .Tag(KVF_TAG_SHOW_ORDER_BEGIN)
        .Tag(KVF_TAG_SHOW_BLOCK, 70)
        .Tag(KVF_TAG_SHOW_ORDER_END);
    ObjectWriter page(8, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_TEXT_HEIGHT, 500)
        .Tag(KVF_TAG_LINK, 7)
        .Tag(KVF_TAG_PARENT_PAGE_TREE, 3)
        .IdList(KVF_TAG_CONTAINED_OBJECTS, {20, 21});
    page.Stream(Utf16Bytes(u"text"), 0x100, kTestKeyBase);
    ObjectWriter backgroundAtr(6, KVF_TYPE_PAGE_ATR);
    backgroundAtr.Tag(KVF_TAG_BACKGROUND, Background(4, 44));
    ObjectWriter backgroundPage(9, KVF_TYPE_PAGE);
    backgroundPage.Tag(KVF_TAG_LINK, 6).Stream(Utf16Bytes(u"text"));
    ReaderTestBook book;
    book.Add(atr).Add(page).Add(backgroundAtr).Add(backgroundPage);
    auto reader = book.Open();

    auto* object = static_cast<CKVFPage*>(reader->GetObject(8, KVF_LOAD_NORMAL));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_textHeight, 500);
    EXPECT_EQ(object->m_textWidth, 300);
    EXPECT_EQ(object->m_topMargin, 0);
    EXPECT_EQ(object->m_parentPageTreeId, 3u);
    ASSERT_NE(object->m_pContainedObjects, nullptr);
    EXPECT_EQ(object->m_pContainedObjects->count, 2);
    EXPECT_EQ(object->m_pContainedObjects->Ids()[1], 21u);
    // The page writes no show order itself, so this one step, with value 70, was merged in from
    // the attribute object.
    ASSERT_EQ(ShowOrder(*object).size(), 1u);
    EXPECT_EQ(ShowOrder(*object)[0].value, 70u);
    // Both bits are expected although only the height was tagged in the page: the merge also marks
    // the fields it takes from the attribute object.
    EXPECT_EQ(object->m_setBits & (KVF_PAGEATR_TEXT_HEIGHT | KVF_PAGEATR_TEXT_WIDTH),
              KVF_PAGEATR_TEXT_HEIGHT | KVF_PAGEATR_TEXT_WIDTH);

    // The background is copied, not shared with the attribute object.
    auto* withBackground = static_cast<CKVFPage*>(reader->GetObject(9, KVF_LOAD_NORMAL));
    ASSERT_NE(withBackground, nullptr);
    // Object 6 is found in the cache because loading page 9 followed its link. The lookup
    // therefore has to come after that load.
    auto* attributes = static_cast<CKVFPageAtr*>(reader->FindCached(6));
    ASSERT_NE(withBackground->m_pBackground, nullptr);
    EXPECT_NE(withBackground->m_pBackground, attributes->m_pBackground);
    EXPECT_EQ(withBackground->m_pBackground->imageId(), 44u);
}

// Covers two bad links: object 7 exists but is a page tree, and object 99 is not in the book. In
// both cases the page fails to load instead of falling back to the defaults.
TEST(KVFPage, AttributeLinkToAnotherKindOfObjectFailsThePage)
{
    ObjectWriter tree(7, KVF_TYPE_PAGE_TREE);
    ObjectWriter page(8, KVF_TYPE_PAGE);
    page.Tag(KVF_TAG_LINK, 7).Stream(Utf16Bytes(u"text"));
    ObjectWriter missing(9, KVF_TYPE_PAGE);
    missing.Tag(KVF_TAG_LINK, 99).Stream(Utf16Bytes(u"text"));
    ReaderTestBook book;
    book.Add(tree).Add(page).Add(missing);
    auto reader = book.Open();
    EXPECT_EQ(reader->GetObject(8, KVF_LOAD_NORMAL), nullptr);
    EXPECT_EQ(reader->GetObject(9, KVF_LOAD_NORMAL), nullptr);
}

// The window's width and height tags end up in the text size fields. The page tag in object 9 is
// refused and costs the whole window, not just the field.
TEST(KVFWindow, HasWindowDefaultsAndTakesOnlyWindowTags)
{
    ObjectWriter window(8, KVF_TYPE_WINDOW);
    window.Tag(KVF_TAG_WINDOW_WIDTH, 321)
        .Tag(KVF_TAG_WINDOW_HEIGHT, 123)
        .Tag(KVF_TAG_DIRECTION, 0x34)
        .Stream(Utf16Bytes(u"pop"));
    ObjectWriter withPageTag(9, KVF_TYPE_WINDOW);
    withPageTag.Tag(KVF_TAG_TOP_MARGIN, 1).Stream(Utf16Bytes(u"pop"));
    ReaderTestBook book;
    book.Add(window).Add(withPageTag);
    auto reader = book.Open();

    auto* object = static_cast<CKVFWindow*>(reader->GetObject(8, KVF_LOAD_NORMAL));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_textWidth, 321);
    EXPECT_EQ(object->m_textHeight, 123);
    EXPECT_EQ(object->m_directionCode, 0x34);
    // No tag sets the margins, so 10 is a window's default, where the page in the test above has a
    // top margin of 0.
    EXPECT_EQ(object->m_topMargin, 10);
    EXPECT_EQ(object->m_oddLeftMargin, 10);
    EXPECT_EQ(object->m_evenLeftMargin, 10);
    EXPECT_EQ(object->m_footerOffset, 10);
    EXPECT_EQ(object->m_spreadCode, 1);
    // Three tags were read, yet no bit is set: the window tags are not recorded in the page
    // attribute bits.
    EXPECT_EQ(object->m_setBits, 0u);
    EXPECT_EQ(reader->GetObject(9, KVF_LOAD_NORMAL), nullptr);
}

// The page has no attribute tags, so both fields show what the open book supplies. Without a book
// attribute object the options are 2 and the direction is 0x41 even with layout flags 16; with one
// that lacks the options tag, the options are 0, not 2.
TEST(KVFPageAtr, DefaultsComeFromTheOpenBook)
{
    const struct {
        const char* name;
        BYTE layoutFlags;
        bool bookAtr;
        bool showOrderTag;
        WORD direction;
        WORD showOrderOptions;
    } cases[] = {
        {"no book attribute object", 16, false, false, 0x41, 2},
        {"horizontal book", 16, true, true, 0x34, 6},
        {"vertical book without show-order options", 0, true, false, 0x41, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderTestBook book;
        book.builder.bookHeader.layoutFlags = c.layoutFlags;
        book.builder.fileHeader.rootObjectId = 1;
        // Object 1 is the root either way. Writing it as a page attribute object gives a book
        // whose root is not a book attribute object.
        ObjectWriter root(1, c.bookAtr ? KVF_TYPE_BOOK_ATR : KVF_TYPE_PAGE_ATR);
        if (c.showOrderTag)
            root.Tag(KVF_TAG_SHOW_ORDER_OPTIONS, 6);
        ObjectWriter page(8, KVF_TYPE_PAGE);
        page.Stream(Utf16Bytes(u"p"));
        book.Add(root).Add(page);
        auto reader = book.Open();
        // Has to be in place before the page is loaded, as the defaults are taken then. Being
        // declared after the reader, it is destroyed first, so the slot never points to a reader
        // that is gone.
        OpenBookSlot slot(reader.get());
        auto* object = static_cast<CKVFPage*>(reader->GetObject(8, KVF_LOAD_NORMAL));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_directionCode, c.direction);
        EXPECT_EQ(object->m_showOrderOptions, c.showOrderOptions);
    }
}

// The book attributes follow the opposite rule to page attributes: page tree 11 replaces 10, and
// the second emphasis dot (3) replaces the first (1). Embedded fonts are the exception and are
// appended in tag order.
TEST(KVFBookAtr, LaterTagsReplaceAndFontIdsAccumulate)
{
    ObjectWriter root(1, KVF_TYPE_BOOK_ATR);
    root.Tag(KVF_TAG_PAGE_TREE, 10)
        .Tag(KVF_TAG_PAGE_TREE, 11)
        .Tag(KVF_TAG_EMBEDDED_FONT, 40)
        .Tag(KVF_TAG_EMBEDDED_FONT, 41)
        .Tag(KVF_TAG_RUBY_ALIGN, 2);
    root.EmphasisDot(1, u"a", 2);
    root.EmphasisDot(3, u"b", 4);
    ObjectWriter tree(11, KVF_TYPE_PAGE_TREE);
    // Pages 8 and 9 and object 12 are not in the book. The page tree loads all the same, since it
    // only keeps their ids.
    tree.IdList(KVF_TAG_PAGE_LIST, {8, 9}).Tag(KVF_TAG_INFO_LINK, 12);
    ReaderTestBook book;
    book.Add(root).Add(tree);
    auto reader = book.Open();

    auto* atr = static_cast<CKVFBookAtr*>(reader->GetObject(1, KVF_LOAD_NORMAL));
    ASSERT_NE(atr, nullptr);
    EXPECT_EQ(atr->m_pageTreeId, 11u);
    EXPECT_EQ(atr->m_embeddedFontIds, (std::vector<DWORD>{40, 41}));
    EXPECT_EQ(atr->m_rubyAlignment, 2);
    ASSERT_NE(atr->m_pEmphasisDot, nullptr);
    EXPECT_EQ(atr->m_pEmphasisDot->value, 3u);

    auto* pageTree = static_cast<CKVFPageTree*>(reader->GetObject(11, KVF_LOAD_NORMAL));
    ASSERT_NE(pageTree, nullptr);
    EXPECT_EQ(pageTree->m_infoLink, 12u);
    ASSERT_NE(pageTree->m_pPageIds, nullptr);
    EXPECT_EQ(pageTree->m_pPageIds->count, 2);
    EXPECT_EQ(pageTree->m_pPageIds->Ids()[0], 8u);
}
