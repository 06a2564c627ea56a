/*
 * Checks how a book's compressed XML metadata is unpacked and turned into string fields and lists.
 * Each test builds a block, either from the builder's metadata or from handwritten XML, passes it
 * through Load into a fresh info object, then calls Parse or ParseBookIdOnly and compares the
 * fields. Loading must succeed before parsing can, and it already rejects XML that is not well
 * formed. The tests share helpers but no state.
 */
#include "bookfile/KVFXMLInfo.h"

#include "platform/TextConv.h"
#include "tests/support/BookBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies by the stored length, so the comparison does not depend on a terminator.
std::u16string Str(const CKVFString& s) { return std::u16string(static_cast<const char16_t*>(s), s.GetLength()); }

std::vector<std::u16string> Items(const CKVFStringList& list)
{
    std::vector<std::u16string> out;
    // GetNext returns the current entry and moves the position on; the position becomes null after
    // the last entry, and is null at once for an empty list.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(Str(list.GetNext(pos)));
    return out;
}

// Checks the object's own result first, so a failed construction counts as a failed load. The size
// is passed as a WORD, so a block must be smaller than 0x10000 bytes.
bool Load(CKVFXMLInfo& info, const std::vector<BYTE>& block)
{
    return info.GetResult() == S_OK && info.LoadCompressed(block.data(), static_cast<WORD>(block.size()));
}

// Compresses handwritten XML as it stands, which allows malformed or unusual documents that the
// metadata fields could not produce.
std::vector<BYTE> BlockOf(const std::string& xml)
{
    BookBuilder b;
    b.SetMetadataXml(xml);
    return b.BuildMetadataBlock();
}

std::string InBookInfo(const std::string& children) { return "<Info><BookInfo>" + children + "</BookInfo></Info>"; }

} // namespace

// Every field gets a different value, so two fields that were swapped would be noticed.
TEST(KVFXMLInfoTest, ParsesEveryFieldOfABuiltBook)
{
    BookBuilder b;
    BookMetadata& m = b.metadata;
    m.title = "Title";
    m.titleReading = "title-reading";
    m.author = "Author";
    m.authorReading = "author-reading";
    m.publisher = "Publisher";
    m.publisherReading = "publisher-reading";
    m.label = "Label";
    m.labelReading = "label-reading";
    m.categories = {"Novel", "Mystery"};
    m.classifications = {"913.6"};
    // The ampersand has to be escaped in the XML and must come back as a plain character.
    m.freeText = "Free & text";
    m.bookId = "ID0001";
    m.language = "ja";
    m.creator = "Creator";
    m.creationDate = "2004-05-06";
    m.producer = "Producer";
    m.page = "120";
    m.keywords = {"one", "two", "three"};

    CKVFXMLInfo info;
    ASSERT_TRUE(Load(info, b.BuildMetadataBlock()));
    ASSERT_TRUE(info.Parse());
    EXPECT_EQ(Str(info.Title), u"Title");
    EXPECT_EQ(Str(info.TitleReading), u"title-reading");
    EXPECT_EQ(Str(info.Author), u"Author");
    EXPECT_EQ(Str(info.AuthorReading), u"author-reading");
    EXPECT_EQ(Str(info.Publisher), u"Publisher");
    EXPECT_EQ(Str(info.PublisherReading), u"publisher-reading");
    EXPECT_EQ(Str(info.Label), u"Label");
    EXPECT_EQ(Str(info.LabelReading), u"label-reading");
    EXPECT_EQ(Items(info.CategoryList), (std::vector<std::u16string>{u"Novel", u"Mystery"}));
    EXPECT_EQ(Items(info.ClassificationList), std::vector<std::u16string>{u"913.6"});
    EXPECT_EQ(Str(info.FreeText), u"Free & text");
    EXPECT_EQ(Str(info.BookID), u"ID0001");
    EXPECT_EQ(Str(info.Language), u"ja");
    EXPECT_EQ(Str(info.Creator), u"Creator");
    EXPECT_EQ(Str(info.CreationDate), u"2004-05-06");
    EXPECT_EQ(Str(info.Producer), u"Producer");
    EXPECT_EQ(Str(info.Page), u"120");
    // Lists keep document order, since the comparison is by position.
    EXPECT_EQ(Items(info.KeywordList), (std::vector<std::u16string>{u"one", u"two", u"three"}));
}

