// Object streams: every encoding, chunk boundaries, the 1024-byte scramble rule, and streams
// whose sizes do not add up.
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFStreamCursor.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/ByteOrder.h"

#include <zlib.h>

#include <optional>

namespace {

Bytes StreamData(const CKVFStream* stream)
{
    if (!stream || !stream->m_pData)
        return {};
    return Bytes(stream->m_pData, stream->m_pData + stream->m_decodedLength);
}

// Loads object 5 of a book holding only the given object.
struct OneObjectBook {
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFObject* object = nullptr;

    explicit OneObjectBook(ObjectWriter& writer, int mode = KVF_LOAD_ALL)
    {
        book.Add(writer);
        reader = book.Open();
        object = reader->GetObject(writer.id(), mode);
    }
    ~OneObjectBook() { reader->ReleaseObject(object); }
};

// Object 5 of a book holding only the given sound, loaded with its stream left for reading on
// demand through the access, under the reader's lock.
struct DeferredSound {
    ReaderTestBook book;
    std::unique_ptr<CKVFReader> reader;
    CKVFObject* object = nullptr;
    CKVFObjectAccess* access = nullptr;
    std::optional<CKVFReaderLock> lock;

    explicit DeferredSound(ObjectWriter& sound)
    {
        book.Add(sound);
        reader = book.Open();
        object = reader->GetObject(5, KVF_LOAD_NORMAL);
        if (object)
            access = object->GetStreamPart()->m_access;
        lock.emplace(reader.get());
    }
    ~DeferredSound()
    {
        lock.reset();
        reader->ReleaseObject(object);
    }
};

} // namespace

TEST(KVFObjectAccess, DecodesEveryEncoding)
{
    const Bytes text =
        Utf16Bytes(u"\u543e\u8f29\u306f\u732b\u3067\u3042\u308b\u3002 Plain words repeat, repeat, repeat.");
    const Bytes longNoise = NoiseBytes(3 * KVF_ACCESS_CHUNK + 12345);
    Bytes longText;
    while (longText.size() < 5 * KVF_ACCESS_CHUNK)
        longText.insert(longText.end(), text.begin(), text.end());

    const struct {
        const char* name;
        WORD type;
        const Bytes* content;
        int level;
    } contents[] = {
        {"short page text", KVF_TYPE_PAGE, &text, 6},
        {"text over several chunks", KVF_TYPE_TOC, &longText, 6},
        {"noise over several chunks", KVF_TYPE_TOC, &longNoise, 0},
        {"picture", KVF_TYPE_IMAGE_STREAM, &longNoise, 6},
        {"sound data", KVF_TYPE_SOUND_DATA, &text, 6},
    };
    for (const auto& c : contents) {
        for (WORD encoding : {WORD(0), WORD(0x100), WORD(0x200), WORD(0x300)}) {
            SCOPED_TRACE(testing::Message() << c.name << " flags " << std::hex << encoding);
            ObjectWriter writer(5, c.type);
            writer.Stream(*c.content, encoding | 0x11, kTestKeyBase, c.level);
            OneObjectBook book(writer);
            ASSERT_NE(book.object, nullptr);
            const CKVFStream* stream = book.object->GetStreamPart();
            ASSERT_NE(stream, nullptr);
            EXPECT_TRUE(stream->IsLoaded());
            EXPECT_EQ(stream->GetContentType(), 0x11);
            EXPECT_EQ(StreamData(stream), *c.content);
        }
    }
}

TEST(KVFObjectAccess, ScramblesOnlyTheHeadOfPicturesSoundsAndFonts)
{
    const Bytes content = NoiseBytes(5000, 7);
    const BYTE key = static_cast<BYTE>((5000 % kTestKeyBase + 0x47) % 256);
    Bytes headOnly = content;
    for (size_t i = 0; i < 1024; ++i)
        headOnly[i] ^= key;
    Bytes throughout = content;
    for (BYTE& b : throughout)
        b ^= key;

    for (WORD type : {KVF_TYPE_IMAGE_STREAM, KVF_TYPE_SOUND_DATA, KVF_TYPE_FONT}) {
        ObjectWriter picture(5, type);
        picture.StoredStream(headOnly, 0x200);
        OneObjectBook book(picture);
        ASSERT_NE(book.object, nullptr) << type;
        EXPECT_EQ(StreamData(book.object->GetStreamPart()), content) << type;
    }
    ObjectWriter page(5, KVF_TYPE_TOC);
    page.StoredStream(throughout, 0x200);
    OneObjectBook book(page);
    ASSERT_NE(book.object, nullptr);
    EXPECT_EQ(StreamData(book.object->GetStreamPart()), content);
}

