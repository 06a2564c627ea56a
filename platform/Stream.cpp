// A stream of bytes in memory.
#include "platform/Stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Implements a reference-counted byte stream over a growing vector, with one position that Read,
// Write and Seek share. CreateStreamOnHGlobal makes it with a count of 1, and the Release that
// brings the count to 0 deletes it, which is why the destructor is private. The count is atomic,
// but the bytes and the position have no lock, so callers on several threads must take turns.
class MemoryStream final : public IStream {
public:
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        const ULONG left = --m_count;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override
    {
        if (buffer == nullptr && count > 0)
            return E_INVALIDARG;
        // A position past the end, left by Seek or a smaller SetSize, gives 0 bytes here instead
        // of a wrapped subtraction. With 10 bytes at position 8, a Read of 5 copies 2 and still
        // returns S_OK.
        const size_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
        const size_t n = std::min<size_t>(count, available);
        if (n > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        if (read != nullptr)
            *read = static_cast<ULONG>(n);
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override
    {
        if (written != nullptr)
            *written = 0;
        if (buffer == nullptr && count > 0)
            return E_INVALIDARG;
        try {
            // Grows before copying, so a failed allocation leaves bytes and position as they were.
            // Writing 2 bytes at position 6 of a 4-byte stream makes it 8 long, with bytes 4 and 5
            // zero.
            if (m_position + count > m_bytes.size())
                m_bytes.resize(m_position + count);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (count > 0)
            std::memcpy(m_bytes.data() + m_position, buffer, count);
        m_position += count;
        if (written != nullptr)
            *written = count;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                        : origin == STREAM_SEEK_CUR ? static_cast<LONGLONG>(m_position)
                        : origin == STREAM_SEEK_END ? static_cast<LONGLONG>(m_bytes.size())
                                                    : -1;
        // An unknown origin arrives here as -1. A refused move leaves the position unchanged,
        // while a target past the end is accepted.
        if (base < 0 || base + move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<size_t>(base + move.QuadPart);
        if (position != nullptr)
            position->QuadPart = m_position;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        try {
            m_bytes.resize(static_cast<size_t>(size.QuadPart));
        } catch (const std::exception&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (stat == nullptr)
            return E_INVALIDARG;
        *stat = STATSTG{};
        stat->cbSize.QuadPart = m_bytes.size();
        return S_OK;
    }

private:
    ~MemoryStream() override = default;
    std::atomic<ULONG> m_count{1};
    std::vector<unsigned char> m_bytes;
    size_t m_position = 0;
};

} // namespace

HRESULT CreateStreamOnHGlobal(void* global, BOOL deleteOnRelease, IStream** stream)
{
    if (stream == nullptr)
        return E_INVALIDARG;
    *stream = nullptr;
    if (global != nullptr || !deleteOnRelease)
        return E_INVALIDARG;
    *stream = new (std::nothrow) MemoryStream;
    return *stream != nullptr ? S_OK : E_OUTOFMEMORY;
}
