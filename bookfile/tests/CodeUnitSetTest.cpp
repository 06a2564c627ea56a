// The code-unit summary of a text stream, and the blocks that the preload's second pass
// summarises.
#include "bookfile/CodeUnitSet.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/Exception.h"
#include "platform/Thread.h"
#include "tests/support/BlockObjectWriter.h"

#include <string>

namespace {

// Builds the expected set by adding the units one by one, so the tests compare a scanned stream
// with plain Add calls.
CodeUnitSet SetOf(const std::u16string& units)
{
    CodeUnitSet set;
    for (char16_t u : units)
        set.Add(u);
    return set;
}

// The set is 16 words of 32 bits, 512 bits in all, one for each value of the low nine bits.
bool SameSet(const CodeUnitSet& a, const CodeUnitSet& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.words[i] != b.words[i])
            return false;
    return true;
}

} // namespace

TEST(CodeUnitSet, UnitsShareTheBitOfTheirLowNineBits)
{
    // 0x3042 has the low nine bits 0x042, so it lands in word 2, bit 2. Any unit with the same low
    // bits, such as 'B', also counts as contained: a hit means "perhaps", a miss means "certainly
    // not".
    CodeUnitSet set = SetOf(u"\u3042");
    EXPECT_TRUE(set.Contains(u'\u3042'));
    EXPECT_TRUE(set.Contains(static_cast<char16_t>(0x3042 & 0x1FF)));
    EXPECT_FALSE(set.Contains(u'\u3043'));
    EXPECT_EQ(set.words[(0x3042 >> 5) & 0xF], DWORD(1) << (0x3042 & 31));
}

