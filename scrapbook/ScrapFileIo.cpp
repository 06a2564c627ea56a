// File routines of the scrapbook engine.
#include "scrapbook/ScrapFileIo.h"

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/FileApi.h"
#include "platform/FileFind.h"
#include "platform/Path.h"
#include "platform/TempFolder.h"

#include <zlib.h>

#include <vector>

namespace {

// While this is null, ScrapFreeSpace asks the system.
ULONGLONG (*g_freeSpaceQuery)(const char*) = nullptr;

} // namespace

// A short write counts as failure, but the bytes that did get written stay in the file.
BOOL ScrapWriteAll(HANDLE file, const void* bytes, DWORD n)
{
    if (n == 0)
        return TRUE;
    DWORD written = 0;
    return WriteFile(file, bytes, n, &written, nullptr) && written == n;
}

BOOL ScrapWriteU16(HANDLE file, WORD value)
{
    BYTE b[2];
    StoreLE16(b, value);
    return ScrapWriteAll(file, b, 2);
}

BOOL ScrapWriteU32(HANDLE file, DWORD value)
{
    BYTE b[4];
    StoreLE32(b, value);
    return ScrapWriteAll(file, b, 4);
}

BOOL ScrapWriteZeros(HANDLE file, DWORD n)
{
    static const BYTE zeros[SCRAP_COPY_BLOCK] = {};
    while (n > 0) {
        DWORD chunk = n < SCRAP_COPY_BLOCK ? n : SCRAP_COPY_BLOCK;
        if (!ScrapWriteAll(file, zeros, chunk))
            return FALSE;
        n -= chunk;
    }
    return TRUE;
}

BOOL ScrapSeek(HANDLE file, DWORD offset)
{
    LARGE_INTEGER distance;
    // The offset is widened from an unsigned value, so offsets from 0x80000000 up stay positive
    // distances.
    distance.QuadPart = offset;
    return SetFilePointerEx(file, distance, nullptr, FILE_BEGIN);
}

DWORD ScrapTell(HANDLE file)
{
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER position;
    // 0xFFFFFFFF is the failure value itself, so a position that large has to be reported as a
    // failure.
    if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT) || position.QuadPart >= 0xFFFFFFFFll)
        return INVALID_SET_FILE_POINTER;
    return DWORD(position.QuadPart);
}

BOOL ScrapFileSize(HANDLE file, DWORD* size)
{
    LARGE_INTEGER value;
    // Larger files are refused because offsets and sizes are held in 32 bits throughout. On
    // failure *size is left as it was.
    if (!GetFileSizeEx(file, &value) || value.QuadPart >= 0xFFFFFFFFll)
        return FALSE;
    *size = DWORD(value.QuadPart);
    return TRUE;
}

// Moves the file position to just after the bytes read. Fewer than n bytes counts as failure.
BOOL ScrapReadAt(HANDLE file, DWORD offset, void* bytes, DWORD n)
{
    DWORD read = 0;
    return ScrapSeek(file, offset) && ReadFile(file, bytes, n, &read, nullptr) && read == n;
}

BOOL ScrapPatchU32(HANDLE file, DWORD offset, DWORD value)
{
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    // Goes back to the end after the patch, so that the next write appends instead of overwriting
    // what follows the patched value.
    return ScrapSeek(file, offset) && ScrapWriteU32(file, value) && SetFilePointerEx(file, zero, nullptr, FILE_END);
}

BOOL ScrapCopyRemaining(HANDLE source, HANDLE target)
{
    BYTE block[SCRAP_COPY_BLOCK];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source, block, sizeof block, &read, nullptr))
            return FALSE;
        if (read == 0)
            return TRUE;
        if (!ScrapWriteAll(target, block, read))
            return FALSE;
    }
}

BOOL ScrapCopyBytes(HANDLE source, HANDLE target, DWORD count)
{
    BYTE block[SCRAP_COPY_BLOCK];
    while (count > 0) {
        DWORD want = count < SCRAP_COPY_BLOCK ? count : SCRAP_COPY_BLOCK;
        DWORD read = 0;
        // Unlike in ScrapCopyRemaining, a source that ends early is an error here, since the
        // caller named an exact count.
        if (!ReadFile(source, block, want, &read, nullptr) || read != want)
            return FALSE;
        if (!ScrapWriteAll(target, block, read))
            return FALSE;
        count -= read;
    }
    return TRUE;
}

