// The PC disk storage's copy, delete and import: free space, cancel, a fault at every step of a
// copy over an existing file, a card pulled out, side files and their rollback.
#include "shelf/PCHDDStorage.h"

#include "DicTestFolder.h"
#include "shelf/tests/support/ShelfTestSupport.h"

#include "bookfile/AnnotationFile.h"
#include "bookfile/KVFFile.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFaults.h"
#include "scrapbook/tests/ScrapTestSupport.h"
#include "tests/support/DictionaryBuilder.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Runs CPCHDDStorage over real folders, with a second storage of the same class standing for the
// card, so that books can be imported from one to the other. The usual path is to write a book
// into the source folder, call RebuildIndex for its record, turn that into a record of the target
// with CloneRecord and pass it to ImportBook. Failures come from a CFileFaultInjector, which works
// while it is in scope, and from a free space query that is shared by the whole class. Checks
// cover the result code and the folder listings and bytes, which show leftovers and lost old
// files.
struct ChainDeleter {
    // Frees the whole list from its head. A null head never gets here, as unique_ptr does not call
    // its deleter for null.
    void operator()(tag_MgrContentsTbl* r) const { FreeRecordList(r); }
};
using Chain = std::unique_ptr<tag_MgrContentsTbl, ChainDeleter>;

// Read at each call of FixedFreeSpace, so a test can change the answer without installing the
// query again.
ULONGLONG g_freeBytes = 0;
DWORD g_clusterBytes = 0;
BOOL FixedFreeSpace(const char*, ULONGLONG* freeBytes, DWORD* clusterBytes)
{
    *freeBytes = g_freeBytes;
    *clusterBytes = g_clusterBytes;
    return TRUE;
}
// Reports that the space could not be learned and leaves both outputs untouched.
BOOL NoFreeSpace(const char*, ULONGLONG*, DWORD*) { return FALSE; }

// The query is static and so shared by every storage; without the reset it would leak into later
// tests. The end of a scope sets null, not the query that was there before, so after an inner
// scope an outer one no longer applies.
class FreeSpaceScope {
public:
    explicit FreeSpaceScope(CPCHDDStorage::FreeSpaceQuery query) { CPCHDDStorage::SetFreeSpaceQuery(query); }
    ~FreeSpaceScope() { CPCHDDStorage::SetFreeSpaceQuery(nullptr); }
};

// Byte i is i * 31 + seed, cut to 8 bits. Seed 7 gives 7, 38, 69 and so on; at i = 8 it is 255 and
// at i = 9 it wraps from 286 to 30. Two different seeds differ at every position, so old and new
// contents cannot be mistaken for each other.
std::vector<BYTE> Pattern(size_t size, BYTE seed)
{
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i * 31 + seed);
    return bytes;
}

class PCHDDFiles : public testing::Test {
protected:
    // Made has to run inside the initialisers, because each root must exist before its storage is
    // constructed on it.
    PCHDDFiles() : m_storage(Made("pc").c_str()), m_card(Made("card").c_str()) {}

    // A data root folder of the test folder, made before its storage.
    std::string Made(const std::string& name)
    {
        fs::create_directories(m_root.File(name));
        return m_root.File(name);
    }

    // The folder string ends in a slash, so the name is simply appended.
    std::string Book(CPCHDDStorage& storage, const std::string& name)
    {
        return std::string(storage.GetBookFolder().GetString()) + name;
    }
    // A book on the card storage's shelf and its record, cloned for the PC disk.
    Chain CardBook(const std::string& id, bool withMemo)
    {
        WriteTestBook(Book(m_card, id + ".kvf"), id);
        // The head of the rebuilt list is taken for the new book. When other books are already on
        // the card, the caller relies on the new one coming first.
        Chain table(m_card.RebuildIndex());
        if (withMemo)
            WriteBytes(m_card.GetAnnotationPath(table.get()).GetString(), Pattern(300, 7));
        // The clone is separate from the table, which is freed on return.
        return Chain(m_storage.CloneRecord(table.get()));
    }

    // Must stay declared above the storages: their initialisers call Made, which uses it. It is
    // also destroyed after them.
    TestFolder m_root;
    CPCHDDStorage m_storage;
    CPCHDDStorage m_card;
};

} // namespace

