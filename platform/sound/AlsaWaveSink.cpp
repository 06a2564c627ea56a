// The system's sink: ALSA's default playback device, written without blocking so that a device
// that stops taking data is noticed instead of hanging the device thread.
#include "platform/sound/WaveSink.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>

namespace {

constexpr unsigned kLatencyMicroseconds = 200000;
// A write gives up after 20 timed-out waits without progress, 20 * 100 ms = 2 seconds.
constexpr int kWaitMilliseconds = 100;
// A device that takes no data for this long counts as failed.
constexpr int kStalledWaits = 20;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// A non-null m_pcm means an open, configured device; each failure path in Open restores null. Open
// does not release an earlier handle, so Close has to come first when the format changes.
class CAlsaWaveSink : public CWaveSink {
public:
    ~CAlsaWaveSink() override { Close(FALSE); }

    BOOL Open(const SWavePcmFormat& format) override
    {
        static std::once_flag quiet;
        // The handler is global to the process, so it is installed once. It keeps ALSA from
        // printing its errors to stderr.
        std::call_once(quiet, [] { snd_lib_error_set_handler(IgnoreAlsaError); });

        snd_pcm_format_t sampleFormat;
        // Wave data is unsigned at 8 bits and signed little-endian above that; 24-bit samples are
        // packed into 3 bytes, hence S24_3LE.
        switch (format.bitsPerSample) {
        case 8:
            sampleFormat = SND_PCM_FORMAT_U8;
            break;
        case 16:
            sampleFormat = SND_PCM_FORMAT_S16_LE;
            break;
        case 24:
            sampleFormat = SND_PCM_FORMAT_S24_3LE;
            break;
        case 32:
            sampleFormat = SND_PCM_FORMAT_S32_LE;
            break;
        default:
            return FALSE;
        }
        if (snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            m_pcm = nullptr;
            return FALSE;
        }
        // The 1 allows ALSA to resample, so a rate the hardware lacks can still open.
        if (snd_pcm_set_params(m_pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                               format.samplesPerSec, 1, kLatencyMicroseconds) < 0) {
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
            return FALSE;
        }
        m_blockAlign = format.BlockAlign();
        return TRUE;
    }

    BOOL Write(const BYTE* data, size_t size) override
    {
        if (!m_pcm || m_blockAlign == 0)
            return FALSE;
        // Bytes after the last whole frame are not written; the caller passes whole frames.
        snd_pcm_uframes_t frames = size / m_blockAlign;
        int stalled = 0;
        while (frames > 0) {
            snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, data, frames);
            if (written == -EAGAIN) {
                // Only a wait that times out counts as stalled. After any other result the next
                // write either makes progress or reports the error itself.
                if (snd_pcm_wait(m_pcm, kWaitMilliseconds) == 0 && ++stalled >= kStalledWaits)
                    return FALSE;
                continue;
            }
            if (written < 0) {
                // Recovers from an underrun or a suspend. Neither data nor frames has moved, so
                // the same frames are tried again.
                if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0)
                    return FALSE;
                continue;
            }
            stalled = 0;
            // A write may take fewer frames than offered; the rest goes out on the next pass.
            frames -= static_cast<snd_pcm_uframes_t>(written);
            data += static_cast<size_t>(written) * m_blockAlign;
        }
        return TRUE;
    }

    void Pause() override
    {
        if (m_pcm)
            snd_pcm_pause(m_pcm, 1);
    }

    void Resume() override
    {
        // Where the device cannot leave a pause, preparing it again makes it ready for new writes.
        if (m_pcm && snd_pcm_pause(m_pcm, 0) < 0)
            snd_pcm_prepare(m_pcm);
    }

    void Discard() override
    {
        if (m_pcm) {
            snd_pcm_drop(m_pcm);
            // Dropping stops the stream at once, and it accepts no writes until it is prepared
            // again.
            snd_pcm_prepare(m_pcm);
        }
    }

    BOOL Close(BOOL drain) override
    {
        if (!m_pcm)
            return TRUE;
        BOOL ok = TRUE;
        if (drain) {
            // In non-blocking mode the drain would return at once instead of waiting for the last
            // samples to play.
            snd_pcm_nonblock(m_pcm, 0);
            ok = snd_pcm_drain(m_pcm) >= 0;
        }
        if (snd_pcm_close(m_pcm) < 0)
            ok = FALSE;
        m_pcm = nullptr;
        return ok;
    }

private:
    snd_pcm_t* m_pcm = nullptr;
    UINT m_blockAlign = 0;
};

} // namespace

std::unique_ptr<CWaveSink> CreateAlsaWaveSink() { return std::make_unique<CAlsaWaveSink>(); }
