// CScreenViewManager: the controller of one pair of page panes. It owns the screens of the page
// or pages on show, builds them through its paginator, draws the current pair into two pane
// bitmaps through the drawing manager and keeps the view status: where the reader is, the zoom
// percentages and the spread state.
//
// Screens come in pairs: the pair that starts at the current position of the screen list is on
// show, its first screen (pair position 0) in one pane and its second in the other. In
// split-page mode the pair is shown one screen at a time in the first pane.
//
// The implementation is spread over files by concern:
//   ScreenViewManager.cpp   set-up, opening a book, laying out at a location, status
//   ScreenViewGeometry.cpp  page geometry, pop-up panes, zoom, page pictures
//   ScreenViewDrawing.cpp   drawing the pair, pages already read
//   ScreenViewPages.cpp     page turns, loading neighbour pages, trimming
//   ScreenViewHistory.cpp   the back history, Back and dismissing what is transient
//   ScreenViewButtons.cpp   button focus, command lists, links, pop-ups and deferred actions
//   ScreenViewInput.cpp     mouse and keys by mode, text ranges, screen text, search hits
#pragma once

#include "bookfile/KVFLocation.h"
#include "bookfile/KVFPositionResolver.h"
#include "bookfile/SVMStatus.h"
#include "page/RenderPaginator.h"
#include "platform/Collections.h"
#include "platform/Types.h"
#include "platform/graphics/Forward.h"
#include "render/Ratio.h"
#include "render/RenderController.h"

#include <memory>

class CContentsView;
class CKVFBmpMemManager;
class CKVFBookAtr;
class CKVFObject;
class CKVFWindow;
class CKVFPageTree;
class CKVFReader;
class CRenderButtonInfo;
class CRenderItem;
class CRenderParts;
class CRenderScreen;
class CWnd;
class IEBookViewServices;
struct KVFTwoTextsRecord;
struct tagKVFFindPos;

// Posted to the view: it runs the controller's deferred action (wParam the action, lParam the key
// of a record that RunDeferredAction takes and frees).
inline constexpr UINT UM_DEFERRED_ACTION = 0x8007;
// The view's command that closes the book (another book is opened after it).
inline constexpr UINT SVM_COMMAND_CLOSE_BOOK = 2021;

// The state of a pair of screens: 1 both exist, -1 only the first, 0 none.
enum : int {
    SVM_PAIR_NONE = 0,
    SVM_PAIR_COMPLETE = 1,
    SVM_PAIR_FIRST_ONLY = -1,
};

// Pending kinds: what the pair waits for.
enum : DWORD {
    SVM_PENDING_NONE = 0,
    SVM_PENDING_TIMED = 1, // a timed wait or a sound that blocks the page
    SVM_PENDING_SHOW_ORDER = 2, // a show-order step
    SVM_PENDING_BUTTON = 3, // a button action waiting for the end of a sound
};

// Draw flags the controller adds to those of the render items.
enum : DWORD {
    SVM_DRAW_CONTINUE_SHOW_ORDER = 0x1,
    SVM_DRAW_AFTER_WAIT = 0x2,
    SVM_DRAW_USER_ENDED = 0x8,
    SVM_DRAW_AFTER_POPUP = 0x10,
    SVM_DRAW_FIRST_PASS = 0x200,
    SVM_DRAW_PAGE_PICTURE = 0x100,
    SVM_DRAW_BACKWARD = 0x800,
    SVM_DRAW_HALF_CHANGED = 0x2000,
    SVM_DRAW_NEW_PAIR = 0x4000,
};

// Key flags of the focused button.
enum : DWORD {
    SVM_KEY_RELEASED_DURING_WAIT = 0x2,
};

// Equality of two locations (all ten words) and of two view statuses, field by field.
bool SameLocation(const SRenderLocation& a, const SRenderLocation& b);
bool SameStatus(const _SVMStatus& a, const _SVMStatus& b);

class CScreenViewManager : public IRenderController {
public:
    CScreenViewManager();
    ~CScreenViewManager() override;
    CScreenViewManager(const CScreenViewManager&) = delete;
    CScreenViewManager& operator=(const CScreenViewManager&) = delete;

    // --- set-up and teardown ------------------------------------------------------------------
    BOOL Initialize(IEBookViewServices* view, CKVFReader* reader, CKVFBmpMemManager* manager, SIZE paneSize,
                    BOOL interactive, CContentsView* firstPane, CContentsView* secondPane);
    BOOL InitializePopup(IEBookViewServices* view, CKVFReader* reader, CKVFBmpMemManager* manager,
                         const RECT& popupRect, BOOL interactive, CWnd* host, CContentsView* firstPane,
                         CContentsView* secondPane);
    void Reset();
    void SetPaneIndices(BOOL splitPage, int firstSlot, int secondSlot);
    void ShowPanes(BOOL show);
    BOOL OpenBook(const _SVMStatus* status);
    void ResetToStart();

