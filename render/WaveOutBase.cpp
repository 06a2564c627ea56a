/*
 * Plays a sound through waveOut on a thread of its own. Callers post a message and wait for the
 * acknowledge event, one at a time under the caller mutex, while the player thread opens the
 * source and device, plays and closes. Playing runs inside one message handler, so later messages
 * stay queued until it ends and only the stop event can interrupt it. A semaphore counts the free
 * buffers and an atomic count the queued ones; the device callback updates both as buffers come
 * back. A sound has to be open before Play, and after each pass source and device are closed and
 * opened anew.
 */
#include "render/WaveOutBase.h"

#include "render/WaveOutResults.h"

#include <algorithm>
#include <cstring>

namespace {

// Limits for one buffer in bytes, applied in OpenDevice to a requested size as well as to the
// default.
constexpr DWORD kMinBufferSize = 1024;
constexpr DWORD kMaxBufferSize = 0x100000;
constexpr DWORD kSkipPiece = 128;
constexpr DWORD kId3v1Size = 128;
constexpr DWORD kPauseBit = 0x02;

} // namespace

// Lets one caller at a time use the single acknowledge event; with two, one could take the answer
// meant for the other.
CWaveOutBase::CCallerLock::CCallerLock(CWaveOutBase* player) : m_player(player)
{
    WaitForSingleObject(m_player->m_hCallerMutex, INFINITE);
}

CWaveOutBase::CCallerLock::~CCallerLock() { ReleaseMutex(m_player->m_hCallerMutex); }

CWaveOutBase::CWaveOutBase()
{
    m_hCallerMutex = CreateMutex(nullptr, FALSE, nullptr);
    m_hAckEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // One stop event for the player's life: a caller's Stop may set it just as a loop ends, so it
    // must not be closed under it; each loop starts by clearing it.
    m_hStopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
}

// The quit message has closed device and source before the thread ends and deletes the object.
CWaveOutBase::~CWaveOutBase()
{
    for (HANDLE handle : {m_hCallerMutex, m_hAckEvent, m_hStopEvent})
        if (handle)
            CloseHandle(handle);
}

// When a handle could not be made, FALSE makes MFC end the thread before it handles any message.
BOOL CWaveOutBase::InitInstance() { return m_hCallerMutex && m_hAckEvent && m_hStopEvent; }

int CWaveOutBase::ExitInstance() { return CWinThread::ExitInstance(); }

BOOL CWaveOutBase::DispatchThreadMessageEx(MSG* msg)
{
    switch (msg->message) {
    case UM_WAVE_QUIT:
        OnWaveQuit();
        return TRUE;
    case UM_WAVE_OPEN:
        OnWaveOpen();
        return TRUE;
    case UM_WAVE_PLAY:
        OnWavePlay(msg->wParam, msg->lParam);
        return TRUE;
    // Nothing is left to do here: the message is reached only after a play loop has returned, so
    // the acknowledgement itself tells Stop that playing is over.
    case UM_WAVE_STOP:
        SetEvent(m_hAckEvent);
        return TRUE;
    case UM_WAVE_CLOSE:
        OnWaveClose();
        return TRUE;
    default:
        return CWinThread::DispatchThreadMessageEx(msg);
    }
}

// A thread handle is signalled once its thread has ended, so a timeout of a zero wait means that
// it still runs.
BOOL CWaveOutBase::IsThreadRunning() const { return m_hThread && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT; }

// The acknowledge event resets itself, so each answer releases one wait. The caller must hold
// CCallerLock, and each handler reached this way must set the event on every path.
void CWaveOutBase::Handshake(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A thread that is gone cannot acknowledge: waiting would never end.
    if (PostThreadMessage(message, wParam, lParam))
        WaitForSingleObject(m_hAckEvent, INFINITE);
}

// Caller side.

int CWaveOutBase::Play(UINT repeatCount, HWND notifyWindow)
{
    // This returns once playing has begun, not when it ends. Only the low 16 bits of the repeat
    // count are sent, and 0 repeats without end.
    if (!IsThreadRunning())
        return -1;
    CCallerLock lock(this);
    // The state alone is not enough: between two passes it is briefly kStateOpen although the loop
    // is still running.
    if (m_nState != kStateOpen || m_bPlayLoop)
        return -1;
    Handshake(UM_WAVE_PLAY, repeatCount & 0xFFFF, reinterpret_cast<LPARAM>(notifyWindow));
    return 1;
}

