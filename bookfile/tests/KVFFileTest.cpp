/*
 * Writes small books with BookBuilder into a temporary folder, damages some of them on purpose,
 * and checks what CKVFFile and the free functions beside it make of them. Write turns a filled
 * builder into a file and keeps the resulting offsets in layout; the test then opens the path and
 * compares fields, positions and error codes. Since layout describes the last book written,
 * expected offsets have to be taken before the next Write.
 */
#include "bookfile/KVFFile.h"

#include "bookfile/KVFXMLInfo.h"
#include "platform/FileFaults.h"
#include "platform/TextConv.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace {

std::u16string Str(const CStringX<CStringXTraitsW>& s)
{
    return std::u16string(static_cast<const char16_t*>(s), s.GetLength());
}

class KVFFileTest : public ::testing::Test {
protected:
    // The default name is the same for each call, so a second Write in a test replaces the earlier
    // book. Tests that need two books at once pass names.
    std::string Write(const BookBuilder& builder, const std::string& name = "book.kvf")
    {
        const std::string path = folder.File(name);
        layout = builder.WriteTo(path);
        return path;
    }

    TestFolder folder;
    BookLayout layout;
};

} // namespace

TEST_F(KVFFileTest, OpensAVersion800BookWithEveryHeaderFieldAndItsThumbnail)
{
    BookBuilder b;
    b.fileHeader.keyWord = 0x0155;
    b.fileHeader.rootObjectId = 3;
    b.bookHeader.bookValue = 0xA1B2C3D4;
    b.bookHeader.layoutFlags = 1;
    b.bookHeader.resolution = 1200;
    b.bookHeader.pageWidth = 480;
    b.bookHeader.pageHeight = 640;
    b.bookHeader.byte46 = 5;
    b.bookHeader.bytes48[19] = 0x77;
    b.bookHeader.tocObjectId = 30;
    b.bookHeader.tocOffset = 31;
    b.bookHeader.thumbnailType = 19;
    b.thumbnail = {'B', 'M', 1, 2, 3};
    b.AddObject(3, {0, 1, 2, 3});
    b.metadata.bookId = "BOOK-800";
    const std::string path = Write(b);

    CKVFFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    const tagKVFFileHeader& fh = *file.m_pFileHeader;
    EXPECT_EQ(fh.version, 800);
    EXPECT_EQ(fh.keyWord, 0x0155);
    EXPECT_EQ(fh.rootObjectId, 3u);
    EXPECT_EQ(fh.objectCount, 1u);
    EXPECT_EQ(fh.objectTableOffset, layout.tableOffset);
    const tagKVFBookHeader& bh = *file.m_pBookHeader;
    EXPECT_EQ(bh.bookValue, 0xA1B2C3D4u);
    EXPECT_EQ(bh.layoutFlags, 1);
    EXPECT_EQ(bh.resolution, 1200);
    EXPECT_EQ(bh.pageWidth, 480);
    EXPECT_EQ(bh.pageHeight, 640);
    EXPECT_EQ(bh.byte46, 5);
    EXPECT_EQ(bh.bytes48[19], 0x77);
    EXPECT_EQ(bh.tocObjectId, 30u);
    EXPECT_EQ(bh.tocOffset, 31u);
    EXPECT_EQ(bh.metadataLength, layout.metadataBlockLength);
    EXPECT_EQ(bh.thumbnailType, 19);
    ASSERT_EQ(bh.thumbnailLength, 5u);
    ASSERT_NE(bh.thumbnail, nullptr);
    EXPECT_EQ(std::vector<BYTE>(bh.thumbnail, bh.thumbnail + 5), b.thumbnail);
    ASSERT_NE(bh.xmlInfo, nullptr);
    EXPECT_EQ(Str(bh.xmlInfo->Title), u"Test Book");
    // Open has read the headers, the metadata and the thumbnail, yet leaves the position at 0.
    EXPECT_EQ(file.m_dwReadPos, 0u);

    file.Close();
    EXPECT_EQ(file.m_pFileHeader, nullptr);
    EXPECT_EQ(file.m_pBookHeader, nullptr);
    EXPECT_EQ(file.m_hFile, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(file.m_strPath.IsEmpty());
    file.Close();
}

TEST_F(KVFFileTest, AVersion799BookHasItsMetadataAt78AndNoThumbnail)
{
    BookBuilder b;
    b.fileHeader.version = 799;
    b.bookHeader.thumbnailType = 19; // not written: a 799 header has no such field
    b.metadata.bookId = "OLDBOOK";
    const std::string path = Write(b);
    ASSERT_EQ(layout.metadataOffset, 78u);

    CKVFFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    // The fields that a 799 header lacks come out as 0 and null. Reading on past offset 78 would
    // take metadata bytes for them.
    EXPECT_EQ(file.m_pBookHeader->thumbnailLength, 0u);
    EXPECT_EQ(file.m_pBookHeader->thumbnailType, 0);
    EXPECT_EQ(file.m_pBookHeader->thumbnail, nullptr);
    CStringX<CStringXTraitsW> id;
    ASSERT_TRUE(file.GetBookId(id));
    EXPECT_EQ(Str(id), u"OLDBOOK");
}

// The limits count UTF-16 units after trimming: 2 units fail, 3 and 16 pass, 17 fail. Open and
// ReadBookIdFromFile have to agree on every row.
TEST_F(KVFFileTest, AcceptsBookIdsOfThreeToSixteenUnits)
{
    const struct {
        std::string bookId;
        bool opens;
    } cases[] = {
        {"AB", false},
        {"ABC", true},
        {"ABCDEFGHIJKLMNOP", true},
        {"ABCDEFGHIJKLMNOPQ", false},
        {"  AB  ", false}, // trimmed before it is measured
        // Three units of UTF-16 in nine bytes of UTF-8.
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bookId);
        BookBuilder b;
        b.metadata.bookId = c.bookId;
        const std::string path = Write(b);
        CKVFFile file;
        EXPECT_EQ(file.Open(path.c_str()) != FALSE, c.opens);
        char16_t id[KVF_BOOKID_MAX];
        EXPECT_EQ(ReadBookIdFromFile(path.c_str(), id) != FALSE, c.opens);
    }
}

