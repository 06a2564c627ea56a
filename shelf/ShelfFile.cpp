// Whole-file reads and replacements of the bookshelf's files.
#include "shelf/ShelfFile.h"

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"
#include "platform/FileFind.h"

#include <cstring>
#include <new>

namespace {

// No file of the bookshelf comes near this; a larger one is not taken into memory.
constexpr ULONGLONG kMaxShelfFileBytes = 1ull << 30;

// Writes in pieces of at most 16 MiB, so each length fits the DWORD that WriteFile takes: 40 MiB
// goes out as 16, 16 and 8. On false the last error is set for the caller to fetch.
bool WriteAll(HANDLE file, const BYTE* bytes, size_t count)
{
    constexpr size_t kChunk = 1u << 24;
    while (count > 0) {
        const DWORD part = static_cast<DWORD>(count < kChunk ? count : kChunk);
        DWORD written = 0;
        if (!WriteFile(file, bytes, part, &written, nullptr))
            return false;
        // A short write that reports success need not set an error, so one is set here; otherwise
        // the caller could return a stale code or even success.
        if (written != part) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes += part;
        count -= part;
    }
    return true;
}

} // namespace

bool CShelfByteReader::U8(BYTE* out) { return Bytes(out, 1); }

bool CShelfByteReader::U16(WORD* out)
{
    // A failed take moves nothing and leaves the output as it was.
    if (Left() < 2)
        return false;
    *out = LoadLE16(Here());
    m_position += 2;
    return true;
}

bool CShelfByteReader::U32(DWORD* out)
{
    if (Left() < 4)
        return false;
    *out = LoadLE32(Here());
    m_position += 4;
    return true;
}

bool CShelfByteReader::Bytes(void* out, size_t count)
{
    // Comparing with the bytes left avoids the overflow that m_position + count could have. It
    // also keeps the position from passing the end, so Left() cannot wrap.
    if (Left() < count)
        return false;
    // An empty buffer may have a null pointer, which memcpy must not be given even for 0 bytes.
    if (count)
        std::memcpy(out, Here(), count);
    m_position += count;
    return true;
}

bool CShelfByteReader::Skip(size_t count)
{
    if (Left() < count)
        return false;
    m_position += count;
    return true;
}

namespace {

// Reads the file whole into the block allocate(size) gives (it throws std::bad_alloc when it
// cannot); *read the bytes read.
template <class Allocate>
ShelfFileRead ReadWholeFile(const char* path, Allocate allocate, size_t* read, DWORD* error)
{
    *read = 0;
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return ShelfFileRead::CannotOpen;
    }
    DWORD failure = ERROR_SUCCESS;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        failure = GetLastError();
    } else if (static_cast<ULONGLONG>(size.QuadPart) > kMaxShelfFileBytes) {
        failure = ERROR_FILE_TOO_LARGE;
    } else {
        // The size limit above makes this cast and the one to DWORD below lossless, so a single
        // ReadFile call can take the whole file.
        const size_t bytes = static_cast<size_t>(size.QuadPart);
        BYTE* block = nullptr;
        // The exception becomes an error code so that control still reaches CloseHandle below.
        try {
            block = allocate(bytes);
        } catch (const std::bad_alloc&) {
            failure = ERROR_NOT_ENOUGH_MEMORY;
        }
        DWORD done = 0;
        // An empty file needs no read: done and bytes are both 0, and the result is success.
        if (failure == ERROR_SUCCESS && bytes && !ReadFile(file, block, static_cast<DWORD>(bytes), &done, nullptr))
            failure = GetLastError();
        else if (failure == ERROR_SUCCESS && done != bytes)
            failure = ERROR_HANDLE_EOF; // the file shrank while it was read
        *read = done;
    }
    CloseHandle(file);
    if (failure == ERROR_SUCCESS)
        return ShelfFileRead::Read;
    *read = 0;
    if (error)
        *error = failure;
    return ShelfFileRead::Failed;
}

} // namespace

ShelfFileRead ReadShelfFile(const char* path, std::vector<BYTE>* bytes, DWORD* error)
{
    bytes->clear();
    size_t read = 0;
    const ShelfFileRead result = ReadWholeFile(
        path,
        [&](size_t size) {
            bytes->resize(size);
            return bytes->data();
        },
        &read, error);
    // After a failure read is 0, so this empties the buffer and the caller does not see a partly
    // read file.
    bytes->resize(read);
    return result;
}

ShelfFileRead ReadShelfFile(const char* path, std::shared_ptr<BYTE[]>* bytes, size_t* size, DWORD* error)
{
    bytes->reset();
    // An empty file still gets a block of one byte, so a null pointer means a failed read and not
    // a size of 0.
    const ShelfFileRead result = ReadWholeFile(
        path,
        [&](size_t count) {
            // Not cleared first: every byte is read into it, or it is dropped.
            *bytes = std::make_shared_for_overwrite<BYTE[]>(count ? count : 1);
            return bytes->get();
        },
        size, error);
    if (result != ShelfFileRead::Read)
        bytes->reset();
    return result;
}

void DeleteStaleTempFiles(const char* path)
{
    // The wildcard also matches names that are not temporary files of this path; the loop below
    // narrows them down.
    const std::string pattern = std::string(path) + ".*.tmp";
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // The folder keeps its slash so that entry names can be appended directly. A path without a
    // slash gives an empty folder and is itself the name.
    const std::string target(path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = target.substr(folder.size());
    do {
        const std::string entry = found.cFileName;
        // 17 is the dot, 12 digits and ".tmp". For "a.dat" (5 characters) the entry has 22; the
        // digits fill positions 6 to 17, and the first other character must be the dot at 18. The
        // length is tested first, which keeps the later positions in range.
        const bool isTemp = entry.size() == name.size() + 17 && entry.compare(entry.size() - 4, 4, ".tmp") == 0 &&
                            entry.find_first_not_of("0123456789abcdef", name.size() + 1) == name.size() + 13;
        if (!isTemp || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        DeleteFileA((folder + entry).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

DWORD ReplaceShelfFile(const char* path, const std::vector<BYTE>& bytes)
{
    const DWORD attributes = GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, so it is ruled out first; otherwise a file that
    // does not exist yet would look read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL))
        return GetLastError();
    // Comes before Begin, so that the sweep cannot catch the temporary file of this replacement.
    DeleteStaleTempFiles(path);
    CAtomicFileWriter writer;
    if (!writer.Begin(path))
        return GetLastError();
    if (!WriteAll(writer.GetHandle(), bytes.data(), bytes.size())) {
        // Saved before Abandon, whose own clean-up could change the last error.
        const DWORD error = GetLastError();
        writer.Abandon();
        return error;
    }
    if (!writer.Commit())
        return GetLastError();
    return ERROR_SUCCESS;
}

bool IsMediumError(DWORD error)
{
    switch (CFileException::OsErrorToException(static_cast<LONG>(error))) {
    case CFileException::genericException:
    case CFileException::badPath:
    case CFileException::hardIO:
        return true;
    default:
        return false;
    }
}

void AppendUtf16(std::vector<BYTE>& out, const char16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        AppendLE16(out, static_cast<WORD>(units[i]));
}

// count is in units, so 2 * count bytes are read with no bounds check; the caller must make sure
// they are there.
std::u16string LoadUtf16(const BYTE* bytes, size_t count)
{
    std::u16string text(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(LoadLE16(bytes + 2 * i));
    return text;
}
