// The sound stream of a book file, read piece by piece through a reader of its own.
#include "render/BookSoundSource.h"

#include "SoundFixtures.h"
#include "bookfile/KVFObjectAccess.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/sound/WaveRecorder.h"

namespace {

// Stores one sound object in a small book file and gets its bytes back by two routes: directly
// from the source that CBookSoundSource opens, and through a player thread that plays into a
// recorder. Both routes must undo the scrambling and the compression that WriteBook applies.
constexpr WORD kRawPcm = 0x23;

// Sound data 6: a compressed stream scrambled in its first 1024 stored bytes.
std::string WriteBook(ReaderTestBook& book, const Bytes& sound)
{
    ObjectWriter data(6, KVF_TYPE_SOUND_DATA);
    data.Stream(sound, kRawPcm | KVF_STREAM_COMPRESSED | KVF_STREAM_SCRAMBLED, kTestKeyBase);
    book.Add(data);
    return book.Write();
}

} // namespace

TEST(BookSoundSource, ReadsTheDecodedStreamInPieces)
{
    ReaderTestBook book;
    const Bytes sound = NoiseBytes(5000, 9);
    const std::string path = WriteBook(book, sound);
    std::unique_ptr<IWaveSource> source = CBookSoundSource::Open(path.c_str(), 6);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetSize(), 5000u);
    Bytes read(5000);
    for (DWORD at = 0; at < 5000; at += 1000)
        ASSERT_TRUE(source->Read(read.data() + at, 1000));
    EXPECT_EQ(read, sound);
    // The five reads of 1000 bytes used up all 5000, so a request for even one more byte must
    // fail.
    EXPECT_FALSE(source->Read(read.data(), 1));

    // WriteBook adds object 6 alone, so id 7 finds nothing; a missing file and a null path must
    // likewise give no source.
    EXPECT_FALSE(CBookSoundSource::Open(path.c_str(), 7));
    EXPECT_FALSE(CBookSoundSource::Open(book.folder.File("missing.kvf").c_str(), 6));
    EXPECT_FALSE(CBookSoundSource::Open(nullptr, 6));
}

TEST(BookSoundSource, IsHowTheBookPlayerOpensItsStreams)
{
    CWaveRecorder recorder;
    CDoneWindow window;
    CPlayerThread<CWaveOutBuffer> player;
    ReaderTestBook book;
    const Bytes samples = Pattern(3000, 4);
    const std::string path = WriteBook(book, RawPcmStream(1, 11025, 16, 3000, samples));
    ASSERT_EQ(1, player->Open(path.c_str(), 6, kRawPcm, 0x80000, 4));
    ASSERT_EQ(1, player->Play(1, window.GetSafeHwnd()));
    ASSERT_EQ(1, window.WaitForDone(1));
    // The expected bytes are the bare samples, not the whole stream that RawPcmStream built from
    // them.
    EXPECT_EQ(recorder.AllGiven(), samples);
}
