/*
 * Plays sound files through CWaveOutFile and checks which bytes the recorded device is given, in
 * what format and in how many buffers. Files are built in a temporary folder, and the player reads
 * them on its own thread while the test pumps a window for the end notice. Besides parsing, the
 * cases cover repeats, pause, stop, refused calls and device failures. Recordings accumulate
 * within a test, so loops note the open count before each Open and use it as the index of their
 * own recording.
 */
#include "SoundFixtures.h"

#include "platform/sound/WaveRecorder.h"
#include "render/WaveOutFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Small enough that the tone spans many buffers, so passes cross buffer boundaries.
constexpr DWORD kBufferSize = 1024;

// The player is declared last and so destroyed first, which ends its thread before the window,
// folder and recorder go away.
class WaveOutFileTest : public ::testing::Test {
protected:
    // Opens the file, plays it once and waits for the end notice.
    void PlayOnce(const std::string& path)
    {
        ASSERT_EQ(1, player->Open(path.c_str(), kBufferSize, 4));
        // Notices add up over the life of the window, so the target is relative to those already
        // seen. The player stays open afterwards, and a caller that plays another file must close
        // it first.
        int expected = window.Done() + 1;
        ASSERT_EQ(1, player->Play(1, window.GetSafeHwnd()));
        ASSERT_EQ(expected, window.WaitForDone(expected));
    }

    CWaveRecorder recorder;
    CSoundFolder folder;
    CDoneWindow window;
    CPlayerThread<CWaveOutFile> player;
};

TEST_F(WaveOutFileTest, PlaysWaveWhoseFormatFollowsAnotherChunk)
{
    Bytes samples = Pattern(5000, 3);
    Bytes wave = CRiffBuilder("WAVE")
                     .Chunk("LIST", Pattern(7, 9))
                     .Chunk("fmt ", PcmFormatChunk(2, 8000, 16))
                     .Chunk("data", samples)
                     .Chunk("junk", Pattern(20, 1))
                     .Build();
    PlayOnce(folder.Write("list.wav", wave));

    std::vector<SWaveRecording> recordings = recorder.Recordings();
    ASSERT_GE(recordings.size(), 1u);
    EXPECT_EQ(samples, recordings[0].given);
    // PCM needs no decoding, so what the device is given and what it plays are the same bytes.
    EXPECT_EQ(samples, recordings[0].pcm);
    EXPECT_EQ(WAVE_FORMAT_PCM, recordings[0].format.wFormatTag);
    EXPECT_EQ(2u, recordings[0].format.nChannels);
    EXPECT_EQ(8000u, recordings[0].format.nSamplesPerSec);
    // Two channels of 16 bits make 4 bytes a block.
    EXPECT_EQ(4u, recordings[0].format.nBlockAlign);
}

