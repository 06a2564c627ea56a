/*
 * Checks the message queue of a thread, the windows that receive from it, and its timers. Messages
 * are posted or sent, often from a helper thread, taken out with PeekMessage or GetMessage, and
 * handed by DispatchMessage to a window's handler, which may be a lambda that records what
 * arrives. The tests share the queue of the thread that runs them, so each begins with Drain; a
 * leftover message would otherwise be taken for one of its own.
 */
#include "MessageTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A generous limit in milliseconds for waits that should end by an event or a message and not by
// running out of time.
constexpr DWORD kLong = 10000;
constexpr UINT UM_A = WM_APP + 1;
constexpr UINT UM_B = WM_APP + 2;

// Passing -1 as the window limits PeekMessage to messages posted to the thread, which have no
// window.
HWND ThreadMessagesOnly() { return reinterpret_cast<HWND>(static_cast<intptr_t>(-1)); }

// Takes every message left in the calling thread's queue.
void Drain()
{
    MSG msg;
    // PeekMessage does not wait, so the loop ends once the queue is empty. Posted messages are
    // discarded without being dispatched.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace

TEST(MessageQueue, PeekFiltersByWindowAndRangeAndNoRemoveLeavesTheMessage)
{
    Drain();
    CTestWindow window;
    ASSERT_TRUE(PostMessage(window.m_hWnd, UM_A, 1, 0));
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), UM_B, 2, 0));
    ASSERT_TRUE(PostMessage(window.m_hWnd, WM_USER, 3, 0));

    MSG msg{};
    // The range covers none of the three messages, so nothing is found and nothing is removed.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_APP + 10, WM_APP + 20, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, ThreadMessagesOnly(), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UM_B);
    EXPECT_EQ(msg.hwnd, nullptr);
    // Equal limits select a single message number, which is found even though two older messages
    // are ahead of it.
    ASSERT_TRUE(PeekMessage(&msg, window.m_hWnd, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);

    std::vector<UINT> order;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        order.push_back(msg.message);
    // UM_B is still here because it was looked at with PM_NOREMOVE; the WM_USER message is gone
    // because it was removed.
    EXPECT_EQ(order, (std::vector<UINT>{UM_A, UM_B}));
}

TEST(MessageQueue, QuitComesAfterThePostedMessagesAndEndsGetMessage)
{
    Drain();
    PostThreadMessage(GetCurrentThreadId(), UM_A, 0, 0);
    // The quit request is held back until the posted messages are used up, so UM_B, although
    // posted later, still arrives first.
    PostQuitMessage(3);
    PostThreadMessage(GetCurrentThreadId(), UM_B, 0, 0);

    MSG msg{};
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, UM_A);
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, UM_B);
    // WM_QUIT passes a filter that would exclude it.
    ASSERT_EQ(GetMessage(&msg, nullptr, UM_A, UM_A), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // The quit is delivered once and does not stay in the queue.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, ThreadMessagesFromManyPostersKeepEachPostersOrder)
{
    Drain();
    DWORD self = GetCurrentThreadId();
    constexpr int kPosters = 3, kEach = 200;
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([=] {
            for (int i = 0; i < kEach; ++i)
                PostThreadMessage(self, UM_A, static_cast<WPARAM>(p), i);
        });
    }
    std::vector<LPARAM> next(kPosters, 0);
    MSG msg{};
    for (int n = 0; n < kPosters * kEach; ++n) {
        // GetMessage waits for the next message, so the posters can still be running and are
        // joined after the 600th.
        ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
        // wParam names the poster and lParam is its running number. Posters may interleave freely,
        // but each one's numbers must arrive as 0, 1, 2 and so on.
        ASSERT_EQ(msg.lParam, next[msg.wParam]);
        ++next[msg.wParam];
    }
    for (auto& poster : posters)
        poster.join();
}

