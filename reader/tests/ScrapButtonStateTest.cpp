// The scrap button's state machine as a table: hover, press, release with and without a running
// range mode, the dialog's answers, and a button that is disabled or not accepted.
#include "reader/ScrapButtonState.h"

#include <gtest/gtest.h>

namespace {

// Drives CScrapButtonState without a window: each table row sets a state and a mode, feeds in one
// event and compares the new state, the new mode and the returned ScrapButtonStep. The step only
// tells the caller what to do (repaint, track the pointer, open the dialog, post a command), so
// the transitions can be checked as plain values. A second test covers the choice of bitmap for a
// state.
enum Event { MOVE, LEAVE, DOWN, UP, DIALOG_OK, DIALOG_CANCEL };

TEST(ScrapButtonStateTest, EachEventChangesTheLookAndPostsAsTheViewExpects)
{
    // A release shows how the mode decides: from state 3 with mode 0 it goes to state 1 and asks
    // for the dialog, while with mode 1 it goes to 0, clears the mode and posts 4028 with no
    // dialog.
    struct Case {
        const char* what;
        int state, mode;
        Event event;
        BOOL accepted, enabled;
        // With method 1 the page makes no difference: both range rows post 4027.
        int method, page; // for the dialog's answers
        int stateAfter, modeAfter;
        bool repaint, trackLeave, openDialog;
        // 0 means that no command is posted.
        UINT post;
        bool defaultProcessing;
    } cases[] = {
        {"hover", 0, 0, MOVE, TRUE, TRUE, 0, 0, 2, 0, true, true, false, 0, true},
        {"hover again", 2, 0, MOVE, TRUE, TRUE, 0, 0, 2, 0, false, false, false, 0, true},
        {"hover not accepted", 0, 0, MOVE, FALSE, TRUE, 0, 0, 0, 0, false, false, false, 0, false},
        {"hover disabled", 0, 0, MOVE, TRUE, FALSE, 0, 0, 0, 0, false, false, false, 0, true},
        {"hover during range", 1, 1, MOVE, TRUE, TRUE, 0, 0, 1, 1, false, false, false, 0, true},
        {"leave", 2, 0, LEAVE, TRUE, TRUE, 0, 0, 0, 0, true, false, false, 0, false},
        {"leave while pressed", 3, 0, LEAVE, TRUE, TRUE, 0, 0, 3, 0, false, false, false, 0, false},
        {"press", 2, 0, DOWN, TRUE, TRUE, 0, 0, 3, 0, true, false, false, 0, true},
        {"press not accepted", 2, 0, DOWN, FALSE, TRUE, 0, 0, 2, 0, false, false, false, 0, false},
        {"press disabled", 0, 0, DOWN, TRUE, FALSE, 0, 0, 0, 0, false, false, false, 0, true},
        {"release opens the choice", 3, 0, UP, TRUE, TRUE, 0, 0, 1, 0, true, false, true, 0, false},
        {"release during range", 3, 1, UP, TRUE, TRUE, 0, 0, 0, 0, true, false, false, 4028, true},
        {"release not accepted", 3, 0, UP, FALSE, TRUE, 0, 0, 3, 0, false, false, false, 0, false},
        {"release disabled", 3, 1, UP, TRUE, FALSE, 0, 0, 3, 1, false, false, false, 0, false},
        {"right page", 1, 0, DIALOG_OK, TRUE, TRUE, 0, 0, 1, 0, false, false, false, 4020, false},
        {"left page", 1, 0, DIALOG_OK, TRUE, TRUE, 0, 1, 1, 0, false, false, false, 4021, false},
        {"range, right page", 1, 0, DIALOG_OK, TRUE, TRUE, 1, 0, 1, 0, false, false, false, 4027, false},
        {"range, left page", 1, 0, DIALOG_OK, TRUE, TRUE, 1, 1, 1, 0, false, false, false, 4027, false},
        {"cancel", 1, 0, DIALOG_CANCEL, TRUE, TRUE, 0, 1, 0, 0, true, false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScrapButtonState machine;
        // A fresh machine is put straight into the row's state, so no row depends on the one
        // before it.
        machine.m_state = c.state;
        machine.m_mode = c.mode;
        ScrapButtonStep step;
        switch (c.event) {
        case MOVE:
            step = machine.MouseMove(c.accepted, c.enabled);
            break;
        case LEAVE:
            // Takes no flags, so the accepted and enabled columns have no effect in the leave
            // rows.
            step = machine.MouseLeave();
            break;
        case DOWN:
            step = machine.LButtonDown(c.accepted, c.enabled);
            break;
        case UP:
            step = machine.LButtonUp(c.accepted, c.enabled);
            break;
        case DIALOG_OK:
        case DIALOG_CANCEL:
            // On cancel the method and page are passed too, but the row expects no post and a
            // return to state 0.
            step = machine.DialogEnded(c.event == DIALOG_OK, c.method, c.page);
            break;
        }
        EXPECT_EQ(machine.m_state, c.stateAfter);
        EXPECT_EQ(machine.m_mode, c.modeAfter);
        EXPECT_EQ(step.repaint, c.repaint);
        EXPECT_EQ(step.trackLeave, c.trackLeave);
        EXPECT_EQ(step.openDialog, c.openDialog);
        EXPECT_EQ(step.post, c.post);
        EXPECT_EQ(step.defaultProcessing, c.defaultProcessing);
    }
}

TEST(ScrapButtonStateTest, EachLookHasItsBitmapAndADisabledButtonOneOfItsOwn)
{
    EXPECT_EQ(ScrapButtonBitmapId(0, TRUE), 369u);
    EXPECT_EQ(ScrapButtonBitmapId(1, TRUE), 375u);
    EXPECT_EQ(ScrapButtonBitmapId(2, TRUE), 368u);
    EXPECT_EQ(ScrapButtonBitmapId(3, TRUE), 370u);
    // Disabled wins over the state: 367 comes back for all four.
    for (int state = 0; state < 4; ++state)
        EXPECT_EQ(ScrapButtonBitmapId(state, FALSE), 367u);
}

} // namespace
