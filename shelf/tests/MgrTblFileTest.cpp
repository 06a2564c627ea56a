// The book table file: its bytes, what makes it invalid, and that a write never loses the old file.
#include "shelf/MgrTblFile.h"
#include "shelf/ShelfFile.h"

#include "shelf/tests/support/ShelfTestSupport.h"

#include "platform/FileApi.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Lets a unique_ptr own a whole chain through its first record. To part a chain, the link has to
// be cleared by hand, or two owners would free the same records.
struct ChainDeleter {
    void operator()(tag_MgrContentsTbl* r) const { FreeRecordList(r); }
};
using Chain = std::unique_ptr<tag_MgrContentsTbl, ChainDeleter>;

// Lengths are in bytes and an odd one is rounded down: 5 bytes give two units.
std::u16string Text(const WCHAR* text, WORD bytes) { return std::u16string(text, bytes / 2); }

// Compares the stored fields of two records. The caller says whether the expiry should agree,
// because a plain write does not keep it.
void ExpectSameRecord(const tag_MgrContentsTbl& a, const tag_MgrContentsTbl& b, bool sameExpiry)
{
    EXPECT_EQ(a.recordLength, b.recordLength);
    EXPECT_EQ(Text(a.title, a.titleLength), Text(b.title, b.titleLength));
    // The text alone would not tell 4 bytes from 5, since both give two units, so the byte length
    // is compared as well.
    EXPECT_EQ(a.titleLength, b.titleLength);
    EXPECT_EQ(Text(a.titleReading, a.titleReadingLength), Text(b.titleReading, b.titleReadingLength));
    EXPECT_EQ(Text(a.author, a.authorLength), Text(b.author, b.authorLength));
    EXPECT_EQ(Text(a.authorReading, a.authorReadingLength), Text(b.authorReading, b.authorReadingLength));
    EXPECT_EQ(Text(a.publisher, a.publisherLength), Text(b.publisher, b.publisherLength));
    EXPECT_STREQ(a.path, b.path);
    EXPECT_EQ(a.pathLength, b.pathLength);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(0, std::memcmp(a.contentId, b.contentId, sizeof a.contentId));
    EXPECT_EQ(0, std::memcmp(a.bookId, b.bookId, sizeof a.bookId));
    EXPECT_EQ(0, std::memcmp(a.creationDate, b.creationDate, sizeof a.creationDate));
    EXPECT_EQ(a.fileSize, b.fileSize);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.lastRead, b.lastRead);
    EXPECT_EQ(a.categoryId, b.categoryId);
    EXPECT_EQ(a.order, b.order);
    if (sameExpiry) {
        EXPECT_EQ(a.expiry, b.expiry);
    }
    EXPECT_EQ(a.thumbnailType, b.thumbnailType);
    // Has to hold before the bytes are compared, because the comparison reads as many bytes from b
    // as a has.
    ASSERT_EQ(a.thumbnailLength, b.thumbnailLength);
    EXPECT_EQ(0, std::memcmp(a.thumbnail, b.thumbnail, a.thumbnailLength));
}

// Three records: every text and the thumbnail present with odd and even unit counts, a book ID of
// 16 units and a date of 15 bytes (no terminators); all texts and the thumbnail empty; and a
// title of an odd byte length as another program may store it.
Chain MakeVariedChain()
{
    TestRecordTexts full;
    full.title = u"吾輩は猫"; // 4 units
    full.titleReading = u"わがはいはねこ"; // 7 units
    full.bookId = u"ABCDEFGHIJKLMNOP";
    full.creationDate = "2004-01-30T12:0";
    full.path = "/DATA/EBOOK/KOVA/BOOK/ABCDEFGHIJKLMNOP.kvf";
    full.thumbnailBytes = 4096;
    TestRecordTexts empty;
    empty.title = empty.titleReading = empty.author = empty.authorReading = empty.publisher = u"";
    empty.path = "";
    empty.thumbnailBytes = 0;
    // The records are linked through raw pointers, and the chain gets its owner at the return.
    tag_MgrContentsTbl* first = MakeTestRecord(full, 1);
    first->next = MakeTestRecord(empty, 2);
    first->next->flags = CONTENTS_DICTIONARY;
    tag_MgrContentsTbl* odd = MakeTestRecord(TestRecordTexts(), 3);
    // Changing the length by hand makes the stored record length stale. It is worked out again
    // below, or the write would refuse the record.
    odd->titleLength = 5; // two whole units and one byte more
    UpdateRecordLength(*odd);
    first->next->next = odd;
    return Chain(first);
}

} // namespace