TEST(MessageQueue, MessageTimeIsWhenTheMessageWasPosted)
{
    Drain();
    DWORD before = GetTickCount();
    PostThreadMessage(GetCurrentThreadId(), UM_A, 0, 0);
    DWORD after = GetTickCount();
    // Without this pause, a time stamped on retrieval could not be told from one stamped on
    // posting; now it would lie beyond after.
    Sleep(30);
    MSG msg{};
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), msg.time);
    EXPECT_LE(before, msg.time);
    EXPECT_LE(msg.time, after);
}

TEST(MessageWindow, DestroyedWindowGetsItsLastMessagesAndRefusesPosts)
{
    Drain();
    std::vector<UINT> seen;
    auto* window = new CTestWindow([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(message);
        return 0;
    });
    HWND hwnd = window->m_hWnd;
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
    EXPECT_EQ(CMessageWindow::FromHandle(hwnd), window);

    BOOL destroyedElsewhere = TRUE;
    // A window can be destroyed only by the thread that owns it, so this attempt fails and leaves
    // the window alive.
    std::thread([&] { destroyedElsewhere = DestroyWindow(hwnd); }).join();
    EXPECT_FALSE(destroyedElsewhere);

    PostMessage(hwnd, UM_A, 0, 0); // still queued when the window goes
    ASSERT_TRUE(window->DestroyWindow());
    // UM_A was still queued and is not delivered on the way out; the handler sees WM_DESTROY
    // alone.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_DESTROY}));
    EXPECT_EQ(window->m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, UM_A, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(hwnd));

    MSG msg{};
    // The queue still gives out the message of the destroyed window. Dispatching it returns 0
    // without calling the handler, so seen stays at one entry.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessage(&msg), 0); // dropped: nobody left to take it
    EXPECT_EQ(seen.size(), 1u);
    delete window;

    // Deleting a window object without DestroyWindow also ends its handle.
    auto* other = new CTestWindow;
    HWND otherHwnd = other->m_hWnd;
    delete other;
    EXPECT_FALSE(IsWindow(otherHwnd));
}

