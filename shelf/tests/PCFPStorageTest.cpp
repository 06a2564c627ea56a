// The PC card storage: its layout, the stamp that tells a changed or removed card, the write test
// of a write-protected card, and records in the card's own form.
#include "shelf/PCFPStorage.h"

#include "shelf/PCHDDStorage.h"
#include "shelf/tests/support/ShelfTestSupport.h"

#include "platform/Drive.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFaults.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Drives CPCFPStorage over two real folders of one test folder, a card root and a PC root, and
// checks both the results and the files left behind. The usual path is to construct the storage,
// put a book in its folder, call LoadBookTable and then make the call under test. IsAvailable
// answers against the state of the last load or save, so it is asked after the disk has changed.
// Tables come back as linked record lists that the caller must free, which the unique_ptr type
// does through FreeRecordList.
struct ChainDeleter {
    // The head owns every record behind it through next. unique_ptr skips this call for a null
    // head, which is what an empty shelf gives.
    void operator()(tag_MgrContentsTbl* r) const { FreeRecordList(r); }
};
using Chain = std::unique_ptr<tag_MgrContentsTbl, ChainDeleter>;

class PCFPStorageTest : public testing::Test {
protected:
    // Makes just the two roots. The folder trees below them are the storage's work, as the first
    // test checks for the card.
    PCFPStorageTest()
    {
        fs::create_directories(m_root.File("card"));
        fs::create_directories(m_root.File("pc"));
    }
    // Gives the real path on disk, not the "a:/" form that the records hold.
    std::string Card(const std::string& path) const { return m_root.File("card/" + path); }

    TestFolder m_root;
};

} // namespace

TEST_F(PCFPStorageTest, EmptyCardLoadsAsAnEmptyWritableShelf)
{
    CPCFPStorage card(m_root.File("card").c_str(), m_root.File("pc").c_str());
    for (const char* folder : {"FPTARN/QUILLO/BOOKLIST", "EBOOK/KOVA/BOOK", "EBOOK/KOVA/DIC",
                               "FPTARN/QUILLO/READER/BOOK/KVF", "FPTARN/QUILLO/READER/BOOK/KVX"})
        EXPECT_TRUE(fs::is_directory(Card(folder))) << folder;
    // Null means no books here, not a failure: the load still leaves a table file, of zero length.
    EXPECT_EQ(nullptr, Chain(card.LoadBookTable()));
    EXPECT_EQ(0u, fs::file_size(Card("FPTARN/QUILLO/BOOKLIST/MgrTbl.dat")));
    EXPECT_EQ(STORAGE_OK, card.GetWriteState());
    EXPECT_TRUE(card.IsAvailable());
    // Starts at 7 so that the 0 expected below must have been written by the call.
    DWORD time = 7;
    card.LoadSearchHistory(nullptr, nullptr, nullptr, &time);
    EXPECT_EQ(0u, time);
}

TEST_F(PCFPStorageTest, TableRewrittenElsewhereOrACardRemovedMakesItUnavailable)
{
    CPCFPStorage card(m_root.File("card").c_str(), m_root.File("pc").c_str());
    // Written after the storage is constructed, because the constructor makes the BOOK folder.
    WriteTestBook(Card("EBOOK/KOVA/BOOK/CARD0001.kvf"), "CARD0001");
    Chain table(card.LoadBookTable());
    ASSERT_NE(nullptr, table);
    EXPECT_STREQ("a:/EBOOK/KOVA/BOOK/CARD0001.kvf", table->path);
    EXPECT_TRUE(table->flags & CONTENTS_ON_CARD);
    table->expiry = 0x12345678;
    // The storage's own save keeps the card available, and the expiry as held.
    ASSERT_EQ(STORAGE_OK, card.SaveBookTable(table.get()));
    EXPECT_TRUE(card.IsAvailable());
    // The temporary list lives to the end of the whole expression, so expiry is read before the
    // record is freed.
    EXPECT_EQ(0x12345678u, Chain(card.LoadBookTable())->expiry);
    // Another program rewrites the table in place, keeping its time stamp to the second.
    const std::string tablePath = Card("FPTARN/QUILLO/BOOKLIST/MgrTbl.dat");
    // Saved here and put back after the write, so the time cannot give the change away; the table
    // is one byte longer.
    const auto stamp = fs::last_write_time(tablePath);
    std::vector<BYTE> bytes = ReadBytes(tablePath);
    bytes.push_back(0);
    WriteBytes(tablePath, bytes);
    fs::last_write_time(tablePath, stamp);
    EXPECT_FALSE(card.IsAvailable());
    // The card itself gone.
    Chain(card.LoadBookTable());
    // The load took the table as it now stands, extra byte included, as the new reference.
    EXPECT_TRUE(card.IsAvailable());
    fs::remove_all(m_root.File("card"));
    EXPECT_FALSE(card.IsAvailable());
}

