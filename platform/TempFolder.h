// The process's private temporary folder and files created in it without races.
//
// The folder is "lectoria" under $XDG_RUNTIME_DIR when that is an absolute path to a folder of
// this user with mode 0700; otherwise "lectoria-<uid>" under $TMPDIR (or /tmp). An existing folder
// of that name is taken only when it is a real folder (not a link), owned by this user, with no
// rights for group or others; when it is refused, a fresh folder made by mkdtemp next to it is
// used instead. Nothing is ever created under a fixed name that another user could have made.
#pragma once

#include "platform/Handle.h"
#include "platform/Types.h"

#include <string>

// Creates path with mode 0700, or accepts it when it exists as described above; FALSE with
// ERROR_ACCESS_DENIED for a refused folder, otherwise the error of the creation.
BOOL MakePrivateFolder(const std::string& path);

// The choice described above for the given $XDG_RUNTIME_DIR and $TMPDIR (either may be null),
// with a trailing "/"; the folder is made. Empty on failure.
std::string ChoosePrivateTempFolder(const char* runtimeDir, const char* tmpDir);

// The private temporary folder with a trailing "/", made on first use; empty when none can be
// made (the last error says why).
const std::string& PrivateTempFolder();

// This process's own folder inside the private temporary folder, "process-<pid>-<random>/", made
// on first use; the process holds a lock on the file ".owner" in it for as long as it runs. The
// folders that processes no longer running left behind are removed then. Empty when none can be
// made.
const std::string& ProcessTempFolder();

// The tag that names this process in the names of the files it writes elsewhere: "<pid>-<random>",
// the tail of its own folder's name (made on first use). Empty when the process has no folder.
std::string ProcessOwnerTag();

// Whether the text has the form of a ProcessOwnerTag: digits, "-", letters and digits.
bool IsProcessOwnerTag(const std::string& tag);
// Whether the process a ProcessOwnerTag names still runs: its folder in root is there and its
// lock is held (or the folder is being made). A tag of any other form names no process: false.
bool IsProcessOwnerLive(const std::string& root, const std::string& tag);

// Removes, with everything in them, the "process-..." folders in root whose ".owner" lock no
// process holds (and those without the file, once an hour old: a folder is made before its lock).
// Links are removed, never followed.
void RemoveEndedProcessFolders(const std::string& root);

// Win32 GetTempPath: the process's temporary folder with its trailing "/". Returns the length
// without the terminator, or the size needed with it when bufferLength is too small; 0 on failure.
DWORD GetTempPathA(DWORD bufferLength, char* buffer);
inline DWORD GetTempPath(DWORD bufferLength, char* buffer) { return GetTempPathA(bufferLength, buffer); }

// Creates a new file folder + prefix + eight hexadecimal digits + suffix exclusively (never
// through an existing name or link), open for reading and writing with both shared. *path gets
// its name. INVALID_HANDLE_VALUE when the folder is missing or no free name is found.
HANDLE CreateUniqueFile(const char* folder, const char* prefix, const char* suffix, std::string* path);

// Win32 GetTempFileName: pathName + "/" + up to three characters of prefix + four hexadecimal
// digits + ".TMP" into tempFileName (MAX_PATH bytes). unique 0: a free number is chosen and the
// empty file is created exclusively; otherwise the name of that number is only formed. Returns
// the number used, 0 on failure.
UINT GetTempFileNameA(const char* pathName, const char* prefix, UINT unique, char* tempFileName);
inline UINT GetTempFileName(const char* pathName, const char* prefix, UINT unique, char* tempFileName)
{
    return GetTempFileNameA(pathName, prefix, unique, tempFileName);
}
