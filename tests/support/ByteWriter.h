// Little-endian byte writer shared by the test-book builder and the object writers.
#pragma once

#include "platform/ByteOrder.h"
#include "platform/Types.h"

#include <cstring>
#include <string_view>
#include <vector>

class ByteWriter {
public:
    ByteWriter& U8(BYTE v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    ByteWriter& U16(WORD v)
    {
        AppendLE16(m_bytes, v);
        return *this;
    }
    ByteWriter& U32(DWORD v)
    {
        AppendLE32(m_bytes, v);
        return *this;
    }
    ByteWriter& Bytes(const void* data, size_t size)
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
        return *this;
    }
    ByteWriter& Bytes(const std::vector<BYTE>& bytes) { return Bytes(bytes.data(), bytes.size()); }
    // UTF-16LE code units, no terminator.
    ByteWriter& Utf16(std::u16string_view text)
    {
        for (char16_t unit : text)
            U16(static_cast<WORD>(unit));
        return *this;
    }
    ByteWriter& Zeros(size_t count)
    {
        m_bytes.insert(m_bytes.end(), count, 0);
        return *this;
    }
    // Pads with zeros up to the given size; nothing when already there or beyond.
    ByteWriter& PadTo(size_t size)
    {
        if (m_bytes.size() < size)
            m_bytes.resize(size, 0);
        return *this;
    }

    void PatchU16(size_t at, WORD v) { StoreLE16(&m_bytes.at(at + 1) - 1, v); }
    void PatchU32(size_t at, DWORD v) { StoreLE32(&m_bytes.at(at + 3) - 3, v); }
    // Writes bytes over the buffer from at, growing it when they reach past its end.
    void Overwrite(size_t at, const std::vector<BYTE>& bytes)
    {
        if (bytes.empty())
            return;
        if (m_bytes.size() < at + bytes.size())
            m_bytes.resize(at + bytes.size(), 0);
        std::memcpy(m_bytes.data() + at, bytes.data(), bytes.size());
    }

    size_t Size() const { return m_bytes.size(); }
    const std::vector<BYTE>& Data() const { return m_bytes; }
    std::vector<BYTE>& Data() { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// Little-endian reads for tests that check what a writer produced.
inline WORD ReadU16At(const std::vector<BYTE>& bytes, size_t at) { return LoadLE16(&bytes.at(at + 1) - 1); }
inline DWORD ReadU32At(const std::vector<BYTE>& bytes, size_t at) { return LoadLE32(&bytes.at(at + 3) - 3); }