// Trimming covers line breaks, tabs and the ideographic space U+3000 as well as plain spaces, and
// applies to attributes too. Free text keeps its outer spaces.
TEST(KVFXMLInfoTest, TrimsEveryFieldButFreeText)
{
    CKVFXMLInfo info;
    ASSERT_TRUE(Load(info, BlockOf("<Info>"
                                   "<BookInfo>"
                                   "<Title reading=\"  yomi \t\">\n  Name \u3000</Title>"
                                   "<FreeText>  keep  </FreeText>"
                                   "<BookID>\n ID01 \n</BookID>"
                                   "</BookInfo>"
                                   "<DocInfo><CreationDate> 2001-02-03 </CreationDate></DocInfo>"
                                   "</Info>")));
    ASSERT_TRUE(info.Parse());
    EXPECT_EQ(Str(info.Title), u"Name");
    EXPECT_EQ(Str(info.TitleReading), u"yomi");
    EXPECT_EQ(Str(info.FreeText), u"  keep  ");
    EXPECT_EQ(Str(info.BookID), u"ID01");
    EXPECT_EQ(Str(info.CreationDate), u"2001-02-03");
}

// Only text directly inside an element counts: the nested "inner only" and "gamma" are left out,
// and Classification yields no entry at all.
TEST(KVFXMLInfoTest, ListsTakeOneEntryPerElementOrTextNode)
{
    CKVFXMLInfo info;
    ASSERT_TRUE(Load(info, BlockOf("<Info>"
                                   "<BookInfo>"
                                   "<Category> First </Category>"
                                   "<Category/>"
                                   "<Category>   </Category>"
                                   "<Category>Second</Category>"
                                   "<Classification><b>inner only</b></Classification>"
                                   "</BookInfo>"
                                   "<Keyword> alpha <!-- split --> beta <x>gamma</x></Keyword>"
                                   "</Info>")));
    ASSERT_TRUE(info.Parse());
    // Four Category elements give three entries, so just one of the two blank ones leaves an empty
    // string. Code that walks this list must accept empty entries.
    EXPECT_EQ(Items(info.CategoryList), (std::vector<std::u16string>{u"First", u"", u"Second"}));
    EXPECT_TRUE(Items(info.ClassificationList).empty());
    // The comment splits the keyword text into two nodes, and each becomes an entry trimmed
    // separately.
    EXPECT_EQ(Items(info.KeywordList), (std::vector<std::u16string>{u"alpha", u"beta"}));
}

// The later element replaces the earlier one as a whole: the second Title has no reading, so "r1"
// is cleared and not paired with "two".
TEST(KVFXMLInfoTest, TheLastOccurrenceOfASingleFieldWins)
{
    CKVFXMLInfo info;
    ASSERT_TRUE(Load(info, BlockOf(InBookInfo("<Title reading=\"r1\">one</Title><Title>two</Title>"))));
    ASSERT_TRUE(info.Parse());
    EXPECT_EQ(Str(info.Title), u"two");
    EXPECT_EQ(Str(info.TitleReading), u"");
}

// A near match counts as unknown: READING does not fill the title's reading, and docinfo does not
// supply a language. Unknown elements do not stop the scan, so the BookID after one is still
// found.
TEST(KVFXMLInfoTest, NamesAreCaseSensitiveAndUnknownElementsAreSkipped)
{
    CKVFXMLInfo info;
    ASSERT_TRUE(Load(info, BlockOf("<?xml version=\"1.0\"?><!-- lead --><Info>"
                                   "<Extra><Title>no</Title></Extra>"
                                   "<BookInfo><title>lower</title><Title READING=\"x\">Upper</Title>"
                                   "<Unknown>u</Unknown><BookID>ABC</BookID></BookInfo>"
                                   "<docinfo><Language>no</Language></docinfo>"
                                   "</Info>")));
    ASSERT_TRUE(info.Parse());
    EXPECT_EQ(Str(info.Title), u"Upper");
    EXPECT_EQ(Str(info.TitleReading), u"");
    EXPECT_EQ(Str(info.Language), u"");
    EXPECT_EQ(Str(info.BookID), u"ABC");
}

// Parse succeeds on any of the well-formed documents here, even with another root element, so its
// success does not prove that a book id was found.
TEST(KVFXMLInfoTest, ADocumentWithoutInfoParsesWithEveryFieldEmpty)
{
    CKVFXMLInfo info;
    ASSERT_TRUE(Load(info, BlockOf("<Book><BookInfo><BookID>ABC</BookID></BookInfo></Book>")));
    ASSERT_TRUE(info.Parse());
    EXPECT_TRUE(info.BookID.IsEmpty());
    EXPECT_TRUE(info.Title.IsEmpty());
}