int CWaveOutBase::PauseResume()
{
    if (!IsThreadRunning())
        return 0;
    CCallerLock lock(this);
    if (m_nState != kStatePlaying)
        return 0;
    // The player thread may close the device at the end of a pass while this runs. The lock keeps
    // the handle valid during the call, and the handle is tested again because it may have gone
    // since the state was read.
    std::lock_guard<std::mutex> device(m_deviceLock);
    if (!m_hWaveOut)
        return 0;
    // The bit changes only when the device accepts the call, so it keeps matching what the device
    // does.
    if (m_dwPauseBits & kPauseBit) {
        if (waveOutRestart(m_hWaveOut) == MMSYSERR_NOERROR)
            m_dwPauseBits &= ~kPauseBit;
    } else if (waveOutPause(m_hWaveOut) == MMSYSERR_NOERROR) {
        m_dwPauseBits |= kPauseBit;
    }
    return 1;
}

int CWaveOutBase::Stop()
{
    if (!IsThreadRunning() || !IsPlaying())
        return 0;
    CCallerLock lock(this);
    // The event ends the loop; the message after it is answered only when the loop has returned.
    // Without the event the handshake would last until the sound ends by itself, or forever with
    // endless repeats.
    SetEvent(m_hStopEvent);
    Handshake(UM_WAVE_STOP, 0, 0);
    return 1;
}

int CWaveOutBase::Close()
{
    if (!IsThreadRunning())
        return 0;
    CCallerLock lock(this);
    if (!IsOpen())
        return 0;
    Handshake(UM_WAVE_CLOSE, 0, 0);
    return 1;
}

