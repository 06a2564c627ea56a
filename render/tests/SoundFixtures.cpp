/*
 * Builds sound data in memory for the tests: tags, RIFF files, raw PCM streams and byte patterns,
 * with some parameters left free so that headers can disagree with what follows. CMemoryStreams
 * replaces the opener of book sound streams with one that serves such data by object id, and can
 * make reads fail from a chosen offset. CDoneWindow counts done messages while it pumps the
 * thread's queue, and CSoundFolder provides a temporary folder for sounds read from files.
 */
#include "SoundFixtures.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>

// The file is read on the first call and kept. If it cannot be opened, the result is an empty
// vector.
const Bytes& ToneMp3()
{
    static const Bytes tone = [] {
        std::ifstream file(KVF_TONE_MP3, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }();
    return tone;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// i * 7 alone repeats every 256 bytes; adding i >> 8 shifts each block by one, so a misplaced
// block shows. With seed 0, byte 0 is 0 and byte 256 is 1.
Bytes Pattern(size_t size, BYTE seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(seed + i * 7 + (i >> 8));
    return bytes;
}

Bytes Id3v2Tag(BYTE majorVersion, DWORD bodySize, bool footer)
{
    // The size is stored in four bytes of seven bits and leaves out header and footer: a body of
    // 300 gives 0, 0, 2, 44, as 2 * 128 + 44 = 300.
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
    // The body holds copies of the tone's first frame header, so that a tag that is not skipped
    // shows in what reaches the device.
    for (DWORD i = 0; i < bodySize; ++i)
        tag.push_back(i % 50 < 4 ? ToneMp3()[i % 50] : static_cast<BYTE>(i));
    if (footer) {
        // The footer repeats the ten header bytes with the mark reversed, so a tag with a footer
        // is bodySize + 20 bytes long.
        Bytes foot(tag.begin(), tag.begin() + 10);
        foot[0] = '3';
        foot[1] = 'D';
        foot[2] = 'I';
        tag.insert(tag.end(), foot.begin(), foot.end());
    }
    return tag;
}

Bytes Id3v1Tag()
{
    // The tag has a fixed length of 128 bytes: the mark "TAG", then the title, and zeros for the
    // rest.
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAGA tone of 440 Hz", 19);
    return tag;
}

CRiffBuilder& CRiffBuilder::Chunk(const char* id, const Bytes& body, bool pad)
{
    m_body.insert(m_body.end(), id, id + 4);
    // The size is that of the body without the pad byte. With pad false, an odd body is left
    // unpadded.
    AppendLE32(m_body, static_cast<DWORD>(body.size()));
    m_body.insert(m_body.end(), body.begin(), body.end());
    if (pad && (body.size() & 1))
        m_body.push_back(0);
    return *this;
}

// Writes an id and a size with no body, so a file can announce more data than it holds.
CRiffBuilder& CRiffBuilder::ChunkHeader(const char* id, DWORD size)
{
    m_body.insert(m_body.end(), id, id + 4);
    AppendLE32(m_body, size);
    return *this;
}

Bytes CRiffBuilder::Build() const
{
    Bytes file = {'R', 'I', 'F', 'F'};
    // The 4 covers the form type, which belongs to the RIFF size although it is not part of
    // m_body.
    AppendLE32(file, static_cast<DWORD>(m_body.size() + 4));
    file.insert(file.end(), m_form.begin(), m_form.end());
    file.insert(file.end(), m_body.begin(), m_body.end());
    return file;
}

Bytes PcmFormatChunk(WORD channels, DWORD rate, WORD bits, DWORD chunkSize, WORD cbSize)
{
    Bytes body;
    // Bytes per sample frame: 2 channels of 16 bits give 4, and at a rate of 44100 that makes
    // 176400 bytes per second.
    WORD align = static_cast<WORD>(channels * bits / 8);
    AppendLE16(body, WAVE_FORMAT_PCM);
    AppendLE16(body, channels);
    AppendLE32(body, rate);
    AppendLE32(body, rate * align);
    AppendLE16(body, align);
    AppendLE16(body, bits);
    if (chunkSize >= 18)
        AppendLE16(body, cbSize);
    // The fields take 16 bytes, or 18 with cbSize. A larger chunkSize is filled with zeros, a
    // smaller one cuts fields off the end.
    body.resize(chunkSize, 0);
    return body;
}

Bytes RawPcmStream(WORD channels, DWORD rate, WORD bits, DWORD dataLength, const Bytes& samples)
{
    // The header is 18 bytes long and has no format tag. dataLength is written as given, so it may
    // differ from the number of sample bytes.
    Bytes stream;
    WORD align = static_cast<WORD>(channels * bits / 8);
    AppendLE16(stream, channels);
    AppendLE32(stream, rate);
    AppendLE32(stream, rate * align);
    AppendLE16(stream, align);
    AppendLE16(stream, bits);
    AppendLE32(stream, dataLength);
    stream.insert(stream.end(), samples.begin(), samples.end());
    return stream;
}

LRESULT CDoneWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_WAVE_DONE)
        ++m_done;
    return CMessageWindow::WindowProc(message, wParam, lParam);
}

