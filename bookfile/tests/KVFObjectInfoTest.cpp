// Navigation tables of object-info objects: their checks, entries and LocateFraction.
#include "bookfile/KVFObjectInfo.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"

namespace {

// Opens a book with one object-info object, number 3. The table is checked while the object loads,
// so info stays null for a refused table and tests must check it before use.
struct InfoBook {
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFObjectInfo* info = nullptr;

    InfoBook(const Bytes& table, WORD contentType, WORD encoding = 0x100)
    {
        ObjectWriter writer(3, KVF_TYPE_OBJECT_INFO);
        writer.CountedText(KVF_TAG_INFO_TEXT, u"info");
        // The content type fills the low bits of the flags and the encoding the bits above: 0x81
        // with 0x300 gives 0x381, a compressed and scrambled table of page positions.
        writer.Stream(table, contentType | encoding, kTestKeyBase);
        book.Add(writer);
        reader = book.Open();
        info = static_cast<CKVFObjectInfo*>(reader->GetObject(3, KVF_LOAD_NORMAL));
    }
};

} // namespace

TEST(KVFObjectInfo, ChecksItsTable)
{
    Bytes twoPages = PagePositionTable({{10, 1}, {11, 2}});
    Bytes oneByteMore = twoPages;
    oneByteMore.push_back(0);
    // The second entry ends in three extra bytes. Cutting one byte off below leaves that entry
    // claiming more than the table holds.
    Bytes entries = SubPageStartTable({{1, 2, 3, {}}, {4, 5, 6, {9, 9, 9}}}, 2);
    Bytes runsPast = entries;
    runsPast.resize(runsPast.size() - 1);
    // Two entries with a declared count of 1: the entry left over makes the table invalid.
    Bytes countReachedEarly = SubPageStartTable({{1, 2, 3, {}}, {4, 5, 6, {}}}, 1);

    const struct {
        const char* name;
        Bytes table;
        WORD contentType;
        bool loads;
    } cases[] = {
        {"page positions, 16 bytes for 2 pages", twoPages, 0x81, true},
        {"page positions, 17 bytes for 2 pages", oneByteMore, 0x81, false},
        {"page positions, no count", Bytes{1, 0}, 0x81, false},
        {"sub-page starts ending at the end", entries, 0x82, true},
        {"sub-page entry running past the end", runsPast, 0x82, false},
        {"sub-page count reached before the end", countReachedEarly, 0x82, false},
        {"another content type", twoPages, 0x80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InfoBook book(c.table, c.contentType);
        EXPECT_EQ(book.info != nullptr, c.loads);
    }
}

TEST(KVFObjectInfo, GivesEntriesOfBothTables)
{
    InfoBook pages(PagePositionTable({{10, 1}, {11, 2}}), 0x81);
    ASSERT_NE(pages.info, nullptr);
    ASSERT_NE(pages.info->GetPageEntry(1), nullptr);
    EXPECT_EQ(pages.info->GetPageEntry(1)->pageId, 11u);
    EXPECT_EQ(pages.info->GetPageEntry(1)->screens, 2);
    // Indexes start at 0, so with two pages index 2 is the first one out of range.
    EXPECT_EQ(pages.info->GetPageEntry(2), nullptr);
    const BYTE* extra = nullptr;
    // The table kinds are exclusive: asking for the other kind of entry gives null even at a valid
    // index.
    EXPECT_EQ(pages.info->GetSubPageEntry(0, &extra), nullptr);

    InfoBook starts(SubPageStartTable({{1, 2, 3, {}}, {4, 5, 6, {7, 8}}}, 2), 0x82);
    ASSERT_NE(starts.info, nullptr);
    EXPECT_EQ(starts.info->GetPageEntry(0), nullptr);
    const KVFSubPageEntry* second = starts.info->GetSubPageEntry(1, &extra);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectId, 4u);
    EXPECT_EQ(second->charOffset, 6u);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra[0], 7);
    EXPECT_EQ(extra[1], 8);
    // Asked after the second entry on purpose: extra still points to the bytes 7 and 8, so the
    // null below shows that an entry without extra bytes resets it.
    const KVFSubPageEntry* first = starts.info->GetSubPageEntry(0, &extra);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->innerObjectId, 2u);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(starts.info->GetSubPageEntry(2, &extra), nullptr);
    // Entry 0 exists, but the call also needs a place for the extra pointer and gives null without
    // one.
    EXPECT_EQ(starts.info->GetSubPageEntry(0, nullptr), nullptr);
}

TEST(KVFObjectInfo, LocatesAFractionOfTheBook)
{
    // The screens add up to 5, numbered 0 to 4. Page 10 has 0 to 2, page 11 has none and is never
    // the answer, page 12 has 3 and 4. So 3 of 4 gives screen 3, the first of page 12. For
    // 0x80000000 of 0xFFFFFFFF, the product with 4 needs more than 32 bits; wrapped, it would give
    // 0 instead of 2.
    InfoBook book(PagePositionTable({{10, 3}, {11, 0}, {12, 2}}), 0x81, 0x300);
    ASSERT_NE(book.info, nullptr);
    const struct {
        DWORD value, maximum;
        DWORD page, subPage, index;
    } cases[] = {
        {4, 4, 12, 1, 4},
        {0, 4, 10, 0, 0},
        {3, 4, 12, 0, 3},
        {2, 4, 10, 2, 2},
        {9, 4, 12, 1, 4}, // above the maximum: clamped
        {0xFFFFFFFF, 0xFFFFFFFF, 12, 1, 4}, // no 32-bit overflow
        {0x80000000, 0xFFFFFFFF, 10, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << "/" << c.maximum);
        // Value and maximum are both read and overwritten: they come back as the screen's index in
        // the whole book and the last index, 5 - 1 = 4.
        DWORD value = c.value, maximum = c.maximum, page = 0, subPage = 0;
        ASSERT_TRUE(book.info->LocateFraction(&value, &maximum, &page, &subPage));
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(subPage, c.subPage);
        EXPECT_EQ(value, c.index);
        EXPECT_EQ(maximum, 4u);
    }
    DWORD value = 1, zero = 0, page, subPage;
    EXPECT_FALSE(book.info->LocateFraction(&value, &zero, &page, &subPage));
    EXPECT_FALSE(book.info->LocateFraction(nullptr, &value, &page, &subPage));

    // The table itself is valid and loads, but with no screens in total there is no position to
    // give.
    InfoBook noScreens(PagePositionTable({{10, 0}}), 0x81);
    ASSERT_NE(noScreens.info, nullptr);
    DWORD four = 4;
    value = 1;
    EXPECT_FALSE(noScreens.info->LocateFraction(&value, &four, &page, &subPage));
}
