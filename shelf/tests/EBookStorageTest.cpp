// The storage base: record file names, set folders and file kinds (hostile names among them),
// the base operations, the clone and the progress hold.
#include "shelf/EBookStorage.h"

#include "shelf/tests/support/ShelfTestSupport.h"

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Lets a unique_ptr own a record together with those linked behind it, so a table loaded from a
// file is released as a whole.
struct ChainDeleter {
    void operator()(tag_MgrContentsTbl* r) const { FreeRecordList(r); }
};
using Record = std::unique_ptr<tag_MgrContentsTbl, ChainDeleter>;

// The flags are set afterwards because the maker takes the texts alone; the other fields keep what
// it gave them.
Record WithPath(const char* path, BYTE flags)
{
    TestRecordTexts texts;
    texts.path = path;
    Record record(MakeTestRecord(texts));
    record->flags = flags;
    return record;
}

// A storage that replaces nothing but the device path.
class PlainStorage : public CEBookStorage {
public:
    // Neither file has to exist: the tests also use the storage before anything was saved.
    explicit PlainStorage(const TestFolder& folder)
        : CEBookStorage(folder.File("MgrTbl.dat").c_str(), folder.File("MgrTag.dat").c_str())
    {}
    // The folder is fixed and the name comes from the record, so a card path turns into a PC path.
    // CloneRecord gets the path of its copy from here.
    CString GetDevicePath(const tag_MgrContentsTbl* record) override
    {
        return CString("/DATA/EBOOK/KOVA/BOOK/") + GetRecordFileName(record);
    }
};

} // namespace

// The name before the first dot keeps its case, while the ending takes the case of its kind:
// Book.Tar.KVX becomes Book.tar.kvx, and c7654321.fpd becomes c7654321.FPD. A set folder is
// accepted when the part right before the name is an S with seven more characters and no dot,
// after either kind of separator. S12 is too short and X1234567 has the wrong letter, so both give
// an empty folder while the file name is still returned.
TEST(EBookStorage, RecordFileNamesAndSetFolders)
{
    const struct {
        const char* path;
        BYTE flags;
        const char* name;
        const char* setFolder;
    } cases[] = {
        {"/DATA/EBOOK/KOVA/DIC/S1234567/C7654321.FPD", CONTENTS_SET_MEMBER, "C7654321.FPD", "S1234567/"},
        {"a:/EBOOK/KOVA/DIC/S1234567/c7654321.fpd", CONTENTS_SET, "c7654321.FPD", "S1234567/"},
        {"/DATA/EBOOK/KOVA/BOOK/Book.KVF", CONTENTS_BOOK, "Book.kvf", ""},
        {"/DATA/EBOOK/KOVA/BOOK/Book.Tar.KVX", CONTENTS_BOOK_PROTECTED, "Book.tar.kvx", ""},
        {"/DATA/EBOOK/KOVA/DIC/c1234567.fpd", CONTENTS_DICTIONARY, "c1234567.FPD", ""},
        {"\\DATA\\EBOOK\\KOVA\\BOOK\\Abc.KVF", CONTENTS_BOOK, "Abc.kvf", ""},
        {"/A.KV", CONTENTS_BOOK, "", ""}, // a separator among the last five characters
        {"ABC.K", CONTENTS_BOOK, "ABC.k", ""},
        {"Ab.K", CONTENTS_BOOK, "Ab.K", ""}, // shorter than five characters: its case stays
        {"abc", CONTENTS_BOOK, "abc", ""},
        // Hostile names from an index file another program wrote.
        {"/DATA/EBOOK/KOVA/BOOK/../..", CONTENTS_BOOK, "", ""},
        {"/../..", CONTENTS_BOOK, "", ""},
        {"..", CONTENTS_BOOK, "", ""},
        {".", CONTENTS_BOOK, "", ""},
        {"", CONTENTS_BOOK, "", ""},
        {"a:", CONTENTS_BOOK, "", ""},
        {"x\\..\\..\\y", CONTENTS_BOOK, "", ""},
        {"/DATA/EBOOK/KOVA/BOOK/c:evil.kvf", CONTENTS_BOOK, "", ""},
        {"/DATA/EBOOK/KOVA/BOOK/a\tb.kvf", CONTENTS_BOOK, "", ""},
        {"/DATA/EBOOK/KOVA/BOOK/", CONTENTS_BOOK, "", ""},
        {"/DATA/EBOOK/KOVA/DIC/../C7654321.FPD", CONTENTS_SET_MEMBER, "C7654321.FPD", ""},
        {"C7654321.FPD", CONTENTS_SET_MEMBER, "C7654321.FPD", ""},
        {"/S1234567/C7654321.FPD", CONTENTS_SET_MEMBER, "C7654321.FPD", "S1234567/"},
        {"/DATA/S12/C7654321.FPD", CONTENTS_SET_MEMBER, "C7654321.FPD", ""},
        {"/DATA/S12.4567/C7654321.FPD", CONTENTS_SET_MEMBER, "C7654321.FPD", ""},
        {"/DATA/S1234567\\C7654321.FPD", CONTENTS_HIDDEN_SET, "C7654321.FPD", "S1234567/"},
        {"/DATA/X1234567/C7654321.FPD", CONTENTS_SET_MEMBER, "C7654321.FPD", ""},
    };
    // Both functions get the same record, since a path may have a usable name and no usable
    // folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Record record = WithPath(c.path, c.flags);
        EXPECT_STREQ(c.name, CEBookStorage::GetRecordFileName(record.get()));
        EXPECT_STREQ(c.setFolder, CEBookStorage::GetRecordSetFolder(record.get()));
    }
    EXPECT_STREQ("", CEBookStorage::GetRecordFileName(nullptr));
}

