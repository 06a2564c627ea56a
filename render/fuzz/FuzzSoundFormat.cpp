// Fuzz target: a sound opened and played once by a sound player, so that its format is recognised
// (RIFF WAVE chunks, RIFF MPEG audio, ID3v2 and ID3v1 tags, MPEG frame headers, raw PCM of a book)
// and what it finds is decoded by the wave output device. The device plays into a sink that drops
// the PCM at once.
//
// The first input byte chooses the player: bit 0 a book stream of raw PCM, bit 1 the sound file
// player (else the book sound player), bits 2-3 the buffer size, bits 4-5 the buffer count less
// one. The rest is the sound. Run with --write-seeds=DIR once to get a starting corpus.
#include "platform/ByteOrder.h"
#include "platform/sound/WaveSink.h"
#include "render/MpegFrameHeader.h"
#include "render/WaveOutBuffer.h"
#include "render/WaveOutFile.h"
#include "tests/fuzz/FuzzSeeds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Bits of the mode byte. The file player bit is tested first, so with 0x03 the raw PCM bit has no
// effect.
constexpr BYTE kRawPcm = 0x01;
constexpr BYTE kFilePlayer = 0x02;
constexpr DWORD kObjectId = 7;
constexpr DWORD kBufferSizes[4] = {0, 1024, 4096, 0x10000};

// Guards g_sound, which the fuzz entry point replaces and the stream opener copies. g_file is set
// once during initialisation and only read after that.
std::mutex g_lock;
Bytes g_sound;
std::string g_file;

// Serves a sound from its own copy of the bytes. m_next never passes the end, so the subtraction
// in Read cannot wrap.
class CMemorySource : public IWaveSource {
public:
    explicit CMemorySource(Bytes bytes) : m_bytes(std::move(bytes)) {}

    DWORD GetSize() const override { return static_cast<DWORD>(m_bytes.size()); }

    BOOL Read(void* buffer, DWORD size) override
    {
        // A read is all or nothing: with 10 bytes left, asking for 18 fails and leaves the
        // position where it was.
        if (size > m_bytes.size() - m_next)
            return FALSE;
        std::memcpy(buffer, m_bytes.data() + m_next, size);
        m_next += size;
        return TRUE;
    }

private:
    Bytes m_bytes;
    size_t m_next = 0;
};

class CDroppingSink : public CWaveSink {
public:
    // A format with block align 0 is refused, so the device gets a failing sink for it.
    BOOL Open(const SWavePcmFormat& format) override { return format.BlockAlign() != 0; }
    BOOL Write(const BYTE*, size_t) override { return TRUE; }
    BOOL Close(BOOL) override { return TRUE; }
};

