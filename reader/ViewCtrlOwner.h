// What the control panel needs of the reader view that owns it: the command dispatcher, showing
// a position from the slider, and the view window that takes the keys typed on the panel.
#pragma once

#include "platform/Message.h"

class CWnd;

class IViewCtrlOwner {
public:
    virtual ~IViewCtrlOwner() = default;
    // A WM_COMMAND record with the message time and position of the command.
    virtual BOOL DispatchCommand(MSG* msg) = 0;
    virtual BOOL GoToPosition(DWORD value, DWORD maximum, BOOL fromSlider) = 0;
    virtual CWnd* GetViewWindow() = 0;
};
