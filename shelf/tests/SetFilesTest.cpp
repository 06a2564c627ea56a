// Dictionary files, set index files and set folders: their readers, the matching of a set's
// member files, and the deletion of a folder tree.
#include "shelf/FPDFile.h"
#include "shelf/SIDFile.h"
#include "shelf/SetDirectory.h"

#include "DicTestFolder.h"

#include "tests/support/ByteWriter.h"

#include "platform/Errors.h"
#include "platform/FileFaults.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Checks how dictionary files, set indexes and set folders are read, and how a folder tree is
// deleted. Throughout, content proved wrong is kept apart from a file that could not be read: the
// first marks the reader as found invalid, the second does not, and only a medium error changes
// the reader's state. CSIDFile supplies a set's entries from its index, and CSetDirectory matches
// them with the member files beside it, filling in presence and names. Deletion accepts only
// direct children of the dictionary folder and removes links without following them.
TEST(FPDFileTest, ReadsTheEntryAfterItsBlocks)
{
    DicTestFolder folder;
    FpdFileSpec described;
    // The entry comes after the blocks, so with two of them the reader must compute its position
    // from the block count.
    described.blockCount = 2;
    described.entry = MemberEntry(4, "SET0001", "MEM0001");
    described.entry.trailing = {9, 8, 7};
    const std::vector<BYTE> bytes = described.Build();
    ASSERT_EQ(ReadU16At(bytes, 96), 4); // the entry's type field
    const std::string path = folder.Path("cmem0001.fpd");
    // The name on disk is in lower case while the expected name is in upper case, so the
    // comparison of the two ignores case.
    WriteDicFile(path, bytes);

    CFPDFile file(path.c_str());
    std::unique_ptr<CDicInfoRecord> entry = file.ReadSetMember();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetType(), kDicTypeMemberSecond);
    // Reading a single file settles neither presence nor string 1; both are filled in when
    // CSetDirectory loads the set.
    EXPECT_FALSE(entry->IsPresent());
    EXPECT_EQ(entry->GetCount(), 0); // a member's value is taken from index files only
    EXPECT_TRUE(entry->GetString1().IsEmpty());
    EXPECT_STREQ(entry->GetTitle(), "収録辞書");
    EXPECT_EQ(entry->GetTrailingBytes(), (std::vector<BYTE>{9, 8, 7}));
    EXPECT_STREQ(file.GetExpectedName(), "CMEM0001.FPD");
    EXPECT_EQ(file.GetState(), kDicReaderOk);
}

TEST(FPDFileTest, TellsAFileFoundInvalidFromOneThatCouldNotBeRead)
{
    DicTestFolder folder;
    const std::string good = folder.WriteDictionary("DIC0001");
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        const char* name;
    };
    FpdFileSpec badMagic;
    badMagic.magic = "DB";
    badMagic.entry = DictionaryEntry("DIC0001");
    // Each spec starts from the one before and repairs its fault, so every file has one thing
    // wrong: this one gets a good magic back, and the cut one below a good version.
    FpdFileSpec badVersion = badMagic;
    badVersion.magic = "BD";
    badVersion.version = 0x0200;
    FpdFileSpec cut = badVersion;
    cut.version = 0x0100;
    cut.truncateTo = 70;
    FpdFileSpec displayEntry;
    displayEntry.entry = DisplayEntry("SET0001");
    FpdFileSpec sound;
    // Valid in itself; it is refused only because it is stored as CDIC0002.FPD while its ID makes
    // CDIC0001.FPD.
    sound.entry = DictionaryEntry("DIC0001");
    const Case invalid[] = {
        {"bad magic", badMagic.Build(), "CDIC0001.FPD"},
        {"bad version", badVersion.Build(), "CDIC0001.FPD"},
        {"a short read", cut.Build(), "CDIC0001.FPD"},
        {"an entry without a file name", displayEntry.Build(), "CDIC0001.FPD"},
        {"a name unlike its ID", sound.Build(), "CDIC0002.FPD"},
    };
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Path(c.name);
        WriteDicFile(path, c.bytes);
        CFPDFile file(path.c_str());
        EXPECT_FALSE(file.ReadSetMember());
        // The reader has seen the content and can call it wrong, but the medium worked, so the
        // state stays at its good value.
        EXPECT_TRUE(file.IsFoundInvalid());
        EXPECT_EQ(file.GetState(), kDicReaderOk);
    }

    // A medium error while reading, and a file that does not open, are no proof of anything.
    struct Fault {
        unsigned op;
        unsigned nth;
        DWORD error;
        int state;
    };
    // A device error or a drive that is not ready is a medium error. A file in use or access
    // denied leaves the state good, yet in none of the four cases is the file called invalid.
    const Fault faults[] = {
        {FILE_FAULT_READ, 2, ERROR_IO_DEVICE, kDicReaderMediumError},
        {FILE_FAULT_OPEN, 1, ERROR_NOT_READY, kDicReaderMediumError},
        {FILE_FAULT_OPEN, 1, ERROR_SHARING_VIOLATION, kDicReaderOk},
        {FILE_FAULT_OPEN, 1, ERROR_ACCESS_DENIED, kDicReaderOk},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.error);
        FileFaultPlan plan;
        plan.ops = fault.op;
        plan.nth = fault.nth;
        plan.error = fault.error;
        // Lives for one pass of the loop and comes before the reader, so the fault covers
        // everything the reader does and is gone before the next case.
        CFileFaultInjector injector(plan);
        CFPDFile file(good.c_str());
        EXPECT_FALSE(file.ReadSetMember());
        EXPECT_FALSE(file.IsFoundInvalid());
        EXPECT_EQ(file.GetState(), fault.state);
    }
}

