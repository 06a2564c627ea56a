// The bookshelf frame: the program's main window, without caption, menu bar or sizing border; its
// client area is the skinned bookshelf view, which draws the caption and hands moving, sizing and
// system-menu clicks to the frame. The frame keeps its placement in the settings (the one-panel
// width), a minimum size that follows the view's layout mode, and accepts dropped files.
#pragma once

#include "platform/window/DocView.h"

class CEBManagementView;

// The frame's default and minimum sizes: one panel 462 wide, two panels 924; always 636 high.
inline constexpr int kShelfFrameWidth = 462;
inline constexpr int kShelfFrameWideWidth = 924;
inline constexpr int kShelfFrameHeight = 636;

// The stored normal rectangle moved onto the desktop, its size kept: a negative left or top moves
// it right or down to 0, then an edge past the desktop's right or bottom moves it back by the
// excess (so a rectangle larger than the desktop ends left of or above it).
void ClampPlacementToDesktop(WINDOWPLACEMENT* placement, const RECT& desktop);
// The default frame: 462 x 636, centred on the desktop.
RECT CenteredShelfFrameRect(const RECT& desktop);

class CEBManagementFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CEBManagementFrame)

public:
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    // A close (the view's close button, the desktop's close) while a long operation runs waits
    // until its worker has ended, then closes.
    void OnClose() override;
    // Logging out (WM_ENDSESSION with TRUE) stops the running operations inside their current
    // copy, then closes as OnClose does.
    void OnEndSession(BOOL ending);
    void OnShowWindow(BOOL show, UINT status) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    void OnDropFiles(HDROP__* drop) override;

    // The system's suspend query is refused while this frame is the main window.
    LRESULT OnPowerBroadcast(WPARAM event);

    // The active view when it is the bookshelf view.
    CEBManagementView* GetShelfView() const;
    BOOL IsHiddenSinceShown() const { return m_hiddenSinceShown; }

private:
    BOOL m_hiddenSinceShown = FALSE;
    BOOL m_closeWaiting = FALSE;
};