TEST_F(PCHDDFiles, FreeSpaceWantsTheSizeAnd8192BytesAndOneCluster)
{
    // For 1000 bytes, 9192 free is the least that passes and 9191 fails. The 8192 spare bytes and
    // the cluster are not added together: 9192 is still enough with a cluster of 8192, but not
    // with one of 16384. A cluster of 0 puts no further demand.
    const struct {
        ULONGLONG freeBytes;
        DWORD cluster;
        int result;
    } cases[] = {
        {1000 + 8191, 4096, 0}, {1000 + 8192, 4096, 1}, {1000 + 8192, 8192, 1}, {1000 + 8192, 16384, 0}, {999, 0, 0},
        {1000 + 8192, 0, 1},
    };
    FreeSpaceScope scope(FixedFreeSpace);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freeBytes << " free, cluster " << c.cluster);
        g_freeBytes = c.freeBytes;
        g_clusterBytes = c.cluster;
        EXPECT_EQ(c.result, CPCHDDStorage::CheckFreeSpace(m_root.Path().c_str(), 1000));
    }
    // A copy that does not fit is refused with 1 before anything is written.
    const std::string source = m_root.File("source.kvf");
    WriteBytes(source, Pattern(1000, 1));
    // One byte short of 9192; the small cluster leaves that shortfall as the reason for the
    // refusal.
    g_freeBytes = 1000 + 8191;
    g_clusterBytes = 512;
    int go = 1;
    EXPECT_EQ(STORAGE_NO_SPACE, m_storage.CopyFileWithProgress(&go, Book(m_storage, "A.kvf").c_str(), source.c_str()));
    EXPECT_TRUE(FolderEntries(m_storage.GetBookFolder().GetString()).empty());
    // Replaces the fixed query. An unknown amount of space gives -1, and the copy then ends as
    // STORAGE_FAILED, not as STORAGE_NO_SPACE.
    FreeSpaceScope none(NoFreeSpace);
    EXPECT_EQ(-1, CPCHDDStorage::CheckFreeSpace(m_root.Path().c_str(), 1));
    EXPECT_EQ(STORAGE_FAILED, m_storage.CopyFileWithProgress(&go, Book(m_storage, "A.kvf").c_str(), source.c_str()));
}

TEST_F(PCHDDFiles, CancelAtAnyChunkLeavesNoDestinationAndProgressZero)
{
    const std::string source = m_root.File("source.kvf");
    // Large enough to need at least three writes; otherwise the round that cancels at the third
    // would complete its copy.
    WriteBytes(source, Pattern(3 * 1024 * 1024 + 17, 2));
    const std::string destination = Book(m_storage, "A.kvf");
    for (unsigned cancelAt : {0u, 1u, 3u}) {
        SCOPED_TRACE(cancelAt);
        // At cancelAt 0 the flag is already clear when the copy is called. In the other rounds it
        // starts at 1 and the plan's action clears it during that write.
        int go = cancelAt == 0 ? 0 : 1;
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_WRITE;
        plan.nth = cancelAt;
        plan.action = [&](FileFaultOp, const char*) { go = 0; };
        CFileFaultInjector injector(plan);
        EXPECT_EQ(STORAGE_CANCELLED, m_storage.CopyFileWithProgress(&go, destination.c_str(), source.c_str()));
        EXPECT_TRUE(FolderEntries(m_storage.GetBookFolder().GetString()).empty());
        // Starts at 1 so that the 0 must come from the storage.
        float progress = 1;
        m_storage.GetProgress(&progress);
        EXPECT_EQ(0.0f, progress);
    }
    // The same storage has to copy normally after three cancelled runs.
    int go = 1;
    ASSERT_EQ(STORAGE_OK, m_storage.CopyFileWithProgress(&go, destination.c_str(), source.c_str()));
    EXPECT_EQ(ReadBytes(source), ReadBytes(destination));
}

