// A recording wave device for tests: while one exists, every device that opens plays into it. It
// keeps the bytes each device was given and the PCM that came out, and it can be made to fail.
#pragma once

#include "platform/sound/WaveSink.h"

#include <memory>
#include <mutex>
#include <vector>

struct SWaveRecording {
    WAVEFORMATEX format;
    SWavePcmFormat pcmFormat;
    // The buffers' bytes as the program wrote them, in order, before any decoding.
    std::vector<BYTE> given;
    UINT buffers = 0;
    std::vector<BYTE> pcm;
    UINT discards = 0;
    UINT pauses = 0;
    bool closed = false;
};

class CWaveRecorder {
public:
    CWaveRecorder();
    ~CWaveRecorder();
    CWaveRecorder(const CWaveRecorder&) = delete;
    CWaveRecorder& operator=(const CWaveRecorder&) = delete;

    // Every device opened so far, oldest first (copies, taken under the recorder's lock).
    std::vector<SWaveRecording> Recordings() const;
    size_t OpenCount() const;
    // The given bytes of every device, one after another.
    std::vector<BYTE> AllGiven() const;

    // With real time on, PCM takes as long to consume as it would take to play.
    void SetRealTime(bool realTime);
    void FailOpen(bool fail);
    // The device fails once it has taken this many PCM bytes (a device pulled out while playing).
    void FailAfterPcmBytes(size_t bytes);
    void FailClose(bool fail);

private:
    class CSink;
    struct SState;
    std::shared_ptr<SState> m_state;
};
