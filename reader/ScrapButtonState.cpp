// The scrap button's state machine.
#include "reader/ScrapButtonState.h"

// Decides the scrap button's look and what each mouse event leads to, without touching a window.
// Every event returns a ScrapButtonStep for the caller to carry out, while m_state holds the look
// and m_mode tells whether a click ends a running mode. After LButtonUp asks for the dialog,
// DialogEnded must follow to settle the outcome.
UINT ScrapButtonBitmapId(int state, BOOL enabled)
{
    if (!enabled)
        return IDB_SCRAP_DISABLED;
    switch (state) {
    case SCRAP_BUTTON_CHOOSING:
        return IDB_SCRAP_CHOOSING;
    case SCRAP_BUTTON_HOVER:
        return IDB_SCRAP_HOVER;
    case SCRAP_BUTTON_PRESSED:
        return IDB_SCRAP_PRESSED;
    default:
        return IDB_SCRAP_NORMAL;
    }
}

UINT ScrapModeCommand(int method, int page)
{
    // The page plays no part in a text range. For a picture, any value but the left page means the
    // right one.
    if (method == SCRAP_METHOD_RANGE)
        return ID_QUOTATION;
    return page == SCRAP_PAGE_LEFT ? ID_SCRAP_LEFT_PAGE : ID_SCRAP_RIGHT_PAGE;
}

ScrapButtonStep CScrapButtonState::MouseMove(BOOL accepted, BOOL enabled)
{
    ScrapButtonStep step;
    // A refused event returns the untouched step, so not even default processing is asked for.
    if (!accepted)
        return step;
    // Only the normal look turns into hover, so further moves do not request tracking again, and a
    // pressed or choosing look is kept.
    if (enabled && m_state == SCRAP_BUTTON_NORMAL) {
        m_state = SCRAP_BUTTON_HOVER;
        step.repaint = true;
        step.trackLeave = true;
    }
    step.defaultProcessing = true;
    return step;
}

ScrapButtonStep CScrapButtonState::MouseLeave()
{
    ScrapButtonStep step;
    // Leaving ends the hover look alone; pressed and choosing stay as they are.
    if (m_state == SCRAP_BUTTON_HOVER) {
        m_state = SCRAP_BUTTON_NORMAL;
        step.repaint = true;
    }
    return step;
}

ScrapButtonStep CScrapButtonState::LButtonDown(BOOL accepted, BOOL enabled)
{
    ScrapButtonStep step;
    if (!accepted)
        return step;
    if (enabled) {
        m_state = SCRAP_BUTTON_PRESSED;
        step.repaint = true;
    }
    step.defaultProcessing = true;
    return step;
}

ScrapButtonStep CScrapButtonState::LButtonUp(BOOL accepted, BOOL enabled)
{
    if (!accepted || !enabled)
        return ScrapButtonStep{};
    // While a mode runs, the click ends it and opens no dialog. The step keeps the repaint and
    // default processing from Reset and adds the command.
    if (m_mode != 0) {
        ScrapButtonStep step = Reset();
        step.post = ID_QUOTATION_END;
        return step;
    }
    m_state = SCRAP_BUTTON_CHOOSING;
    m_mode = 0;
    ScrapButtonStep step;
    step.repaint = true;
    step.openDialog = true;
    return step;
}

ScrapButtonStep CScrapButtonState::DialogEnded(BOOL ok, int method, int page)
{
    if (ok) {
        // The view sets the look for what it now does.
        ScrapButtonStep step;
        // m_state stays at choosing here. OK with the range method, for example, posts
        // ID_QUOTATION whatever page was chosen.
        step.post = ScrapModeCommand(method, page);
        return step;
    }
    // Cancel posts nothing and brings back the normal look.
    return Reset();
}

ScrapButtonStep CScrapButtonState::Reset()
{
    m_state = SCRAP_BUTTON_NORMAL;
    m_mode = 0;
    ScrapButtonStep step;
    step.repaint = true;
    step.defaultProcessing = true;
    return step;
}
