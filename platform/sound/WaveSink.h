// The sink under a wave output device: where decoded PCM goes. The system's sink plays through
// ALSA's default device; the null sink stands in when there is none and still plays in real time.
#pragma once

#include "platform/sound/WaveOut.h"

#include <cstddef>
#include <functional>
#include <memory>

struct SWavePcmFormat {
    UINT channels = 0;
    UINT samplesPerSec = 0;
    UINT bitsPerSample = 0;

    UINT BlockAlign() const { return channels * ((bitsPerSample + 7) / 8); }
    UINT BytesPerSecond() const { return BlockAlign() * samplesPerSec; }
};

inline bool operator==(const SWavePcmFormat& a, const SWavePcmFormat& b)
{
    return a.channels == b.channels && a.samplesPerSec == b.samplesPerSec && a.bitsPerSample == b.bitsPerSample;
}

class CWaveSink {
public:
    virtual ~CWaveSink() = default;

    virtual BOOL Open(const SWavePcmFormat& format) = 0;
    // Plays whole sample frames and returns after about as long as they take to play;
    // FALSE when the device has failed.
    virtual BOOL Write(const BYTE* data, size_t size) = 0;
    virtual void Pause() {}
    virtual void Resume() {}
    // Drops what the device still holds.
    virtual void Discard() {}
    // Lets what the device holds play out when asked to, then closes; FALSE when the device failed.
    virtual BOOL Close(BOOL drain) = 0;
    // One buffer as the program handed it over, before any decoding.
    virtual void Received(const WAVEFORMATEX& /*format*/, const BYTE* /*data*/, size_t /*size*/) {}
};

using WaveSinkFactory = std::function<std::unique_ptr<CWaveSink>()>;

// The sink that devices opened from now on play through; an empty factory restores the system's,
// which falls back to the null sink when no sound device opens.
void SetWaveSinkFactory(WaveSinkFactory factory);
// A sink of the current factory, or null for the system's.
std::unique_ptr<CWaveSink> CreateFactoryWaveSink();

std::unique_ptr<CWaveSink> CreateNullWaveSink();
std::unique_ptr<CWaveSink> CreateAlsaWaveSink();
