// What the reader panes ask of the reader view that owns them: its window, its zoom, the panel
// mask, the anti-aliasing setting, the command dispatcher, the wait sign and the modes that gate
// page clicks. The reader view implements it beside the drawing manager's owner interface; tests
// give a headless stand-in.
#pragma once

#include "platform/Message.h"
#include "platform/Types.h"
#include "render/BookViewLink.h"

class CBookShelf;
class CScreenViewManager;
class CWnd;
struct _SVMStatus;
struct tag_MgrContentsTbl;

class IEBookViewServices : public IEBookView {
public:
    // The view's window: the parent of its panes, and the target of the commands they send.
    virtual CWnd* GetViewWindow() = 0;
    // Hands the panel mask to the control panel; 0 means the current pane's own mask.
    virtual void ApplyPanelMask(DWORD mask) = 0;
    // The text anti-aliasing setting held by the drawing manager.
    virtual BOOL IsAntialiasingOn() = 0;
    // The reader's command dispatcher: runs the view's own commands and passes the others on to
    // the active pane. Once a command came more than 64 ms after the one before with no idle
    // moment between, a queued command whose message time lies 64 ms or more after the last one
    // carried out is stale and dropped, until the reader is idle again.
    virtual BOOL DispatchCommand(const MSG* msg) = 0;
    // TRUE when no wait is pending; with hideOnly any wait is stopped silently, otherwise a wait
    // that a key may end is ended (and FALSE returned) and a timed wait stays (FALSE).
    virtual BOOL CancelWaitSign(BOOL hideOnly) = 0;
    virtual BOOL IsSearchOpen() = 0;
    virtual BOOL IsQuotationMode() = 0;
    // Shows the zoom-level indicator of the active controller for 3 seconds.
    virtual void ShowZoomLevel() = 0;
    // Set for books whose pages advance to the right (left-to-right books).
    virtual BOOL IsPageProgressionRight() = 0;
    // The controller of the current pane pair, which every page pane addresses.
    virtual CScreenViewManager* GetActiveController() = 0;

    // What the controllers ask of the view.
    // TRUE when the reader has shown pages since it last left the cover and is not on the cover.
    virtual BOOL IsPageModeActive() = 0;
    // The furthest page read (0: none).
    virtual DWORD GetFurthestReadPage() = 0;
    virtual void SetFurthestReadPage(DWORD pageId) = 0;
    // Brings the first zoom pair to where the changed second zoom pair is; nothing otherwise.
    virtual void SyncMainController(CScreenViewManager* changed) = 0;
    // Sets the page slider from the active controller's status location.
    virtual void UpdateSlider() = 0;
    // FALSE when no pop-up window pane pair is open; otherwise it is closed.
    virtual BOOL ClosePopupPanes() = 0;

    // --- text ranges (ScreenViewInput.cpp) ---
    // Copies the active controller's picked range into the open search dialog's text; FALSE when
    // nothing is picked.
    virtual BOOL SeedSearchText() { return FALSE; }

    // --- buttons, links and pop-ups (ScreenViewButtons.cpp) ---
    // Closes an open pop-up window pane pair, then opens one on host at rect (layout units) with its
    // own controller showing status, and makes it the active pair.
    virtual BOOL OpenPopupPanes(CWnd* host, const RECT* rect, const _SVMStatus* status) = 0;
    // Clears the remembered previous mode, so that a later Back uses the controller's history.
    virtual void ForgetPreviousMode() = 0;
    // Recomputes the control panel's button mask for the current mode and pane.
    virtual void UpdatePanelMask() = 0;
    // Remembers the book to open after this one closes; FALSE when one is remembered already.
    virtual BOOL SetJumpTarget(tag_MgrContentsTbl* record, CBookShelf* shelf) = 0;
};
