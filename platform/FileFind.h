// Listing a folder by a Windows file pattern: FindFirstFileA / FindNextFileA / FindClose.
//
// Patterns match the last component of the given path, case-insensitively (A-Z folded): "*"
// matches any run of characters, "?" exactly one character (a UTF-8 sequence counts as one);
// a pattern ending in ".*" also matches names without that extension ("*.*" matches every name,
// "abc.*" matches "abc"); a pattern ending in "." matches only names without a dot ("*." lists
// the names that have no extension). The folder part is looked up case-insensitively too.
// "." and ".." are never listed. Entries come in byte order of their names.
#pragma once

#include "platform/FileApi.h"

#include <string>
#include <vector>

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    char cFileName[MAX_PATH] = {};
    char cAlternateFileName[14] = {};
};
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;

// A handle for FindNextFileA with the first entry in *data; INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFileA(const char* fileName, WIN32_FIND_DATAA* data);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

inline HANDLE FindFirstFile(const char* fileName, WIN32_FIND_DATAA* data) { return FindFirstFileA(fileName, data); }
inline BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) { return FindNextFileA(find, data); }

// The names of a folder's entries ("." and ".." left out), in no set order, without looking at
// each entry: FALSE with ERROR_PATH_NOT_FOUND when the folder (looked up case-insensitively) is
// missing, or the error of reading it.
BOOL ListFolderNames(const char* folder, std::vector<std::string>* names);

// Whether name matches pattern by the rules above.
bool MatchFilePattern(const char* pattern, const char* name);
