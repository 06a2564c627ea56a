// Path services on POSIX paths.
#include "platform/Path.h"

#include "platform/Drive.h"

#include "platform/CString.h"
#include "platform/Errors.h"
#include "platform/Handle.h"

#include <cctype>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns path text into native, absolute and split forms, and finds existing entries whose names
// differ only in case. The text functions touch the system only to learn the current folder, so
// their results need not exist. The lookups first map drive paths through MapDrivePath, then try
// the path as written, and search folders only when that name is missing. ResolveNewPathNoCase
// builds on ResolvePathNoCase to settle the folder of a file still to be made. Failures are
// reported through errno by _fullpath and through the last error by the Win32-style calls.
bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

// Uses lstat, so a link whose target is gone still counts as an existing entry.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The size counts the terminator and must be at least 1: with size 3, "X:" fits whole. Longer text
// is cut without notice.
void CopyCut(char* out, size_t size, std::string_view text)
{
    if (!out)
        return;
    size_t n = std::min(text.size(), size - 1);
    if (n)
        std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The views point into the caller's text, which must outlive them. Empty components vanish, so
// "/a//b/" gives "a" and "b", and whether the path was absolute has to be remembered by the
// caller.
std::vector<std::string_view> Components(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos)
            j = path.size();
        if (j > i)
            parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// The entry of folder whose name equals name with A-Z folded; empty when none does.
std::string FindEntryNoCase(const std::string& folder, std::string_view name)
{
    // The empty folder is the start of a relative path, which means the current folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string wanted(name);
    std::string best;
    while (dirent* entry = ::readdir(dir)) {
        // The order of readdir is not fixed, so the whole folder is read and the smallest name in
        // byte order kept; with "README" and "Readme" present, "readme" finds "README" each time.
        if (_stricmp(entry->d_name, wanted.c_str()) == 0 &&
            (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0))
            best = entry->d_name;
    }
    ::closedir(dir);
    return best;
}

} // namespace

std::string NativePath(std::string_view outsidePath)
{
    std::string out(outsidePath);
    for (char& ch : out) {
        if (ch == '\\')
            ch = '/';
    }
    return out;
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/')
        out += '/';
    out += name;
    return out;
}

namespace {

// An absolute path with no empty, "." or ".." component is already in its absolute form.
bool IsPlainAbsolute(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return false;
    for (size_t i = 0; i < path.size();) {
        size_t j = path.find('/', i + 1);
        if (j == std::string_view::npos)
            j = path.size();
        // An empty last part is let through, as it comes from a trailing "/" (or the path "/"
        // alone), which the absolute form keeps.
        std::string_view part = path.substr(i + 1, j - i - 1);
        if (part == "." || part == ".." || (part.empty() && j < path.size()))
            return false;
        i = j;
    }
    return true;
}

} // namespace

std::string AbsolutePath(std::string_view path)
{
    if (IsPlainAbsolute(path))
        return std::string(path);
    // A drive path is absolute on its drive: "X:" stays in front of the resolved rest.
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        (path.size() == 2 || path[2] == '/' || path[2] == '\\')) {
        // The rest starts with a separator or is empty, so the inner call sees an absolute path
        // and never asks for the current folder: "C:\a\..\b" gives "C:/b", and "C:" gives "C:/".
        std::string rest = NativePath(path.substr(2));
        return std::string(path.substr(0, 2)) + AbsolutePath(rest.empty() ? std::string_view("/") : rest);
    }
    std::string base;
    if (path.empty() || path.front() != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return {};
        base = cwd;
    }
    std::vector<std::string_view> parts;
    // The parts are views into this string, so it must stay alive and unchanged until the result
    // is built.
    std::string joined = base + "/" + std::string(path);
    for (std::string_view part : Components(joined)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // A ".." at the root is dropped, so "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    if (out.empty())
        return "/";
    // The components lost the trailing "/", so it is put back; the root has returned above and
    // does not become "//".
    if (!path.empty() && path.back() == '/')
        out += '/';
    return out;
}