TEST(KVFObjectAccess, StreamsEndingAroundAChunkBoundary)
{
    // Bytes of the object before its stored stream bytes: KVF_TAG_OBJECT_BEGIN, KVF_TAG_STREAM_FLAGS, KVF_TAG_STORED_LENGTH, KVF_TAG_STREAM_BEGIN.
    const DWORD tagBytes = 8 + 4 + 6 + 2;
    int exactPackedEnds = 0;
    for (int shift : {-3, -1, 0, 1, 2, 4}) {
        DWORD storedEnd = KVF_ACCESS_CHUNK + shift;
        SCOPED_TRACE(testing::Message() << "stream ends at chunk " << (shift >= 0 ? "+" : "") << shift);

        Bytes plain = NoiseBytes(storedEnd - tagBytes, 3);
        ObjectWriter plainObject(5, KVF_TYPE_TOC);
        plainObject.Stream(plain, 0x200, kTestKeyBase);
        OneObjectBook plainBook(plainObject);
        ASSERT_NE(plainBook.object, nullptr);
        EXPECT_EQ(StreamData(plainBook.object->GetStreamPart()), plain);

        // Stored (level 0) zlib data is the content plus a fixed overhead and 5 bytes per block:
        // find the content length whose stored stream ends exactly there.
        const size_t target = storedEnd - tagBytes;
        size_t length = target - 10 - 5 * ((target + 65534) / 65535);
        Bytes stored;
        for (int tries = 0; tries < 8; ++tries) {
            stored = EncodeStream(NoiseBytes(length, 4), 0x300, kTestKeyBase, 30, 0);
            if (stored.size() == target)
                break;
            length += stored.size() < target ? 1 : -1;
        }
        if (stored.size() != storedEnd - tagBytes)
            continue; // a block header jumped over this end; the neighbours cover it
        ++exactPackedEnds;
        ObjectWriter packedObject(5, KVF_TYPE_TOC);
        packedObject.StoredStream(stored, 0x300);
        OneObjectBook packedBook(packedObject);
        ASSERT_NE(packedBook.object, nullptr);
        EXPECT_EQ(StreamData(packedBook.object->GetStreamPart()), NoiseBytes(length, 4));
    }
    EXPECT_GE(exactPackedEnds, 4);
}