TEST_F(PCFPStorageTest, CardPulledOutMidCopy)
{
    CPCHDDStorage pc(m_root.File("pc").c_str());
    CPCFPStorage card(m_root.File("card").c_str(), m_root.File("pc").c_str());
    Chain(card.LoadBookTable());
    WriteTestBook(std::string(pc.GetBookFolder().GetString()) + "MOVE0001.kvf", "MOVE0001", 60000);
    Chain table(pc.RebuildIndex());
    const std::vector<BYTE> pcTable = ReadBytes(m_root.File("pc/DATA/BOOKLIST/MgrTbl.dat"));
    // The clone is a list of its own with the path in the card's form; the PC's record stays as it
    // was.
    Chain clone(card.CloneRecord(table.get()));
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ("a:/EBOOK/KOVA/BOOK/MOVE0001.kvf", clone->path);
    EXPECT_TRUE(clone->flags & CONTENTS_ON_CARD);
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_WRITE;
    plan.nth = 1;
    plan.error = ERROR_NOT_READY;
    plan.sticky = true;
    // Limits the plan to the card, so file work on the PC side does not use up the count in nth.
    plan.folder = m_root.File("card");
    plan.action = [&](FileFaultOp, const char*) { fs::remove_all(m_root.File("card")); };
    CFileFaultInjector injector(plan);
    int go = 1;
    EXPECT_EQ(STORAGE_MEDIUM_MISSING, card.ImportBook(&go, &pc, clone.get(), 0));
    EXPECT_FALSE(card.IsAvailable());
    EXPECT_TRUE(fs::exists(std::string(pc.GetBookFolder().GetString()) + "MOVE0001.kvf"));
    EXPECT_EQ(pcTable, ReadBytes(m_root.File("pc/DATA/BOOKLIST/MgrTbl.dat")));
}

TEST_F(PCFPStorageTest, WriteProtectedCardKeepsItsMemosOnThePC)
{
    const std::string pcRoot = m_root.File("pc");
    // The first callback prepares the card while it can be written, the second runs on the
    // read-only volume and reports by number: 1 no table, 2 wrong write state, 3 wrong memo path,
    // 4 not available, 0 passed.
    const int result = RunOnReadOnlyVolume(
        m_root.File("card"),
        [&](const std::string& root) {
            CPCFPStorage card(root.c_str(), pcRoot.c_str());
            WriteTestBook(root + "/EBOOK/KOVA/BOOK/LOCKED01.kvf", "LOCKED01");
            // The load leaves the table file on the card before it turns read-only.
            FreeRecordList(card.LoadBookTable());
        },
        [&](const std::string& root) {
            CPCFPStorage card(root.c_str(), pcRoot.c_str());
            Chain table(card.LoadBookTable());
            if (!table)
                return 1;
            if (card.GetWriteState() != STORAGE_CARD_READ_ONLY)
                return 2;
            if (std::string(card.GetAnnotationPath(table.get()).GetString()) !=
                fs::path(pcRoot).string() + "/DATA/READER/FP-R/KVF/LOCKED01.ant")
                return 3;
            return card.IsAvailable() ? 0 : 4;
        });
    if (result == kNoReadOnlyVolume)
        GTEST_SKIP() << "no read-only volume can be mounted here";
    EXPECT_EQ(0, result);
}