TEST(MessageQueue, WakeHookRunsOnThePostersThreadForPostsAndSends)
{
    Drain();
    CTestWindow window([](UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
    // Atomic, because the hook changes these on the posting thread while this thread reads them.
    std::atomic<int> wakes{0};
    std::atomic<DWORD> wokenFrom{0};
    SetMessageQueueWakeHook([&] {
        ++wakes;
        wokenFrom = GetCurrentThreadId();
    });

    DWORD posterId = 0;
    std::thread poster([&] {
        posterId = GetCurrentThreadId();
        PostMessage(window.m_hWnd, UM_A, 0, 0);
    });
    poster.join();
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(wokenFrom.load(), posterId);

    // A sender is served by pumping when the hook fires.
    HWND hwnd = window.m_hWnd;
    std::atomic<LRESULT> answer{0};
    std::thread sender([&] { answer = SendMessage(hwnd, UM_B, 0, 0); });
    // The second wake tells that the sender's message has arrived, so the pumping below has
    // something to serve.
    while (wakes.load() < 2)
        Sleep(1);
    MSG msg;
    // SendMessage blocks its thread until this one serves the message. The loop can use 0 for "no
    // answer yet" because the handler returns 1.
    while (answer.load() == 0)
        PeekMessage(&msg, hwnd, WM_NULL, WM_NULL, PM_NOREMOVE); // serves sent messages, leaves posted ones
    sender.join();
    EXPECT_EQ(answer.load(), 1);

    // An empty function takes the hook away, so the post below leaves the count at 2. It has to go
    // before this test returns, as it refers to local variables.
    SetMessageQueueWakeHook({});
    PostThreadMessage(GetCurrentThreadId(), UM_A, 0, 0);
    EXPECT_EQ(wakes.load(), 2);
    Drain();
}

TEST(MessageQueue, MsgWaitWakesOnObjectsOrInputAndServesSendersMeanwhile)
{
    Drain();
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    CTestWindow window([](UINT message, WPARAM, LPARAM) -> LRESULT { return message == UM_B ? 7 : 0; });
    HWND hwnd = window.m_hWnd;

    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);

    DWORD self = GetCurrentThreadId();
    std::thread([self] { PostThreadMessage(self, UM_A, 0, 0); }).join(); // from elsewhere
    // With one handle in the list, index 0 stands for the event and index 1 for waiting input.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kLong, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_KEY), WAIT_TIMEOUT); // not that kind
    Drain();

    // The sender sets the event only after its message was answered, so the wait must serve it.
    LRESULT answer = 0;
    std::thread sender([&] {
        answer = SendMessage(hwnd, UM_B, 0, 0);
        SetEvent(event);
    });
    // The result is the event's index, not that of input: serving the sent message does not end
    // the wait, but it lets the sender go on to SetEvent.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kLong, QS_POSTMESSAGE), WAIT_OBJECT_0);
    sender.join();
    // The join above makes it sound to read answer, which is not atomic, from this thread.
    EXPECT_EQ(answer, 7);
    CloseHandle(event);
}

namespace {

// Global because a timer procedure is a plain function pointer and cannot capture a local counter.
std::atomic<int> g_procCalls{0};

void CountingTimerProc(HWND, UINT message, UINT_PTR, DWORD)
{
    if (message == WM_TIMER)
        ++g_procCalls;
}

} // namespace

TEST(Timer, DeliversTimerMessagesUntilKilled)
{
    Drain();
    std::vector<WPARAM> ticks;
    CTestWindow window([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_TIMER)
            ticks.push_back(wParam);
        return 0;
    });
    ASSERT_EQ(SetTimer(window.m_hWnd, 0x8003, 10, nullptr), 0x8003u);
    // The time left until the next timer is due, which cannot exceed the 10 ms period.
    EXPECT_LE(GetQueueTimerDelay(), 10u);
    SetQueueCursorPos(POINT{-3, 41});
    MSG msg{};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
        EXPECT_EQ(msg.message, WM_TIMER);
        // A timer message is stamped with the cursor position as any other.
        EXPECT_EQ(msg.pt, (POINT{-3, 41}));
        // The position packs x and y into 16 bits each, so the low word of x = -3 is 65533 until
        // the cast to int16_t restores the sign.
        EXPECT_EQ(static_cast<int16_t>(LOWORD(GetMessagePos())), -3);
        DispatchMessage(&msg);
    }
    SetQueueCursorPos(POINT{0, 0});
    EXPECT_EQ(ticks, (std::vector<WPARAM>{0x8003, 0x8003, 0x8003}));
    ASSERT_TRUE(KillTimer(window.m_hWnd, 0x8003));
    EXPECT_FALSE(KillTimer(window.m_hWnd, 0x8003));
    // With the last timer gone there is nothing to wake up for.
    EXPECT_EQ(GetQueueTimerDelay(), INFINITE);

    g_procCalls = 0;
    // With no window, the id passed in is not kept: the returned one is new, and KillTimer needs
    // it.
    UINT_PTR id = SetTimer(nullptr, 0, 10, CountingTimerProc);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    ASSERT_EQ(msg.message, WM_TIMER);
    DispatchMessage(&msg);
    EXPECT_EQ(g_procCalls.load(), 1);
    KillTimer(nullptr, id);

    // A posted WM_TIMER whose lParam names no live timer is not called as a procedure.
    MSG forged{window.m_hWnd, WM_TIMER, 1, reinterpret_cast<LPARAM>(&CountingTimerProc), 0, {}};
    DispatchMessage(&forged);
    EXPECT_EQ(g_procCalls.load(), 1);
    // The forged message went to the window's handler as an ordinary WM_TIMER, so ticks grew from
    // 3 to 4 while the procedure's count stayed at 1.
    EXPECT_EQ(ticks.size(), 4u);
    Drain();
}
