// Paths: full-path and split services of the C runtime and Win32, the conversion of a path that
// comes from outside (a book, a stored file) to native form, joining, and the file layer's one
// case-insensitive lookup of an existing file.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <string>
#include <string_view>

#define MAX_PATH 260
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// An outside path with "\" separators in native form: every "\" becomes "/".
std::string NativePath(std::string_view outsidePath);

// folder + "/" + name, with no second "/" when the folder already ends in one; an empty folder
// gives the name alone.
std::string JoinPath(std::string_view folder, std::string_view name);

// The absolute form of a path: relative paths are taken from the current folder, "." and ".."
// and repeated separators are resolved by the text alone (links are not followed, the file need
// not exist); a trailing "/" stays. A drive path ("X:", "X:/..." or "X:\...") is absolute on its
// drive and keeps its "X:" in front, with "/" separators.
std::string AbsolutePath(std::string_view path);

// C runtime _fullpath: the absolute path into absPath (maxLength bytes with the terminator);
// a null absPath gives a buffer from malloc that the caller frees. NULL when it does not fit or
// the current folder is unknown. A null or empty relPath stands for the current folder.
char* _fullpath(char* absPath, const char* relPath, size_t maxLength);

// C runtime _splitpath: drive ("X:" when the path starts so), folder (through the last "/" or
// "\"), file name and extension (from the last "." of the last component). Each out buffer may be
// null and is cut to its _MAX_ size.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// Win32 GetFullPathName: the absolute path (as AbsolutePath) into buffer; *filePart, when given,
// points at the last component in buffer (null when the path ends in "/"). Returns the length
// without the terminator, or the size needed with the terminator when bufferLength is too small;
// 0 with ERROR_INVALID_NAME for a null or empty name.
DWORD GetFullPathNameA(const char* fileName, DWORD bufferLength, char* buffer, char** filePart);
inline DWORD GetFullPathName(const char* fileName, DWORD bufferLength, char* buffer, char** filePart)
{
    return GetFullPathNameA(fileName, bufferLength, buffer, filePart);
}

// The one case-insensitive lookup of the file layer. The path as given when it names an existing
// entry; otherwise each component that does not exist as written is matched against its folder's
// entries with A-Z folded to a-z (the first match in byte order wins). FALSE with
// ERROR_FILE_NOT_FOUND (last component) or ERROR_PATH_NOT_FOUND (a folder) when nothing matches.
BOOL ResolvePathNoCase(const char* path, std::string* resolved);

// The same; when the path as given names an entry, *entry holds that entry's lstat and *filled is
// true (the attribute calls then need no second look), else *filled is false.
struct stat;
BOOL ResolvePathNoCase(const char* path, std::string* resolved, struct stat* entry, bool* filled);

// For a path that is to be created: the folder part resolved by ResolvePathNoCase, then the last
// component as given, or, when an entry of that name exists under another case, that entry.
BOOL ResolveNewPathNoCase(const char* path, std::string* resolved);
