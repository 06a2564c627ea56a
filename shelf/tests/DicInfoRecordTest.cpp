// Dictionary list entries: the list form byte for byte, what a read refuses, and the names made
// from an entry's ID.
#include "shelf/DicInfoRecord.h"

#include "DicTestFolder.h"

#include "tests/support/ByteWriter.h"

#include "platform/File.h"

#include <gtest/gtest.h>

namespace {

// A refused entry keeps these defaults: the invalid kind, no bytes and size 0.
struct ReadBack {
    int kind = kDicKindInvalid;
    std::vector<BYTE> written; // the entry written back, when it was read
    DWORD recordSize = 0;
};

// Reads the bytes as a file holding one entry in list form at offset 0.
ReadBack ReadEntry(const std::vector<BYTE>& bytes)
{
    TestFolder folder;
    const std::string path = folder.File("entry");
    WriteDicFile(path, bytes);
    // Declared after the folder, so the file is closed before the folder object is destroyed.
    CFile file(path.c_str(), CFile::modeRead);
    CDicInfoRecord entry;
    ReadBack result;
    result.kind = entry.ReadDicInfoRecord(file);
    if (result.kind != kDicKindInvalid) {
        entry.AppendListForm(result.written);
        result.recordSize = entry.GetRecordSize();
    }
    return result;
}

// Builds the entry through its setters without parsing, so its output can be checked against the
// separately built ListFormBytes. The spec's size and trailing bytes are not carried over, so a
// spec that sets them would not compare equal.
CDicInfoRecord FromSpec(const DicEntrySpec& described)
{
    CDicInfoRecord entry(described.type);
    entry.SetPresence(described.presence);
    entry.SetCount(described.count);
    // The date and the ID are passed without a length, so the spec's arrays must be at least as
    // long as the fields the setters copy.
    entry.SetDate(reinterpret_cast<const BYTE*>(described.date.data()));
    entry.SetId(described.id.data());
    for (size_t i = 0; i < 5; ++i)
        entry.SetStringBytes(i, described.strings[i]);
    return entry;
}

struct TypeCase {
    const char* what;
    DicEntrySpec described;
    int kind;
};

std::vector<TypeCase> OneOfEachType()
{
    // An absent member may have an empty name; a present one without a name is refused on reading,
    // as a later test checks.
    DicEntrySpec absentMember = MemberEntry(1, "SET0001", "MEM0001");
    absentMember.presence = kDicAbsent;
    absentMember.strings[0].clear();
    DicEntrySpec display = DisplayEntry("SET0001");
    display.presence = kDicAbsent;
    return {
        {"dictionary", DictionaryEntry("DIC0001"), kDicKindDictionary},
        {"absent member of the first sort", absentMember, kDicKindMemberFirst},
        {"set entry", SetEntry("SET0001", 3), kDicKindSet},
        {"hidden display entry", display, kDicKindDisplay},
        {"present member of the second sort", MemberEntry(4, "SET0001", "MEM0002"), kDicKindMemberSecond},
    };
}

TEST(DicInfoRecordTest, WritesEachTypeAsTheListFormLaysItOut)
{
    for (const TypeCase& c : OneOfEachType()) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bytes;
        ASSERT_TRUE(FromSpec(c.described).AppendListForm(bytes));
        EXPECT_EQ(bytes, ListFormBytes(c.described));
        // GetRecordSize is computed from the entry alone and must match what AppendListForm really
        // writes.
        EXPECT_EQ(FromSpec(c.described).GetRecordSize(), bytes.size());
        EXPECT_EQ(FromSpec(c.described).GetKind(), c.kind);
    }