// The same chain is written in both forms, and each form is read back and walked in step with the
// original.
TEST(MgrTblFile, ChainOfEveryKindOfFieldReadsBackFieldForField)
{
    TestFolder folder;
    CMgrTblFile file(folder.File("MgrTbl.dat").c_str());
    Chain chain = MakeVariedChain();
    for (BOOL forCard : {FALSE, TRUE}) {
        SCOPED_TRACE(forCard);
        ASSERT_EQ(CMgrTblFile::TBL_WRITE_OK,
                  forCard ? file.WriteTblFileForCard(chain.get()) : file.WriteTblFile(chain.get()));
        tag_MgrContentsTbl* read = nullptr;
        ASSERT_EQ(CMgrTblFile::TBL_READ_OK, file.ReadTblFile(&read));
        Chain back(read);
        const tag_MgrContentsTbl* b = back.get();
        for (const tag_MgrContentsTbl* a = chain.get(); a; a = a->next, b = b->next) {
            // Stops if fewer records came back than were written. The check after the loop catches
            // the opposite case.
            ASSERT_NE(nullptr, b);
            ExpectSameRecord(*a, *b, forCard);
            // The card form keeps the expiry and the plain form stores 0 in its place.
            EXPECT_EQ(forCard ? a->expiry : 0u, b->expiry);
            // The checksum and the work mark belong to the program at run time and read back as
            // zero.
            EXPECT_EQ(0u, b->checksum);
            EXPECT_EQ(0u, b->workMark);
        }
        EXPECT_EQ(nullptr, b);
    }
}

TEST(MgrTblFile, ReadThumbnailsStayWholeWhateverBecomesOfTheirTable)
{
    // The records read from one file share its bytes for their thumbnails: a record kept after
    // the rest of its chain went, a copy kept after the record went, a thumbnail replaced, and
    // the table written again byte for byte.
    TestFolder folder;
    CMgrTblFile file(folder.File("MgrTbl.dat").c_str());
    Chain chain = MakeVariedChain();
    ASSERT_EQ(CMgrTblFile::TBL_WRITE_OK, file.WriteTblFile(chain.get()));
    const std::vector<BYTE> written = ReadBytes(file.GetPath().GetString());
    tag_MgrContentsTbl* read = nullptr;
    ASSERT_EQ(CMgrTblFile::TBL_READ_OK, file.ReadTblFile(&read));
    std::vector<BYTE> again;
    // Writes the records before anything is changed, to show that their shared thumbnails give the
    // same bytes as the file.
    for (const tag_MgrContentsTbl* r = read; r; r = r->next)
        ASSERT_TRUE(CMgrTblFile::WriteTblRecord(again, *r, FALSE));
    EXPECT_EQ(written, again);

    Chain kept(read);
    // For a moment both owners reach the second record. The link has to be cleared before either
    // of them is reset.
    Chain rest(kept->next);
    kept->next = nullptr;
    const BYTE replacement[] = {9, 8, 7};
    // Replaces the thumbnail of one record only. The bytes shared with the others must not change
    // with it.
    ASSERT_TRUE(SetRecordThumbnail(*rest, replacement, sizeof replacement, 2));
    rest.reset();
    // The copy is made after the rest of the chain went, and then outlives the record it was
    // copied from.
    Chain copy(CopyRecord(*kept));
    ASSERT_NE(nullptr, copy);
    kept.reset();
    // With an empty thumbnail the comparison below would say nothing about the shared bytes.
    ASSERT_GT(chain->thumbnailLength, 0);
    // The table was written in the plain form, so the expiry is left out of the comparison.
    ExpectSameRecord(*chain, *copy, false);
}

