// The bookshelf view: it fills the frame's client area and draws the window's skin itself (the
// caption band with the logo, its own minimise, maximise, restore and close buttons, the four
// menu-title buttons, the store button, the shelf icons and the separator bars), holds the main
// panel and the sub panel, owns the shelf manager and switches between the four layout modes:
// 0 the main panel alone; 1 the sub panel shows a book's information page; 2 it lists the user
// categories of the main panel's shelf; 3 it lists the books of another shelf. Leaving mode 0
// doubles the frame's width, returning halves it.
//
// The view also receives the device link's notices: an arrival or removal starts a device worker
// that attaches or detaches the device shelves; a device-state notice waits in a queue and is
// shown as its dialog at an idle moment, one at a time. The view is not destroyed while a device
// worker runs.
//
// The window-free parts (the hit test of the skinned border, the children's rectangles per mode,
// the frame's width per mode, the notice queue) are plain functions, so that they can be checked
// without windows.
#pragma once

#include "shelfui/BookListOperations.h"
#include "shelfui/BookShelfIcon.h"
#include "shelfui/DeviceNotices.h"
#include "shelfui/MainPanel.h"
#include "shelfui/SubPanel.h"
#include "shelfui/WndHolder.h"

#include "ui/BitmapButtonEx.h"

#include "platform/window/DocView.h"

#include <memory>

class CBookShelf;
class CBookShelfManager;
class CPointedTarget;
struct tag_MgrContentsTbl;

enum LayoutMode : int {
    LAYOUT_MAIN_ONLY = 0,
    LAYOUT_BOOK_INFORMATION = 1,
    LAYOUT_CATEGORIES = 2,
    LAYOUT_SHELF_BOOKS = 3,
};

// Child ids and commands of the view.
inline constexpr UINT IDC_MAIN_PANEL = 112;
inline constexpr UINT IDC_SUB_PANEL = 1021;
inline constexpr UINT ID_STORE_TOP = 102;
inline constexpr UINT ID_FRAME_MINIMIZE = 103;
inline constexpr UINT ID_FRAME_CLOSE = 104;
inline constexpr UINT ID_FRAME_MAXIMIZE = 105;
inline constexpr UINT ID_FRAME_RESTORE = 106;
inline constexpr UINT ID_MENU_FILE = 107;
inline constexpr UINT ID_MENU_TOOLS = 108;
inline constexpr UINT ID_MENU_REGISTRATION = 109;
inline constexpr UINT ID_MENU_HELP = 110;
inline constexpr UINT ID_DEVICE_CONNECT = 3040;
inline constexpr UINT ID_NEXT_CONTROL = 4031;
inline constexpr UINT ID_PREV_CONTROL = 4019;
inline constexpr UINT IDR_SHELF_MAINFRAME = 128;
// The height of the caption band, where the mouse hands the keyboard focus to the child under it.
inline constexpr int kCaptionBandHeight = 53;

// The system metrics the skinned border's hit test reads.
struct SSkinFrameMetrics {
    int cxFrame, cyFrame; // SM_CXFRAME, SM_CYFRAME
    int cxSmSize, cySmSize; // SM_CXSMSIZE, SM_CYSMSIZE
    int cxSize; // SM_CXSIZE
    int cyCaption; // SM_CYCAPTION
    static SSkinFrameMetrics FromSystem();
};

// The hit code of a client point of the view: the sizing borders and corners while not
// maximised, then the caption band (system menu at its left end) and the client area.
int HitTestSkinFrame(POINT point, const RECT& client, const SSkinFrameMetrics& metrics, BOOL maximised);

// Where LayoutChildren puts the panels and the shelf icons (rectangles as left, top, right,
// bottom); the sub panel's rectangle is empty in mode 0, where it is not moved.
struct SShelfViewLayout {
    RECT mainPanel;
    RECT subPanel;
    POINT diskAndCardIcons; // the shared place of the PC disk and PC card icons
    POINT smartIcon;
};
SShelfViewLayout ComputeShelfViewLayout(int mode, const RECT& client, BOOL cardShelfPresent);

// The frame's rectangle after a layout change: widened on leaving mode 0 (twice as wide, no wider
// than the desktop, moved left to end at the desktop's right edge), halved on returning to 0
// (a negative left becomes 0); unchanged while maximised and between the modes 1-3.
RECT FrameRectForLayoutChange(const RECT& frame, int oldMode, int newMode, int desktopWidth, BOOL maximised);

class CEBManagementView : public CView, public CShelfOperationHost {
    DECLARE_DYNCREATE(CEBManagementView)

public:
    CEBManagementView();
    ~CEBManagementView() override;

    // Makes the shelf manager and every child window; FALSE when one cannot be made.
    virtual BOOL BuildWindowContents();

    CBookShelfManager* GetShelfManager() const { return m_manager.get(); }
    CBookShelf* GetShelf(int shelfIndex) const;
    int GetLayoutMode() const { return m_layoutMode; }
    void SetLayoutMode(int mode);
    void LayoutChildren();

