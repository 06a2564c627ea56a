// The stream cursor: piecewise reads equal to the whole decoded stream in every encoding, reads
// that would pass the end, failed opens, and reads through a reader whose preload thread runs.
#include "bookfile/KVFStreamCursor.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/Thread.h"

#include <algorithm>
#include <string>

namespace {

// Each test writes a small book with ObjectWriter and ReaderTestBook, opens a stream in it by
// object id and compares what the cursor returns with the bytes that went in. A cursor gets its
// book either from a path through OpenFile or from an already open reader through Open, and both
// ways are checked. ReadInPieces drains a cursor for the tests that need the whole stream. Objects
// have to be added before Write, because the tests read the book back from the path that Write
// returns.
constexpr WORD kPlain = 0, kCompressed = 0x100, kScrambled = 0x200, kBoth = 0x300;

// Reads the rest of the stream in pieces of varying size; fails the test when a read fails.
Bytes ReadInPieces(CKVFStreamCursor& cursor)
{
    // The sizes are used in turn, and the last piece is cut to what is left. For 5000 bytes the
    // pieces are 1, 3, 777, 4096 and then 123 instead of 65536. Starting with one byte puts the
    // later reads at uneven offsets, also inside a UTF-16 unit.
    static const DWORD kPieces[] = {1, 3, 777, 4096, 65536, 2};
    Bytes out;
    for (size_t i = 0; cursor.GetRemaining() > 0; ++i) {
        DWORD n = std::min(kPieces[i % std::size(kPieces)], cursor.GetRemaining());
        size_t at = out.size();
        // The buffer grows before its pointer is taken, since growing may move it. That is why the
        // position is kept as an offset.
        out.resize(at + n);
        if (!cursor.Read(out.data() + at, n)) {
            ADD_FAILURE() << "a read of " << n << " bytes at " << at << " failed";
            // Without the break a read that keeps failing would loop forever, as the remaining
            // count would not fall. The failure is recorded with ADD_FAILURE because a fatal
            // assertion cannot be used in a function that returns a value.
            break;
        }
    }
    return out;
}

} // namespace

TEST(KVFStreamCursor, PiecewiseReadsEqualTheWholeStream)
{
    const Bytes content = NoiseBytes(5000);
    // 3000 units make 6000 bytes, all the same character, so this content compresses well.
    const Bytes text = Utf16Bytes(std::u16string(3000, u'\u3042'));
    for (WORD type : {KVF_TYPE_SOUND_DATA, KVF_TYPE_TEXT}) {
        for (WORD flags : {kPlain, kCompressed, kScrambled, kBoth}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", flags " + std::to_string(flags));
            const Bytes& data = type == KVF_TYPE_TEXT ? text : content;
            ObjectWriter object(5, type);
            object.Stream(data, flags, kTestKeyBase);
            ReaderTestBook book;
            book.Add(object);
            std::string path = book.Write();

            // This cursor stays open until the end of the round, so the reader below opens the
            // same file a second time beside it.
            CKVFStreamCursor own;
            ASSERT_TRUE(own.OpenFile(path.c_str(), 5));
            EXPECT_EQ(own.GetHeader().objectType, type);
            EXPECT_EQ(own.GetHeader().streamFlags, flags);
            // The remaining count is in decoded bytes, so it equals the input size also where the
            // stored length differs from it.
            EXPECT_EQ(own.GetRemaining(), data.size());
            EXPECT_EQ(ReadInPieces(own), data);

            CKVFReader reader;
            ASSERT_TRUE(reader.Open(path.c_str(), TRUE));
            CKVFStreamCursor shared;
            ASSERT_TRUE(shared.Open(&reader, 5));
            EXPECT_EQ(ReadInPieces(shared), data);
            shared.Close();
            EXPECT_FALSE(shared.IsOpen());
            // The reader stays open and usable after its cursor closed.
            auto* loaded = dynamic_cast<CKVFStream*>(reader.GetObject(5, KVF_LOAD_ALL));
            ASSERT_NE(loaded, nullptr);
            // m_decodedLength counts bytes. The comparison copies them out before the object is
            // released.
            EXPECT_EQ(Bytes(loaded->m_pData, loaded->m_pData + loaded->m_decodedLength), data);
            reader.ReleaseObject(dynamic_cast<CKVFObject*>(loaded));
        }
    }
}

