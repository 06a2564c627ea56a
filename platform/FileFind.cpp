// Folder listing by pattern: the names are taken at FindFirstFileA and handed out in order, each
// entry's attributes, times and size read as it is handed out (a caller that stops after the
// first entry never pays for a large folder's others).
#include "platform/FileFind.h"

#include "platform/AsciiCase.h"
#include "platform/Errors.h"
#include "platform/TextConv.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Turns a path whose last component is a pattern into a sorted list of names, then hands out one
// entry per call. FindFirstFileA reads the folder through ReadFolder, filters with
// MatchFilePattern, sorts, and keeps the folder, the names and the next index in a CFindObject
// behind a handle. FindNextFileA moves that index on and FindClose drops the handle. The names are
// a snapshot: files made later do not appear, and one removed since may still be handed out.
class CFindObject : public CKernelObject {
public:
    std::string m_folder;
    std::vector<std::string> m_names;
    size_t m_next = 0;
};

// The bytes of the character at text[i]: a broken sequence counts as one character per maximal
// ill-formed subpart, as the UTF-8 conversion counts it.
size_t CharLength(std::string_view text, size_t i)
{
    size_t length = 1;
    DecodeUtf8At(text, i, &length);
    return length;
}

// Only the latest star is remembered, since it can absorb whatever an earlier one would have to.
// For "a*bc" and "abbc" the star first takes nothing, "c" then fails against the second "b", so
// the star grows by one "b" and the rest matches.
bool MatchGlob(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // Tested before the literal case, or a "*" in the name would use up the pattern's star as
        // an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharLength(name, n);
        } else if (p < pattern.size() && FoldAsciiCase(pattern[p]) == FoldAsciiCase(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            // The star grows by whole characters, so that a "?" after it never starts inside a
            // UTF-8 sequence.
            starN += CharLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    // The name is used up; stars left over match nothing, while any other pattern character makes
    // the match fail.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

void FillEntry(const std::string& folder, const char* name, WIN32_FIND_DATAA* data)
{
    *data = WIN32_FIND_DATAA();
    std::string full = JoinPath(folder, name);
    DWORD attributes = GetFileAttributesA(full.c_str());
    data->dwFileAttributes = attributes == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : attributes;
    struct stat st;
    // stat describes a link's target; when the target is missing, lstat describes the link itself.
    // If both fail, the times and size keep their defaults.
    if (::stat(full.c_str(), &st) == 0 || ::lstat(full.c_str(), &st) == 0) {
        data->ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, static_cast<LONG>(st.st_ctim.tv_nsec));
        data->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, static_cast<LONG>(st.st_atim.tv_nsec));
        data->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<LONG>(st.st_mtim.tv_nsec));
        if (!S_ISDIR(st.st_mode)) {
            ULONGLONG size = static_cast<ULONGLONG>(st.st_size);
            // A size of 5 GiB is 0x140000000, which gives a high part of 1 and a low part of
            // 0x40000000. Folders keep a size of 0.
            data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
            data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        }
    }
    // The reset above zeroed the array, so leaving its last byte alone keeps the name terminated.
    std::strncpy(data->cFileName, name, sizeof data->cFileName - 1);
}

// The entry names of a folder looked up case-insensitively ("." and ".." left out) and the
// folder's own path as found; FALSE with the last error set when it cannot be read.
BOOL ReadFolder(const char* folderGiven, std::string* folder, std::vector<std::string>* names)
{
    names->clear();
    if (!folderGiven || !*folderGiven || !ResolvePathNoCase(folderGiven, folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    DIR* dir = ::opendir(folder->c_str());
    if (!dir) {
        SetLastError(errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call and saved before closedir can change it.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->emplace_back(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error) {
        names->clear();
        SetLastError(Win32ErrorFromErrno(error));
        return FALSE;
    }
    return TRUE;
}

CKernelRef<CFindObject> FindFromHandle(HANDLE handle) { return HandleObject<CFindObject>(handle); }

} // namespace

bool MatchFilePattern(const char* pattern, const char* name)
{
    std::string_view p(pattern ? pattern : "");
    std::string_view n(name ? name : "");
    // "abc.*" is tried as "abc" first and, failing that, as written below, where it takes
    // "abc.txt". A bare ".*" leaves an empty pattern here, so it goes on to match names that start
    // with a dot.
    if (p.size() >= 2 && p.substr(p.size() - 2) == ".*" && MatchGlob(p.substr(0, p.size() - 2), n))
        return true;
    // For "*." the name "readme" has no dot and matches "*", while "a.txt" is turned down before
    // the glob is tried.
    if (!p.empty() && p.back() == '.' && p != "." && p != "..")
        return n.find('.') == std::string_view::npos && MatchGlob(p.substr(0, p.size() - 1), n);
    return MatchGlob(p, n);
}

HANDLE FindFirstFileA(const char* fileName, WIN32_FIND_DATAA* data)
{
    if (!fileName || !*fileName || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string_view given(fileName);
    size_t slash = given.rfind('/');
    // The slash stays with the folder, so "/x*" searches "/" rather than an empty path; a pattern
    // without a slash searches the current folder.
    std::string folderGiven = slash == std::string_view::npos ? "." : std::string(given.substr(0, slash + 1));
    std::string pattern(slash == std::string_view::npos ? given : given.substr(slash + 1));
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string folder;
    std::vector<std::string> names;
    if (!ReadFolder(folderGiven.c_str(), &folder, &names))
        return INVALID_HANDLE_VALUE;
    names.erase(
        std::remove_if(names.begin(), names.end(),
                       [&](const std::string& name) { return !MatchFilePattern(pattern.c_str(), name.c_str()); }),
        names.end());
    if (names.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(names.begin(), names.end());
    CFindObject* find = new CFindObject;
    find->m_folder = folder;
    find->m_names = std::move(names);
    FillEntry(find->m_folder, find->m_names[0].c_str(), data);
    find->m_next = 1;
    // Clears any error that reading the first entry's attributes may have left.
    SetLastError(ERROR_SUCCESS);
    return NewHandle(find);
}

BOOL ListFolderNames(const char* folder, std::vector<std::string>* names)
{
    std::string resolved;
    return ReadFolder(folder, &resolved, names);
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data)
{
    // The reference keeps the object alive through this call even if another thread closes the
    // handle meanwhile.
    CKernelRef<CFindObject> find = FindFromHandle(handle);
    if (!find)
        return FALSE;
    if (find->m_next >= find->m_names.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    FillEntry(find->m_folder, find->m_names[find->m_next++].c_str(), data);
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // Checks the type first, so a handle to another kind of object fails with ERROR_INVALID_HANDLE
    // and stays open.
    if (!FindFromHandle(handle))
        return FALSE;
    return CloseHandle(handle);
}
