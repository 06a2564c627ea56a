// The scrap button's looks and what it does on each pointer event, without a window: the button
// (reader/ScrapButton.h) carries out the steps these give.
#pragma once

#include "platform/Types.h"

// Commands the scrap button and the context menu post to the reader view.
inline constexpr UINT ID_SCRAP_RIGHT_PAGE = 4020;
inline constexpr UINT ID_SCRAP_LEFT_PAGE = 4021;
inline constexpr UINT ID_SCRAP = 4026;
inline constexpr UINT ID_QUOTATION = 4027;
inline constexpr UINT ID_QUOTATION_END = 4028;

enum ScrapButtonLook : int {
    SCRAP_BUTTON_NORMAL = 0,
    SCRAP_BUTTON_CHOOSING = 1, // the choice is open, or a range mode runs
    SCRAP_BUTTON_HOVER = 2,
    SCRAP_BUTTON_PRESSED = 3, // pressed, or a picture is being kept
};

// The bitmap of each look, and of the disabled button.
inline constexpr UINT IDB_SCRAP_NORMAL = 369;
inline constexpr UINT IDB_SCRAP_CHOOSING = 375;
inline constexpr UINT IDB_SCRAP_HOVER = 368;
inline constexpr UINT IDB_SCRAP_PRESSED = 370;
inline constexpr UINT IDB_SCRAP_DISABLED = 367;
UINT ScrapButtonBitmapId(int state, BOOL enabled);

// The methods and pages of the scrap mode dialog.
enum ScrapMethod : int { SCRAP_METHOD_PICTURE = 0, SCRAP_METHOD_RANGE = 1 };
enum ScrapPage : int { SCRAP_PAGE_RIGHT = 0, SCRAP_PAGE_LEFT = 1 };
// The command a choice posts: 4020 or 4021 for a picture of the right or left page, 4027 for a
// range whatever the page.
UINT ScrapModeCommand(int method, int page);

// What the button does after an event.
struct ScrapButtonStep {
    bool repaint = false;
    bool trackLeave = false; // ask for the pointer's leaving
    bool openDialog = false; // run the scrap mode dialog, then DialogEnded
    UINT post = 0; // a command for the reader view, 0 for none
    bool defaultProcessing = false;
};

// accepted: the reader view takes a scrap now (no wait sign, no sound holding the page).
class CScrapButtonState {
public:
    ScrapButtonStep MouseMove(BOOL accepted, BOOL enabled);
    ScrapButtonStep MouseLeave();
    ScrapButtonStep LButtonDown(BOOL accepted, BOOL enabled);
    ScrapButtonStep LButtonUp(BOOL accepted, BOOL enabled);
    // ok: the dialog ended with OK, method and page chosen in it.
    ScrapButtonStep DialogEnded(BOOL ok, int method, int page);

    int m_state = SCRAP_BUTTON_NORMAL;
    // Non-zero while a text-range mode runs (the reader view also sets it while it keeps a page).
    int m_mode = 0;

private:
    ScrapButtonStep Reset();
};
