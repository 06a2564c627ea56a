// CContentsView: the window of one page pane. It paints the picture the drawing manager hands
// it (at the active controller's page offsets, framed for the first pane of a pop-up window's
// pair), passes mouse input and page commands to the view's active controller, turns pages on
// clicks near its outer edge and shows the prompts of the text-range selection in its tooltip.
#pragma once

#include "page/KVFView.h"
#include "page/PageCommands.h"
#include "platform/window/ToolTipCtrl.h"
#include "render/BookViewLink.h"

class CScreenViewManager;

class CContentsView : public CKVFView, public IKVFView {
public:
    static constexpr DWORD kPagePanelMask = 0x7FFF;
    static constexpr int kRightSide = 0;
    static constexpr int kLeftSide = 1;
    // The width of the page-edge strips at 100 % zoom, in pixels.
    static constexpr int kEdgeStripPixels = 50;

    CContentsView();
    ~CContentsView() override;

    BOOL Create(DWORD style, const RECT& rect, int side, IEBookViewServices* view, UINT id);
    // On: the tooltip shows the start prompt; off: it shows nothing. Returns enable.
    BOOL EnableSelectionTips(BOOL enable);
    // 0 the start prompt, 1 the end prompt.
    void SetSelectionTip(int which);
    void SetFramed(BOOL framed) { m_bFramed = framed; }
    BOOL IsFramed() const { return m_bFramed; }
    int GetSide() const { return m_nSide; }
    gfx::Bitmap* GetPicture() const { return m_pBitmap; }
    CToolTipCtrl& GetSelectionToolTip() { return m_toolTip; }

    // IKVFView: the drawing manager's view of the pane.
    void SetPicture(gfx::Bitmap* bitmap) override { m_pBitmap = bitmap; }
    void InvalidateErase() override;
    HWND GetSafeHwnd() const override { return m_hWnd; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Hands one of the pane's mouse messages to the active controller; TRUE when it used the input.
    BOOL ControllerMouse(UINT message, UINT keys, CPoint point);
    // The page-edge command of a click at the point (0: the click is not on this pane's strip).
    UINT EdgeCommand(CPoint point) const;
    // Runs a page command on the controller; TRUE when it used the command up.
    BOOL RunPageCommand(CScreenViewManager* controller, UINT command);

    gfx::Bitmap* m_pBitmap = nullptr;
    int m_nSide = kRightSide;
    CToolTipCtrl m_toolTip;
    DWORD m_reservedPane = 0;
    BOOL m_bButtonDown = FALSE;
    BOOL m_bFramed = FALSE;
};