// Runs one player through its whole life for one input. Mode 0x25, for example, gives size index
// (0x25 >> 2) & 3 = 1, so 1024 bytes, and (0x25 >> 4) & 3 = 2, so 3 buffers.
template <typename T>
void PlayOnce(BYTE mode, const std::function<int(T*, DWORD, DWORD)>& open)
{
    T* player = static_cast<T*>(AfxBeginThread(new T));
    if (!player)
        return;
    const DWORD bufferSize = kBufferSizes[(mode >> 2) & 3];
    const DWORD bufferCount = ((mode >> 4) & 3) + 1;
    // Play is tried only after a successful open. No notify window is given, so the end of the
    // sound is found by polling.
    if (open(player, bufferSize, bufferCount) == 1 && player->Play(1, nullptr) == 1) {
        while (player->IsPlaying())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Needed after a failed open too, since the thread is already running. The player must not be
    // touched afterwards.
    player->Terminate();
}

// ---- seeds

Bytes Chunk(const char* id, const Bytes& body)
{
    Bytes chunk(id, id + 4);
    AppendLE32(chunk, static_cast<DWORD>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    if (body.size() & 1)
        chunk.push_back(0);
    return chunk;
}

// The RIFF size covers the form name and the chunks with their headers: a 16-byte format and 600
// bytes of data give 4 + 24 + 608 = 636.
Bytes Riff(const char* form, std::initializer_list<Bytes> chunks)
{
    Bytes body(form, form + 4);
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes file = {'R', 'I', 'F', 'F'};
    AppendLE32(file, static_cast<DWORD>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Without cbSize the body has 16 bytes, the least that ReadFormatChunk accepts; with it, 18.
Bytes PcmFormat(WORD channels, DWORD rate, WORD bits, bool withCbSize)
{
    Bytes body;
    const WORD align = static_cast<WORD>(channels * bits / 8);
    AppendLE16(body, WAVE_FORMAT_PCM);
    AppendLE16(body, channels);
    AppendLE32(body, rate);
    AppendLE32(body, rate * align);
    AppendLE16(body, align);
    AppendLE16(body, bits);
    if (withCbSize)
        AppendLE16(body, 0);
    return body;
}

// The field order must match the offsets in ReadFormatChunk: 18 bytes of common fields, then wID
// at 18 up to nCodecDelay at 28. The announced extra bytes exactly fill the rest of the 30-byte
// body.
Bytes Mp3Format(const MPEGLAYER3WAVEFORMAT& f)
{
    Bytes body;
    AppendLE16(body, WAVE_FORMAT_MPEGLAYER3);
    AppendLE16(body, f.wfx.nChannels);
    AppendLE32(body, f.wfx.nSamplesPerSec);
    AppendLE32(body, f.wfx.nAvgBytesPerSec);
    AppendLE16(body, 1);
    AppendLE16(body, 0);
    AppendLE16(body, static_cast<WORD>(MPEGLAYER3_WFX_EXTRA_BYTES));
    AppendLE16(body, f.wID);
    AppendLE32(body, f.fdwFlags);
    AppendLE16(body, f.nBlockSize);
    AppendLE16(body, f.nFramesPerBlock);
    AppendLE16(body, f.nCodecDelay);
    return body;
}

// The same size gives the same bytes on every run. The shifted term keeps the pattern from
// repeating every 256 bytes: index 256 gives 8, not 0. None of the first 13 values is 0xFF, which
// starts an MPEG frame sync, so the search must walk through them.
Bytes Samples(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i * 37 + (i >> 5));
    return bytes;
}

// The size is stored 7 bits to a byte and counts neither header nor footer: 300 becomes 0, 0, 2,
// 44. For version 4 with a footer, SkipId3v2 adds the 10 footer bytes itself, so a body of 9 skips
// 19.
Bytes Id3v2(BYTE majorVersion, DWORD bodySize, bool footer)
{
    Bytes tag = {'I',
                 'D',
                 '3',
                 majorVersion,
                 0,
                 static_cast<BYTE>(footer ? 0x10 : 0),
                 static_cast<BYTE>((bodySize >> 21) & 0x7F),
                 static_cast<BYTE>((bodySize >> 14) & 0x7F),
                 static_cast<BYTE>((bodySize >> 7) & 0x7F),
                 static_cast<BYTE>(bodySize & 0x7F)};
    tag.resize(tag.size() + bodySize, 0);
    if (footer) {
        tag.insert(tag.end(), {'3', 'D', 'I', majorVersion, 0, 0x10});
        tag.insert(tag.end(), tag.begin() + 6, tag.begin() + 10);
    }
    return tag;
}

// An ID3v1 tag is the last 128 bytes of a sound, so this goes after the audio.
Bytes Id3v1()
{
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAGtone", 7);
    return tag;
}

// Writes the header that ReadRawPcmHeader takes apart. dataLength is separate from the samples so
// that they can disagree: 400 before 600 bytes leaves 200 unplayed, while 4000 is cut to the 600
// present.
Bytes RawPcm(WORD channels, DWORD rate, WORD bits, DWORD dataLength, const Bytes& samples)
{
    Bytes stream;
    const WORD align = static_cast<WORD>(channels * bits / 8);
    AppendLE16(stream, channels);
    AppendLE32(stream, rate);
    AppendLE32(stream, rate * align);
    AppendLE16(stream, align);
    AppendLE16(stream, bits);
    AppendLE32(stream, dataLength);
    stream.insert(stream.end(), samples.begin(), samples.end());
    return stream;
}

Bytes ToneMp3()
{
#ifdef KVF_TONE_MP3
    // A file that cannot be opened gives an empty tone, just like a build without KVF_TONE_MP3.
    std::ifstream file(KVF_TONE_MP3, std::ios::binary);
    Bytes tone((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A few frames are enough to reach the decoder; a short seed mutates faster.
    if (tone.size() > 1200)
        tone.resize(1200);
    return tone;
#else
    return {};
#endif
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<FuzzSeed> MakeSeeds()
{
    const Bytes tone = ToneMp3();
    MPEGLAYER3WAVEFORMAT toneFormat;
    if (tone.size() < 4 || !ReadMpegFrameHeader(tone.data(), FALSE, &toneFormat))
        std::fprintf(stderr, "no MPEG audio tone: its seeds are left out\n");
    const Bytes pcm = Samples(600);
    // The modes spread the seeds over both players and several ring shapes: 0x16 is the file
    // player with 2 buffers of 1024 bytes, 0x32 the file player with size 0 and 4 buffers. The odd
    // LIST and data sizes bring in pad bytes.
    const struct {
        const char* name;
        BYTE mode;
        Bytes sound;
    } seeds[] = {
        {"wave-16", 0x04, Riff("WAVE", {Chunk("fmt ", PcmFormat(1, 8000, 16, false)), Chunk("data", pcm)})},
        {"wave-8-stereo", 0x16, Riff("WAVE", {Chunk("fmt ", PcmFormat(2, 11025, 8, true)), Chunk("data", pcm)})},
        {"wave-list-first", 0x02,
         Riff("WAVE", {Chunk("LIST", Samples(33)), Chunk("fmt ", PcmFormat(1, 22050, 16, true)),
                       Chunk("fact", Samples(4)), Chunk("data", Samples(301))})},
        {"raw-pcm", 0x01, RawPcm(1, 8000, 16, 400, pcm)},
        {"raw-pcm-short", 0x25, RawPcm(2, 44100, 16, 4000, pcm)},
        {"mp3", 0x00, tone},
        {"mp3-file", 0x32, tone},
        {"mp3-tags", 0x02, Concat({Id3v2(3, 20, false), tone, Id3v1()})},
        {"mp3-tags-v4", 0x04, Concat({Id3v2(4, 9, true), tone, Id3v1()})},
        {"mp3-junk", 0x00, Concat({Samples(13), tone})},
        {"riff-rmp3", 0x02, Riff("RMP3", {Chunk("data", tone)})},
        {"wave-mp3", 0x06, Riff("WAVE", {Chunk("fmt ", Mp3Format(toneFormat)), Chunk("data", tone)})},
    };
    std::vector<FuzzSeed> named;
    for (const auto& seed : seeds) {
        // The mode goes first because the fuzz entry point takes it from byte 0.
        Bytes input = {seed.mode};
        input.insert(input.end(), seed.sound.begin(), seed.sound.end());
        named.push_back({seed.name, input});
    }
    return named;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, MakeSeeds);
    SetWaveSinkFactory([] { return std::make_unique<CDroppingSink>(); });
    // The path is ignored, so no book file is needed. Each source gets its own copy of the sound,
    // taken under the lock.
    CWaveOutBuffer::SetSoundStreamOpener([](const char*, DWORD objectId) -> std::unique_ptr<IWaveSource> {
        if (objectId != kObjectId)
            return nullptr;
        std::lock_guard<std::mutex> guard(g_lock);
        return std::make_unique<CMemorySource>(g_sound);
    });
    std::random_device random;
    // The random number keeps fuzz processes running side by side from writing to the same file.
    g_file = (std::filesystem::temp_directory_path() / ("fuzz-sound-" + std::to_string(random()) + ".snd")).string();
    // Runs before g_file is destroyed, because g_file was constructed before this registration.
    // The error code overload keeps a failed removal from throwing.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove(g_file, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const BYTE mode = data[0];
    Bytes sound(data + 1, data + size);

    // Every window of the first bytes through the frame header reader on its own.
    for (size_t at = 0; at + 4 <= std::min<size_t>(sound.size(), 64); ++at) {
        // The result is ignored; only the reading matters. Sounds under 4 bytes have no window,
        // and those of 64 bytes or more have 61.
        MPEGLAYER3WAVEFORMAT format;
        ReadMpegFrameHeader(&sound[at], TRUE, &format);
    }

    if (mode & kFilePlayer) {
        // Truncating keeps the tail of a longer earlier input out of this one.
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(sound.data()), std::streamsize(sound.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "fuzz input of %zu bytes not written to %s: skipped\n", sound.size(), g_file.c_str());
            return 0;
        }
        // Closed before the player opens it: CWaveFileSource shares the file for reading only, and
        // Windows refuses such an open while a writer still holds the file.
        out.close();
        PlayOnce<CWaveOutFile>(mode, [](CWaveOutFile* player, DWORD bufferSize, DWORD bufferCount) {
            return player->Open(g_file.c_str(), bufferSize, bufferCount);
        });
    } else {
        {
            // Released before playing starts: Open waits for the player thread, and the stream
            // opener takes this lock too, so holding it here would hang.
            std::lock_guard<std::mutex> guard(g_lock);
            g_sound = std::move(sound);
        }
        // 0x23 makes the book player read the raw PCM header; 0x20 sends the data through format
        // recognition.
        const DWORD soundType = (mode & kRawPcm) ? 0x23 : 0x20;
        PlayOnce<CWaveOutBuffer>(mode, [soundType](CWaveOutBuffer* player, DWORD bufferSize, DWORD bufferCount) {
            // The path only has to be non-empty to pass the check in Open; the object id must be
            // the one the opener accepts.
            return player->Open("book", kObjectId, soundType, bufferSize, bufferCount);
        });
    }
    return 0;
}