TEST_F(WaveOutFileTest, PlaysMpegAudioWithoutItsTags)
{
    struct SCase {
        const char* name;
        Bytes before;
        bool id3v1;
    };
    const SCase cases[] = {
        {"bare frames", {}, false},
        {"ID3v2.3 and ID3v1", Id3v2Tag(3, 333, false), true},
        {"ID3v2.4 with footer and ID3v1", Id3v2Tag(4, 500, true), true},
        {"junk of odd length before the first frame", Bytes{1, 2, 3}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = recorder.OpenCount();
        Bytes file = Concat({c.before, ToneMp3(), c.id3v1 ? Id3v1Tag() : Bytes()});
        PlayOnce(folder.Write("tone.mp3", file));
        std::vector<SWaveRecording> recordings = recorder.Recordings();
        ASSERT_GT(recordings.size(), before);
        const SWaveRecording& played = recordings[before];
        // The device gets the frames alone: leading tags or junk and the trailing tag are gone,
        // and no frame byte is lost with them.
        EXPECT_EQ(ToneMp3(), played.given);
        EXPECT_EQ(WAVE_FORMAT_MPEGLAYER3, played.format.wFormatTag);
        EXPECT_EQ(22050u, played.pcmFormat.samplesPerSec);
        // One second at 22050 Hz in 16-bit mono is 44100 bytes, so this bound shows that nearly
        // all of the tone was decoded.
        EXPECT_GT(played.pcm.size(), 40000u);
        player->Close();
    }
}

// With 1024-byte buffers and the first frame's header carried into the first buffer, the tag's
// last 128 bytes leave r bytes unread after the second buffer when the frames fill 2048 + r - 128.
TEST_F(WaveOutFileTest, KeepsAnId3v1TagOutWhereverItMeetsABufferEnd)
{
    struct SCase {
        DWORD remaining;
        bool realTag;
    };
    const SCase cases[] = {{0, true},   {1, true},   {125, true},  {126, true},  {127, true},
                           {128, true}, {129, true}, {126, false}, {127, false}, {128, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "unread " << c.remaining << (c.realTag ? " tag" : " no tag"));
        // The file is frames plus 128 bytes, 2048 + remaining in total. For 126 the frames take
        // 2046 bytes and the file 2174.
        Bytes frames(ToneMp3().begin(), ToneMp3().begin() + (2 * kBufferSize + c.remaining - 128));
        Bytes tag = Id3v1Tag();
        // "TAX" agrees with a tag in its first two bytes, so a player that holds back a possible
        // tag start must still deliver it once the third byte differs.
        if (!c.realTag)
            tag[2] = 'X';
        size_t before = recorder.OpenCount();
        PlayOnce(folder.Write("edge.mp3", Concat({frames, tag})));
        SWaveRecording played = recorder.Recordings()[before];
        // Without a real tag the last 128 bytes count as sound data and must arrive complete and
        // in order.
        EXPECT_EQ(c.realTag ? frames : Concat({frames, tag}), played.given);
        player->Close();
    }
}

TEST_F(WaveOutFileTest, PlaysMpegAudioInARiffFile)
{
    // This form carries no format chunk, so the format has to come from the MPEG frames. The odd
    // LIST body again tests the pad byte.
    Bytes file = CRiffBuilder("RMP3").Chunk("LIST", Pattern(9, 4)).Chunk("data", ToneMp3()).Build();
    PlayOnce(folder.Write("tone.rmp", file));
    SWaveRecording played = recorder.Recordings()[0];
    EXPECT_EQ(ToneMp3(), played.given);
    EXPECT_EQ(WAVE_FORMAT_MPEGLAYER3, played.format.wFormatTag);
}

// A requested size of 0 takes one second of the format's data; either is kept within 1024 bytes
// and 1 MB.
TEST_F(WaveOutFileTest, SizesItsBuffersFromTheRequestOrTheFormat)
{
    struct SCase {
        DWORD requested;
        DWORD rate;
        size_t dataSize;
        UINT buffers;
    };
    // At 8 bits mono the rate is also the bytes per second. 20000 bytes in buffers of 8000 need 3;
    // a rate of 500 is raised to 1024, and 3000 bytes need 3; 5000 bytes at the requested 2000
    // need 3. The request for 2 MB is cut to 0x100000, so the 10 bytes beyond it need a second
    // buffer.
    const SCase cases[] = {
        {0, 8000, 20000, 3}, {0, 500, 3000, 3}, {2000, 8000, 5000, 3}, {0x200000, 44100, 0x100000 + 10, 2}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "requested " << c.requested << " at " << c.rate);
        Bytes samples = Pattern(c.dataSize, 6);
        Bytes wave = CRiffBuilder("WAVE").Chunk("fmt ", PcmFormatChunk(1, c.rate, 8)).Chunk("data", samples).Build();
        std::string path = folder.Write("sized.wav", wave);
        size_t before = recorder.OpenCount();
        int expected = window.Done() + 1;
        ASSERT_EQ(1, player->Open(path.c_str(), c.requested, 4));
        ASSERT_EQ(1, player->Play(1, window.GetSafeHwnd()));
        ASSERT_EQ(expected, window.WaitForDone(expected));
        SWaveRecording played = recorder.Recordings()[before];
        EXPECT_EQ(samples, played.given);
        // The buffer size isn't visible directly, so the number of buffers the device received
        // stands for it.
        EXPECT_EQ(c.buffers, played.buffers);
        player->Close();
    }
}

