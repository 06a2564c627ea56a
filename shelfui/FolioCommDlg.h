// The small modal dialogs the bookshelf view shows when the device link reports a device that is
// locked (template 389), one connected with its card inside (395) or one on battery (396). Each
// shows a system icon, beeps, and ends by itself with Cancel as soon as the device is unplugged.
// OK is the Reconnect button of 389 and 396: the view that gets it retries the connection.
#pragma once

#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CFolioCommDlg : public CDialog {
public:
    enum { IDC_ICON = 1084 };
    // The dialog's own timer and its period.
    enum : UINT { kPresenceTimer = 440, kPresencePeriodMs = 500 };
    // The longest the presence test waits for the device on the dialog's (the UI) thread.
    static constexpr DWORD kPresenceCheckMs = 200;

    // iconType: a message box icon code (0 or 48 exclamation, 16 hand, 32 question, 64
    // asterisk); any other shows no icon.
    CFolioCommDlg(UINT templateId, UINT iconType, CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    // The system icon of a message box icon code; null for another code.
    static HICON IconOfType(UINT iconType);

protected:
    CStatic m_icon;
    UINT m_iconType;
    UINT_PTR m_timer = 0;
};

class CLockedFolioDlg : public CFolioCommDlg {
public:
    enum { IDD = 389 };
    CLockedFolioDlg() : CFolioCommDlg(IDD, MB_ICONEXCLAMATION, nullptr) {}
};

class CFPHavingFolioDlg : public CFolioCommDlg {
public:
    enum { IDD = 395 };
    CFPHavingFolioDlg() : CFolioCommDlg(IDD, MB_ICONEXCLAMATION, nullptr) {}
};

class CBatteryDrivenFolioDlg : public CFolioCommDlg {
public:
    enum { IDD = 396 };
    CBatteryDrivenFolioDlg() : CFolioCommDlg(IDD, MB_ICONEXCLAMATION, nullptr) {}
};
