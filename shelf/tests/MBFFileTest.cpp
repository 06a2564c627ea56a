// The dictionary list file: saving and loading it byte for byte, the damage that makes it
// rebuilt, the rebuild from the DIC folder, entries dropped for missing files, and saves that
// fail part way.
#include "shelf/MBFFile.h"

#include "DicTestFolder.h"

#include "tests/support/ByteWriter.h"

#include "platform/Errors.h"
#include "platform/FileFaults.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Two dictionaries and two sets, as a rebuild finds them.
void WriteTwoOfEach(const DicTestFolder& folder)
{
    // The numbers 4 and 1 are the members' sorts, and DescribeList shows them again as member4 and
    // member1.
    folder.WriteSet("SET0001", {{4, "MEM0001"}, {1, "MEM0002"}});
    // The closing false leaves out the display entry, so the expected lines have a display line
    // after the first set and none after the second.
    folder.WriteSet("SET0002", {{1, "MEM0003"}}, false);
    folder.WriteDictionary("DIC0001");
    folder.WriteDictionary("DIC0002", "英和辞典");
}

// List order matters here: a set comes first, then its display entry if it has one, then its
// members, and the dictionaries follow after both sets. That makes 4 + 2 + 2 = 8 entries, the
// count the byte checks rely on.
const Lines kTwoOfEach = {
    "set SSET0001\\SSET0001.SID",     "display shown",
    "member4 SSET0001\\CMEM0001.FPD", "member1 SSET0001\\CMEM0002.FPD",
    "set SSET0002\\SSET0002.SID",     "member1 SSET0002\\CMEM0003.FPD",
    "dictionary CDIC0001.FPD",        "dictionary CDIC0002.FPD",
};

std::string ListPath(const DicTestFolder& folder) { return folder.Path("LIBRARY.MBF"); }

// The bytes are checked against the list in memory before anything is loaded, so a mistake in
// writing cannot be hidden by a matching mistake in reading.
TEST(MBFFileTest, SavesAndLoadsTwoDictionariesAndTwoSets)
{
    DicTestFolder folder;
    WriteTwoOfEach(folder);
    CMBFFile list(folder.Dic().c_str(), 1);
    // A rebuild also saves, which is why the file can be read below without a call to
    // SaveDictionaryList.
    list.RebuildDictionaryList();
    ASSERT_EQ(DescribeList(list), kTwoOfEach);

    const std::vector<BYTE> bytes = ReadDicFile(ListPath(folder));
    // Stops the test before the header fields are read from a buffer that is too short for them.
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BD");
    EXPECT_EQ(ReadU16At(bytes, 2), 0x0100);
    ASSERT_EQ(ReadU16At(bytes, 4), 8);
    // The offset table starts at byte 16 and takes four bytes an entry, so with 8 entries the
    // records begin at 16 + 32 = 48.
    const DWORD base = ReadU32At(bytes, 6);
    EXPECT_EQ(base, 16u + 4 * 8);
    // Offsets count from base, not from the start of the file. The records lie back to back, so
    // the first offset is 0 and each later one is the sum of the sizes before it.
    DWORD expected = 0;
    POSITION position = list.GetHeadPosition();
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const CDicInfoRecord* entry = list.GetNext(position);
        EXPECT_EQ(ReadU32At(bytes, 16 + 4 * i), expected);
        // The size stands two bytes into the record and covers the whole record, since adding it
        // gives the offset of the next one.
        EXPECT_EQ(ReadU32At(bytes, base + expected + 2), entry->GetRecordSize());
        expected += entry->GetRecordSize();
    }
    // Nothing may follow the last record.
    EXPECT_EQ(bytes.size(), base + expected);

    CMBFFile loaded(folder.Dic().c_str(), 1);
    ASSERT_TRUE(loaded.LoadDictionaryList());
    EXPECT_EQ(DescribeList(loaded), kTwoOfEach);
    EXPECT_STREQ(loaded.GetAt(loaded.GetHeadPosition())->GetString1(), "SSET0001\\SSET0001.SID");
    // Saving a list that was loaded and not changed must give the same file again, so loading may
    // not lose or reorder anything.
    ASSERT_EQ(loaded.SaveDictionaryList(), kDicSaved);
    EXPECT_EQ(ReadDicFile(ListPath(folder)), bytes);
}