    // The fixed places, read off the bytes of a dictionary entry.
    const DicEntrySpec described = DictionaryEntry("DIC0001");
    std::vector<BYTE> bytes;
    CDicInfoRecord entry = FromSpec(described);
    entry.SetPresence(kDicAbsent); // written as 0 for dictionaries
    entry.AppendListForm(bytes);
    EXPECT_EQ(ReadU16At(bytes, 0), 0);
    // The size at offset 2 covers the whole entry, including the type and the size field itself.
    EXPECT_EQ(ReadU32At(bytes, 2), bytes.size());
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 26), "2005-04-01");
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 32, bytes.begin() + 48),
              std::vector<BYTE>(described.id.begin(), described.id.end()));
    // The strings start at 48, each a 16-bit byte length followed by its bytes with no terminator.
    // Here 12 is the length of CDIC0001.FPD, which fills 50 to 61.
    EXPECT_EQ(ReadU16At(bytes, 48), 12);
    EXPECT_EQ(std::string(bytes.begin() + 50, bytes.begin() + 62), "CDIC0001.FPD");
}

TEST(DicInfoRecordTest, ReadsEveryTypeAndWritesItBackWithItsTrailingBytes)
{
    // Taken by copy, because the trailing bytes are added to it.
    for (TypeCase c : OneOfEachType()) {
        SCOPED_TRACE(c.what);
        // These lie after the fifth string but within the record size. They must come back
        // unchanged, and the zero among them would expose code that treats them as text.
        c.described.trailing = {0xDE, 0xAD, 0x00, 0xBE};
        const std::vector<BYTE> bytes = ListFormBytes(c.described);
        const ReadBack read = ReadEntry(bytes);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.recordSize, bytes.size());
        EXPECT_EQ(read.written, bytes);
    }
}

TEST(DicInfoRecordTest, TitlesAreHeldInCodePage932AndGivenInUtf8)
{
    CDicInfoRecord entry;
    entry.SetTitle("広辞苑");
    EXPECT_EQ(entry.GetStringBytes(1), Sjis("広辞苑"));
    // Three characters take two bytes each in code page 932, against nine bytes in UTF-8.
    EXPECT_EQ(entry.GetStringBytes(1).size(), 6u);
    EXPECT_STREQ(entry.GetTitle(), "広辞苑");
    // Sizes count the stored bytes: 48 fixed, five 2-byte string lengths and 6 for the title make
    // 64.
    EXPECT_EQ(entry.GetRecordSize(), 48u + 5 * 2 + 6);
}

