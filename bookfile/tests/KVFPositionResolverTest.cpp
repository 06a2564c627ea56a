// Reading positions: stored and render forms, fractions, sub-page numbers, link targets,
// bookmarks and the screen-range test.
#include "bookfile/KVFPositionResolver.h"

#include "bookfile/KVFBookAtr.h"
#include "bookfile/KVFBookmark.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/SVMStatus.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "tests/support/BlockObjectWriter.h"
#include "tests/support/PagedBookWriter.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {
// The system clock in whole seconds, read as the bookmark reads it: time() may lag it by a tick.
uint64_t SecondsSince1970()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(floor<seconds>(system_clock::now()).time_since_epoch().count());
}

// A book of three listed pages with 2, 3 and 1 sub-pages, and a fourth page that only a second
// page tree lists. Byte offsets in the decoded streams:
//   page 10:  "ab" 0, link block 100 at 4, "c" 10, link mini page 200 at 12, link block 101 at 18
//   mini 200: "x" 0, link block 102 at 2, "y" 8, link block 103 at 10, link 998 (missing) at 16,
//             "z" 22
//   page 20:  link block 300 at 0, link block 301 at 6
//   page 30:  "page" 0, link 999 (missing) at 8
//   page 40:  link mini page 450 at 0;  mini 450: link block 400 at 0, link block 401 at 6
//   page 50:  link block list 500 at 0
//   page 60:  "ab" 0, link block 600 at 4, "cd" 10, link block 601 at 14, "ef" 20
// Sub-page starts: page 10 {100}, {200 > 103}; page 20 {300}, {300 at 40}, {301}; page 30 {page
// start}; page 40 {450 > 400}, {450 > 401}; page 60 {page at 0}, {page at 10}, {601}, {page at 20}.
struct PositionBook {
    // The members are destroyed in reverse order: the resolver, then the reader it is attached to,
    // then the book.
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFPositionResolver resolver;

