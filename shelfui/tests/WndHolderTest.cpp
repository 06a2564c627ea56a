// The focus ring: which window comes next or before, over a faked window state.
#include "shelfui/WndHolder.h"

#include "platform/window/Wnd.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Windows missing from the maps read as false, so each window is visible and enabled until a test
// says otherwise.
class CFakeWindowState : public CWindowStateQuery {
public:
    BOOL IsVisible(CWnd* window) override { return !hidden[window]; }
    BOOL IsEnabled(CWnd* window) override { return !disabled[window]; }
    CWnd* GetFocus() override { return focus; }
    std::map<CWnd*, bool> hidden;
    std::map<CWnd*, bool> disabled;
    CWnd* focus = nullptr;
};

// The ring keeps the order in which the windows are added. It is given a pointer to state, so
// state is declared first: it is then built before the ring and destroyed after it.
struct RingFixture : ::testing::Test {
    CWnd windows[5];
    CWnd outside;
    CFakeWindowState state;
    CWndHolder ring{&state};
    RingFixture()
    {
        for (CWnd& window : windows)
            ring.Add(&window);
    }
};

TEST_F(RingFixture, WalksBothWaysSkippingHiddenAndDisabledWindows)
{
    state.hidden[&windows[0]] = true;
    state.disabled[&windows[2]] = true;
    state.hidden[&windows[4]] = true;
    EXPECT_EQ(&windows[1], ring.First());
    EXPECT_EQ(&windows[3], ring.Last());
    EXPECT_EQ(&windows[1], ring.Next()); // no focus: the first
    EXPECT_EQ(&windows[3], ring.Previous()); // no focus: the last
    state.focus = &windows[1];
    EXPECT_EQ(&windows[3], ring.Next());
    EXPECT_EQ(nullptr, ring.Previous()); // no wrap
    state.focus = &windows[3];
    EXPECT_EQ(nullptr, ring.Next()); // no wrap
    EXPECT_EQ(&windows[1], ring.Previous());
    state.focus = &windows[2]; // a disabled window may still hold the focus
    // The search starts from the focused window's place in the ring, even though that window would
    // itself be skipped.
    EXPECT_EQ(&windows[3], ring.Next());
    EXPECT_EQ(&windows[1], ring.Previous());
}

TEST_F(RingFixture, FocusOutsideTheRingGivesNothing)
{
    state.focus = &outside;
    // A focus outside the ring is not treated like no focus: it has no place to start from, so the
    // result is null and not the first window.
    EXPECT_EQ(nullptr, ring.Next());
    EXPECT_EQ(nullptr, ring.Previous());
    EXPECT_EQ(&windows[0], ring.First());
}

TEST_F(RingFixture, AllHiddenOrDisabledGivesNothing)
{
    // Odd places are hidden and even ones disabled, so either state alone must rule a window out.
    for (int i = 0; i < 5; ++i)
        (i % 2 ? state.hidden : state.disabled)[&windows[i]] = true;
    EXPECT_EQ(nullptr, ring.First());
    EXPECT_EQ(nullptr, ring.Last());
    EXPECT_EQ(nullptr, ring.Next());
    EXPECT_EQ(nullptr, ring.Previous());
    state.focus = &windows[2];
    // The focused window is disabled too and is not offered as its own neighbour.
    EXPECT_EQ(nullptr, ring.Next());
    EXPECT_EQ(nullptr, ring.Previous());
}

} // namespace