// Pins the layout of one record by building it byte by byte in the test, so a change made to both
// the writer and the reader would still be noticed.
TEST(MgrTblFile, OneRecordHasTheDevicesBytes)
{
    TestRecordTexts t;
    t.title = u"猫";
    t.titleReading = u"ねこ";
    t.author = u"A";
    t.authorReading = u"";
    t.publisher = u"PB";
    t.path = "/DATA/EBOOK/KOVA/BOOK/猫.kvf"; // the kanji is two bytes in the file
    t.bookId = u"CAT";
    t.creationDate = "2004-01-30";
    t.thumbnailBytes = 3;
    // The seed 5 shows up again in the numbers expected below, such as 100005 and the IDs that
    // count up from 5.
    Chain record(MakeTestRecord(t, 5));
    std::vector<BYTE> bytes;
    ASSERT_TRUE(CMgrTblFile::WriteTblRecord(bytes, *record, TRUE));
    // The path is stored in code page 932, where the kanji takes the bytes 94 4C. That makes 22 +
    // 2 + 4 = 28 bytes.
    const std::string path932 = "/DATA/EBOOK/KOVA/BOOK/\x94\x4C.kvf";
    ByteWriter w;
    // 101 bytes are fixed, and the variable parts add 2 + 4 + 2 + 0 + 4 + 28 + 3, which gives a
    // record length of 144.
    w.U16(static_cast<WORD>(101 + 2 + 4 + 2 + 0 + 4 + path932.size() + 3));
    // Seven lengths follow the record length: five texts, the path and the thumbnail. The empty
    // reading of the author still has its length word of 0.
    w.U16(2).U16(4).U16(2).U16(0).U16(4).U16(static_cast<WORD>(path932.size())).U16(3);
    w.U8(CONTENTS_BOOK);
    for (int i = 0; i < 16; ++i)
        w.U8(static_cast<BYTE>(5 + i));
    // The book ID fills a field of 32 bytes, here 6 of text and 26 of zeros. The date below fills
    // 15 in the same way.
    w.Utf16(u"CAT").Zeros(26);
    w.Bytes("2004-01-30", 10).Zeros(5);
    w.Utf16(u"猫").Utf16(u"ねこ").Utf16(u"A").Utf16(u"PB");
    w.Bytes(path932.data(), path932.size());
    w.U32(100005).U32(0x5F000005).U32(0x60000005).U16(5).U16(5).U32(0xFFFFFFFF).U8(19);
    w.U8(5).U8(12).U8(19);
    EXPECT_EQ(w.Data(), bytes);
    EXPECT_EQ(bytes.size(), record->recordLength);
}

// A table is taken whole or not at all: one bad length anywhere gives no records, even if the
// records before it are sound.
TEST(MgrTblFile, ValidityOfTheFile)
{
    TestFolder folder;
    const std::string path = folder.File("MgrTbl.dat");
    CMgrTblFile file(path.c_str());
    Chain chain = MakeVariedChain();
    ASSERT_EQ(CMgrTblFile::TBL_WRITE_OK, file.WriteTblFile(chain.get()));
    const std::vector<BYTE> good = ReadBytes(path);
    // This is also where the second record starts. Its title length is 2 bytes further on and its
    // thumbnail length 14.
    const size_t first = chain->recordLength;
    // Works on a copy of the good file, so the cases do not build on one another.
    auto patched = [&](size_t at, WORD value) {
        std::vector<BYTE> bytes = good;
        StoreLE16(bytes.data() + at, value);
        return bytes;
    };
    std::vector<BYTE> longer = good;
    longer.push_back(0);
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        int result;
        int records;
    } cases[] = {
        {"empty", {}, CMgrTblFile::TBL_READ_OK, 0},
        {"as written", good, CMgrTblFile::TBL_READ_OK, 3},
        {"one byte more", longer, CMgrTblFile::TBL_READ_INVALID, 0},
        {"one byte less", std::vector<BYTE>(good.begin(), good.end() - 1), CMgrTblFile::TBL_READ_INVALID, 0},
        {"a lone length byte", {0x65}, CMgrTblFile::TBL_READ_INVALID, 0},
        {"title length beyond the bytes left", patched(first + 2, 0xFFF0), CMgrTblFile::TBL_READ_INVALID, 0},
        {"thumbnail length beyond", patched(first + 14, 0xFFFF), CMgrTblFile::TBL_READ_INVALID, 0},
        {"R one more than its parts", patched(0, static_cast<WORD>(first + 1)), CMgrTblFile::TBL_READ_INVALID, 0},
        {"R one less than its parts", patched(0, static_cast<WORD>(first - 1)), CMgrTblFile::TBL_READ_INVALID, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        // Starts with a pointer that is not null and not a record. ReadTblFile has to overwrite it
        // on a refusal too, or the walk and the owner below would follow it.
        tag_MgrContentsTbl* read = reinterpret_cast<tag_MgrContentsTbl*>(&folder);
        EXPECT_EQ(c.result, file.ReadTblFile(&read));
        Chain back(read);
        int count = 0;
        for (const tag_MgrContentsTbl* r = read; r; r = r->next)
            ++count;
        EXPECT_EQ(c.records, count);
    }
    // A file that is not there has a result of its own and is neither empty nor invalid.
    DeleteFileA(path.c_str());
    tag_MgrContentsTbl* read = nullptr;
    EXPECT_EQ(CMgrTblFile::TBL_READ_CANNOT_OPEN, file.ReadTblFile(&read));
    EXPECT_EQ(nullptr, read);
}

