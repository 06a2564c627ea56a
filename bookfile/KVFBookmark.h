// A bookmark: one remembered reading position of a book, with its zoom, its time and an
// optional memo text, and its stored record (shared by the memo file and the bookmark history).
//
// Record, little-endian: u32 zoom mode, u16 normal zoom, u16 zoom-mode zoom, u64 time, the start
// and return locations (20 bytes each), u32 text bytes T, u32 data bytes D, then the text
// (UTF-16LE, no terminator) and the data, each padded with zeros to a multiple of 4 bytes.
#pragma once

#include "bookfile/KVFLocation.h"
#include "platform/Handle.h"
#include "platform/Types.h"

#include <string>
#include <vector>

struct SYSTEMTIME;

class CKVFBookmark {
public:
    static constexpr DWORD kHeadBytes = 64;

    CKVFBookmark() { SetTimeNow(); }

    // Time := the current UTC time in whole seconds since 1970-01-01.
    void SetTimeNow();
    // The time as a calendar time in the local time zone; FALSE when it cannot be shown.
    BOOL GetTimeLocal(SYSTEMTIME* out) const;

    // Replaces the memo text with bytes / 2 UTF-16 units (an odd last byte is dropped); 0 bytes
    // clears it.
    void SetText(const void* units, DWORD bytes);
    // The memo text, zero-terminated; "" when there is none.
    const char16_t* GetText() const { return m_text.c_str(); }
    DWORD GetTextBytes() const { return static_cast<DWORD>(m_text.size() * 2); }

    // Replaces the opaque data block, which is carried unchanged.
    void SetData(const void* bytes, DWORD count);
    const BYTE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    DWORD GetDataBytes() const { return static_cast<DWORD>(m_data.size()); }

    // The record's size when written: 64 + the text and the data, each padded to 4 bytes.
    DWORD GetRecordBytes() const;

    // Appends the record's bytes to out.
    void AppendRecord(std::vector<BYTE>& out) const;
    // Decodes a record from the first `available` bytes, replacing every stored field;
    // *bytesRead counts the bytes it takes, padding included. FALSE, with the text and data
    // empty, when the record does not fit in the bytes (checked before anything is allocated).
    BOOL ReadRecord(const BYTE* bytes, size_t available, DWORD* bytesRead);

    // Writes the record at the file's position; FALSE for a bad handle or a short write.
    BOOL Write(HANDLE file) const;
    // Reads a record at the file's position, replacing every stored field; *bytesRead counts
    // the bytes consumed, padding included. FALSE for a bad handle, a short read or a text or
    // data length beyond the file's size (refused before anything is allocated); the text and
    // data are then empty. A text of odd length keeps its whole units.
    BOOL Read(HANDLE file, DWORD* bytesRead);

    DWORD m_zoomMode = 0; // 0 normal display
    WORD m_normalZoom = 100; // percentage of the normal display
    WORD m_zoomModeZoom = 150; // percentage of the zoomed display
    uint64_t m_time = 0; // seconds since 1970-01-01 00:00:00 UTC
    SStoredLocation m_start{}; // the position shown
    SStoredLocation m_return{}; // the position to go back to
    DWORD m_extra = 0; // kept in memory and copied with the record, never stored

private:
    std::u16string m_text;
    std::vector<BYTE> m_data;
};