    // The arguments vary the main page tree only. mainPages may name pages that do not exist,
    // mainTableLinked decides whether the tree links its position table, and positions gives each
    // page with its number of sub-pages. The defaults add up to 2 + 3 + 1 = 6.
    explicit PositionBook(std::vector<DWORD> mainPages = {10, 20, 30}, bool mainTableLinked = true,
                          const std::vector<PagePosition>& positions = {{10, 2}, {20, 3}, {30, 1}})
    {
        book.builder.fileHeader.rootObjectId = 1;
        Add(ObjectWriter(1, KVF_TYPE_BOOK_ATR).Tag(KVF_TAG_PAGE_TREE, 2));
        ObjectWriter mainTree(2, KVF_TYPE_PAGE_TREE);
        mainTree.IdList(KVF_TAG_PAGE_LIST, mainPages);
        if (mainTableLinked)
            mainTree.Tag(KVF_TAG_INFO_LINK, 3);
        Add(mainTree);
        // Written even when the tree does not link it, so a resolver without a table lacks the
        // link, not the object.
        Add(ObjectWriter(3, KVF_TYPE_OBJECT_INFO).Stream(PagePositionTable(positions), 0x81));
        // Trees 4, 6 and 7 list the same page 40 and differ in their info link: a valid position
        // table, none, and object 1, which is no table at all.
        Add(ObjectWriter(4, KVF_TYPE_PAGE_TREE).IdList(KVF_TAG_PAGE_LIST, {40}).Tag(KVF_TAG_INFO_LINK, 5));
        // Says 4 where the sub-page table of page 40 holds 2 starts, so a test can tell which of
        // the two tables a total came from.
        Add(ObjectWriter(5, KVF_TYPE_OBJECT_INFO).Stream(PagePositionTable({{40, 4}}), 0x81));
        Add(ObjectWriter(6, KVF_TYPE_PAGE_TREE).IdList(KVF_TAG_PAGE_LIST, {40}));
        Add(ObjectWriter(7, KVF_TYPE_PAGE_TREE).IdList(KVF_TAG_PAGE_LIST, {40}).Tag(KVF_TAG_INFO_LINK, 1));

        Page(10, 11,
             TagWriter().Chars(u"ab").Tag(KVF_TAG_LINK, 100).Chars(u"c").Tag(KVF_TAG_LINK, 200).Tag(KVF_TAG_LINK, 101));
        // An entry names the linked object, the object inside it and an offset: {200, 103, 0}
        // starts at block 103 inside mini page 200, and {300, 0, 40} further down is 40 bytes into
        // block 300. With both objects 0, the offset counts in the page itself.
        SubPages(11, {{100, 0, 0, {}}, {200, 103, 0, {}}});
        MiniPage(200, TagWriter()
                          .Chars(u"x")
                          .Tag(KVF_TAG_LINK, 102)
                          .Chars(u"y")
                          .Tag(KVF_TAG_LINK, 103)
                          .Tag(KVF_TAG_LINK, 998)
                          .Chars(u"z"));
        Page(20, 21, TagWriter().Tag(KVF_TAG_LINK, 300).Tag(KVF_TAG_LINK, 301));
        SubPages(21, {{300, 0, 0, {}}, {300, 0, 40, {}}, {301, 0, 0, {}}});
        Page(30, 31, TagWriter().Chars(u"page").Tag(KVF_TAG_LINK, 999));
        SubPages(31, {{0, 0, 0, {}}});
        Page(40, 41, TagWriter().Tag(KVF_TAG_LINK, 450));
        SubPages(41, {{450, 400, 0, {}}, {450, 401, 0, {}}});
        MiniPage(450, TagWriter().Tag(KVF_TAG_LINK, 400).Tag(KVF_TAG_LINK, 401));
        Page(60, 61, TagWriter().Chars(u"ab").Tag(KVF_TAG_LINK, 600).Chars(u"cd").Tag(KVF_TAG_LINK, 601).Chars(u"ef"));
        SubPages(61, {{0, 0, 0, {}}, {0, 0, 10, {}}, {601, 0, 0, {}}, {0, 0, 20, {}}});
        Page(50, 51, TagWriter().Tag(KVF_TAG_LINK, 500));
        SubPages(51, {{500, 0, 0, {}}});
        Add(ObjectWriter(500, KVF_TYPE_BLOCK_LIST).Stream(BlockContentStream(510)));
        Add(ObjectWriter(510, KVF_TYPE_TEXT).Stream(Utf16Bytes(u"a chained text")));
        // Each block has its text in the object ten ids higher, such as 110 for block 100; a new
        // block id must keep clear of these. Blocks 600 and 601 get no objects, so the numbers
        // expected on page 60 rest on its link tags and sub-page table.
        for (DWORD block : {100, 101, 102, 103, 300, 301, 400, 401}) {
            Add(ObjectWriter(block, KVF_TYPE_BLOCK).Stream(BlockContentStream(block + 10)));
            Add(ObjectWriter(block + 10, KVF_TYPE_TEXT).Stream(Utf16Bytes(u"some text of the block")));
        }
        // All objects have to be added before this point, because the reader is opened on the
        // finished book.
        reader = book.Open();
        // An EXPECT, because gtest's ASSERT macros contain a return and cannot be used in a
        // constructor.
        EXPECT_TRUE(resolver.Attach(reader.get()));
    }

    void Add(ObjectWriter object) { book.Add(object); }
    // Links the page to its sub-page table through info. The table may be added after the page,
    // since it is only referred to by id.
    void Page(DWORD id, DWORD info, const TagWriter& stream)
    {
        Add(ObjectWriter(id, KVF_TYPE_PAGE).Tag(KVF_TAG_INFO_LINK, info).Stream(stream.bytes()));
    }
    void MiniPage(DWORD id, const TagWriter& stream)
    {
        Add(ObjectWriter(id, KVF_TYPE_MINI_PAGE).Stream(stream.bytes()));
    }
    void SubPages(DWORD id, const std::vector<SubPageStart>& entries)
    {
        Add(ObjectWriter(id, KVF_TYPE_OBJECT_INFO).Stream(SubPageStartTable(entries), 0x82));
    }

    // Gives null both when the object does not load and when it is not a page tree. The caller
    // hands the object back to the reader with ReleaseObject.
    CKVFPageTree* LoadPageTree(DWORD id) { return dynamic_cast<CKVFPageTree*>(reader->GetObject(id, KVF_LOAD_NORMAL)); }
};

// Names a position from the outside in: page, linked object, object inside that, byte offset in
// the innermost one. objectIds[2] stays 0. The tests also use At(77, 1, 2, 3) as a filler, so that
// a field the resolver fails to write stands out.
SRenderLocation At(DWORD page, DWORD level1 = 0, DWORD level2 = 0, DWORD offset = 0)
{
    SRenderLocation location{};
    location.pageId = page;
    location.objectIds[0] = level1;
    location.objectIds[1] = level2;
    location.charOffset = offset;
    return location;
}

