/*
 * Tests the functions through which the scrapbook reads objects from the open book. They act on
 * one current client, a global that SourceBook sets to a client over a real book file and that
 * must be null again when a test ends. Opening an object yields a record, which is used for
 * reading its stream and then given back. The tests cover a stream held in memory, a stream read
 * lazily, an object with no stream, and calls made without a client or a book.
 */
#include "scrapbook/ScrapSource.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/ObjectWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr WORD kKeyWord = 0x0142;
constexpr DWORD kPage = 20, kSound = 21, kAtr = 22;

// The term i * 7 repeats every 256 bytes; i / 251 shifts each later stretch, so that data from a
// wrong offset is noticed. Byte 0 is the seed, and byte 2048 is the seed plus 8, though 2048 * 7
// is a multiple of 256.
std::vector<BYTE> Pattern(size_t n, BYTE seed)
{
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = BYTE(seed + i * 7 + i / 251);
    return bytes;
}

// A book with a page whose scrambled stream is held in memory, a compressed and scrambled sound
// stream read lazily, and a page attribute without a stream; the client over its reader is
// current.
struct SourceBook {
    // The order matters: the file is written before the reader opens it, and the client needs the
    // opened reader. The streams are member initializers, so they are filled before this body
    // runs.
    SourceBook()
    {
        book.fileHeader.keyWord = kKeyWord;
        page = ObjectWriter(kPage, KVF_TYPE_PAGE)
                   .IdList(KVF_TAG_CONTAINED_OBJECTS, {})
                   .Stream(pageStream, KVF_STREAM_SCRAMBLED | 0x12, 0x42)
                   .End();
        atr = ObjectWriter(kAtr, KVF_TYPE_PAGE_ATR).End();
        book.AddObject(kPage, page);
        book.AddObject(kSound, ObjectWriter(kSound, KVF_TYPE_SOUND_DATA)
                                   .Stream(sound, KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED | 0x05, 0x42)
                                   .End());
        book.AddObject(kAtr, atr);
        book.WriteTo(folder.File("book.kvf"));
        EXPECT_TRUE(reader.Open(folder.File("book.kvf").c_str(), TRUE));
        client = std::make_unique<CScrapSourceClient>(&reader);
        ScrapSetCurrentClient(client.get());
    }
    ~SourceBook()
    {
        // Destroying the client must also clear the current pointer, or the next test would start
        // with a dangling one. It goes before the reader it uses.
        client.reset();
        EXPECT_EQ(ScrapCurrentClient(), nullptr);
    }

    // Declared first and so destroyed last, after the reader that has a file in it open.
    TestFolder folder;
    BookBuilder book;
    const std::vector<BYTE> pageStream = Pattern(3000, 3);
    const std::vector<BYTE> sound = Pattern(6000, 11);
    std::vector<BYTE> page, atr;
    CKVFReader reader;
    std::unique_ptr<CScrapSourceClient> client;
};

// Having no client and having a client without a book are told apart by the check, with -1 and -2.
// Releasing fails only when there is no client.
TEST(ScrapSource, EveryEntryFailsSoftlyWithoutAClientOrABook)
{
    tagQBObjInfoSet record;
    BYTE buffer[4] = {};
    ASSERT_EQ(ScrapCurrentClient(), nullptr);
    EXPECT_EQ(ScrapSourceCheckObject(1), -1);
    EXPECT_EQ(ScrapSourceOpenObject(1), nullptr);
    EXPECT_EQ(ScrapSourceReadBytes(&record, 0, 4, buffer), -1);
    EXPECT_EQ(ScrapSourceReleaseObject(&record), -1);
    EXPECT_EQ(ScrapSourceGetKeyWord(), 0);

    CScrapSourceClient bookless(nullptr);
    ScrapSetCurrentClient(&bookless);
    EXPECT_EQ(ScrapSourceCheckObject(1), -2);
    EXPECT_EQ(ScrapSourceOpenObject(1), nullptr);
    EXPECT_EQ(ScrapSourceReadBytes(&record, 0, 4, buffer), -1);
    EXPECT_EQ(ScrapSourceReleaseObject(&record), 0);
    EXPECT_EQ(ScrapSourceGetKeyWord(), 0);
    // The client is a local variable, so it is taken out before it goes out of scope.
    ScrapSetCurrentClient(nullptr);
}