TEST_F(PCHDDFiles, FaultAtEveryStepOfACopyOverAnExistingFileLeavesIt)
{
    const std::string source = m_root.File("source.kvf");
    WriteBytes(source, Pattern(2 * 1024 * 1024 + 5, 3));
    const std::string destination = Book(m_storage, "A.kvf");
    WriteBytes(destination, Pattern(1000, 9));
    // The helper runs the lambda under its faults and needs to know whether the copy really
    // succeeded. A copy that reports STORAGE_OK but leaves wrong bytes therefore counts as not
    // copied.
    ExpectFaultsLeaveOldFile(destination, [&] {
        // Made anew for each run, so no run starts with a flag changed by an earlier one.
        int go = 1;
        const bool copied = m_storage.CopyFileWithProgress(&go, destination.c_str(), source.c_str()) == STORAGE_OK;
        return copied && ReadBytes(destination) == ReadBytes(source);
    });
}

TEST_F(PCHDDFiles, CardPulledOutMidCopyIsAMissingMedium)
{
    const std::string source = Book(m_storage, "BIG00001.kvf");
    WriteBytes(source, Pattern(3 * 1024 * 1024, 4));
    const std::string card = m_root.File("card");
    const std::string destination = Book(m_card, "BIG00001.kvf");
    const std::vector<BYTE> pcTable = ReadBytes(m_root.File("pc/DATA/BOOKLIST/MgrTbl.dat"));
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_WRITE;
    // The second write, so part of the book has already gone to the card when its folder vanishes.
    plan.nth = 2;
    plan.error = ERROR_DISK_FULL; // what the system says; the folder being gone decides
    plan.sticky = true;
    plan.folder = card;
    plan.action = [&](FileFaultOp, const char*) { fs::remove_all(card); };
    CFileFaultInjector injector(plan);
    int go = 1;
    EXPECT_EQ(STORAGE_MEDIUM_MISSING, m_card.CopyFileWithProgress(&go, destination.c_str(), source.c_str()));
    EXPECT_FALSE(fs::exists(card));
    EXPECT_EQ(Pattern(3 * 1024 * 1024, 4), ReadBytes(source));
    // The PC's table must be byte for byte what it was, as a failed copy to the card is no change
    // to the PC's shelf.
    EXPECT_EQ(pcTable, ReadBytes(m_root.File("pc/DATA/BOOKLIST/MgrTbl.dat")));
}

TEST_F(PCHDDFiles, SourceThatShrinksEndsTheCopyAsAFailure)
{
    const std::string source = m_root.File("source.kvf");
    WriteBytes(source, Pattern(3 * 1024 * 1024, 5));
    const std::string destination = Book(m_storage, "A.kvf");
    WriteBytes(destination, {1, 2, 3});
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_READ;
    plan.nth = 2;
    // A file path here, so that reads of the source alone are counted.
    plan.folder = source;
    // At the second read the source drops from 3 MiB to 1 MiB, so the copy can no longer get the
    // number of bytes it set out with.
    plan.action = [&](FileFaultOp, const char*) { fs::resize_file(source, 1024 * 1024); };
    CFileFaultInjector injector(plan);
    int go = 1;
    EXPECT_EQ(STORAGE_FAILED, m_storage.CopyFileWithProgress(&go, destination.c_str(), source.c_str()));
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), ReadBytes(destination));
    // A listing of just A.kvf also shows that no partly written file stayed beside it.
    EXPECT_EQ(std::vector<std::string>{"A.kvf"}, FolderEntries(m_storage.GetBookFolder().GetString()));
}

TEST_F(PCHDDFiles, DeleteTakesTheSideFiles)
{
    WriteTestBook(Book(m_storage, "DEL00001.kvf"), "DEL00001");
    Chain table(m_storage.RebuildIndex());
    ASSERT_NE(nullptr, table);
    // Kept as a std::string because the string object returned by the call is gone after this
    // statement, and the path is needed once the files are deleted.
    const std::string memo = m_storage.GetAnnotationPath(table.get()).GetString();
    // A book already gone still loses its read-only memo file.
    fs::remove(Book(m_storage, "DEL00001.kvf"));
    WriteBytes(memo, {1, 2, 3});
    // Set after the bytes are written, since the attribute would stop the write.
    ASSERT_TRUE(SetFileAttributesA(memo.c_str(), FILE_ATTRIBUTE_READONLY));
    // A missing book file alone is no error while its folder is there; the call below, with the
    // folder gone, gets the other result.
    EXPECT_EQ(STORAGE_OK, m_storage.DeleteBook(table.get()));
    EXPECT_FALSE(fs::exists(memo));
    // A book whose folder is gone is a missing medium.
    fs::remove_all(m_storage.GetBookFolder().GetString());
    EXPECT_EQ(STORAGE_MEDIUM_MISSING, m_storage.DeleteBook(table.get()));
}