char* _fullpath(char* absPath, const char* relPath, size_t maxLength)
{
    // AbsolutePath gives an empty string only when the current folder cannot be read, and the
    // failure below relies on that.
    std::string full = AbsolutePath(relPath ? relPath : "");
    if (full.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    if (!absPath) {
        char* buffer = static_cast<char*>(std::malloc(full.size() + 1));
        if (!buffer) {
            errno = ENOMEM;
            return nullptr;
        }
        std::memcpy(buffer, full.c_str(), full.size() + 1);
        return buffer;
    }
    if (full.size() + 1 > maxLength) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(absPath, full.c_str(), full.size() + 1);
    return absPath;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    std::string_view p(path ? path : "");
    std::string_view d;
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        d = p.substr(0, 2);
        p.remove_prefix(2);
    }
    // The last separator of either kind splits folder from name: "C:\a/b.tar.gz" gives "C:",
    // "\a/", "b.tar" and ".gz".
    size_t lastSep = std::string_view::npos;
    for (size_t i = 0; i < p.size(); ++i) {
        if (IsSeparator(p[i]))
            lastSep = i;
    }
    std::string_view folder = lastSep == std::string_view::npos ? std::string_view() : p.substr(0, lastSep + 1);
    std::string_view name = lastSep == std::string_view::npos ? p : p.substr(lastSep + 1);
    // Searching the name alone keeps a dot in a folder out of the extension: "a.d/b" has none.
    size_t dot = name.rfind('.');
    std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    CopyCut(drive, _MAX_DRIVE, d);
    CopyCut(dir, _MAX_DIR, folder);
    CopyCut(fname, _MAX_FNAME, base);
    CopyCut(ext, _MAX_EXT, extension);
}

DWORD GetFullPathNameA(const char* fileName, DWORD bufferLength, char* buffer, char** filePart)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string full = AbsolutePath(fileName);
    if (full.empty()) {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    // The two results differ by the terminator: "/a/b" returns 4 when it fits, and 5 when the
    // buffer holds only 4 bytes.
    if (!buffer || full.size() + 1 > bufferLength)
        return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart) {
        // An absolute form has at least one "/", so the search cannot fail.
        size_t slash = full.rfind('/');
        *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}

BOOL ResolvePathNoCase(const char* path, std::string* resolved)
{
    struct stat st;
    bool filled = false;
    return ResolvePathNoCase(path, resolved, &st, &filled);
}

BOOL ResolvePathNoCase(const char* path, std::string* resolved, struct stat* entry, bool* filled)
{
    *filled = false;
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string volumePath;
    bool onDrive = false;
    if (!MapDrivePath(path, &volumePath, &onDrive))
        return FALSE;
    if (onDrive)
        path = volumePath.c_str();
    std::string given(path);
    // An exact match comes first, so a file named as written wins over others that differ in case,
    // and no folder is read.
    if (::lstat(given.c_str(), entry) == 0) {
        *resolved = given;
        *filled = true;
        return TRUE;
    }
    // Only a missing name is worth a search; a folder we may not enter or a name too long is not.
    if (errno != ENOENT) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    std::vector<std::string_view> parts = Components(given);
    std::string current = given.front() == '/' ? "/" : "";
    // current holds the part settled so far, ending in "/" while more follows. For "Books/A.TXT"
    // with "books/a.txt" on disk it goes from "" to "books/" to "books/a.txt".
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string candidate = current + std::string(parts[i]);
        // "." and ".." are kept as written; they are not names to be matched.
        if (parts[i] != "." && parts[i] != ".." && !Exists(candidate)) {
            std::string match = FindEntryNoCase(current, parts[i]);
            if (match.empty()) {
                SetLastError(i + 1 == parts.size() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
                return FALSE;
            }
            candidate = current + match;
        }
        current = candidate;
        if (i + 1 < parts.size())
            current += '/';
    }
    // The trailing "/" was lost in the split and is restored to keep the form the caller gave.
    if (given.back() == '/' && current.back() != '/')
        current += '/';
    *resolved = current;
    return TRUE;
}

BOOL ResolveNewPathNoCase(const char* path, std::string* resolved)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string volumePath;
    bool onDrive = false;
    if (!MapDrivePath(path, &volumePath, &onDrive))
        return FALSE;
    if (onDrive)
        path = volumePath.c_str();
    std::string given(path);
    // Without this, "new/" would leave an empty last component below. The root "/" is kept.
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    // An entry that is already there under any case is reused, so creating "Notes.txt" beside
    // "notes.txt" does not make a second file.
    if (ResolvePathNoCase(given.c_str(), resolved))
        return TRUE;
    size_t slash = given.rfind('/');
    // A bare name belongs to the current folder, so there is no folder part to resolve.
    if (slash == std::string::npos) {
        *resolved = given;
        return TRUE;
    }
    // The "/" stays on the folder so that a file directly under the root has "/" as its folder.
    // With "/books" on disk, "/Books/New.txt" becomes "/books/New.txt".
    std::string folder = given.substr(0, slash + 1);
    std::string parent;
    if (!ResolvePathNoCase(folder.c_str(), &parent)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    *resolved = JoinPath(parent, std::string_view(given).substr(slash + 1));
    return TRUE;
}