    // --- showing locations ------------------------------------------------------------------------
    BOOL LayoutAt(CRenderScreenList& screens, POSITION& current, const SRenderLocation& location, SHORT percentage,
                  BOOL force, BOOL keepHalf);
    BOOL JumpToLocation(const SRenderLocation& location);
    BOOL SyncToLocation(const SRenderLocation& location, BOOL setTarget);
    BOOL RestoreStatus(const _SVMStatus& status, BOOL force, BOOL pushPrevious);
    BOOL GetStatus(_SVMStatus* out);
    BOOL GetCurrentLocation(SRenderLocation* out);
    BOOL GetCurrentScreenLocation(SRenderLocation* out);
    BOOL GetNextScreenLocation(SRenderLocation* out);
    BOOL IsFirstHalf() const { return m_status.secondHalf == 0; }
    void ToggleHalf() { m_status.secondHalf = m_status.secondHalf ? 0 : 1; }
    DWORD GetPageInPane(CContentsView* pane);
    CRenderScreen* ScreenInPane(const gfx::Bitmap* paneBitmap);
    static int ScreenIndex(const CRenderScreenList& screens, const CRenderScreen* screen);
    POSITION FindScreenForLocation(CRenderScreenList& screens, const SRenderLocation& key, BOOL keepHalf);
    // Lays the page still being laid out on until a screen of the list holds the location (its page
    // start: any screen of it), or to the page's end.
    void PaginateUntilHeld(CRenderScreenList& screens, const SRenderLocation& key);
    // Screens a turn lays out at a time: one pair.
    static constexpr int kScreensPerTurn = 2;
    // Screens of the page on show kept before the pair (more are given back as the page is turned).
    static constexpr int kScreensKeptBehind = 16;

    // --- shared state and queries ------------------------------------------------------------------
    void PublishRenderState();
    BOOL IsInteractive() const override;
    BOOL IsLeftToRight() const override;
    void ShowWaitSign(int time) override;
    void SetPending(int kind, CRenderControl* command) override;
    void ForgetPendingControl(CRenderControl* control) override;
    CRenderBlock* OpenPopupBlock(CRenderScreenBase* screen, CRenderBlock* owner, DWORD popupId, int x, int y) override;
    const char* GetBookPath() const override;
    int GetPageState() const override { return static_cast<int>(m_pageState); }
    bool IsPopupWindowController() const { return m_popupHost != nullptr; }
    // The percentage in force: the zoom-mode one in zoom mode, else the normal one.
    SHORT CurrentPercentage() const;
    // The first and second screen of the current pair (null when it is not complete).
    CRenderScreen* FirstScreen() const;
    CRenderScreen* SecondScreen() const;
    // Clears the four pending fields together.
    void ClearPending();
    // Closes an open pop-up block.
    void ClosePopupBlock();
    // Drops button focus, selection and pending actions; `all` also stops sounds. (The buttons,
    // links and modes of the pair extend it.)
    void CancelInteraction(BOOL all);

    // --- zoom and page geometry (ScreenViewGeometry.cpp) --------------------------------------
    void ComputePageGeometry(CKVFReader* reader, int paneWidth, int paneHeight);
    void PlacePopupPane();
    void Resize(int paneWidth, int paneHeight);
    void ZoomIn();
    void ZoomOut();
    void SetZoomModePercent(SHORT percent);
    // The caller owns both pictures.
    BOOL RenderPagePictures(int width, int height, std::shared_ptr<gfx::Bitmap>* outLeft,
                            std::shared_ptr<gfx::Bitmap>* outRight);
    gfx::Bitmap* GetCurrentPageBitmap();

    // --- drawing the pair (ScreenViewDrawing.cpp) ---------------------------------------------
    void Refresh(DWORD flags);
    void Redraw();
    DWORD PageState(DWORD pageId) const;
    void NotePageShown(DWORD pageId);
    void DrawScreens(DWORD flags);
    DWORD DrawFirst(CRenderScreen* screen, DWORD flags);
    DWORD DrawSecond(CRenderScreen* screen, DWORD flags);
    // Draws a screen into its slot: re-arms it when it was not the slot's last, draws again when
    // the screen asks, refreshes its buttons and becomes the slot's last drawn screen.
    DWORD DrawInSlot(CRenderScreen* screen, DWORD flags, CRenderScreen*& lastDrawn);
    // Clears the pane bitmap the screen draws into to white.
    void WhitenTarget(CRenderScreen* screen);

