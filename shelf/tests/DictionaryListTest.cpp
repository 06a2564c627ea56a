// The dictionary list operations: the presence rules of a set's members and display entry, the
// shelf records made from the list, and the lookups behind the storages' checks.
#include "shelf/MBFFile.h"
#include "shelf/MgrTblFile.h"

#include "DicTestFolder.h"

#include "platform/TextConv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Every test here that needs a set writes it under the name SET0001, so this ID, made from the
// same name, finds it in the list and in the records. The list calls take it as a plain pointer to
// its 16 bytes.
const std::array<BYTE, 16> kSetId = DicIdFor("SET0001");

// Record lengths count bytes while the string counts 16-bit units, hence the halving: a length of
// 8 gives four characters. A null text and a text of length 0 both come out empty, so a test that
// must tell them apart has to look at the pointer itself.
std::u16string RecordText(const WCHAR* text, WORD bytes) { return text ? std::u16string(text, bytes / 2) : u""; }

// Owns the linked records from head on and frees them when the test's scope ends, also when an
// ASSERT leaves early. It must stay the single owner: a copy would free the same records a second
// time.
struct RecordChain {
    tag_MgrContentsTbl* head;
    ~RecordChain() { FreeRecordList(head); }
    // The pointers are borrowed from the chain in link order and are valid no longer than the
    // chain itself.
    std::vector<const tag_MgrContentsTbl*> All() const
    {
        std::vector<const tag_MgrContentsTbl*> records;
        for (const tag_MgrContentsTbl* r = head; r; r = r->next)
            records.push_back(r);
        return records;
    }
};

// The test framework builds a new fixture for each test, so every test starts with its own folder.
// The members are two of type 4 around one of type 1, which lets one of type 4 go while another
// stays, and lets both go while the set still has a member.
class DictionaryListTest : public testing::Test {
protected:
    const std::vector<TestMember> m_members = {{4, "MEM0001"}, {1, "MEM0002"}, {4, "MEM0003"}};
    DicTestFolder m_folder;
};

