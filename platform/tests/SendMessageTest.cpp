/*
 * These tests send messages to windows on the same thread and on other threads, and check the
 * result, the error and the time taken. A send to another thread is answered only when that thread
 * looks at its queue, so most tests steer when it does: it pumps steadily, waits for an event
 * first, sleeps in its handler, or ends without pumping. Window handles pass between threads
 * through plain variables, which are read only after the owning thread has signalled an event.
 */
#include "MessageTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

constexpr UINT UM_PING = WM_APP + 1;
constexpr UINT UM_COUNT = WM_APP + 2;
// Ten seconds, for waits that should end long before. Reaching it means failure.
constexpr DWORD kLong = 10000;

} // namespace

TEST(SendMessage, CrossThreadSendRunsOnTheOwnerThreadAndReturnsItsResult)
{
    std::atomic<DWORD> handledOn{0};
    CWindowThread owner([&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The handler sees the window's other messages too, WM_NCDESTROY excepted, so it has to
        // let them pass.
        if (message != UM_PING)
            return 0;
        handledOn = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam) * 10 + lParam;
    });
    // 4 * 10 + 2 gives 42. The timed form below returns only success or failure and hands back the
    // handler's result, 1 * 10 + 3 = 13, through its last argument.
    EXPECT_EQ(SendMessage(owner.Hwnd(), UM_PING, 4, 2), 42);
    EXPECT_EQ(handledOn.load(), owner.ThreadId());

    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeout(owner.Hwnd(), UM_PING, 1, 3, SMTO_NORMAL, kLong, &result), 0);
    EXPECT_EQ(result, 13u);
}

TEST(SendMessage, SameThreadSendCallsTheWindowDirectly)
{
    // A plain int is enough, since the handler runs on this same thread.
    int calls = 0;
    CTestWindow window([&](UINT message, WPARAM, LPARAM) -> LRESULT { return message == UM_PING ? ++calls : 0; });
    EXPECT_EQ(SendMessage(window.m_hWnd, UM_PING, 0, 0), 1);
    EXPECT_EQ(window.SendMessage(UM_PING), 2);
}

TEST(SendMessage, TwoThreadsSendingToEachOtherDoNotDeadlock)
{
    // Each side answers a ping of depth n by pinging the other side with n - 1.
    HWND mine = nullptr;
    // Captures mine by reference, as that window does not exist yet. The variable is set before
    // the first ping goes out.
    CWindowThread other([&](UINT message, WPARAM depth, LPARAM) -> LRESULT {
        if (message != UM_PING)
            return 0;
        return depth == 0 ? 0 : SendMessage(mine, UM_PING, depth - 1, 0) + 1;
    });
    HWND theirs = other.Hwnd();
    CTestWindow window([&](UINT message, WPARAM depth, LPARAM) -> LRESULT {
        if (message != UM_PING)
            return 0;
        EXPECT_NE(depth % 2, 0u); // odd depths arrive here, on this thread
        return depth == 0 ? 0 : SendMessage(theirs, UM_PING, depth - 1, 0) + 1;
    });
    mine = window.m_hWnd;

    // Depth 8 goes to the other thread, 7 comes back here, and so on down to 0, which returns 0.
    // Each of the 8 levels above adds 1. It works only because a thread waiting in SendMessage
    // still answers messages sent to it; otherwise both would wait forever.
    EXPECT_EQ(SendMessage(theirs, UM_PING, 8, 0), 8);
}

TEST(SendMessage, TimeoutWithdrawsTheMessageFromAThreadThatDoesNotPump)
{
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> counted{0};
    HWND hwnd = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        CTestWindow window([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == UM_COUNT)
                counted += static_cast<int>(wParam);
            return 1;
        });
        hwnd = window.m_hWnd;
        SetEvent(ready);
        WaitForSingleObject(go, INFINITE); // busy: takes no messages
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    });
    WaitForSingleObject(ready, INFINITE);

    // A value the handler never returns, to show that a timeout leaves the result untouched.
    DWORD_PTR result = 99;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeout(hwnd, UM_COUNT, 1, 0, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 99u);

    SetEvent(go);
    // The two sends carry different amounts, so the sum tells which arrived: 10 for the second
    // alone, 11 if the first had stayed in the queue.
    EXPECT_NE(SendMessageTimeout(hwnd, UM_COUNT, 10, 0, SMTO_BLOCK, kLong, &result), 0);
    EXPECT_EQ(counted.load(), 10); // the withdrawn message never arrived
    PostMessage(hwnd, WM_QUIT, 0, 0);
    owner.join();
    CloseHandle(go);
    CloseHandle(ready);
}

