// The start-up splash: a topmost tool window showing a bitmap, centred, that never takes the
// activation. It closes once due (its timer or any click or key of the thread) and another
// window is active; a click or key on another window still reaches that window.
#pragma once

#include "platform/window/Controls.h"
#include "platform/window/Window.h"

#include <memory>

class CWinApp;

class CSplashScreen {
public:
    CSplashScreen();
    ~CSplashScreen();

    // FALSE when a splash is shown already or it cannot be made (nothing is left behind).
    BOOL Show(UINT elapseMs, UINT bitmapId);
    // FALSE when there is no splash window.
    BOOL SetVisible(BOOL visible);
    // Closes a due splash unless it is the active window; the active one comes to the front.
    void CloseIfDue();
    void Close();
    // The application's filter, before any window sees the message: TRUE when it is eaten.
    BOOL PreTranslateAppMessage(MSG* msg);

    HWND GetSafeHwnd() const;

private:
    class Window;
    std::unique_ptr<Window> m_window;
    CBitmap m_bitmap;
    UINT_PTR m_timer = 0;
    bool m_due = false;
};

// For the application's DoMessageBox: a box hides the splash first, then shows as the window
// layer shows every box, its window attached to a CMessageBox.
int DoMessageBoxOverSplash(CWinApp& app, CSplashScreen* splash, LPCWSTR prompt, UINT type, UINT helpId);