// Bytes that the list has no use for must survive a load and a save. The file is built by hand
// here, because a rebuilt list would not contain such bytes.
TEST(MBFFileTest, KeepsWhatTheDeviceWroteByteForByte)
{
    DicTestFolder folder;
    folder.WriteSet("SET0001", {{4, "MEM0001"}});
    folder.WriteDictionary("DIC0001");
    MbfFileSpec described;
    // These entries match the files written above. An entry without its file would be dropped on
    // loading, and the comparison at the end would then fail.
    described.entries = {SetEntry("SET0001", 2), DisplayEntry("SET0001"), MemberEntry(4, "SET0001", "MEM0001"),
                         DictionaryEntry("DIC0001")};
    for (DicEntrySpec& entry : described.entries)
        entry.trailing = {0x11, 0x22, 0x33};
    // Index 4 is the fifth string of the dictionary entry, filled so that its text has to come
    // through as well.
    described.entries[3].strings[4] = "fifth";
    const std::vector<BYTE> bytes = described.Build();
    WriteDicFile(ListPath(folder), bytes);

    CMBFFile list(folder.Dic().c_str(), 1);
    ASSERT_TRUE(list.LoadDictionaryList());
    ASSERT_EQ(list.SaveDictionaryList(), kDicSaved);
    EXPECT_EQ(ReadDicFile(ListPath(folder)), bytes);
}

// An empty list is stored as no file at all, both when a rebuild finds nothing and when a list
// that had a file is cleared.
TEST(MBFFileTest, AnEmptyListHasNoFile)
{
    DicTestFolder folder;
    CMBFFile list(folder.Dic().c_str(), 1);
    list.RebuildDictionaryList();
    EXPECT_EQ(list.GetEntryCount(), 0);
    EXPECT_FALSE(EntryExists(ListPath(folder)));

    folder.WriteDictionary("DIC0001");
    list.RebuildDictionaryList();
    ASSERT_TRUE(EntryExists(ListPath(folder)));
    // The old file is made read-only, so the save has to get past that attribute to remove it.
    fs::permissions(ListPath(folder), fs::perms::owner_read);
    list.ClearList();
    EXPECT_EQ(list.SaveDictionaryList(), kDicSaved);
    EXPECT_FALSE(EntryExists(ListPath(folder)));
}

