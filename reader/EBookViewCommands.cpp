// The reader view: the command dispatcher with its stale-command filter, keys and page-edge
// clicks, the services the panes, the controllers and the control panel call, and the pane
// manager's host.
#include "reader/EBookView.h"

#include "app/AppEnvironment.h"
#include "bookfile/KVFBookmark.h"
#include "bookfile/KVFReader.h"
#include "page/ContentsView.h"
#include "page/ScreenViewManager.h"
#include "platform/Exception.h"
#include "platform/window/Controls.h"
#include "platform/window/Menu.h"
#include "reader/CustomSliderCtrl.h"
#include "reader/EBookDoc.h"
#include "reader/FirstView.h"
#include "reader/ListMarkView.h"
#include "reader/ListTableView.h"
#include "reader/PanePair.h"
#include "reader/TableButton.h"
#include "reader/UserStatusView.h"
#include "reader/ViewCtrlDlg.h"
#include "render/KVFBmpMemManager.h"

#include <algorithm>

namespace {

// Turns window messages, keys, menu picks and page-edge clicks into reader commands, and carries
// out the services that the dispatcher, panes and sliders ask of the view. WM_COMMAND and edge
// clicks both become an MSG that goes through DispatchCommand, while keys go to the active
// controller first and are then posted as commands to the control panel. The services share
// m_ppActiveController, which popup panes redirect while they are open, and a zoom toggle can
// change the active controller too. Code that toggles the zoom therefore fetches the controller
// again before using it.
struct SZoomLevel {
    BOOL zoomMode;
    int percent;
};
// The index into this table is also the index into m_zoomLevelBitmaps, so both must keep the same
// order. The mode is part of the key because 150, 175 and 200 occur in both halves: 150 percent is
// entry 2 in normal mode and entry 5 in zoom mode.
constexpr SZoomLevel kZoomLevels[10] = {{FALSE, 100}, {FALSE, 125}, {FALSE, 150}, {FALSE, 175}, {FALSE, 200},
                                        {TRUE, 150},  {TRUE, 175},  {TRUE, 200},  {TRUE, 225},  {TRUE, 250}};

} // namespace

// ---------------------------------------------------------------- messages

BOOL CEBookView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The position packs two signed 16-bit screen coordinates into one DWORD. The int16_t casts
    // keep the sign on a monitor left of or above the primary one: x = -100 arrives as 65436 and
    // becomes -100 again.
    const DWORD pos = GetMessagePos();
    MSG msg{m_hWnd,
            WM_COMMAND,
            wParam,
            lParam,
            static_cast<DWORD>(GetMessageTime()),
            POINT{static_cast<int16_t>(LOWORD(pos)), static_cast<int16_t>(HIWORD(pos))}};
    // The rebuilt message gives the dispatcher the time and cursor position that the two
    // WM_COMMAND parameters lack. The base class runs afterwards whatever the dispatcher answered.
    DispatchCommand(&msg);
    return CView::OnCommand(wParam, lParam);
}

BOOL CEBookView::PreTranslateMessage(MSG* msg)
{
    try {
        // Only keys aimed at this very window are passed on. A key whose target is a pane has
        // another hwnd and reaches that pane by itself, so posting it too would deliver it twice.
        if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd)
            m_paneManager.PostToActivePane(msg);
    } catch (CException* e) {
        ReportAndClose(e);
    }
    return CView::PreTranslateMessage(msg);
}

// Handles three private messages and answers 0 without calling the base class. The two that need a
// controller look it up on arrival, so a message that outlives its controller is dropped.
LRESULT CEBookView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UM_STATUS_DONE:
        if (CScreenViewManager* active = GetActiveController())
            active->ResumeAfterWait(wParam != 0 ? TRUE : FALSE);
        return 0;
    case UM_SEARCH_END:
        OnSearchEnd();
        return 0;
    case UM_DEFERRED_ACTION:
        if (CScreenViewManager* controller = ReadingController())
            controller->RunDeferredAction(static_cast<DWORD>(wParam), lParam);
        return 0;
    default:
        return CView::WindowProc(message, wParam, lParam);
    }
}

