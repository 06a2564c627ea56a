// What the bookshelf's files share: a file read whole into one buffer and taken apart by a
// bounded little-endian reader, a file replaced whole through a temporary file, and the sorting
// of file errors into a missing or unreadable medium and everything else.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

// Little-endian fields taken from a buffer; every take checks the bytes left first.
class CShelfByteReader {
public:
    CShelfByteReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    explicit CShelfByteReader(const std::vector<BYTE>& bytes) : CShelfByteReader(bytes.data(), bytes.size()) {}

    size_t Left() const { return m_size - m_position; }
    size_t Position() const { return m_position; }
    const BYTE* Here() const { return m_data + m_position; }

    bool U8(BYTE* out);
    bool U16(WORD* out);
    bool U32(DWORD* out);
    // Copies count bytes; false, copying nothing, when fewer are left.
    bool Bytes(void* out, size_t count);
    bool Skip(size_t count);

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_position = 0;
};

enum class ShelfFileRead {
    Read, // the whole file is in the buffer
    CannotOpen, // it could not be opened (missing, access denied, a medium gone)
    Failed, // it was opened but not read to its end (an I/O error, too large to hold)
};

// Reads the file at path whole; *error, when given, gets the system error of a failure.
ShelfFileRead ReadShelfFile(const char* path, std::vector<BYTE>* bytes, DWORD* error = nullptr);
// The same into a shared block of *size bytes (null unless read), for records that keep slices
// of it.
ShelfFileRead ReadShelfFile(const char* path, std::shared_ptr<BYTE[]>* bytes, size_t* size, DWORD* error = nullptr);

// Replaces the file at path by bytes: a read-only file is made writable first, the bytes go to a
// temporary file in the same folder that is renamed over the old one. On any failure the old file
// stays whole and no temporary file is left. ERROR_SUCCESS, or the system error.
DWORD ReplaceShelfFile(const char* path, const std::vector<BYTE>& bytes);

// Deletes the temporary files a replacement of path left when its process ended before the
// rename (path + "." + 12 hexadecimal digits + ".tmp").
void DeleteStaleTempFiles(const char* path);

// True when the error's cause is a generic error, a bad path or a hardware I/O error: a missing or
// unreadable medium. Access denied, a full disk and the rest are other failures.
bool IsMediumError(DWORD error);

// Appends UTF-16 units as UTF-16LE.
void AppendUtf16(std::vector<BYTE>& out, const char16_t* units, size_t count);
// count UTF-16LE units from bytes.
std::u16string LoadUtf16(const BYTE* bytes, size_t count);