TEST_F(KVFFileTest, ReadBookIdFromFileFillsSixteenUnitsWithoutATerminator)
{
    BookBuilder b;
    b.metadata.bookId = "ABCDEFGHIJKLMNOP";
    b.thumbnail.assign(100, 0xEE);
    // The extra unit is a guard: a terminator written behind a full id would overwrite the '#' at
    // index 16.
    char16_t id[KVF_BOOKID_MAX + 1];
    std::fill(std::begin(id), std::end(id), u'#');
    ASSERT_TRUE(ReadBookIdFromFile(Write(b).c_str(), id));
    EXPECT_EQ(std::u16string(id, KVF_BOOKID_MAX + 1), u"ABCDEFGHIJKLMNOP#");

    b.metadata.bookId = "XYZ";
    std::fill(std::begin(id), std::end(id), u'#');
    ASSERT_TRUE(ReadBookIdFromFile(Write(b).c_str(), id));
    // Reading up to the first zero gives "XYZ" only if the unit after a short id was set to 0;
    // otherwise '#' units would follow.
    EXPECT_EQ(std::u16string(id), u"XYZ");

    EXPECT_FALSE(ReadBookIdFromFile(folder.File("missing.kvf").c_str(), id));
}

TEST_F(KVFFileTest, ReadBookIdFromFileNeedsOnlyTheBookId)
{
    // The rest of the metadata is not walked: an unknown structure around the BookID is fine,
    // a missing BookID is not.
    BookBuilder b;
    b.SetMetadataXml("<Info><BookInfo><BookID> QUICK </BookID></BookInfo><Other/></Info>");
    char16_t id[KVF_BOOKID_MAX];
    ASSERT_TRUE(ReadBookIdFromFile(Write(b).c_str(), id));
    EXPECT_EQ(std::u16string(id), u"QUICK");

    b.SetMetadataXml("<Info><BookInfo><Title>No id</Title></BookInfo></Info>");
    EXPECT_FALSE(ReadBookIdFromFile(Write(b).c_str(), id));
}

