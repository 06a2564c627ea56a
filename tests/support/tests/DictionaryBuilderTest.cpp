// The dictionary-file builder is the only source of dictionary files in tests, so its bytes are
// checked against the formats here, independently of the readers.
#include "tests/support/DictionaryBuilder.h"
#include "tests/support/ByteWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const std::vector<BYTE>& bytes, size_t at, size_t length)
{
    return std::string(bytes.begin() + at, bytes.begin() + at + length);
}

TEST(DictionaryBuilderTest, LaysOutEntriesInBothForms)
{
    DicEntrySpec dictionary = DictionaryEntry("DIC0001");
    dictionary.trailing = {0xEE};
    const std::vector<BYTE> list = ListFormBytes(dictionary);
    // The value at offset 2 is the entry's own whole length, with the strings and the trailing
    // byte counted.
    EXPECT_EQ(ReadU32At(list, 2), list.size());
    EXPECT_EQ(Text(list, 16, 10), "2005-04-01");
    EXPECT_EQ(list[32 + 4], 'D');
    EXPECT_EQ(list[32 + 12], '1');
    // A string is a 16-bit length and then its bytes without a terminator: 12 at offset 48, the
    // text from 50.
    EXPECT_EQ(ReadU16At(list, 48), 12);
    EXPECT_EQ(Text(list, 50, 12), "CDIC0001.FPD");
    EXPECT_EQ(list.back(), 0xEE);
    // The file form is the list form without string 1.
    const std::vector<BYTE> file = FileFormBytes(dictionary);
    // String 1 takes 2 bytes of length and 12 of text, 14 in all.
    EXPECT_EQ(file.size(), list.size() - 14);
    // With string 1 gone the next string moves up to offset 48. The strings array counts from 0,
    // so that one is strings[1].
    EXPECT_EQ(ReadU16At(file, 48), dictionary.strings[1].size());

    const std::vector<BYTE> display = ListFormBytes(DisplayEntry("SET0001"));
    EXPECT_EQ(ReadU16At(display, 16), 21); // string 1 right after the 16-byte header
    EXPECT_EQ(Text(display, 18, 21), "SSET0001\\SSET0001.SID");
    const std::vector<BYTE> set = ListFormBytes(SetEntry("SET0001", 2));
    EXPECT_EQ(set.size(), 48u + 2 + 21); // string 1 alone
    EXPECT_EQ(FileFormBytes(SetEntry("SET0001", 2)).size(), 48u);

    // A size that is set replaces the computed length and leaves the layout as it was.
    dictionary.size = 7;
    EXPECT_EQ(ReadU32At(ListFormBytes(dictionary), 2), 7u);
}

TEST(DictionaryBuilderTest, PlacesEntriesInTheirFiles)
{
    MbfFileSpec list;
    list.entries = {DictionaryEntry("DIC0001"), DictionaryEntry("DIC0002")};
    std::vector<BYTE> bytes = list.Build();
    // Entry offsets count from the base, not from the start of the file, so the second entry's
    // offset equals the first entry's length.
    const size_t first = ListFormBytes(list.entries[0]).size();
    EXPECT_EQ(Text(bytes, 0, 2), "BD");
    EXPECT_EQ(ReadU16At(bytes, 2), 0x0100);
    EXPECT_EQ(ReadU16At(bytes, 4), 2);
    // The base is where the entries begin: 16 bytes of header and two 4-byte offsets make 24.
    EXPECT_EQ(ReadU32At(bytes, 6), 24u);
    EXPECT_EQ(ReadU32At(bytes, 16), 0u);
    EXPECT_EQ(ReadU32At(bytes, 20), first);
    // The second entry starts at 24 + first, and the text of its string 1 is 50 bytes into it.
    EXPECT_EQ(Text(bytes, 24 + first + 50, 12), "CDIC0002.FPD");
    // The second offset lies at 20 to 23, and the cut at 22 leaves only its low half, which is why
    // it is read as 16 bits below.
    list.offsets = {std::nullopt, 99};
    list.base = 5;
    list.truncateTo = 22;
    bytes = list.Build();
    EXPECT_EQ(bytes.size(), 22u);
    EXPECT_EQ(ReadU32At(bytes, 6), 5u);
    EXPECT_EQ(ReadU16At(bytes, 20), 99);

    FpdFileSpec fpd;
    fpd.blockCount = 2;
    fpd.entry = MemberEntry(4, "SET0001", "MEM0001");
    bytes = fpd.Build();
    EXPECT_EQ(ReadU16At(bytes, 48), 2);
    // The entry starts at 96 in its file form, without string 1, and runs to the end of the file.
    EXPECT_EQ(ReadU16At(bytes, 96), 4);
    EXPECT_EQ(bytes.size(), 96 + FileFormBytes(fpd.entry).size());

    SidFileSpec sid;
    sid.setEntry = SetEntry("SET0001", 1);
    sid.entries = {DisplayEntry("SET0001")};
    bytes = sid.Build();
    // The set entry starts at 32, and its member count, the 1 passed above, lies 6 bytes into it.
    EXPECT_EQ(ReadU16At(bytes, 32), 2);
    EXPECT_EQ(ReadU16At(bytes, 32 + 6), 1);
    EXPECT_EQ(ReadU16At(bytes, 32 + 48), 3); // the display entry follows the 48-byte set entry
}

} // namespace