int CWaveOutBase::Terminate()
{
    if (!IsThreadRunning())
        return 0;
    // The quit message would otherwise wait behind the play loop. The caller lock is not held
    // beyond this call, since its release would use the deleted object.
    Stop();
    HANDLE thread = nullptr;
    // The object closes m_hThread when it is deleted, so the wait needs a handle of its own.
    if (!DuplicateHandle(GetCurrentProcess(), m_hThread, GetCurrentProcess(), &thread, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return 0;
    // The object deletes itself when its thread ends: nothing of it is touched after the post.
    if (PostThreadMessage(UM_WAVE_QUIT, 0, 0))
        WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return 1;
}

BOOL CWaveOutBase::IsPlaying() { return IsThreadRunning() && m_bPlayLoop; }

BOOL CWaveOutBase::IsOpen() { return IsThreadRunning() && m_nState == kStateOpen && !m_bPlayLoop; }

// Player thread.

void CWaveOutBase::OnWaveOpen()
{
    // The result is not passed to the caller; m_nState is kStateOpen only after success, which
    // IsOpen can then tell.
    OpenSourceAndDevice();
    SetEvent(m_hAckEvent);
}

void CWaveOutBase::OnWaveClose()
{
    CloseDeviceAndSource();
    SetEvent(m_hAckEvent);
}

// Sets no acknowledge event, because Terminate waits for the end of the thread itself.
void CWaveOutBase::OnWaveQuit()
{
    CloseDeviceAndSource();
    PostQuitMessage(0);
}

int CWaveOutBase::OpenSourceAndDevice()
{
    int result = OpenSource();
    if (result == kOk)
        result = OpenDevice(m_dwRequestedBufferSize, m_dwRequestedBufferCount);
    // A failure halfway leaves some handles made and others not. The close copes with each being
    // null and brings the player back to kStateClosed.
    if (result != kOk)
        CloseDeviceAndSource();
    return result;
}

// Reads all of the size or fails, and never goes past the m_dwUnread bytes that belong to the
// sound. The count drops only after a successful read.
BOOL CWaveOutBase::ReadSource(void* buffer, DWORD size)
{
    if (!m_pSource || size > m_dwUnread)
        return FALSE;
    if (size == 0)
        return TRUE;
    if (!m_pSource->Read(buffer, size))
        return FALSE;
    m_dwUnread -= size;
    return TRUE;
}

// Skips by reading, which keeps m_dwUnread right: 300 bytes go in pieces of 128, 128 and 44.
BOOL CWaveOutBase::SkipSource(DWORD size)
{
    BYTE piece[kSkipPiece];
    while (size > 0) {
        DWORD step = std::min(size, kSkipPiece);
        if (!ReadSource(piece, step))
            return FALSE;
        size -= step;
    }
    return TRUE;
}

// Keeps a copy. A format set before OpenDevice spares DetectFormat, but lasts only until the next
// close, so each opening has to supply it again.
void CWaveOutBase::SetFormat(const MPEGLAYER3WAVEFORMAT& format)
{
    m_pFormat = std::make_unique<MPEGLAYER3WAVEFORMAT>(format);
}

int CWaveOutBase::OpenDevice(DWORD bufferSize, DWORD bufferCount)
{
    if (!m_pFormat) {
        int result = DetectFormat();
        if (result != kOk)
            return result;
    }
    // Counts free buffers and starts full: the first waits of a pass succeed at once, and later
    // ones block until the device returns a buffer.
    m_hBufferSemaphore =
        CreateSemaphore(nullptr, static_cast<LONG>(bufferCount), static_cast<LONG>(bufferCount), nullptr);
    // The events must exist before waveOutOpen, since its callback signals m_hDeviceEvent.
    m_hDeviceEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hIdleEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_hBufferSemaphore || !m_hDeviceEvent || !m_hIdleEvent)
        return kObjectsNotMade;

    {
        std::lock_guard<std::mutex> device(m_deviceLock);
        if (waveOutOpen(&m_hWaveOut, WAVE_MAPPER, &m_pFormat->wfx, DeviceCallback, reinterpret_cast<ULONG_PTR>(this),
                        CALLBACK_FUNCTION | WAVE_ALLOWSYNC) != MMSYSERR_NOERROR) {
            m_hWaveOut = nullptr;
            return kDeviceRefused;
        }
    }
    // Uses up the open notice, so that the event is clear again for the close notice.
    WaitForSingleObject(m_hDeviceEvent, INFINITE);

    // Without a requested size one buffer holds about a second of sound: 44100 Hz, 16-bit stereo
    // gives 176400 bytes.
    DWORD size = bufferSize != 0 ? bufferSize : m_pFormat->wfx.nAvgBytesPerSec;
    m_dwBufferSize = std::clamp(size, kMinBufferSize, kMaxBufferSize);
    m_dwBufferCount = bufferCount;
    // One block is shared by all headers, which point into it. It must not be resized while the
    // headers are in use.
    m_buffers.assign(static_cast<size_t>(m_dwBufferSize) * bufferCount, 0);
    m_headers.assign(bufferCount, WAVEHDR{});
    for (DWORD i = 0; i < bufferCount; ++i) {
        WAVEHDR& header = m_headers[i];
        header.lpData = reinterpret_cast<char*>(&m_buffers[static_cast<size_t>(i) * m_dwBufferSize]);
        header.dwBufferLength = m_dwBufferSize;
        if (waveOutPrepareHeader(m_hWaveOut, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return kHeaderNotPrepared;
    }
    m_nState = kStateOpen;
    return kOk;
}

// Works from any state and may be called twice, as happens when a failed pass has already closed:
// each handle is tested and set to null.
void CWaveOutBase::CloseDeviceAndSource()
{
    // The reset makes the device give back buffers it still holds; headers that are still queued
    // cannot be unprepared.
    if (m_hWaveOut && m_nState == kStatePlaying)
        waveOutReset(m_hWaveOut);
    if (m_lOutstanding.exchange(0) > 0 && m_hIdleEvent)
        SetEvent(m_hIdleEvent);
    if (m_hBufferSemaphore) {
        CloseHandle(m_hBufferSemaphore);
        m_hBufferSemaphore = nullptr;
    }
    // Headers must be unprepared while the device is open and before their memory is cleared
    // below.
    if (m_hWaveOut)
        for (WAVEHDR& header : m_headers)
            waveOutUnprepareHeader(m_hWaveOut, &header, sizeof(WAVEHDR));
    m_headers.clear();
    m_buffers.clear();
    m_pFormat.reset();
    if (m_hWaveOut) {
        std::lock_guard<std::mutex> device(m_deviceLock);
        waveOutClose(m_hWaveOut);
        m_hWaveOut = nullptr;
        // The next device starts unpaused, so the bit must not outlive this one.
        m_dwPauseBits &= ~kPauseBit;
    }
    // The device layer delivers its close notice before waveOutClose returns.
    if (m_hDeviceEvent) {
        WaitForSingleObject(m_hDeviceEvent, 0);
        CloseHandle(m_hDeviceEvent);
        m_hDeviceEvent = nullptr;
    }
    if (m_hIdleEvent) {
        CloseHandle(m_hIdleEvent);
        m_hIdleEvent = nullptr;
    }
    m_dwBufferSize = 0;
    m_dwBufferCount = 0;
    m_dwBuffersWritten = 0;
    m_bCarried = false;
    m_dwUnread = 0;
    m_nState = kStateClosed;
    m_pSource.reset();
}

// Runs outside the player thread and limits itself to signalling and counting, since waveOut
// forbids most calls, its own included, from a callback.
void CWaveOutBase::DeviceCallback(HWAVEOUT, UINT message, ULONG_PTR instance, ULONG_PTR, ULONG_PTR)
{
    auto* self = reinterpret_cast<CWaveOutBase*>(instance);
    switch (message) {
    case WOM_OPEN:
    case WOM_CLOSE:
        SetEvent(self->m_hDeviceEvent);
        break;
    case WOM_DONE:
        // A finished buffer frees a slot for PlayPass; the one that brings the count to 0 also
        // wakes the wait at the end of the pass.
        ReleaseSemaphore(self->m_hBufferSemaphore, 1, nullptr);
        if (--self->m_lOutstanding == 0)
            SetEvent(self->m_hIdleEvent);
        break;
    default:
        break;
    }
}

// Playing.

void CWaveOutBase::OnWavePlay(WPARAM wParam, LPARAM lParam)
{
    // The caller is waiting in Handshake, so it must be answered even when nothing is played.
    if (m_nState != kStateOpen) {
        SetEvent(m_hAckEvent);
        return;
    }
    m_bPlayLoop = TRUE;
    m_nState = kStatePlaying;
    m_hNotifyWnd = reinterpret_cast<HWND>(lParam);
    // Cleared before the acknowledgement: Play still holds the caller mutex, so no new Stop can
    // have set the event yet and none is lost.
    ResetEvent(m_hStopEvent);
    ResetEvent(m_hIdleEvent);
    SetEvent(m_hAckEvent);

    UINT repeatCount = LOWORD(static_cast<DWORD>(wParam));
    bool stopped = false;
    // A count of 3 runs passes 0, 1 and 2; a count of 0 goes on until a stop, a failure or a pass
    // that queued nothing.
    for (UINT pass = 0; repeatCount == 0 || pass < repeatCount; ++pass) {
        bool queuedAny = false;
        EPassEnd end = PlayPass(&queuedAny);
        stopped = end == kPassStopped;
        // Each pass starts from the beginning of the source and with a new device, and the player
        // is left open at the start of its source.
        CloseDeviceAndSource();
        bool reopened = OpenSourceAndDevice() == kOk;
        bool lastPass = stopped || !reopened || (repeatCount != 0 && pass + 1 >= repeatCount);
        // Endless repeats of a source that plays nothing, or fails, would spin without end.
        if (repeatCount == 0 && (end == kPassFailed || !queuedAny))
            lastPass = true;
        if (lastPass)
            break;
        // Opening left the state at kStateOpen, and PlayPass works only in kStatePlaying.
        m_nState = kStatePlaying;
    }

    m_bPlayLoop = FALSE;
    // Taking and clearing the window in one step means that it is told once at most, and not at
    // all when another thread has already cleared it.
    HWND notify = m_hNotifyWnd.exchange(nullptr);
    if (notify && (!stopped || NotifiesAfterStop()))
        ::PostMessage(notify, UM_WAVE_DONE, 0, 0);
}

// Fills free buffers until the source is used up, then waits for the queue to drain. queuedAny
// tells the caller whether anything reached the device.
CWaveOutBase::EPassEnd CWaveOutBase::PlayPass(bool* queuedAny)
{
    EPassEnd end = kPassFailed;
    while (m_nState == kStatePlaying) {
        if (!WaitInPass(m_hBufferSemaphore, &end))
            return end;
        // Counted before the buffer is written, because the device may return a short one before
        // waveOutWrite is back, and the count would then drop too early.
        ++m_lOutstanding;
        EFill fill = FillNextBuffer();
        if (fill == kFillFailed) {
            CloseDeviceAndSource();
            return kPassFailed;
        }
        // The slot was taken but no buffer will come back for it, so it is returned by hand;
        // otherwise the wait below would never end.
        if (fill == kFillNothing)
            GiveBackSlot();
        else
            *queuedAny = true;
        if (fill == kFillMore)
            continue;

        // The source is exhausted: the pass ends when every queued buffer has come back. The
        // count is looked at, not only the idle event, since that may be left over from a moment
        // when the device had caught up with the queue.
        while (m_lOutstanding > 0)
            if (!WaitInPass(m_hIdleEvent, &end))
                return end;
        m_nState = kStateOpen;
        return kPassPlayed;
    }
    return end;
}

// Waits for the object or the stop event; false when the pass has ended, and how.
bool CWaveOutBase::WaitInPass(HANDLE object, EPassEnd* end)
{
    // The stop event comes first because the lowest index wins when both are signalled, so a stop
    // is not delayed by free buffers.
    HANDLE waits[2] = {m_hStopEvent, object};
    DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1)
        return true;
    if (woken == WAIT_OBJECT_0) {
        // The reset drops what is queued, so the sound ends at once instead of playing its buffers
        // out.
        waveOutReset(m_hWaveOut);
        m_nState = kStateOpen;
        *end = kPassStopped;
    } else {
        CloseDeviceAndSource();
        *end = kPassFailed;
    }
    return false;
}

// Does what the callback does for a finished buffer, for a slot whose buffer was never written.
void CWaveOutBase::GiveBackSlot()
{
    if (--m_lOutstanding == 0)
        SetEvent(m_hIdleEvent);
    ReleaseSemaphore(m_hBufferSemaphore, 1, nullptr);
}

CWaveOutBase::EFill CWaveOutBase::FillNextBuffer()
{
    if (m_dwUnread == 0)
        return kFillNothing;
    // Buffers are used in a ring. The device returns them in the order written, so the slot just
    // obtained belongs to the oldest one: with 4 buffers, write number 5 uses index 1.
    WAVEHDR& header = m_headers[m_dwBuffersWritten % m_dwBufferCount];
    BYTE* buffer = reinterpret_cast<BYTE*>(header.lpData);
    DWORD length = 0;
    DWORD room = m_dwBufferSize;
    // The 4 bytes that TrimId3v1 read ahead belong in front of the next data; without them the
    // stream would have a gap.
    if (m_bCarried) {
        std::memcpy(buffer, m_carried, 4);
        m_bCarried = false;
        length = 4;
        room -= 4;
    }
    DWORD count = std::min(room, m_dwUnread);
    if (!ReadSource(buffer + length, count))
        return kFillFailed;
    length += count;
    if (m_pFormat->wfx.wFormatTag == WAVE_FORMAT_MPEGLAYER3 && !TrimId3v1(buffer, &length))
        return kFillFailed;
    // Trimming can leave nothing, when the tag begins exactly at the start of this buffer.
    if (length == 0)
        return kFillNothing;
    header.dwBufferLength = length;
    if (waveOutWrite(m_hWaveOut, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        return kFillFailed;
    ++m_dwBuffersWritten;
    // Trimming a tag sets the unread count to 0, so the buffer before the tag counts as the last.
    return m_dwUnread > 0 ? kFillMore : kFillLast;
}

// An ID3v1 tag is the last 128 bytes of the source, beginning with "TAG". When fewer than 128
// bytes remain unread after this buffer, the tag's start lies in this buffer; when 126 or 127
// remain, "TAG" may straddle the buffer's end and the next 4 bytes are read ahead to see.
BOOL CWaveOutBase::TrimId3v1(BYTE* buffer, DWORD* length)
{
    DWORD remaining = m_dwUnread;
    // Either the tag would start after this buffer, or too few bytes are left for one to start in
    // it.
    if (remaining >= kId3v1Size || *length + remaining < kId3v1Size)
        return TRUE;
    // With 1000 bytes in the buffer and 28 unread, the tag would start at 900, and its other 28
    // bytes are still unread.
    DWORD tagStart = *length + remaining - kId3v1Size;
    bool isTag;
    if (remaining <= 125) {
        isTag = std::memcmp(buffer + tagStart, "TAG", 3) == 0;
    } else {
        // With 126 unread 2 letters lie in this buffer, with 127 only 1; the rest is compared with
        // the bytes read ahead.
        DWORD inBuffer = *length - tagStart;
        if (std::memcmp(buffer + tagStart, "TAG", inBuffer) != 0)
            return TRUE;
        if (!ReadSource(m_carried, 4))
            return FALSE;
        m_bCarried = true;
        isTag = std::memcmp(m_carried, "TAG" + inBuffer, 3 - inBuffer) == 0;
    }
    // Cutting the length and the unread count keeps the tag from reaching the decoder as sound.
    // Bytes carried over are part of the tag and are dropped as well.
    if (isTag) {
        *length = tagStart;
        m_dwUnread = 0;
        m_bCarried = false;
    }
    return TRUE;
}