TEST_F(WaveOutFileTest, RepeatPlaysEachPassFromTheStart)
{
    std::string path = folder.Write("tone.mp3", ToneMp3());
    ASSERT_EQ(1, player->Open(path.c_str(), kBufferSize, 4));
    ASSERT_EQ(1, player->Play(3, window.GetSafeHwnd()));
    ASSERT_EQ(1, window.WaitForDone(1));

    std::vector<SWaveRecording> recordings = recorder.Recordings();
    // The three passes, and the device the player is left open with at the start of its source.
    ASSERT_EQ(4u, recordings.size());
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(ToneMp3(), recordings[pass].given) << "pass " << pass;
    // Preparing the source for another Play opens the device but gives it no data.
    EXPECT_TRUE(recordings[3].given.empty());
    EXPECT_TRUE(player->IsOpen());
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(WaveOutFileTest, RepeatZeroPlaysUntilStopWhichPostsNoEndNotice)
{
    std::string path = folder.Write("tone.mp3", ToneMp3());
    ASSERT_EQ(1, player->Open(path.c_str(), kBufferSize, 4));
    ASSERT_EQ(1, player->Play(0, window.GetSafeHwnd()));
    ULONGLONG end = GetTickCount64() + 5000;
    // Open accounts for the first device, so five opens mean that at least four passes have ended
    // and the loop really repeats. The deadline keeps a stuck player from hanging the test.
    while (recorder.OpenCount() < 5 && GetTickCount64() < end)
        Sleep(1);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(1, player->Stop());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(player->IsOpen());
    // The full 200 ms pass when all is well, since the wait is for a notice that must not come.
    EXPECT_EQ(0, window.WaitForDone(1, 200));
}

TEST_F(WaveOutFileTest, RefusesPlayWhilePlayingAndStopsAtOnceWhenIdle)
{
    // With nothing playing, Stop returns 0 at once; it returns 1 when it ends a play.
    EXPECT_EQ(0, player->Stop());
    // At real-time speed the one-second tone is still playing when the following calls come.
    recorder.SetRealTime(true);
    std::string path = folder.Write("tone.mp3", ToneMp3());
    ASSERT_EQ(1, player->Open(path.c_str(), kBufferSize, 4));
    ASSERT_EQ(1, player->Play(1, nullptr));
    EXPECT_EQ(-1, player->Play(1, window.GetSafeHwnd()));
    EXPECT_EQ(-3, player->Open(path.c_str(), kBufferSize, 4));
    // Paused, the device takes no more PCM once the piece in hand is through.
    EXPECT_EQ(1, player->PauseResume());
    // The piece already in hand may still add PCM after the pause, so the size is taken only once
    // it has had time to finish.
    Sleep(60);
    size_t pausedAt = recorder.Recordings()[0].pcm.size();
    Sleep(100);
    EXPECT_EQ(pausedAt, recorder.Recordings()[0].pcm.size());
    EXPECT_EQ(1, player->PauseResume());
    EXPECT_EQ(1, player->Stop());
    EXPECT_EQ(0, player->Stop());
    EXPECT_EQ(0, window.WaitForDone(1, 100));
}

// Between two passes the player is briefly closed while it opens its source again; an Open that
// came then would store its parameters under the running loop and wait behind it.
TEST_F(WaveOutFileTest, RefusesOpenWhileAnEndlessRepeatIsBetweenPasses)
{
    // 16 bytes at 8000 bytes a second last 2 ms and fit one buffer, so the loop passes through the
    // gap between passes very often.
    Bytes wave = CRiffBuilder("WAVE").Chunk("fmt ", PcmFormatChunk(1, 8000, 8)).Chunk("data", Pattern(16, 2)).Build();
    std::string path = folder.Write("short.wav", wave);
    // This file is never written. An Open that got as far as looking for it would fail with -1, so
    // -3 shows it was refused earlier.
    std::string other = folder.File("other.wav");
    ASSERT_EQ(1, player->Open(path.c_str(), kBufferSize, 4));
    ASSERT_EQ(1, player->Play(0, nullptr));
    ULONGLONG end = GetTickCount64() + 500;
    while (GetTickCount64() < end) {
        ASSERT_EQ(-3, player->Open(other.c_str(), kBufferSize, 4));
        // The gap between passes must not show to callers as the end of playing.
        ASSERT_TRUE(player->IsPlaying());
    }
    EXPECT_EQ(1, player->Stop());
    EXPECT_TRUE(player->IsOpen());
}

TEST_F(WaveOutFileTest, FailsToOpenWhatItCannotPlay)
{
    struct SCase {
        const char* name;
        Bytes file;
    };
    const Bytes samples = Pattern(100, 1);
    // The 14-byte format chunk falls short of the 16 bytes that PCM needs. The 18-byte one
    // announces 40 extra bytes it has no room for. The size 0x7FFFFFF0 has no data behind it and
    // must be refused, not believed.
    const SCase cases[] = {
        {"a RIFF file of another form", CRiffBuilder("AVI ").Chunk("data", samples).Build()},
        {"a format chunk of 14 bytes",
         CRiffBuilder("WAVE").Chunk("fmt ", PcmFormatChunk(1, 8000, 16, 14)).Chunk("data", samples).Build()},
        {"extra bytes beyond the format chunk",
         CRiffBuilder("WAVE").Chunk("fmt ", PcmFormatChunk(1, 8000, 16, 18, 40)).Chunk("data", samples).Build()},
        {"a format chunk larger than the file", CRiffBuilder("WAVE").ChunkHeader("fmt ", 0x7FFFFFF0).Build()},
        {"no data chunk", CRiffBuilder("WAVE").Chunk("fmt ", PcmFormatChunk(1, 8000, 16)).Build()},
        {"no frame header", Pattern(3000, 0)},
        {"an empty file", {}},
    };
    for (const SCase& c : cases) {
        std::string path = folder.Write("bad.wav", c.file);
        EXPECT_EQ(-1, player->Open(path.c_str(), kBufferSize, 4)) << c.name;
        // A failed Open leaves the player closed, so the next case can open without a Close.
        EXPECT_FALSE(player->IsOpen()) << c.name;
    }

    std::string missing = folder.File("missing.mp3");
    EXPECT_EQ(-1, player->Open(missing.c_str(), kBufferSize, 4));
    // Opening for playback must not create the file.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(-1, player->Open(nullptr, kBufferSize, 4));
    std::string good = folder.Write("tone.mp3", ToneMp3());
    EXPECT_EQ(-1, player->Open(good.c_str(), kBufferSize, 0));
}

TEST_F(WaveOutFileTest, ShortAndLongFormatChunksPlay)
{
    const Bytes samples = Pattern(600, 5);
    // 16 ends before the extra-size field, 17 cuts that field in half and adds a pad byte, 18
    // holds it whole, and 40 has more bytes after it although the field says 0.
    const DWORD sizes[] = {16, 17, 18, 40};
    for (DWORD size : sizes) {
        SCOPED_TRACE(size);
        size_t before = recorder.OpenCount();
        Bytes wave =
            CRiffBuilder("WAVE").Chunk("fmt ", PcmFormatChunk(1, 8000, 16, size)).Chunk("data", samples).Build();
        PlayOnce(folder.Write("short.wav", wave));
        EXPECT_EQ(samples, recorder.Recordings()[before].given);
        player->Close();
    }
}

TEST_F(WaveOutFileTest, AnEmptySourceEndsEachPassAtOnce)
{
    // The data chunk exists but has length 0, so Open succeeds, unlike for a file with no data
    // chunk.
    Bytes wave = CRiffBuilder("WAVE").Chunk("fmt ", PcmFormatChunk(1, 8000, 16)).Chunk("data", {}).Build();
    std::string path = folder.Write("empty.wav", wave);
    ASSERT_EQ(1, player->Open(path.c_str(), kBufferSize, 4));
    // Even an endless repeat must end here, or the loop would reopen an empty source forever.
    ASSERT_EQ(1, player->Play(0, window.GetSafeHwnd()));
    EXPECT_EQ(1, window.WaitForDone(1));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(recorder.AllGiven().empty());
}

TEST_F(WaveOutFileTest, DeviceFailuresEndInTheEndNotice)
{
    std::string path = folder.Write("tone.mp3", ToneMp3());
    recorder.FailOpen(true);
    // Open also opens the device, so a device failure shows here and not first in Play.
    EXPECT_EQ(-1, player->Open(path.c_str(), kBufferSize, 4));
    EXPECT_FALSE(player->IsOpen());

    recorder.FailOpen(false);
    // The device breaks down partway through the tone and then also reports failure when closed.
    // The play must still finish with a notice instead of waiting for buffers that never come
    // back.
    recorder.FailAfterPcmBytes(2000);
    recorder.FailClose(true);
    ASSERT_EQ(1, player->Open(path.c_str(), kBufferSize, 4));
    ASSERT_EQ(1, player->Play(2, window.GetSafeHwnd()));
    // One notice covers the whole play, not each of its two passes.
    EXPECT_EQ(1, window.WaitForDone(1, 10000));
    EXPECT_TRUE(player->IsOpen());
    // The device's failing close doesn't keep the player from closing.
    EXPECT_EQ(1, player->Close());
    EXPECT_FALSE(player->IsOpen());
}

} // namespace
