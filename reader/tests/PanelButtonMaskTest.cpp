// The control panel's button mask: which bit enables which control, and the temporary mask.
#include "reader/PanelButtonMask.h"

#include <gtest/gtest.h>

namespace {

// Bits 0 and 1 share the page button, so that control cannot be traced back to a single bit. Bit
// 15 has no control and gives 0.
TEST(PanelButtonMaskTest, EachBitEnablesItsControl)
{
    EXPECT_EQ(CPanelButtonMask::ControlOfBit(0), IDC_PANEL_PAGE_BUTTON);
    EXPECT_EQ(CPanelButtonMask::ControlOfBit(1), IDC_PANEL_PAGE_BUTTON);
    EXPECT_EQ(CPanelButtonMask::ControlOfBit(2), ID_BACK);
    EXPECT_EQ(CPanelButtonMask::ControlOfBit(13), IDC_PAGE_SLIDER);
    EXPECT_EQ(CPanelButtonMask::ControlOfBit(14), ID_CLOSE_BOOK);
    EXPECT_EQ(CPanelButtonMask::ControlOfBit(15), 0u);
    for (int bit = 0; bit <= 14; ++bit) {
        SCOPED_TRACE(bit);
        const DWORD mask = DWORD{1} << bit;
        // Asking for the whole run of ids catches a bit that enables a second control, not just
        // one that misses its own.
        for (UINT id = ID_BACK; id <= ID_CLOSE_BOOK; ++id)
            EXPECT_EQ(CPanelButtonMask::Enables(mask, id), id == CPanelButtonMask::ControlOfBit(bit)) << id;
        // Either bit is enough: masks 0x1 and 0x2 enable the page button, 0x4 does not.
        EXPECT_EQ(CPanelButtonMask::Enables(mask, IDC_PANEL_PAGE_BUTTON), bit <= 1);
    }
    // The compact bit and unmasked controls enable nothing.
    EXPECT_FALSE(CPanelButtonMask::Enables(kCompactPanelBit, ID_CLOSE_BOOK));
    EXPECT_FALSE(CPanelButtonMask::Enables(0xFFFFFFFF, ID_PANEL_COMPACT));
}

// SetButtonMask returns TRUE only when it changes the stored value, so zero and a repeat of the
// present mask both give FALSE.
TEST(PanelButtonMaskTest, ZeroKeepsTheMaskAndANewMaskReplacesIt)
{
    CPanelButtonMask mask;
    EXPECT_EQ(mask.GetButtonMask(), kFullPanelMask);
    EXPECT_FALSE(mask.SetButtonMask(0));
    EXPECT_FALSE(mask.SetButtonMask(kFullPanelMask));
    EXPECT_TRUE(mask.SetButtonMask(0x4207));
    EXPECT_FALSE(mask.SetButtonMask(0));
    EXPECT_EQ(mask.GetButtonMask(), 0x4207u);
}

// PushButtonMask both sets and lifts the lock: the values with a bit among the top four lift it,
// the others set it. The first lock saves the mask, and a second must not overwrite that saved
// value or the restore would bring back the locked mask.
TEST(PanelButtonMaskTest, OneTemporaryMaskAtATimeAndTheRestoreGivesTheFirstSavedMask)
{
    CPanelButtonMask mask;
    mask.SetButtonMask(0x8407);
    EXPECT_FALSE(mask.PushButtonMask(0x80000000)); // nothing to restore: no change
    EXPECT_EQ(mask.GetButtonMask(), 0x8407u);
    EXPECT_FALSE(mask.HasTemporaryMask());

    // 0x8407 has bits 15, 10, 2, 1 and 0; of these 0x4003 leaves bits 1 and 0, hence 0x0003.
    EXPECT_TRUE(mask.PushButtonMask(0x8407 & 0x4003));
    EXPECT_EQ(mask.GetButtonMask(), 0x0003u);
    EXPECT_EQ(mask.GetSavedMask(), 0x8407u);
    EXPECT_FALSE(mask.PushButtonMask(0x8000)); // a second lock is ignored
    EXPECT_EQ(mask.GetButtonMask(), 0x0003u);

    EXPECT_TRUE(mask.PushButtonMask(0x10000000));
    EXPECT_EQ(mask.GetButtonMask(), 0x8407u);
    EXPECT_FALSE(mask.HasTemporaryMask());
    EXPECT_FALSE(mask.PushButtonMask(0xF0000000));
    EXPECT_EQ(mask.GetButtonMask(), 0x8407u);
}

// Zero is a real mask here, unlike in SetButtonMask where it means no change. Whether a lock is on
// therefore cannot be read from the mask being nonzero.
TEST(PanelButtonMaskTest, TemporaryMaskOfNoButtonsIsInForceUntilLifted)
{
    CPanelButtonMask mask;
    EXPECT_TRUE(mask.PushButtonMask(0));
    EXPECT_TRUE(mask.HasTemporaryMask());
    EXPECT_EQ(mask.GetButtonMask(), 0u);
    EXPECT_FALSE(mask.PushButtonMask(0x4003));
    EXPECT_TRUE(mask.PushButtonMask(0x80000000));
    EXPECT_EQ(mask.GetButtonMask(), kFullPanelMask);
}

// During a lock SetButtonMask writes to the saved mask and still returns TRUE, although
// GetButtonMask does not move until the restore. Zero leaves both alone.
TEST(PanelButtonMaskTest, NewMaskDuringALockWaitsForTheLockToEnd)
{
    CPanelButtonMask mask;
    mask.PushButtonMask(0x4003);
    EXPECT_TRUE(mask.SetButtonMask(0x4607)); // a pane's update during the lock
    EXPECT_EQ(mask.GetButtonMask(), 0x4003u);
    EXPECT_EQ(mask.GetSavedMask(), 0x4607u);
    EXPECT_FALSE(mask.SetButtonMask(0));
    EXPECT_EQ(mask.GetButtonMask(), 0x4003u);
    mask.PushButtonMask(0x80000000);
    EXPECT_EQ(mask.GetButtonMask(), 0x4607u);
}

} // namespace