TEST(KVFObjectAccess, RefusesStreamsWhoseSizesDoNotAddUp)
{
    const Bytes content = Bytes(4000, 'a');
    Bytes packed = EncodeStream(content, 0x100, 0, 30);
    auto withDeclaredSize = [&](DWORD size) {
        Bytes b = packed;
        StoreLE32(b.data(), size);
        return b;
    };
    Bytes truncated(packed.begin(), packed.end() - 6);

    const struct {
        const char* name;
        Bytes stored;
        WORD flags;
        BYTE keyBase;
    } cases[] = {
        {"size beyond what the stored bytes can hold", withDeclaredSize(0x7FFFFFFF), 0x100, kTestKeyBase},
        {"inflates to more than declared", withDeclaredSize(3999), 0x100, kTestKeyBase},
        {"inflates to less than declared", withDeclaredSize(4001), 0x100, kTestKeyBase},
        {"zlib stream cut short", truncated, 0x100, kTestKeyBase},
        {"not zlib data", Bytes(64, 0x55), 0x100, kTestKeyBase},
        {"scrambled in a book without key base", Bytes(10, 1), 0x200, 0},
        {"compressed stream of 3 bytes", Bytes(3, 0), 0x100, kTestKeyBase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectWriter writer(5, KVF_TYPE_TOC);
        writer.StoredStream(c.stored, c.flags);
        ReaderTestBook book;
        book.builder.fileHeader.keyWord = c.keyBase;
        book.Add(writer);
        auto reader = book.Open();
        EXPECT_EQ(reader->GetObject(5, KVF_LOAD_ALL), nullptr);
    }

    // A stored length that runs past the object.
    ObjectWriter overlong(5, KVF_TYPE_TOC);
    overlong.Tag(KVF_TAG_STREAM_FLAGS, 0)
        .Tag(KVF_TAG_STORED_LENGTH, 1000)
        .Tag(KVF_TAG_STREAM_BEGIN)
        .Raw(Bytes(10, 0))
        .Tag(KVF_TAG_STREAM_END);
    ReaderTestBook book;
    book.Add(overlong);
    auto reader = book.Open();
    EXPECT_EQ(reader->GetObject(5, KVF_LOAD_ALL), nullptr);
}

TEST(KVFObjectAccess, DeferredStreamIsReadOnDemand)
{
    const Bytes content = NoiseBytes(3000, 9);
    ObjectWriter sound(5, KVF_TYPE_SOUND_DATA);
    sound.Stream(content, 0x300, kTestKeyBase);
    ReaderTestBook book;
    book.Add(sound);
    auto reader = book.Open();

    CKVFObject* object = reader->GetObject(5, KVF_LOAD_NORMAL);
    ASSERT_NE(object, nullptr);
    CKVFStream* stream = object->GetStreamPart();
    EXPECT_FALSE(stream->IsLoaded());
    ASSERT_NE(stream->m_access, nullptr);

    CKVFReaderLock lock(reader.get());
    Bytes head(1000), rest(2000);
    ASSERT_TRUE(stream->m_access->Read(head.data(), 1000));
    ASSERT_TRUE(stream->m_access->Read(rest.data(), 2000));
    head.insert(head.end(), rest.begin(), rest.end());
    EXPECT_EQ(head, content);
    // Only the closing tags (4 bytes) remain.
    EXPECT_FALSE(stream->m_access->Read(head.data(), 5));
    reader->ReleaseObject(object);
}

TEST(KVFObjectAccess, InflatesIntoTheReadersBufferKeepingAtMostAChunk)
{
    // One stored chunk that inflates to many chunks: a read takes the inflated bytes straight
    // into its own buffer, and the access never holds more than a chunk of them.
    Bytes content(4 * KVF_ACCESS_CHUNK + 12345);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<BYTE>((i / 7) & 0xFF);
    ObjectWriter sound(5, KVF_TYPE_SOUND_DATA);
    sound.Stream(content, 0x300, kTestKeyBase);
    DeferredSound deferred(sound);
    CKVFObjectAccess* access = deferred.access;
    ASSERT_NE(access, nullptr);
    Bytes read(content.size());
    const DWORD pieces[] = {10, 1000, KVF_ACCESS_CHUNK, 2 * KVF_ACCESS_CHUNK};
    DWORD at = 0;
    for (DWORD piece : pieces) {
        ASSERT_TRUE(access->Read(read.data() + at, piece));
        at += piece;
        EXPECT_LE(access->m_bufferLength, KVF_ACCESS_CHUNK) << "after " << at << " bytes";
    }
    ASSERT_TRUE(access->Read(read.data() + at, static_cast<DWORD>(content.size() - at)));
    EXPECT_LE(access->m_bufferLength, KVF_ACCESS_CHUNK);
    EXPECT_TRUE(read == content);

    // The whole stream loaded at once decodes the same.
    ObjectWriter whole(5, KVF_TYPE_SOUND_DATA);
    whole.Stream(content, 0x100);
    OneObjectBook loaded(whole);
    ASSERT_NE(loaded.object, nullptr);
    EXPECT_TRUE(StreamData(loaded.object->GetStreamPart()) == content);
}

TEST(KVFObjectAccess, ReadAfterAFailedReadFailsToo)
{
    // A sound of two chunks whose zlib stream gives one byte less than its size prefix declares:
    // the read that reaches the end fails in the second chunk, after copying from the first.
    const Bytes content = NoiseBytes(KVF_ACCESS_CHUNK + 200000, 11);
    Bytes stored = EncodeStream(content, 0x100, 0, 23, 0);
    const DWORD declared = static_cast<DWORD>(content.size() + 1);
    for (int i = 0; i < 4; ++i)
        stored[i] = static_cast<BYTE>(declared >> (8 * i));
    ObjectWriter sound(5, KVF_TYPE_SOUND_DATA);
    sound.StoredStream(stored, 0x100);
    DeferredSound deferred(sound);
    CKVFObjectAccess* access = deferred.access;
    ASSERT_NE(access, nullptr);
    Bytes head(1000), rest(declared - 1000);
    ASSERT_TRUE(access->Read(head.data(), 1000));
    EXPECT_FALSE(access->Read(rest.data(), declared - 1000));
    EXPECT_FALSE(access->Read(head.data(), 10));
    EXPECT_FALSE(access->Read(nullptr, 10));
}

TEST(KVFObjectAccess, SizePrefixAcrossAChunkBoundary)
{
    // A sound read by a stream cursor, whose compressed and scrambled stream has its size prefix
    // split by the end of the first chunk. Bytes of the object around its fillers: KVF_TAG_OBJECT_BEGIN before,
    // KVF_TAG_STREAM_FLAGS, KVF_TAG_STORED_LENGTH and KVF_TAG_STREAM_BEGIN after.
    const DWORD tagBytes = 8 + 4 + 6 + 2;
    const Bytes content = NoiseBytes(5000, 12);
    for (DWORD prefixStart : {KVF_ACCESS_CHUNK - 3, KVF_ACCESS_CHUNK - 1, KVF_ACCESS_CHUNK}) {
        SCOPED_TRACE(testing::Message() << "prefix at chunk " << int(prefixStart - KVF_ACCESS_CHUNK));
        ObjectWriter writer(5, KVF_TYPE_SOUND_DATA);
        // Tags without a parameter shift the stream to the wanted place; an odd distance
        // takes a counted text of one byte (5 bytes in all).
        DWORD filler = prefixStart - tagBytes;
        if (filler % 2) {
            writer.CountedTextBytes(KVF_TAG_FONT_FACENAME, {'x'});
            filler -= 5;
        }
        for (DWORD i = 0; i < filler / 2; ++i)
            writer.Tag(KVF_TAG_PARAGRAPH_END);
        writer.Stream(content, 0x300, kTestKeyBase);
        ReaderTestBook book;
        book.Add(writer);
        std::string path = book.Write();
        CKVFStreamCursor cursor;
        ASSERT_TRUE(cursor.OpenFile(path.c_str(), 5));
        ASSERT_EQ(cursor.GetHeader().dataPosition, prefixStart);
        Bytes out(content.size());
        ASSERT_TRUE(cursor.Read(out.data(), static_cast<DWORD>(out.size())));
        EXPECT_EQ(out, content);
    }
}

TEST(KVFObjectAccess, RefusesAnObjectWhosePositionsPassFourGigabytes)
{
    // A size prefix the stored bytes could inflate to, which puts the end of the sound's stream
    // past the reach of 32-bit positions.
    Bytes stored(4 + 4200000, 0);
    for (int i = 0; i < 4; ++i)
        stored[i] = 0xFF;
    ObjectWriter sound(5, KVF_TYPE_SOUND_DATA);
    sound.StoredStream(stored, 0x100);
    ReaderTestBook book;
    book.Add(sound);
    std::string path = book.Write();
    CKVFStreamCursor cursor;
    EXPECT_FALSE(cursor.OpenFile(path.c_str(), 5));
}

TEST(KVFObjectAccess, RefusesCompressedStreamsLargerThanTheirKindHolds)
{
    // Honest zlib streams: a text stream past the text limit is refused, the same size is a
    // fair font.
    const Bytes content(KVF_MAX_TEXT_STREAM + 1, 0);
    const struct {
        WORD type;
        bool loads;
    } cases[] = {{KVF_TYPE_TEXT, false}, {KVF_TYPE_FONT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ObjectWriter writer(5, c.type);
        writer.Stream(content, 0x100);
        OneObjectBook book(writer);
        EXPECT_EQ(book.object != nullptr, c.loads);
    }
    EXPECT_EQ(KVFMaxDecodedStreamLength(KVF_TYPE_SOUND_DATA), KVF_MAX_MEDIA_STREAM);
    EXPECT_EQ(KVFMaxDecodedStreamLength(KVF_TYPE_IMAGE_STREAM), KVF_MAX_MEDIA_STREAM);
}