TEST_F(PCHDDFiles, ImportBookWithAndWithoutMemoFile)
{
    Chain plain = CardBook("PLAIN001", false);
    int go = 1;
    EXPECT_EQ(STORAGE_OK, m_storage.ImportBook(&go, &m_card, plain.get(), 0));
    EXPECT_EQ(ReadBytes(Book(m_card, "PLAIN001.kvf")), ReadBytes(Book(m_storage, "PLAIN001.kvf")));
    // A source without a memo file is a complete import, and no empty memo file is made for it.
    EXPECT_FALSE(fs::exists(m_storage.GetAnnotationPath(plain.get()).GetString()));

    Chain withMemo = CardBook("MEMO0001", true);
    EXPECT_EQ(STORAGE_OK, m_storage.ImportBook(&go, &m_card, withMemo.get(), 0));
    EXPECT_EQ(Pattern(300, 7), ReadBytes(m_storage.GetAnnotationPath(withMemo.get()).GetString()));
    float progress = 1;
    m_storage.GetProgress(&progress);
    // Progress returns to 0 after a finished import too, not just after a cancelled one.
    EXPECT_EQ(0.0f, progress);
}

TEST_F(PCHDDFiles, FailedMemoCopyLeavesTheTargetAsItWas)
{
    Chain book = CardBook("MEMO0002", true);
    // The target holds an older copy of the book and its memo file.
    WriteBytes(Book(m_storage, "MEMO0002.kvf"), Pattern(500, 1));
    const std::string memo = m_storage.GetAnnotationPath(book.get()).GetString();
    WriteBytes(memo, Pattern(50, 2));
    // Taken before the import, so that a temporary or backup file left in BOOK would show up as a
    // difference.
    const std::vector<std::string> bookFolder = FolderEntries(m_storage.GetBookFolder().GetString());
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_WRITE;
    plan.nth = 1;
    plan.error = ERROR_DISK_FULL;
    // Limits the fault to the folder of the memo file. The book's own copy is not hit, so the old
    // 500 bytes of the book must survive a failure that happens elsewhere.
    plan.folder = fs::path(memo).parent_path().string();
    CFileFaultInjector injector(plan);
    int go = 1;
    // A full disk met during a write is STORAGE_FAILED; STORAGE_NO_SPACE is the answer of the
    // check made before copying.
    EXPECT_EQ(STORAGE_FAILED, m_storage.ImportBook(&go, &m_card, book.get(), 0));
    // Without this, an import that failed for some other reason would pass the test.
    EXPECT_TRUE(injector.HasTriggered());
    EXPECT_EQ(Pattern(500, 1), ReadBytes(Book(m_storage, "MEMO0002.kvf")));
    EXPECT_EQ(Pattern(50, 2), ReadBytes(memo));
    EXPECT_EQ(bookFolder, FolderEntries(m_storage.GetBookFolder().GetString()));
    EXPECT_EQ(std::vector<std::string>{"MEMO0002.ant"}, FolderEntries(fs::path(memo).parent_path().string()));
}

TEST_F(PCHDDFiles, DictionaryTheListRefusesIsRemoved)
{
    const std::string dictionary = std::string(m_card.GetDictionaryFolder().GetString()) + FpdFileName("7654321");
    WriteDicFile(dictionary, std::vector<BYTE>(200, 0x41)); // not a dictionary file
    TestRecordTexts texts;
    texts.path = "/DATA/EBOOK/KOVA/DIC/" + FpdFileName("7654321");
    Chain record(MakeTestRecord(texts));
    // The record is built by hand, and this flag marks it as a dictionary, whose target is the DIC
    // folder and not BOOK.
    record->flags = CONTENTS_DICTIONARY;
    int go = 1;
    EXPECT_EQ(STORAGE_FAILED, m_storage.ImportBook(&go, &m_card, record.get(), 0));
    EXPECT_FALSE(fs::exists(std::string(m_storage.GetDictionaryFolder().GetString()) + FpdFileName("7654321")));
}