// Unlike Parse, this call fails when it finds no id. It still trims the id, and it leaves the
// title and categories untouched.
TEST(KVFXMLInfoTest, ParseBookIdOnlyFillsNothingElse)
{
    CKVFXMLInfo info;
    ASSERT_TRUE(Load(info, BlockOf(InBookInfo("<Title>T</Title><Category>C</Category><BookID> ID7 </BookID>"))));
    ASSERT_TRUE(info.ParseBookIdOnly());
    EXPECT_EQ(Str(info.BookID), u"ID7");
    EXPECT_TRUE(info.Title.IsEmpty());
    EXPECT_EQ(info.CategoryList.GetCount(), 0);

    // Three ways to have no id: the element is absent, it is empty, or its text sits in a nested
    // element and so does not count.
    const char* const without[] = {"<Title>T</Title>", "<BookID/>", "<BookID><b>x</b></BookID>"};
    for (const char* children : without) {
        SCOPED_TRACE(children);
        CKVFXMLInfo other;
        ASSERT_TRUE(Load(other, BlockOf(InBookInfo(children))));
        EXPECT_FALSE(other.ParseBookIdOnly());
    }
}

TEST(KVFXMLInfoTest, LoadsOnlyTheBytesThatInflatingProduced)
{
    // The stored size promises more than the stream holds; the rest of the buffer is never read.
    BookBuilder b;
    b.metadata.bookId = "SHORT";
    // The id must be set before this line, because the size is measured on the XML made from the
    // current metadata. The declared size then exceeds the real one by 3000 bytes.
    b.metadataDeclaredSize = static_cast<DWORD>(MetadataToXml(b.metadata).size()) + 3000;
    CKVFXMLInfo info;
    ASSERT_TRUE(Load(info, b.BuildMetadataBlock()));
    ASSERT_TRUE(info.Parse());
    EXPECT_EQ(Str(info.BookID), u"SHORT");
}

TEST(KVFXMLInfoTest, LoadCompressedRefusesBadBlocks)
{
    // This one inflates properly but lacks the closing BookInfo tag, so the refusal comes from the
    // XML check inside the load.
    std::vector<BYTE> notWellFormed = BlockOf("<Info><BookInfo><BookID>ABC</BookID></Info>");
    // A little-endian size of 10 with no compressed data after it.
    std::vector<BYTE> sizeOnly = {10, 0, 0, 0};
    std::vector<BYTE> garbage(30, 0x42);
    for (const std::vector<BYTE>* block : {&notWellFormed, &sizeOnly, &garbage}) {
        CKVFXMLInfo info;
        EXPECT_FALSE(Load(info, *block));
        // After a failed load there is no document, and Parse must report failure, not success
        // with empty fields.
        EXPECT_FALSE(info.Parse());
    }
}

TEST(KVFXMLInfoTest, RefusesADocumentLargerThanMetadataCanBe)
{
    // A few kilobytes of zlib stream can hold megabytes of empty elements, each a node of the
    // parsed document: a 64 KiB block would cost a gigabyte.
    struct Case {
        size_t elements;
        bool loads;
    };
    // Each element is 4 bytes long and the surrounding XML adds 54. The first case therefore ends
    // about 346 bytes under the limit and the second about 454 over it, give or take the rounding
    // of the division.
    const Case cases[] = {{kMaxMetadataSize / 4 - 100, true}, {kMaxMetadataSize / 4 + 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements);
        std::string xml = "<Info><BookInfo><BookID>ABC</BookID></BookInfo>";
        for (size_t i = 0; i < c.elements; ++i)
            xml += "<a/>";
        xml += "</Info>";
        std::vector<BYTE> block = ZlibCompressSized(std::vector<BYTE>(xml.begin(), xml.end()));
        // Makes sure the size survives the WORD cast in Load, so a refusal is due to the inflated
        // size and not to a truncated block.
        ASSERT_LT(block.size(), 0x10000u);
        CKVFXMLInfo info;
        EXPECT_EQ(Load(info, block), c.loads);
    }
}

// The builder is given UTF-8 and writes the XML in the chosen encoding; the fields must come out
// as the same UTF-16 text each time.
TEST(KVFXMLInfoTest, ReadsJapaneseMetadataInEachEncoding)
{
    const std::string title = "\xE5\x90\xBE\xE8\xBC\xA9\xE3\x81\xAF\xE7\x8C\xAB\xE3\x81\xA7\xE3\x81\x82\xE3\x82\x8B";
    for (XmlEncoding encoding : {XmlEncoding::Utf8, XmlEncoding::Utf16LeBom, XmlEncoding::ShiftJis}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        BookBuilder b;
        b.metadata.title = title;
        b.metadata.author = "\xE5\xA4\x8F\xE7\x9B\xAE";
        b.xmlEncoding = encoding;
        CKVFXMLInfo info;
        ASSERT_TRUE(Load(info, b.BuildMetadataBlock()));
        ASSERT_TRUE(info.Parse());
        EXPECT_EQ(Str(info.Title), Utf8ToUtf16(title));
        // The author is compared with a literal, so this check does not rest on the conversion
        // helper used for the title. For example, the bytes E5 A4 8F are U+590F.
        EXPECT_EQ(Str(info.Author), u"\u590F\u76EE");
    }
}