TEST(CodeUnitSet, StreamSetHoldsTheCharactersAndPassesOverTags)
{
    // The tag parameters are letters missing from the expected text, such as 'Z', or 0x00430044
    // for 'D' and 'C'. A scan that took a parameter for text would set an extra bit and fail.
    const struct {
        const char* name;
        Bytes stream;
        std::u16string expected;
    } cases[] = {
        {"characters", TagWriter().Chars(u"AB\u3042").bytes(), u"AB\u3042"},
        {"fixed parameters are skipped",
         TagWriter().Chars(u"A").Tag(KVF_TAG_FONT_SIZE, 'Z').Tag(KVF_TAG_TEXT_COLOR, 0x00430044).Chars(u"B").bytes(),
         u"AB"},
        {"a tag without parameter", TagWriter().Tag(KVF_TAG_PARAGRAPH_END).Chars(u"C").bytes(), u"C"},
        {"ruby text counts",
         TagWriter().Chars(u"\u6F22").Tag(KVF_TAG_RUBY_TEXT).Chars(u"\u304B").Tag(KVF_TAG_RUBY_END).bytes(),
         u"\u6F22\u304B"},
        {"a variable parameter is read past", TagWriter().CountedText(KVF_TAG_FONT_FACENAME, u"XY").Chars(u"D").bytes(),
         u"D"},
        {"an odd variable parameter",
         TagWriter().CountedTextBytes(KVF_TAG_FONT_FACENAME, Bytes{'X', 0, 'Y'}).Chars(u"D").bytes(), u"D"},
        {"an undefined code is passed over", TagWriter().U16(KVF_TAG_UNDEFINED).Chars(u"E").bytes(), u"E"},
        {"a cut variable parameter ends the scan", TagWriter().Chars(u"F").U16(KVF_TAG_FONT_FACENAME).U16(40).bytes(),
         u"F"},
        {"a trailing odd byte",
         [] {
             // The lone byte 'H' is half a unit, so it must be neither counted nor completed from
             // beyond the end.
             Bytes b = TagWriter().Chars(u"G").bytes();
             b.push_back('H');
             return b;
         }(),
         u"G"},
        {"empty", Bytes{}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 0xFFFF sets the very last bit, which none of the expected texts uses, so a set that was
        // not cleared is noticed.
        CodeUnitSet set = SetOf(u"\uFFFF"); // cleared first
        BuildStreamCodeUnitSet(&set, c.stream.data(), static_cast<DWORD>(c.stream.size()));
        EXPECT_TRUE(SameSet(set, SetOf(c.expected)));
    }
}

TEST(CodeUnitSet, PreloadSummarisesTheTextOfEachBlock)
{
    ReaderTestBook book;
    ObjectWriter text(10, KVF_TYPE_TEXT);
    text.Stream(TagWriter().Chars(u"\u672C").Tag(KVF_TAG_FONT_SIZE, 'Q').Chars(u"x").bytes(), 0x300, kTestKeyBase);
    ObjectWriter simple(11, KVF_TYPE_SIMPLE_TEXT);
    simple.Stream(Utf16Bytes(u"yz"));
    ObjectWriter other(12, KVF_TYPE_BLOCK_ATR);
    ObjectWriter textBlock(20, KVF_TYPE_BLOCK);
    textBlock.Stream(BlockContentStream(10));
    ObjectWriter simpleBlock(21, KVF_TYPE_BLOCK);
    simpleBlock.Stream(BlockContentStream(11));
    ObjectWriter otherBlock(22, KVF_TYPE_BLOCK);
    otherBlock.Stream(BlockContentStream(12));
    // No object 99 is added to the book, so this block's link leads nowhere.
    ObjectWriter missingBlock(23, KVF_TYPE_BLOCK);
    missingBlock.Stream(BlockContentStream(99));
    // The blocks are added ahead of the objects they link, so a summary cannot count on its text
    // having come first.
    book.Add(textBlock).Add(simpleBlock).Add(otherBlock).Add(missingBlock).Add(text).Add(simple).Add(other);
    CKVFReader reader;
    ASSERT_TRUE(reader.Open(book.Write().c_str(), FALSE));
    ASSERT_NE(reader.m_hPreloadThread, nullptr);
    // The summaries are filled by the preload thread; reading them before it ends would race with
    // it.
    WaitForSingleObject(reader.m_hPreloadThread, INFINITE);

    const struct {
        DWORD block;
        std::u16string expected;
    } cases[] = {{20, u"\u672Cx"}, {21, u"yz"}, {22, u""}, {23, u""}};
    // Blocks 22 and 23, which link an object without text and a missing one, must still be cached,
    // with an empty set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        // Looks only at what the preload left in the cache, so the lookup itself does not load the
        // block.
        auto* block = dynamic_cast<CKVFBlock*>(reader.FindCached(c.block));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(SameSet(block->m_codeUnits, SetOf(c.expected)));
    }
}

TEST(CodeUnitSet, SummaryKeepsTheExceptionLeftForTheReaderWindow)
{
    ReaderTestBook book;
    ObjectWriter text(10, KVF_TYPE_TEXT);
    text.Stream(Utf16Bytes(u"k"));
    ObjectWriter block(20, KVF_TYPE_BLOCK);
    block.Stream(BlockContentStream(10));
    book.Add(block).Add(text);
    auto reader = book.Open();
    auto* object = dynamic_cast<CKVFBlock*>(reader->GetObject(20, KVF_LOAD_NORMAL));
    ASSERT_NE(object, nullptr);
    ASSERT_NE(reader->GetObject(10, KVF_LOAD_NORMAL), nullptr);
    // The reader is given the pointer itself. The summary must neither drop nor replace it, as the
    // reader window still has to collect it.
    CException* pending = new CMemoryException;
    reader->SetPendingException(pending);
    {
        // The lock covers just the summary and is released at the end of this scope, before the
        // exception is taken back.
        CKVFReaderLock lock(reader.get());
        object->FillCodeUnitFilter(reader.get());
    }
    EXPECT_TRUE(object->m_codeUnits.Contains(u'k'));
    // Compares addresses, so an equal but new exception would fail. Once taken, the exception
    // belongs to the test, which deletes it.
    EXPECT_EQ(reader->TakePendingException(), pending);
    pending->Delete();
}
