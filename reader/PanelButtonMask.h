// The control panel's button mask. Bits 0 and 1 enable the previous/next page button; bits 2 to
// 14 enable the commands 2009 to 2021 in order; bit 15 is the compact-panel flag. One temporary
// mask (the search and quotation locks) may stand in for the mask; the mask it replaced is saved
// and comes back when the temporary mask is lifted.
#pragma once

#include "page/PageCommands.h"
#include "platform/Types.h"

inline constexpr UINT IDC_PANEL_PAGE_BUTTON = 1043;
inline constexpr UINT ID_BACK = 2009;
inline constexpr UINT ID_VIEW_DECIDE = 2010;
inline constexpr UINT ID_NEXT_LINK = 2011;
inline constexpr UINT ID_PREV_LINK = 2012;
inline constexpr UINT ID_ZOOM_MODE = 2015;
inline constexpr UINT ID_SHOW_TOC = 2016;
inline constexpr UINT ID_SHOW_MEMOS = 2017;
inline constexpr UINT ID_ADD_MEMO = 2018;
inline constexpr UINT ID_FIND_TEXT = 2019;
inline constexpr UINT IDC_PAGE_SLIDER = 2020;
inline constexpr UINT ID_CLOSE_BOOK = 2021;
inline constexpr UINT ID_PANEL_COMPACT = 2022;

inline constexpr DWORD kFullPanelMask = 0x7FFF;
inline constexpr DWORD kCompactPanelBit = 0x8000;
// A pushed value with any of these bits lifts the temporary mask.
inline constexpr DWORD kRestorePanelMask = 0xF0000000;

class CPanelButtonMask {
public:
    // The masked control of a bit: 1043 for bits 0 and 1, 2007 + n for bits 2 to 14, 0 otherwise.
    static UINT ControlOfBit(int bit);
    // Whether the mask enables the control (1043 or 2009 to 2021); FALSE for any other id.
    static BOOL Enables(DWORD mask, UINT controlId);

    // A non-zero mask other than the current one becomes current; 0 keeps it. While a temporary
    // mask is in force, a new mask becomes the saved one instead and the buttons keep the
    // temporary mask, so that a pane's update cannot undo a lock. TRUE when anything changed.
    BOOL SetButtonMask(DWORD mask);
    // A value below 0x10000000 becomes the temporary mask unless one is in force already; a value
    // with any of the top four bits restores the saved mask, if there is one. TRUE when anything
    // changed.
    BOOL PushButtonMask(DWORD value);

    // The mask the buttons follow.
    DWORD GetButtonMask() const { return m_mask; }
    // The mask to restore; 0 when no temporary mask is in force.
    DWORD GetSavedMask() const { return m_savedMask; }
    BOOL HasTemporaryMask() const { return m_savedMask != 0; }

private:
    DWORD m_mask = kFullPanelMask;
    // Never 0 while a temporary mask is in force: the mask it replaced was never 0.
    DWORD m_savedMask = 0;
};
