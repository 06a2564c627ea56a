// The desktop as the program sees it: display settings, full screen, the beep, the cursors of
// the size borders and the wait cursor.
//
// Display modes are never changed: ChangeDisplaySettings reports success (a crash could not leave
// the screen in another mode) and a frameless top-level window that covers the screen is shown
// full screen, until it is moved or sized off the screen's rectangle.
#pragma once

#include "platform/window/Window.h"

struct DEVMODE {
    WORD dmSize = sizeof(DEVMODE);
    DWORD dmFields = 0;
    DWORD dmBitsPerPel = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmDisplayFrequency = 0;
};
inline constexpr DWORD ENUM_CURRENT_SETTINGS = static_cast<DWORD>(-1);
inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
inline constexpr DWORD CDS_FULLSCREEN = 0x00000004;
inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_FAILED = -1;

// The primary screen in device pixels (the device name is not used); only ENUM_CURRENT_SETTINGS.
BOOL EnumDisplaySettings(LPCWSTR deviceName, DWORD modeNumber, DEVMODE* mode);
// Changes nothing and gives DISP_CHANGE_SUCCESSFUL, or the failure a test asked for.
LONG ChangeDisplaySettings(DEVMODE* mode, DWORD flags);
// For tests: the result the next calls of ChangeDisplaySettings give.
void SetChangeDisplaySettingsResult(LONG result);
// For tests: the screen size EnumDisplaySettings reports from now on; 0 x 0 the primary screen's.
void SetReportedDisplaySize(DWORD width, DWORD height);

// The desktop's bell for a message box type (MB_OK, MB_ICONHAND ...); TRUE. MessageBeepCount tells tests how many there were.
BOOL MessageBeep(UINT type);
int MessageBeepCount();

// The wait cursor through the application: 1 begins, -1 ends, 0 shows it again after something
// set another cursor (a dialog that closed).
void AfxDoWaitCursor(int code);
inline void RestoreWaitCursor() { AfxDoWaitCursor(0); }
// The cursor shown over every window of the program now (the wait cursor included).
HCURSOR GetShownCursor();

class CWaitCursor {
public:
    CWaitCursor() { AfxDoWaitCursor(1); }
    ~CWaitCursor() { AfxDoWaitCursor(-1); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() { AfxDoWaitCursor(0); }
};
