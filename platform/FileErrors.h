// The failure helpers that the file, attribute, folder and volume calls share: each sets the last
// error and gives the call's failure value. Only the file layer's own sources include this.
#pragma once

#include "platform/Errors.h"
#include "platform/Handle.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

inline bool IsReadOnlyMode(mode_t mode) { return S_ISREG(mode) && (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

inline std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

inline BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

inline BOOL FailErrno(int errnum)
{
    SetLastErrorFromErrno(errnum);
    return FALSE;
}

inline HANDLE FailOpen(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The error of errnum from a call on path, telling a missing folder from a missing file.
inline DWORD PathError(int errnum, const std::string& path)
{
    if (errnum == ENOENT) {
        struct stat st;
        if (::stat(ParentOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return ERROR_PATH_NOT_FOUND;
    }
    return Win32ErrorFromErrno(errnum);
}

inline BOOL FailOnPath(int errnum, const std::string& path) { return Fail(PathError(errnum, path)); }
