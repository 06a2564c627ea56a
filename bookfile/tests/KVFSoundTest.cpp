// Sounds and their sound data: the sound object's fields, and sound data left unread by the
// reader and then read piece by piece, equal to the whole decoded stream.
#include "bookfile/KVFSound.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"

// Object 1 has no tags and shows the defaults, object 2 sets each field, and object 3 has tags the
// class must refuse.
TEST(KVFSound, FieldsAndDefaults)
{
    ObjectWriter plain(1, KVF_TYPE_SOUND);
    ObjectWriter given(2, KVF_TYPE_SOUND);
    // The repeat tag appears twice, with 3 and then 4, to show which value stays.
    given.Tag(KVF_TAG_DATA_OBJECT, 77)
        .Tag(KVF_TAG_SOUND_REPEAT, 3)
        .Tag(KVF_TAG_SOUND_NO_WAIT, 0)
        .Tag(KVF_TAG_SOUND_REPEAT, 4);
    ObjectWriter refused(3, KVF_TYPE_SOUND);
    refused.Tag(KVF_TAG_OBJECT_NAME).CountedText(KVF_TAG_OBJECT_NAME, u"name");
    ReaderTestBook book;
    book.Add(plain).Add(given).Add(refused);
    auto reader = book.Open();

    // A static cast keeps null as null, so the check below still catches a failed load, but it
    // does not verify the class.
    auto* sound = static_cast<CKVFSound*>(reader->GetObject(1, KVF_LOAD_NORMAL));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->m_soundDataId, 0u);
    EXPECT_EQ(sound->m_repeatCount, 1);
    EXPECT_EQ(sound->m_noWait, 1);
    sound = static_cast<CKVFSound*>(reader->GetObject(2, KVF_LOAD_NORMAL));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->m_soundDataId, 77u);
    EXPECT_EQ(sound->m_repeatCount, 4); // no set bits: the later tag replaces
    EXPECT_EQ(sound->m_noWait, 0);
    EXPECT_EQ(reader->GetObject(3, KVF_LOAD_NORMAL), nullptr);
}

TEST(KVFSound, SoundDataReadInPiecesEqualsTheWholeStream)
{
    // Larger than one chunk of the file, so that descrambling and inflating cross chunks.
    const Bytes content = NoiseBytes(2 * KVF_ACCESS_CHUNK + 12345, 9);
    const WORD flags = KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED;
    ObjectWriter data(6, KVF_TYPE_SOUND_DATA);
    data.Stream(content, flags, kTestKeyBase);
    ReaderTestBook book;
    book.Add(data);
    auto reader = book.Open();

    // For sound data the normal mode leaves the stream unread; only its flags and decoded length
    // are known until someone reads through m_access.
    CKVFObject* lazy = reader->GetObject(6, KVF_LOAD_NORMAL);
    ASSERT_NE(lazy, nullptr);
    CKVFStream* stream = lazy->GetStreamPart();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->IsLoaded());
    EXPECT_EQ(stream->m_streamFlags, flags);
    ASSERT_NE(stream->m_access, nullptr);
    EXPECT_EQ(stream->m_access->m_decodedLength, content.size());

    Bytes pieces;
    // Uneven sizes move the read positions to 0, 1, 4, 1025, 5121 and 70658 in the first round.
    // The last size is longer than a chunk, so that read must cross a boundary.
    const DWORD sizes[] = {1, 3, 1021, 4096, 65537, KVF_ACCESS_CHUNK + 1};
    {
        // Held across the whole loop, so no other user of the reader gets in between two pieces.
        CKVFReaderLock lock(reader.get());
        for (size_t i = 0; pieces.size() < content.size(); ++i) {
            DWORD size = sizes[i % std::size(sizes)];
            // Shortens the last piece to what is left, so no read asks for bytes beyond the end of
            // the stream.
            size = std::min<DWORD>(size, static_cast<DWORD>(content.size() - pieces.size()));
            Bytes piece(size);
            // No position is passed: each read continues where the one before it stopped, so the
            // pieces must be taken in order.
            ASSERT_TRUE(stream->m_access->Read(piece.data(), size)) << "at " << pieces.size();
            pieces.insert(pieces.end(), piece.begin(), piece.end());
        }
    }
    EXPECT_TRUE(pieces == content);

    // This mode builds a second object with its stream fully in memory, independent of the
    // position the lazy one has reached. It belongs to the caller and is released below.
    CKVFObject* whole = reader->GetObject(6, KVF_LOAD_ALL);
    ASSERT_NE(whole, nullptr);
    CKVFStream* loaded = whole->GetStreamPart();
    ASSERT_TRUE(loaded->IsLoaded());
    EXPECT_TRUE(Bytes(loaded->m_pData, loaded->m_pData + loaded->m_decodedLength) == pieces);
    reader->ReleaseObject(whole);
}
