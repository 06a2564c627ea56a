// The PC disk storage: its folder tree, paths, tables, the index rebuild and the missing-file
// filter, with books from the book builder.
#include "shelf/PCHDDStorage.h"

#include "shelf/tests/support/ShelfTestSupport.h"

#include "platform/Errors.h"
#include "platform/FileApi.h"
#include "platform/FileFaults.h"
#include "tests/support/DictionaryBuilder.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Runs a PC disk storage over a test folder and checks both the files left on disk and the record
// lists it returns. Constructing a CPCHDDStorage makes the folder tree, so books can be written
// only after a storage has existed on that root. RebuildIndex turns the files into a linked list
// of records and writes the table; LoadBookTable reads the table back and drops records whose file
// is missing. The caller owns a returned list, so a smart pointer frees the whole chain from its
// head. IndexScanAbort is a global that stops the filter and the folder scan, and the abort test
// clears it at its end.
struct ChainDeleter {
    void operator()(tag_MgrContentsTbl* r) const { FreeRecordList(r); }
};
using Chain = std::unique_ptr<tag_MgrContentsTbl, ChainDeleter>;

// Every file and folder under root with a file's bytes, for before-and-after comparisons.
std::map<std::string, std::vector<BYTE>> Snapshot(const std::string& root)
{
    // The map sorts by name, so a comparison does not depend on the order in which the file system
    // lists entries.
    std::map<std::string, std::vector<BYTE>> entries;
    for (auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // A folder gets a trailing slash and no bytes, which keeps it distinct from an empty file
        // of the same name.
        entries[entry.is_directory() ? name + "/" : name] =
            entry.is_directory() ? std::vector<BYTE>() : ReadBytes(entry.path().string());
    }
    return entries;
}

// Copies the paths in chain order and takes no ownership; a null head gives an empty vector.
// Passing the pointer of a temporary Chain works because the temporary lives until the end of the
// full expression.
std::vector<std::string> Paths(const tag_MgrContentsTbl* chain)
{
    std::vector<std::string> paths;
    for (; chain; chain = chain->next)
        paths.push_back(chain->path);
    return paths;
}

class PCHDDStorageTest : public testing::Test {
protected:
    // Gives the full path of a name in the storage's book folder without touching the disk, so it
    // serves both for writing a book and for checking one that should be gone.
    std::string Book(const std::string& name) const { return m_root.File("DATA/EBOOK/KOVA/BOOK/" + name); }
    std::string Booklist(const std::string& name) const { return m_root.File("DATA/BOOKLIST/" + name); }

    // googletest makes a new fixture object for each test, so no test sees another's books or
    // tables.
    TestFolder m_root;
};

} // namespace

TEST_F(PCHDDStorageTest, FreshRootGetsTheWholeTreeAnEmptyTableAndTheDefaultCategories)
{
    {
        // The inner block ends this storage before the second one is constructed over the same
        // root.
        CPCHDDStorage storage(m_root.Path().c_str());
        std::vector<std::string> folders;
        for (auto& [name, bytes] : Snapshot(m_root.Path()))
            folders.push_back(name);
        // Listed in the map's sorted order. Files would show up in this list too, so the match
        // also proves that construction alone writes no table.
        const std::vector<std::string> expected = {
            "DATA/",
            "DATA/BOOKLIST/",
            "DATA/COMMON/",
            "DATA/EBOOK/",
            "DATA/EBOOK/KOVA/",
            "DATA/EBOOK/KOVA/BOOK/",
            "DATA/EBOOK/KOVA/DIC/",
            "DATA/READER/",
            "DATA/READER/BOOK/",
            "DATA/READER/BOOK/KVF/",
            "DATA/READER/BOOK/KVX/",
            "DATA/READER/FP-R/",
            "DATA/READER/FP-R/KVF/",
            "DATA/READER/FP-R/KVX/",
            "DATA/TEMP/",
            "DATA/TEMP/QUILLO_FP/",
            "DATA/TEMP/QUILLO_RAM/",
        };
        EXPECT_EQ(expected, folders);
        // Loading with no table file gives an empty list and leaves a file of 0 bytes behind, as
        // the next two checks show.
        EXPECT_EQ(nullptr, Chain(storage.LoadBookTable()));
        EXPECT_TRUE(fs::exists(Booklist("MgrTbl.dat")));
        EXPECT_EQ(0u, fs::file_size(Booklist("MgrTbl.dat")));
        CategoryTableNode* categories = storage.LoadCategoryTable();
        // 17 times 40 makes 680 bytes, in a file that was not there when the folders were listed
        // above.
        EXPECT_EQ(17u * 40, fs::file_size(Booklist("MgrTag.dat")));
        // The category list belongs to the caller and has its own free function; FreeRecordList is
        // for book records.
        FreeCategoryList(categories);
        EXPECT_STREQ((fs::path(m_root.Path()) / "DATA/EBOOK/KOVA/BOOK/").string().c_str(), storage.GetBookFolder());
        EXPECT_EQ(0, storage.GetWriteState());
    }
    // Taken once the tables exist, so the comparison covers their bytes as well: opening an
    // existing root must change nothing.
    const auto before = Snapshot(m_root.Path());
    CPCHDDStorage again(m_root.Path().c_str());
    EXPECT_EQ(before, Snapshot(m_root.Path()));
}

