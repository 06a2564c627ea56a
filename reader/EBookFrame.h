// CEBookFrame: the reader's top-level window. It is made hidden (the application shows it), has
// no menu bar and no system-menu items to move, size or maximise it, turns closing and maximising
// into the view's commands, minimises itself while the application is inactive and comes back in
// full screen, and closes only when no message box or dialog is open over it.
#pragma once

#include "platform/window/DocView.h"

class CEBookFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CEBookFrame)

public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The application's idle step while the bookshelf is hidden: the view's command filter is
    // reset. FALSE: no more idle time wanted.
    BOOL OnIdle(LONG count);

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnActivateApp(BOOL active, DWORD threadId) override;
    void OnClose() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
