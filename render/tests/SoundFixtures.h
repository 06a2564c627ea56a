// Sound data for the player tests: the generated MPEG audio tone, ID3 tags, WAVE files built chunk
// by chunk, a notify window that counts end notices and a pane that owns one, and a player
// started on its own thread.
#pragma once

#include "platform/Message.h"
#include "platform/Thread.h"
#include "render/BookViewLink.h"
#include "render/WaveOutBase.h"
#include "render/WaveOutBuffer.h"

#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

// MPEG-2 layer III frames of a one-second 440 Hz tone, 22050 Hz mono at 32 kbit/s.
const Bytes& ToneMp3();

// An ID3v2 tag with a body of the given size; version 4 may carry a footer.
Bytes Id3v2Tag(BYTE majorVersion, DWORD bodySize, bool footer);
// A 128-byte ID3v1 tag.
Bytes Id3v1Tag();

// A RIFF file of the given form built from chunks; odd-sized chunks get their pad byte.
class CRiffBuilder {
public:
    explicit CRiffBuilder(const char* form) : m_form(form) {}
    CRiffBuilder& Chunk(const char* id, const Bytes& body, bool pad = true);
    // A chunk header whose size says more than follows.
    CRiffBuilder& ChunkHeader(const char* id, DWORD size);
    Bytes Build() const;

private:
    std::string m_form;
    Bytes m_body;
};

Bytes PcmFormatChunk(WORD channels, DWORD rate, WORD bits, DWORD chunkSize = 16, WORD cbSize = 0);
Bytes Pattern(size_t size, BYTE seed);
Bytes Concat(std::initializer_list<Bytes> parts);
void AppendLe16(Bytes& out, WORD value);
void AppendLe32(Bytes& out, DWORD value);

// Counts UM_WAVE_DONE; the test's thread owns it and pumps its messages while waiting.
class CDoneWindow : public CMessageWindow {
public:
    CDoneWindow() { CreateMessageWindow(); }
    ~CDoneWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Pumps until count notices have come or the time is up; the notices seen so far.
    int WaitForDone(int count, DWORD milliseconds = 5000);
    int Done() const { return m_done; }

private:
    int m_done = 0;
};

// A pane whose window counts the end notices of sounds.
class FakeSoundPane : public IKVFView {
public:
    void SetPicture(gfx::Bitmap*) override {}
    void InvalidateErase() override {}
    HWND GetSafeHwnd() const override { return window.GetSafeHwnd(); }

    CDoneWindow window;
};

// Starts a player of type T on its own thread; terminated when the holder goes.
template <typename T>
class CPlayerThread {
public:
    CPlayerThread() : m_player(static_cast<T*>(AfxBeginThread(new T))) {}
    ~CPlayerThread()
    {
        if (m_player)
            m_player->Terminate();
    }
    CPlayerThread(const CPlayerThread&) = delete;
    CPlayerThread& operator=(const CPlayerThread&) = delete;

    T* operator->() const { return m_player; }
    T* Get() const { return m_player; }

private:
    T* m_player;
};

// Serves in-memory streams to the book sound player; a stream may fail its reads past a point.
class CMemoryStreams {
public:
    CMemoryStreams();
    ~CMemoryStreams();
    CMemoryStreams(const CMemoryStreams&) = delete;
    CMemoryStreams& operator=(const CMemoryStreams&) = delete;

    void Add(DWORD objectId, Bytes data, size_t failReadsFrom = SIZE_MAX);
    int Opens() const;

private:
    struct SState;
    std::shared_ptr<SState> m_state;
};

// The raw PCM stream of a book: the 18-byte header, then the samples.
Bytes RawPcmStream(WORD channels, DWORD rate, WORD bits, DWORD dataLength, const Bytes& samples);

// Writes bytes to a file of a fresh folder that the holder removes.
class CSoundFolder {
public:
    CSoundFolder();
    ~CSoundFolder();
    CSoundFolder(const CSoundFolder&) = delete;
    CSoundFolder& operator=(const CSoundFolder&) = delete;

    std::string Write(const std::string& name, const Bytes& bytes) const;
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