// Case does not matter and neither does a dot: "kvf" alone is a KVF file. With fewer than three
// characters, as in "vf", there is no ending to compare and the kind is OTHER.
TEST(EBookStorage, FileKindsByTheLastThreeCharacters)
{
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"x.ANT", FILE_KIND_ANT}, {"x.Kvx", FILE_KIND_KVX}, {"x.txt", FILE_KIND_OTHER},    {"x.sid", FILE_KIND_SID},
        {"a.kvf", FILE_KIND_KVF}, {"C.FPD", FILE_KIND_FPD}, {"MgrTbl.dat", FILE_KIND_DAT}, {"kvf", FILE_KIND_KVF},
        {"vf", FILE_KIND_OTHER},  {"", FILE_KIND_OTHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kind, CEBookStorage::GetFileKind(c.name, static_cast<WORD>(std::strlen(c.name))));
    }
    // The length claims five characters, so the null pointer itself has to be noticed before
    // anything is read.
    EXPECT_EQ(FILE_KIND_OTHER, CEBookStorage::GetFileKind(nullptr, 5));
}

TEST(EBookStorage, BaseOperations)
{
    TestFolder folder;
    PlainStorage storage(folder);
    // The base reports that it can't be written to and is available at the same time; the two
    // answers are independent.
    EXPECT_EQ(STORAGE_NOT_WRITABLE, storage.GetWriteState());
    EXPECT_TRUE(storage.IsAvailable());
    EXPECT_EQ(nullptr, storage.RebuildIndex());
    Record record = WithPath("/DATA/EBOOK/KOVA/BOOK/A.kvf", CONTENTS_BOOK);
    EXPECT_STREQ("", storage.GetBookPath(record.get()));
    EXPECT_STREQ("", storage.GetAnnotationPath(record.get()));
    EXPECT_EQ(STORAGE_OK, storage.DeleteBook(record.get()));
    EXPECT_EQ(STORAGE_FAILED, storage.CopySetIndexFile(nullptr, folder.Path().c_str(), record.get()));
    EXPECT_TRUE(storage.VerifyEntry(record.get()));
    // Starts at a value other than 0 so that the check shows the call wrote to it. The other three
    // outputs are null, which the call must accept.
    DWORD time = 99;
    storage.LoadSearchHistory(nullptr, nullptr, nullptr, &time);
    EXPECT_EQ(0u, time);
    EXPECT_EQ(1, storage.SaveSearchHistory({}, 0, "", 0));
    // Tables: missing files load as nothing; saved ones load back.
    EXPECT_EQ(nullptr, storage.LoadBookTable());
    EXPECT_EQ(nullptr, storage.LoadCategoryTable());
    // One record is a complete table. What comes back is a separate chain with its own owner, so
    // the comparison is by the path's text.
    EXPECT_EQ(STORAGE_OK, storage.SaveBookTable(record.get()));
    Record loaded(storage.LoadBookTable());
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ(record->path, loaded->path);
    // The default categories are returned and also written to the file: the same load gave null a
    // few lines earlier and must now give a list. The returned list and the loaded one are
    // separate, and each has to be freed.
    CategoryTableNode* defaults = storage.ResetCategoryTable();
    ASSERT_NE(nullptr, defaults);
    CategoryTableNode* read = storage.LoadCategoryTable();
    EXPECT_NE(nullptr, read);
    FreeCategoryList(defaults);
    FreeCategoryList(read);
    EXPECT_EQ(nullptr, storage.GetAddedSetRecord());
}