void ExpectSamePosition(const SRenderLocation& actual, const SRenderLocation& expected)
{
    EXPECT_EQ(actual.pageId, expected.pageId);
    EXPECT_EQ(actual.objectIds[0], expected.objectIds[0]);
    EXPECT_EQ(actual.objectIds[1], expected.objectIds[1]);
    EXPECT_EQ(actual.objectIds[2], expected.objectIds[2]);
    EXPECT_EQ(actual.charOffset, expected.charOffset);
}

// The last word must be 0 whatever the expected value holds there.
void ExpectStored(const SStoredLocation& actual, const SStoredLocation& expected)
{
    EXPECT_EQ(actual.pageId, expected.pageId);
    EXPECT_EQ(actual.first, expected.first);
    EXPECT_EQ(actual.second, expected.second);
    EXPECT_EQ(actual.third, expected.third);
    EXPECT_EQ(actual.reserved, 0u);
}

} // namespace

// A stored position replaces object ids by offsets of link tags. Offset 8 in block 103 of mini
// page 200 becomes {10, 12, 10, 8}: the link to 200 is at byte 12 of page 10, the link to 103 at
// byte 10 of the mini page. A plain character in the page needs only the first offset.
TEST(KVFPositionResolver, RoundTripsBetweenStoredAndRenderForms)
{
    PositionBook book;
    const struct {
        const char* name;
        SRenderLocation location;
        SStoredLocation stored;
    } cases[] = {
        {"character in the page", At(10, 0, 0, 10), {10, 10, 0, 0, 0}},
        {"page start", At(30), {30, 0, 0, 0, 0}},
        {"start of a block", At(10, 100), {10, 4, 0, 0, 0}},
        {"character in a block", At(10, 101, 0, 6), {10, 18, 6, 0, 0}},
        {"character of a mini page", At(10, 200, 0, 8), {10, 12, 8, 0, 0}},
        {"block inside a mini page", At(10, 200, 103, 8), {10, 12, 10, 8, 0}},
        {"start of a block inside a mini page", At(40, 450, 401), {40, 0, 6, 0, 0}},
        {"character in a block list", At(50, 500, 0, 6), {50, 0, 6, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with values other than zero, so the conversion has to write all five fields,
        // unused ones included.
        SStoredLocation stored{1, 2, 3, 4, 5};
        ASSERT_TRUE(book.resolver.RenderToStored(c.location, &stored));
        ExpectStored(stored, c.stored);

        BYTE bytes[SStoredLocation::kSize];
        stored.Write(bytes);
        SRenderLocation back = At(77, 1, 2, 3);
        // The way back goes through the written bytes, so Write and Read are checked along with
        // the conversion. It tells a link from a character by what is at the offset: byte 4 of
        // page 10 is the link to block 100, byte 10 the character "c".
        ASSERT_TRUE(book.resolver.StoredToRender(SStoredLocation::Read(bytes), &back));
        ExpectSamePosition(back, c.location);
    }
}

// Byte i is expected to be i + 1, so the word 0x04030201 must come out as 01 02 03 04. The fifth
// word fills bytes 16 to 19 with zeros.
TEST(KVFPositionResolver, StoredFormIsFiveLittleEndianWords)
{
    const SStoredLocation stored{0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D, 0};
    BYTE bytes[SStoredLocation::kSize];
    stored.Write(bytes);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], i + 1);
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(bytes[i], 0);
}