// A record that does not add up has to be found before the old table is touched.
TEST(MgrTblFile, RecordWhoseLengthDoesNotAddUpIsRefusedAndNothingIsWritten)
{
    TestFolder folder;
    const std::string path = folder.File("MgrTbl.dat");
    CMgrTblFile file(path.c_str());
    Chain chain = MakeVariedChain();
    ASSERT_EQ(CMgrTblFile::TBL_WRITE_OK, file.WriteTblFile(chain.get()));
    const std::vector<BYTE> old = ReadBytes(path);
    struct Bad {
        const char* name;
        void (*spoil)(tag_MgrContentsTbl&);
    };
    // The last case raises the path length and the record length together, so the sum still agrees
    // and only a comparison with the path itself reveals it.
    const Bad bad[] = {
        {"R one more", [](tag_MgrContentsTbl& r) { ++r.recordLength; }},
        {"a title longer than R says", [](tag_MgrContentsTbl& r) { r.titleLength += 2; }},
        {"a path length that is not the path's", [](tag_MgrContentsTbl& r) { ++r.pathLength, ++r.recordLength; }},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        Chain spoiled = MakeVariedChain();
        // Spoils the third record, so two sound ones come first and a writer that stored them on
        // the way would be noticed.
        b.spoil(*spoiled->next->next);
        EXPECT_EQ(CMgrTblFile::TBL_WRITE_FAILED, file.WriteTblFile(spoiled.get()));
        EXPECT_EQ(old, ReadBytes(path));
        // The refusal must not leave a temporary file beside the table either.
        EXPECT_EQ(std::vector<std::string>{"MgrTbl.dat"}, FolderEntries(folder.Path()));
    }
    // The parts of a record cannot pass 65,535 bytes in the first place.
    Chain big(MakeTestRecord());
    std::vector<BYTE> thumbnail(0xFFFF);
    // The thumbnail alone is accepted at 65,535 bytes, but with the 101 fixed bytes the record
    // would need at least 65,636, more than its length word can hold.
    ASSERT_TRUE(SetRecordThumbnail(*big, thumbnail.data(), thumbnail.size(), 19));
    EXPECT_FALSE(UpdateRecordLength(*big));
}

TEST(MgrTblFile, EveryFaultWhileWritingLeavesTheOldTable)
{
    TestFolder folder;
    const std::string path = folder.File("MgrTbl.dat");
    CMgrTblFile file(path.c_str());
    Chain chain = MakeVariedChain();
    ASSERT_EQ(CMgrTblFile::TBL_WRITE_OK, file.WriteTblFile(chain.get()));
    // One record with another seed, so its bytes differ from the table already there and a partial
    // replacement would show.
    Chain other(MakeTestRecord(TestRecordTexts(), 9));
    ExpectFaultsLeaveOldFile(path, [&] { return file.WriteTblFile(other.get()) == CMgrTblFile::TBL_WRITE_OK; });
}

// Separates the causes a caller has to tell apart: an attribute that can be cleared, a place that
// cannot be reached and a volume that refuses the write.
TEST(MgrTblFile, WriteResultsSortTheCauses)
{
    TestFolder folder;
    Chain chain(MakeTestRecord());
    // A read-only table is made writable and replaced.
    const std::string path = folder.File("MgrTbl.dat");
    WriteBytes(path, {});
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(CMgrTblFile::TBL_WRITE_OK, CMgrTblFile(path.c_str()).WriteTblFile(chain.get()));
    // A folder that is gone is a missing medium.
    EXPECT_EQ(CMgrTblFile::TBL_WRITE_MEDIUM_ERROR,
              CMgrTblFile(folder.File("gone/MgrTbl.dat").c_str()).WriteTblFile(chain.get()));
    // A write-protected volume refuses, and its table stays as it was.
    const std::string card = folder.File("card");
    ASSERT_TRUE(CreateDirectoryA(card.c_str(), nullptr));
    // The first function fills the folder while it can still be written, and the second one runs
    // on the read-only volume. Its result tells which check failed: 1 for the wrong write result,
    // 2 for a changed table.
    const int result = RunOnReadOnlyVolume(
        card,
        [](const std::string& root) {
            WriteBytes(root + "/MgrTbl.dat", {1, 2, 3});
        },
        [&](const std::string& root) {
            const std::string table = root + "/MgrTbl.dat";
            // Expects the plain failure and not the medium error, because the volume is there and
            // can be read.
            if (CMgrTblFile(table.c_str()).WriteTblFile(chain.get()) != CMgrTblFile::TBL_WRITE_FAILED)
                return 1;
            return ReadBytes(table) == std::vector<BYTE>{1, 2, 3} ? 0 : 2;
        });
    // Mounting depends on the machine, so the test is skipped where it is not possible. The checks
    // before it have already run.
    if (result == kNoReadOnlyVolume)
        GTEST_SKIP() << "no read-only volume can be mounted here";
    EXPECT_EQ(0, result);
}