TEST(SIDFileTest, ReadsTheSetAndNamesItByItsFolderUpperCasingOnlyTheExtension)
{
    TestFolder root;
    // A data root with a dot in its name, and an index file in lower case.
    const std::string folder = root.File("my.data/sset0001");
    fs::create_directories(folder);
    // The last argument adds a display entry in front of the two members, which makes three
    // entries.
    SidFileSpec described = DicTestFolder::IndexOf("SET0001", {{1, "MEM0001"}, {4, "MEM0002"}}, true);
    described.setEntry.trailing = {1, 2, 3};
    // Entry 0 is the display entry, so this is the first member, MEM0001.
    described.entries[1].count = 42;
    WriteDicFile(folder + "/sset0001.sid", described.Build());

    CSIDFile index((folder + "/sset0001.sid").c_str());
    ASSERT_TRUE(index.ReadSetIndex());
    const CDicInfoRecord* set = index.GetSetEntry();
    EXPECT_EQ(set->GetType(), kDicTypeSet);
    EXPECT_EQ(set->GetCount(), 3);
    // The name is built from the folder and file names as spelled on disk, with only the extension
    // put in upper case. The dot in my.data must not be taken for the start of that extension. The
    // result has 21 characters, the figure used in the record size below.
    EXPECT_STREQ(set->GetString1(), "sset0001\\sset0001.SID");
    EXPECT_EQ(set->GetTrailingBytes(), (std::vector<BYTE>{1, 2, 3}));
    // List form: 48 bytes of header and ID, string 1, the trailing bytes.
    EXPECT_EQ(set->GetRecordSize(), 48u + 2 + 21 + 3);
    ASSERT_EQ(index.GetCount(), 3);
    EXPECT_EQ(index.GetEntry(0)->GetType(), kDicTypeDisplay);
    EXPECT_STREQ(index.GetEntry(0)->GetString1(), "sset0001\\sset0001.SID");
    EXPECT_STREQ(index.GetEntry(0)->GetTitle(), "辞書セット");
    // A member has no file name yet: the index only lists it, and no folder has been searched for
    // its file.
    EXPECT_TRUE(index.GetEntry(1)->GetString1().IsEmpty());
    EXPECT_EQ(index.GetEntry(1)->GetCount(), 42);
    EXPECT_FALSE(index.GetEntry(2)->IsPresent());
    // An index equal to the count gives null, so a caller can run past the end without reading
    // outside the list.
    EXPECT_EQ(index.GetEntry(3), nullptr);
}