// Two outcomes are told apart. Offsets that contradict the stream, such as a second offset behind
// a plain character, fail and leave just the page. A linked object that no longer loads succeeds
// with the nearest level that does: {10, 12, 16, 5} falls back to the start of mini page 200, as
// the link at 16 leads to the missing 998.
TEST(KVFPositionResolver, StoredPositionsThatNoLongerFitTheBook)
{
    PositionBook book;
    const struct {
        const char* name;
        SStoredLocation stored;
        BOOL result;
        SRenderLocation location;
    } cases[] = {
        {"no link at first, rest 0: a character of the page", {10, 2, 0, 0, 0}, TRUE, At(10, 0, 0, 2)},
        {"no link at first, second set", {10, 2, 6, 0, 0}, FALSE, At(10)},
        {"no link at first, third set", {10, 2, 0, 6, 0}, FALSE, At(10)},
        {"page id 0", {0, 0, 0, 0, 0}, FALSE, At(0)},
        {"page that does not load", {98, 0, 0, 0, 0}, FALSE, At(98)},
        {"linked object no longer loads: the page's start", {30, 8, 4, 0, 0}, TRUE, At(30)},
        {"inner object of the mini page no longer loads", {10, 12, 16, 5, 0}, TRUE, At(10, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The output is compared in failing cases too: it is overwritten there, not left as it
        // was.
        SRenderLocation out = At(77, 1, 2, 3);
        EXPECT_EQ(book.resolver.StoredToRender(c.stored, &out), c.result);
        ExpectSamePosition(out, c.location);
        // The cases share one reader, so an exception left by a failed load must not reach the
        // next case.
        book.reader->DiscardPendingException();
    }
}

// The ids are looked up as link tags in the stream, so existing is not enough: block 100 does
// exist, but page 20 does not link it. In the second call the mini page is found and the search
// fails one level down.
TEST(KVFPositionResolver, RenderToStoredFailsWithoutTheLinkTag)
{
    PositionBook book;
    SStoredLocation stored{};
    EXPECT_FALSE(book.resolver.RenderToStored(At(10, 555), &stored));
    EXPECT_FALSE(book.resolver.RenderToStored(At(10, 200, 555, 4), &stored));
    EXPECT_FALSE(book.resolver.RenderToStored(At(20, 100), &stored)); // block of another page
}

// The two lookups are inverses: LinkOffset goes from a linked id to the offset of its tag in the
// holder's stream, LinkAtOffset from an offset to the id. Page 10 is 24 bytes long, its last link
// taking bytes 18 to 23, so 24 is the end and 25 lies beyond it.
TEST(KVFPositionResolver, LinkLookups)
{
    PositionBook book;
    DWORD value = 0;
    EXPECT_TRUE(book.resolver.LinkOffset(200, 103, &value));
    EXPECT_EQ(value, 10u);
    EXPECT_TRUE(book.resolver.LinkAtOffset(10, 12, &value));
    EXPECT_EQ(value, 200u);

    EXPECT_FALSE(book.resolver.LinkOffset(0, 103, &value));
    EXPECT_FALSE(book.resolver.LinkOffset(200, 0, &value));
    EXPECT_FALSE(book.resolver.LinkOffset(1, 2, &value)); // the book attribute object has no stream
    EXPECT_FALSE(book.resolver.LinkOffset(200, 555, &value));
    EXPECT_FALSE(book.resolver.LinkAtOffset(10, 10, &value)); // a character
    EXPECT_FALSE(book.resolver.LinkAtOffset(10, 24, &value)); // the end
    EXPECT_FALSE(book.resolver.LinkAtOffset(10, 25, &value));
    EXPECT_FALSE(book.resolver.LinkAtOffset(1, 0, &value));
}

// The index is value * 5 / maximum, rounded down, where 5 is the last index of the 6 sub-pages.
// Indexes run on through the pages: 0 and 1 on page 10, 2 to 4 on page 20, 5 on page 30. So 3 of 5
// gives index 3, the second start of page 20, at offset 40 of block 300.
TEST(KVFPositionResolver, FractionsMapToSubPageStarts)
{
    PositionBook book;
    EXPECT_TRUE(book.resolver.HasPositionTable());
    EXPECT_EQ(book.resolver.GetTotal(), 6u);
    const struct {
        const char* name;
        DWORD value, maximum;
        DWORD index;
        SRenderLocation location;
    } cases[] = {
        {"0 gives the first page", 0, 100, 0, At(10)},
        {"inside a page's sub-pages", 3, 5, 3, At(20, 300, 0, 40)},
        {"a sub-page start in a mini page", 1, 5, 1, At(10, 200, 103)},
        {"the maximum gives the last sub-page", 100, 100, 5, At(30)},
        {"above the maximum counts as the maximum", 250, 100, 5, At(30)},
        {"a product beyond 32 bits", 0x80000000u, 0xFFFFFFFFu, 2, At(20, 300)},
        {"both at the top of the range", 0xFFFFFFFFu, 0xFFFFFFFFu, 5, At(30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies, because the call writes its results into both arguments: the index into value
        // and the last index into maximum.
        DWORD value = c.value;
        DWORD maximum = c.maximum;
        SRenderLocation out = At(77, 1, 2, 3);
        EXPECT_TRUE(book.resolver.LocationFromFraction(&value, &maximum, &out));
        EXPECT_EQ(value, c.index);
        EXPECT_EQ(maximum, 5u);
        ExpectSamePosition(out, c.location);
    }

    DWORD value = 1;
    DWORD maximum = 0;
    SRenderLocation out{};
    EXPECT_FALSE(book.resolver.LocationFromFraction(&value, &maximum, &out));
    EXPECT_FALSE(book.resolver.LocationFromFraction(nullptr, &maximum, &out));
    // Put back to a valid maximum, so that the null output pointer is the only reason left for the
    // failure.
    maximum = 5;
    EXPECT_FALSE(book.resolver.LocationFromFraction(&value, &maximum, nullptr));
}

// The return value says whether the first listed page loads, while the output is filled in either
// way. For the list {98, 20}, TRUE skips ahead to page 20 and FALSE keeps page 98, and both return
// FALSE. If no page loads, the page id becomes 0.
TEST(KVFPositionResolver, FirstPageLocation)
{
    PositionBook book;
    SRenderLocation out = At(77, 1, 2, 3);
    EXPECT_TRUE(book.resolver.GetFirstPageLocation(&out, TRUE));
    ExpectSamePosition(out, At(10));

    PositionBook missingFirst({98, 20});
    EXPECT_FALSE(missingFirst.resolver.GetFirstPageLocation(&out, TRUE));
    ExpectSamePosition(out, At(20));
    EXPECT_FALSE(missingFirst.resolver.GetFirstPageLocation(&out, FALSE));
    ExpectSamePosition(out, At(98));

    PositionBook noneLoads({98, 97});
    EXPECT_FALSE(noneLoads.resolver.GetFirstPageLocation(&out, TRUE));
    ExpectSamePosition(out, At(0));

    // A fraction of 0 is the first page that loads.
    DWORD value = 0;
    // The call returns FALSE because page 98 is missing, yet its results are set. The maximum
    // becomes 5 because the position table still counts 6 sub-pages, whatever pages the tree
    // lists.
    DWORD maximum = 10;
    EXPECT_FALSE(missingFirst.resolver.LocationFromFraction(&value, &maximum, &out));
    ExpectSamePosition(out, At(20));
    EXPECT_EQ(maximum, 5u);
}

// Two ways to a total of 0: a tree that links no table, and a table whose pages all have 0
// sub-pages. HasPositionTable tells them apart, but fractions and page numbers fail in both.
TEST(KVFPositionResolver, BookWithoutSubPagesHasNoNumbering)
{
    PositionBook withoutTable({10, 20, 30}, false);
    EXPECT_FALSE(withoutTable.resolver.HasPositionTable());
    PositionBook emptyPages({10, 20, 30}, true, {{10, 0}, {20, 0}});
    EXPECT_TRUE(emptyPages.resolver.HasPositionTable());
    for (PositionBook* book : {&withoutTable, &emptyPages}) {
        EXPECT_EQ(book->resolver.GetTotal(), 0u);
        // Not 0, since a value of 0 stands for the first page and would not need the numbering.
        DWORD value = 1;
        DWORD maximum = 2;
        SRenderLocation out{};
        EXPECT_FALSE(book->resolver.LocationFromFraction(&value, &maximum, &out));
        int index = -1;
        DWORD last = 0;
        EXPECT_FALSE(book->resolver.GetPageNumber(At(10), &index, &last));
    }
}

// Follows the resolver from unbound, through switching between page trees, to detached. The total
// changes from 6 to 4 with the sub-book's table, which shows that the numbering belongs to the
// attached tree and not to the reader.
TEST(KVFPositionResolver, BindingAndSwitchingTables)
{
    PositionBook book;
    CKVFPositionResolver unbound;
    EXPECT_FALSE(unbound.Attach(nullptr));
    SRenderLocation out{};
    EXPECT_FALSE(unbound.GetFirstPageLocation(&out, TRUE));
    DWORD value = 0;
    DWORD maximum = 1;
    EXPECT_FALSE(unbound.LocationFromFraction(&value, &maximum, &out));

    CKVFPageTree* subBook = book.LoadPageTree(4);
    CKVFPageTree* withoutInfo = book.LoadPageTree(6);
    CKVFPageTree* wrongInfo = book.LoadPageTree(7);
    ASSERT_TRUE(subBook && withoutInfo && wrongInfo);
    // The tree itself is good; it is refused because this resolver has no reader.
    EXPECT_FALSE(unbound.AttachPageTree(subBook));

    EXPECT_TRUE(book.resolver.AttachPageTree(subBook));
    EXPECT_EQ(book.resolver.GetTotal(), 4u);
    int index = -1;
    DWORD last = 0;
    // Page 40 is the first page of this tree, so its second start, at block 401, has index 1. The
    // last index is 4 - 1 = 3.
    EXPECT_TRUE(book.resolver.GetPageNumber(At(40, 450, 401), &index, &last));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(last, 3u);

    // A tree without a usable table does not leave the previous one in force: the resolver ends up
    // with none. Attaching subBook again at the end of the pass gives the next tree a table to
    // lose.
    for (CKVFPageTree* tree : {withoutInfo, wrongInfo}) {
        EXPECT_FALSE(book.resolver.AttachPageTree(tree));
        EXPECT_FALSE(book.resolver.HasPositionTable());
        EXPECT_EQ(book.resolver.GetTotal(), 0u);
        EXPECT_TRUE(book.resolver.AttachPageTree(subBook));
    }
    // Comes before the trees are released, so that the resolver is no longer attached to one of
    // them by then.
    book.resolver.Detach();
    EXPECT_EQ(book.resolver.GetReader(), nullptr);
    EXPECT_FALSE(book.resolver.HasPositionTable());
    for (CKVFPageTree* tree : {subBook, withoutInfo, wrongInfo})
        book.reader->ReleaseObject(tree);
}

// A number is the count of sub-pages on earlier pages plus the index of the last start at or
// before the location. Page 20 begins at 2; offset 38 of block 300 lies before its second start at
// 40 and stays at 2, while offset 40 gives 3. Locations are compared by where their link tags
// stand, so the character at 22 of mini page 200 comes after block 103, linked at 10.
TEST(KVFPositionResolver, SubPageNumbers)
{
    PositionBook book;
    const struct {
        const char* name;
        SRenderLocation location;
        int index;
    } cases[] = {
        {"start of the first page", At(10), 0},
        {"start of a later page", At(20), 2},
        {"character before the first sub-page's block", At(10, 0, 0, 2), 0},
        {"character between two sub-page starts", At(10, 0, 0, 10), 0},
        {"the block where the first sub-page starts", At(10, 100, 0, 6), 0},
        {"a sub-page start inside a mini page", At(10, 200, 103), 1},
        {"a block of the mini page before that start", At(10, 200, 102, 4), 0},
        {"a character of the mini page before that start", At(10, 200, 0, 8), 0},
        {"a character of the mini page after that start", At(10, 200, 0, 22), 1},
        {"a block after the last sub-page start", At(10, 101, 0, 2), 1},
        {"a block over two sub-pages, before its second start", At(20, 300, 0, 38), 2},
        {"a block over two sub-pages, at its second start", At(20, 300, 0, 40), 3},
        {"a block over two sub-pages, after its second start", At(20, 300, 0, 90), 3},
        {"the next block", At(20, 301), 4},
        {"the page of a single sub-page", At(30, 0, 0, 4), 5},
        {"a page not in the table: its own sub-page only", At(40, 450, 401), 1},
        {"a block between sub-pages that start at characters of the page", At(60, 600, 0, 2), 0},
        {"a character after such a start", At(60, 0, 0, 12), 1},
        {"a block where a sub-page starts, after those starts", At(60, 601, 0, 4), 2},
        {"a character after a block where a sub-page starts", At(60, 0, 0, 22), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int index = -1;
        // The last index is 5 for pages 40 and 60 as well. They are not in the attached table, so
        // their index counts from 0 within the page.
        DWORD last = 0;
        EXPECT_TRUE(book.resolver.GetPageNumber(c.location, &index, &last));
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(last, 5u);
    }

    int index = -1;
    DWORD last = 0;
    // Failures fill the outputs too. A page that does not load gives index 0; an object that page
    // 30 does not link gives 5, the page's first number.
    EXPECT_FALSE(book.resolver.GetPageNumber(At(98, 5), &index, &last));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(last, 5u);
    EXPECT_FALSE(book.resolver.GetPageNumber(At(30, 555), &index, &last)); // no link to the object
    EXPECT_EQ(index, 5);
}

// Searches the page's links, and those of its mini pages, for an object. If it is the first linked
// object, the location is the page's start, even with the text "ab" in front of block 100. An
// object that is not found also succeeds with the page's start, so TRUE does not mean that it was
// there.
TEST(KVFPositionResolver, LocatesLinkTargets)
{
    PositionBook book;
    const struct {
        const char* name;
        DWORD page, object;
        SRenderLocation location;
    } cases[] = {
        {"the page's first linked object is its start", 10, 100, At(10)},
        {"a later block", 10, 101, At(10, 101)},
        {"a block inside a mini page", 10, 103, At(10, 200, 103)},
        {"first unit of a mini page that is the page's first link", 40, 400, At(40)},
        {"later unit of that mini page", 40, 401, At(40, 450, 401)},
        {"an object the page does not hold", 10, 555, At(10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SRenderLocation out = At(77, 1, 2, 3);
        EXPECT_TRUE(book.resolver.LocateObject(c.page, c.object, &out));
        ExpectSamePosition(out, c.location);
    }

    // Page id 0 fails but still sets the output to the book's first page.
    SRenderLocation out = At(77, 1, 2, 3);
    EXPECT_FALSE(book.resolver.LocateObject(0, 101, &out));
    ExpectSamePosition(out, At(10));
    EXPECT_FALSE(book.resolver.LocateObject(98, 101, &out));
    EXPECT_FALSE(book.resolver.LocateObject(1, 101, &out)); // not a stream object
}

TEST(KVFPositionResolver, LocatesPastAMiniPageLinkedManyTimesInOneLook)
{
    // The mini page, linked twenty thousand times, is looked through once: each of its twenty
    // thousand links again per page link would be four hundred million steps.
    ReaderTestBook book;
    PagedBookWriter pages(book.builder);
    const DWORD header = pages.Plain(KVF_TYPE_HEADER);
    const DWORD mini = pages.MiniPage(std::vector<DWORD>(20000, header));
    const DWORD target = pages.TextBlock(TagWriter().Chars(u"ab").bytes());
    std::vector<DWORD> links(20000, mini);
    // The target comes last, so the search has to get past all the mini page links before it can
    // succeed.
    links.push_back(target);
    // The writer hands out the ids, so the objects a page links have to be created before it.
    const DWORD page = pages.Page(links);
    pages.Finish();
    auto reader = book.Open();
    CKVFPositionResolver resolver;
    ASSERT_TRUE(resolver.Attach(reader.get()));
    SRenderLocation out{};
    EXPECT_TRUE(resolver.LocateObject(page, target, &out));
    ExpectSamePosition(out, At(page, target));
}

// Not everything survives the trip. Zoom mode 7 is stored as 1, so only zero or not zero is kept,
// and the split page setting comes back as 0. Both locations are stored in link offset form: block
// 301 on page 20 becomes offset 6.
TEST(KVFPositionResolver, StatusAndBookmarkRoundTrip)
{
    PositionBook book;
    _SVMStatus status{};
    status.location = At(10, 200, 103, 8);
    status.returnLocation = At(20, 301, 0, 4);
    status.zoomMode = 7;
    status.normalPercentage = 120;
    status.zoomModePercentage = 180;
    status.splitPage = 1;

    CKVFBookmark bookmark;
    // Cleared so that the time checks below fail if the conversion does not set it. The clock is
    // read before and after, and the stamp must lie between the two readings.
    bookmark.m_time = 0;
    const uint64_t before = SecondsSince1970();
    ASSERT_TRUE(book.resolver.StatusToBookmark(status, &bookmark));
    EXPECT_EQ(bookmark.m_zoomMode, 1u);
    EXPECT_EQ(bookmark.m_normalZoom, 120);
    EXPECT_EQ(bookmark.m_zoomModeZoom, 180);
    EXPECT_GE(bookmark.m_time, before);
    EXPECT_LE(bookmark.m_time, SecondsSince1970());
    ExpectStored(bookmark.m_start, {10, 12, 10, 8, 0});
    ExpectStored(bookmark.m_return, {20, 6, 4, 0, 0});

    _SVMStatus back{};
    // Set beforehand to show that the conversion resets the field rather than leaving it alone.
    back.secondHalf = 1;
    ASSERT_TRUE(book.resolver.BookmarkToStatus(bookmark, &back));
    ExpectSamePosition(back.location, status.location);
    ExpectSamePosition(back.returnLocation, status.returnLocation);
    EXPECT_EQ(back.zoomMode, 1u);
    EXPECT_EQ(back.normalPercentage, 120);
    EXPECT_EQ(back.zoomModePercentage, 180);
    EXPECT_EQ(back.splitPage, 0u);
    EXPECT_EQ(back.secondHalf, 0u);

    // Without a return location nothing is stored for it.
    status.returnLocation = At(0, 5, 6, 7);
    // Page id 0 alone marks the location as absent; the ids 5 and 6 and the offset 7 are ignored
    // and do not reach the bookmark.
    ASSERT_TRUE(book.resolver.StatusToBookmark(status, &bookmark));
    ExpectStored(bookmark.m_return, {0, 0, 0, 0, 0});
}

// The two directions treat the return location differently. Reading a bookmark whose return page
// is gone succeeds and leaves that location empty, while storing a status fails if either location
// has an object its page does not link. A bad start position fails in both directions.
TEST(KVFPositionResolver, StatusAndBookmarkFailures)
{
    PositionBook book;
    CKVFBookmark bookmark;
    bookmark.m_start = {10, 18, 6, 0, 0};
    bookmark.m_return = {98, 0, 0, 0, 0}; // its page is gone

    _SVMStatus status{};
    ASSERT_TRUE(book.resolver.BookmarkToStatus(bookmark, &status));
    ExpectSamePosition(status.location, At(10, 101, 0, 6));
    ExpectSamePosition(status.returnLocation, At(0));

    bookmark.m_start = {10, 2, 6, 0, 0};
    EXPECT_FALSE(book.resolver.BookmarkToStatus(bookmark, &status));

    status = _SVMStatus{};
    status.location = At(10, 555);
    EXPECT_FALSE(book.resolver.StatusToBookmark(status, &bookmark));
    // The location is made valid again, so the next failure can only come from the return
    // location.
    status.location = At(10, 101);
    status.returnLocation = At(20, 555);
    EXPECT_FALSE(book.resolver.StatusToBookmark(status, &bookmark));

    CKVFPositionResolver unbound;
    // Clears the bad return location, so that the missing reader is what makes StatusToBookmark
    // fail.
    status.returnLocation = At(0);
    EXPECT_FALSE(unbound.StatusToBookmark(status, &bookmark));
    EXPECT_FALSE(unbound.BookmarkToStatus(bookmark, &status));
    book.reader->DiscardPendingException();
}

// Positions are compared in stream order within one page. The start is stored as {10, 4, 2} and
// the end as {10, 18, 4}, so a first offset between 4 and 18 is inside whatever follows it; at 4
// or at 18 the second offset decides. The start itself counts as inside.
TEST(KVFPositionResolver, BookmarksInAScreenRange)
{
    PositionBook book;
    // The screen starts in block 100 at offset 2 and ends in block 101 at offset 4.
    const SRenderLocation start = At(10, 100, 0, 2);
    const SRenderLocation end = At(10, 101, 0, 4);
    const struct {
        const char* name;
        SStoredLocation position;
        bool inRange;
    } cases[] = {
        {"at the screen's start", {10, 4, 2, 0, 0}, true},
        {"later in the block where the screen starts", {10, 4, 6, 0, 0}, true},
        {"earlier in that block", {10, 4, 1, 0, 0}, false},
        {"a character of the page between", {10, 10, 0, 0, 0}, true},
        {"the mini page between", {10, 12, 10, 8, 0}, true},
        {"in the block where the screen ends, before its end", {10, 18, 3, 0, 0}, true},
        {"in that block after the end", {10, 18, 9, 0, 0}, false},
        {"before the screen in the page", {10, 2, 0, 0, 0}, false},
        {"another page", {20, 4, 2, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CList<CKVFBookmark, const CKVFBookmark&> bookmarks;
        CKVFBookmark outside;
        // A bookmark on another page stands first in the list, so the search has to go on past an
        // entry that does not match.
        outside.m_start = {30, 0, 0, 0, 0};
        bookmarks.AddTail(outside);
        CKVFBookmark bookmark;
        bookmark.m_start = c.position;
        bookmarks.AddTail(bookmark);
        EXPECT_EQ(book.resolver.HasPositionInRange(start, end, bookmarks) != FALSE, c.inRange);
    }

    CList<CKVFBookmark, const CKVFBookmark&> none;
    EXPECT_FALSE(book.resolver.HasPositionInRange(start, end, none));

    // A screen that starts and ends in the same block bounds it on both sides; an end at page
    // level with offset 0 is open.
    CList<CKVFBookmark, const CKVFBookmark&> one;
    CKVFBookmark bookmark;
    bookmark.m_start = {10, 4, 6, 0, 0};
    one.AddTail(bookmark);
    // The bookmark is at offset 6 of block 100: an end at 5 in that block leaves it out, an end at
    // 7 takes it in.
    EXPECT_FALSE(book.resolver.HasPositionInRange(start, At(10, 100, 0, 5), one));
    EXPECT_TRUE(book.resolver.HasPositionInRange(start, At(10, 100, 0, 7), one));
    EXPECT_TRUE(book.resolver.HasPositionInRange(start, At(10), one));
}
