// The wave output devices: each open device has a thread of its own that plays the queued buffers
// in order through its sink (decoding MPEG audio first) and delivers the device's notices.
#include "platform/sound/WaveOut.h"

#include "platform/sound/MpegDecoder.h"
#include "platform/sound/WaveSink.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// PCM goes to the sink in pieces of this many milliseconds, so that pause, reset and close act
// within about that time.
constexpr UINT kSliceMilliseconds = 20;

bool IsMpegTag(WORD tag) { return tag == WAVE_FORMAT_MPEGLAYER3 || tag == WAVE_FORMAT_MPEG; }

// PCM must have a block size that matches its fields, such as 2 channels * 16 bits / 8 = 4. For
// MPEG the bit depth and block size are not checked, since the decoder sets the output format.
bool IsValidFormat(const WAVEFORMATEX& format)
{
    if (format.nChannels == 0 || format.nSamplesPerSec == 0 || format.nSamplesPerSec > 768000)
        return false;
    if (format.wFormatTag == WAVE_FORMAT_PCM) {
        WORD bits = format.wBitsPerSample;
        return format.nChannels <= 8 && (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
               format.nBlockAlign == format.nChannels * bits / 8;
    }
    return IsMpegTag(format.wFormatTag) && format.nChannels <= 2;
}

SWavePcmFormat PcmFormatOf(const WAVEFORMATEX& format)
{
    SWavePcmFormat pcm;
    pcm.channels = format.nChannels;
    pcm.samplesPerSec = format.nSamplesPerSec;
    pcm.bitsPerSample = IsMpegTag(format.wFormatTag) ? 16 : format.wBitsPerSample;
    return pcm;
}

// At 44100 Hz a slice is 44100 * 20 / 1000 = 882 frames, or 3528 bytes with 4-byte frames. Below
// 50 Hz the division gives 0, so at least one frame is used; a slice of 0 would never advance
// PlayPcm.
size_t SliceBytes(const SWavePcmFormat& format)
{
    size_t frames = std::max<size_t>(1, format.samplesPerSec * kSliceMilliseconds / 1000);
    return frames * format.BlockAlign();
}

} // namespace

// State of one open device. The mutex guards the queue, the flags and the reset counters, which
// the waveOut functions share with the device thread. Once that thread runs, sink, decoder,
// pcmFormat and partialFrame belong to it alone and are used without the lock.
struct CWaveOutDevice {
    WAVEFORMATEX format;
    SWavePcmFormat pcmFormat;
    WAVEOUTPROC callback = nullptr;
    ULONG_PTR instance = 0;
    std::unique_ptr<CWaveSink> sink;
    std::unique_ptr<CMpegDecoder> decoder;
    // PCM bytes of an unfinished sample frame at the end of the last buffer.
    std::vector<BYTE> partialFrame;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<WAVEHDR*> queue;
    bool paused = false;
    bool closing = false;
    // Counters instead of a flag, so that each waveOutReset caller can tell whether its own
    // request was served.
    unsigned resetsAsked = 0;
    unsigned resetsServed = 0;
    // Nothing was reset since the last buffer played, so what the sink holds may play out.
    bool drainAtClose = true;
    std::thread thread;

    // Runs on the device thread with the lock released, so the callback can call functions such as
    // waveOutWrite that take it.
    void Notify(UINT message, WAVEHDR* header)
    {
        if (callback)
            callback(this, message, instance, reinterpret_cast<ULONG_PTR>(header), 0);
    }

    // The lock must be held.
    bool Interrupted() const { return closing || resetsAsked != resetsServed; }

    void Run();
    void ServeReset(std::unique_lock<std::mutex>& guard);
    bool PlayBuffer(WAVEHDR& header);
    bool PlayPcm(const BYTE* data, size_t size);
    bool WriteSlice(const BYTE* data, size_t size);
    void UseFormat(const SWavePcmFormat& format);
    void LoseSink();
};