void CEBookView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    try {
        if (m_paneManager.GetMode() == VIEW_MODE_PAGES) {
            // In page mode a key carrying the repeat flag is dropped before the controller or the
            // command mapping sees it. In the other modes the flag is not tested here.
            if (flags & kKeyRepeatFlag)
                return;
            // A key marked with kPanelKeyFlag leaves the focus where it is; any other key pulls it
            // to the view.
            if ((flags & kPanelKeyFlag) == 0)
                SetFocus();
            CScreenViewManager* active = GetActiveController();
            // TRUE from the controller ends the handling here, with the base class called. FALSE
            // lets the key go on to the command mapping and the search test below.
            if (active != nullptr && active->OnKeyDown(key, repeat, flags)) {
                CView::OnKeyDown(key, repeat, flags);
                return;
            }
        }
        const UINT command = ReaderKeyCommand(key, GetKeyState(VK_SHIFT) < 0);
        if (command != 0) {
            // The command is posted, so it runs after this handler has returned. If the panel has
            // no window the command is dropped, and in both cases the key stops here.
            if (m_pCtrlDlg != nullptr && m_pCtrlDlg->m_hWnd != nullptr)
                m_pCtrlDlg->PostMessage(WM_COMMAND, command, 0);
            return;
        }
        // Reached only by keys that map to no command. The base class still gets the key after the
        // search has been opened.
        if (ReaderKeyOpensSearch(key, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0,
                                 m_pCtrlDlg != nullptr && m_pCtrlDlg->HasTemporaryMask(), m_paneManager.GetMode()))
            OpenSearch();
        CView::OnKeyDown(key, repeat, flags);
    } catch (CException* e) {
        ReportAndClose(e);
    }
}

// Return is the only key whose release matters. On the pages the controller decides whether the
// base class sees it: FALSE, or no controller at all, ends it here.
void CEBookView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_RETURN)
        return;
    if (m_paneManager.GetMode() != VIEW_MODE_PAGES) {
        CView::OnKeyUp(key, repeat, flags);
        return;
    }
    CScreenViewManager* active = GetActiveController();
    if (active != nullptr && active->OnKeyUp(key, repeat, flags))
        CView::OnKeyUp(key, repeat, flags);
}

BOOL CEBookView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CFrameWnd* frame = GetParentFrame();
    // Hovering moves the focus only while the reader's frame is in the foreground, so the mouse
    // passing over it does not pull the keyboard away from another application.
    if (wnd != nullptr && frame != nullptr && ::GetForegroundWindow() == frame->m_hWnd) {
        CWnd* focus = CWnd::GetFocus();
        // Ordinary buttons and the slider thumb take the focus as the cursor enters them. Table
        // buttons are kept out of this rule and go to the branch below.
        if ((dynamic_cast<CButton*>(wnd) != nullptr && dynamic_cast<CTableButton*>(wnd) == nullptr) ||
            dynamic_cast<CSliderThumb*>(wnd) != nullptr) {
            if (focus != wnd)
                wnd->SetFocus();
        } else if (dynamic_cast<CTableButton*>(focus) == nullptr) {
            // Not reached while a table button holds the focus, which therefore stays there.
            // Otherwise the cover, contents and memo panes take it for themselves, and any other
            // window hands it to this view.
            CWnd* target = this;
            if (dynamic_cast<CFirstView*>(wnd) != nullptr || dynamic_cast<CListTableView*>(wnd) != nullptr ||
                dynamic_cast<CListMarkView*>(wnd) != nullptr)
                target = wnd;
            // WM_SETCURSOR comes with each mouse movement, so this test avoids setting the same
            // focus again and again.
            if (focus != target)
                target->SetFocus();
        }
    }
    return CView::OnSetCursor(wnd, hitTest, message);
}