TEST(ScrapSource, StreamHeldInMemoryIsCopiedOnlyWhenTheWholeRangeIsThere)
{
    SourceBook b;
    // The check gives 0 even for an id the book does not hold; only opening the object shows that
    // it is missing.
    EXPECT_EQ(ScrapSourceCheckObject(12345), 0);
    EXPECT_EQ(ScrapSourceGetKeyWord(), kKeyWord);
    tagQBObjInfoSet* record = ScrapSourceOpenObject(kPage);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->objectId, kPage);
    EXPECT_EQ(record->type, KVF_TYPE_PAGE);
    EXPECT_EQ(record->streamContentType, 0x12);
    EXPECT_EQ(record->streamSize, 3000u);
    EXPECT_EQ(record->streamSizeCopy, 3000u);
    EXPECT_NE(record->decodedStream, nullptr);
    // The stored bytes after the first tag, through the tag that starts the stream.
    ASSERT_GE(b.page.size(), record->rawByteCount + 8 + 3000);
    EXPECT_EQ(std::vector<BYTE>(record->rawBytes, record->rawBytes + record->rawByteCount),
              std::vector<BYTE>(b.page.begin() + 8, b.page.begin() + 8 + record->rawByteCount));
    // The raw bytes end with the two bytes of the tag that starts the stream; the stream itself is
    // not among them.
    EXPECT_EQ(record->rawBytes[record->rawByteCount - 2], 0x05);
    EXPECT_EQ(record->rawBytes[record->rawByteCount - 1], 0xF5);
    // An object with a stream counts 14 bytes beyond its raw bytes and stream; the object without
    // one further down counts 10.
    EXPECT_EQ(record->writtenSize, record->rawByteCount + 3000 + 14);

    std::vector<BYTE> buffer(2048, 0xEE);
    // The request would end at 4096, past the 3000 bytes there are. It is refused whole, and the
    // 0xEE filling shows that not even the 952 available bytes were copied.
    EXPECT_EQ(ScrapSourceReadBytes(record, 2048, 2048, buffer.data()), -1);
    EXPECT_EQ(buffer, std::vector<BYTE>(2048, 0xEE));
    EXPECT_EQ(ScrapSourceReadBytes(record, 2048, 952, buffer.data()), 0);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 952),
              std::vector<BYTE>(b.pageStream.begin() + 2048, b.pageStream.end()));
    // A null buffer is accepted only when nothing is to be copied.
    EXPECT_EQ(ScrapSourceReadBytes(record, 0, 0, nullptr), 0);
    EXPECT_EQ(ScrapSourceReadBytes(record, 0, 4, nullptr), -1);
    EXPECT_EQ(ScrapSourceReleaseObject(record), 0);
    EXPECT_EQ(b.client->OpenRecords(), 0u);
}