TEST(SIDFileTest, RefusesAnIndexNamedUnlikeItsSetOrHoldingOtherEntries)
{
    DicTestFolder folder;
    fs::create_directory(folder.Path("SSET0001"));
    const std::string path = folder.Path("SSET0001/SSET0001.SID");
    // Well formed, but it describes SET0002 while folder and file are named for SET0001.
    SidFileSpec otherSet = DicTestFolder::IndexOf("SET0002", {{1, "MEM0001"}}, false);
    SidFileSpec dictionaryInside = DicTestFolder::IndexOf("SET0001", {{1, "MEM0001"}}, false);
    // A set may hold a display entry and members; a plain dictionary entry makes the whole index
    // invalid.
    dictionaryInside.entries[0] = DictionaryEntry("DIC0001");
    SidFileSpec tooFew = DicTestFolder::IndexOf("SET0001", {{1, "MEM0001"}}, false);
    // The set entry announces 2 entries while the index holds 1.
    tooFew.setEntry.count = 2;
    SidFileSpec notASet = tooFew;
    notASet.setEntry.type = 4;
    for (const SidFileSpec* described : {&otherSet, &dictionaryInside, &tooFew, &notASet}) {
        WriteDicFile(path, described->Build());
        CSIDFile index(path.c_str());
        EXPECT_FALSE(index.ReadSetIndex());
        EXPECT_TRUE(index.IsFoundInvalid());
        // Nothing of a refused index is handed out, not even the set entry.
        EXPECT_EQ(index.GetSetEntry(), nullptr);
    }
}

TEST(SetDirectoryTest, LoadsASetAndMatchesItsMemberFiles)
{
    DicTestFolder folder;
    // The false marks a member that is listed in the index but gets no file. With the display
    // entry in front, MEM0001 to MEM0003 are entries 1 to 3.
    const std::string set = folder.WriteSet("SET0001", {{1, "MEM0001"}, {4, "MEM0002", false}, {1, "MEM0003"}}, true);
    // A member file in lower case is matched and named with an upper-case extension.
    fs::rename(set + "/CMEM0003.FPD", set + "/cmem0003.fpd");

    CSetDirectory directory(folder.Dic().c_str(), set.c_str());
    // Before a load the count is -1, which tells "not loaded" from an empty list; a failed load
    // leaves it there too.
    EXPECT_EQ(directory.GetEntryCount(), -1);
    ASSERT_TRUE(directory.LoadDictionarySet());
    ASSERT_EQ(directory.GetEntryCount(), 4);
    EXPECT_STREQ(directory.GetSetEntry()->GetString1(), "SSET0001\\SSET0001.SID");
    const CDicInfoRecord* display = directory.GetEntry(0);
    EXPECT_FALSE(display->IsPresent()); // no member of the second sort is there
    EXPECT_TRUE(directory.GetEntry(1)->IsPresent());
    EXPECT_STREQ(directory.GetEntry(1)->GetString1(), "SSET0001\\CMEM0001.FPD");
    EXPECT_FALSE(directory.GetEntry(2)->IsPresent());
    EXPECT_TRUE(directory.GetEntry(2)->GetString1().IsEmpty());
    // The stem keeps the lower case found on disk and only the extension is raised. A lookup by
    // this string must therefore not assume the index's spelling.
    EXPECT_STREQ(directory.GetEntry(3)->GetString1(), "SSET0001\\cmem0003.FPD");
    // Its list size counts the name.
    EXPECT_EQ(directory.GetEntry(1)->GetRecordSize(), ListFormBytes(MemberEntry(1, "SET0001", "MEM0001")).size());

    // Adds the missing member of type 4. The display entry depends on such a member, so it must
    // turn present at the next load.
    folder.WriteMemberFile("SET0001", {4, "MEM0002"});
    // A second load on the same object looks at the folder afresh instead of keeping the earlier
    // matches.
    ASSERT_TRUE(directory.LoadDictionarySet());
    EXPECT_TRUE(directory.GetEntry(0)->IsPresent());
}