// Returns the total counted so far, whether the count was reached or time ran out, so the caller
// has to compare it. The total includes messages from before this call.
int CDoneWindow::WaitForDone(int count, DWORD milliseconds)
{
    ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        ULONGLONG now = GetTickCount64();
        if (m_done >= count || now >= end)
            return m_done;
        // The check above has returned unless now is less than end, so the difference is positive
        // and cannot wrap around.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

namespace {

class CMemorySource : public IWaveSource {
public:
    CMemorySource(const Bytes& data, size_t failFrom) : m_data(data), m_failFrom(failFrom) {}

    DWORD GetSize() const override { return static_cast<DWORD>(m_data.size()); }

    BOOL Read(void* buffer, DWORD size) override
    {
        // A read succeeds whole or not at all, and a failed one leaves the position alone. With a
        // limit of 100, a first read of 60 succeeds and a second fails, as it would end at 120.
        if (m_next + size > m_data.size() || m_next + size > m_failFrom)
            return FALSE;
        std::memcpy(buffer, m_data.data() + m_next, size);
        m_next += size;
        return TRUE;
    }

private:
    Bytes m_data;
    size_t m_failFrom;
    size_t m_next = 0;
};

} // namespace

// The lock guards the map, as the opener may run on another thread than the test. The counter is
// atomic because Opens() reads it without the lock.
struct CMemoryStreams::SState {
    std::mutex lock;
    struct SStream {
        Bytes data;
        size_t failFrom;
    };
    std::map<DWORD, SStream> streams;
    std::atomic<int> opens{0};
};

CMemoryStreams::CMemoryStreams() : m_state(std::make_shared<SState>())
{
    // The opener holds its own share of the state, so the state remains valid for an opener that
    // outlives this object.
    std::shared_ptr<SState> state = m_state;
    CWaveOutBuffer::SetSoundStreamOpener([state](const char*, DWORD id) -> std::unique_ptr<IWaveSource> {
        std::lock_guard<std::mutex> guard(state->lock);
        auto found = state->streams.find(id);
        // An unknown id gives no source and is not counted as an open.
        if (found == state->streams.end())
            return nullptr;
        ++state->opens;
        return std::make_unique<CMemorySource>(found->second.data, found->second.failFrom);
    });
}

// The opener is shared by the whole class: destroying one CMemoryStreams also takes it from
// another that is still alive.
CMemoryStreams::~CMemoryStreams() { CWaveOutBuffer::SetSoundStreamOpener(nullptr); }

void CMemoryStreams::Add(DWORD objectId, Bytes data, size_t failReadsFrom)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    // Adding an id again replaces its data; sources already open keep their own copy.
    m_state->streams[objectId] = {std::move(data), failReadsFrom};
}

int CMemoryStreams::Opens() const { return m_state->opens; }

CSoundFolder::CSoundFolder()
{
    std::random_device random;
    // Random numbers in the name keep test runs that overlap in separate folders.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("lectoria-sound-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path);
    m_path = path.string();
}

CSoundFolder::~CSoundFolder()
{
    // With an error code remove_all reports a failed delete instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string CSoundFolder::Write(const std::string& name, const Bytes& bytes) const
{
    std::string path = File(name);
    // The stream closes when the function returns, so the caller can open the returned path at
    // once.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}