TEST_F(PCHDDFiles, AddBookFromFile)
{
    // The upper-case extension does not carry over: the copy in BOOK is named ADDED001.kvf.
    const std::string outside = m_root.File("download/ADDED001.KVF");
    fs::create_directories(m_root.File("download"));
    WriteTestBook(outside, "ADDED001");
    const struct {
        const char* name;
        int replace;
    } steps[] = {{"new", 0}, {"already there, no replace", 0}, {"replace", 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.replace) {
            // A 10 byte book and a memo file stand in the way, so the replace step passes only if
            // the book is really overwritten and the old memo file removed.
            WriteBytes(Book(m_storage, "ADDED001.kvf"), Pattern(10, 1));
            WriteBytes(m_root.File("pc/DATA/READER/BOOK/KVF/ADDED001.ant"), {1});
        }
        CKVFFile book;
        ASSERT_TRUE(book.Open(outside.c_str()));
        // Starts at a value that is neither 0 nor -1, so it cannot pass for a result. The -1
        // expected at the end of the test relies on the same trick.
        int status = 5;
        Chain record(m_storage.AddBookFromFile(&book, &status, step.replace));
        ASSERT_NE(nullptr, record);
        EXPECT_STREQ("/DATA/EBOOK/KOVA/BOOK/ADDED001.kvf", record->path);
        EXPECT_EQ(ReadBytes(outside), ReadBytes(Book(m_storage, "ADDED001.kvf")));
        EXPECT_FALSE(fs::exists(m_root.File("pc/DATA/READER/BOOK/KVF/ADDED001.ant")));
    }
    // A file already in BOOK copies nothing.
    CKVFFile inBook;
    ASSERT_TRUE(inBook.Open(Book(m_storage, "ADDED001.kvf").c_str()));
    int status = 5;
    // Replace is 1 here although source and target are one file, so the call must not remove the
    // target before reading it.
    Chain again(m_storage.AddBookFromFile(&inBook, &status, 1));
    EXPECT_NE(nullptr, again);
    EXPECT_EQ(ReadBytes(outside), ReadBytes(Book(m_storage, "ADDED001.kvf")));
    // A BookID that cannot name a file is refused and nothing is written.
    const std::string slash = m_root.File("download/slash.kvf");
    // The file name is harmless; the slash is in the BookID, which is what the name in BOOK is
    // made from.
    WriteTestBook(slash, "AB/CD");
    CKVFFile refused;
    ASSERT_TRUE(refused.Open(slash.c_str()));
    status = 5;
    EXPECT_EQ(nullptr, m_storage.AddBookFromFile(&refused, &status, 0));
    EXPECT_EQ(-1, status);
    EXPECT_EQ(std::vector<std::string>{"ADDED001.kvf"}, FolderEntries(m_storage.GetBookFolder().GetString()));
}

TEST_F(PCHDDFiles, ScrapbookRecordAndTheRefusedImports)
{
    // A book that carries the scrapbook's ID but is no scrapbook.
    WriteTestBook(Book(m_storage, "CBSCRAP.kvf"), "CBSCRAP");
    Chain record(m_storage.MakeScrapbookRecord());
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("/DATA/EBOOK/KOVA/BOOK/CBSCRAP.kvf", record->path);
    // A wrong size on purpose, so that the refresh has something to correct.
    record->fileSize = 1;
    m_storage.RefreshScrapbookSize(record.get());
    EXPECT_EQ(fs::file_size(Book(m_storage, "CBSCRAP.kvf")), record->fileSize);
    const std::vector<BYTE> before = ReadBytes(Book(m_storage, "CBSCRAP.kvf"));
    // The refused import must leave both the book's bytes and the record's ID alone, as the next
    // checks show.
    EXPECT_EQ(STORAGE_SCRAP_REFUSED, m_storage.ImportScrapbook(record.get()));
    EXPECT_EQ(before, ReadBytes(Book(m_storage, "CBSCRAP.kvf")));
    EXPECT_EQ(std::u16string(u"CBSCRAP"), std::u16string(record->bookId));
    // A dated scrapbook is not the current one.
    const std::u16string dated = u"CBSCRAP_04040900";
    // Copies 16 units without a terminating zero, which fills the ID field of kMgrBookIdUnits.
    std::copy(dated.begin(), dated.end(), record->bookId);
    EXPECT_EQ(STORAGE_FAILED, m_storage.ImportScrapbook(record.get()));
    record->fileSize = 1;
    m_storage.RefreshScrapbookSize(record.get());
    // The size stays at the wrong 1, because the refresh leaves a record with a dated ID alone.
    EXPECT_EQ(1u, record->fileSize);
}

