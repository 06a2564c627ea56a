/*
 * Drives the wave output functions from outside and checks two things: the notices that reach the
 * callback and the bytes that reach the sink. The fixture's recorder takes the place of the sound
 * device, so most tests run without waiting for playback unless they turn real time on. Notices
 * arrive on another thread, so a test waits for the done count, or for a close or reset to return,
 * before it looks at results. The last two tests use no recorder and play through the null sink
 * and the system's own choice.
 */
#include "platform/sound/WaveOut.h"
#include "platform/sound/WaveRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct SNotice {
    UINT message;
    WAVEHDR* header;
    std::thread::id thread;
};

// Collects a device's notices as its callback delivers them.
class CNotices {
public:
    // The instance value carries the collector's address, so the collector must outlive the
    // device. The first parameter is a header only for WOM_DONE; read it for no other message.
    static void Callback(HWAVEOUT, UINT message, ULONG_PTR instance, ULONG_PTR param1, ULONG_PTR)
    {
        auto* self = reinterpret_cast<CNotices*>(instance);
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_notices.push_back({message, reinterpret_cast<WAVEHDR*>(param1), std::this_thread::get_id()});
        self->m_changed.notify_all();
    }

    ULONG_PTR Instance() { return reinterpret_cast<ULONG_PTR>(this); }

    // Counts every done notice since the collector was made, not since the last wait, and returns
    // false when the limit passes first.
    bool WaitForDone(size_t count, std::chrono::milliseconds limit = 5000ms)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, limit, [&] { return CountLocked(WOM_DONE) >= count; });
    }

    size_t Count(UINT message)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return CountLocked(message);
    }

    std::vector<SNotice> All()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_notices;
    }

private:
    // The caller holds m_lock. The wait's predicate runs under it too, so calling Count there
    // would lock the mutex twice.
    size_t CountLocked(UINT message) const
    {
        size_t count = 0;
        for (const SNotice& notice : m_notices)
            count += notice.message == message;
        return count;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SNotice> m_notices;
};

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    // Two channels of 16 bits give 4 bytes, and 12 bits in mono round down to 1, which the
    // rejection test makes use of.
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

// A prepared buffer with bytes of its own.
struct SBuffer {
    std::vector<char> bytes;
    WAVEHDR header;

    // The header points into this object's own bytes and the device reports the header by its
    // address, so a queued buffer must stay where it is until it is done. Only the pointer and
    // length are set here; Queue does the preparing.
    SBuffer(size_t size, char fill) : bytes(size, fill)
    {
        header.lpData = bytes.data();
        header.dwBufferLength = static_cast<DWORD>(size);
    }
};

class WaveOutTest : public ::testing::Test {
protected:
    HWAVEOUT Open(const WAVEFORMATEX& format)
    {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(MMSYSERR_NOERROR, waveOutOpen(&device, WAVE_MAPPER, &format, CNotices::Callback, notices.Instance(),
                                                CALLBACK_FUNCTION | WAVE_ALLOWSYNC));
        return device;
    }

    // A failed ASSERT leaves only this helper, not the test that called it.
    void Queue(HWAVEOUT device, SBuffer& buffer)
    {
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)));
        ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(device, &buffer.header, sizeof(WAVEHDR)));
    }

    CWaveRecorder recorder;
    CNotices notices;
};

TEST_F(WaveOutTest, PlaysBuffersInOrderAndReportsThemOnTheDeviceThread)
{
    HWAVEOUT device = Open(Pcm(1, 8000, 16));
    SBuffer first(800, 1), second(802, 2), third(400, 3);
    Queue(device, first);
    Queue(device, second);
    Queue(device, third);
    ASSERT_TRUE(notices.WaitForDone(3));
    // Closing before the notices are copied puts WOM_CLOSE in the list: one open, three done and
    // one close make five.
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(device));

    std::vector<SNotice> all = notices.All();
    ASSERT_EQ(5u, all.size());
    EXPECT_EQ(WOM_OPEN, all[0].message);
    EXPECT_EQ(&first.header, all[1].header);
    EXPECT_EQ(&second.header, all[2].header);
    EXPECT_EQ(&third.header, all[3].header);
    EXPECT_EQ(WOM_CLOSE, all[4].message);
    // The test thread made all the calls, so a notice bearing its id would have been delivered
    // from inside one of them.
    for (const SNotice& notice : all)
        EXPECT_NE(std::this_thread::get_id(), notice.thread);
    EXPECT_TRUE(first.header.dwFlags & WHDR_DONE);
    EXPECT_FALSE(first.header.dwFlags & WHDR_INQUEUE);

    std::vector<SWaveRecording> recordings = recorder.Recordings();
    ASSERT_EQ(1u, recordings.size());
    EXPECT_EQ(2002u, recordings[0].given.size());
    // The odd byte of the second buffer completes a sample frame with the third's first byte.
    EXPECT_EQ(2002u, recordings[0].pcm.size());
    // The second buffer fills offsets 800 to 1601 and the third starts at 800 + 802 = 1602, so
    // these two bytes show that the order was kept.
    EXPECT_EQ(2, recordings[0].pcm[801]);
    EXPECT_EQ(3, recordings[0].pcm[1602]);
    EXPECT_TRUE(recordings[0].closed);
}

