// MPEG audio (layers I, II and III) decoded with libmpg123 from frames fed in arbitrary pieces.
#pragma once

#include "platform/sound/WaveSink.h"

#include <cstddef>

struct mpg123_handle_struct;

class CMpegDecoder {
public:
    CMpegDecoder();
    ~CMpegDecoder();
    CMpegDecoder(const CMpegDecoder&) = delete;
    CMpegDecoder& operator=(const CMpegDecoder&) = delete;

    BOOL IsReady() const { return m_handle != nullptr; }
    void Feed(const BYTE* data, size_t size);
    // Decodes 16-bit PCM into out from what was fed; 0 when more input is needed. The stream's
    // format comes back in format, and formatChanged says when it is new.
    size_t Decode(BYTE* out, size_t size, SWavePcmFormat* format, bool* formatChanged);
    // Forgets what was fed and not yet decoded.
    void Reset();

private:
    BOOL OpenFeed();

    mpg123_handle_struct* m_handle = nullptr;
    SWavePcmFormat m_format;
};
