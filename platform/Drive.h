// Drive letters for the PC's card slot. Every mounted removable volume (a mount of the mount
// table whose block device has the removable flag, or a mount under the desktop's media folders)
// gets a letter from "D:" on, in the order the volumes are first seen (mount points sorted by
// name among those seen together); a letter stays with its volume while it is mounted and is free
// again once the volume is gone. The file layer resolves a path "X:/..." (or "X:\...") into the
// volume of that letter; a letter with no volume resolves into nothing (ERROR_PATH_NOT_FOUND),
// never into the current folder or another volume.
//
// Tests give folders as volumes (AddFolderVolume); such a volume is gone when it is removed or
// its folder disappears.
#pragma once

#include "platform/Path.h"
#include "platform/Types.h"

#include <string>

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;

// Bit 0 for "A:" ... bit 25 for "Z:".
DWORD GetLogicalDrives();
// DRIVE_REMOVABLE for a letter with a volume ("E:", "E:\" or "E:/"), DRIVE_NO_ROOT_DIR for a
// letter without, DRIVE_FIXED for an existing native folder, DRIVE_NO_ROOT_DIR for anything else.
UINT GetDriveTypeA(const char* rootPath);
inline UINT GetDriveType(const char* rootPath) { return GetDriveTypeA(rootPath); }

// The storage media type of the letter's volume as the device reports it: 11 (removable media)
// for a volume of the mount table; 0 when it is not known (a folder volume, no volume).
DWORD GetDriveMediaType(char letter);

inline constexpr UINT SHGFI_DISPLAYNAME = 0x000000200;
struct SHFILEINFOA {
    void* hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    char szDisplayName[MAX_PATH] = {};
    char szTypeName[80] = {};
};
// With SHGFI_DISPLAYNAME and a drive root: "LABEL (E:)", the label being the volume's name (the
// last part of its mount point or the folder's name). Non-zero on success.
ULONG_PTR SHGetFileInfoA(const char* path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags);
inline ULONG_PTR SHGetFileInfo(const char* path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags)
{
    return SHGetFileInfoA(path, attributes, info, size, flags);
}

// The letter the folder got ('\0' when the folder does not exist or no letter is free); the label
// names it in display names (the folder's name when empty).
char AddFolderVolume(const std::string& folder, const std::string& label = std::string());
void RemoveFolderVolume(const std::string& folder);

// For the file layer: a path that starts with a drive letter, mapped into its volume (TRUE), or
// FALSE with ERROR_PATH_NOT_FOUND when the letter has none. *mapped is left alone and the result
// is TRUE for other paths, with *isDrivePath false.
BOOL MapDrivePath(const char* path, std::string* mapped, bool* isDrivePath);
