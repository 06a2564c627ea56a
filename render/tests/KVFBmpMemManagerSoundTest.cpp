/*
 * Drives the drawing manager's sound calls with one MP3 tone, offered both as book stream 7 and as
 * a file on disk. The tests start sounds with PlaySoundFile or PlayBookSound, stop or replace
 * them, and then check three things: the class of the current player, what IsSoundPlaying answers,
 * and how many end notices reached the fake pane's window. The recorder runs in real time by
 * default, so that a sound is still playing when the next call comes.
 */
#include "ManagerFixture.h"
#include "SoundFixtures.h"

#include "platform/sound/WaveRecorder.h"
#include "render/WaveOutBuffer.h"
#include "render/WaveOutFile.h"

namespace {

constexpr WORD kMpegStream = 0x12;

class KVFBmpMemManagerSoundTest : public ::testing::Test {
protected:
    KVFBmpMemManagerSoundTest()
    {
        manager.m_panes[0] = &pane;
        recorder.SetRealTime(true);
        streams.Add(7, ToneMp3());
        tone = folder.Write("tone.mp3", ToneMp3());
    }

    CWaveRecorder recorder;
    CMemoryStreams streams;
    CSoundFolder folder;
    std::string tone;
    FakeSoundPane pane;
    FakeBookView view;
    // Declared last, so it is destroyed first, while the view, pane and streams it was given still
    // exist.
    CKVFBmpMemManager manager{&view};
};

TEST_F(KVFBmpMemManagerSoundTest, ReplacesThePlayerOfTheOtherKind)
{
    ASSERT_TRUE(manager.PlaySoundFile(tone.c_str(), 0, FALSE));
    EXPECT_NE(nullptr, dynamic_cast<CWaveOutFile*>(manager.GetSoundPlayer()));
    // Level 2 asks for a sound that blocks the page, which is one started with FALSE as its last
    // argument; a sound started with TRUE shows only at level 1.
    EXPECT_TRUE(manager.IsSoundPlaying(2));

    ASSERT_TRUE(manager.PlayBookSound("book.kvf", 7, kMpegStream, 0, FALSE));
    EXPECT_NE(nullptr, dynamic_cast<CWaveOutBuffer*>(manager.GetSoundPlayer()));
    EXPECT_TRUE(manager.IsSoundPlaying(2));
    // The file sound was stopped without an end notice for the page.
    EXPECT_EQ(0, pane.window.WaitForDone(1, 100));

    // A second sound of the same kind must keep the player object, unlike the change of kind
    // above.
    CWaveOutBase* player = manager.GetSoundPlayer();
    ASSERT_TRUE(manager.PlayBookSound("book.kvf", 7, kMpegStream, 1, FALSE));
    EXPECT_EQ(player, manager.GetSoundPlayer());

    // The book player, which reports also a stopped sound, gives way without an end notice too.
    ASSERT_TRUE(manager.PlaySoundFile(tone.c_str(), 0, FALSE));
    EXPECT_NE(nullptr, dynamic_cast<CWaveOutFile*>(manager.GetSoundPlayer()));
    EXPECT_EQ(0, pane.window.WaitForDone(1, 100));
}

TEST_F(KVFBmpMemManagerSoundTest, StopsASoundThatBlocksThePageOnlyWhenAsked)
{
    ASSERT_TRUE(manager.PlaySoundFile(tone.c_str(), 0, FALSE));
    EXPECT_TRUE(manager.StopSound(1, FALSE));
    EXPECT_TRUE(manager.IsSoundPlaying(2));

    // FALSE reports that a blocking sound was cut off. The level 1 call before left it playing and
    // gave TRUE, as does the repeated call after it, when nothing plays any more.
    EXPECT_FALSE(manager.StopSound(2, FALSE));
    EXPECT_FALSE(manager.IsSoundPlaying(1));
    EXPECT_TRUE(manager.StopSound(2, FALSE));
    EXPECT_EQ(0, pane.window.WaitForDone(1, 100));
}

TEST_F(KVFBmpMemManagerSoundTest, KeepingTheNotifyWindowReportsTheStoppedBookSound)
{
    ASSERT_TRUE(manager.PlayBookSound("book.kvf", 7, kMpegStream, 0, FALSE));
    // The TRUE keeps the notify window, so stopping yields one end notice, where FALSE yields
    // none.
    EXPECT_FALSE(manager.StopSound(2, TRUE));
    EXPECT_EQ(1, pane.window.WaitForDone(1));
}

TEST_F(KVFBmpMemManagerSoundTest, ASoundWithoutWaitDoesNotBlockThePage)
{
    ASSERT_TRUE(manager.PlaySoundFile(tone.c_str(), 0, TRUE));
    EXPECT_TRUE(manager.IsSoundPlaying(1));
    EXPECT_FALSE(manager.IsSoundPlaying(2));
    EXPECT_TRUE(manager.StopSound(1, FALSE));
    EXPECT_FALSE(manager.IsSoundPlaying(1));
}

TEST_F(KVFBmpMemManagerSoundTest, ASoundThatEndsReportsToPaneSlotZero)
{
    // Without real time the tone can run to its end within the test instead of being stopped.
    recorder.SetRealTime(false);
    ASSERT_TRUE(manager.PlaySoundFile(tone.c_str(), 1, FALSE));
    EXPECT_EQ(1, pane.window.WaitForDone(1));
    EXPECT_FALSE(manager.IsSoundPlaying(1));
}

TEST_F(KVFBmpMemManagerSoundTest, AFailedOpenEndsThePlayer)
{
    EXPECT_TRUE(manager.StopSound(0, FALSE));
    // These three fail on their arguments: no file name, stream number 0, stream kind 0. The calls
    // further down have well-formed arguments but name a file and a stream that do not exist; they
    // too must leave no player behind.
    EXPECT_FALSE(manager.PlaySoundFile(nullptr, 1, FALSE));
    EXPECT_FALSE(manager.PlayBookSound("book.kvf", 0, kMpegStream, 1, FALSE));
    EXPECT_FALSE(manager.PlayBookSound("book.kvf", 7, 0, 1, FALSE));
    EXPECT_EQ(nullptr, manager.GetSoundPlayer());

    EXPECT_FALSE(manager.PlaySoundFile(folder.File("missing.wav").c_str(), 1, FALSE));
    EXPECT_EQ(nullptr, manager.GetSoundPlayer());
    EXPECT_FALSE(manager.PlayBookSound("book.kvf", 99, kMpegStream, 1, FALSE));
    EXPECT_EQ(nullptr, manager.GetSoundPlayer());
    EXPECT_TRUE(manager.PlaySoundFile(tone.c_str(), 0, FALSE));
}

} // namespace