TEST_F(PCHDDStorageTest, RebuildListsCanonicalBooksThenDictionariesAndDeletesOnlyWhatWasReadAndRefused)
{
    // The unnamed storage is gone at the end of this statement; it is needed only for the folders
    // the books are written into.
    CPCHDDStorage(m_root.Path().c_str());
    WriteTestBook(Book("CANON001.KVF"), "CANON001");
    // The BookID inside is OTHER001 while the file is called renamed, so the file is read, refused
    // and deleted, as is the text file below.
    WriteTestBook(Book("renamed.kvf"), "OTHER001");
    WriteBytes(Book("notes.txt"), {'n', 'o', 't', ' ', 'a', ' ', 'b', 'o', 'o', 'k'});
    WriteTestBook(Book("UNREAD01.kvf"), "UNREAD01");
    // A folder is not a book candidate and must survive the scan.
    fs::create_directory(Book("sub"));
    FpdFileSpec dictionary;
    dictionary.entry = DictionaryEntry("1234567");
    WriteDicFile(m_root.File("DATA/EBOOK/KOVA/DIC/" + FpdFileName("1234567")), dictionary.Build());

    CPCHDDStorage storage(m_root.Path().c_str());
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_READ;
    plan.nth = 1;
    plan.error = ERROR_IO_DEVICE;
    plan.sticky = true;
    // Aims the fault at a single file. Since UNREAD01 cannot be read, nothing is proved about it:
    // it gets no record but stays on disk.
    plan.folder = Book("UNREAD01.kvf");
    CFileFaultInjector unreadable(plan);
    Chain table(storage.RebuildIndex());
    EXPECT_TRUE(unreadable.HasTriggered());
    // Books come before dictionaries, and the record's path has the extension in lower case
    // although the file on disk is CANON001.KVF.
    EXPECT_EQ((std::vector<std::string>{"/DATA/EBOOK/KOVA/BOOK/CANON001.kvf", "/DATA/EBOOK/KOVA/DIC/C1234567.FPD"}),
              Paths(table.get()));
    // The file itself is not renamed to match its record. Only renamed.kvf and notes.txt are gone.
    EXPECT_EQ((std::vector<std::string>{"CANON001.KVF", "UNREAD01.kvf", "sub"}),
              FolderEntries(m_root.File("DATA/EBOOK/KOVA/BOOK")));
    // A rebuild knows nothing of earlier user data, so every record starts without a category, an
    // order or a reading time.
    for (const tag_MgrContentsTbl* r = table.get(); r; r = r->next) {
        EXPECT_EQ(0, r->categoryId);
        EXPECT_EQ(0, r->order);
        EXPECT_EQ(0u, r->lastRead);
    }
    const tag_MgrContentsTbl& book = *table;
    EXPECT_EQ(CONTENTS_BOOK, book.flags);
    EXPECT_EQ(std::u16string(u"CANON001"), std::u16string(book.bookId, 8));
    // Text lengths are in bytes, two for each UTF-16 unit: this title of 7 characters has a length
    // of 14.
    EXPECT_EQ(std::u16string(u"吾輩は猫である"), std::u16string(book.title, book.titleLength / 2));
    EXPECT_EQ(std::u16string(u"なつめそうせき"), std::u16string(book.authorReading, book.authorReadingLength / 2));
    // Copies a fixed 15 bytes into a string, which adds the closing zero; the comparison then
    // stops at the first zero.
    EXPECT_STREQ("2004-01-30", std::string(book.creationDate, 15).c_str());
    EXPECT_EQ(64, book.thumbnailLength);
    EXPECT_EQ(19, book.thumbnailType);
    EXPECT_EQ(fs::file_size(Book("CANON001.KVF")), book.fileSize);
    EXPECT_TRUE(table->next->flags & CONTENTS_DICTIONARY);
    // The table was written: the next load reads it as it is.
    Chain loaded(storage.LoadBookTable());
    EXPECT_EQ(Paths(table.get()), Paths(loaded.get()));
}