    // --- page turns (ScreenViewPages.cpp) -----------------------------------------------------
    void NextPage(BOOL noSwap);
    void PreviousPage(BOOL noSwap);
    BOOL StepForward(CRenderScreenList& screens, POSITION& current);
    BOOL StepBackward(CRenderScreenList& screens, POSITION& current);
    BOOL LoadNextPage(CRenderScreenList& screens, int state);
    BOOL LoadPreviousPage(CRenderScreenList& screens, int state);
    int NextPageIndex(CRenderScreenList& screens, DWORD* pageId);
    int PreviousPageIndex(CRenderScreenList& screens, DWORD* pageId);
    // The state of the pair that starts at `first` (null: none).
    static int PairState(const CRenderScreenList& screens, POSITION first);
    // The index of the first page from `from` in steps of `step` that loads, or -1; reports pages
    // skipped on the way in an interactive controller.
    int FindLoadablePage(int from, int step, DWORD* pageId);
    // Shows the other half of the pair in split-page mode; TRUE.
    BOOL ShowHalf(DWORD secondHalf, DWORD flags);
    // Removes a screen from the list and deletes it, forgetting it as a last drawn screen.
    void DeleteScreenAt(POSITION node);
    void TrimBefore(POSITION pairStart);
    void TrimAfter(POSITION pairStart);

    // --- history and Back (ScreenViewHistory.cpp) ---------------------------------------------
    typedef CList<_SVMStatus*, _SVMStatus*> CStatusList;
    void PushHistory(const _SVMStatus& status);
    void GoBack();
    BOOL DismissTransient();
    // Moves every entry of other, in order, to the head of this history; other is left empty.
    void TakeOverHistory(CStatusList& other);
    void ClearHistory();

    // --- modes, selection and input (ScreenViewInput.cpp) ----------------------------------------
    // Mouse input of a page pane (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP; side is the pane's);
    // TRUE when it was used, so that the pane does no page-edge turn.
    BOOL OnMouse(CContentsView* pane, int side, UINT message, UINT keys, POINT point);
    BOOL OnKeyDown(UINT key, UINT repeat, UINT flags);
    BOOL OnKeyUp(UINT key, UINT repeat, UINT flags);
    BOOL OnLButtonDown(CContentsView* pane, UINT keys, POINT point);
    BOOL OnLButtonUp(CContentsView* pane, UINT keys, POINT point);
    BOOL OnMouseMove(CContentsView* pane, UINT keys, POINT point);
    // The item at a layout point of the screen drawn into one of this pair's panes, marked as a
    // range end (highlight bit 0); null when none. `screen` receives its screen.
    CRenderParts* ItemAtPoint(CContentsView* pane, POINT layoutPoint, CRenderScreen** screen, BOOL choosingEnd);
    void ClearSelection();
    // Whichever of the two comes first in reading order over the screen list; null when neither.
    CRenderParts* OrderSelection(const CRenderParts* a, const CRenderParts* b);
    // out[0] the first item's location, out[1] the end of the last; the selection is cleared.
    BOOL TakeSelectionRange(SRenderLocation* out);
    // At most count - 1 codes and a terminating 0; the selection is cleared.
    BOOL TakeSelectionText(WCHAR* buffer, DWORD count);
    BOOL GetScreenText(WCHAR* buffer, DWORD count);
    // The same for any screen of the list (tools write each screen's text).
    BOOL CopyScreenText(CRenderScreen* screen, WCHAR* buffer, DWORD count);
    // Shows the search hit's page and highlights the matched characters.
    void SelectFoundText(const tagKVFFindPos* hit);
    // The screen of the list that holds the item; null when none does (the item may be gone).
    CRenderScreen* ScreenHolding(const CRenderItem* item);
    // Takes the selection end or the search text from the picked range.
    BOOL PickRangeEnd(CContentsView* pane, POINT point, BOOL quotation);
    // Presses (2) or activates (3) the focused button and runs that state's commands.
    BOOL EngageFocusedButton(int32_t state);
    // Drops the focus after a click beside the focused button; FALSE.
    BOOL LoseButtonFocus();
    void DropButtonFocus();

    CRenderParts* m_selectionStart = nullptr;
    CRenderParts* m_selectionEnd = nullptr;
    CRenderParts* m_hoverItem = nullptr;
    // The screen that holds the start (m_selectionScreen is its index).
    CRenderScreen* m_selectionStartScreen = nullptr;