TEST(KVFStreamCursor, CompressedScrambledStreamAcrossChunks)
{
    // Stored without compression the stream is longer than one chunk of the access.
    const Bytes content = NoiseBytes(KVF_ACCESS_CHUNK + 300000, 7);
    ObjectWriter sound(5, KVF_TYPE_SOUND_DATA);
    // The last argument 0 is what keeps the compressed form from shrinking, so that the stored
    // bytes reach past the first chunk.
    sound.Stream(content, kBoth, kTestKeyBase, 0);
    ReaderTestBook book;
    book.Add(sound);
    CKVFStreamCursor cursor;
    ASSERT_TRUE(cursor.OpenFile(book.Write().c_str(), 5));
    // Guards the premise of the test: with a shorter stored stream the reads below would not cross
    // a chunk.
    EXPECT_GT(cursor.GetHeader().storedLength, KVF_ACCESS_CHUNK);
    EXPECT_EQ(ReadInPieces(cursor), content);
}

TEST(KVFStreamCursor, ReadPastTheEndFailsAndReadsNothing)
{
    const Bytes content = NoiseBytes(100);
    ObjectWriter sound(5, KVF_TYPE_SOUND_DATA);
    sound.Stream(content, kCompressed, kTestKeyBase);
    ReaderTestBook book;
    book.Add(sound);
    CKVFStreamCursor cursor;
    ASSERT_TRUE(cursor.OpenFile(book.Write().c_str(), 5));

    Bytes piece(200, 0xEE);
    EXPECT_TRUE(cursor.Read(piece.data(), 0));
    ASSERT_TRUE(cursor.Read(piece.data(), 40));
    EXPECT_EQ(Bytes(piece.begin(), piece.begin() + 40), Bytes(content.begin(), content.begin() + 40));
    // Wipes the 40 bytes just read, so that the comparison after the refused read can cover the
    // whole buffer.
    std::fill(piece.begin(), piece.end(), 0xEE);
    // 100 bytes less the 40 read leave 60, so 61 is the smallest request that must be refused. It
    // is refused whole: no byte is written and the position stays.
    EXPECT_FALSE(cursor.CanRead(61));
    EXPECT_FALSE(cursor.Read(piece.data(), 61));
    EXPECT_EQ(piece, Bytes(200, 0xEE));
    EXPECT_EQ(cursor.GetRemaining(), 60u);
    ASSERT_TRUE(cursor.Read(piece.data(), 60));
    EXPECT_EQ(Bytes(piece.begin(), piece.begin() + 60), Bytes(content.begin() + 40, content.end()));
    EXPECT_EQ(cursor.GetRemaining(), 0u);
    EXPECT_FALSE(cursor.Read(piece.data(), 1));
    // At the end a read of zero bytes still succeeds, while one byte fails.
    EXPECT_TRUE(cursor.Read(piece.data(), 0));
}