TEST_F(PCHDDStorageTest, BookRecordsThatCannotBeStoredAreLeftOutAndTheBooksStay)
{
    CPCHDDStorage storage(m_root.Path().c_str());
    // Texts and path within 65,535 bytes only without the thumbnail.
    WriteTestBook(Book("BIGTHUMB.kvf"), "BIGTHUMB", 65400);
    // A BookID with no code page 932 form cannot name the record's path.
    WriteTestBook(Book("\xF0\x9F\x98\x80\x41\x42\x43.kvf"), "\xF0\x9F\x98\x80"
                                                            "ABC");
    // A title that alone passes the limit.
    WriteTestBook(Book("LONGTEXT.kvf"), "LONGTEXT", 0, std::string(33000, 'T'));
    // The last title has 33,000 characters, which as UTF-16 takes 66,000 bytes, more than the
    // 65,535 a record can hold.
    Chain table(storage.RebuildIndex());
    // An assertion rather than an expectation, because the lines below dereference the head of the
    // list.
    ASSERT_EQ(1u, Paths(table.get()).size());
    EXPECT_STREQ("/DATA/EBOOK/KOVA/BOOK/BIGTHUMB.kvf", table->path);
    // The oversized thumbnail is given up so that the book itself can still be listed.
    EXPECT_EQ(0, table->thumbnailLength);
    EXPECT_EQ(nullptr, table->thumbnail);
    // All three files remain: a book without a storable record is no reason to delete it.
    EXPECT_EQ(3u, FolderEntries(storage.GetBookFolder().GetString()).size());
}

