// The settings store ("the registry"): keys of typed values in two scopes, each a text file.
//
// HKEY_LOCAL_MACHINE is the machine-wide file "/etc/lectoria/settings.reg". Only the
// administrator can write it: the program reads it, never creates it for an ordinary user, and
// writes it only when the process may write there (the file then gets mode 0644). A machine
// file that someone other than root or the process's own user owns, or that its group or
// others may write, is not trusted and reads as empty, so that no local user can plant a web
// address or a data path for everyone. A file that is there but cannot be read whole (not
// trusted, unreadable, too large) is never written over: a change to its scope fails instead.
// HKEY_CURRENT_USER is "lectoria/settings.reg" under the user's configuration folder
// ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config); the folder is created with
// mode 0700 and the file is always written with mode 0600.
//
// Every call reads the file afresh and every change writes it whole through a temporary file
// that is renamed over it (platform/AtomicFile.h), so a crash leaves the old file or the new one,
// never a part. Changes within the process are serialised; two processes changing the same file
// at once may lose one of the changes.
//
// The file is in the registry editor's export form, so an administrator can write it by hand:
//     [Software\Tarn Corporation\Lectoria]
//     "RootDataPath"="/srv/lectoria"
//     "FPDriveOption"=hex:00,00,00,00
//     "ReaderZooming"=dword:ffffffff
// Key and value names compare without regard to ASCII case. Strings are UTF-8 with \\, \",
// \n and \r escaped; a value whose bytes a string cannot hold exactly is written hex(type):.
// Lines that do not parse are skipped.
//
// Calls return ERROR_SUCCESS or a Win32 error code (platform/Errors.h).
#pragma once

#include "platform/Types.h"

struct RegistryKey;
typedef RegistryKey* HKEY;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define READ_CONTROL 0x00020000u
#define KEY_READ (READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY)
#define KEY_WRITE (READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY)

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

struct SECURITY_ATTRIBUTES;

// Opens an existing key: ERROR_FILE_NOT_FOUND when the scope holds no such key.
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, DWORD desiredAccess, HKEY* result);
// Opens or creates a key; access that sets values or creates keys needs a scope the process
// may write (ERROR_ACCESS_DENIED otherwise). A new key is stored at once. The security
// attributes are ignored: the scope's file decides who may read and write.
LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options, DWORD desiredAccess,
                     SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// As Win32: the type into *type, the size into *dataSize; with data, the bytes when they fit
// (else ERROR_MORE_DATA). A string reads with its terminating zero. ERROR_FILE_NOT_FOUND when
// the value does not exist.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueA(HKEY key, const char* valueName);

inline LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD options, DWORD desiredAccess, HKEY* result)
{
    return RegOpenKeyExA(root, subKey, options, desiredAccess, result);
}
inline LONG RegCreateKeyEx(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                           DWORD desiredAccess, SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition)
{
    return RegCreateKeyExA(root, subKey, reserved, keyClass, options, desiredAccess, security, result, disposition);
}
inline LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize)
{
    return RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
}
inline LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    return RegSetValueExA(key, valueName, reserved, type, data, dataSize);
}
inline LONG RegDeleteValue(HKEY key, const char* valueName) { return RegDeleteValueA(key, valueName); }

// The file that holds a scope (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER); empty for other roots.
const char* GetRegistryFilePath(HKEY root);

// For tests: the machine scope's file goes into machineFolder and the user scope's into
// userFolder (each as "settings.reg", the folder created when missing); null restores the
// standard place of that scope. A redirected scope keeps its rules (ownership, modes).
void SetRegistryFolders(const char* machineFolder, const char* userFolder);
