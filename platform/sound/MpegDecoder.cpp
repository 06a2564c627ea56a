/*
 * Turns MPEG audio fed in pieces of any size into 16-bit PCM through an mpg123 feed handle. Feed
 * only hands input over; the caller then calls Decode until it returns 0. A null handle means the
 * decoder is unusable, and Feed, Decode and Reset then do nothing.
 */
#include "platform/sound/MpegDecoder.h"

#include <mpg123.h>

#include <mutex>

CMpegDecoder::CMpegDecoder()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int error = MPG123_OK;
    m_handle = mpg123_new(nullptr, &error);
    if (m_handle && !OpenFeed()) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
    }
}

CMpegDecoder::~CMpegDecoder()
{
    if (m_handle) {
        mpg123_close(m_handle);
        mpg123_delete(m_handle);
    }
}

BOOL CMpegDecoder::OpenFeed()
{
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the default output formats, then allows each supported rate in mono and stereo as
    // 16-bit only. Decode relies on this when it sets bitsPerSample to 16.
    mpg123_format_none(m_handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return mpg123_open_feed(m_handle) == MPG123_OK;
}

void CMpegDecoder::Feed(const BYTE* data, size_t size)
{
    if (m_handle && size > 0)
        mpg123_feed(m_handle, data, size);
}

size_t CMpegDecoder::Decode(BYTE* out, size_t size, SWavePcmFormat* format, bool* formatChanged)
{
    *formatChanged = false;
    if (!m_handle || size == 0)
        return 0;
    // A new format comes with no data; a damaged frame makes mpg123 resynchronise on a later call.
    for (int attempt = 0; attempt < 16; ++attempt) {
        size_t done = 0;
        int result = mpg123_read(m_handle, out, size, &done);
        // The flag stays set over the next attempts, so the caller gets the new format together
        // with the first data in it.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(m_handle, &rate, &channels, &encoding);
            m_format.channels = static_cast<UINT>(channels);
            m_format.samplesPerSec = static_cast<UINT>(rate);
            m_format.bitsPerSample = 16;
            *formatChanged = true;
        }
        *format = m_format;
        // Tested before the result, because mpg123 can deliver bytes and ask for more input in the
        // same call.
        if (done > 0)
            return done;
        if (result == MPG123_NEED_MORE || result == MPG123_DONE)
            return 0;
    }
    return 0;
}

void CMpegDecoder::Reset()
{
    if (!m_handle)
        return;
    // Closing drops the buffered input and the stream state; the handle is then reopened for a new
    // stream.
    mpg123_close(m_handle);
    if (!OpenFeed()) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
    }
}
