// A headless reader view for the pane tests: a plain top-level window as the panes' parent, a
// settable zoom and anti-aliasing setting, and a record of what the panes asked of it.
#pragma once

#include "bookfile/SVMStatus.h"
#include "page/EBookViewServices.h"
#include "platform/window/Window.h"
#include "platform/window/Wnd.h"

#include <vector>

// Answers a pane's questions from public fields that a test may set beforehand, and turns its
// requests into counters and lists that the test reads afterwards. A few fields work both ways:
// opening and closing popups, setting a jump target or moving the furthest read page changes what
// later calls return. The panes are children of the member window, so a test declares the view
// before its pane, and the pane is then destroyed first.
class FakeEBookView : public IEBookViewServices {
public:
    explicit FakeEBookView(int zoom = 10000) : displayScale(zoom)
    {
        // The static local runs the registration once per process, however many views the tests
        // build; a window class name can be registered only once.
        static const bool registered = [] {
            WNDCLASSW wc;
            wc.lpfnWndProc = ::DefWindowProc;
            wc.hbrBackground = SysColorBrush(COLOR_WINDOW);
            wc.lpszClassName = u"FakeEBookViewClass";
            return RegisterClass(&wc) != 0;
        }();
        (void)registered;
        window.CreateEx(0, u"FakeEBookViewClass", u"view", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
    }

    int GetDisplayScale() const override { return displayScale; }
    int ShowWaitSign(SHORT) override { return 0; }
    BOOL ScreenHasBookmark(const SRenderLocation*) override { return FALSE; }

    CWnd* GetViewWindow() override { return &window; }
    void ApplyPanelMask(DWORD mask) override { appliedMasks.push_back(mask); }
    BOOL IsAntialiasingOn() override { return antialiasing; }
    BOOL DispatchCommand(const MSG* msg) override
    {
        dispatched.push_back(*msg);
        return TRUE;
    }
    BOOL CancelWaitSign(BOOL hideOnly) override
    {
        // Counts only the calls that merely hide the sign; a full cancel leaves no trace here and
        // gets the same answer.
        hideOnlyCancels += hideOnly ? 1 : 0;
        return waitCanBeDropped;
    }
    BOOL IsSearchOpen() override { return searchOpen; }
    BOOL IsQuotationMode() override { return quotationMode; }
    void ShowZoomLevel() override { ++zoomLevelShown; }
    BOOL IsPageProgressionRight() override { return progressionRight; }
    CScreenViewManager* GetActiveController() override { return activeController; }
    BOOL IsPageModeActive() override { return pageMode; }
    DWORD GetFurthestReadPage() override { return furthestRead; }
    void SetFurthestReadPage(DWORD pageId) override { furthestRead = pageId; }
    void SyncMainController(CScreenViewManager*) override { ++syncs; }
    void UpdateSlider() override { ++sliderUpdates; }
    BOOL ClosePopupPanes() override
    {
        // Closing with nothing open returns FALSE and is not counted, so popupPanesClosed tells
        // real closings from idle requests.
        if (!popupPanesOpen)
            return FALSE;
        popupPanesOpen = FALSE;
        ++popupPanesClosed;
        return TRUE;
    }
    BOOL OpenPopupPanes(CWnd* host, const RECT* rect, const _SVMStatus* status) override
    {
        popupPanesOpen = TRUE;
        // The rectangle and status are copied, as the caller's may be gone when the test looks;
        // both pointers must be non-null.
        openedPopups.push_back({host, *rect, *status});
        return TRUE;
    }
    void ForgetPreviousMode() override { ++previousModeForgotten; }
    void UpdatePanelMask() override { ++panelMaskUpdates; }
    BOOL SetJumpTarget(tag_MgrContentsTbl*, CBookShelf*) override
    {
        // Only the first target is taken: the second call gets FALSE until the test clears the
        // flag.
        if (jumpTargetSet)
            return FALSE;
        jumpTargetSet = TRUE;
        return TRUE;
    }

    CWnd window;
    // 10000 stands for unscaled: a pane's font of 16 becomes 24 at 15000.
    int displayScale;
    BOOL antialiasing = FALSE;
    BOOL waitCanBeDropped = TRUE;
    BOOL searchOpen = FALSE;
    BOOL quotationMode = FALSE;
    BOOL progressionRight = FALSE;
    int zoomLevelShown = 0;
    int hideOnlyCancels = 0;
    CScreenViewManager* activeController = nullptr;
    BOOL pageMode = TRUE;
    DWORD furthestRead = 0;
    int syncs = 0;
    int sliderUpdates = 0;
    BOOL popupPanesOpen = FALSE;
    std::vector<DWORD> appliedMasks;
    struct OpenedPopup {
        CWnd* host;
        RECT rect;
        _SVMStatus status;
    };
    std::vector<OpenedPopup> openedPopups;
    int popupPanesClosed = 0;
    int previousModeForgotten = 0;
    int panelMaskUpdates = 0;
    BOOL jumpTargetSet = FALSE;
    std::vector<MSG> dispatched;
};
