// CEBookView: the reader frame's only view. On a grey desk it stands one or two 600 x 800 page
// areas scaled by a zoom that follows the window, with the control panel below them; into the
// page areas the pane manager switches the panes. It owns the drawing manager and the page
// controllers, opens the book, switches between the two-page and the partial-zoom view, enters
// and leaves full screen, and serves what the panes, the controllers and the control panel ask of
// the view.
//
// The implementation is spread over files by concern:
//   EBookView.cpp          construction, opening, layout, drawing, zoom mode, full screen, settings
//   EBookViewCommands.cpp  the command dispatcher, keys and clicks, the services of the panes,
//                          the controllers and the control panel, the pane manager's host
//   EBookViewPanes.cpp     the cover, information and contents panes
//   EBookViewMemos.cpp     the memo list pane, memo registration and the search dialog
//   EBookViewScrap.cpp     the scrap button, the text-range (quotation) mode, page pictures kept
//                          in the scrapbook, the search's hold on the panel and the button
#pragma once

#include "bookfile/SVMStatus.h"
#include "platform/window/Desktop.h"
#include "platform/window/DocView.h"
#include "platform/window/GdiObject.h"
#include "reader/FindInputDlg.h"
#include "reader/MemoListHost.h"
#include "reader/PanelButtonMask.h"
#include "reader/ReaderCommands.h"
#include "reader/ReaderLayout.h"
#include "reader/ScrapButton.h"
#include "reader/ViewChangeManager.h"
#include "reader/ViewCtrlOwner.h"

class CBookInfoView;
class CContentsView;
class CEBookDoc;
class CFirstView;
class CKVFBmpMemManager;
class CKVFReader;
class CListMarkView;
class CListTableView;
class CPanePair;
class CScreenViewManager;
class CUserStatusView;
class CViewCtrlDlg;

// Window ids of the view's panes.
inline constexpr UINT IDC_MAIN_PAGE_PANE = 336;

