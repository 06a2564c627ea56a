/*
 * Plays book streams through CWaveOutBuffer and compares the bytes that reach the recorded wave
 * device with the ones put into the stream. The streams come from memory under an object id, the
 * player works on its own thread, and the test's thread learns of the end by pumping the notify
 * window. Each case goes through Open, Play, a wait and Close, because an open player refuses
 * another Open.
 */
#include "SoundFixtures.h"

#include "platform/sound/WaveRecorder.h"
#include "render/WaveOutBuffer.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD kRawPcm = 0x23;
constexpr DWORD kMpegStream = 0x12;

// Members are destroyed in reverse order, so the player is terminated first, while the window,
// streams and recorder it works with still exist.
class WaveOutBufferTest : public ::testing::Test {
protected:
    CWaveRecorder recorder;
    CMemoryStreams streams;
    CDoneWindow window;
    CPlayerThread<CWaveOutBuffer> player;
};

TEST_F(WaveOutBufferTest, PlaysRawPcmAfterItsHeader)
{
    Bytes samples = Pattern(3000, 7);
    streams.Add(5, RawPcmStream(1, 11025, 16, 3000, samples));
    // 0x0123 shares its low byte with kRawPcm, and the stream still plays as raw PCM.
    ASSERT_EQ(1, player->Open("book.kvf", 5, 0x0123, 0x80000, 4));
    ASSERT_EQ(1, player->Play(1, window.GetSafeHwnd()));
    ASSERT_EQ(1, window.WaitForDone(1));

    SWaveRecording played = recorder.Recordings()[0];
    EXPECT_EQ(samples, played.given);
    EXPECT_EQ(WAVE_FORMAT_PCM, played.format.wFormatTag);
    EXPECT_EQ(11025u, played.format.nSamplesPerSec);
    // One channel of 16 bits makes 2 bytes a block.
    EXPECT_EQ(2u, played.format.nBlockAlign);
}

TEST_F(WaveOutBufferTest, RawPcmPlaysNoMoreThanItsDataLength)
{
    struct SCase {
        const char* name;
        DWORD dataLength;
        size_t expected;
    };
    const SCase cases[] = {{"length 0", 0, 0}, {"shorter", 1000, 1000}, {"beyond the stream", 90000, 3000}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        streams.Add(9, RawPcmStream(1, 8000, 16, c.dataLength, Pattern(3000, 1)));
        // The count before Open is the index of the recording that this Open adds.
        size_t before = recorder.OpenCount();
        int done = window.Done();
        ASSERT_EQ(1, player->Open("book.kvf", 9, kRawPcm, 0x80000, 4));
        // An empty stream ends even an endless repeat at once.
        ASSERT_EQ(1, player->Play(c.dataLength == 0 ? 0 : 1, window.GetSafeHwnd()));
        ASSERT_EQ(done + 1, window.WaitForDone(done + 1));
        EXPECT_EQ(c.expected, recorder.Recordings()[before].given.size());
        player->Close();
    }
}

TEST_F(WaveOutBufferTest, PlaysMpegAudioStreamsAndPostsTheEndNoticeAfterStop)
{
    streams.Add(3, Concat({Id3v2Tag(4, 64, true), ToneMp3(), Id3v1Tag()}));
    ASSERT_EQ(1, player->Open("book.kvf", 3, kMpegStream, 0x80000, 4));
    ASSERT_EQ(1, player->Play(1, window.GetSafeHwnd()));
    ASSERT_EQ(1, window.WaitForDone(1));
    EXPECT_EQ(ToneMp3(), recorder.Recordings()[0].given);

    ASSERT_EQ(1, player->Play(0, window.GetSafeHwnd()));
    // The endless repeat is cut short, yet its notice still arrives. The window's count runs on
    // from the first play, hence 2.
    EXPECT_EQ(1, player->Stop());
    EXPECT_EQ(2, window.WaitForDone(2));
    EXPECT_TRUE(player->IsOpen());
}

// Every pass of this source fails its second buffer's read. Finite repeats go on with the next
// pass; an endless repeat ends instead of reopening the source again and again.
TEST_F(WaveOutBufferTest, ASourceThatFailsEveryPassEndsTheLoop)
{
    struct SCase {
        UINT repeatCount;
        int opens;
    };
    // Open accounts for one opening of the source, and each pass is followed by another: 1 + 3 = 4
    // for three passes, while the endless repeat gives up after one pass, 1 + 1 = 2.
    const SCase cases[] = {{0, 2}, {3, 4}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.repeatCount);
        // With 1024-byte buffers the first read ends at 1024, below the limit of 1500, and the
        // second would run past it.
        streams.Add(4, ToneMp3(), 1500);
        int opensBefore = streams.Opens();
        int done = window.Done();
        ASSERT_EQ(1, player->Open("book.kvf", 4, kMpegStream, 1024, 4));
        ASSERT_EQ(1, player->Play(c.repeatCount, window.GetSafeHwnd()));
        EXPECT_EQ(done + 1, window.WaitForDone(done + 1));
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_EQ(c.opens, streams.Opens() - opensBefore);
        player->Close();
    }
}

TEST_F(WaveOutBufferTest, RefusesMissingParametersAndStreams)
{
    streams.Add(1, ToneMp3());
    EXPECT_EQ(-1, player->Open(nullptr, 1, kMpegStream, 0x80000, 4));
    EXPECT_EQ(-1, player->Open("book.kvf", 0, kMpegStream, 0x80000, 4));
    EXPECT_EQ(-1, player->Open("book.kvf", 1, 0x10000, 0x80000, 4));
    EXPECT_EQ(-1, player->Open("book.kvf", 1, kMpegStream, 0x80000, 0));
    EXPECT_EQ(-1, player->Open("book.kvf", 2, kMpegStream, 0x80000, 4));
    EXPECT_EQ(-1, player->Play(1, nullptr));
    // The refused calls left nothing open, so there is nothing to close.
    EXPECT_EQ(0, player->Close());
    EXPECT_EQ(1, player->Open("book.kvf", 1, kMpegStream, 0x80000, 4));
    EXPECT_EQ(-3, player->Open("book.kvf", 1, kMpegStream, 0x80000, 4));
    EXPECT_EQ(1, player->Close());
    // Only the one accepted Open reached the device.
    EXPECT_EQ(0, recorder.OpenCount() - 1u);
}

} // namespace
