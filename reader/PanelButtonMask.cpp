// The control panel's button mask and its temporary mask.
#include "reader/PanelButtonMask.h"

// Translates between mask bits and control ids, and keeps one level of temporary mask above the
// lasting one. A non-zero m_savedMask is itself the sign that a temporary mask is in force, so
// both setters look at it before they decide which field to write.
UINT CPanelButtonMask::ControlOfBit(int bit)
{
    if (bit == 0 || bit == 1)
        return IDC_PANEL_PAGE_BUTTON;
    if (bit >= 2 && bit <= 14)
        return ID_PAGE_LEFT + static_cast<UINT>(bit);
    return 0;
}

BOOL CPanelButtonMask::Enables(DWORD mask, UINT controlId)
{
    if (controlId == IDC_PANEL_PAGE_BUTTON)
        return (mask & 0x3) != 0;
    // The shift undoes ControlOfBit: 2009 - 2007 gives bit 2 and 2021 - 2007 gives bit 14.
    if (controlId >= ID_BACK && controlId <= ID_CLOSE_BOOK)
        return (mask & (DWORD{1} << (controlId - ID_PAGE_LEFT))) != 0;
    return FALSE;
}

BOOL CPanelButtonMask::SetButtonMask(DWORD mask)
{
    // A zero stored here could later be saved by PushButtonMask, and a saved 0 reads as no
    // temporary mask.
    if (mask == 0)
        return FALSE;
    DWORD& target = HasTemporaryMask() ? m_savedMask : m_mask;
    if (mask == target)
        return FALSE;
    target = mask;
    return TRUE;
}

BOOL CPanelButtonMask::PushButtonMask(DWORD value)
{
    if ((value & kRestorePanelMask) == 0) {
        if (HasTemporaryMask())
            return FALSE;
        m_savedMask = m_mask;
        m_mask = value;
        return TRUE;
    }
    if (!HasTemporaryMask())
        return FALSE;
    m_mask = m_savedMask;
    m_savedMask = 0;
    return TRUE;
}
