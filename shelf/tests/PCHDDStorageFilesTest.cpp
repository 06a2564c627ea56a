// The PC disk storage's copy, delete and import: free space, cancel, a fault at every step of a
// copy over an existing file, a card pulled out, side files and their rollback.
#include "shelf/PCHDDStorage.h"

#include "shelf/tests/support/ShelfTestSupport.h"

#include "bookfile/KVFFile.h"
#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFaults.h"
#include "tests/support/DictionaryBuilder.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

struct ChainDeleter {
    void operator()(tag_MgrContentsTbl* r) const { FreeRecordList(r); }
};
using Chain = std::unique_ptr<tag_MgrContentsTbl, ChainDeleter>;

ULONGLONG g_freeBytes = 0;
DWORD g_clusterBytes = 0;
BOOL FixedFreeSpace(const char*, ULONGLONG* freeBytes, DWORD* clusterBytes)
{
    *freeBytes = g_freeBytes;
    *clusterBytes = g_clusterBytes;
    return TRUE;
}
BOOL NoFreeSpace(const char*, ULONGLONG*, DWORD*) { return FALSE; }

class FreeSpaceScope {
public:
    explicit FreeSpaceScope(CPCHDDStorage::FreeSpaceQuery query) { CPCHDDStorage::SetFreeSpaceQuery(query); }
    ~FreeSpaceScope() { CPCHDDStorage::SetFreeSpaceQuery(nullptr); }
};

std::vector<BYTE> Pattern(size_t size, BYTE seed)
{
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i * 31 + seed);
    return bytes;
}

class PCHDDFiles : public testing::Test {
protected:
    PCHDDFiles() : m_storage(Made("pc").c_str()), m_card(Made("card").c_str()) {}

    // A data root folder of the test folder, made before its storage.
    std::string Made(const std::string& name)
    {
        fs::create_directories(m_root.File(name));
        return m_root.File(name);
    }

    std::string Book(CPCHDDStorage& storage, const std::string& name)
    {
        return std::string(storage.GetBookFolder().GetString()) + name;
    }
    // A book on the card storage's shelf and its record, cloned for the PC disk.
    Chain CardBook(const std::string& id, bool withMemo)
    {
        WriteTestBook(Book(m_card, id + ".kvf"), id);
        Chain table(m_card.RebuildIndex());
        if (withMemo)
            WriteBytes(m_card.GetAnnotationPath(table.get()).GetString(), Pattern(300, 7));
        return Chain(m_storage.CloneRecord(table.get()));
    }

    TestFolder m_root;
    CPCHDDStorage m_storage;
    CPCHDDStorage m_card;
};

} // namespace

TEST_F(PCHDDFiles, FreeSpaceWantsTheSizeAnd8192BytesAndOneCluster)
{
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
    g_freeBytes = 1000 + 8191;
    g_clusterBytes = 512;
    int go = 1;
    EXPECT_EQ(STORAGE_NO_SPACE, m_storage.CopyFileWithProgress(&go, Book(m_storage, "A.kvf").c_str(), source.c_str()));
    EXPECT_TRUE(FolderEntries(m_storage.GetBookFolder().GetString()).empty());
    FreeSpaceScope none(NoFreeSpace);
    EXPECT_EQ(-1, CPCHDDStorage::CheckFreeSpace(m_root.Path().c_str(), 1));
    EXPECT_EQ(STORAGE_FAILED, m_storage.CopyFileWithProgress(&go, Book(m_storage, "A.kvf").c_str(), source.c_str()));
}