class CEBookView : public CView,
                   public IMemoListHost,
                   public IViewCtrlOwner,
                   public ISearchOwner,
                   public IScrapButtonOwner,
                   private IReaderCommandActions,
                   private IViewChangeHost {
    DECLARE_DYNCREATE(CEBookView)

public:
    CEBookView();
    ~CEBookView() override;

    CEBookDoc* GetDocument() const;
    CKVFReader* GetReader() const override;

    // --- opening, layout and drawing (EBookView.cpp) ------------------------------------------
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    // Reads the current display mode; TRUE when it is at least 1024 x 600.
    BOOL IsScreenLargeEnough();
    BOOL IsLeftToRight() const;
    int ComputeZoom(const RECT& client) const;
    void ComputePageRects(const RECT& client, POINT* panelOrigin);
    void RecalcLayout();
    // On: the frame loses its caption and borders and covers its screen; again while on, it is
    // only placed again. Off: the framed window comes back as it was. FALSE, with nothing
    // changed, when the display change fails.
    BOOL SetFullScreen(BOOL on);
    void ToggleZoomMode() override;
    void MoveMainPanes();
    void RefreshAllControllers() override;
    BOOL LoadReaderSettings();
    void SaveReaderSettings() override;
    // The document opens another book in this window: the open book's last position and memos
    // are saved into the memo file they came from, and everything that reads its reader goes,
    // so that the next initial update lays the new book out afresh.
    void ReleaseBookForNextOpening();

    // --- commands and services (EBookViewCommands.cpp) ----------------------------------------
    BOOL DispatchCommand(const MSG* msg) override;
    BOOL DispatchCommand(MSG* msg) override { return DispatchCommand(static_cast<const MSG*>(msg)); }
    BOOL GoToPosition(DWORD value, DWORD maximum, BOOL fromSlider) override;
    CWnd* GetViewWindow() override { return this; }
    BOOL ResetCommandFilter(LONG idleCount);

    int GetDisplayScale() const override { return m_nZoom; }
    int ShowWaitSign(SHORT time) override;
    BOOL CancelWaitSign(BOOL hideOnly) override;
    BOOL ScreenHasBookmark(const SRenderLocation* range) override;
    void ApplyPanelMask(DWORD mask) override;
    void UpdatePanelMask() override;
    DWORD GetPanelMask() const override;
    BOOL IsAntialiasingOn() override;
    BOOL IsSearchOpen() override;
    BOOL IsQuotationMode() override;
    BOOL SeedSearchText() override;
    void ShowZoomLevel() override;
    BOOL IsPageProgressionRight() override { return m_bLeftToRight; }
    CScreenViewManager* GetActiveController() override { return *m_ppActiveController; }
    BOOL IsPageModeActive() override;
    DWORD GetFurthestReadPage() override { return m_furthestRead; }
    void SetFurthestReadPage(DWORD pageId) override { m_furthestRead = pageId; }
    void SyncMainController(CScreenViewManager* changed) override;
    void UpdateSlider() override;
    void SetSlider(DWORD position, DWORD last) override;
    BOOL OpenPopupPanes(CWnd* host, const RECT* rect, const _SVMStatus* status) override;
    BOOL ClosePopupPanes() override;
    void ForgetPreviousMode() override;
    BOOL SetJumpTarget(tag_MgrContentsTbl* record, CBookShelf* shelf) override;
    BOOL HasSeveralPages() override;
    BOOL HasMemos() override;
    BOOL HasLastPosition() override;
    void SaveLastPosition() override;
    void ShowPages() override;

    // --- the cover, information and contents panes' side (EBookViewPanes.cpp) ---------------
    void OpenAtLastPosition() override;
    // A contents entry's target: the pages at the object, or the reader's pending exception
    // (else string 6302) when it is not found.
    void JumpToObject(DWORD pageId, DWORD objectId) override;
    BOOL RenderPageThumbnail(gfx::Bitmap* target, int width, int height) override;

    // --- the memo list and the search (EBookViewMemos.cpp) -----------------------------------
    void GetAnnotationPath(CString* out) override;
    BOOL WasBookReadBefore() override;
    std::u16string GetBookTitle() override;
    void AddToBookmarkHistory(const CKVFBookmark* bookmark) override;
    BOOL GetBookmarkPage(CKVFBookmark* bookmark, WORD* page, WORD* last) override;
    // The pages at the memo's place, or why it cannot be shown (6312).
    void OpenAtBookmark(CKVFBookmark* bookmark) override;
    // ID_ADD_MEMO: a memo of the first screen shown, its text proposed from the screen.
    void RegisterBookmark() override;
    // ID_FIND_TEXT: the search dialog for the active controller; the panel locked meanwhile.
    void OpenSearch() override;
    // UM_SEARCH_END: the dialog goes, Back returns to where the search began.
    void OnSearchEnd();
    void SetSearchLock(BOOL release) override;
    CListMarkView* GetListMarkView() const { return m_pListMarkView; }
    CPanePair* GetPopupPair() const { return m_pPopupPair; }
    CUserStatusView* GetZoomLevelView() const { return m_pZoomLevelView; }
    CUserStatusView* GetWaitSignView() const { return m_pWaitSignView; }
    const CStaleCommandFilter& GetCommandFilter() { return m_dispatcher.Filter(); }
    CFindInputDlg* GetSearchDialog() const { return m_pFindDlg; }

    // --- scrapping (EBookViewScrap.cpp) -----------------------------------------------------------
    BOOL CanScrap() override;
    // On: the reading controller selects text and the panel offers only the page buttons and
    // Close. Off: a complete selection is kept in the scrapbook, and reading goes on.
    void SetQuotationMode(BOOL on) override;
    // Keeps a 600 x 800 picture of the right or left page shown.
    void ScrapPagePicture(BOOL right) override;
    // ID_SCRAP: a press and release posted to the scrap button at its centre.
    void ClickScrapButton() override;
    // SetSearchLock (above): FALSE while the search dialog is open holds the panel's buttons and
    // the scrap button off; TRUE gives back what the hold took.
    CScrapButton* GetScrapButton() const { return m_pScrapButton; }

    // What tests and the panes read.
    CViewChangeManager& GetPaneManager() { return m_paneManager; }
    CViewCtrlDlg* GetControlPanel() const { return m_pCtrlDlg; }
    CKVFBmpMemManager* GetDrawingManager() const { return m_pBmpManager; }
    CScreenViewManager* GetMainController() const { return m_pMainController; }
    CContentsView* GetRightPagePane() const { return m_pRightPane; }
    CContentsView* GetLeftPagePane() const { return m_pLeftPane; }
    CFirstView* GetFirstView() const { return m_pFirstView; }
    CBookInfoView* GetBookInfoView() const { return m_pBookInfoView; }
    CListTableView* GetListTableView() const { return m_pListTableView; }
    CPanePair* GetZoomPairA() const { return m_pZoomPairA; }
    CPanePair* GetZoomPairB() const { return m_pZoomPairB; }
    const RECT& GetRightPageRect() const { return m_rectPages[0]; }
    const RECT& GetLeftPageRect() const { return m_rectPages[1]; }
    const SEdgeStackRects& GetEdgeStacks() const { return m_edgeStacks; }
    BOOL IsZoomMode() const override { return m_bZoomMode; }
    BOOL IsFullScreen() const { return m_bFullScreen; }
    BOOL IsLayoutReady() const { return m_bLayoutReady; }
    BOOL IsWaitSignShown() const { return m_bWaitSign; }
    BOOL IsSimilarResize() const { return m_bSimilarResize; }

protected:
    // A new pane pair; a test makes one whose panes cannot be made.
    virtual CPanePair* NewPanePair();

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnContextMenu(CWnd* wnd, CPoint point) override;

private:
    // A thrown exception's text is shown and the reader frame closed.
    void ReportAndClose(CException* e);
    void PostCloseToFrame() override;
    void CreatePanes();
    // The cover, information and contents panes, made once, the cover and information drawn.
    void CreateBookPanes();
    void DestroyBookPanes();
    // ID_SHOW_TOC: the contents pane when the book has a table of contents.
    void ShowTableOfContents() override;
    // ID_SHOW_MEMOS: the memo list when it holds memos.
    void ShowMemoList() override;
    void DestroySearchDialog();
    void ReleaseBook();
    // The controller the partial-zoom view reads with, else the main one.
    CScreenViewManager* ReadingController() const;
    // Makes and sets up a zoom pair; null (and nothing left behind) when it cannot be set up.
    CPanePair* MakeZoomPair(int slot, int side, const RECT& rect, BOOL interactive, const _SVMStatus& status);
    void EnterZoomMode(_SVMStatus status);
    void LeaveZoomMode(_SVMStatus status);
    void DeletePair(CPanePair*& pair);
    // The page context menu at a screen point, its items adjusted to the panel and the view.
    void ShowContextMenu(POINT screen);
    // The memo file could not be saved: said in a box that outlives the reader.
    void ReportMemoFileNotSaved();

    // IReaderCommandActions
    BOOL ArePagesShown() override { return m_paneManager.ArePagesShown(); }
    void TouchLastRead() override;
    void FlipCompactPanel() override;
    void CloseList() override { m_paneManager.CloseList(); }
    void GoBack() override { m_paneManager.GoBack(); }
    void FlipWaitSign() override;
    void FlipFullScreen() override { SetFullScreen(!m_bFullScreen); }
    void FlipAntialiasing() override;
    void FlipSimilarResize() override;
    void PostToActivePane(const MSG& msg) override { m_paneManager.PostToActivePane(&msg); }
    // The first time pages are shown for the book, the stored partial-zoom setting is applied.
    void ApplyZoomSettingOnce();
    // TRUE when the reader had an exception pending, which was shown and deleted.
    BOOL ShowPendingReaderException();
    // The scrap button made on first use and placed beside the pages.
    void PlaceScrapButton();
    // The controller and page panes a text-range scrap reads from.
    CScreenViewManager* QuotationController(CContentsView** first, CContentsView** second) const;

    // IViewChangeHost
    void HidePane(CWnd* pane) override;
    void PlacePane(CWnd* pane, const RECT& rect) override;
    void MovePane(CWnd* pane, const RECT& rect) override;
    void RaisePane(CWnd* pane) override;
    void PostToPane(CWnd* pane, UINT message, WPARAM wParam, LPARAM lParam) override;
    DWORD GetPaneMask(CWnd* pane) override;
    void ResetActiveControllerToStart() override;
    BOOL HasActiveController() override { return GetActiveController() != nullptr; }
    BOOL IsActiveControllerPopup() override;
    BOOL DismissActiveTransient() override;
    void EnableScrapButton(BOOL pagesShown) override;
    DWORD GetPanelButtonMask() override { return GetPanelMask(); }
    void SetPanelButtonMask(DWORD mask) override { ApplyPanelMask(mask); }

    CScreenViewManager** m_ppActiveController;
    CPanePair* m_pZoomPairA = nullptr;
    CPanePair* m_pZoomPairB = nullptr;
    CPanePair* m_pPopupPair = nullptr;
    BOOL m_bZoomMode = FALSE;
    RECT m_rectPages[2] = {}; // slot 0 right, slot 1 left
    RECT m_rectCtrlDlg = {};
    CViewChangeManager m_paneManager;
    // The cover, information, table-of-contents and memo list panes, when they are made.
    CFirstView* m_pFirstView = nullptr;
    CBookInfoView* m_pBookInfoView = nullptr;
    CListTableView* m_pListTableView = nullptr;
    CListMarkView* m_pListMarkView = nullptr;
    CViewCtrlDlg* m_pCtrlDlg = nullptr;
    CFindInputDlg* m_pFindDlg = nullptr;
    CContentsView* m_pRightPane = nullptr;
    CContentsView* m_pLeftPane = nullptr;
    CUserStatusView* m_pZoomLevelView = nullptr;
    CUserStatusView* m_pWaitSignView = nullptr;
    RECT m_rectZoomLevel = {};
    RECT m_rectWaitSign = {};
    RECT m_rectScrapButton = {};
    CScrapButton* m_pScrapButton = nullptr;
    BOOL m_bSearchLocked = FALSE;
    CBitmap m_zoomLevelBitmaps[10];
    CBitmap m_waitSignBitmaps[2];
    BOOL m_bPageEdges = FALSE;
    SEdgeStackRects m_edgeStacks = {};
    CBitmap m_gutterBitmap;
    CScreenViewManager* m_pMainController = nullptr;
    CKVFBmpMemManager* m_pBmpManager = nullptr;
    DEVMODE m_displayMode = {};
    DWORD m_savedStyle = 0;
    DWORD m_savedExStyle = 0;
    WINDOWPLACEMENT m_savedPlacement = {};
    // The framed window's style, extended style and placement are saved (full screen is shown).
    BOOL m_bWindowedSaved = FALSE;
    BOOL m_bFullScreen = TRUE;
    BOOL m_bWaitSign = TRUE;
    BOOL m_bSimilarResize = TRUE;
    int m_nZoom = 10000;
    BOOL m_bLeftToRight = FALSE;
    BOOL m_bLayoutReady = FALSE;
    BOOL m_bScrapHeldBySearch = FALSE;
    BOOL m_bZoomSettingApplied = FALSE;
    CReaderCommandDispatcher m_dispatcher;
    DWORD m_furthestRead = 0;
};
