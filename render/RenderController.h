// IRenderController: what render items ask of and tell the active view controller. The
// controller of a pair of page panes implements it and publishes itself into the render
// state before it lays out or draws.
#pragma once

#include "platform/Types.h"

class CRenderBlock;
class CRenderControl;
class CRenderScreenBase;
struct SRenderLocation;

class IRenderController {
public:
    static constexpr int kPendingTimed = 1;

    virtual ~IRenderController() = default;

    // The view shows pages and takes part in timed and clickable behaviour.
    virtual BOOL IsInteractive() const = 0;
    // Pages of the book advance to the right.
    virtual BOOL IsLeftToRight() const = 0;
    // The pending fields: drawing stopped at `command` (null: at no command) and resumes when
    // the wait, sound or move it stands for ends.
    virtual void SetPending(int kind, CRenderControl* command) = 0;
    // A control being destroyed must no longer be the pending command.
    virtual void ForgetPendingControl(CRenderControl* control) = 0;
    virtual void ShowWaitSign(int time) = 0;
    // Makes the pop-up block of a pop-up object inside `owner`; null when none is made.
    virtual CRenderBlock* OpenPopupBlock(CRenderScreenBase* screen, CRenderBlock* owner, DWORD popupId, int x,
                                         int y) = 0;
    // The path of the open book's file, for sounds played from it.
    virtual const char* GetBookPath() const = 0;
    // 0 when the page shown has been read before.
    virtual int GetPageState() const { return 1; }
    // The bounds of the focused button relative to the origin of `canvas` (layout units); false
    // when no button of the canvas has the focus.
    virtual bool GetFocusedButtonBounds(const CRenderBlock* /*canvas*/, RECT& /*bounds*/) const { return false; }
    // The reading position the view is at, or null.
    virtual const SRenderLocation* GetCurrentLocation() const { return nullptr; }
    // The controller runs the pane pair of a pop-up window; its pop-up blocks stay inside the
    // contents panel instead of the whole screen.
    virtual bool IsPopupWindowController() const { return false; }
};