TEST_F(WaveOutTest, ResetGivesBackEveryQueuedBufferAtOnce)
{
    recorder.SetRealTime(true);
    HWAVEOUT device = Open(Pcm(1, 8000, 16));
    // At 16000 bytes per second each buffer lasts one second, so after 50 ms the first is still
    // playing and the second has not begun.
    SBuffer first(16000, 1), second(16000, 2);
    Queue(device, first);
    Queue(device, second);
    std::this_thread::sleep_for(50ms);

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutReset(device));
    // Waiting for the first buffer to end would take about 950 ms, so this limit shows that the
    // reset cuts it short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(2u, notices.Count(WOM_DONE));
    EXPECT_TRUE(second.header.dwFlags & WHDR_DONE);
    // Unpreparing works only because the reset has taken the buffer out of the queue; the pause
    // test shows the refusal while it is still there.
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(device, &second.header, sizeof(WAVEHDR)));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(device));
    EXPECT_EQ(1u, notices.Count(WOM_CLOSE));
    EXPECT_LT(recorder.Recordings()[0].pcm.size(), 16000u);
    // The close that followed found nothing queued and added no second discard.
    EXPECT_EQ(1u, recorder.Recordings()[0].discards);
}

TEST_F(WaveOutTest, PauseHoldsBuffersUntilRestart)
{
    HWAVEOUT device = Open(Pcm(2, 8000, 8));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutPause(device));
    SBuffer buffer(1000, 5);
    Queue(device, buffer);
    // Real time is off, so an unpaused device would finish 1000 bytes almost at once; 100 ms
    // without a notice means the pause holds.
    EXPECT_FALSE(notices.WaitForDone(1, 100ms));
    EXPECT_EQ(WAVERR_STILLPLAYING, waveOutUnprepareHeader(device, &buffer.header, sizeof(WAVEHDR)));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutRestart(device));
    EXPECT_TRUE(notices.WaitForDone(1));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(device));
}

TEST_F(WaveOutTest, CloseGivesBackQueuedBuffersAndDeliversItsNotice)
{
    recorder.SetRealTime(true);
    HWAVEOUT device = Open(Pcm(1, 8000, 16));
    // Ten seconds of sound, so the buffer is still queued when the close begins.
    SBuffer buffer(160000, 1);
    Queue(device, buffer);
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(device));
    EXPECT_EQ(1u, notices.Count(WOM_DONE));
    EXPECT_EQ(1u, notices.Count(WOM_CLOSE));
}

TEST_F(WaveOutTest, DecodesMpegAudioFramesFedInPieces)
{
    std::ifstream file(KVF_TONE_MP3, std::ios::binary);
    std::vector<char> mp3((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Stops here if the tone file could not be read, since the stream would then yield no bytes.
    ASSERT_GT(mp3.size(), 1000u);

    MPEGLAYER3WAVEFORMAT format;
    format.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    format.wfx.nChannels = 1;
    format.wfx.nSamplesPerSec = 22050;
    format.wfx.nAvgBytesPerSec = 4000;
    format.wfx.nBlockAlign = 1;
    format.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    HWAVEOUT device = Open(format.wfx);
    // Growing the vector moves only the pointers, so headers already queued keep their addresses.
    std::vector<std::unique_ptr<SBuffer>> buffers;
    // Pieces are cut by size, not at frame boundaries, so a frame can begin in one buffer and end
    // in the next. The last piece takes what remains.
    for (size_t at = 0; at < mp3.size(); at += 777) {
        size_t size = std::min<size_t>(777, mp3.size() - at);
        buffers.push_back(std::make_unique<SBuffer>(size, 0));
        std::copy(mp3.begin() + at, mp3.begin() + at + size, buffers.back()->bytes.begin());
        Queue(device, *buffers.back());
    }
    ASSERT_TRUE(notices.WaitForDone(buffers.size()));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(device));

    SWaveRecording recording = recorder.Recordings()[0];
    EXPECT_EQ(std::vector<BYTE>(mp3.begin(), mp3.end()), recording.given);
    EXPECT_EQ(1u, recording.pcmFormat.channels);
    EXPECT_EQ(22050u, recording.pcmFormat.samplesPerSec);
    EXPECT_EQ(16u, recording.pcmFormat.bitsPerSample);
    // One second of tone, give or take the encoder's padding.
    EXPECT_GT(recording.pcm.size(), 40000u);
    EXPECT_LT(recording.pcm.size(), 50000u);
}

TEST_F(WaveOutTest, DeviceFailureStillDeliversEveryNotice)
{
    // The sink refuses PCM before even the first buffer is through, yet both buffers must come
    // back as done.
    recorder.FailAfterPcmBytes(100);
    recorder.FailClose(true);
    HWAVEOUT device = Open(Pcm(1, 8000, 16));
    SBuffer first(1600, 1), second(1600, 2);
    Queue(device, first);
    Queue(device, second);
    EXPECT_TRUE(notices.WaitForDone(2));
    // The sink reports failure on closing, but the caller still gets success and its close notice.
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(device));
    EXPECT_EQ(1u, notices.Count(WOM_CLOSE));

    recorder.FailOpen(true);
    HWAVEOUT refused = nullptr;
    WAVEFORMATEX format = Pcm(1, 8000, 16);
    EXPECT_NE(MMSYSERR_NOERROR,
              waveOutOpen(&refused, WAVE_MAPPER, &format, CNotices::Callback, notices.Instance(), CALLBACK_FUNCTION));
    EXPECT_EQ(nullptr, refused);
    // The one open notice belongs to the first device; the refused open adds none.
    EXPECT_EQ(1u, notices.Count(WOM_OPEN));
}

