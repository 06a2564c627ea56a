// The animation control: the progress dialog's clips open by id and play frame by frame on their
// timer until stopped or their repeats are done.
#include "WindowTestSupport.h"

#include "platform/Resource.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/ControlQt.h"

#include <cstdlib>

namespace {

// Drives an animation control with its messages alone and reads its progress through AnimateFrame.
// One control goes through opening, endless play, stopping and a single play in turn, so each step
// starts from the state the last one left.
class AnimateTest : public WindowTest {};

TEST_F(AnimateTest, OpensTheClipsAndPlaysThemOnItsTimer)
{
    RegisterStandardControls();
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 320, 120));
    HWND animate = CreateWindowEx(0, ANIMATE_CLASS, u"", WS_CHILD | WS_VISIBLE | ACS_CENTER | ACS_TRANSPARENT, 20, 20,
                                  280, 65, top.m_hWnd, reinterpret_cast<HMENU>(1020), nullptr, nullptr);
    ASSERT_NE(animate, nullptr);
    for (UINT clip : {165u, 166u, 167u, 169u}) {
        SCOPED_TRACE(clip);
        EXPECT_TRUE(SendMessage(animate, ACM_OPEN, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(clip))));
        EXPECT_EQ(winqt::AnimateFrame(animate), 0);
    }
    // A failed open also gives up the clip opened before it: the frame goes from 0 to -1.
    EXPECT_FALSE(SendMessage(animate, ACM_OPEN, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(168))));
    EXPECT_EQ(winqt::AnimateFrame(animate), -1);

    ASSERT_TRUE(SendMessage(animate, ACM_OPEN, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(165))));
    UpdateWindow(animate);
    auto first = CaptureWindowPicture(animate);
    // A repeat count of -1 plays without end, and the range 0 to -1 runs from the first frame to
    // the last.
    ASSERT_TRUE(SendMessage(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, -1)));
    EXPECT_TRUE(SendMessage(animate, ACM_ISPLAYING, 0, 0));
    // The picture before play was of frame 0, so waiting for frame 3 leaves time for the page to
    // change.
    ASSERT_TRUE(PumpUntil([&] { return winqt::AnimateFrame(animate) >= 3; }, 3000));
    UpdateWindow(animate);
    auto later = CaptureWindowPicture(animate);
    if (const char* dir = std::getenv("KVF_PNG_DIR"))
        later->SavePng(std::string(dir) + "/animation-165.png");
    int differing = 0;
    for (int y = 0; y < first->Height(); ++y)
        for (int x = 0; x < first->Width(); ++x) {
            gfx::ARGB a = 0, b = 0;
            first->GetPixel(x, y, &a);
            later->GetPixel(x, y, &b);
            differing += a != b;
        }
    EXPECT_GT(differing, 0); // the page has moved on

    SendMessage(animate, ACM_STOP, 0, 0);
    EXPECT_FALSE(SendMessage(animate, ACM_ISPLAYING, 0, 0));
    const int stopped = winqt::AnimateFrame(animate);
    // The condition is never met, so this keeps the timer served for the full 300 ms; a clip still
    // running would move on.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(winqt::AnimateFrame(animate), stopped);

    // Played once: it ends on its last frame.
    const SAnimationClip* clip = FindAnimationClip(165);
    // The same range with a count of 1 must end by itself, at index frames - 1 because frames
    // count from 0.
    ASSERT_TRUE(SendMessage(animate, ACM_PLAY, 1, MAKELPARAM(0, -1)));
    ASSERT_TRUE(PumpUntil([&] { return !SendMessage(animate, ACM_ISPLAYING, 0, 0); }, 5000));
    EXPECT_EQ(winqt::AnimateFrame(animate), clip->frames - 1);
    DestroyWindow(animate);
}

} // namespace