void CEBookView::OnContextMenu(CWnd*, CPoint point)
{
    try {
        // While the panel has a temporary mask, as during a search, the menu does not open. A view
        // without a panel counts as having no such mask.
        if (m_pCtrlDlg == nullptr || !m_pCtrlDlg->HasTemporaryMask())
            ShowContextMenu(point);
    } catch (CException* e) {
        ReportAndClose(e);
    }
}

void CEBookView::ShowContextMenu(POINT screen)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_READER_CONTEXT))
        return;
    CMenu* pages = menu.GetSubMenu(0);
    if (pages == nullptr)
        return;
    // The view only collects the present state; ReaderContextMenuStates decides from it which
    // items are enabled.
    SReaderMenuState state;
    state.mask = GetPanelMask();
    CScreenViewManager* active = GetActiveController();
    state.zoomMode = active != nullptr && active->m_status.zoomMode != 0;
    state.waitSign = m_bWaitSign;
    state.antialiasing = IsAntialiasingOn();
    state.similarResize = m_bSimilarResize;
    for (const SReaderMenuItemState& item : ReaderContextMenuStates(state))
        pages->EnableMenuItem(item.id, MF_BYCOMMAND | (item.enabled ? MF_ENABLED : MF_GRAYED));
    // "スクラップブックに保存" follows the scrap button; without one it stays as the menu has it.
    if (m_pScrapButton != nullptr && m_pScrapButton->m_hWnd != nullptr)
        pages->EnableMenuItem(ID_SCRAP, MF_BYCOMMAND | (m_pScrapButton->IsWindowEnabled() ? MF_ENABLED : MF_GRAYED));
    // This must come before the deletion below. Both calls address items by position, and removing
    // one shifts those after it.
    pages->EnableMenuItem(kContextZoomModeSubMenu,
                          MF_BYPOSITION | (ReaderContextZoomModeEnabled(state.mask) ? MF_ENABLED : MF_GRAYED));
    // The window and full-screen choice is the system menu's.
    pages->DeleteMenu(kContextScreenSubMenu, MF_BYPOSITION);
    // The chosen item comes back to this window as WM_COMMAND and so passes through OnCommand like
    // any other command.
    pages->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CEBookView::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_paneManager.GetMode() == VIEW_MODE_PAGES && m_bPageEdges) {
        // Zero stands for a click outside both stacks. The right stack is tested first and wins
        // where the two overlap, and PtInRect leaves out a rectangle's right and bottom edges.
        UINT command = 0;
        if (PtInRect(&m_edgeStacks.right, point))
            command = ID_PAGE_RIGHT;
        else if (PtInRect(&m_edgeStacks.left, point))
            command = ID_PAGE_LEFT;
        if (command != 0) {
            POINT screen = point;
            ClientToScreen(&screen);
            // An MSG holds screen coordinates while the handler receives client ones, hence the
            // conversion. The time is that of the click itself, which lets the command filter
            // judge its age.
            MSG msg{m_hWnd, WM_COMMAND, command, 0, static_cast<DWORD>(GetMessageTime()), screen};
            DispatchCommand(&msg);
        }
    }
    CView::OnLButtonUp(flags, point);
}

// ---------------------------------------------------------------- the dispatcher

void CEBookView::ClickScrapButton()
{
    if (m_pScrapButton == nullptr || m_pScrapButton->m_hWnd == nullptr)
        return;
    const LPARAM centre = MAKELPARAM((m_rectScrapButton.left + m_rectScrapButton.right) / 2,
                                     (m_rectScrapButton.top + m_rectScrapButton.bottom) / 2);
    // Posting both messages lets the running command finish first, and the button then gets the
    // press and the release in this order through its own mouse handling.
    m_pScrapButton->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre);
    m_pScrapButton->PostMessage(WM_LBUTTONUP, 0, centre);
}