TEST(ScrapSource, LazilyReadStreamComesInOrderWhateverTheOffset)
{
    SourceBook b;
    tagQBObjInfoSet* record = ScrapSourceOpenObject(kSound);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, KVF_TYPE_SOUND_DATA);
    EXPECT_EQ(record->streamContentType, 0x05);
    EXPECT_EQ(record->streamSize, 6000u);
    // No decoded copy exists for this stream, so the reads below have to draw on the file as they
    // go.
    EXPECT_EQ(record->decodedStream, nullptr);
    EXPECT_EQ(record->writtenSize, record->rawByteCount + 6000 + 14);
    std::vector<BYTE> read;
    // The three requests add up to 2048 + 2048 + 1904 = 6000, the whole stream.
    const DWORD asked[][2] = {{0, 2048}, {2048, 2048}, {4096, 1904}};
    for (const auto& a : asked) {
        std::vector<BYTE> chunk(a[1]);
        ASSERT_EQ(ScrapSourceReadBytes(record, a[0], a[1], chunk.data()), 0);
        read.insert(read.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(read, b.sound);
    BYTE more[16];
    // The stream is used up, and asking for offset 0 does not rewind it. To read it again, a
    // caller would have to open the object anew.
    EXPECT_EQ(ScrapSourceReadBytes(record, 0, sizeof more, more), -1);
    EXPECT_EQ(ScrapSourceReleaseObject(record), 0);
}

TEST(ScrapSource, ObjectWithoutAStreamAndAnUnknownId)
{
    SourceBook b;
    EXPECT_EQ(ScrapSourceOpenObject(999), nullptr);
    // A failed open must not leave a record in the client's count.
    EXPECT_EQ(b.client->OpenRecords(), 0u);
    tagQBObjInfoSet* record = ScrapSourceOpenObject(kAtr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, KVF_TYPE_PAGE_ATR);
    EXPECT_EQ(record->streamSize, 0u);
    EXPECT_EQ(record->streamSizeCopy, 0u);
    EXPECT_EQ(record->streamContentType, 0);
    EXPECT_EQ(record->decodedStream, nullptr);
    // With no stream to stop at, the raw bytes run from after the first 8 bytes to the object's
    // end.
    EXPECT_EQ(std::vector<BYTE>(record->rawBytes, record->rawBytes + record->rawByteCount),
              std::vector<BYTE>(b.atr.begin() + 8, b.atr.end()));
    EXPECT_EQ(record->writtenSize, record->rawByteCount + 10);
    BYTE buffer[4];
    EXPECT_EQ(ScrapSourceReadBytes(record, 0, 4, buffer), -1);
    // A failed read leaves the record open; it still has to be released.
    EXPECT_EQ(b.client->OpenRecords(), 1u);
    ScrapSourceReleaseObject(record);
}

// The same object opened twice: each record has bytes of its own, and a record released twice or
// left open when the client goes does no harm.
TEST(ScrapSource, OpeningAndReleasingTwice)
{
    SourceBook b;
    tagQBObjInfoSet* first = ScrapSourceOpenObject(kPage);
    tagQBObjInfoSet* second = ScrapSourceOpenObject(kPage);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->rawBytes, second->rawBytes);
    EXPECT_EQ(b.client->OpenRecords(), 2u);
    // Copied before the first record is released, so the later comparison shows whether the
    // release touched the second one.
    const std::vector<BYTE> raw(first->rawBytes, first->rawBytes + first->rawByteCount);
    EXPECT_EQ(ScrapSourceReleaseObject(first), 0);
    // The second release reports success and must not lower the count again, or it would take away
    // the other record's place.
    EXPECT_EQ(ScrapSourceReleaseObject(first), 0);
    EXPECT_EQ(b.client->OpenRecords(), 1u);
    EXPECT_EQ(std::vector<BYTE>(second->rawBytes, second->rawBytes + second->rawByteCount), raw);
    BYTE head[8];
    EXPECT_EQ(ScrapSourceReadBytes(second, 0, sizeof head, head), 0);
    EXPECT_EQ(std::vector<BYTE>(head, head + 8), std::vector<BYTE>(b.pageStream.begin(), b.pageStream.begin() + 8));
    // A released record is refused for reading, although the same object is still open through the
    // second one.
    EXPECT_EQ(ScrapSourceReadBytes(first, 0, sizeof head, head), -1);
    tagQBObjInfoSet* third = ScrapSourceOpenObject(kSound);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(b.client->OpenRecords(), 2u);
    // second and third are left for the client to give back.
}

} // namespace