void CWaveOutDevice::Run()
{
    Notify(WOM_OPEN, nullptr);
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return Interrupted() || (!paused && !queue.empty()); });
        // Resets come before closing, so buffers still queued at a close are returned before
        // WOM_CLOSE.
        if (resetsAsked != resetsServed) {
            ServeReset(guard);
            continue;
        }
        if (closing)
            break;
        // The header stays at the front of the queue while it plays. If playing is interrupted,
        // ServeReset finds it there and returns it with the others.
        WAVEHDR* header = queue.front();
        guard.unlock();
        bool finished = PlayBuffer(*header);
        guard.lock();
        if (!finished)
            continue;
        queue.pop_front();
        // The flags change before the notice, so the callback may queue or unprepare the same
        // header again.
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        guard.unlock();
        Notify(WOM_DONE, header);
        guard.lock();
    }
    bool drain = drainAtClose;
    guard.unlock();
    sink->Close(drain);
    sink.reset();
    Notify(WOM_CLOSE, nullptr);
}

void CWaveOutDevice::ServeReset(std::unique_lock<std::mutex>& guard)
{
    std::deque<WAVEHDR*> returned;
    returned.swap(queue);
    // Only the requests made up to here count as served; one that arrives while the lock is
    // released causes another pass.
    unsigned asked = resetsAsked;
    paused = false;
    drainAtClose = false;
    guard.unlock();
    sink->Discard();
    if (decoder)
        decoder->Reset();
    partialFrame.clear();
    for (WAVEHDR* header : returned) {
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        Notify(WOM_DONE, header);
    }
    guard.lock();
    resetsServed = asked;
    // Wakes the callers in waveOutReset, which wait on the same condition variable as the device
    // thread.
    wake.notify_all();
}

bool CWaveOutDevice::PlayBuffer(WAVEHDR& header)
{
    const BYTE* data = reinterpret_cast<const BYTE*>(header.lpData);
    size_t size = header.dwBufferLength;
    {
        std::lock_guard<std::mutex> guard(lock);
        drainAtClose = true;
    }
    sink->Received(format, data, size);
    if (!decoder)
        return PlayPcm(data, size);

    decoder->Feed(data, size);
    // Keeps this size even if the format changes below; it only limits how much one Decode call
    // returns.
    std::vector<BYTE> pcm(SliceBytes(pcmFormat));
    for (;;) {
        SWavePcmFormat decoded;
        bool changed = false;
        size_t produced = decoder->Decode(pcm.data(), pcm.size(), &decoded, &changed);
        // The decoder also reports a format at the start of a stream. When it equals the one
        // already open, the sink is kept and there is no gap.
        if (changed && !(decoded == pcmFormat))
            UseFormat(decoded);
        if (produced == 0)
            return true;
        if (!PlayPcm(pcm.data(), produced))
            return false;
    }
}

// Plays whole sample frames in slices; false when a reset or close interrupted it.
bool CWaveOutDevice::PlayPcm(const BYTE* data, size_t size)
{
    size_t blockAlign = pcmFormat.BlockAlign();
    if (!partialFrame.empty()) {
        // Completes the frame begun by the previous buffer. With 4-byte frames and 2 bytes kept,
        // the first 2 bytes here finish it; if too few arrive, they are kept as well.
        size_t take = std::min(size, blockAlign - partialFrame.size());
        partialFrame.insert(partialFrame.end(), data, data + take);
        data += take;
        size -= take;
        if (partialFrame.size() < blockAlign)
            return true;
        std::vector<BYTE> frame;
        frame.swap(partialFrame);
        if (!WriteSlice(frame.data(), frame.size()))
            return false;
    }
    size_t slice = SliceBytes(pcmFormat);
    while (size >= blockAlign) {
        // Rounds down to whole frames: 10 bytes with 4-byte frames give a piece of 8, and the last
        // 2 go to partialFrame.
        size_t piece = std::min(slice, size - size % blockAlign);
        if (!WriteSlice(data, piece))
            return false;
        data += piece;
        size -= piece;
    }
    partialFrame.assign(data, data + size);
    return true;
}

bool CWaveOutDevice::WriteSlice(const BYTE* data, size_t size)
{
    {
        std::unique_lock<std::mutex> guard(lock);
        // The sink is paused and resumed without the lock, so callers are not held up by the
        // device. A reset or close also ends the wait, as otherwise a paused device could not be
        // closed.
        if (paused && !Interrupted()) {
            guard.unlock();
            sink->Pause();
            guard.lock();
            wake.wait(guard, [this] { return !paused || Interrupted(); });
            guard.unlock();
            sink->Resume();
            guard.lock();
        }
        if (Interrupted())
            return false;
    }
    if (!sink->Write(data, size)) {
        LoseSink();
        // The slice goes to the replacement sink, so its playing time still counts.
        sink->Write(data, size);
    }
    return true;
}

