// CHeadlessView: the reader view's services without windows, for tools and tests that lay out and
// draw books off screen. Pages count as shown, nothing waits on a person (wait signs end at once),
// there are no pop-up panes and no other book, and the furthest page read is kept as a real view keeps it.
#pragma once

#include "page/EBookViewServices.h"

class CHeadlessView : public IEBookViewServices {
public:
    int GetDisplayScale() const override { return 10000; }
    int ShowWaitSign(SHORT) override { return 0; }
    BOOL ScreenHasBookmark(const SRenderLocation*) override { return FALSE; }

    CWnd* GetViewWindow() override { return nullptr; }
    void ApplyPanelMask(DWORD) override {}
    BOOL IsAntialiasingOn() override { return TRUE; }
    BOOL DispatchCommand(const MSG*) override { return FALSE; }
    BOOL CancelWaitSign(BOOL) override { return TRUE; }
    BOOL IsSearchOpen() override { return FALSE; }
    BOOL IsQuotationMode() override { return FALSE; }
    void ShowZoomLevel() override {}
    BOOL IsPageProgressionRight() override { return m_leftToRight; }
    CScreenViewManager* GetActiveController() override { return m_controller; }
    BOOL IsPageModeActive() override { return TRUE; }
    DWORD GetFurthestReadPage() override { return m_furthestRead; }
    void SetFurthestReadPage(DWORD pageId) override { m_furthestRead = pageId; }
    void SyncMainController(CScreenViewManager*) override {}
    void UpdateSlider() override {}
    BOOL ClosePopupPanes() override { return FALSE; }
    BOOL OpenPopupPanes(CWnd*, const RECT*, const _SVMStatus*) override { return FALSE; }
    void ForgetPreviousMode() override {}
    void UpdatePanelMask() override {}
    BOOL SetJumpTarget(tag_MgrContentsTbl*, CBookShelf*) override { return FALSE; }

    // Set from the book header's layout flags (1: pages advance to the right).
    BOOL m_leftToRight = FALSE;
    DWORD m_furthestRead = 0;
    CScreenViewManager* m_controller = nullptr;
};
