// Wave output as the program expects it of WinMM: a device opened with a format record (PCM, or
// MPEG audio frames described by the MP3 wave format), a queue of prepared buffers whose done
// notices come in order on the device's own thread, pause and restart, reset and close. MPEG audio
// is decoded here; the open and close notices are delivered for every device that opened.
#pragma once

#include "platform/Types.h"

typedef UINT MMRESULT;
typedef struct CWaveOutDevice* HWAVEOUT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;

constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD WAVE_ALLOWSYNC = 0x0002;

constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;

constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr WORD WAVE_FORMAT_PCM = 0x0001;
constexpr WORD WAVE_FORMAT_MPEG = 0x0050;
constexpr WORD WAVE_FORMAT_MPEGLAYER3 = 0x0055;

// Sizes of the records as WAVE files store them.
constexpr DWORD WAVEFORMATEX_SIZE = 18;
constexpr DWORD MPEGLAYER3_WFX_EXTRA_BYTES = 12;
constexpr DWORD MPEGLAYER3WAVEFORMAT_SIZE = WAVEFORMATEX_SIZE + MPEGLAYER3_WFX_EXTRA_BYTES;

constexpr WORD MPEGLAYER3_ID_MPEG = 1;
constexpr DWORD MPEGLAYER3_FLAG_PADDING_ON = 1;
constexpr DWORD MPEGLAYER3_FLAG_PADDING_OFF = 2;

struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};

struct MPEGLAYER3WAVEFORMAT {
    WAVEFORMATEX wfx;
    WORD wID = 0;
    DWORD fdwFlags = 0;
    WORD nBlockSize = 0;
    WORD nFramesPerBlock = 0;
    WORD nCodecDelay = 0;
};

struct WAVEHDR {
    char* lpData = nullptr;
    DWORD dwBufferLength = 0;
    DWORD dwBytesRecorded = 0;
    ULONG_PTR dwUser = 0;
    DWORD dwFlags = 0;
    DWORD dwLoops = 0;
};

// Called on the device's own thread; it must not call back into the wave output functions.
typedef void (*WAVEOUTPROC)(HWAVEOUT device, UINT message, ULONG_PTR instance, ULONG_PTR param1, ULONG_PTR param2);

// Opens the default device (WAVE_MAPPER or 0) for the format. With CALLBACK_FUNCTION the callback
// receives WOM_OPEN, then WOM_DONE with the header of each buffer in the order written, then
// WOM_CLOSE.
MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, WAVEOUTPROC callback,
                     ULONG_PTR instance, DWORD flags);
// Gives back every queued buffer as done first, lets what was played drain, and always delivers
// WOM_CLOSE before it returns.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Stops at once; every queued buffer has come back as done when it returns.
MMRESULT waveOutReset(HWAVEOUT device);