    // --- buttons, links and pop-ups (ScreenViewButtons.cpp) -----------------------------------
    void NextButton();
    void PreviousButton();
    BOOL FocusNextButton(CRenderScreenList& screens, POSITION current, BOOL restoreOnFail);
    BOOL FocusPreviousButton(CRenderScreenList& screens, POSITION current);
    BOOL ExecuteButtonAction(CRenderButtonInfo* button, int state, BOOL resume);
    // The command parameters as the book stores them; size in bytes.
    int DoJump(const BYTE* param, size_t size);
    int DoLink(const KVFTwoTextsRecord* link);
    int DoShowObject(const BYTE* param, size_t size, CRenderButtonInfo* button);
    int ShowWindowObject(CKVFWindow* window, WORD flags, CRenderButtonInfo* button, BOOL fromView);
    int ShowPopupBlockObject(CKVFObject* popup, WORD flags, CRenderButtonInfo* button);
    int DoClosePopup();
    // The main controller's side of UM_DEFERRED_ACTION: data is the message's lParam.
    void RunDeferredAction(DWORD code, LPARAM data);
    BOOL CloseAll();
    void ResumeAfterWait(BOOL byUser);
    void OnSoundEnded();
    BOOL ResumePendingAction();
    void UpdateHoverFromCursor();
    BOOL HoverButton(CContentsView* pane, UINT keys, POINT point);
    BOOL EnterPress();
    BOOL EnterRelease();
    // The rectangle of a pop-up window (layout units): its size and a margin of 20, within twice
    // the book page width and the book page height.
    static RECT PopupWindowRect(WORD width, WORD height, WORD pageWidth, WORD pageHeight);
    // Posts UM_DEFERRED_ACTION with a copy of the parameter to the view; the copy is freed when
    // the post fails. FALSE then.
    BOOL PostDeferredAction(DWORD code, const BYTE* param, size_t size);
    // Frees the deferred-action records whose window is gone (they can no longer be delivered).
    static void FreeUndeliverableDeferredActions();
    void ClearFocus();
    // The button is in the button list of one of the controller's screens.
    bool IsListedButton(const CRenderButtonInfo* button) const;
    // Focuses the button (node in the screen's list) and runs its focus commands; TRUE.
    BOOL GiveFocus(CRenderScreen* screen, POSITION node, CRenderButtonInfo* button);

    CRenderScreen* m_focusScreen = nullptr;
    POSITION m_focusPosition = nullptr;
    CRenderButtonInfo* m_focusButton = nullptr;
    // SVM_KEY_RELEASED_DURING_WAIT: the button was released while its action waited.
    DWORD m_keyFlags = 0;
    // A Tab press came during a timed wait; the focus moves on when the wait ends.
    bool m_tabDuringWait = false;
    // With a button action waiting: how many commands of its list have run (the list is bound
    // again when it resumes, so no position into it is kept).
    size_t m_pendingCommandIndex = 0;
    // The deferred-action records not yet taken by a receiver.
    static size_t DeferredActionCount();

    // --- fields -------------------------------------------------------------------------------
    int m_firstPaneSlot = 0;
    int m_secondPaneSlot = 1;
    IEBookViewServices* m_view = nullptr;
    CContentsView* m_firstPane = nullptr;
    CContentsView* m_secondPane = nullptr;
    CKVFReader* m_reader = nullptr;
    CKVFBmpMemManager* m_manager = nullptr;
    _SVMStatus m_status{};
    DWORD m_mode = 0;
    DWORD m_pendingKind = SVM_PENDING_NONE;
    CRenderButtonInfo* m_pendingButton = nullptr;
    DWORD m_pendingState = 0;
    void* m_pendingCommand = nullptr;
    // Back history, newest at the head; owns its records.
    CList<_SVMStatus*, _SVMStatus*> m_history{10};
    std::shared_ptr<gfx::Bitmap> m_firstBitmap;
    std::shared_ptr<gfx::Bitmap> m_secondBitmap;
    int32_t m_pageXOffset = 0;
    int32_t m_pageYOffset = 0;
    CRenderScreenList m_screens{10};
    POSITION m_current = nullptr;
    SRenderLocation m_layoutTarget{};
    CRenderScreen* m_lastDrawnFirst = nullptr;
    CRenderScreen* m_lastDrawnSecond = nullptr;
    CRenderPaginator m_paginator;
    CRenderBlock* m_popupBlock = nullptr;
    DWORD m_pageState = 1;
    CKVFBookAtr* m_bookAtr = nullptr;
    CKVFPageTree* m_pageTree = nullptr;
    DWORD m_interactive = 1;
    SRatio m_displayZoom{1, 1};
    int32_t m_paneWidth = 0;
    int32_t m_paneHeight = 0;
    RECT m_popupRect{};
    CWnd* m_popupHost = nullptr;
    // The screen index where the selection began (-1: none) and its page.
    int32_t m_selectionScreen = -1;
    DWORD m_selectionPage = 0;
    DWORD m_mouseFlag = 0;
    DWORD m_firstPageFlag = 0;
    CKVFPositionResolver m_resolver;
    // Elements of the page laid out last; freed at the end of each layout (the paginator's open run
    // keeps its own).
    SRenderElementNode* m_elements = nullptr;
    // The page state of the page the paginator's open run lays out.
    DWORD m_runPageState = 1;
    // The page whose first screens were given back while it was turned through (0: none).
    DWORD m_trimmedPage = 0;
};