TEST(SendMessage, NoTimeoutWhileTheReceiverIsAnswering)
{
    CWindowThread owner([](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == UM_PING)
            Sleep(300);
        return 5;
    });
    DWORD_PTR result = 0;
    // The handler takes 300 ms against a timeout of 20 ms. With SMTO_NOTIMEOUTIFNOTHUNG the sender
    // keeps waiting for a receiver that is at work; the second send lacks the flag and gives up.
    UINT flags = SMTO_BLOCK | SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG;
    EXPECT_NE(SendMessageTimeout(owner.Hwnd(), UM_PING, 0, 0, flags, 20, &result), 0);
    EXPECT_EQ(result, 5u);
    EXPECT_EQ(SendMessageTimeout(owner.Hwnd(), UM_PING, 0, 0, SMTO_BLOCK, 20, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
}

namespace {

class CSelfDeletingWindow : public CTestWindow {
public:
    using CTestWindow::CTestWindow;
    // The window must come from new, and nothing may touch it once this has run.
    void PostNcDestroy() override { delete this; }
};

struct ShortLivedOwner {
    HWND hwnd = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> destroyed{false};
};

// Makes a window, then ends after a while without ever taking a message.
DWORD OwnWindowAndLeave(LPVOID parameter)
{
    auto* owner = static_cast<ShortLivedOwner*>(parameter);
    auto* window = new CSelfDeletingWindow([owner](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_DESTROY)
            owner->destroyed = true;
        return 0;
    });
    owner->hwnd = window->m_hWnd;
    SetEvent(owner->ready);
    // Leaves the sender time to start its send and be waiting when the thread ends.
    Sleep(100);
    (void)window; // destroyed with its thread, and deletes itself then
    return 0;
}

} // namespace

TEST(SendMessage, SenderIsReleasedWhenTheReceivingThreadEnds)
{
    ShortLivedOwner owner;
    HANDLE thread = CreateThread(nullptr, 0, OwnWindowAndLeave, &owner, 0, nullptr);
    WaitForSingleObject(owner.ready, INFINITE);

    DWORD_PTR result = 0;
    DWORD before = GetTickCount();
    // Returning in under 30 s of a 60 s timeout, with an invalid handle as the error, shows that
    // the end of the thread released the sender and not the clock.
    EXPECT_EQ(SendMessageTimeout(owner.hwnd, UM_PING, 0, 0, SMTO_NORMAL, 60000, &result), 0);
    EXPECT_LT(GetTickCount() - before, 30000u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The owner structure lives on this stack, so the thread must be finished before the test
    // leaves.
    ASSERT_EQ(WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    EXPECT_TRUE(owner.destroyed.load());
    EXPECT_FALSE(IsWindow(owner.hwnd));
    EXPECT_EQ(SendMessage(owner.hwnd, UM_PING, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    CloseHandle(thread);
    CloseHandle(owner.ready);
}

TEST(SendMessage, AbortIfHungSkipsAQueueLeftUnreadButNotAnIdleOne)
{
    // Both receivers sit for over 5000 ms without looking at their queues. The first has a message
    // waiting all that time; the second is woken by its hook and pumps, as an event-driven thread does.
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Resets itself after each wait, so both threads can use it in turn.
    HANDLE ready = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HWND stuck = nullptr, idle = nullptr;
    std::thread stuckOwner([&] {
        CTestWindow window([](UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
        stuck = window.m_hWnd;
        SetEvent(ready);
        WaitForSingleObject(release, INFINITE);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    });
    WaitForSingleObject(ready, INFINITE);
    std::thread idleOwner([&] {
        HANDLE wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        SetMessageQueueWakeHook([wake] { SetEvent(wake); });
        CTestWindow window([](UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
        idle = window.m_hWnd;
        SetEvent(ready);
        for (bool quit = false; !quit;) {
            WaitForSingleObject(wake, INFINITE);
            MSG msg;
            // Empties the queue on each wake, because one signal may stand for several messages.
            // Sent messages are answered inside PeekMessage, so nothing has to be dispatched here.
            while (!quit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                quit = msg.message == WM_QUIT;
        }
        // The hook goes before the handle it signals is closed; a later message would otherwise
        // signal a closed handle.
        SetMessageQueueWakeHook({});
        CloseHandle(wake);
    });
    WaitForSingleObject(ready, INFINITE);
    PostMessage(stuck, UM_COUNT, 0, 0);
    Sleep(5300);

    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeout(idle, UM_PING, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kLong, &result), 0);
    DWORD before = GetTickCount();
    EXPECT_EQ(SendMessageTimeout(stuck, UM_PING, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kLong, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    // Giving up on a hung receiver also reports ERROR_TIMEOUT, so only the elapsed time, under 5 s
    // of the 10 s allowed, tells it from a real timeout.
    EXPECT_LT(GetTickCount() - before, kLong / 2);

    SetEvent(release);
    PostMessage(stuck, WM_QUIT, 0, 0);
    PostMessage(idle, WM_QUIT, 0, 0);
    stuckOwner.join();
    idleOwner.join();
    CloseHandle(release);
    CloseHandle(ready);
}