TEST(PCHDDScrapbook, EngineScrapbookBecomesTheDaysBookAndItsMemoFileFollows)
{
    ScrapTestEnvironment engine; // today is 9 April 2004
    // The storage gets the root the scrapbook engine works in, so both see the same scrapbook
    // file.
    const std::string root = engine.Root() + "/Tarn Corporation/Lectoria";
    CPCHDDStorage storage(root.c_str());
    const std::string books = std::string(storage.GetBookFolder().GetString());
    ScrapTestEnvironment::AddPictureScrap();
    Chain record(storage.MakeScrapbookRecord());
    ASSERT_NE(nullptr, record);
    // Worked out before the import, which rewrites the ID in the record and with it the path this
    // call returns.
    const std::string oldMemo = storage.GetAnnotationPath(record.get()).GetString();
    {
        static const char16_t kScrapId[] = u"CBSCRAP";
        CAnnotationFile memo;
        // The length is in bytes: 7 UTF-16 units of 2 bytes make 14.
        ASSERT_TRUE(memo.SetBookId(kScrapId, 14));
        CKVFBookmark mark;
        mark.m_time = 555;
        // The last position is an entry of the list as well. With the memo of time 777 that makes
        // the two entries counted below, the memo at index 1.
        memo.SetLastPosition(mark);
        mark.m_time = 777;
        memo.AddMemo(mark);
        ASSERT_TRUE(memo.SaveAnnotationFile(oldMemo.c_str()));
    }
    record->fileSize = 1;

    ASSERT_EQ(STORAGE_OK, storage.ImportScrapbook(record.get()));
    // 9 April 2004 becomes 040409 in the ID, followed by 00. The length is passed because the 16
    // characters fill the field and leave no room for a terminator.
    EXPECT_EQ(std::u16string(u"CBSCRAP_04040900"), std::u16string(record->bookId, kMgrBookIdUnits));
    EXPECT_STREQ("/DATA/EBOOK/KOVA/BOOK/CBSCRAP_04040900.kvf", record->path);
    EXPECT_EQ(fs::file_size(books + "CBSCRAP_04040900.kvf"), record->fileSize);
    // The listing holds the dated book alone, so the scrapbook was turned into it and not copied
    // beside it.
    EXPECT_EQ(std::vector<std::string>{"CBSCRAP_04040900.kvf"}, FolderEntries(books));
    EXPECT_TRUE(storage.VerifyEntry(record.get()));
    // The memo file now answers to the dated book's ID and name.
    const std::string newMemo = storage.GetAnnotationPath(record.get()).GetString();
    EXPECT_NE(oldMemo, newMemo);
    EXPECT_FALSE(fs::exists(oldMemo));
    CAnnotationFile carried;
    ASSERT_EQ(0, carried.LoadAnnotationFile(newMemo.c_str(), CStringX<CStringXTraitsW>(u"CBSCRAP_04040900")));
    ASSERT_EQ(2, carried.GetList().GetCount());
    EXPECT_EQ(777u, carried.GetList().GetAt(carried.GetList().FindIndex(1)).m_time);

    // The next day's scrapbook with a memo file that cannot be read: the book is made and its
    // record filled, the memo file stays where it was and the caller hears 21.
    ScrapTestEnvironment::SetToday(2004, 4, 10);
    ScrapTestEnvironment::AddPictureScrap();
    Chain next(storage.MakeScrapbookRecord());
    ASSERT_NE(nullptr, next);
    // The first import moved the memo file away from this path; 40 pattern bytes now take its
    // place and cannot be read as one.
    WriteBytes(oldMemo, Pattern(40, 5));
    EXPECT_EQ(STORAGE_SCRAP_MEMO_NOT_CARRIED, storage.ImportScrapbook(next.get()));
    EXPECT_EQ(std::u16string(u"CBSCRAP_04041000"), std::u16string(next->bookId, kMgrBookIdUnits));
    EXPECT_TRUE(fs::exists(books + "CBSCRAP_04041000.kvf"));
    EXPECT_FALSE(fs::exists(books + "CBSCRAP.kvf"));
    EXPECT_EQ(Pattern(40, 5), ReadBytes(oldMemo));
    EXPECT_FALSE(fs::exists(storage.GetAnnotationPath(next.get()).GetString()));
}

