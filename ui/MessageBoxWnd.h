// The object every message box of the program's DoMessageBox is attached to: the box's window
// is hooked to it as it is created, and its creation removes the hook again.
#pragma once

#include "platform/window/Wnd.h"

class CMessageBox : public CWnd {
protected:
    int OnCreate(LPCREATESTRUCT cs) override;
};
