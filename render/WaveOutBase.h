// The sound players' common part: the player thread with its caller-side protocol and thread
// messages, and the play engine that recognises the sound's format (WaveOutFormat.cpp), feeds
// the wave output device through a ring of buffers, repeats as asked and reports the end to a
// notify window. Each player brings its source (a book's sound stream, a file).
#pragma once

#include "platform/Message.h"
#include "platform/Thread.h"
#include "platform/sound/WaveOut.h"
#include "render/WaveSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

inline constexpr UINT UM_WAVE_QUIT = 0x3C46;
inline constexpr UINT UM_WAVE_OPEN = 0x3C47;
inline constexpr UINT UM_WAVE_PLAY = 0x3C48;
inline constexpr UINT UM_WAVE_STOP = 0x3C49;
inline constexpr UINT UM_WAVE_PAUSE = 0x3C4A;
inline constexpr UINT UM_WAVE_CLOSE = 0x3C4B;
inline constexpr UINT UM_WAVE_DONE = 0x3C4C;

class CWaveOutBase : public CWinThread {
public:
    enum { kStateClosed = 0, kStateOpen = 1, kStatePlaying = 2 };

    CWaveOutBase();
    ~CWaveOutBase() override;

    // 1 when the play loop has started, -1 when the player is not open or its thread not running.
    virtual int Play(UINT repeatCount, HWND notifyWindow);
    virtual int PauseResume();
    // Returns when the play loop has ended; at once when nothing plays.
    virtual int Stop();
    // Stops, ends the thread and waits for it; the player object is gone afterwards.
    virtual int Terminate();
    virtual int Close();
    virtual BOOL IsPlaying();
    virtual BOOL IsOpen();

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL DispatchThreadMessageEx(MSG* msg) override;

    // Receives UM_WAVE_DONE when the play loop ends; null for none. Play sets it; the owner may
    // clear it while the sound plays.
    std::atomic<HWND> m_hNotifyWnd{nullptr};

protected:
    // Holds the caller mutex for one caller-side operation.
    class CCallerLock {
    public:
        explicit CCallerLock(CWaveOutBase* player);
        ~CCallerLock();
        CCallerLock(const CCallerLock&) = delete;
        CCallerLock& operator=(const CCallerLock&) = delete;

    private:
        CWaveOutBase* m_player;
    };

    // Opens the source from the stored open parameters and sets the unread count; a source of raw
    // PCM also sets the format. 1, or a negative failure code.
    virtual int OpenSource() = 0;
    // Whether a frame header of frame length 0 is taken as the format.
    virtual BOOL AcceptsEmptyFrameBlock() const = 0;
    // Whether the end notice is posted also after a loop that Stop ended.
    virtual BOOL NotifiesAfterStop() const = 0;

    BOOL IsThreadRunning() const;
    // Posts the message to the player thread and waits until it has been handled.
    void Handshake(UINT message, WPARAM wParam, LPARAM lParam);
    // Reads through the source, counting down the unread bytes.
    BOOL ReadSource(void* buffer, DWORD size);
    void SetFormat(const MPEGLAYER3WAVEFORMAT& format);

    std::atomic<int> m_nState{kStateClosed};
    DWORD m_dwPauseBits = 0;
    HANDLE m_hCallerMutex = nullptr;
    HANDLE m_hAckEvent = nullptr;

    std::unique_ptr<IWaveSource> m_pSource;
    DWORD m_dwUnread = 0;
    DWORD m_dwRequestedBufferSize = 0;
    DWORD m_dwRequestedBufferCount = 0;

private:
    enum EFill { kFillMore, kFillLast, kFillNothing, kFillFailed };
    enum EPassEnd { kPassPlayed, kPassStopped, kPassFailed };

    static void DeviceCallback(HWAVEOUT device, UINT message, ULONG_PTR instance, ULONG_PTR param1, ULONG_PTR param2);

    void OnWaveOpen();
    void OnWavePlay(WPARAM wParam, LPARAM lParam);
    void OnWaveClose();
    void OnWaveQuit();

    int OpenSourceAndDevice();
    int OpenDevice(DWORD bufferSize, DWORD bufferCount);
    void CloseDeviceAndSource();
    int DetectFormat();
    int ParseRiff();
    int ReadFormatChunk(DWORD size);
    BOOL FindChunk(const char* id, DWORD* size);
    BOOL SkipSource(DWORD size);
    BOOL SkipId3v2(BYTE majorVersion);
    EPassEnd PlayPass(bool* queuedAny);
    bool WaitInPass(HANDLE object, EPassEnd* end);
    EFill FillNextBuffer();
    BOOL TrimId3v1(BYTE* buffer, DWORD* length);
    void GiveBackSlot();

    HWAVEOUT m_hWaveOut = nullptr;
    // Held while the device handle changes and while the caller's thread pauses the device.
    std::mutex m_deviceLock;
    std::unique_ptr<MPEGLAYER3WAVEFORMAT> m_pFormat;
    std::vector<WAVEHDR> m_headers;
    std::vector<BYTE> m_buffers;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hDeviceEvent = nullptr;
    HANDLE m_hIdleEvent = nullptr;
    HANDLE m_hBufferSemaphore = nullptr;
    DWORD m_dwBufferSize = 0;
    DWORD m_dwBufferCount = 0;
    DWORD m_dwBuffersWritten = 0;
    BYTE m_carried[4] = {};
    bool m_bCarried = false;
    std::atomic<LONG> m_lOutstanding{0};
    std::atomic<BOOL> m_bPlayLoop{FALSE};
};