// Only the last part of a record's path counts, plus the set folder for a set member; drive and
// other folders are replaced by the storage's own. So a:/ELSEWHERE/Abc.KVF becomes Abc.kvf in the
// book folder, with its annotation in KVF/Abc.ant. Dictionaries have no annotation path. A path
// whose used parts include ".." gives three empty strings instead of leading out of the folders.
TEST_F(PCHDDStorageTest, PathsResolveByFileNameInThisStoragesFolders)
{
    CPCHDDStorage storage(m_root.Path().c_str());
    const std::string root = fs::path(m_root.Path()).string();
    const struct {
        const char* path;
        BYTE flags;
        std::string bookPath;
        std::string annotationPath;
        const char* devicePath;
    } cases[] = {
        {"a:/ELSEWHERE/Abc.KVF", CONTENTS_BOOK, root + "/DATA/EBOOK/KOVA/BOOK/Abc.kvf",
         root + "/DATA/READER/BOOK/KVF/Abc.ant", "/DATA/EBOOK/KOVA/BOOK/Abc.kvf"},
        {"/DATA/EBOOK/KOVA/BOOK/Abc.kvx", CONTENTS_BOOK_PROTECTED, root + "/DATA/EBOOK/KOVA/BOOK/Abc.kvx",
         root + "/DATA/READER/BOOK/KVX/Abc.ant", "/DATA/EBOOK/KOVA/BOOK/Abc.kvx"},
        {"a:/EBOOK/KOVA/DIC/c1234567.fpd", CONTENTS_DICTIONARY, root + "/DATA/EBOOK/KOVA/DIC/c1234567.FPD", "",
         "/DATA/EBOOK/KOVA/DIC/c1234567.FPD"},
        {"/DATA/EBOOK/KOVA/DIC/S1234567/C7654321.FPD", CONTENTS_SET_MEMBER,
         root + "/DATA/EBOOK/KOVA/DIC/S1234567/C7654321.FPD", "", "/DATA/EBOOK/KOVA/DIC/S1234567/C7654321.FPD"},
        {"/DATA/EBOOK/KOVA/BOOK/../..", CONTENTS_BOOK, "", "", ""},
        {"/DATA/EBOOK/KOVA/DIC/../C7654321.FPD", CONTENTS_SET_MEMBER, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TestRecordTexts texts;
        texts.path = c.path;
        Chain record(MakeTestRecord(texts));
        // Replaces whatever flags the helper gave the record, so each case decides its own kind.
        record->flags = c.flags;
        EXPECT_STREQ(c.bookPath.c_str(), storage.GetBookPath(record.get()));
        EXPECT_STREQ(c.annotationPath.c_str(), storage.GetAnnotationPath(record.get()));
        EXPECT_STREQ(c.devicePath, storage.GetDevicePath(record.get()));
    }
}

TEST_F(PCHDDStorageTest, LoadDropsRecordsOfMissingBooksOnlyWhileTheBookFolderCanBeRead)
{
    CPCHDDStorage(m_root.Path().c_str());
    WriteTestBook(Book("KEEP0001.kvf"), "KEEP0001");
    WriteTestBook(Book("GONE0001.kvf"), "GONE0001");
    CPCHDDStorage storage(m_root.Path().c_str());
    Chain table(storage.RebuildIndex());
    ASSERT_EQ(2u, Paths(table.get()).size());
    // A user category survives a load that drops nothing.
    table->categoryId = 3;
    // The changed category makes the saved table differ from what a fresh rebuild would write, so
    // equal bytes later prove that the table was neither rebuilt nor rewritten.
    ASSERT_EQ(STORAGE_OK, storage.SaveBookTable(table.get()));
    const std::vector<BYTE> saved = ReadBytes(Booklist("MgrTbl.dat"));

    // Without the folder no book can be told to be missing, so both records must stay and the
    // table file must keep its bytes.
    fs::remove_all(storage.GetBookFolder().GetString());
    EXPECT_EQ(2u, Paths(Chain(storage.LoadBookTable()).get()).size());
    EXPECT_EQ(saved, ReadBytes(Booklist("MgrTbl.dat")));

    // A book whose file now differs in case from its record is still there.
    fs::create_directory(storage.GetBookFolder().GetString());
    WriteTestBook(Book("keep0001.KVF"), "KEEP0001");
    Chain loaded(storage.LoadBookTable());
    // GONE0001 is dropped now that the folder can be read again. The kept record retains its own
    // spelling of the path, not that of the file on disk.
    EXPECT_EQ(std::vector<std::string>{"/DATA/EBOOK/KOVA/BOOK/KEEP0001.kvf"}, Paths(loaded.get()));
    // Dropping a record also writes the shortened table back to disk.
    EXPECT_NE(saved, ReadBytes(Booklist("MgrTbl.dat")));
    // The folder's listing is not kept past the load: a book deleted since is missing at once.
    fs::remove(Book("keep0001.KVF"));
    EXPECT_FALSE(storage.RecordFileExists(loaded.get()));
}

TEST_F(PCHDDStorageTest, LoadOfALargeTableKeepsExactlyTheRecordsWhoseFilesAreThere)
{
    // Enough names that the folder listing's lookups run into each other's slots: every third
    // record's file is gone, and one file is there under its name in capitals.
    CPCHDDStorage storage(m_root.Path().c_str());
    tag_MgrContentsTbl* head = nullptr;
    // Points at the link to fill next, so records are appended in order without walking the list.
    tag_MgrContentsTbl** tail = &head;
    std::vector<std::string> expected;
    for (int n = 0; n < 300; ++n) {
        TestRecordTexts texts;
        // The two letters make each ID unique: n = 100 gives 'A' + 22 and 'A' + 3, so BOOKWD.
        texts.bookId = u"BOOK" + std::u16string(1, static_cast<char16_t>(u'A' + n % 26)) +
                       std::u16string(1, static_cast<char16_t>(u'A' + n / 26));
        const std::string id(texts.bookId.begin(), texts.bookId.end());
        texts.path = std::string(kMgrDiskBookFolder) + id + ".kvf";
        *tail = MakeTestRecord(texts, static_cast<DWORD>(n + 1));
        tail = &(*tail)->next;
        // Leaves out n = 2, 5 and so on up to 299, which is 100 files; 200 records must remain.
        if (n % 3 == 2)
            continue;
        // One byte is enough because the load tests only whether a file is there, not what it
        // holds. Record 100 is among the kept ones, as 100 % 3 is 1.
        WriteBytes(Book(n == 100 ? id + ".KVF" : id + ".kvf"), {1});
        expected.push_back(texts.path);
    }
    ASSERT_EQ(STORAGE_OK, storage.SaveBookTable(head));
    // The list is freed before the load, so the result can come only from the saved table.
    FreeRecordList(head);
    EXPECT_EQ(expected, Paths(Chain(storage.LoadBookTable()).get()));
}

namespace {

// A storage whose presence test raises IndexScanAbort from another thread at its second call.
class AbortingStorage : public CPCHDDStorage {
public:
    using CPCHDDStorage::CPCHDDStorage;
    BOOL RecordFileExists(const tag_MgrContentsTbl* record) override
    {
        // Joining the thread before going on makes sure the flag is set when the real test runs.
        // The second record is therefore still judged, and the stop takes effect before the third.
        if (++calls == 2)
            std::thread([] { IndexScanAbort = 1; }).join();
        return CPCHDDStorage::RecordFileExists(record);
    }
    // Counts from construction on. The later check for exactly 2 holds because RebuildIndex does
    // not call the presence test.
    int calls = 0;
};

} // namespace

TEST_F(PCHDDStorageTest, AbortKeepsWhatWasNotYetTested)
{
    CPCHDDStorage(m_root.Path().c_str());
    const char* names[] = {"ABOOK001", "ABOOK002", "ABOOK003", "ABOOK004"};
    for (const char* name : names)
        WriteTestBook(Book(std::string(name) + ".kvf"), name);
    AbortingStorage storage(m_root.Path().c_str());
    Chain table(storage.RebuildIndex());
    ASSERT_EQ(4u, Paths(table.get()).size());
    ASSERT_EQ(STORAGE_OK, storage.SaveBookTable(table.get()));
    // Every book gone; the filter is stopped while it tests its second record: the last two
    // records, not yet tested, stay.
    for (const char* name : names)
        fs::remove(Book(std::string(name) + ".kvf"));
    // Records 1 and 2 are tested and dropped; 3 and 4 stay although their files are gone too,
    // since an interrupted filter must not discard what it has not checked.
    Chain loaded(storage.LoadBookTable());
    EXPECT_EQ((std::vector<std::string>{"/DATA/EBOOK/KOVA/BOOK/ABOOK003.kvf", "/DATA/EBOOK/KOVA/BOOK/ABOOK004.kvf"}),
              Paths(loaded.get()));
    EXPECT_EQ(2, storage.calls);

    // During the scan: raised at the open of the first file, the other files are not looked at
    // (not one of them, none a book, is deleted).
    for (int i = 0; i < 4; ++i)
        WriteBytes(Book("junk" + std::to_string(i) + ".txt"), {1, 2, 3});
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_OPEN;
    plan.nth = 1;
    plan.folder = storage.GetBookFolder().GetString();
    // Runs at the matching open and waits for its thread, so the flag is up before the scan moves
    // on to a second file.
    plan.action = [](FileFaultOp, const char*) { std::thread([] { IndexScanAbort = 1; }).join(); };
    CFileFaultInjector injector(plan);
    tag_MgrContentsTbl* list = nullptr;
    // A stopped scan returns 0. The file already opened is still finished and deleted, which
    // leaves 3 of the 4.
    EXPECT_EQ(0, CMgrTblFile::ScanBookFolder(&storage, &list));
    EXPECT_EQ(3u, FolderEntries(storage.GetBookFolder().GetString()).size());
    // The flag is global to the process and would otherwise stay raised for the tests that follow.
    IndexScanAbort = 0;
}

TEST_F(PCHDDStorageTest, BadSearchHistoryIsDeletedAndAGoodOneKept)
{
    CPCHDDStorage storage(m_root.Path().c_str());
    TestRecordTexts texts;
    Chain found(MakeTestRecord(texts));
    ASSERT_EQ(1, storage.SaveSearchHistory({found.get()}, 1, "猫", 42));
    std::vector<CString> paths;
    DWORD field = 0, time = 0;
    CString text;
    storage.LoadSearchHistory(&paths, &field, &text, &time);
    EXPECT_EQ(1u, paths.size());
    EXPECT_EQ(42u, time);
    EXPECT_TRUE(fs::exists(Booklist("SearchHistory.dat")));
    // Three bytes cannot even hold the 32-bit magic, so the file reads as bad. The load then
    // empties the path list and removes the file.
    WriteBytes(Booklist("SearchHistory.dat"), {1, 2, 3});
    storage.LoadSearchHistory(&paths, &field, &text, &time);
    EXPECT_TRUE(paths.empty());
    EXPECT_FALSE(fs::exists(Booklist("SearchHistory.dat")));
}

TEST_F(PCHDDStorageTest, VerifyRecordBookIdReadsTheFilesBookId)
{
    CPCHDDStorage storage(m_root.Path().c_str());
    WriteTestBook(Book("VERIFY01.kvf"), "VERIFY01");
    Chain table(storage.RebuildIndex());
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(1, CMgrTblFile::VerifyRecordBookId(&storage, table.get()));
    // Rewrites the file under the same name with another BookID. The record still says VERIFY01,
    // so the check has to read the file and not just its name.
    WriteTestBook(Book("VERIFY01.kvf"), "VERIFY02");
    EXPECT_EQ(0, CMgrTblFile::VerifyRecordBookId(&storage, table.get()));
    table->flags = CONTENTS_DICTIONARY;
    EXPECT_EQ(0, CMgrTblFile::VerifyRecordBookId(&storage, table.get()));
}
