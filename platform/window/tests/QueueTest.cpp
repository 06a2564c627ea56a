// The thread's message queue served from the toolkit's loop: posts and sends from workers, and
// timers of windows.
#include "WindowTestSupport.h"

#include <atomic>
#include <thread>

namespace {

// Checks that one modal loop on the test's own thread serves messages posted and sent by another
// thread as well as window timers. Each test makes a LogWnd, answers or counts messages in its
// m_onMessage hook, and runs PumpUntil until the state captured by the hook shows the result.
class QueueTest : public WindowTest {};

TEST_F(QueueTest, PostAndSendFromWorkersAreServedInAModalLoop)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 50, 50));
    std::atomic<int> posted{0};
    top.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message == WM_APP + 1) {
            posted = static_cast<int>(wParam);
            return true;
        }
        if (message == WM_APP + 2) {
            *result = static_cast<LRESULT>(wParam) * 2;
            return true;
        }
        return false;
    };
    HWND hwnd = top.m_hWnd;
    LRESULT answer = 0;
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        PostMessage(hwnd, WM_APP + 1, 42, 0);
        // SendMessage blocks the worker until the window's thread has answered, so the test must
        // pump before it joins; joining first would deadlock.
        answer = SendMessage(hwnd, WM_APP + 2, 21, 0);
        sent = true;
    });
    // The loop is woken by the queue itself: nothing here looks at the queue.
    EXPECT_TRUE(PumpUntil([&] { return posted == 42 && sent; }));
    worker.join();
    EXPECT_EQ(answer, 42);
}

TEST_F(QueueTest, TimerFiresOnItsWindowUntilKilled)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 50, 50));
    int fired = 0;
    top.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_TIMER && wParam == 7)
            ++fired;
        return false;
    };
    ASSERT_EQ(top.SetTimer(7, 10), 7u);
    EXPECT_TRUE(PumpUntil([&] { return fired >= 2; }));
    ASSERT_TRUE(top.KillTimer(7));
    int after = fired;
    // The predicate is never true, so the pump runs its full 150 ms, some fifteen periods of the
    // 10 ms timer, and a timer still alive would show.
    PumpUntil([] { return false; }, 150);
    EXPECT_EQ(fired, after);

    HWND gone = top.m_hWnd;
    top.DestroyWindow();
    EXPECT_EQ(SetTimer(gone, 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

} // namespace