    // The sub panel's entry points.
    void ShowBookInformation(const tag_MgrContentsTbl* record, int shelfIndex);
    void ShowSecondList(int shelfIndex);
    void ShowShelfList();
    void CloseSubPanel();
    void UpdateBookInformation(const tag_MgrContentsTbl* record, int shelfIndex);
    void UpdateSecondListShelf(int shelfIndex);
    void MovePointerInOtherPanel(BOOL down, CEBManagementPanel* caller);
    // The drop target under a screen point, or null.
    CPointedTarget* GetTargetAt(int x, int y);
    void RouteDragOver(int x, int y, CEBManagementPanel* caller);
    void RefreshMainList();
    // The lists that show the shelf rebuild their rows in place: its books changed outside them
    // (the scrapbook's record made while a book was read).
    void RebuildListsOf(CBookShelf* shelf);
    virtual void RefreshKeepingCaretBook();

    // CShelfOperationHost, for the lists of both panels. The category lists are those the sub
    // panel shows of the main panel's shelf; the main panel's own categories and the long
    // operations of either list refresh them through here.
    CWnd* GetViewWindow() override { return this; }
    void RefreshCategoryLists() override;

    CMainPanel& GetMainPanel() { return m_mainPanel; }
    CSubPanel& GetSubPanel() { return m_subPanel; }
    CBookShelfIcon& GetShelfIcon(int which) { return m_icons[which]; }
    CBitmapButtonEx* GetCaptionButton(UINT id);
    CWndHolder* GetCurrentRing() const { return m_currentRing; }
    // Pops sub-menu n (0-3) of menu 128 up under its menu-title button, the frame as its owner.
    void ShowFrameMenu(int n);
    // The screen point where sub-menu n pops up.
    POINT FrameMenuPoint(int n) const;

    void OnDraw(CDC* dc) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    LRESULT OnNcHitTest(CPoint point) override;
    void OnNcLButtonDown(UINT hitTest, CPoint point) override;
    void OnNcRButtonUp(UINT hitTest, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnNextControl();
    void OnPrevControl();

    // The device link's notices (UM_DEVICE_NOTICE): 0 starts a device worker over value (0 an
    // arrival, any other a removal); 1, 2 and 4 wait for ShowDeviceStateDialog.
    LRESULT OnDeviceNotice(WPARAM type, LPARAM value);
    // At an idle moment, the dialog of the oldest waiting notice while the view is visible and
    // enabled and nothing (dialog, message box or menu) is open over the frame; its Reconnect
    // posts ID_DEVICE_CONNECT.
    void ShowDeviceStateDialog();
    const CDeviceNoticeQueue& GetDeviceNotices() const { return m_deviceNotices; }
    // The device workers' event: FALSE as a worker starts, TRUE as it ends.
    static void SetDeviceWorkerEvent(BOOL set);
    // Starts a worker that hands value to the manager's OnDeviceChange; FALSE when no thread could
    // be started.
    static BOOL StartDeviceWorker(CBookShelfManager* manager, int value);
    static UINT DeviceShelfThreadProc(LPVOID parameter);
    // Waits until no device worker runs, answering the workers' sent messages meanwhile.
    static void WaitForDeviceWorkers();
    // Waits until all the events are signalled, in slices of kWorkerWaitSliceMs; sent messages
    // (a worker's UM_SHELF_CHANGED) are answered meanwhile, posted ones stay in the queue.
    static void WaitServingSentMessages(const HANDLE* events, DWORD count);
    static constexpr DWORD kWorkerWaitSliceMs = 500;

    // Waits for the device workers, closes their event, then the view's own destruction.
    void OnDestroy() override;

protected:
    // The manager of the data root and card drive; the polling subclass gives its own arguments.
    BOOL MakeChildWindows();
    std::unique_ptr<CBookShelfManager> m_manager;

private:
    DECLARE_MESSAGE_MAP()

    LRESULT OnShelfChanged();
    void OnFrameMinimize();
    void OnFrameClose();
    void OnFrameMaximize();
    void OnFrameRestore();
    void OnUpdateFrameMaximize(CCmdUI* ui);
    void OnUpdateFrameRestore(CCmdUI* ui);
    void OnMenuFile() { ShowFrameMenu(0); }
    void OnMenuTools() { ShowFrameMenu(1); }
    void OnMenuRegistration() { ShowFrameMenu(2); }
    void OnMenuHelp() { ShowFrameMenu(3); }
    void OnDeviceConnect();
    void OnUpdateDeviceConnect(CCmdUI* ui);
    void MoveFocusInRing(BOOL forward);
    void AfterLayoutChange();
    void PostToFrame(UINT message, WPARAM wParam, LPARAM lParam);
    void DrawSkin(gfx::Bitmap& target, const RECT& client);

    CBitmapButtonEx m_buttons[9];
    CBookShelfIcon m_icons[3];
    CMainPanel m_mainPanel;
    CSubPanel m_subPanel;
    CWndHolder* m_currentRing = nullptr;
    int m_layoutMode = LAYOUT_MAIN_ONLY;
    CBitmap m_titleLogo;
    CBitmap m_categoriesTitle;
    CBitmap m_informationTitle;
    CBitmap m_shelfBooksTitle;
    CDeviceNoticeQueue m_deviceNotices;
    BOOL m_holdsDeviceWorkerEvent = FALSE;
};
