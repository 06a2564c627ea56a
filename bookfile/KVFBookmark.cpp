// The bookmark record and its encoding.
#include "bookfile/KVFBookmark.h"

#include "platform/ByteOrder.h"
#include "platform/FileApi.h"
#include "platform/SystemTime.h"

#include <cstring>

namespace {

// A FILETIME counts 100-nanosecond ticks since 1601, so one second is 10,000,000 ticks. The second
// constant is the distance from 1601 to 1970 in the same ticks, which is 11,644,473,600 seconds.
constexpr ULONGLONG kTicksPerSecond = 10000000ull;
constexpr ULONGLONG kTicksTo1970 = 116444736000000000ull;

// The outer remainder turns the result 4 into 0 for sizes already aligned: 5 gives 3, 8 gives 0.
DWORD Pad4(DWORD bytes) { return (4 - bytes % 4) % 4; }

bool IsUsable(HANDLE file) { return file && file != INVALID_HANDLE_VALUE; }

// A partial write counts as failure, but the bytes that did reach the file stay there.
bool WriteAll(HANDLE file, const void* bytes, DWORD count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

// Fails on a short read as well as on an error, and adds to *total only when the whole block
// arrived.
bool ReadAll(HANDLE file, void* bytes, DWORD count, DWORD* total)
{
    DWORD read = 0;
    if (!ReadFile(file, bytes, count, &read, nullptr) || read != count)
        return false;
    *total += count;
    return true;
}

} // namespace

void CKVFBookmark::SetTimeNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The two halves are joined by shifting, and the later division drops the fraction of a
    // second.
    const ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    m_time = (ticks - kTicksTo1970) / kTicksPerSecond;
}

BOOL CKVFBookmark::GetTimeLocal(SYSTEMTIME* out) const
{
    // m_time may come from a stored record and hold any 64-bit value. The limit, 1833029933770
    // seconds, is the largest for which the multiplication and addition below still fit in 64
    // bits; a larger value would wrap round to a wrong date.
    if (!out || m_time > (0xFFFFFFFFFFFFFFFFull - kTicksTo1970) / kTicksPerSecond)
        return FALSE;
    const ULONGLONG ticks = m_time * kTicksPerSecond + kTicksTo1970;
    FILETIME utc;
    utc.dwLowDateTime = static_cast<DWORD>(ticks);
    utc.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    FILETIME local;
    return FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, out);
}

// Copies the units in the machine's own byte order, whereas ReadRecord decodes them as
// little-endian. The old text is cleared first, so units must not point into this object's own
// text.
void CKVFBookmark::SetText(const void* units, DWORD bytes)
{
    m_text.clear();
    if (!units)
        return;
    m_text.resize(bytes / 2);
    if (!m_text.empty())
        std::memcpy(m_text.data(), units, m_text.size() * 2);
}

// A null pointer or a zero count empties the block. The source must not lie inside m_data, since
// assign does not allow its own range.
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
    // With 3 text units and 5 data bytes this is 64 + 6 + 2 + 5 + 3 = 80. It must agree with what
    // AppendRecord produces.
    return kHeadBytes + GetTextBytes() + Pad4(GetTextBytes()) + GetDataBytes() + Pad4(GetDataBytes());
}

void CKVFBookmark::AppendRecord(std::vector<BYTE>& out) const
{
    const size_t start = out.size();
    out.resize(start + kHeadBytes);
    // This pointer is good only until out grows again, so the whole head is filled in before any
    // text is appended.
    BYTE* head = out.data() + start;
    StoreLE32(head, m_zoomMode);
    StoreLE16(head + 4, m_normalZoom);
    StoreLE16(head + 6, m_zoomModeZoom);
    StoreLE32(head + 8, static_cast<DWORD>(m_time));
    StoreLE32(head + 12, static_cast<DWORD>(m_time >> 32));
    // The offsets follow from the 20-byte locations: 16 + 20 = 36, 36 + 20 = 56, and two lengths
    // of 4 bytes end the head at 64.
    m_start.Write(head + 16);
    m_return.Write(head + 36);
    StoreLE32(head + 56, GetTextBytes());
    StoreLE32(head + 60, GetDataBytes());
    for (char16_t unit : m_text)
        AppendLE16(out, static_cast<WORD>(unit));
    out.resize(out.size() + Pad4(GetTextBytes()), 0);
    out.insert(out.end(), m_data.begin(), m_data.end());
    out.resize(out.size() + Pad4(GetDataBytes()), 0);
}