TEST_F(PCFPStorageTest, CardGivenAsADriveLetterWorksInItsVolume)
{
    const char letter = AddFolderVolume(m_root.File("card"), "CARD");
    ASSERT_NE('\0', letter);
    // Takes the volume away even when an ASSERT leaves the test early.
    struct VolumeScope {
        std::string folder;
        ~VolumeScope() { RemoveFolderVolume(folder); }
    } scope{m_root.File("card")};
    const std::string drive = std::string(1, letter) + ":";
    // With the letter D these are "D:", "D:/" and "D:\", and each must give the book folder
    // "D:/EBOOK/KOVA/BOOK/".
    for (const std::string& root : {drive, drive + "/", drive + "\\"}) {
        SCOPED_TRACE(root);
        CPCFPStorage card(root.c_str(), m_root.File("pc").c_str());
        EXPECT_TRUE(fs::is_directory(Card("EBOOK/KOVA/BOOK")));
        EXPECT_TRUE(fs::is_directory(Card("FPTARN/QUILLO/READER/BOOK/KVF")));
        EXPECT_STREQ((drive + "/EBOOK/KOVA/BOOK/").c_str(), card.GetBookFolder().GetString());
    }
    CPCHDDStorage pc(m_root.File("pc").c_str());
    WriteTestBook(std::string(pc.GetBookFolder().GetString()) + "MOVE0001.kvf", "MOVE0001", 60000);
    WriteBytes(m_root.File("pc/DATA/READER/BOOK/KVF/MOVE0001.ant"), std::vector<BYTE>(100, 3));
    Chain pcTable(pc.RebuildIndex());
    ASSERT_NE(nullptr, pcTable);
    WriteTestBook(Card("EBOOK/KOVA/BOOK/CARD0001.kvf"), "CARD0001");

    CPCFPStorage card(drive.c_str(), m_root.File("pc").c_str());
    Chain table(card.LoadBookTable());
    ASSERT_NE(nullptr, table);
    EXPECT_STREQ("a:/EBOOK/KOVA/BOOK/CARD0001.kvf", table->path);
    EXPECT_EQ(STORAGE_OK, card.GetWriteState());
    EXPECT_TRUE(card.IsAvailable());
    EXPECT_TRUE(card.VerifyEntry(table.get()));
    EXPECT_STREQ((drive + "/EBOOK/KOVA/BOOK/CARD0001.kvf").c_str(), card.GetBookPath(table.get()).GetString());
    // A book and its memo file copied onto the card land in the card's folder.
    Chain clone(card.CloneRecord(pcTable.get()));
    ASSERT_NE(nullptr, clone);
    int go = 1;
    ASSERT_EQ(STORAGE_OK, card.ImportBook(&go, &pc, clone.get(), 0));
    EXPECT_TRUE(fs::exists(Card("EBOOK/KOVA/BOOK/MOVE0001.kvf")));
    EXPECT_EQ(std::vector<BYTE>(100, 3), ReadBytes(Card("FPTARN/QUILLO/READER/BOOK/KVF/MOVE0001.ant")));
    // The clone takes over the loaded record and table lets go of it, so one owner frees the list
    // of two.
    clone->next = table.release();
    ASSERT_EQ(STORAGE_OK, card.SaveBookTable(clone.get()));
    EXPECT_TRUE(card.IsAvailable());
    Chain reloaded(card.LoadBookTable());
    EXPECT_EQ(2, [&] {
        int count = 0;
        for (const tag_MgrContentsTbl* r = reloaded.get(); r; r = r->next)
            ++count;
        return count;
    }());
    EXPECT_EQ(STORAGE_OK, card.DeleteBook(clone.get()));
    EXPECT_FALSE(fs::exists(Card("EBOOK/KOVA/BOOK/MOVE0001.kvf")));
    EXPECT_FALSE(fs::exists(Card("FPTARN/QUILLO/READER/BOOK/KVF/MOVE0001.ant")));
    // The volume unmounted mid-copy: a missing medium, and the letter names nothing any more.
    {
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_WRITE;
        plan.nth = 1;
        plan.error = ERROR_NOT_READY;
        plan.sticky = true;
        plan.folder = m_root.File("card");
        plan.action = [&](FileFaultOp, const char*) { RemoveFolderVolume(m_root.File("card")); };
        CFileFaultInjector injector(plan);
        // go is still 1 and the clone outlives its deleted files, so the same import can be run
        // again.
        EXPECT_EQ(STORAGE_MEDIUM_MISSING, card.ImportBook(&go, &pc, clone.get(), 0));
    }
    EXPECT_FALSE(card.IsAvailable());
    // The folder outlives its volume, so it can show that no part of MOVE0001 stayed behind.
    EXPECT_EQ(std::vector<std::string>{"CARD0001.kvf"}, FolderEntries(Card("EBOOK/KOVA/BOOK")));
    CPCFPStorage gone(drive.c_str(), m_root.File("pc").c_str());
    EXPECT_EQ(nullptr, Chain(gone.LoadBookTable()));
    EXPECT_FALSE(fs::exists(drive));
    // A root such as "D:" with no volume must not turn into a folder of that name below the PC
    // root.
    EXPECT_FALSE(fs::exists(m_root.File("pc/" + drive)));
}