// Each row damages an otherwise default book, and all of them must end in the same state: no
// handle, no headers, an empty path and ERROR_INVALID_DATA.
TEST_F(KVFFileTest, RefusesDamagedFilesAndStaysClosed)
{
    struct Case {
        const char* name;
        void (*damage)(BookBuilder&);
    } cases[] = {
        {"big-endian magic", [](BookBuilder& b) { b.fileHeader.magic = {0, 'K', 0, 'V', 0, 'F', 0, 0}; }},
        {"magic without its U+0000", [](BookBuilder& b) { b.fileHeader.magic[6] = 'X'; }},
        {"cut inside the file header", [](BookBuilder& b) { b.truncateTo = 20; }},
        {"cut inside the book header", [](BookBuilder& b) { b.truncateTo = 60; }},
        {"cut inside the metadata", [](BookBuilder& b) { b.truncateTo = 90; }},
        {"table offset inside the file header", [](BookBuilder& b) { b.fileHeader.objectTableOffset = 16; }},
        {"metadata that is not zlib", [](BookBuilder& b) { b.metadataBlock = std::vector<BYTE>(40, 0x55); }},
        {"metadata length of 0", [](BookBuilder& b) { b.bookHeader.metadataLength = 0; }},
        {"XML that is not well formed", [](BookBuilder& b) { b.SetMetadataXml("<Info><BookInfo></Info>"); }},
        {"no Info element", [](BookBuilder& b) { b.SetMetadataXml("<Book><BookID>ABCDEF</BookID></Book>"); }},
        {"thumbnail longer than the file", [](BookBuilder& b) { b.bookHeader.thumbnailLength = 0xFFFFFFF0; }},
        {"thumbnail cut short",
         [](BookBuilder& b) {
             // The header claims 51 bytes where 50 were written, so the last byte is missing.
             b.thumbnail.assign(50, 1);
             b.bookHeader.thumbnailLength = 51;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookBuilder b;
        c.damage(b);
        const std::string path = Write(b);
        CKVFFile file;
        EXPECT_FALSE(file.Open(path.c_str()));
        EXPECT_EQ(file.m_hFile, INVALID_HANDLE_VALUE);
        EXPECT_EQ(file.m_pFileHeader, nullptr);
        EXPECT_EQ(file.m_pBookHeader, nullptr);
        EXPECT_TRUE(file.m_strPath.IsEmpty());
        EXPECT_EQ(ERROR_INVALID_DATA, file.GetOpenError());
    }
    // A missing file keeps the system's own error code, and a null path fails without being
    // reported as a damaged book.
    CKVFFile file;
    EXPECT_FALSE(file.Open(folder.File("missing.kvf").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, file.GetOpenError());
    EXPECT_FALSE(file.Open(nullptr));
    EXPECT_NE(ERROR_INVALID_DATA, file.GetOpenError());
}

// A file that could not be read is not taken for one that is not a book.
TEST_F(KVFFileTest, OpenErrorTellsAnUnreadableFileFromAForeignOne)
{
    const std::string path = Write(BookBuilder());
    // Fails the first, second and third read in turn, so that the error is passed on from several
    // stages of Open.
    for (unsigned nth : {1u, 2u, 3u}) {
        SCOPED_TRACE(nth);
        FileFaultPlan plan;
        plan.ops = FILE_FAULT_READ;
        plan.nth = nth;
        plan.error = ERROR_IO_DEVICE;
        CFileFaultInjector injector(plan);
        CKVFFile file;
        EXPECT_FALSE(file.Open(path.c_str()));
        EXPECT_EQ(ERROR_IO_DEVICE, file.GetOpenError());
    }
    // The plan fails the first open. The second call on the same object succeeds and has to
    // replace the old error with ERROR_SUCCESS.
    FileFaultPlan plan;
    plan.ops = FILE_FAULT_OPEN;
    plan.nth = 1;
    plan.error = ERROR_SHARING_VIOLATION;
    CFileFaultInjector injector(plan);
    CKVFFile file;
    EXPECT_FALSE(file.Open(path.c_str()));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, file.GetOpenError());
    EXPECT_TRUE(file.Open(path.c_str()));
    EXPECT_EQ(ERROR_SUCCESS, file.GetOpenError());
}

// The refused call must not disturb the path, headers or handle of the first book. A caller has to
// Close before opening another.
TEST_F(KVFFileTest, OpenOnAnOpenFileFailsAndKeepsIt)
{
    BookBuilder b;
    const std::string first = Write(b, "first.kvf");
    const std::string second = Write(b, "second.kvf");
    CKVFFile file;
    ASSERT_TRUE(file.Open(first.c_str()));
    EXPECT_FALSE(file.Open(second.c_str()));
    EXPECT_EQ(std::string(file.m_strPath), first);
    EXPECT_NE(file.m_pBookHeader, nullptr);
    EXPECT_NE(file.m_hFile, INVALID_HANDLE_VALUE);
}

// The table offset is the last position Seek accepts. Reads with a null buffer skip bytes and obey
// the same limit, while reads into a buffer may go on into the table.
TEST_F(KVFFileTest, NoSeekGoesBeyondTheObjectTableOffset)
{
    BookBuilder b;
    b.AddObject(1, std::vector<BYTE>(64, 0xAB));
    const std::string path = Write(b);
    CKVFFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    const DWORD table = file.m_pFileHeader->objectTableOffset;
    EXPECT_TRUE(file.Seek(table));
    EXPECT_FALSE(file.Seek(table + 1));
    EXPECT_EQ(file.m_dwReadPos, table);
    EXPECT_TRUE(file.Seek(layout.objectOffsets[0]));
    BYTE bytes[4];
    ASSERT_TRUE(file.Read(bytes, 4));
    EXPECT_EQ(bytes[3], 0xAB);
    EXPECT_EQ(file.m_dwReadPos, layout.objectOffsets[0] + 4);
    // 4 bytes read and 60 skipped make up the object's 64 bytes, which end exactly at the table.
    EXPECT_TRUE(file.Read(nullptr, 60));
    EXPECT_EQ(file.m_dwReadPos, table);
    EXPECT_FALSE(file.Read(nullptr, 1));
    // A short read at the end of the file fails and the position still follows the file.
    ASSERT_TRUE(file.Seek(table));
    // One object gives one table entry of 16 bytes, so asking for 32 runs past the end of the
    // file. Byte 0 of the entry is the low byte of id 1.
    BYTE entry[32];
    EXPECT_FALSE(file.Read(entry, 32));
    EXPECT_TRUE(file.Seek(table));
    EXPECT_TRUE(file.Read(entry, 16));
    EXPECT_EQ(entry[0], 1);
}

// The sum takes the first 84 bytes one by one, then three whole words of each table entry. Here
// the entries add 0x10 + 3 + 0x20 + 2 = 53 and the two object offsets to the header sum.
TEST_F(KVFFileTest, ChecksumAddsTheHeaderBytesAndEachEntrysIdOffsetAndSize)
{
    BookBuilder empty;
    std::vector<BYTE> bytes = empty.Build();
    const DWORD headerSum = std::accumulate(bytes.begin(), bytes.begin() + 84, 0u);
    EXPECT_EQ(ComputeBookFileChecksum(Write(empty).c_str()), headerSum);

    BookBuilder b;
    b.AddObject(0x10, {1, 2, 3});
    b.AddObject(0x20, {4, 5});
    b.objects[1].entryReserved = 0x1000; // the fourth word is not added
    bytes = b.Build();
    const std::string path = Write(b);
    const DWORD expected = std::accumulate(bytes.begin(), bytes.begin() + 84, 0u) + 0x10 + layout.objectOffsets[0] + 3 +
                           0x20 + layout.objectOffsets[1] + 2;
    EXPECT_EQ(ComputeBookFileChecksum(path.c_str()), expected);
    CKVFFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    // A position other than 0 shows that ComputeChecksum puts it back after reading the header and
    // the table.
    file.Seek(40);
    EXPECT_EQ(file.ComputeChecksum(), expected);
    EXPECT_EQ(file.m_dwReadPos, 40u);
}

// The sum is kept in 32 bits: adding 0xFFFFFFF0 is the same as taking away 16, so with the size of
// 4 the entry contributes its offset less 12. Metadata that cannot be unpacked stops Open but not
// the checksum.
TEST_F(KVFFileTest, ChecksumWrapsAndNeedsNoMetadata)
{
    BookBuilder b;
    b.metadataBlock = std::vector<BYTE>(40, 0x55); // the book itself does not open
    b.AddObject(0xFFFFFFF0, {1, 2, 3, 4});
    const std::vector<BYTE> bytes = b.Build();
    const std::string path = Write(b);
    CKVFFile file;
    EXPECT_FALSE(file.Open(path.c_str()));
    const DWORD expected =
        std::accumulate(bytes.begin(), bytes.begin() + 84, 0u) + 0xFFFFFFF0u + layout.objectOffsets[0] + 4u;
    EXPECT_EQ(ComputeBookFileChecksum(path.c_str()), expected);
}

// 0 is the answer to each failure here. The first book claims 3 objects with one entry in its
// table, so the second entry cannot be read.
TEST_F(KVFFileTest, ChecksumIsZeroWhenTheFileCannotBeRead)
{
    BookBuilder countTooLarge;
    countTooLarge.AddObject(1, {1});
    countTooLarge.fileHeader.objectCount = 3;
    BookBuilder wrongMagic;
    wrongMagic.fileHeader.magic[0] = 'k';
    BookBuilder shorterThan84;
    // Version 799 with empty metadata and no objects ends at byte 78, six short of the 84 bytes
    // that are summed for this version too.
    shorterThan84.fileHeader.version = 799;
    shorterThan84.metadataBlock = std::vector<BYTE>{};
    shorterThan84.fileHeader.objectTableOffset = 78;
    EXPECT_EQ(ComputeBookFileChecksum(Write(countTooLarge, "a.kvf").c_str()), 0u);
    EXPECT_EQ(ComputeBookFileChecksum(Write(wrongMagic, "b.kvf").c_str()), 0u);
    EXPECT_EQ(ComputeBookFileChecksum(Write(shorterThan84, "c.kvf").c_str()), 0u);
    EXPECT_EQ(ComputeBookFileChecksum(folder.File("missing.kvf").c_str()), 0u);
    CKVFFile closed;
    EXPECT_EQ(closed.ComputeChecksum(), 0u);
}

// The id must match the file name exactly, whereas the extension is compared without regard to
// case: ABC123.KVX counts as canonical although the canonical name ends in .kvx. The extension of
// the opened file decides between .kvf and .kvx.
TEST_F(KVFFileTest, CanonicalNameIsTheBookIdWithTheBookExtension)
{
    BookBuilder b;
    b.metadata.bookId = "ABC123";
    CKVFFile kvf;
    ASSERT_TRUE(kvf.Open(Write(b, "ABC123.kvf").c_str()));
    char buffer[KVF_CANONICAL_NAME_SIZE];
    EXPECT_STREQ(kvf.GetCanonicalName(buffer), "ABC123.kvf");
    EXPECT_STREQ(kvf.GetCanonicalName(), "ABC123.kvf");
    EXPECT_TRUE(kvf.IsCanonicalName());

    CKVFFile store;
    ASSERT_TRUE(store.Open(Write(b, "ABC123.KVX").c_str()));
    EXPECT_STREQ(store.GetCanonicalName(), "ABC123.kvx");
    EXPECT_TRUE(store.IsCanonicalName());

    const char* const notCanonical[] = {"abc123.kvf", "ABC1234.kvf", "ABC123.dlkbt", "ABC123"};
    for (const char* name : notCanonical) {
        SCOPED_TRACE(name);
        CKVFFile file;
        ASSERT_TRUE(file.Open(Write(b, name).c_str()));
        EXPECT_FALSE(file.IsCanonicalName());
    }

    b.metadata.bookId = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    const std::string japanese = b.metadata.bookId + ".kvf";
    CKVFFile utf8;
    ASSERT_TRUE(utf8.Open(Write(b, japanese).c_str()));
    EXPECT_EQ(std::string(utf8.GetCanonicalName()), japanese);
    EXPECT_TRUE(utf8.IsCanonicalName());

    CKVFFile closed;
    EXPECT_EQ(closed.GetCanonicalName(), nullptr);
    EXPECT_FALSE(closed.IsCanonicalName());
}

// Such books open normally; only the name is refused. A slash or backslash would turn the name
// into a path, and control characters are refused too, among them U+0085, written here as the
// bytes C2 85.
TEST_F(KVFFileTest, ABookIdThatCannotNameAFileGivesNoCanonicalName)
{
    const char* const bookIds[] = {"../../etc", "ab/cd", "ab\\cd", "tab\there", "del\x7F", "c1\xC2\x85mid"};
    for (const char* bookId : bookIds) {
        SCOPED_TRACE(bookId);
        BookBuilder b;
        b.metadata.bookId = bookId;
        CKVFFile file;
        ASSERT_TRUE(file.Open(Write(b).c_str()));
        EXPECT_EQ(file.GetCanonicalName(), nullptr);
        EXPECT_FALSE(file.IsCanonicalName());
    }
    // The length is passed because a scan for the terminator would stop at the U+0000 after two
    // units and miss it.
    const char16_t withNul[] = {u'a', u'b', 0, u'c'};
    EXPECT_FALSE(IsBookIdUsableAsFileName(withNul, 4));
    // One and two dots name directories; three dots are an ordinary name.
    EXPECT_FALSE(IsBookIdUsableAsFileName(u".", 1));
    EXPECT_FALSE(IsBookIdUsableAsFileName(u"..", 2));
    EXPECT_TRUE(IsBookIdUsableAsFileName(u"...", 3));
    EXPECT_TRUE(IsBookIdUsableAsFileName(u"a.b c", 5));
}

// The /./ in the path given to Open is gone from the full path. Before Open there is no path and
// the result is null.
TEST_F(KVFFileTest, FullPathIsAbsolute)
{
    BookBuilder b;
    const std::string path = Write(b);
    CKVFFile file;
    EXPECT_EQ(file.GetFullPath(), nullptr);
    ASSERT_TRUE(file.Open((folder.Path() + "/./book.kvf").c_str()));
    char buffer[MAX_PATH];
    EXPECT_STREQ(file.GetFullPath(buffer), path.c_str());
    EXPECT_STREQ(file.GetFullPath(), path.c_str());
}