// The numeric fields are assigned only after the size check, so a refused record leaves them as
// they were although the text and data are already cleared.
BOOL CKVFBookmark::ReadRecord(const BYTE* bytes, size_t available, DWORD* bytesRead)
{
    if (!bytesRead)
        return FALSE;
    m_text.clear();
    m_data.clear();
    *bytesRead = 0;
    if (!bytes || available < kHeadBytes)
        return FALSE;
    const DWORD textBytes = LoadLE32(bytes + 56);
    const DWORD dataBytes = LoadLE32(bytes + 60);
    // The spans are computed in 64 bits so that lengths near 0xFFFFFFFF cannot wrap to a small sum
    // and pass the check below.
    const uint64_t textSpan = uint64_t(textBytes) + Pad4(textBytes);
    const uint64_t dataSpan = uint64_t(dataBytes) + Pad4(dataBytes);
    if (kHeadBytes + textSpan + dataSpan > available)
        return FALSE;
    m_zoomMode = LoadLE32(bytes);
    m_normalZoom = LoadLE16(bytes + 4);
    m_zoomModeZoom = LoadLE16(bytes + 6);
    m_time = LoadLE32(bytes + 8) | (static_cast<uint64_t>(LoadLE32(bytes + 12)) << 32);
    m_start = SStoredLocation::Read(bytes + 16);
    m_return = SStoredLocation::Read(bytes + 36);
    const BYTE* text = bytes + kHeadBytes;
    m_text.resize(textBytes / 2);
    for (size_t i = 0; i < m_text.size(); ++i)
        m_text[i] = static_cast<char16_t>(LoadLE16(text + 2 * i));
    // The data starts after the stored text span, not after the units kept. A text length of 5
    // yields 2 units but spans 5 + 3 = 8 bytes, so the data begins at offset 72.
    const BYTE* data = text + textSpan;
    m_data.assign(data, data + dataBytes);
    *bytesRead = static_cast<DWORD>(kHeadBytes + textSpan + dataSpan);
    return TRUE;
}

BOOL CKVFBookmark::Write(HANDLE file) const
{
    if (!IsUsable(file))
        return FALSE;
    // The record is built in memory first, so the file receives it in a single write.
    std::vector<BYTE> record;
    AppendRecord(record);
    return WriteAll(file, record.data(), static_cast<DWORD>(record.size()));
}

// Reads the fixed head to learn the two lengths, fetches the rest in one block and leaves the
// decoding to ReadRecord. On failure the file position may already have moved.
BOOL CKVFBookmark::Read(HANDLE file, DWORD* bytesRead)
{
    if (!IsUsable(file) || !bytesRead)
        return FALSE;
    m_text.clear();
    m_data.clear();
    *bytesRead = 0;
    std::vector<BYTE> record(kHeadBytes);
    DWORD got = 0;
    if (!ReadAll(file, record.data(), kHeadBytes, &got))
        return FALSE;
    const DWORD textBytes = LoadLE32(record.data() + 56);
    const DWORD dataBytes = LoadLE32(record.data() + 60);
    LARGE_INTEGER fileSize;
    // The file's size caps each length, and then their padded sum, before the buffer grows. The
    // cap is the whole file, not what remains after the position; a record running past the end is
    // caught by the short read that follows.
    if (!GetFileSizeEx(file, &fileSize) || textBytes > static_cast<ULONGLONG>(fileSize.QuadPart) ||
        dataBytes > static_cast<ULONGLONG>(fileSize.QuadPart))
        return FALSE;
    const uint64_t rest = uint64_t(textBytes) + Pad4(textBytes) + dataBytes + Pad4(dataBytes);
    if (rest > static_cast<ULONGLONG>(fileSize.QuadPart))
        return FALSE;
    record.resize(kHeadBytes + rest);
    if (rest && !ReadAll(file, record.data() + kHeadBytes, static_cast<DWORD>(rest), &got))
        return FALSE;
    return ReadRecord(record.data(), record.size(), bytesRead);
}