TEST(SetDirectoryTest, DoesNotLoadFoldersThatAreNoSetOfTheirName)
{
    DicTestFolder folder;
    struct Case {
        const char* what;
        std::string folder;
        bool invalid;
    };
    // The index names another set than the folder.
    const std::string other = folder.Path("SSET0002");
    fs::create_directory(other);
    WriteDicFile(other + "/SSET0001.SID", DicTestFolder::IndexOf("SET0001", {{1, "MEM0001"}}, true).Build());
    folder.WriteMemberFile("SET0002", {1, "MEM0001"});
    // No member file matches the index.
    const std::string unmatched = folder.WriteSet("SET0003", {{1, "MEM0001", false}});
    // A readable member file of the right set, but MEM0009 is not in the index, so nothing matches
    // and the folder counts as invalid.
    folder.WriteMemberFile("SET0003", {1, "MEM0009"});
    // No index file at all.
    const std::string empty = folder.Path("SSET0004");
    fs::create_directory(empty);
    // A folder whose name differs from the set's in case only.
    const std::string lower = folder.WriteSet("SET0005", {{1, "MEM0001"}});
    // Index and member are left as they were, so the case of the folder's first letter alone
    // causes the refusal. File names are matched without regard to case, the folder name is not.
    fs::rename(lower, folder.Path("sSET0005"));
    const Case cases[] = {
        {"index of another set", other, true},
        {"no matching member", unmatched, true},
        {"no index file", empty, true},
        {"folder name in another case", folder.Path("sSET0005"), true},
        {"missing folder", folder.Path("SSET0006"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSetDirectory directory(folder.Dic().c_str(), c.folder.c_str());
        EXPECT_FALSE(directory.LoadDictionarySet());
        // The first four folders were looked at and found wrong. A missing folder proves nothing,
        // so it fails to load without being marked invalid.
        EXPECT_EQ(directory.IsFoundInvalid(), c.invalid);
        EXPECT_EQ(directory.GetEntryCount(), -1);
        EXPECT_EQ(directory.GetSetEntry(), nullptr);
    }
}

TEST(SetDirectoryTest, DeletesAMemberFileNamedUnlikeItsIdButKeepsOneThatCouldNotBeRead)
{
    DicTestFolder folder;
    const std::string set = folder.WriteSet("SET0001", {{4, "MEM0001"}, {1, "MEM0002"}});
    // A member file renamed: its ID no longer makes its name.
    fs::rename(set + "/CMEM0002.FPD", set + "/CMEM0009.FPD");
    {
        CSetDirectory directory(folder.Dic().c_str(), set.c_str());
        // One matching member is enough for the set to load; the misnamed file is deleted during
        // the load.
        ASSERT_TRUE(directory.LoadDictionarySet());
        EXPECT_FALSE(EntryExists(set + "/CMEM0009.FPD"));
        // Entry 2 is MEM0002, after the display entry and MEM0001. With its file gone it stays
        // listed but not present.
        EXPECT_FALSE(directory.GetEntry(2)->IsPresent());
    }
    // The only member's file cannot be read: the set does not load, the file stays, and the
    // folder is not found invalid.
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_READ;
    // Names one file, so the set's index can still be read and only the member fails.
    plan.folder = set + "/CMEM0001.FPD";
    plan.nth = 1;
    plan.error = ERROR_IO_DEVICE;
    plan.sticky = true;
    CFileFaultInjector injector(plan);
    CSetDirectory directory(folder.Dic().c_str(), set.c_str());
    EXPECT_FALSE(directory.LoadDictionarySet());
    // Compare the folder without a matching member, which is found invalid: here the member might
    // match, so the folder must not be condemned.
    EXPECT_FALSE(directory.IsFoundInvalid());
    EXPECT_EQ(directory.GetState(), kDicReaderMediumError);
    EXPECT_TRUE(EntryExists(set + "/CMEM0001.FPD"));
}

TEST(DeleteFolderTreeTest, DeletesNestedFoldersWithReadOnlyFiles)
{
    DicTestFolder folder;
    const std::string set = folder.WriteSet("SET0001", {{4, "MEM0001"}});
    fs::create_directories(set + "/inner/deeper");
    WriteDicFile(set + "/inner/deeper/file", {1});
    // Leaves the owner only the right to read. Windows refuses to delete a read-only file, so the
    // deletion has to lift that first, in nested folders as well as at the top.
    fs::permissions(set + "/inner/deeper/file", fs::perms::owner_read);
    fs::permissions(set + "/CMEM0001.FPD", fs::perms::owner_read);

    int state = kDicReaderOk;
    EXPECT_TRUE(DeleteFolderTree(folder.Dic().c_str(), set.c_str(), &state));
    EXPECT_FALSE(EntryExists(set));
    EXPECT_EQ(state, kDicReaderOk);
    // An empty folder goes too.
    fs::create_directory(folder.Path("SEMPTY00"));
    // A trailing slash still names a direct child, and the state argument may be left out.
    EXPECT_TRUE(DeleteFolderTree(folder.Dic().c_str(), folder.Path("SEMPTY00/").c_str()));
    EXPECT_FALSE(EntryExists(folder.Path("SEMPTY00")));
}

TEST(DeleteFolderTreeTest, RemovesALinkToAFolderOutsideWithoutFollowingIt)
{
    DicTestFolder folder;
    // Lies beside the dictionary folder, not in it, so nothing there may change.
    const std::string outside = folder.Root().File("outside");
    fs::create_directory(outside);
    WriteDicFile(outside + "/keep", {1});
    // Being read-only, the file also reveals whether the deletion changed permissions through a
    // link.
    fs::permissions(outside + "/keep", fs::perms::owner_read);
    const std::string set = folder.WriteSet("SET0001", {{4, "MEM0001"}});
    // One link to a folder and one to a file, since a tree walk could follow the first and a
    // permission change could reach through the second.
    fs::create_directory_symlink(outside, set + "/link");
    fs::create_symlink(outside + "/keep", set + "/fileLink");

    EXPECT_TRUE(DeleteFolderTree(folder.Dic().c_str(), set.c_str()));
    EXPECT_FALSE(EntryExists(set));
    EXPECT_TRUE(EntryExists(outside + "/keep"));
    // The owner still has no write permission, so lifting the read-only state stopped at the link.
    EXPECT_EQ(fs::status(outside + "/keep").permissions() & fs::perms::owner_write, fs::perms::none);

    // A set folder that is itself a link: the link goes, the folder it names stays.
    fs::create_directory_symlink(outside, folder.Path("SLINK000"));
    EXPECT_TRUE(DeleteFolderTree(folder.Dic().c_str(), folder.Path("SLINK000").c_str()));
    EXPECT_FALSE(EntryExists(folder.Path("SLINK000")));
    EXPECT_TRUE(EntryExists(outside + "/keep"));
}

TEST(DeleteFolderTreeTest, TouchesNothingButADirectChildOfTheDicFolder)
{
    DicTestFolder folder;
    const std::string set = folder.WriteSet("SET0001", {{4, "MEM0001"}});
    // Ends with a separator, which the paths put together below rely on.
    const std::string dic = folder.Dic();
    const std::string refused[] = {
        dic, // the DIC folder itself
        dic + "SSET0001/..", // the same by a detour
        folder.Root().Path(), // above it
        set + "/inner", // deeper down
        dic + "../DIC", // the DIC folder by its parent
    };
    // Created so that this path is refused for its depth and not because it is missing.
    fs::create_directory(set + "/inner");
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        // The path has to be judged after its detours are resolved: SSET0001/.. begins like a
        // child but names the dictionary folder itself.
        EXPECT_FALSE(DeleteFolderTree(dic.c_str(), path.c_str()));
    }
    EXPECT_TRUE(EntryExists(set + "/inner"));
    EXPECT_TRUE(EntryExists(set + "/CMEM0001.FPD"));
}

TEST(DeleteFolderTreeTest, AMediumErrorFailsAndAnotherCauseEndsEarlyWithTheFolderLeft)
{
    DicTestFolder folder;
    const std::string set = folder.WriteSet("SET0001", {{4, "MEM0001"}, {1, "MEM0002"}});
    {
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_DELETE;
        plan.nth = 1;
        plan.error = ERROR_NOT_READY;
        // Tied to this block, so the next plan starts counting deletions without this one still
        // active.
        CFileFaultInjector injector(plan);
        CSetDirectory directory(folder.Dic().c_str(), set.c_str());
        // A drive that is not ready makes the deletion fail and leaves a medium error in the
        // state.
        EXPECT_FALSE(directory.DeleteFolderTree());
        EXPECT_EQ(directory.GetState(), kDicReaderMediumError);
    }
    {
        // A file in use by another program.
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_DELETE;
        plan.nth = 1;
        plan.error = ERROR_SHARING_VIOLATION;
        CFileFaultInjector injector(plan);
        int state = kDicReaderOk;
        // A file in use ends the deletion early but still returns true with a good state. True
        // therefore does not mean that the folder is gone; a caller that needs to know must look.
        EXPECT_TRUE(DeleteFolderTree(folder.Dic().c_str(), set.c_str(), &state));
        EXPECT_EQ(state, kDicReaderOk);
    }
    // After two attempts stopped at their first deletion, the index file is still in place.
    EXPECT_TRUE(EntryExists(set + "/SSET0001.SID"));
}

} // namespace
