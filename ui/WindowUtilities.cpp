/*
 * Helpers that open a web address, set the thread's fault text and compare operating system
 * versions. OpenUrlInBrowser and InstallSETranslatorWithText each act on process or thread state,
 * while the version test works on the record it is given.
 */
#include "ui/WindowUtilities.h"

#include "platform/CString.h"
#include "platform/SETranslator.h"
#include "platform/window/Browser.h"
#include "platform/window/WinApp.h"

#include <cstdio>
#include <cstring>

BOOL OpenUrlInBrowser(LPCWSTR url)
{
    HWND disabled = nullptr;
    // A main window that is already disabled is left alone, so the end of this call does not
    // enable a window somebody else disabled.
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && IsWindow(main->m_hWnd) && main->IsWindowEnabled()) {
        disabled = main->m_hWnd;
        EnableWindow(disabled, FALSE);
    }
    // The opener checks the address and hands it to the desktop as one argument, never to a shell.
    BOOL opened = url != nullptr && OpenWebAddress(url);
    // The window may have been destroyed while the address was being opened, so it is tested
    // again.
    if (disabled != nullptr && IsWindow(disabled))
        EnableWindow(disabled, TRUE);
    return opened;
}

void InstallSETranslatorWithText(UINT stringId)
{
    InstallSETranslator();
    if (stringId == 0)
        return;
    CString text;
    // When the string cannot be loaded the translator stays installed and the text is left as it
    // was.
    if (!text.LoadString(stringId))
        return;
    const std::string& utf8 = text.str();
    // One byte is kept for the terminator. If a long text has the second byte of a two-byte
    // character at index 127, the length steps back to 126 and the whole character is dropped.
    size_t length = utf8.size() < kThreadTextBytes ? utf8.size() : kThreadTextBytes - 1;
    // Never cut inside a character.
    while (length > 0 && length < utf8.size() && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(ThreadMessageText, utf8.data(), length);
    ThreadMessageText[length] = '\0';
}

OSVERSIONINFOA CurrentOSVersion() { return OSVERSIONINFOA{}; }

BOOL IsOSVersionAtLeast(const OSVERSIONINFOA& version, DWORD major9x, DWORD minor9x, DWORD majorNT, DWORD minorNT,
                        WORD servicePackNT)
{
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return version.dwMajorVersion > major9x ||
               (version.dwMajorVersion == major9x && version.dwMinorVersion >= minor9x);
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return FALSE;
    // A different major version decides alone: 6.0 passes a test for 5.1 although its minor
    // version is lower.
    if (version.dwMajorVersion != majorNT)
        return version.dwMajorVersion > majorNT;
    if (version.dwMinorVersion != minorNT)
        return version.dwMinorVersion > minorNT;
    int servicePack = 0;
    // The extra zero byte ends the text for sscanf even when the field is filled to its last byte.
    char record[sizeof version.szCSDVersion + 1] = {};
    std::memcpy(record, version.szCSDVersion, sizeof version.szCSDVersion);
    if (std::sscanf(record, "Service Pack %d", &servicePack) != 1)
        servicePack = 0;
    return static_cast<WORD>(servicePack) >= servicePackNT;
}

BOOL IsOSVersionAtLeast(DWORD major9x, DWORD minor9x, DWORD majorNT, DWORD minorNT, WORD servicePackNT)
{
    return IsOSVersionAtLeast(CurrentOSVersion(), major9x, minor9x, majorNT, minorNT, servicePackNT);
}
