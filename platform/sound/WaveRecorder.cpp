/*
 * Stands in for the sound device in tests: constructing a recorder installs a factory, and each
 * sink it makes that opens adds an entry to a list shared with the recorder. A sink is opened
 * first, then given raw buffers and PCM, while a test reads copies and sets failures. One mutex
 * guards everything they share.
 */
#include "platform/sound/WaveRecorder.h"

#include <chrono>
#include <limits>
#include <thread>

struct CWaveRecorder::SState {
    mutable std::mutex lock;
    std::vector<SWaveRecording> recordings;
    bool realTime = false;
    bool failOpen = false;
    bool failClose = false;
    // The largest value means no limit; pcmTaken sums the bytes of all sinks, not of one device.
    size_t failAfter = std::numeric_limits<size_t>::max();
    size_t pcmTaken = 0;
};

class CWaveRecorder::CSink : public CWaveSink {
public:
    explicit CSink(std::shared_ptr<SState> state) : m_state(std::move(state)) {}

    BOOL Open(const SWavePcmFormat& format) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (m_state->failOpen)
            return FALSE;
        // Opening the same sink again keeps its entry, and a refused open adds none.
        if (m_index == kNone) {
            m_index = m_state->recordings.size();
            m_state->recordings.emplace_back();
        }
        Recording().pcmFormat = format;
        m_bytesPerSecond = format.BytesPerSecond();
        return TRUE;
    }

    void Received(const WAVEFORMATEX& format, const BYTE* data, size_t size) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        SWaveRecording& recording = Recording();
        recording.format = format;
        recording.given.insert(recording.given.end(), data, data + size);
        ++recording.buffers;
    }

    BOOL Write(const BYTE* data, size_t size) override
    {
        bool realTime;
        {
            std::lock_guard<std::mutex> guard(m_state->lock);
            // A write that would pass the limit is refused whole and not counted: with a limit of
            // 100, 64 bytes are taken, then 64 more would make 128 and fail.
            if (m_state->pcmTaken + size > m_state->failAfter)
                return FALSE;
            m_state->pcmTaken += size;
            Recording().pcm.insert(Recording().pcm.end(), data, data + size);
            realTime = m_state->realTime;
        }
        // Sleeps with the lock released, so tests can read meanwhile; 800 bytes at 16000 per
        // second take 50 ms.
        if (realTime && m_bytesPerSecond != 0)
            std::this_thread::sleep_for(
                std::chrono::microseconds(static_cast<long long>(size) * 1000000 / m_bytesPerSecond));
        return TRUE;
    }

    void Pause() override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        ++Recording().pauses;
    }

    void Discard() override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        ++Recording().discards;
    }

    BOOL Close(BOOL) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        // A sink that never opened has no entry to mark.
        if (m_index != kNone)
            Recording().closed = true;
        return !m_state->failClose;
    }

private:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    // Needs the lock held and an earlier successful Open; the reference dies when another sink's
    // Open grows the vector.
    SWaveRecording& Recording() { return m_state->recordings[m_index]; }

    std::shared_ptr<SState> m_state;
    size_t m_index = kNone;
    UINT m_bytesPerSecond = 0;
};

CWaveRecorder::CWaveRecorder() : m_state(std::make_shared<SState>())
{
    // The factory holds the state, not this, so a sink that outlives the recorder still has
    // somewhere to write.
    std::shared_ptr<SState> state = m_state;
    SetWaveSinkFactory([state] { return std::make_unique<CSink>(state); });
}

CWaveRecorder::~CWaveRecorder() { SetWaveSinkFactory(nullptr); }

std::vector<SWaveRecording> CWaveRecorder::Recordings() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->recordings;
}

size_t CWaveRecorder::OpenCount() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->recordings.size();
}

std::vector<BYTE> CWaveRecorder::AllGiven() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    std::vector<BYTE> all;
    for (const SWaveRecording& recording : m_state->recordings)
        all.insert(all.end(), recording.given.begin(), recording.given.end());
    return all;
}

void CWaveRecorder::SetRealTime(bool realTime)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->realTime = realTime;
}

void CWaveRecorder::FailOpen(bool fail)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->failOpen = fail;
}

void CWaveRecorder::FailAfterPcmBytes(size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->pcmTaken = 0;
    m_state->failAfter = bytes;
}

void CWaveRecorder::FailClose(bool fail)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->failClose = fail;
}