TEST(EBookStorage, CloneTakesThisStoragesDevicePathAndNoCardFlag)
{
    TestFolder folder;
    PlainStorage storage(folder);
    Record card = WithPath("a:/EBOOK/KOVA/BOOK/NEKO0001.kvf", CONTENTS_BOOK | CONTENTS_ON_CARD);
    // Category and order get values other than 0, otherwise the zeros expected in the clone would
    // prove nothing.
    card->categoryId = 5;
    card->order = 3;
    Record clone(storage.CloneRecord(card.get()));
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ("/DATA/EBOOK/KOVA/BOOK/NEKO0001.kvf", clone->path);
    EXPECT_EQ(CONTENTS_BOOK, clone->flags);
    EXPECT_EQ(0, clone->categoryId);
    EXPECT_EQ(0, clone->order);
    EXPECT_EQ(card->recordLength + 3, clone->recordLength); // "/DATA/EBOOK" against "a:/EBOOK"
    // The thumbnail is compared by content, the title by address: the clone needs texts of its own
    // because each record is freed separately.
    EXPECT_EQ(0, std::memcmp(card->thumbnail, clone->thumbnail, card->thumbnailLength));
    EXPECT_NE(card->title, clone->title);
    // A path that yields no file name can't be given a device path, so no clone is made. The
    // temporary record lives until the end of this statement, long enough for the call.
    EXPECT_EQ(nullptr, storage.CloneRecord(WithPath("..", CONTENTS_BOOK).get()));
}

TEST(EBookStorage, ProgressHoldKeepsTheValue)
{
    TestFolder folder;
    PlainStorage storage(folder);
    // A start value that is no valid progress shows that the 0 below was written by the storage.
    float progress = -1;
    storage.GetProgress(&progress);
    EXPECT_EQ(0.0f, progress);
    storage.SetProgress(0.25f);
    storage.HoldProgress(1);
    // A value set during the hold is dropped: reading still gives 0.25, not 0.75.
    storage.SetProgress(0.75f);
    storage.GetProgress(&progress);
    EXPECT_EQ(0.25f, progress);
    storage.HoldProgress(0);
    // After the release values are taken again, also one lower than the value held. The values
    // used here have exact binary forms, so comparing floats for equality is sound.
    storage.SetProgress(0.0f);
    storage.GetProgress(&progress);
    EXPECT_EQ(0.0f, progress);
}