// Each case starts from a sound list and damages one thing, so a refusal can be put down to that
// one change.
TEST(MBFFileTest, RefusesADamagedListAndRebuildsItFromTheFolder)
{
    struct Case {
        const char* what;
        MbfFileSpec described;
    };
    // Builds the sound list and lets the case change it. A set's count covers the entries that
    // belong to it: 2 for the display entry and one member, 1 for the single member of the second
    // set.
    auto list = [](auto change) {
        MbfFileSpec described;
        described.entries = {SetEntry("SET0001", 2),     DisplayEntry("SET0001"), MemberEntry(4, "SET0001", "MEM0001"),
                             DictionaryEntry("DIC0001"), SetEntry("SET0002", 1),  MemberEntry(1, "SET0002", "MEM0002")};
        change(described);
        return described;
    };
    // Some numbers behind the cases: a header takes 16 bytes, so 12 cut it short. Six entries need
    // offsets up to byte 16 + 24 = 40, so a file of 36 bytes lacks the last one. A count of 3 for
    // the first set would take in the dictionary at index 3. The name "S1234567\\..\\..\\x" begins
    // in the shape of a set folder and then climbs out of it.
    const Case cases[] = {
        {"bad magic", list([](MbfFileSpec& s) { s.magic = "DB"; })},
        {"bad version", list([](MbfFileSpec& s) { s.version = 0x0101; })},
        {"a short header", list([](MbfFileSpec& s) { s.truncateTo = 12; })},
        {"short offsets", list([](MbfFileSpec& s) { s.truncateTo = 16 + 4 * 5; })},
        {"an entry beyond the file", list([](MbfFileSpec& s) {
             s.offsets = {std::nullopt, 100000};
         })},
        {"type 5", list([](MbfFileSpec& s) { s.entries[3].type = 5; })},
        {"a wrong set count before the second set", list([](MbfFileSpec& s) { s.entries[0].count = 3; })},
        {"a record size too small", list([](MbfFileSpec& s) { s.entries[3].size = 40; })},
        {"a record size too large", list([](MbfFileSpec& s) { s.entries[5].size = 5000; })},
        {"a name out of the set folder", list([](MbfFileSpec& s) { s.entries[2].strings[0] = "S1234567\\..\\..\\x"; })},
        {"a name of dots", list([](MbfFileSpec& s) { s.entries[3].strings[0] = ".."; })},
        {"a drive name", list([](MbfFileSpec& s) { s.entries[3].strings[0] = "a:x"; })},
        {"an ID with a slash among its name bytes", list([](MbfFileSpec& s) { s.entries[4].id[10] = '/'; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DicTestFolder folder;
        // The folder holds the first set and the dictionary but not SET0002, which the damaged
        // file lists. Its absence from the rebuilt lines shows that they come from the folder and
        // not from the file.
        folder.WriteSet("SET0001", {{4, "MEM0001"}});
        folder.WriteDictionary("DIC0001");
        WriteDicFile(ListPath(folder), c.described.Build());
        CMBFFile dictionaries(folder.Dic().c_str(), 1);
        EXPECT_FALSE(dictionaries.LoadDictionaryList());
        // A refused load leaves no entries behind, even where the damage comes after entries that
        // were sound.
        EXPECT_EQ(dictionaries.GetEntryCount(), 0);

        dictionaries.LoadOrRebuildDictionaryList();
        const Lines rebuilt = {"set SSET0001\\SSET0001.SID", "display shown", "member4 SSET0001\\CMEM0001.FPD",
                               "dictionary CDIC0001.FPD"};
        EXPECT_EQ(DescribeList(dictionaries), rebuilt);
        // The rebuild must have replaced the damaged file, or this second load would be refused
        // too.
        CMBFFile reloaded(folder.Dic().c_str(), 1);
        EXPECT_TRUE(reloaded.LoadDictionaryList());
    }
}

// A file or folder is deleted when its contents were read and contradict its name or its set. A
// failed read proves nothing about the contents, so that file has to stay.
TEST(MBFFileTest, RebuildDeletesOnlyWhatWasReadWholeAndFoundInvalid)
{
    DicTestFolder folder;
    folder.WriteSet("SET0001", {{4, "MEM0001"}, {1, "MEM0002"}});
    // A member named unlike its ID, in the good set.
    fs::rename(folder.Path("SSET0001/CMEM0002.FPD"), folder.Path("SSET0001/CMEM0008.FPD"));
    // A set folder whose index names another set.
    const std::string other = folder.Path("SSET0002");
    fs::create_directory(other);
    // The folder and the index file are both named for SET0002, while the index inside says
    // SET0009.
    WriteDicFile(other + "/SSET0002.SID", DicTestFolder::IndexOf("SET0009", {{1, "MEM0003"}}, false).Build());
    // A set folder without a matching member.
    folder.WriteSet("SET0003", {{4, "MEM0004", false}});
    // MEM0005 has a file but the index does not name it, and the MEM0004 it does name has none.
    folder.WriteMemberFile("SET0003", {4, "MEM0005"});
    // A good dictionary, a misnamed one, one whose read fails, and a member file in the DIC folder.
    folder.WriteDictionary("DIC0001");
    // The contents still carry the ID DIC0002, which no longer agrees with the file name.
    fs::rename(folder.WriteDictionary("DIC0002"), folder.Path("CDIC0009.FPD"));
    const std::string unreadable = folder.WriteDictionary("DIC0003");
    FpdFileSpec member;
    member.entry = MemberEntry(1, "SET0001", "MEM0006");
    WriteDicFile(folder.Path("CMEM0006.FPD"), member.Build());

    FileFaultPlan plan;
    plan.ops = FILE_FAULT_READ;
    // Narrows the fault to this one file. With nth at 1 and sticky set, its first read and the
    // later ones fail, so trying again does not help.
    plan.folder = unreadable;
    plan.nth = 1;
    plan.error = ERROR_IO_DEVICE;
    plan.sticky = true;
    CFileFaultInjector injector(plan);
    CMBFFile list(folder.Dic().c_str(), 1);
    list.RebuildDictionaryList();

    // The set stays because one member is good. The slot of the deleted member remains as "member1
    // absent" and does not vanish from the list.
    const Lines expected = {"set SSET0001\\SSET0001.SID", "display shown", "member4 SSET0001\\CMEM0001.FPD",
                            "member1 absent", "dictionary CDIC0001.FPD"};
    EXPECT_EQ(DescribeList(list), expected);
    EXPECT_FALSE(EntryExists(folder.Path("SSET0001/CMEM0008.FPD")));
    EXPECT_FALSE(EntryExists(other));
    EXPECT_FALSE(EntryExists(folder.Path("SSET0003")));
    EXPECT_FALSE(EntryExists(folder.Path("CDIC0009.FPD")));
    // Neither this file nor the stray member file below is listed, yet both are kept.
    EXPECT_TRUE(EntryExists(unreadable));
    EXPECT_TRUE(EntryExists(folder.Path("CMEM0006.FPD")));
    // Without this check the test could pass with no read having failed.
    EXPECT_TRUE(injector.HasTriggered());
}

// No path is named in the plan, so from the first call on opening and reading fail as they do when
// a card is pulled out. The list ends up empty, but the files must not be taken for invalid ones.
TEST(MBFFileTest, RebuildOfAVanishingCardDeletesNothing)
{
    DicTestFolder folder;
    folder.WriteSet("SET0001", {{4, "MEM0001"}});
    folder.WriteDictionary("DIC0001");
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_OPEN | FILE_FAULT_READ;
    plan.nth = 1;
    plan.error = ERROR_NOT_READY;
    plan.sticky = true;
    CFileFaultInjector injector(plan);
    CMBFFile list(folder.Dic().c_str(), 1);
    list.RebuildDictionaryList();
    EXPECT_EQ(list.GetEntryCount(), 0);
    EXPECT_TRUE(EntryExists(folder.Path("SSET0001/SSET0001.SID")));
    EXPECT_TRUE(EntryExists(folder.Path("SSET0001/CMEM0001.FPD")));
    EXPECT_TRUE(EntryExists(folder.Path("CDIC0001.FPD")));
}

// Missing files do not make the list damaged: the load succeeds and adjusts the entries. Losing
// one member leaves its slot marked absent, and losing the index or both members removes the whole
// set. When the sort 4 member goes, the display entry turns from shown to hidden.
TEST(MBFFileTest, DropsEntriesWhoseFilesWereDeletedBehindItsBack)
{
    struct Case {
        const char* what;
        std::vector<std::string> deleted; // relative to the DIC folder
        Lines after;
    };
    const Case cases[] = {
        {"a member file",
         {"SSET0001/CMEM0002.FPD"},
         {"set SSET0001\\SSET0001.SID", "display shown", "member4 SSET0001\\CMEM0001.FPD", "member1 absent",
          "dictionary CDIC0001.FPD"}},
        {"the last member of the second sort",
         {"SSET0001/CMEM0001.FPD"},
         {"set SSET0001\\SSET0001.SID", "display hidden", "member4 absent", "member1 SSET0001\\CMEM0002.FPD",
          "dictionary CDIC0001.FPD"}},
        {"the index file", {"SSET0001/SSET0001.SID"}, {"dictionary CDIC0001.FPD"}},
        {"every member", {"SSET0001/CMEM0001.FPD", "SSET0001/CMEM0002.FPD"}, {"dictionary CDIC0001.FPD"}},
        {"a dictionary",
         {"CDIC0001.FPD"},
         {"set SSET0001\\SSET0001.SID", "display shown", "member4 SSET0001\\CMEM0001.FPD",
          "member1 SSET0001\\CMEM0002.FPD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DicTestFolder folder;
        folder.WriteSet("SET0001", {{4, "MEM0001"}, {1, "MEM0002"}});
        folder.WriteDictionary("DIC0001");
        CMBFFile list(folder.Dic().c_str(), 1);
        // Saves a list that names files which are deleted straight afterwards.
        list.RebuildDictionaryList();
        for (const std::string& name : c.deleted)
            fs::remove(folder.Path(name));

        CMBFFile loaded(folder.Dic().c_str(), 1);
        ASSERT_TRUE(loaded.LoadDictionaryList());
        EXPECT_EQ(DescribeList(loaded), c.after);
        // Zero means that the load already dropped what was missing.
        EXPECT_EQ(loaded.DropMissingEntries(), 0);
        // The load saved what it dropped.
        CMBFFile again(folder.Dic().c_str(), 1);
        ASSERT_TRUE(again.LoadDictionaryList());
        EXPECT_EQ(DescribeList(again), c.after);
    }
}

// Fails the first step of a save, then the second, and so on until a save gets through untouched.
// After each failure the file on disk must still be the old one.
TEST(MBFFileTest, ASaveThatFailsAtAnyStepLeavesTheOldFileWhole)
{
    DicTestFolder folder;
    folder.WriteSet("SET0001", {{4, "MEM0001"}});
    folder.WriteDictionary("DIC0001");
    CMBFFile list(folder.Dic().c_str(), 1);
    list.RebuildDictionaryList();
    const std::vector<BYTE> old = ReadDicFile(ListPath(folder));
    ASSERT_FALSE(old.empty());
    folder.WriteDictionary("DIC0002");
    // Adding a dictionary saves at once, which gives the bytes that a successful save has to
    // produce.
    ASSERT_TRUE(list.AddDictionaryFile(folder.Path("CDIC0002.FPD").c_str()));
    const std::vector<BYTE> changed = ReadDicFile(ListPath(folder));
    // Puts the old bytes back, so the list in memory is now ahead of the file and a successful
    // save can be told from a failed one.
    WriteDicFile(ListPath(folder), old);

    for (DWORD error : {DWORD(ERROR_IO_DEVICE), DWORD(ERROR_DISK_FULL)}) {
        unsigned nth = 1;
        for (;; ++nth) {
            SCOPED_TRACE(testing::Message() << "error " << error << ", step " << nth);
            FileFaultPlan plan;
            plan.nth = nth;
            plan.error = error;
            CFileFaultInjector injector(plan);
            const int result = list.SaveDictionaryList();
            // The save finished before reaching step nth, so there are no more steps to fail and
            // this save has to succeed.
            if (!injector.HasTriggered()) {
                EXPECT_EQ(result, kDicSaved);
                break;
            }
            // A device error is reported as trouble with the medium, a full disk as a plain
            // failure.
            EXPECT_EQ(result, error == ERROR_IO_DEVICE ? kDicSaveMediumError : kDicSaveFailed);
            EXPECT_EQ(ReadDicFile(ListPath(folder)), old);
        }
        EXPECT_GE(nth, 5u); // create, write, flush, close, rename at least
        EXPECT_EQ(ReadDicFile(ListPath(folder)), changed);
        // The second error needs the old file to start from again.
        WriteDicFile(ListPath(folder), old);
    }
    // Only the dictionary list file and the writer's temporary file were ever there.
    size_t files = 0;
    // The walk does not enter the set folder, so the index and member files are not counted and a
    // leftover temporary file would make the sum 4.
    for (const auto& entry : fs::directory_iterator(folder.Dic()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 3u); // two dictionaries and the list
}

} // namespace
