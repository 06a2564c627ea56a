// System helpers of the windows: opening a web address, the thread's fault text and the
// operating system's version test.
#pragma once

#include "platform/Types.h"
#include "platform/window/Window.h"

// Opens an http or https address with a host in the desktop's browser, the main window disabled
// meanwhile so that no second command starts from it. Any other address (a local file, a script,
// one with a quote or a control character) is refused: FALSE, and the caller shows 6013.
BOOL OpenUrlInBrowser(LPCWSTR url);

// Installs the thread's fault translator, then takes string stringId (none for 0) as the thread's
// text: at most 127 bytes, cut at a character boundary, and its terminator.
void InstallSETranslatorWithText(UINT stringId);
inline constexpr size_t kThreadTextBytes = 128;

// A version record of the operating system; the platform is the family.
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1; // the 9x family
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOA {
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {}; // "Service Pack 2", or empty
};
// This system's record: it belongs to neither family.
OSVERSIONINFOA CurrentOSVersion();

// TRUE when the record is at least the given version of its family; compared unsigned, so
// 0xFFFFFFFF as a family's major version means never. In the NT family an equal major and minor
// version also needs the service pack (0 when the record names none).
BOOL IsOSVersionAtLeast(const OSVERSIONINFOA& version, DWORD major9x, DWORD minor9x, DWORD majorNT, DWORD minorNT,
                        WORD servicePackNT);
// The same for this system, which is FALSE for every version.
BOOL IsOSVersionAtLeast(DWORD major9x, DWORD minor9x, DWORD majorNT, DWORD minorNT, WORD servicePackNT);