TEST_F(WaveOutTest, RejectsUnusableFormatsAndHeaders)
{
    struct SCase {
        const char* name;
        WAVEFORMATEX format;
    };
    WAVEFORMATEX noChannels = Pcm(1, 8000, 16);
    noChannels.nChannels = 0;
    WAVEFORMATEX oddBits = Pcm(1, 8000, 12);
    WAVEFORMATEX wrongAlign = Pcm(2, 8000, 16);
    // Two channels of 16 bits need 4 bytes for each sample frame, so 2 contradicts the other
    // fields.
    wrongAlign.nBlockAlign = 2;
    WAVEFORMATEX adpcm = Pcm(1, 8000, 4);
    adpcm.wFormatTag = 2;
    WAVEFORMATEX noRate = Pcm(1, 0, 16);
    WAVEFORMATEX mpegSurround = Pcm(6, 44100, 16);
    mpegSurround.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    const SCase cases[] = {{"no channels", noChannels},
                           {"12-bit samples", oddBits},
                           {"wrong block align", wrongAlign},
                           {"ADPCM", adpcm},
                           {"rate 0", noRate},
                           {"six-channel MPEG", mpegSurround}};
    // No callback is given, so a format is judged alone; the case name tells which one failed.
    for (const SCase& c : cases) {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(WAVERR_BADFORMAT, waveOutOpen(&device, WAVE_MAPPER, &c.format, nullptr, 0, 0)) << c.name;
    }

    HWAVEOUT device = Open(Pcm(1, 8000, 16));
    SBuffer buffer(100, 0);
    EXPECT_EQ(WAVERR_UNPREPARED, waveOutWrite(device, &buffer.header, sizeof(WAVEHDR)));
    WAVEFORMATEX format = Pcm(1, 8000, 16);
    HWAVEOUT other = nullptr;
    // The format is good here, so the refusal comes from asking for a callback function and
    // passing null.
    EXPECT_EQ(MMSYSERR_INVALFLAG, waveOutOpen(&other, WAVE_MAPPER, &format, nullptr, 0, CALLBACK_FUNCTION));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(device));
}

TEST(NullWaveDeviceTest, ConsumesBuffersInRealTime)
{
    // Restores the system's sink even when an ASSERT leaves the test early, so later tests are not
    // affected.
    struct SNullDevice {
        SNullDevice() { SetWaveSinkFactory(CreateNullWaveSink); }
        ~SNullDevice() { SetWaveSinkFactory(nullptr); }
    } nullDevice;
    CNotices notices;
    WAVEFORMATEX format = Pcm(1, 8000, 16);
    HWAVEOUT device = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR,
              waveOutOpen(&device, WAVE_MAPPER, &format, CNotices::Callback, notices.Instance(), CALLBACK_FUNCTION));
    SBuffer buffer(3200, 0);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)));
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(device, &buffer.header, sizeof(WAVEHDR)));
    ASSERT_TRUE(notices.WaitForDone(1));
    // 3200 bytes at 16000 per second last 200 ms; the bound leaves 20 ms of slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 180ms);
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(device));
}

TEST(SystemWaveDeviceTest, PlaysThroughTheSoundDeviceOrItsStandIn)
{
    CNotices notices;
    WAVEFORMATEX format = Pcm(2, 44100, 16);
    HWAVEOUT device = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR,
              waveOutOpen(&device, WAVE_MAPPER, &format, CNotices::Callback, notices.Instance(), CALLBACK_FUNCTION));
    // 2205 stereo frames of 4 bytes are 50 ms of silence at 44100 Hz.
    SBuffer silence(4 * 2205, 0);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(device, &silence.header, sizeof(WAVEHDR)));
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(device, &silence.header, sizeof(WAVEHDR)));
    EXPECT_TRUE(notices.WaitForDone(1));
    EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(device));
    EXPECT_EQ(1u, notices.Count(WOM_CLOSE));
}

} // namespace
