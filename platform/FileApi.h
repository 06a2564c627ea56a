// The Win32 file calls of the program on POSIX: open, read, write, seek, size, flush; delete,
// move, copy (FileApi.cpp); attributes (FileAttributes.cpp); folders (Folder.cpp); free space
// (Volume.cpp). Every failing call sets the last error.
//
// Names of existing files and folders are looked up case-insensitively (ResolvePathNoCase,
// platform/Path.h), so a name that differs from the file's only in case opens it.
//
// Sharing: POSIX has no share modes. An open takes an advisory flock() that other opens of this
// layer respect: exclusive when the opener writes without sharing writes or shares no reading,
// shared when it denies writes only, none when it shares both. A conflict fails the open with
// ERROR_SHARING_VIOLATION. Writers that share writing are not kept from readers that deny it,
// and other programs are not bound by the locks.
//
// Attributes: READONLY is the write permission bits of the file (set: all write bits cleared;
// cleared: the owner's write bit set). As on Windows, a file with READONLY is not opened for
// writing, deleted, replaced or overwritten (ERROR_ACCESS_DENIED), whatever the user's rights.
// DIRECTORY comes from the file type; HIDDEN is reported for names that begin with "."; setting
// HIDDEN, SYSTEM, ARCHIVE or TEMPORARY is accepted and has no effect. A symbolic link reports
// REPARSE_POINT besides the attributes of what it points to, as a Windows link does; DeleteFileA
// removes the link itself. A plain file with none of these reports NORMAL. On a volume mounted read-only every attribute change fails with
// ERROR_WRITE_PROTECT, as on a write-protected medium.
#pragma once

#include "platform/Handle.h"
#include "platform/Path.h"
#include "platform/Types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// Accepted by CreateFileA and ignored, but for the attribute bits above on a new file.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct SECURITY_ATTRIBUTES;

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Reads until toRead bytes or the end of the file; a read at the end gives TRUE and 0 bytes.
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped);
// The low 32 bits of the new position (high bits into *distanceHigh when given); a position
// before the start fails with ERROR_NEGATIVE_SEEK. Success sets the last error to NO_ERROR.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// Null times stay as they are; the creation time cannot be set here and is ignored.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// Copies up to toCopy bytes from the source's position to the destination's, advancing both,
// inside the kernel where the file system allows it (copy_file_range), else through a buffer.
// *copied 0 with TRUE: the source is at its end.
BOOL CopyFileChunk(HANDLE source, HANDLE destination, DWORD toCopy, DWORD* copied);
// Starts writing length bytes of the file from offset to its disk and returns without waiting,
// so that the disk works while the caller goes on and a later FlushFileBuffers has less left to
// wait for. Only a hint: nothing is made durable, and FALSE (a handle that is no file) changes
// nothing.
BOOL StartFileWriteBack(HANDLE file, ULONGLONG offset, DWORD length);

BOOL DeleteFileA(const char* fileName);
// Renames a file or folder; fails with ERROR_ALREADY_EXISTS when the new name exists (a new
// name that names the same entry in another case renames it to that case). Files move across
// volumes by copy and delete.
BOOL MoveFileA(const char* existingName, const char* newName);
// MOVEFILE_REPLACE_EXISTING replaces an existing file (not a folder, not a read-only file);
// without MOVEFILE_COPY_ALLOWED a move across volumes fails with ERROR_NOT_SAME_DEVICE.
BOOL MoveFileExA(const char* existingName, const char* newName, DWORD flags);
// Copies data, permissions and times; failIfExists: ERROR_FILE_EXISTS when the target exists.
BOOL CopyFileA(const char* existingName, const char* newName, BOOL failIfExists);

DWORD GetFileAttributesA(const char* fileName);
BOOL SetFileAttributesA(const char* fileName, DWORD attributes);

BOOL CreateDirectoryA(const char* pathName, SECURITY_ATTRIBUTES* security);
BOOL RemoveDirectoryA(const char* pathName);

// Bytes free to the caller, total bytes and free bytes of the volume that holds the folder.
BOOL GetDiskFreeSpaceExA(const char* directoryName, ULARGE_INTEGER* freeBytesAvailable, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes);
// Cluster geometry of the volume that holds rootPath: the volume's block size as sectors of 512
// bytes, counts clamped to 32 bits.
BOOL GetDiskFreeSpaceA(const char* rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters);

// FILETIME <-> seconds since 1970 (with nanoseconds) of POSIX.
FILETIME FileTimeFromUnix(LONGLONG seconds, LONG nanoseconds = 0);
LONGLONG UnixTimeFromFileTime(const FILETIME& time, LONG* nanoseconds = nullptr);

// The identity of an open file: its volume and its number on the volume (device and inode), which
// tell a file apart from another of the same name (a rewritten file, another card in the slot).
BOOL GetFileIdentity(HANDLE file, ULONGLONG* volume, ULONGLONG* index);

// The path an open file handle was opened with (the name found on disk); empty for other handles.
const char* GetFileHandlePath(HANDLE file);

inline HANDLE CreateFile(const char* fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                         DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    return CreateFileA(fileName, desiredAccess, shareMode, security, creationDisposition, flagsAndAttributes,
                       templateFile);
}
inline BOOL DeleteFile(const char* fileName) { return DeleteFileA(fileName); }
inline BOOL MoveFile(const char* existingName, const char* newName) { return MoveFileA(existingName, newName); }
inline BOOL MoveFileEx(const char* existingName, const char* newName, DWORD flags)
{
    return MoveFileExA(existingName, newName, flags);
}
inline BOOL CopyFile(const char* existingName, const char* newName, BOOL failIfExists)
{
    return CopyFileA(existingName, newName, failIfExists);
}
inline DWORD GetFileAttributes(const char* fileName) { return GetFileAttributesA(fileName); }
inline BOOL SetFileAttributes(const char* fileName, DWORD attributes)
{
    return SetFileAttributesA(fileName, attributes);
}
inline BOOL CreateDirectory(const char* pathName, SECURITY_ATTRIBUTES* security)
{
    return CreateDirectoryA(pathName, security);
}
inline BOOL RemoveDirectory(const char* pathName) { return RemoveDirectoryA(pathName); }
inline BOOL GetDiskFreeSpaceEx(const char* directoryName, ULARGE_INTEGER* freeBytesAvailable,
                               ULARGE_INTEGER* totalBytes, ULARGE_INTEGER* totalFreeBytes)
{
    return GetDiskFreeSpaceExA(directoryName, freeBytesAvailable, totalBytes, totalFreeBytes);
}
inline BOOL GetDiskFreeSpace(const char* rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                             DWORD* totalClusters)
{
    return GetDiskFreeSpaceA(rootPath, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
}