TEST(KVFStreamCursor, FailedOpensLeaveTheCursorClosed)
{
    const Bytes content = NoiseBytes(64);
    ReaderTestBook book;
    ObjectWriter good(5, KVF_TYPE_SOUND_DATA);
    good.Stream(content);
    book.Add(good);
    ObjectWriter noFlags(6, KVF_TYPE_SOUND_DATA);
    noFlags.Tag(KVF_TAG_STORED_LENGTH, 64).Tag(KVF_TAG_STREAM_BEGIN).Raw(content).Tag(KVF_TAG_STREAM_END);
    book.Add(noFlags);
    ObjectWriter noLength(7, KVF_TYPE_SOUND_DATA);
    noLength.Tag(KVF_TAG_STREAM_FLAGS, 0).Tag(KVF_TAG_STREAM_BEGIN).Raw(content).Tag(KVF_TAG_STREAM_END);
    book.Add(noLength);
    ObjectWriter noStream(8, KVF_TYPE_PARAGRAPH_ATR);
    noStream.Tag(KVF_TAG_PARAGRAPH_SOUND_DATA, 5);
    book.Add(noStream);
    ObjectWriter undefinedTag(9, KVF_TYPE_SOUND_DATA);
    undefinedTag.Tag(KVF_TAG_STREAM_FLAGS, 0)
        .Tag(KVF_TAG_STORED_LENGTH, 64)
        .U16(KVF_TAG_UNDEFINED)
        .Tag(KVF_TAG_STREAM_BEGIN)
        .Raw(content)
        .Tag(KVF_TAG_STREAM_END);
    book.Add(undefinedTag);
    ObjectWriter damagedZlib(10, KVF_TYPE_SOUND_DATA);
    // The two bytes go in as the stored form itself, and the open has to report the damage without
    // waiting for the first read.
    damagedZlib.StoredStream(Bytes{4, 0}, kCompressed); // a size prefix cut short
    book.Add(damagedZlib);
    const std::string path = book.Write();

    ReaderTestBook unscrambled;
    unscrambled.builder.fileHeader.keyWord = 0; // key base 0: a scrambled stream cannot be read
    ObjectWriter scrambled(5, KVF_TYPE_SOUND_DATA);
    scrambled.Stream(content, kScrambled, kTestKeyBase);
    unscrambled.Add(scrambled);
    const std::string unscrambledPath = unscrambled.Write("unscrambled.kvf");

    // The paths are held as strings, so the pointers passed to OpenFile stay valid for the whole
    // loop.
    const struct {
        const char* name;
        std::string path;
        DWORD id;
    } cases[] = {
        {"object id 0", path, 0},
        {"object id 0 of a missing book", book.folder.File("missing.kvf"), 0},
        {"a missing book", book.folder.File("missing.kvf"), 5},
        {"id not in the table", path, 99},
        {"no stream flags tag", path, 6},
        {"no stored length tag", path, 7},
        {"no stream", path, 8},
        {"an undefined tag before the stream", path, 9},
        {"a size prefix cut short", path, 10},
        {"scrambled in a book without a key base", unscrambledPath, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKVFStreamCursor cursor;
        EXPECT_FALSE(cursor.OpenFile(c.path.c_str(), c.id));
        EXPECT_FALSE(cursor.IsOpen());
        // A closed cursor can still be asked for its remaining count and for a read.
        EXPECT_EQ(cursor.GetRemaining(), 0u);
        BYTE byte = 0;
        EXPECT_FALSE(cursor.Read(&byte, 1));
        // A failed open leaves the cursor ready for another.
        EXPECT_TRUE(cursor.OpenFile(path.c_str(), 5));
    }

    CKVFStreamCursor cursor;
    EXPECT_FALSE(cursor.Open(nullptr, 5));
    CKVFReader closed;
    EXPECT_FALSE(cursor.Open(&closed, 5));
    ASSERT_TRUE(cursor.OpenFile(path.c_str(), 5));
    // An open cursor refuses another open, by path as well as through a reader, and keeps its
    // stream: all 64 bytes still come out below.
    EXPECT_FALSE(cursor.OpenFile(path.c_str(), 5));
    CKVFReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), TRUE));
    EXPECT_FALSE(cursor.Open(&reader, 5));
    EXPECT_EQ(ReadInPieces(cursor), content);
    cursor.Close();
    // Closing twice is allowed.
    cursor.Close();
    EXPECT_FALSE(cursor.IsOpen());
}

TEST(KVFStreamCursor, ReadsThroughAReaderWhosePreloadThreadRuns)
{
    constexpr DWORD kTexts = 400;
    ReaderTestBook book;
    for (DWORD id = 1; id <= kTexts; ++id) {
        ObjectWriter text(id, KVF_TYPE_TEXT);
        // The id also varies the content, and the checks below make the expected bytes again from
        // the same two arguments. Odd ids are compressed and scrambled, even ids only scrambled.
        text.Stream(NoiseBytes(3000, id), id % 2 ? kBoth : kScrambled, kTestKeyBase);
        book.Add(text);
    }
    const Bytes sound = NoiseBytes(2 * KVF_ACCESS_CHUNK, 99);
    ObjectWriter soundData(1000, KVF_TYPE_SOUND_DATA);
    soundData.Stream(sound, kBoth, kTestKeyBase, 0);
    book.Add(soundData);

    CKVFReader reader;
    ASSERT_TRUE(reader.Open(book.Write().c_str(), FALSE));
    // The id is unsigned, so the loop has to stop at 1: a test for 0 or more would never be false.
    for (DWORD id = kTexts; id >= 1; --id) {
        CKVFStreamCursor cursor;
        ASSERT_TRUE(cursor.Open(&reader, id)) << id;
        ASSERT_EQ(ReadInPieces(cursor), NoiseBytes(3000, id)) << id;
    }
    CKVFStreamCursor cursor;
    ASSERT_TRUE(cursor.Open(&reader, 1000));
    EXPECT_EQ(ReadInPieces(cursor), sound);

    ASSERT_NE(reader.m_hPreloadThread, nullptr);
    // The cache is looked at only after the thread has ended. Earlier, a text it had not reached
    // yet could be missing.
    WaitForSingleObject(reader.m_hPreloadThread, INFINITE);
    for (DWORD id = 1; id <= kTexts; ++id) {
        auto* text = dynamic_cast<CKVFStream*>(reader.FindCached(id));
        ASSERT_NE(text, nullptr) << id;
        // The cached copies must be right although cursors read the same objects while they could
        // still be loading.
        ASSERT_EQ(Bytes(text->m_pData, text->m_pData + text->m_decodedLength), NoiseBytes(3000, id)) << id;
    }
}
