// The reader view's command dispatcher, keys and context-menu states.
#include "reader/ReaderCommands.h"

#include "reader/ReaderPaneCommands.h"
#include "reader/ScrapButtonState.h"
#include "reader/ViewChangeManager.h"

// Routes WM_COMMAND messages to the view's actions in two stages. Immediate commands run in the
// first switch of Dispatch and never touch the stale-command filter; the rest must be admitted by
// the filter, and their message time is recorded once they have run. The key and menu functions
// keep no state: they work out command ids and item states from their arguments alone.
BOOL CReaderCommandDispatcher::IsImmediate(UINT id)
{
    // Dispatch does not consult this table but has its own first switch over the same ids, so a
    // command added to one must be added to the other.
    switch (id) {
    case IDC_PANEL_PAGE_BUTTON:
    case ID_SHOW_TOC:
    case ID_SHOW_MEMOS:
    case ID_ADD_MEMO:
    case ID_FIND_TEXT:
    case ID_CLOSE_BOOK:
    case ID_PANEL_COMPACT:
    case ID_PANEL_NORMAL:
    case ID_CLOSE_LIST:
    case ID_SCRAP_RIGHT_PAGE:
    case ID_SCRAP_LEFT_PAGE:
    case ID_SCRAP:
    case ID_QUOTATION:
    case ID_QUOTATION_END:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CReaderCommandDispatcher::Dispatch(const MSG& msg, IReaderCommandActions& actions)
{
    if (msg.message != WM_COMMAND)
        return FALSE;
    // The low word is the command id; the notification code in the high word is ignored, so a
    // button and a menu item with the same id act alike.
    const UINT id = LOWORD(static_cast<DWORD>(msg.wParam));
    switch (id) {
    case IDC_PANEL_PAGE_BUTTON:
        return TRUE; // the button posts the page commands itself
    case ID_SHOW_TOC:
        actions.ShowTableOfContents();
        return TRUE;
    case ID_SHOW_MEMOS:
        actions.ShowMemoList();
        return TRUE;
    case ID_ADD_MEMO:
        actions.RegisterBookmark();
        return TRUE;
    case ID_FIND_TEXT:
        actions.OpenSearch();
        return TRUE;
    case ID_CLOSE_BOOK:
        if (actions.ArePagesShown())
            actions.TouchLastRead();
        // The settings are saved before the close is posted, while the view still stands.
        actions.SaveReaderSettings();
        actions.PostCloseToFrame();
        return TRUE;
    case ID_PANEL_COMPACT:
    case ID_PANEL_NORMAL:
        // Both ids flip the state, whichever was sent. The right result depends on the menu
        // offering only the item that changes something.
        actions.FlipCompactPanel();
        return TRUE;
    case ID_CLOSE_LIST:
        actions.CloseList();
        return TRUE;
    case ID_SCRAP_RIGHT_PAGE:
    case ID_SCRAP_LEFT_PAGE:
        actions.ScrapPagePicture(id == ID_SCRAP_RIGHT_PAGE);
        return TRUE;
    case ID_SCRAP:
        actions.ClickScrapButton();
        return TRUE;
    case ID_QUOTATION:
        actions.SetQuotationMode(!actions.IsQuotationMode());
        return TRUE;
    case ID_QUOTATION_END:
        actions.SetQuotationMode(FALSE);
        return TRUE;
    default:
        break;
    }

    // With a fresh filter, commands stamped 1000 and 1100 both run, and the gap of 100 ms arms the
    // filter. One stamped 1200 is then dropped, since 1200 - 1100 is not below 64. A dropped
    // command does not move the last time, so later ones are still measured from 1100 until the
    // filter is reset.
    if (!m_filter.Admits(msg.time))
        return FALSE;
    switch (id) {
    case ID_BACK:
        actions.GoBack();
        break;
    case ID_ZOOM_MODE:
        actions.ToggleZoomMode();
        break;
    case ID_DISPLAY_ZOOMED:
        // Unlike the flipping commands below, this pair names its target state, so a repeated
        // command changes nothing.
        if (!actions.IsZoomMode())
            actions.ToggleZoomMode();
        break;
    case ID_DISPLAY_NORMAL:
        if (actions.IsZoomMode())
            actions.ToggleZoomMode();
        break;
    case ID_WAITSIGN_SHOW:
    case ID_WAITSIGN_HIDE:
        actions.FlipWaitSign();
        break;
    case ID_SCREEN_WINDOW:
    case ID_SCREEN_FULL:
        actions.FlipFullScreen();
        break;
    case ID_ANTIALIAS_ON:
    case ID_ANTIALIAS_OFF:
        actions.FlipAntialiasing();
        break;
    case ID_SIMILAR_RESIZE_ON:
    case ID_SIMILAR_RESIZE_OFF:
        actions.FlipSimilarResize();
        break;
    default:
        // Any id not named above goes to the active pane as the whole message, and it counts as
        // carried out for the filter too.
        actions.PostToActivePane(msg);
        break;
    }
    m_filter.Carried(msg.time);
    return TRUE;
}

UINT ReaderKeyCommand(UINT key, BOOL shift)
{
    switch (key) {
    case VK_TAB:
        return shift ? ID_PREV_LINK : ID_NEXT_LINK;
    case VK_RETURN:
        return ID_ENTER;
    case VK_ESCAPE:
        return ID_CLOSE_BOOK;
    case VK_LEFT:
        return ID_PAGE_LEFT;
    case VK_RIGHT:
        return ID_PAGE_RIGHT;
    default:
        return 0;
    }
}

BOOL ReaderKeyOpensSearch(UINT key, BOOL ctrl, BOOL shift, BOOL temporaryMask, int mode)
{
    // Key codes for letters are the capital's character code, so 'F' matches whether or not Caps
    // Lock is on.
    return key == 'F' && ctrl && !shift && !temporaryMask && mode == VIEW_MODE_PAGES;
}

std::vector<SReaderMenuItemState> ReaderContextMenuStates(const SReaderMenuState& state)
{
    std::vector<SReaderMenuItemState> items;
    for (UINT id :
         {ID_SHOW_TOC, ID_SHOW_MEMOS, ID_ADD_MEMO, ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIND_TEXT, ID_BACK, ID_CLOSE_BOOK})
        items.push_back({id, CPanelButtonMask::Enables(state.mask, id)});
    // Of each pair only the item that changes the current state is offered.
    const auto pair = [&](UINT offeredWhileOn, UINT offeredWhileOff, BOOL on) {
        // With zoomMode on, for example, ID_DISPLAY_NORMAL is enabled and ID_DISPLAY_ZOOMED
        // disabled. Swapping the first two arguments would offer the item for the state already in
        // force.
        items.push_back({offeredWhileOn, on});
        items.push_back({offeredWhileOff, !on});
    };
    pair(ID_DISPLAY_NORMAL, ID_DISPLAY_ZOOMED, state.zoomMode);
    pair(ID_WAITSIGN_HIDE, ID_WAITSIGN_SHOW, state.waitSign);
    // The compact state has no field of its own in SReaderMenuState; it is read from bit 15 of the
    // mask.
    pair(ID_PANEL_NORMAL, ID_PANEL_COMPACT, (state.mask & kCompactPanelBit) != 0);
    pair(ID_ANTIALIAS_OFF, ID_ANTIALIAS_ON, state.antialiasing);
    pair(ID_SIMILAR_RESIZE_OFF, ID_SIMILAR_RESIZE_ON, state.similarResize);
    return items;
}