BOOL CEBookView::DispatchCommand(const MSG* msg)
{
    if (msg == nullptr)
        return FALSE;
    try {
        return m_dispatcher.Dispatch(*msg, *this);
    } catch (CException* e) {
        // Exceptions do not travel on into the window procedure: they are reported, the reader is
        // closed, and the caller sees FALSE, as for a null message.
        ReportAndClose(e);
        return FALSE;
    }
}

void CEBookView::TouchLastRead()
{
    if (CEBookDoc* doc = GetDocument())
        doc->TouchLastRead();
}

void CEBookView::FlipCompactPanel()
{
    ApplyPanelMask(GetPanelMask() ^ kCompactPanelBit);
    RecalcLayout();
}

void CEBookView::FlipWaitSign()
{
    // The setting changes before the window is looked at. A visible sign is hidden; a hidden one
    // appears only if the setting is now on and the sign has a nonzero state.
    m_bWaitSign = !m_bWaitSign;
    if (m_pWaitSignView != nullptr && m_pWaitSignView->m_hWnd != nullptr) {
        if (m_pWaitSignView->IsWindowVisible())
            m_pWaitSignView->ShowWindow(SW_HIDE);
        else if (m_bWaitSign && m_pWaitSignView->GetState() != 0)
            m_pWaitSignView->ShowWindow(SW_SHOW);
    }
}

void CEBookView::FlipAntialiasing()
{
    // The switch sits in the bitmap manager, which popup pairs are given as well, and not in one
    // controller. That is why all controllers are refreshed.
    m_pBmpManager->Antialiasing = m_pBmpManager->Antialiasing ? 0 : 1;
    RefreshAllControllers();
}