TEST_F(PCHDDFiles, CancelAtAnyChunkLeavesNoDestinationAndProgressZero)
{
    const std::string source = m_root.File("source.kvf");
    WriteBytes(source, Pattern(3 * 1024 * 1024 + 17, 2));
    const std::string destination = Book(m_storage, "A.kvf");
    for (unsigned cancelAt : {0u, 1u, 3u}) {
        SCOPED_TRACE(cancelAt);
        int go = cancelAt == 0 ? 0 : 1;
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_WRITE;
        plan.nth = cancelAt;
        plan.action = [&](FileFaultOp, const char*) { go = 0; };
        CFileFaultInjector injector(plan);
        EXPECT_EQ(STORAGE_CANCELLED, m_storage.CopyFileWithProgress(&go, destination.c_str(), source.c_str()));
        EXPECT_TRUE(FolderEntries(m_storage.GetBookFolder().GetString()).empty());
        float progress = 1;
        m_storage.GetProgress(&progress);
        EXPECT_EQ(0.0f, progress);
    }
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
    ExpectFaultsLeaveOldFile(destination, [&] {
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
    plan.nth = 2;
    plan.error = ERROR_GEN_FAILURE;
    plan.sticky = true;
    plan.folder = card;
    plan.action = [&](FileFaultOp, const char*) { fs::remove_all(card); };
    CFileFaultInjector injector(plan);
    int go = 1;
    EXPECT_EQ(STORAGE_MEDIUM_MISSING, m_card.CopyFileWithProgress(&go, destination.c_str(), source.c_str()));
    EXPECT_FALSE(fs::exists(card));
    EXPECT_EQ(Pattern(3 * 1024 * 1024, 4), ReadBytes(source));
    EXPECT_EQ(pcTable, ReadBytes(m_root.File("pc/DATA/BOOKLIST/MgrTbl.dat")));
}

TEST_F(PCHDDFiles, DeleteTakesTheSideFiles)
{
    WriteTestBook(Book(m_storage, "DEL00001.kvf"), "DEL00001");
    Chain table(m_storage.RebuildIndex());
    ASSERT_NE(nullptr, table);
    const std::string memo = m_storage.GetAnnotationPath(table.get()).GetString();
    // A book already gone still loses its read-only memo file.
    fs::remove(Book(m_storage, "DEL00001.kvf"));
    WriteBytes(memo, {1, 2, 3});
    ASSERT_TRUE(SetFileAttributesA(memo.c_str(), FILE_ATTRIBUTE_READONLY));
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
    EXPECT_FALSE(fs::exists(m_storage.GetAnnotationPath(plain.get()).GetString()));

    Chain withMemo = CardBook("MEMO0001", true);
    EXPECT_EQ(STORAGE_OK, m_storage.ImportBook(&go, &m_card, withMemo.get(), 0));
    EXPECT_EQ(Pattern(300, 7), ReadBytes(m_storage.GetAnnotationPath(withMemo.get()).GetString()));
    float progress = 1;
    m_storage.GetProgress(&progress);
    EXPECT_EQ(0.0f, progress);
}

TEST_F(PCHDDFiles, FailedMemoCopyLeavesTheTargetAsItWas)
{
    Chain book = CardBook("MEMO0002", true);
    // The target holds an older copy of the book and its memo file.
    WriteBytes(Book(m_storage, "MEMO0002.kvf"), Pattern(500, 1));
    const std::string memo = m_storage.GetAnnotationPath(book.get()).GetString();
    WriteBytes(memo, Pattern(50, 2));
    const std::vector<std::string> bookFolder = FolderEntries(m_storage.GetBookFolder().GetString());
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_WRITE;
    plan.nth = 1;
    plan.error = ERROR_DISK_FULL;
    plan.folder = fs::path(memo).parent_path().string();
    CFileFaultInjector injector(plan);
    int go = 1;
    EXPECT_EQ(STORAGE_FAILED, m_storage.ImportBook(&go, &m_card, book.get(), 0));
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
    record->flags = CONTENTS_DICTIONARY;
    int go = 1;
    EXPECT_EQ(STORAGE_FAILED, m_storage.ImportBook(&go, &m_card, record.get(), 0));
    EXPECT_FALSE(fs::exists(std::string(m_storage.GetDictionaryFolder().GetString()) + FpdFileName("7654321")));
}

TEST_F(PCHDDFiles, AddBookFromFile)
{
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
            WriteBytes(Book(m_storage, "ADDED001.kvf"), Pattern(10, 1));
            WriteBytes(m_root.File("pc/DATA/READER/BOOK/KVF/ADDED001.ant"), {1});
        }
        CKVFFile book;
        ASSERT_TRUE(book.Open(outside.c_str()));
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
    Chain again(m_storage.AddBookFromFile(&inBook, &status, 1));
    EXPECT_NE(nullptr, again);
    EXPECT_EQ(ReadBytes(outside), ReadBytes(Book(m_storage, "ADDED001.kvf")));
    // A BookID that cannot name a file is refused and nothing is written.
    const std::string slash = m_root.File("download/slash.kvf");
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
    record->fileSize = 1;
    m_storage.RefreshScrapbookSize(record.get());
    EXPECT_EQ(fs::file_size(Book(m_storage, "CBSCRAP.kvf")), record->fileSize);
    const std::vector<BYTE> before = ReadBytes(Book(m_storage, "CBSCRAP.kvf"));
    EXPECT_EQ(STORAGE_SCRAP_REFUSED, m_storage.ImportScrapbook(record.get()));
    EXPECT_EQ(before, ReadBytes(Book(m_storage, "CBSCRAP.kvf")));
    EXPECT_EQ(std::u16string(u"CBSCRAP"), std::u16string(record->bookId));
    // A dated scrapbook is not the current one.
    const std::u16string dated = u"CBSCRAP_04040900";
    std::copy(dated.begin(), dated.end(), record->bookId);
    EXPECT_EQ(STORAGE_FAILED, m_storage.ImportScrapbook(record.get()));
    record->fileSize = 1;
    m_storage.RefreshScrapbookSize(record.get());
    EXPECT_EQ(1u, record->fileSize);
}
