// The status pop-up as a window: its timer ends the wait, hides the window and tells the owner
// only when it was asked to.
#include "reader/UserStatusView.h"

#include "ReaderWindowTest.h"

namespace {

TEST(UserStatusViewTest, TimedWaitHidesWhenItsTimerFiresAndPostsOnlyWithNotify)
{
    for (BOOL notify : {TRUE, FALSE}) {
        SCOPED_TRACE(notify);
        RecordingOwner owner({UM_STATUS_DONE});
        ASSERT_TRUE(owner.Make(400, 300));
        CUserStatusView status;
        ASSERT_TRUE(status.Create(&owner));
        EXPECT_FALSE(status.IsWindowVisible());
        EXPECT_EQ(status.GetDlgCtrlID(), 343);
        CBitmap sign;
        ASSERT_TRUE(sign.LoadBitmap(392));
        const RECT rect{300, 40, 350, 89};
        // A time of 1 makes this a timed wait, so pumping messages is enough to end it and no
        // Cancel is needed.
        ASSERT_TRUE(status.Show(&rect, 1, notify, TRUE, &sign));
        EXPECT_TRUE(status.IsWindowVisible());
        EXPECT_TRUE(PumpUntil([&] { return !status.IsWindowVisible(); }));
        EXPECT_EQ(status.GetState(), 0);
        // The notice may arrive after the window is hidden, so the queue gets more time. Without
        // notify this also gives an unwanted notice the chance to show up.
        PumpFor(50);
        std::vector<RecordedMessage> done = owner.Taken(UM_STATUS_DONE);
        if (notify) {
            ASSERT_EQ(done.size(), 1u);
            EXPECT_EQ(done[0].wParam, 0u);
        } else {
            EXPECT_TRUE(done.empty());
        }
        status.DestroyWindow();
    }
}

TEST(UserStatusViewTest, WaitForAKeyEndsByCancelWithTheUsersNotice)
{
    RecordingOwner owner({UM_STATUS_DONE});
    ASSERT_TRUE(owner.Make(400, 300));
    CUserStatusView status;
    ASSERT_TRUE(status.Create(&owner));
    const RECT rect{300, 40, 350, 89};
    // Time 0 sets no timer, so only Cancel can end this wait; a null picture is accepted.
    ASSERT_TRUE(status.Show(&rect, 0, TRUE, TRUE, nullptr));
    // FALSE although this call ends the wait; the second returns TRUE because nothing is pending,
    // and it must not post again, as the count of one below confirms.
    EXPECT_FALSE(status.Cancel(FALSE));
    EXPECT_TRUE(status.Cancel(FALSE));
    EXPECT_FALSE(status.IsWindowVisible());
    PumpUntil([&] { return !owner.Taken(UM_STATUS_DONE).empty(); }, 500);
    std::vector<RecordedMessage> done = owner.Taken(UM_STATUS_DONE);
    ASSERT_EQ(done.size(), 1u);
    // 1 says that the user ended the wait, where a timer that runs out posts 0.
    EXPECT_EQ(done[0].wParam, 1u);
    status.DestroyWindow();
}

TEST(UserStatusViewTest, ZoomLevelShowsItsPictureInTheRoundedRegion)
{
    RecordingOwner owner({});
    ASSERT_TRUE(owner.Make(220, 280));
    CUserStatusView status;
    ASSERT_TRUE(status.Create(&owner));
    // The region is in the window's own coordinates. The system owns it after this call, so the
    // test must not delete it.
    status.SetWindowRgn(CreateRoundRectRgn(3, 2, 150, 236, 12, 12), FALSE);
    CBitmap level;
    ASSERT_TRUE(level.LoadBitmap(339));
    const RECT rect{30, 20, 182, 258};
    // The time is long enough for the pop-up to be still showing when the picture is taken.
    ASSERT_TRUE(status.Show(&rect, 30, FALSE, TRUE, &level));
    PumpFor(30);
    std::unique_ptr<gfx::Bitmap> picture = CaptureWindowPicture(owner);
    ASSERT_NE(picture, nullptr);
    gfx::ARGB inside = 0, corner = 0, ground = 0;
    // The capture is of the owner, so the pop-up's corner at 30, 20 is added. The rectangle is 152
    // by 238, which puts 76, 120 near its middle.
    picture->GetPixel(30 + 76, 20 + 120, &inside);
    // 1, 1 lies outside because the region starts at 3, 2.
    picture->GetPixel(30 + 1, 20 + 1, &corner); // outside the region: the owner shows through
    picture->GetPixel(5, 5, &ground);
    // The mask drops the alpha byte, so only the colours are compared.
    EXPECT_NE(inside & 0xFFFFFF, ground & 0xFFFFFF);
    EXPECT_EQ(corner & 0xFFFFFF, ground & 0xFFFFFF);
    SavePicture(owner, "zoom-level-popup");
    status.DestroyWindow();
}

} // namespace
