// Creating and removing folders.
#include "platform/FileApi.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Creates and removes single folders, looking names up without regard to case and reporting
// failures as Win32 errors. Creation looks for an existing entry first, because on a
// case-sensitive file system mkdir alone would make "Data" beside "data".
BOOL CreateDirectoryA(const char* pathName, SECURITY_ATTRIBUTES*)
{
    std::string path;
    if (pathName && *pathName && ResolvePathNoCase(pathName, &path))
        return Fail(ERROR_ALREADY_EXISTS);
    if (!ResolveNewPathNoCase(pathName, &path))
        return FALSE;
    if (::mkdir(path.c_str(), 0777) != 0)
        return FailOnPath(errno, path);
    return TRUE;
}

BOOL RemoveDirectoryA(const char* pathName)
{
    // As DeleteFileA: what was copied before reaches the disk before anything is removed.
    if (!FlushDeferredFolders())
        return FALSE;
    std::string path;
    if (!ResolvePathNoCase(pathName, &path))
        return FALSE;
    if (::rmdir(path.c_str()) != 0) {
        // rmdir may report a folder that still has entries with either code, so both give the same
        // error.
        if (errno == ENOTEMPTY || errno == EEXIST)
            return Fail(ERROR_DIR_NOT_EMPTY);
        if (errno == ENOTDIR)
            return Fail(ERROR_DIRECTORY);
        return FailOnPath(errno, path);
    }
    return TRUE;
}
