// What the pane manager needs of the reader view: moving, showing and posting to the pane
// windows, the view's answers about the active controller and the memos, and the control panel's
// mask. The reader view implements it; tests give fake panes.
#pragma once

#include "platform/Types.h"

class CWnd;

class IViewChangeHost {
public:
    virtual ~IViewChangeHost() = default;

    // Pane windows.
    virtual void HidePane(CWnd* pane) = 0;
    // On top in the rectangle, without copying old bits, and shown.
    virtual void PlacePane(CWnd* pane, const RECT& rect) = 0;
    // To the rectangle, the z-order unchanged.
    virtual void MovePane(CWnd* pane, const RECT& rect) = 0;
    // On top, neither moved nor sized.
    virtual void RaisePane(CWnd* pane) = 0;
    virtual void PostToPane(CWnd* pane, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The panel mask the pane keeps.
    virtual DWORD GetPaneMask(CWnd* pane) = 0;

    // The view.
    virtual void SaveLastPosition() = 0;
    // The active controller goes back to the start of the book, default zoom, no history.
    virtual void ResetActiveControllerToStart() = 0;
    virtual void SetSlider(DWORD position, DWORD last) = 0;
    virtual BOOL HasActiveController() = 0;
    // The active controller belongs to a pop-up window of the book.
    virtual BOOL IsActiveControllerPopup() = 0;
    // A blocking sound, pop-up block or pop-up window of the active controller is dismissed.
    virtual BOOL DismissActiveTransient() = 0;
    virtual BOOL HasSeveralPages() = 0;
    virtual BOOL HasMemos() = 0;
    // The scrap button follows the pages (it stays off while the scrapbook itself is read).
    virtual void EnableScrapButton(BOOL pagesShown) = 0;

    // The control panel.
    virtual DWORD GetPanelButtonMask() = 0;
    virtual void SetPanelButtonMask(DWORD mask) = 0;
};