namespace {

// The set "SSET0001" with a member of each sort, written into the storage's DIC folder.
void WriteSetInto(CPCHDDStorage& storage)
{
    DicTestFolder dic;
    const std::string folder = dic.WriteSet("SET0001", {{1, "MEM0001"}, {4, "MEM0002"}});
    fs::copy(folder, std::string(storage.GetDictionaryFolder().GetString()) + SetFolderName("SET0001"),
             fs::copy_options::recursive);
}

// The record of the table whose path ends in name.
tag_MgrContentsTbl* RecordNamed(tag_MgrContentsTbl* table, const std::string& name)
{
    for (; table; table = table->next) {
        const std::string path = table->path;
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
            return table;
    }
    return nullptr;
}

} // namespace

TEST_F(PCHDDFiles, DeletingSetMembersHidesTheSetAndTheLastDeletesItsFolder)
{
    WriteSetInto(m_card);
    // A new storage, constructed after the set was written, so that it starts from the folder as
    // it now is.
    CPCHDDStorage card(m_root.File("card").c_str());
    Chain table(card.RebuildIndex());
    tag_MgrContentsTbl* second = RecordNamed(table.get(), FpdFileName("MEM0002"));
    tag_MgrContentsTbl* first = RecordNamed(table.get(), FpdFileName("MEM0001"));
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, first);
    const std::string setFolder = std::string(card.GetDictionaryFolder().GetString()) + SetFolderName("SET0001");
    // MEM0001 is still in the set, so its folder has to stay; the result tells the caller that the
    // set's own record is gone.
    EXPECT_EQ(STORAGE_SET_RECORD_GONE, card.DeleteBook(second));
    EXPECT_TRUE(fs::exists(setFolder));
    // With the last member the whole folder goes, index file included, and the result is a
    // different one.
    EXPECT_EQ(STORAGE_SET_DELETED, card.DeleteBook(first));
    EXPECT_FALSE(fs::exists(setFolder));
}

TEST_F(PCHDDFiles, ImportOfANewSetMakesItsHiddenRecordAndAFailedStepLeavesNoSetFolder)
{
    WriteSetInto(m_card);
    CPCHDDStorage card(m_root.File("card").c_str());
    Chain table(card.RebuildIndex());
    // The member of the second sort shows the set's display entry on the target.
    tag_MgrContentsTbl* member = RecordNamed(table.get(), FpdFileName("MEM0002"));
    ASSERT_NE(nullptr, member);
    Chain clone(m_storage.CloneRecord(member));
    ASSERT_NE(nullptr, clone);
    const std::string setFolder = std::string(m_storage.GetDictionaryFolder().GetString()) + SetFolderName("SET0001");
    const std::string list = std::string(m_storage.GetDictionaryFolder().GetString()) + "LIBRARY.MBF";
    // Noted first, because a failed import must neither create the list file nor remove it.
    const bool listedBefore = fs::exists(list);
    {
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_WRITE;
        plan.nth = 2; // the index file is copied, the member is not
        plan.error = ERROR_DISK_FULL;
        plan.folder = m_storage.GetDictionaryFolder().GetString();
        CFileFaultInjector injector(plan);
        int go = 1;
        EXPECT_EQ(STORAGE_FAILED, m_storage.ImportBook(&go, &card, clone.get(), 1));
        // The index file had already been copied into the new set folder, so undoing the import
        // means removing the folder as well.
        EXPECT_FALSE(fs::exists(setFolder));
        EXPECT_EQ(listedBefore, fs::exists(list));
    }
    int go = 1;
    // The injector ended with its block, so the same clone can now be imported without a fault.
    EXPECT_EQ(STORAGE_SET_RECORD_ADDED, m_storage.ImportBook(&go, &card, clone.get(), 1));
    // The import returns just a code; the record of the set is fetched separately, and it is the
    // caller's to free.
    Chain added(m_storage.GetAddedSetRecord());
    ASSERT_NE(nullptr, added);
    EXPECT_TRUE(added->flags & CONTENTS_HIDDEN_SET);
    EXPECT_TRUE(fs::exists(setFolder + "/" + FpdFileName("MEM0002")));
    EXPECT_TRUE(fs::exists(setFolder + "/" + SidFileName("SET0001")));
}

