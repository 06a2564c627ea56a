// The scrapbook engine's file routines: whole reads and writes through file handles, the copies
// and the compression that move bytes file to file in 2048-byte blocks, the session's temporary
// files, bounded path building and the free space of a volume.
#pragma once

#include "platform/Handle.h"
#include "platform/Types.h"

#include <string>
#include <string_view>

constexpr DWORD SCRAP_COPY_BLOCK = 2048;

// TRUE when all n bytes were written.
BOOL ScrapWriteAll(HANDLE file, const void* bytes, DWORD n);
BOOL ScrapWriteU16(HANDLE file, WORD value);
BOOL ScrapWriteU32(HANDLE file, DWORD value);
BOOL ScrapWriteZeros(HANDLE file, DWORD n);
// Reads exactly n bytes at offset.
BOOL ScrapReadAt(HANDLE file, DWORD offset, void* bytes, DWORD n);
// Writes at offset, then leaves the position at the file's end.
BOOL ScrapPatchU32(HANDLE file, DWORD offset, DWORD value);
BOOL ScrapSeek(HANDLE file, DWORD offset);
// The current position; INVALID_SET_FILE_POINTER on failure.
DWORD ScrapTell(HANDLE file);
// The size of the file; TRUE with *size set. Sizes of 4 GiB and more fail.
BOOL ScrapFileSize(HANDLE file, DWORD* size);

// Copies from the source's current position to its end; FALSE on a short write or a read error.
BOOL ScrapCopyRemaining(HANDLE source, HANDLE target);
// Copies count bytes from the source's current position; FALSE when fewer arrive or are written.
BOOL ScrapCopyBytes(HANDLE source, HANDLE target, DWORD count);
// Compresses the source's bytes from its position to its end into the target as a u32 count of
// the input followed by one zlib stream (default level). Returns the bytes written (4 + the
// compressed count), or -1 on a read, write or compression failure.
int64_t ScrapCompressRemaining(HANDLE source, HANDLE target);

// Closes the handle it holds when it goes.
struct ScrapHandleCloser {
    HANDLE handle;
    ~ScrapHandleCloser()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

// One temporary file of the session: a fresh name with the prefix in the process's own folder
// within the private temporary folder (removed with the process, however it ends), open
// read-write, deleted when closed.
class CScrapTempFile {
public:
    CScrapTempFile() = default;
    ~CScrapTempFile() { Close(); }
    CScrapTempFile(const CScrapTempFile&) = delete;
    CScrapTempFile& operator=(const CScrapTempFile&) = delete;

    BOOL Create(const char* prefix);
    void Close();
    HANDLE Handle() const { return m_handle; }
    BOOL IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::string m_path;
};

class CAtomicFileWriter;

// Begins a staged copy of the target beside it whose name carries this process's owner tag, so
// that a staging file that a killed writer left can be told from one being written.
BOOL ScrapBeginStaging(CAtomicFileWriter& staging, const std::string& target);
// Removes the staging files of the engine in the folder ("CBSCRAP....tmp", named as
// ScrapBeginStaging names them) whose writer no longer runs; those of running writers stay.
void ScrapRemoveDeadStaging(const std::string& folder);

// folder joined with name (either may end or start the join with "/"); FALSE when the result
// would not fit in MAX_PATH bytes with its terminator.
BOOL ScrapBuildPath(std::string_view folder, std::string_view name, std::string* out);

// The free byte count of the volume holding the folder, 64-bit; 0 when the query fails.
ULONGLONG ScrapFreeSpace(const char* folder);
// For tests: replaces the free-space query (null restores the system's).
void ScrapSetFreeSpaceQuery(ULONGLONG (*query)(const char* folder));
