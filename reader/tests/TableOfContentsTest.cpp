// The table-of-contents parser: entries read in sequence, and nothing read beyond the stream.
#include "reader/TableOfContents.h"

#include "platform/ByteOrder.h"
#include "tests/support/ObjectWriter.h"

#include <gtest/gtest.h>

namespace {

// Every label is two UTF-16 units, 4 bytes, which gives each entry the fixed size that EntryOffset
// counts on. Page and object ids differ by 10, so a mix-up of the two would show.
std::vector<TocEntry> Entries(int n)
{
    std::vector<TocEntry> entries;
    for (int k = 0; k < n; ++k)
        entries.push_back(TocEntry{static_cast<DWORD>(10 + k), static_cast<DWORD>(20 + k),
                                   u"章" + std::u16string(1, static_cast<char16_t>(u'A' + k % 26))});
    return entries;
}

// The stream exactly as long as its bytes: the parser sees only these.
std::vector<STocEntry> Parse(const Bytes& stream)
{
    const std::vector<BYTE> exact(stream.begin(), stream.end());
    // data() of an empty vector need not be null, so the null pointer is passed explicitly.
    return ParseTableOfContents(exact.empty() ? nullptr : exact.data(), static_cast<DWORD>(exact.size()));
}

// The offset of entry i of a stream of n entries with two-unit labels.
size_t EntryOffset(int n, int i) { return 4 + 4 * size_t(n) + size_t(i) * (10 + 4); }

TEST(TableOfContentsTest, ReadsEveryDeclaredEntry)
{
    for (int n : {0, 1, 10, 25}) {
        SCOPED_TRACE(n);
        const std::vector<TocEntry> written = Entries(n);
        const std::vector<STocEntry> read = Parse(TocStream(written));
        ASSERT_EQ(read.size(), written.size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].pageId, written[i].pageId);
            EXPECT_EQ(read[i].objectId, written[i].objectId);
            EXPECT_EQ(read[i].label, written[i].title);
            // The length is in bytes, so two units count as 4.
            EXPECT_EQ(read[i].labelLength, 4);
            EXPECT_TRUE(read[i].HasTarget());
        }
    }
}

TEST(TableOfContentsTest, EntryWithoutLabelHasNoTargetAndTheNextFollowsIt)
{
    const std::u16string longLabel = u"第一章　吾輩は猫である。名前はまだ無い。どこで生れたか";
    const std::vector<STocEntry> read = Parse(TocStream({{10, 20, u""}, {11, 21, longLabel}}));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_FALSE(read[0].HasTarget());
    // The stream holds page 10 and object 20 for this entry, but without a label both are read as
    // 0. Page 11 in the next entry shows that the parser still stepped over the right number of
    // bytes.
    EXPECT_EQ(read[0].pageId, 0u);
    EXPECT_EQ(read[0].objectId, 0u);
    EXPECT_TRUE(read[0].label.empty());
    // A label longer than a row shows is kept whole.
    EXPECT_EQ(read[1].label, longLabel);
    EXPECT_EQ(read[1].pageId, 11u);
}

TEST(TableOfContentsTest, OddLabelLengthTakesWholeUnitsAndStepsOverTheStrayByte)
{
    Bytes stream = TocStream({{10, 20, u"目次"}, {11, 21, u"次"}});
    // The first label declares 5 bytes: two units and a stray byte before the next entry.
    const size_t first = EntryOffset(2, 0);
    // The first entry is at 4 + 4 * 2 = 12, its length field at 20 and its text at 22. Half of 5
    // rounds down to two units, yet the parser must advance by all 5 bytes.
    StoreLE16(&stream[first + 8], 5);
    // Goes in at 26, just behind the text, and moves the second entry to 27. The offset table is
    // left as it was, so that entry is found by stepping on from the first and not through the
    // table.
    stream.insert(stream.begin() + static_cast<long>(first + 10 + 4), BYTE{0xEE});
    const std::vector<STocEntry> read = Parse(stream);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].labelLength, 5);
    EXPECT_EQ(read[0].label, u"目次");
    EXPECT_EQ(read[1].pageId, 11u);
    EXPECT_EQ(read[1].label, u"次");
}

TEST(TableOfContentsTest, StreamEndingEarlyKeepsTheEntriesInsideIt)
{
    // The offset table ends at 16 and the entries begin at 16, 30 and 44, each with 10 fixed bytes
    // and 4 of label.
    const Bytes whole = TocStream(Entries(3));
    struct Case {
        const char* name;
        size_t length;
        size_t entries;
    } cases[] = {
        {"shorter than the count", 3, 0},
        {"offset table passes the end", 4 + 4 * 2, 0},
        {"first entry's fixed part cut", EntryOffset(3, 0) + 9, 0},
        {"first label cut", EntryOffset(3, 0) + 13, 0},
        {"last label runs past the end", whole.size() - 1, 2},
        {"last entry's fixed part cut", EntryOffset(3, 2) + 5, 2},
        {"exact", whole.size(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cutting inside an entry loses that entry and those after it, while complete ones before
        // it are kept: 49 bytes end within the third entry and give two.
        const std::vector<STocEntry> read = Parse(Bytes(whole.begin(), whole.begin() + static_cast<long>(c.length)));
        EXPECT_EQ(read.size(), c.entries);
    }
}

TEST(TableOfContentsTest, HugeCountOverAFewBytesGivesNoEntries)
{
    Bytes stream = TocStream(Entries(1));
    // 65535 entries would need an offset table of 262140 bytes. The table does not fit, so even
    // the one complete entry is not returned.
    StoreLE16(&stream[0], 0xFFFF);
    EXPECT_TRUE(Parse(stream).empty());
    // Called directly because Parse always passes a length that matches its bytes; a null stream
    // must be refused whatever length comes with it.
    EXPECT_TRUE(ParseTableOfContents(nullptr, 100).empty());
}

} // namespace