TEST_F(PCHDDFiles, SetMemberVerifiesAgainstItsSetsIndexFile)
{
    WriteSetInto(m_card);
    CPCHDDStorage card(m_root.File("card").c_str());
    Chain table(card.RebuildIndex());
    tag_MgrContentsTbl* member = RecordNamed(table.get(), FpdFileName("MEM0001"));
    ASSERT_NE(nullptr, member);
    EXPECT_TRUE(card.VerifyEntry(member));
    const std::string index =
        std::string(card.GetDictionaryFolder().GetString()) + SetFolderName("SET0001") + "/" + SidFileName("SET0001");
    // An index file of another set whose ID shares the seven name characters.
    SidFileSpec other = DicTestFolder::IndexOf("SET0001", {{1, "MEM0001"}, {4, "MEM0002"}}, true);
    // The file name stays the same but the set ID inside differs, so the check fails only if the
    // index file is read and its ID compared.
    other.setEntry.id = DicIdFor("SET0001", 'X');
    WriteBytes(index, other.Build());
    EXPECT_FALSE(card.VerifyEntry(member));
    fs::remove(index);
    EXPECT_FALSE(card.VerifyEntry(member));
    // The member file itself still reads: only the index file failed.
    WriteBytes(index, DicTestFolder::IndexOf("SET0001", {{1, "MEM0001"}, {4, "MEM0002"}}, true).Build());
    EXPECT_TRUE(card.VerifyEntry(member));
}

TEST_F(PCHDDFiles, SetIndexNameFromTheListMustStayInItsFolder)
{
    WriteSetInto(m_card);
    Chain table(m_card.RebuildIndex());
    tag_MgrContentsTbl* member = RecordNamed(table.get(), FpdFileName("MEM0002"));
    ASSERT_NE(nullptr, member);
    const std::string target = m_root.File("target");
    fs::create_directories(target);
    int go = 1;
    EXPECT_EQ(STORAGE_OK, m_card.CopySetIndexFile(&go, target.c_str(), member));
    EXPECT_EQ(std::vector<std::string>{SidFileName("SET0001")}, FolderEntries(target));
    // The list file rewritten by another program: its index name climbs out of the folders.
    const std::string listPath = std::string(m_card.GetDictionaryFolder().GetString()) + "LIBRARY.MBF";
    std::vector<BYTE> list = ReadBytes(listPath);
    const std::string name = "SSET0001\\SSET0001.SID";
    const std::string hostile = "SSET0001\\..\\..\\12.SID";
    // The replacement must have the same length, 21 characters, because it is written over the old
    // name in place and must not shift the rest of the list.
    ASSERT_EQ(name.size(), hostile.size());
    auto at = std::search(list.begin(), list.end(), name.begin(), name.end());
    ASSERT_NE(list.end(), at);
    std::copy(hostile.begin(), hostile.end(), at);
    WriteBytes(listPath, list);
    // A new storage, so that the rewritten list file is read and not the list m_card already
    // holds.
    CPCHDDStorage reloaded(m_root.File("card").c_str());
    // The first copy left its index file here; it must go, or it would look like the result of the
    // second call.
    fs::remove_all(target);
    fs::create_directories(target);
    // The list refuses the name (or rebuilds from the folder); nothing lands outside the folder.
    const int result = reloaded.CopySetIndexFile(&go, target.c_str(), member);
    // Both outcomes are allowed: refusing the name, or rebuilding the list and copying the proper
    // file. The loop below accepts an empty folder or that one file name.
    EXPECT_TRUE(result == STORAGE_OK || result == STORAGE_FAILED) << result;
    for (const std::string& entry : FolderEntries(target))
        EXPECT_EQ(SidFileName("SET0001"), entry);
    EXPECT_FALSE(fs::exists(fs::path(target).parent_path().parent_path() / "12.SID"));
    EXPECT_FALSE(fs::exists(m_root.File("card/EBOOK/KOVA/12.SID")));
}
