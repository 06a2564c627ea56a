// The bookmark record and its encoding.
#include "bookfile/KVFBookmark.h"

#include "platform/ByteOrder.h"
#include "platform/FileApi.h"
#include "platform/SystemTime.h"

#include <cstring>

namespace {

constexpr ULONGLONG kTicksPerSecond = 10000000ull;
constexpr ULONGLONG kTicksTo1970 = 116444736000000000ull;

DWORD Pad4(DWORD bytes) { return (4 - bytes % 4) % 4; }

bool IsUsable(HANDLE file) { return file && file != INVALID_HANDLE_VALUE; }

bool WriteAll(HANDLE file, const void* bytes, DWORD count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

bool ReadAll(HANDLE file, void* bytes, DWORD count, DWORD* total)
{
    DWORD read = 0;
    if (!ReadFile(file, bytes, count, &read, nullptr) || read != count)
        return false;
    *total += count;
    return true;
}

// Reads and drops the zero bytes that pad a field of the given length.
bool SkipPadding(HANDLE file, DWORD fieldBytes, DWORD* total)
{
    BYTE padding[3];
    DWORD count = Pad4(fieldBytes);
    return count == 0 || ReadAll(file, padding, count, total);
}

bool WritePadding(HANDLE file, DWORD fieldBytes)
{
    static const BYTE zeros[3] = {0, 0, 0};
    DWORD count = Pad4(fieldBytes);
    return count == 0 || WriteAll(file, zeros, count);
}

} // namespace

void CKVFBookmark::SetTimeNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    m_time = (ticks - kTicksTo1970) / kTicksPerSecond;
}

BOOL CKVFBookmark::GetTimeLocal(SYSTEMTIME* out) const
{
    if (!out || m_time > (0xFFFFFFFFFFFFFFFFull - kTicksTo1970) / kTicksPerSecond)
        return FALSE;
    const ULONGLONG ticks = m_time * kTicksPerSecond + kTicksTo1970;
    FILETIME utc;
    utc.dwLowDateTime = static_cast<DWORD>(ticks);
    utc.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    FILETIME local;
    return FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, out);
}

void CKVFBookmark::SetText(const void* units, DWORD bytes)
{
    m_text.clear();
    if (!units)
        return;
    m_text.resize(bytes / 2);
    if (!m_text.empty())
        std::memcpy(m_text.data(), units, m_text.size() * 2);
}

void CKVFBookmark::SetData(const void* bytes, DWORD count)
{
    const BYTE* p = static_cast<const BYTE*>(bytes);
    if (p && count)
        m_data.assign(p, p + count);
    else
        m_data.clear();
}

DWORD CKVFBookmark::GetRecordBytes() const
{
    return kHeadBytes + GetTextBytes() + Pad4(GetTextBytes()) + GetDataBytes() + Pad4(GetDataBytes());
}

BOOL CKVFBookmark::Write(HANDLE file) const
{
    if (!IsUsable(file))
        return FALSE;
    BYTE head[kHeadBytes];
    StoreLE32(head, m_zoomMode);
    StoreLE16(head + 4, m_normalZoom);
    StoreLE16(head + 6, m_zoomModeZoom);
    StoreLE32(head + 8, static_cast<DWORD>(m_time));
    StoreLE32(head + 12, static_cast<DWORD>(m_time >> 32));
    m_start.Write(head + 16);
    m_return.Write(head + 36);
    const DWORD textBytes = GetTextBytes();
    const DWORD dataBytes = GetDataBytes();
    StoreLE32(head + 56, textBytes);
    StoreLE32(head + 60, dataBytes);
    if (!WriteAll(file, head, kHeadBytes))
        return FALSE;
    if (textBytes) {
        std::vector<BYTE> text(textBytes);
        for (size_t i = 0; i < m_text.size(); ++i)
            StoreLE16(text.data() + 2 * i, static_cast<WORD>(m_text[i]));
        if (!WriteAll(file, text.data(), textBytes) || !WritePadding(file, textBytes))
            return FALSE;
    }
    if (dataBytes && (!WriteAll(file, m_data.data(), dataBytes) || !WritePadding(file, dataBytes)))
        return FALSE;
    return TRUE;
}

BOOL CKVFBookmark::Read(HANDLE file, DWORD* bytesRead)
{
    if (!IsUsable(file) || !bytesRead)
        return FALSE;
    m_text.clear();
    m_data.clear();
    *bytesRead = 0;
    BYTE head[kHeadBytes];
    if (!ReadAll(file, head, kHeadBytes, bytesRead))
        return FALSE;
    const DWORD textBytes = LoadLE32(head + 56);
    const DWORD dataBytes = LoadLE32(head + 60);
    LARGE_INTEGER fileSize;
    if (!GetFileSizeEx(file, &fileSize) || textBytes > static_cast<ULONGLONG>(fileSize.QuadPart) ||
        dataBytes > static_cast<ULONGLONG>(fileSize.QuadPart))
        return FALSE;

    std::vector<BYTE> text(textBytes);
    std::vector<BYTE> data(dataBytes);
    if (textBytes && (!ReadAll(file, text.data(), textBytes, bytesRead) || !SkipPadding(file, textBytes, bytesRead)))
        return FALSE;
    if (dataBytes && (!ReadAll(file, data.data(), dataBytes, bytesRead) || !SkipPadding(file, dataBytes, bytesRead)))
        return FALSE;

    m_zoomMode = LoadLE32(head);
    m_normalZoom = LoadLE16(head + 4);
    m_zoomModeZoom = LoadLE16(head + 6);
    m_time = LoadLE32(head + 8) | (static_cast<uint64_t>(LoadLE32(head + 12)) << 32);
    m_start = SStoredLocation::Read(head + 16);
    m_return = SStoredLocation::Read(head + 36);
    m_text.resize(textBytes / 2);
    for (size_t i = 0; i < m_text.size(); ++i)
        m_text[i] = static_cast<char16_t>(LoadLE16(text.data() + 2 * i));
    m_data = std::move(data);
    return TRUE;
}