TEST(DicInfoRecordTest, RefusesEntriesThatDoNotFitTheirBytesOrNameUnsafePaths)
{
    struct Case {
        const char* what;
        DicEntrySpec described;
        size_t cut; // the file ends here; 0: after the entry and its padding
        size_t pad; // zero bytes after the entry
    };
    // Applies one change to an entry that is otherwise valid, so the refusal can be put down to
    // that change.
    auto dictionary = [](auto change) {
        DicEntrySpec described = DictionaryEntry("DIC0001");
        change(described);
        return described;
    };
    const size_t full = ListFormBytes(DictionaryEntry("DIC0001")).size();
    DicEntrySpec unsafeId = DictionaryEntry("DIC0001");
    // Index 9 is among the ID bytes that file names are made from. The name in strings[0] is left
    // as it was, so the ID has to be checked on its own.
    unsafeId.id[9] = '/';
    // Sets and members need a folder and a backslash before the file name, as in
    // S1234567\C1234567.FPD, while a dictionary must have neither. These two keep just the file
    // name.
    DicEntrySpec setWithoutFolder = SetEntry("SET0001", 0);
    setWithoutFolder.strings[0] = "SSET0001.SID";
    DicEntrySpec memberWithoutFolder = MemberEntry(4, "SET0001", "MEM0001");
    memberWithoutFolder.strings[0] = "CMEM0001.FPD";
    DicEntrySpec presentWithoutName = MemberEntry(1, "SET0001", "MEM0001");
    presentWithoutName.strings[0].clear();
    // The case with 0x10000 trailing bytes pads the file by the same amount, so the record does
    // fit in the file and the limit on trailing bytes is what refuses it.
    const Case cases[] = {
        {"type 5", dictionary([](DicEntrySpec& s) { s.type = 5; }), 0, 0},
        {"a short read in the header", DictionaryEntry("DIC0001"), 20, 0},
        {"a short read in a string", DictionaryEntry("DIC0001"), full - 3, 0},
        {"a record size below the bytes parsed", dictionary([&](DicEntrySpec& s) { s.size = DWORD(full - 1); }), 0, 0},
        {"a record size beyond the file", dictionary([&](DicEntrySpec& s) { s.size = DWORD(full + 1); }), 0, 0},
        {"more than 65,535 trailing bytes", dictionary([&](DicEntrySpec& s) { s.size = DWORD(full + 0x10000); }), 0,
         0x10000},
        {"a string length beyond the file", dictionary([](DicEntrySpec& s) { s.strings[4] = std::string(40, 'x'); }),
         full + 20, 0},
        {"a name that climbs out of the set folder",
         dictionary([](DicEntrySpec& s) { s.type = 1, s.strings[0] = "S1234567\\..\\..\\x"; }), 0, 0},
        {"a name of dots", dictionary([](DicEntrySpec& s) { s.strings[0] = ".."; }), 0, 0},
        {"a drive name", dictionary([](DicEntrySpec& s) { s.strings[0] = "a:x"; }), 0, 0},
        {"a name with a slash", dictionary([](DicEntrySpec& s) { s.strings[0] = "C12/4567.FPD"; }), 0, 0},
        {"a name with a control character", dictionary([](DicEntrySpec& s) { s.strings[0] = "C123\t567.FPD"; }), 0, 0},
        {"a dictionary named as a set member",
         dictionary([](DicEntrySpec& s) { s.strings[0] = "S1234567\\C1234567.FPD"; }), 0, 0},
        {"an ID with a slash among its name bytes", unsafeId, 0, 0},
        {"a set entry without its folder", setWithoutFolder, 0, 0},
        {"a member without its folder", memberWithoutFolder, 0, 0},
        {"a present member without a name", presentWithoutName, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bytes = ListFormBytes(c.described);
        // Padding comes before the cut, so a cut gives the final file length. A cut of 0 means
        // none, so an empty file cannot be described here.
        bytes.resize(bytes.size() + c.pad, 0);
        if (c.cut)
            bytes.resize(c.cut);
        EXPECT_EQ(ReadEntry(bytes).kind, kDicKindInvalid);
    }
}

TEST(DicInfoRecordTest, MakesFileNamesFromTheSevenIdBytes)
{
    // Underscore and hyphen are allowed in the seven bytes. The folder name is S and those bytes,
    // and the index file adds .SID.
    const DicEntrySpec set = SetEntry("SET_0-1", 1);
    CString name;
    ASSERT_TRUE(FromSpec(set).MakeSetFolderName(name));
    EXPECT_STREQ(name, "SSET_0-1");
    ASSERT_TRUE(FromSpec(set).MakeSidFileName(name));
    EXPECT_STREQ(name, "SSET_0-1.SID");
    // A set has no FPD file, just as the types below have no set folder; asking for the wrong name
    // returns false.
    EXPECT_FALSE(FromSpec(set).MakeFpdFileName(name));

    for (WORD type : {0, 1, 4}) {
        CDicInfoRecord entry(type);
        // Only the type and the ID are set, so the name comes from the ID and not from a stored
        // string. Lower case is kept.
        entry.SetId(DicIdFor("abc1234").data());
        ASSERT_TRUE(entry.MakeFpdFileName(name));
        EXPECT_STREQ(name, "Cabc1234.FPD");
        EXPECT_FALSE(entry.MakeSetFolderName(name));
    }
    EXPECT_FALSE(CDicInfoRecord(kDicTypeDisplay).MakeFpdFileName(name));

    CDicInfoRecord unsafe(kDicTypeDictionary);
    // A dot is refused even between letters, because these bytes become part of a file name.
    unsafe.SetId(DicIdFor("ab.1234").data());
    EXPECT_FALSE(unsafe.MakeFpdFileName(name));
}

} // namespace
