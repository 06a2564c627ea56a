// The attribute calls: the read-only bit as the write permission bits, directory and hidden.
#include "platform/FileApi.h"

#include "platform/FileErrors.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <string>
#include <string_view>

DWORD GetFileAttributesA(const char* fileName)
{
    std::string path;
    struct stat st;
    bool filled = false;
    if (!ResolvePathNoCase(fileName, &path, &st, &filled))
        return INVALID_FILE_ATTRIBUTES;
    // The entry itself first; a link then reports its target's kind and bits (its own when the
    // target is gone) and the reparse-point mark.
    if (!filled && ::lstat(path.c_str(), &st) != 0) {
        FailOnPath(errno, path);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISLNK(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target;
        if (::stat(path.c_str(), &target) == 0)
            st = target;
    }
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnlyMode(st.st_mode))
        attributes |= FILE_ATTRIBUTE_READONLY;
    std::string_view name(path);
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    size_t slash = name.rfind('/');
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last.size() > 1 && last.front() == '.' && last != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesA(const char* fileName, DWORD attributes)
{
    std::string path;
    if (!ResolvePathNoCase(fileName, &path))
        return FALSE;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return FailOnPath(errno, path);
    // A write-protected medium refuses every attribute change, also one that changes no bits here.
    struct statvfs volume;
    if (::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return Fail(ERROR_WRITE_PROTECT);
    if (!S_ISREG(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (wanted != mode && ::chmod(path.c_str(), wanted) != 0)
        return FailOnPath(errno, path);
    return TRUE;
}
