// The reader view's input rules without its windows: the command dispatcher with its stale-command
// filter over the commands' message times, the keys the view turns into panel commands, and the
// states of the page context menu's items.
#pragma once

#include "platform/window/Window.h"
#include "reader/PanelButtonMask.h"

#include <vector>

// Commands of the view beyond the panel's.
inline constexpr UINT ID_DISPLAY_ZOOMED = 4004;
inline constexpr UINT ID_DISPLAY_NORMAL = 4005;
inline constexpr UINT ID_WAITSIGN_SHOW = 4007;
inline constexpr UINT ID_WAITSIGN_HIDE = 4009;
inline constexpr UINT ID_SCREEN_WINDOW = 4010;
inline constexpr UINT ID_SCREEN_FULL = 4011;
inline constexpr UINT ID_PANEL_NORMAL = 4012;
inline constexpr UINT ID_ANTIALIAS_ON = 4013;
inline constexpr UINT ID_ANTIALIAS_OFF = 4014;
inline constexpr UINT ID_SIMILAR_RESIZE_ON = 4015;
inline constexpr UINT ID_SIMILAR_RESIZE_OFF = 4016;

// Holding a key while pages render queues page commands; those that reach the dispatcher this
// long or longer after the one before, with no idle moment between, are stale.
inline constexpr DWORD kStaleCommandMs = 64;

// Message times are compared as unsigned 32-bit differences, so the filter holds across the wrap
// of the millisecond counter.
class CStaleCommandFilter {
public:
    // Whether a filtered command stamped with time is carried out.
    BOOL Admits(DWORD time) const { return !m_armed || time - m_last < kStaleCommandMs; }
    // After a carried-out command: armed when a command came more than the limit after the last
    // one (and there was a last one); the time becomes the last.
    void Carried(DWORD time)
    {
        if (!m_armed && m_last != 0 && time - m_last > kStaleCommandMs)
            m_armed = TRUE;
        m_last = time;
    }
    // The frame's idle step: an armed filter is disarmed and forgets the last time.
    void Reset()
    {
        if (m_armed) {
            m_armed = FALSE;
            m_last = 0;
        }
    }
    void SetLastTime(DWORD time) { m_last = time; }
    BOOL IsArmed() const { return m_armed; }
    DWORD GetLastTime() const { return m_last; }

private:
    BOOL m_armed = FALSE;
    DWORD m_last = 0;
};

// What the dispatcher asks of the view.
class IReaderCommandActions {
public:
    virtual ~IReaderCommandActions() = default;
    virtual void ShowTableOfContents() = 0;
    virtual void ShowMemoList() = 0;
    virtual void RegisterBookmark() = 0;
    virtual void OpenSearch() = 0;
    // ID_CLOSE_BOOK: the last-read time is stamped only when pages were shown.
    virtual BOOL ArePagesShown() = 0;
    virtual void TouchLastRead() = 0;
    virtual void SaveReaderSettings() = 0;
    virtual void PostCloseToFrame() = 0;
    virtual void FlipCompactPanel() = 0;
    virtual void CloseList() = 0;
    virtual void GoBack() = 0;
    virtual BOOL IsZoomMode() const = 0;
    virtual void ToggleZoomMode() = 0;
    virtual void FlipWaitSign() = 0;
    virtual void FlipFullScreen() = 0;
    virtual void FlipAntialiasing() = 0;
    virtual void FlipSimilarResize() = 0;
    virtual void PostToActivePane(const MSG& msg) = 0;
    // The scrap commands: a page picture, the scrap button clicked, the text-range mode.
    virtual void ScrapPagePicture(BOOL right) = 0;
    virtual void ClickScrapButton() = 0;
    virtual BOOL IsQuotationMode() = 0;
    virtual void SetQuotationMode(BOOL on) = 0;
};

// The view's commands: those of the immediate table run at once and leave the filter alone; every
// other one passes the filter and is carried out or dropped.
class CReaderCommandDispatcher {
public:
    static BOOL IsImmediate(UINT id);
    // TRUE when the command was carried out (or handed on); FALSE when it was no command or the
    // filter dropped it.
    BOOL Dispatch(const MSG& msg, IReaderCommandActions& actions);
    CStaleCommandFilter& Filter() { return m_filter; }

private:
    CStaleCommandFilter m_filter;
};

// The panel command a key posts (Tab, Shift+Tab, Enter, Esc, Left, Right), else 0.
UINT ReaderKeyCommand(UINT key, BOOL shift);
// Ctrl+F without Shift opens the search, in the pages only and while no lock holds the panel.
BOOL ReaderKeyOpensSearch(UINT key, BOOL ctrl, BOOL shift, BOOL temporaryMask, int mode);
// The marker bit the control panel's Enter button puts into the key flags of the key-downs it
// sends (lParam 0x00200001): the focus stays where it is.
inline constexpr UINT kPanelKeyFlag = 0x20;
// The key flags' previous-state bit: an auto-repeated key-down.
inline constexpr UINT kKeyRepeatFlag = 0x4000;

// What the page context menu is adjusted from.
struct SReaderMenuState {
    DWORD mask = kFullPanelMask;
    BOOL zoomMode = FALSE;
    BOOL waitSign = TRUE;
    BOOL antialiasing = TRUE;
    BOOL similarResize = TRUE;
};
struct SReaderMenuItemState {
    UINT id;
    BOOL enabled;
};
// Positions in the page context menu.
inline constexpr int kContextZoomModeSubMenu = 9;
inline constexpr int kContextScreenSubMenu = 14;
// The enabled state of every command of the page context menu that the state decides (the scrap
// item is left as it is).
std::vector<SReaderMenuItemState> ReaderContextMenuStates(const SReaderMenuState& state);
// The zoom-mode sub-menu is enabled with the zoom-mode button.
inline BOOL ReaderContextZoomModeEnabled(DWORD mask) { return CPanelButtonMask::Enables(mask, ID_ZOOM_MODE); }