// Writes the unpacked length as four bytes and then a zlib stream of everything from the source's
// current position to its end. Returns the bytes written including those four, or -1, in which
// case the target may hold part of the output.
int64_t ScrapCompressRemaining(HANDLE source, HANDLE target)
{
    DWORD size = 0;
    DWORD position = ScrapTell(source);
    if (position == INVALID_SET_FILE_POINTER || !ScrapFileSize(source, &size) || position > size)
        return -1;
    // The length precedes the data, so it is worked out from the file size: 1000 bytes read from
    // position 200 give 800.
    if (!ScrapWriteU32(target, size - position))
        return -1;

    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return -1;
    BYTE in[SCRAP_COPY_BLOCK];
    BYTE out[SCRAP_COPY_BLOCK];
    int64_t written = 4;
    int status = Z_OK;
    bool failed = false;
    bool atEnd = false;
    while (!failed && status != Z_STREAM_END) {
        // New input is read only when deflate has used up the last block. A read of 0 bytes marks
        // the end and switches the calls to Z_FINISH, which repeat until Z_STREAM_END.
        if (stream.avail_in == 0 && !atEnd) {
            DWORD read = 0;
            if (!ReadFile(source, in, sizeof in, &read, nullptr)) {
                failed = true;
                break;
            }
            atEnd = read == 0;
            stream.next_in = in;
            stream.avail_in = read;
        }
        stream.next_out = out;
        stream.avail_out = sizeof out;
        status = deflate(&stream, atEnd ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR is not fatal: it only means no progress was possible, and the next turn
        // brings a fresh output buffer.
        if (status == Z_STREAM_ERROR) {
            failed = true;
            break;
        }
        DWORD produced = DWORD(sizeof out - stream.avail_out);
        if (!ScrapWriteAll(target, out, produced))
            failed = true;
        written += produced;
    }
    deflateEnd(&stream);
    return failed ? -1 : written;
}

// Closes and deletes any earlier file first, so one object can serve session after session.
BOOL CScrapTempFile::Create(const char* prefix)
{
    Close();
    const std::string& folder = ProcessTempFolder();
    if (folder.empty())
        return FALSE;
    m_handle = CreateUniqueFile(folder.c_str(), prefix, ".tmp", &m_path);
    return m_handle != INVALID_HANDLE_VALUE;
}

void CScrapTempFile::Close()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    // The handle is closed before the delete, since Windows refuses to delete a file held open
    // without delete sharing.
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    DeleteFileA(m_path.c_str());
    m_path.clear();
}

// The owner tag goes into the staging file's name, where ScrapRemoveDeadStaging later reads it to
// tell whether the writer still runs.
BOOL ScrapBeginStaging(CAtomicFileWriter& staging, const std::string& target)
{
    const std::string owner = ProcessOwnerTag();
    return !owner.empty() && staging.Begin(target.c_str(), -1, owner.c_str());
}

void ScrapRemoveDeadStaging(const std::string& folder)
{
    const std::string& root = PrivateTempFolder();
    if (root.empty())
        return;
    std::string pattern;
    if (!ScrapBuildPath(folder, "CBSCRAP*.kvf.*.tmp", &pattern))
        return;
    // Names are gathered first and deleted after the search is closed, so the folder does not
    // change during the listing.
    std::vector<std::string> dead;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // "<book>.kvf.<owner tag>.<4 hexadecimal digits>.tmp"
        const std::string_view name(found.cFileName);
        // In "CBSCRAP.kvf.TAG.1A2B.tmp" book is 7 and the last nine characters start at 15, so the
        // owner is the 3 characters from 12.
        const size_t book = name.find(".kvf.");
        const size_t number = name.size() >= 9 ? name.size() - 9 : std::string_view::npos;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || book == std::string_view::npos ||
            number == std::string_view::npos || number <= book + 5 || name[number] != '.')
            continue;
        const std::string owner(name.substr(book + 5, number - book - 5));
        // A file is removed only if its tag is well formed and its process has ended; the staging
        // file of a running writer stays.
        if (IsProcessOwnerTag(owner) && !IsProcessOwnerLive(root, owner))
            dead.emplace_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    for (const std::string& name : dead) {
        std::string path;
        if (ScrapBuildPath(folder, name, &path))
            DeleteFileA(path.c_str());
    }
}

BOOL ScrapBuildPath(std::string_view folder, std::string_view name, std::string* out)
{
    std::string joined = JoinPath(folder, name);
    // At most MAX_PATH - 1 characters pass, which leaves room for the terminator. On failure *out
    // is not touched.
    if (joined.size() >= MAX_PATH)
        return FALSE;
    *out = std::move(joined);
    return TRUE;
}

// Returns 0 when neither query works, which callers cannot tell from a full disk.
ULONGLONG ScrapFreeSpace(const char* folder)
{
    if (g_freeSpaceQuery)
        return g_freeSpaceQuery(folder);
    ULARGE_INTEGER available;
    if (GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr))
        return available.QuadPart;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    // The first factor is widened so the product is 64-bit: 8 sectors of 512 bytes in 2,000,000
    // free clusters are 8,192,000,000 bytes.
    if (GetDiskFreeSpaceA(folder, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return ULONGLONG(sectorsPerCluster) * bytesPerSector * freeClusters;
    return 0;
}

void ScrapSetFreeSpaceQuery(ULONGLONG (*query)(const char* folder)) { g_freeSpaceQuery = query; }