void CWaveOutDevice::UseFormat(const SWavePcmFormat& format)
{
    // Lets the sound in the old format play out before the sink is reopened.
    sink->Close(TRUE);
    pcmFormat = format;
    // Leftover bytes of the old format would misalign the frames of the new one.
    partialFrame.clear();
    if (!sink->Open(pcmFormat))
        LoseSink();
}

// The device failed while playing: the rest plays on the null sink, so buffers still come back
// in real time and every notice is still delivered.
void CWaveOutDevice::LoseSink()
{
    sink->Close(FALSE);
    sink = CreateNullWaveSink();
    sink->Open(pcmFormat);
}

MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, WAVEOUTPROC callback,
                     ULONG_PTR instance, DWORD flags)
{
    if (!device || !format)
        return MMSYSERR_INVALPARAM;
    *device = nullptr;
    if (deviceId != WAVE_MAPPER && deviceId != 0)
        return MMSYSERR_BADDEVICEID;
    DWORD callbackType = flags & CALLBACK_TYPEMASK;
    if ((flags & ~(CALLBACK_TYPEMASK | WAVE_ALLOWSYNC)) != 0 ||
        (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION) ||
        (callbackType == CALLBACK_FUNCTION && !callback))
        return MMSYSERR_INVALFLAG;
    if (!IsValidFormat(*format))
        return WAVERR_BADFORMAT;

    auto opened = std::make_unique<CWaveOutDevice>();
    opened->format = *format;
    opened->pcmFormat = PcmFormatOf(*format);
    // With CALLBACK_NULL a callback passed anyway is ignored.
    opened->callback = callbackType == CALLBACK_FUNCTION ? callback : nullptr;
    opened->instance = instance;
    if (IsMpegTag(format->wFormatTag)) {
        opened->decoder = std::make_unique<CMpegDecoder>();
        if (!opened->decoder->IsReady())
            return MMSYSERR_NOMEM;
    }
    // A sink from the factory must open, or the call fails. Without one, a failing ALSA device is
    // replaced by the null sink, so the open still succeeds.
    opened->sink = CreateFactoryWaveSink();
    if (opened->sink) {
        if (!opened->sink->Open(opened->pcmFormat))
            return MMSYSERR_ALLOCATED;
    } else {
        opened->sink = CreateAlsaWaveSink();
        if (!opened->sink->Open(opened->pcmFormat)) {
            opened->sink = CreateNullWaveSink();
            opened->sink->Open(opened->pcmFormat);
        }
    }
    CWaveOutDevice* raw = opened.get();
    // Started last, since Run uses the sink at once. From here the device lives until waveOutClose
    // deletes it.
    raw->thread = std::thread([raw] { raw->Run(); });
    *device = opened.release();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::unique_lock<std::mutex> guard(device->lock);
    unsigned asked = ++device->resetsAsked;
    device->wake.notify_all();
    // The unsigned difference stays correct when the counters wrap. With asked at 3, served 2
    // gives 0xFFFFFFFF and waits on, while served 3 gives 0 and 4 gives 1, which both end the
    // wait. The device thread does the serving, so this must be called from another thread.
    device->wake.wait(guard, [&] { return device->resetsServed - asked < 0x80000000u; });
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> guard(device->lock);
        device->closing = true;
        // Buffers still queued are returned through a reset, which also discards what the sink
        // holds. With an empty queue the last sound may play out.
        if (!device->queue.empty())
            ++device->resetsAsked;
        device->wake.notify_all();
    }
    // WOM_CLOSE is delivered before the join returns, so no callback follows this call.
    device->thread.join();
    delete device;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    // A null data pointer is accepted only for an empty buffer.
    if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength != 0))
        return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(device->lock);
    // The device thread still holds a pointer to a queued header, so the caller must wait for
    // WHDR_DONE.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(device->lock);
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    // Only the pointer is queued: the header and its data must stay valid and unchanged until the
    // buffer comes back.
    device->queue.push_back(header);
    device->wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(device->lock);
    // Needs no wake-up: the device thread reads the flag before the next slice or buffer.
    device->paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device)
{
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(device->lock);
    device->paused = false;
    // Wakes the device thread whether it waits between buffers or in the middle of one.
    device->wake.notify_all();
    return MMSYSERR_NOERROR;
}
