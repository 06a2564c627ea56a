// Free space and geometry of the volume that holds a folder.
#include "platform/FileApi.h"

#include "platform/FileErrors.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <string>

namespace {

// A null or empty folder means the current directory; other names are first resolved to a path
// that exists here.
BOOL QueryVolume(const char* folder, struct statvfs* info)
{
    std::string path = ".";
    if (folder && *folder && !ResolvePathNoCase(folder, &path))
        return FALSE;
    if (::statvfs(path.c_str(), info) != 0)
        return FailOnPath(errno, path);
    return TRUE;
}

} // namespace

BOOL GetDiskFreeSpaceExA(const char* directoryName, ULARGE_INTEGER* freeBytesAvailable, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes)
{
    struct statvfs info;
    if (!QueryVolume(directoryName, &info))
        return FALSE;
    // The block counts are in units of f_frsize; f_bsize stands in when that is 0.
    const ULONGLONG unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    // f_bavail leaves out blocks reserved for privileged users, while f_bfree below includes them,
    // so this figure can be the smaller one.
    if (freeBytesAvailable)
        freeBytesAvailable->QuadPart = static_cast<ULONGLONG>(info.f_bavail) * unit;
    if (totalBytes)
        totalBytes->QuadPart = static_cast<ULONGLONG>(info.f_blocks) * unit;
    if (totalFreeBytes)
        totalFreeBytes->QuadPart = static_cast<ULONGLONG>(info.f_bfree) * unit;
    return TRUE;
}

BOOL GetDiskFreeSpaceA(const char* rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters)
{
    struct statvfs info;
    if (!QueryVolume(rootPath, &info))
        return FALSE;
    const ULONGLONG unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    // A 4096-byte unit is reported as 8 sectors of 512 bytes. One that 512 does not divide, such
    // as 1000, becomes a single sector of that size, so the product still gives the unit.
    const bool sectors = unit >= 512 && unit % 512 == 0;
    // Counts beyond 32 bits stop at the largest DWORD instead of wrapping to a small number.
    auto clamp = [](ULONGLONG v) { return static_cast<DWORD>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v); };
    if (sectorsPerCluster)
        *sectorsPerCluster = clamp(sectors ? unit / 512 : 1);
    if (bytesPerSector)
        *bytesPerSector = clamp(sectors ? 512 : unit);
    if (freeClusters)
        *freeClusters = clamp(info.f_bavail);
    if (totalClusters)
        *totalClusters = clamp(info.f_blocks);
    return TRUE;
}
