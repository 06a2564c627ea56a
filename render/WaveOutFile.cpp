#include "render/WaveOutFile.h"

#include "platform/FileApi.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A file opened for reading, shared with other readers; read through a buffer of its own since
// format recognition reads a byte at a time.
class CWaveFileSource : public IWaveSource {
public:
    static std::unique_ptr<CWaveFileSource> Open(const char* path)
    {
        HANDLE file =
            CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE || !file)
            return nullptr;
        DWORD high = 0;
        DWORD size = GetFileSize(file, &high);
        if (size == INVALID_FILE_SIZE && GetLastError() != 0) {
            CloseHandle(file);
            return nullptr;
        }
        // The players count in 32 bits: a larger file plays its first 4 GB.
        return std::unique_ptr<CWaveFileSource>(new CWaveFileSource(file, high ? 0xFFFFFFFFu : size));
    }

    ~CWaveFileSource() override { CloseHandle(m_file); }

    DWORD GetSize() const override { return m_size; }

    BOOL Read(void* buffer, DWORD size) override
    {
        BYTE* out = static_cast<BYTE*>(buffer);
        while (size > 0) {
            if (m_next == m_buffered.size() && !Refill())
                return FALSE;
            DWORD step = std::min<DWORD>(size, static_cast<DWORD>(m_buffered.size() - m_next));
            std::memcpy(out, &m_buffered[m_next], step);
            m_next += step;
            out += step;
            size -= step;
        }
        return TRUE;
    }

private:
    static constexpr DWORD kBufferSize = 0x10000;

    CWaveFileSource(HANDLE file, DWORD size) : m_file(file), m_size(size) {}

    BOOL Refill()
    {
        m_buffered.resize(kBufferSize);
        DWORD read = 0;
        if (!ReadFile(m_file, m_buffered.data(), kBufferSize, &read, nullptr) || read == 0) {
            m_buffered.clear();
            m_next = 0;
            return FALSE;
        }
        m_buffered.resize(read);
        m_next = 0;
        return TRUE;
    }

    HANDLE m_file;
    DWORD m_size;
    std::vector<BYTE> m_buffered;
    size_t m_next = 0;
};

enum { kOk = 1, kFailed = -1 };

} // namespace

int CWaveOutFile::Open(const char* path, DWORD bufferSize, DWORD bufferCount)
{
    if (!IsThreadRunning() || !path || !*path || bufferCount == 0)
        return -1;
    CCallerLock lock(this);
    // Between the passes of a play loop the state is 0 for a moment: the loop is still running.
    if (m_nState != kStateClosed || IsPlaying())
        return -3;
    m_strPath = path;
    m_dwRequestedBufferSize = bufferSize;
    m_dwRequestedBufferCount = bufferCount;
    Handshake(UM_WAVE_OPEN, reinterpret_cast<WPARAM>(&m_strPath), 0);
    return m_nState == kStateOpen ? 1 : -1;
}

int CWaveOutFile::OpenSource()
{
    if (m_strPath.empty() || m_dwRequestedBufferCount == 0)
        return kFailed;
    std::unique_ptr<CWaveFileSource> source = CWaveFileSource::Open(m_strPath.c_str());
    if (!source)
        return kFailed;
    m_dwUnread = source->GetSize();
    m_pSource = std::move(source);
    return kOk;
}