void CEBookView::FlipSimilarResize()
{
    m_bSimilarResize = !m_bSimilarResize;
    RecalcLayout();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CEBookView::ResetCommandFilter(LONG)
{
    m_dispatcher.Filter().Reset();
    return FALSE;
}

void CEBookView::ApplyZoomSettingOnce()
{
    // The saved setting counts only until the pages are first shown. After that the reader's own
    // choice of mode must not be overridden.
    if (m_paneManager.ArePagesShown() || m_bZoomSettingApplied)
        return;
    CScreenViewManager* active = GetActiveController();
    DWORD flags = 0;
    // Both sides are reduced to true or false before they are compared, and the toggle runs only
    // when they differ. If the flags cannot be read, the present mode stays.
    if (active != nullptr && CAppEnvironment::Instance()->ReadReaderFlags(&flags, READER_FLAG_ZOOMING) &&
        ((flags & READER_FLAG_ZOOMING) != 0) != (active->m_status.zoomMode != 0))
        ToggleZoomMode();
    // Set even when there was no controller or no readable flag, so the attempt is made once and
    // not repeated at the next jump.
    m_bZoomSettingApplied = TRUE;
}

BOOL CEBookView::GoToPosition(DWORD value, DWORD maximum, BOOL fromSlider)
{
    CScreenViewManager* active = GetActiveController();
    if (active == nullptr)
        return FALSE;
    CWaitCursor wait;
    SRenderLocation location{};
    // The location is worked out before the zoom or the screen changes, so a position that cannot
    // be resolved leaves the reader where it was.
    if (!active->m_resolver.LocationFromFraction(&value, &maximum, &location)) {
        // The failed lookup may have left an exception in the reader. It is cleared because the
        // fallback below may still succeed, and a later error check would otherwise report it.
        if (CKVFReader* reader = GetReader())
            reader->DiscardPendingException();
        // The cover's start of the book: the first page that loads, when the book has no page
        // positions to take a fraction of.
        if (fromSlider || value != 0 || !active->m_resolver.GetFirstPageLocation(&location, TRUE))
            return FALSE;
        // The caller's fraction led nowhere, so the slider values are taken from the page that was
        // found. If that page has no number either, the slider gets 0 of 100.
        int index = 0;
        DWORD last = 0;
        if (active->m_resolver.GetPageNumber(location, &index, &last)) {
            value = static_cast<DWORD>(std::max(index, 0));
            maximum = last;
        } else {
            value = 0;
            maximum = 100;
        }
    }
    ApplyZoomSettingOnce();
    // The zoom setting may have switched controllers, so the pointer from above must not be used
    // any more. The location is a plain value and remains usable.
    active = GetActiveController();
    if (active == nullptr || !active->JumpToLocation(location))
        return FALSE;
    SyncMainController(active);
    if (fromSlider)
        ForgetPreviousMode();
    SetSlider(value, maximum);
    return TRUE;
}

// ---------------------------------------------------------------- services

int CEBookView::ShowWaitSign(SHORT time)
{
    if (m_pWaitSignView == nullptr)
        return FALSE;
    // A positive time selects the second bitmap; zero and negative times select the first.
    CBitmap* bitmap = time > 0 ? &m_waitSignBitmaps[1] : &m_waitSignBitmaps[0];
    return m_pWaitSignView->Show(&m_rectWaitSign, time, TRUE, m_bWaitSign, bitmap);
}

BOOL CEBookView::CancelWaitSign(BOOL hideOnly)
{
    // While the scrap button is in one of its modes the sign is left alone, and the caller is
    // still told TRUE, as it is when there is no sign.
    if (IsQuotationMode())
        return TRUE;
    return m_pWaitSignView != nullptr ? m_pWaitSignView->Cancel(hideOnly) : TRUE;
}

void CEBookView::ShowZoomLevel()
{
    CScreenViewManager* active = GetActiveController();
    if (active == nullptr || m_pZoomLevelView == nullptr)
        return;
    // Reduced to 0 or 1 here, so that the equality test against the table's TRUE also works for
    // other nonzero values.
    const BOOL zoomMode = active->m_status.zoomMode != 0;
    const int percent = zoomMode ? active->m_status.zoomModePercentage : active->m_status.normalPercentage;
    // Mode and percentage must both match. Zoom mode at 175 finds entry 6, while zoom mode at 100
    // finds nothing and shows no sign.
    for (int i = 0; i < 10; ++i)
        if (kZoomLevels[i].zoomMode == zoomMode && kZoomLevels[i].percent == percent) {
            m_pZoomLevelView->Show(&m_rectZoomLevel, 30, FALSE, TRUE, &m_zoomLevelBitmaps[i]);
            return;
        }
}

void CEBookView::ApplyPanelMask(DWORD mask)
{
    if (m_pCtrlDlg == nullptr)
        return;
    // A mask of 0 does not clear the buttons: it applies the panel's present mask once more.
    m_pCtrlDlg->SetButtonMask(mask != 0 ? mask : m_pCtrlDlg->GetButtonMask());
}

void CEBookView::UpdatePanelMask() { m_paneManager.UpdatePanelMask(); }

DWORD CEBookView::GetPanelMask() const { return m_pCtrlDlg != nullptr ? m_pCtrlDlg->GetButtonMask() : 0; }

BOOL CEBookView::IsAntialiasingOn() { return m_pBmpManager->Antialiasing != 0; }

BOOL CEBookView::IsQuotationMode() { return m_pScrapButton != nullptr && m_pScrapButton->m_machine.m_mode != 0; }

BOOL CEBookView::IsPageModeActive()
{
    return m_paneManager.ArePagesShown() && m_paneManager.GetMode() != VIEW_MODE_COVER;
}

// Carries the place from the controller of m_pZoomPairB over to that of m_pZoomPairA. Callers may
// pass any controller, even null, since anything but the first pair's controller is ignored.
void CEBookView::SyncMainController(CScreenViewManager* changed)
{
    if (m_pZoomPairB == nullptr || m_pZoomPairA == nullptr || changed == nullptr ||
        changed != m_pZoomPairB->m_pController || m_pZoomPairA->m_pController == nullptr)
        return;
    SRenderLocation location{};
    // In its first half the changed controller's current screen gives the location; otherwise the
    // next screen does. If there is none, the other controller keeps its place.
    const BOOL found = changed->IsFirstHalf() ? changed->GetCurrentScreenLocation(&location)
                                              : changed->GetNextScreenLocation(&location);
    if (!found)
        return;
    m_pZoomPairA->m_pController->SyncToLocation(location, FALSE);
    m_pZoomPairA->m_pController->Refresh(0);
}

void CEBookView::UpdateSlider()
{
    CScreenViewManager* active = GetActiveController();
    if (active == nullptr)
        return;
    int index = 0;
    DWORD last = 0;
    SRenderLocation location{};
    // A position without a page number puts the slider at 0 of 0 instead of leaving an old value
    // standing.
    if (!active->GetCurrentLocation(&location) || !active->m_resolver.GetPageNumber(location, &index, &last)) {
        index = 0;
        last = 0;
    }
    SetSlider(static_cast<DWORD>(std::max(index, 0)), last);
}

void CEBookView::SetSlider(DWORD position, DWORD last)
{
    position = std::min(position, last);
    // The slider takes signed ints, so a last value with the top bit set would turn negative.
    // Halving both keeps the proportion: 0x40000000 of 0x80000000 becomes 0x20000000 of
    // 0x40000000.
    if (last & 0x80000000u) {
        position >>= 1;
        last >>= 1;
    }
    if (m_pCtrlDlg != nullptr && m_pCtrlDlg->m_hWnd != nullptr)
        m_pCtrlDlg->SetSlider(static_cast<int>(position), static_cast<int>(last));
}

BOOL CEBookView::OpenPopupPanes(CWnd* host, const RECT* rect, const _SVMStatus* status)
{
    if (host == nullptr || rect == nullptr)
        return FALSE;
    // Only one popup pair exists at a time. The old one goes first, even if setting up the new one
    // then fails.
    ClosePopupPanes();
    CPanePair* pair = NewPanePair();
    if (!pair->SetupPopup(this, m_pBmpManager, GetReader(), *rect, TRUE, host, status)) {
        // Nothing half-made stays: the controller that was active keeps control.
        DeletePair(pair);
        return FALSE;
    }
    m_pPopupPair = pair;
    pair->m_pFirstPane->SetFramed(TRUE);
    // This is the address of the pair's own member, so it is valid only as long as the pair.
    // ClosePopupPanes must move it elsewhere before deleting the pair.
    m_ppActiveController = &pair->m_pController;
    pair->m_pController->ShowPanes(TRUE);
    UpdatePanelMask();
    return TRUE;
}

BOOL CEBookView::ClosePopupPanes()
{
    if (m_pPopupPair == nullptr)
        return FALSE;
    // Control goes back before the pair goes, so that nothing reaches a deleted controller.
    m_ppActiveController = m_pZoomPairB != nullptr ? &m_pZoomPairB->m_pController : &m_pMainController;
    DeletePair(m_pPopupPair);
    // The controller underneath takes up what it had put off while the popup was open. Its hover
    // state is worked out afresh because the cursor may now be over its pages.
    if (CScreenViewManager* active = GetActiveController()) {
        active->ResumePendingAction();
        active->UpdateHoverFromCursor();
    }
    UpdatePanelMask();
    return TRUE;
}

void CEBookView::ForgetPreviousMode() { m_paneManager.ForgetPrevious(); }

BOOL CEBookView::SetJumpTarget(tag_MgrContentsTbl* record, CBookShelf* shelf)
{
    CEBookDoc* doc = GetDocument();
    return doc != nullptr ? doc->SetJumpTarget(record, shelf) : FALSE;
}

BOOL CEBookView::HasSeveralPages()
{
    CScreenViewManager* active = GetActiveController();
    return active != nullptr && active->m_resolver.HasPositionTable() && active->m_resolver.GetTotal() > 1;
}

void CEBookView::SaveLastPosition()
{
    // If the pages are not showing, the stored position and zoom flag stay as they are.
    if (!m_paneManager.ArePagesShown())
        return;
    CScreenViewManager* controller = ReadingController();
    if (controller == nullptr)
        return;
    _SVMStatus status{};
    controller->GetStatus(&status);
    CKVFBookmark position;
    // A place that cannot be turned into a bookmark leaves the old last position, but the zoom
    // flag below is written all the same. ApplyZoomSettingOnce reads that flag back.
    if (m_pListMarkView != nullptr && controller->m_resolver.StatusToBookmark(status, &position))
        m_pListMarkView->SetLastPosition(position);
    CAppEnvironment::Instance()->WriteReaderFlags(status.zoomMode != 0 ? DWORD(READER_FLAG_ZOOMING) : DWORD(0),
                                                  READER_FLAG_ZOOMING);
}

void CEBookView::ShowPages()
{
    m_paneManager.ChangeMode(VIEW_MODE_PAGES, FALSE);
    CScreenViewManager* active = GetActiveController();
    if (active == nullptr)
        return;
    // The controller's mode is brought into line with the view's m_bZoomMode. The toggle may
    // change the active controller, so the refresh below asks for it again.
    if ((active->m_status.zoomMode != 0) != (m_bZoomMode != FALSE))
        ToggleZoomMode();
    if (CScreenViewManager* now = GetActiveController())
        now->Refresh(0);
}

// ---------------------------------------------------------------- the pane manager's host

void CEBookView::HidePane(CWnd* pane)
{
    // This helper and those down to PostToPane accept a null pane or one without a window and then
    // do nothing, so the pane manager need not test for them.
    if (pane != nullptr && pane->m_hWnd != nullptr)
        pane->ShowWindow(SW_HIDE);
}

// Moves, raises and shows the pane in one step, whereas MovePane leaves both stacking order and
// visibility alone and RaisePane changes the stacking order only.
void CEBookView::PlacePane(CWnd* pane, const RECT& rect)
{
    if (pane != nullptr && pane->m_hWnd != nullptr)
        ::SetWindowPos(pane->m_hWnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                       SWP_SHOWWINDOW);
}

void CEBookView::MovePane(CWnd* pane, const RECT& rect)
{
    if (pane != nullptr && pane->m_hWnd != nullptr)
        ::SetWindowPos(pane->m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                       SWP_NOZORDER);
}

void CEBookView::RaisePane(CWnd* pane)
{
    if (pane != nullptr && pane->m_hWnd != nullptr)
        ::SetWindowPos(pane->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CEBookView::PostToPane(CWnd* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (pane != nullptr && pane->m_hWnd != nullptr)
        pane->PostMessage(message, wParam, lParam);
}

DWORD CEBookView::GetPaneMask(CWnd* pane)
{
    // The cast yields null for a null pane as well as for a window of another kind, and both give
    // a mask of 0.
    auto* view = dynamic_cast<CKVFView*>(pane);
    return view != nullptr ? view->GetPanelMask() : 0;
}

void CEBookView::ResetActiveControllerToStart()
{
    if (CScreenViewManager* active = GetActiveController())
        active->ResetToStart();
}

BOOL CEBookView::IsActiveControllerPopup()
{
    CScreenViewManager* active = GetActiveController();
    return active != nullptr && active->IsPopupWindowController();
}

BOOL CEBookView::DismissActiveTransient()
{
    CScreenViewManager* active = GetActiveController();
    return active != nullptr && active->DismissTransient();
}

// The scrap button is on with the pages, never while the scrapbook itself is read; while the
// search holds it, the hold keeps what the pages would give it.
void CEBookView::EnableScrapButton(BOOL pagesShown)
{
    if (m_pScrapButton == nullptr || m_pScrapButton->m_hWnd == nullptr)
        return;
    CEBookDoc* doc = GetDocument();
    const BOOL enable = pagesShown && !(doc != nullptr && doc->IsScrapbook());
    if (m_bSearchLocked) {
        m_bScrapHeldBySearch = enable;
        return;
    }
    m_pScrapButton->EnableWindow(enable);
    m_pScrapButton->Invalidate(FALSE);
}