// The steps form one sequence on a single list: each begins with what the step before it left, so
// moving or dropping one changes what the later ones must expect.
TEST_F(DictionaryListTest, PresenceRulesDecideWhenTheSetAndItsHiddenRecordExist)
{
    const std::string set = m_folder.WriteSet("SET0001", m_members);
    CMBFFile list(m_folder.Dic().c_str(), 1);
    // Takes the file away and then the list's entry. The entry goes through the call and not
    // through the missing file: LooksUpASetsIndexFileAndDisplayEntry makes the same call with the
    // file still in place.
    auto remove = [&](const std::string& name) {
        fs::remove(set + "/" + FpdFileName(name));
        return list.RemoveSetMember(kSetId.data(), DicIdFor(name).data());
    };
    tag_MgrContentsTbl* added = nullptr;
    // The reverse of remove: the file is written again before the list is given its path. The name
    // must be one of m_members, as the result of the search is used without a check for the end.
    auto add = [&](const std::string& name) {
        const TestMember& member =
            *std::find_if(m_members.begin(), m_members.end(), [&](const TestMember& m) { return m.name == name; });
        // The set is looked up anew for each call, so no pointer into the list is kept across the
        // steps that change it.
        return list.AddSetMember(m_folder.WriteMemberFile("SET0001", member).c_str(), list.FindSet(kSetId.data()),
                                 &added);
    };
    const std::string head = "set SSET0001\\SSET0001.SID";
    // The action is stored as a function so that it runs in the loop and not while the table is
    // built; the expected result, record and list are compared right after it.
    struct Step {
        const char* what;
        std::function<int()> run;
        int result;
        bool addsRecord;
        Lines after;
    };
    // The display entry follows the members of type 4. With MEM0001 gone, MEM0003 keeps it shown;
    // with both gone it is hidden although MEM0002 is present; one coming back shows it again. A
    // record is handed out in the two steps that turn the display on, not when a second member of
    // type 4 returns. Removing MEM0002, of type 1, leaves the display alone. When no member is
    // left the whole set leaves the list, so the last step expects no lines at all, not a hidden
    // display.
    const Step steps[] = {
        {"the set enters the list",
         [&] { return list.AddSet(set.c_str(), &added); },
         kDicDisplayShown,
         true,
         {head, "display shown", "member4 SSET0001\\CMEM0001.FPD", "member1 SSET0001\\CMEM0002.FPD",
          "member4 SSET0001\\CMEM0003.FPD"}},
        {"an existing set changes nothing",
         [&] { return list.AddSet(set.c_str(), &added); },
         kDicSaveFailed,
         false,
         {head, "display shown", "member4 SSET0001\\CMEM0001.FPD", "member1 SSET0001\\CMEM0002.FPD",
          "member4 SSET0001\\CMEM0003.FPD"}},
        {"a member of the second sort goes, another stays",
         [&] { return remove("MEM0001"); },
         kDicPresenceChanged,
         false,
         {head, "display shown", "member4 absent", "member1 SSET0001\\CMEM0002.FPD", "member4 SSET0001\\CMEM0003.FPD"}},
        {"the last member of the second sort goes",
         [&] { return remove("MEM0003"); },
         kDicDisplayHidden,
         false,
         {head, "display hidden", "member4 absent", "member1 SSET0001\\CMEM0002.FPD", "member4 absent"}},
        {"a member of the second sort comes back",
         [&] { return add("MEM0003"); },
         kDicDisplayShown,
         true,
         {head, "display shown", "member4 absent", "member1 SSET0001\\CMEM0002.FPD", "member4 SSET0001\\CMEM0003.FPD"}},
        {"another member comes back",
         [&] { return add("MEM0001"); },
         kDicSaved,
         false,
         {head, "display shown", "member4 SSET0001\\CMEM0001.FPD", "member1 SSET0001\\CMEM0002.FPD",
          "member4 SSET0001\\CMEM0003.FPD"}},
        {"no such set",
         [&] { return list.RemoveSetMember(DicIdFor("SET0009").data(), DicIdFor("MEM0001").data()); },
         kDicNoSet,
         false,
         {head, "display shown", "member4 SSET0001\\CMEM0001.FPD", "member1 SSET0001\\CMEM0002.FPD",
          "member4 SSET0001\\CMEM0003.FPD"}},
        {"a member added without a set",
         [&] { return list.AddSetMember((set + "/CMEM0001.FPD").c_str(), nullptr, &added); },
         kDicNoSet,
         false,
         {head, "display shown", "member4 SSET0001\\CMEM0001.FPD", "member1 SSET0001\\CMEM0002.FPD",
          "member4 SSET0001\\CMEM0003.FPD"}},
        {"the first sort goes",
         [&] { return remove("MEM0002"); },
         kDicPresenceChanged,
         false,
         {head, "display shown", "member4 SSET0001\\CMEM0001.FPD", "member1 absent", "member4 SSET0001\\CMEM0003.FPD"}},
        {"one of two left",
         [&] { return remove("MEM0001"); },
         kDicPresenceChanged,
         false,
         {head, "display shown", "member4 absent", "member1 absent", "member4 SSET0001\\CMEM0003.FPD"}},
        {"the last member goes", [&] { return remove("MEM0003"); }, kDicSetEmptied, false, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The record of an earlier step is freed by now. Without the reset, a step that adds none
        // would seem to have added that one, and it would be freed twice.
        added = nullptr;
        EXPECT_EQ(step.run(), step.result);
        EXPECT_EQ(DescribeList(list), step.after);
        EXPECT_EQ(added != nullptr, step.addsRecord);
        if (added) {
            EXPECT_EQ(added->flags, CONTENTS_HIDDEN_SET);
            EXPECT_STREQ(added->path, "/DATA/EBOOK/KOVA/DIC/SSET0001");
            EXPECT_EQ(std::memcmp(added->contentId, kSetId.data(), 16), 0);
            // The caller owns the record it gets through the last argument.
            FreeRecordList(added);
        }
        // Every change was saved.
        CMBFFile saved(m_folder.Dic().c_str(), 1);
        // A second object has nothing in memory from the steps, so what it describes was read back
        // from the folder. This also covers the steps that must change nothing.
        saved.LoadDictionaryList();
        EXPECT_EQ(DescribeList(saved), step.after);
    }
    // By now the last step has emptied the list and a second object has loaded it; neither may
    // leave this file behind.
    EXPECT_FALSE(EntryExists(m_folder.Path("LIBRARY.MBF")));
}

TEST_F(DictionaryListTest, RecordsInThePcAndTheCardForm)
{
    // MEM0002 stands in the set's index but has no file, so it must give no record. That is why
    // two members and a dictionary make three records together with the hidden one.
    m_folder.WriteSet("SET0001", {{4, "MEM0001"}, {1, "MEM0002", false}});
    m_folder.WriteDictionary("DIC0001", "英和辞典");
    for (int pcForm : {1, 0}) {
        SCOPED_TRACE(pcForm ? "PC form" : "card form");
        const std::string prefix = pcForm ? "/DATA/EBOOK/KOVA/DIC/" : "a:/EBOOK/KOVA/DIC/";
        const BYTE card = pcForm ? 0 : CONTENTS_ON_CARD;
        CMBFFile list(m_folder.Dic().c_str(), pcForm);
        list.RebuildDictionaryList();
        RecordChain chain{list.DictionaryRecordsForTable()};
        const auto records = chain.All();
        ASSERT_EQ(records.size(), 3u); // the hidden set record, the present member, the dictionary

        const tag_MgrContentsTbl& hidden = *records[0];
        EXPECT_EQ(hidden.flags, CONTENTS_HIDDEN_SET | card);
        // The path of the hidden record names the set folder itself, with no file name and no
        // separator at the end. Its size is 0 for the same reason.
        EXPECT_EQ(hidden.path, prefix + "SSET0001");
        EXPECT_EQ(std::memcmp(hidden.contentId, kSetId.data(), 16), 0);
        EXPECT_EQ(hidden.bookId[0], 0);
        EXPECT_EQ(RecordText(hidden.title, hidden.titleLength), u"辞書セット");
        EXPECT_EQ(hidden.fileSize, 0u);
        EXPECT_EQ(std::string(hidden.creationDate, 10), "2005-04-01");

        const tag_MgrContentsTbl& member = *records[1];
        EXPECT_EQ(member.flags, CONTENTS_SET_MEMBER | card);
        EXPECT_EQ(member.path, prefix + "SSET0001/CMEM0001.FPD");
        // A member carries the ID of its set here, not its own, which ties it to the hidden record
        // above. The dictionary below belongs to no set and has zeros.
        EXPECT_EQ(std::memcmp(member.contentId, kSetId.data(), 16), 0);
        EXPECT_EQ(member.fileSize, fs::file_size(m_folder.Path("SSET0001/CMEM0001.FPD")));

        const tag_MgrContentsTbl& dictionary = *records[2];
        EXPECT_EQ(dictionary.flags, CONTENTS_DICTIONARY | card);
        EXPECT_EQ(dictionary.path, prefix + "CDIC0001.FPD");
        const BYTE zero[16] = {};
        EXPECT_EQ(std::memcmp(dictionary.contentId, zero, 16), 0);
        // The book ID: the entry's 16-byte ID as its first 16 bytes, then zeros.
        const auto id = DicIdFor("DIC0001");
        // Two ID bytes make one unit, the lower byte first: bytes 0x41 0x42 give 0x4241. Units 0
        // to 7 use up the 16 bytes, and units 8 to 15 must be zero.
        for (size_t unit = 0; unit < 16; ++unit)
            EXPECT_EQ(dictionary.bookId[unit], unit < 8 ? WCHAR(id[2 * unit] | id[2 * unit + 1] << 8) : 0) << unit;
        EXPECT_EQ(RecordText(dictionary.title, dictionary.titleLength), u"英和辞典");
        EXPECT_EQ(RecordText(dictionary.titleReading, dictionary.titleReadingLength), u"じしょ");
        EXPECT_EQ(RecordText(dictionary.publisher, dictionary.publisherLength), u"出版社");
        // The two empty texts differ: the author has no pointer at all, the author's reading has
        // one with length 0. RecordText would show both as empty, so the pointers are compared
        // directly.
        EXPECT_EQ(dictionary.author, nullptr);
        EXPECT_EQ(dictionary.authorLength, 0);
        ASSERT_NE(dictionary.authorReading, nullptr);
        EXPECT_EQ(dictionary.authorReadingLength, 0);
        // The texts count in bytes: four characters of title make 8, three of reading and three of
        // publisher make 6 each. The path counts one byte a character, 21 + 12 = 33 in the PC form
        // and 18 + 12 = 30 in the card form, so the record lengths are 154 and 151.
        EXPECT_EQ(dictionary.recordLength, 101 + 8 + 6 + 6 + dictionary.pathLength);
        EXPECT_EQ(dictionary.pathLength, prefix.size() + 12);

        for (const tag_MgrContentsTbl* record : records)
            EXPECT_TRUE(list.DictionaryEntryExists(record));
    }
}

TEST_F(DictionaryListTest, NoRecordForADictionaryWhoseFileIsGone)
{
    m_folder.WriteDictionary("DIC0001");
    m_folder.WriteDictionary("DIC0002");
    CMBFFile list(m_folder.Dic().c_str(), 1);
    list.RebuildDictionaryList();
    // The file goes after the rebuild, so the list still holds its entry and it is the making of
    // the records that has to notice. Removed earlier, it might never have entered the list.
    fs::remove(m_folder.Path("CDIC0001.FPD"));
    RecordChain chain{list.DictionaryRecordsForTable()};
    ASSERT_EQ(chain.All().size(), 1u);
    EXPECT_STREQ(chain.head->path, "/DATA/EBOOK/KOVA/DIC/CDIC0002.FPD");
}

TEST_F(DictionaryListTest, FindsAddsAndRemovesDictionaries)
{
    CMBFFile list(m_folder.Dic().c_str(), 1);
    EXPECT_TRUE(list.AddDictionaryFile(m_folder.WriteDictionary("DIC0001").c_str()));
    const auto id = DicIdFor("DIC0001");
    ASSERT_NE(list.FindDictionary(id.data()), nullptr);
    EXPECT_STREQ(list.FindDictionary(id.data())->GetString1(), "CDIC0001.FPD");
    // Taken while the dictionary is listed and kept to the end, to ask about the same record again
    // once its entry is gone.
    RecordChain chain{list.DictionaryRecordsForTable()};
    ASSERT_NE(chain.head, nullptr);

    // A member file is no dictionary: it stays and is not taken. An invalid file is deleted.
    FpdFileSpec member;
    // The file is a well-formed one whose entry names a set, and it lies directly in the DIC
    // folder, so its refusal comes from the kind of entry and not from broken content.
    member.entry = MemberEntry(4, "SET0001", "MEM0001");
    WriteDicFile(m_folder.Path("CMEM0001.FPD"), member.Build());
    EXPECT_FALSE(list.AddDictionaryFile(m_folder.Path("CMEM0001.FPD").c_str()));
    EXPECT_TRUE(EntryExists(m_folder.Path("CMEM0001.FPD")));
    WriteDicFile(m_folder.Path("CDIC0002.FPD"), {'B', 'D', 0, 1});
    EXPECT_FALSE(list.AddDictionaryFile(m_folder.Path("CDIC0002.FPD").c_str()));
    EXPECT_FALSE(EntryExists(m_folder.Path("CDIC0002.FPD")));

    // An unknown ID gives the same code that AddSet gives for a set already listed; the code alone
    // does not tell that writing failed.
    EXPECT_EQ(list.RemoveDictionary(DicIdFor("DIC0009").data()), kDicSaveFailed);
    EXPECT_EQ(list.RemoveDictionary(id.data()), kDicSaved);
    EXPECT_EQ(list.FindDictionary(id.data()), nullptr);
    EXPECT_FALSE(list.DictionaryEntryExists(chain.head));
    EXPECT_FALSE(EntryExists(m_folder.Path("LIBRARY.MBF")));
}

TEST_F(DictionaryListTest, LooksUpASetsIndexFileAndDisplayEntry)
{
    const std::string set = m_folder.WriteSet("SET0001", m_members);
    // The extension on disk is now in lower case, yet the lookup below must return the name with
    // .SID in upper case.
    fs::rename(set + "/SSET0001.SID", set + "/SSET0001.sid");
    CMBFFile list(m_folder.Dic().c_str(), 1);
    list.RebuildDictionaryList();
    CString name;
    ASSERT_TRUE(list.GetSetIndexFileName(kSetId.data(), &name));
    EXPECT_STREQ(name, "SSET0001.SID");
    EXPECT_FALSE(list.GetSetIndexFileName(DicIdFor("SET0009").data(), &name));
    EXPECT_TRUE(list.IsDisplayEntryShown(kSetId.data()));

    RecordChain chain{list.DictionaryRecordsForTable()};
    const auto records = chain.All();
    ASSERT_EQ(records.size(), 4u);
    // The member's file stays on disk here, so the answer for its record can change through the
    // list's entry alone.
    list.RemoveSetMember(kSetId.data(), DicIdFor("MEM0001").data());
    EXPECT_FALSE(list.DictionaryEntryExists(records[1])); // MEM0001
    EXPECT_TRUE(list.DictionaryEntryExists(records[0])); // the hidden set record: MEM0003 is there
    // With this, no member of type 4 is left: the display hides and the hidden record counts as
    // gone, while the record of MEM0002 still counts as existing.
    list.RemoveSetMember(kSetId.data(), DicIdFor("MEM0003").data());
    EXPECT_FALSE(list.IsDisplayEntryShown(kSetId.data()));
    EXPECT_FALSE(list.DictionaryEntryExists(records[0]));
    EXPECT_TRUE(list.DictionaryEntryExists(records[2])); // MEM0002
}

} // namespace
