/*
 * Checks threads made by CreateThread and AfxBeginThread: suspended start, exit codes, handle
 * lifetime and thread messages. Most tests create the thread suspended, prepare handles, flags or
 * messages while it cannot run, then resume it and wait for its end before reading results. That
 * order matters because an auto-deleting thread object may vanish as soon as its thread finishes.
 * The exit codes are distinct numbers chosen by the thread functions, so a test can tell that its
 * own function ran to the end.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Limit in milliseconds for waits that should succeed, so a thread that never ends makes a test
// fail instead of hang.
constexpr DWORD kLong = 10000;

// Atomic because CountRun raises it on another thread. More than one test starts CountRun, so a
// test that reads the count sets it to 0 first.
std::atomic<int> g_runs{0};

// Hands its parameter back as the exit code, which lets a test check that both travelled through
// unchanged.
DWORD CountRun(LPVOID parameter)
{
    ++g_runs;
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

// Stays alive until the event passed as parameter is set, so the test decides when the thread
// ends.
UINT WaitForEvent(LPVOID parameter)
{
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 7;
}

} // namespace

TEST(Thread, CreatedSuspendedRunsOnlyAfterResumeAndIsWaitable)
{
    g_runs = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, CountRun, reinterpret_cast<LPVOID>(42), CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), id);

    // The full 50 ms must pass without the thread ending or counting a run; a thread that ignored
    // CREATE_SUSPENDED would most likely be caught here.
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_EQ(g_runs.load(), 0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    // ResumeThread returns the suspend count from before the call: 1 here, and 0 further down once
    // the thread has ended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    ASSERT_EQ(WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(g_runs.load(), 1);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // An ended thread stays signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, DuplicatedHandleOutlivesTheAutoDeletingThreadObject)
{
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Suspended, so the worker cannot finish and delete itself before its handle has been
    // duplicated.
    CWinThread* worker = AfxBeginThread(WaitForEvent, go, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->m_bAutoDelete);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), worker->m_hThread, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(worker->ResumeThread(), static_cast<DWORD>(-1));
    // From here on worker may be deleted at any moment, so the code below uses only the duplicate.
    SetEvent(go);

    // The worker object deletes itself and closes m_hThread; the duplicate still names the thread.
    ASSERT_EQ(WaitForSingleObject(copy, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(copy, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(copy);
    CloseHandle(go);
}

TEST(Thread, KeptThreadObjectReportsItsEnd)
{
    // Manual-reset and already set, so the thread function returns as soon as it is resumed.
    HANDLE go = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    CWinThread* worker = AfxBeginThread(WaitForEvent, go, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(worker, nullptr);
    // Must be cleared before the thread runs, or the object could delete itself while the test
    // still uses it. The test then owns the object and deletes it after the wait.
    worker->m_bAutoDelete = FALSE;
    EXPECT_EQ(worker->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    worker->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(*worker, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(worker->m_hThread, &code));
    EXPECT_EQ(code, 7u);
    delete worker;
    CloseHandle(go);
}

namespace {

// A thread with a message loop that records its thread messages and ends on WM_QUIT.
class CRecordingThread : public CWinThread {
public:
    // The vector is borrowed and must outlive the thread. It needs no lock, because the test reads
    // it only after the thread has ended.
    explicit CRecordingThread(std::vector<UINT>* seen) : m_seen(seen) {}

    BOOL InitInstance() override { return TRUE; }
    BOOL DispatchThreadMessageEx(MSG* msg) override
    {
        // Serves as the stop signal: it is not recorded, and its wParam becomes the quit code.
        if (msg->message == WM_APP + 9) {
            PostQuitMessage(static_cast<int>(msg->wParam));
            return TRUE;
        }
        m_seen->push_back(msg->message);
        return TRUE;
    }
    // The base class returns the quit code, so 5 posted by the test comes out as 105. The added
    // 100 proves that this override supplied the exit code.
    int ExitInstance() override { return CWinThread::ExitInstance() + 100; }

private:
    std::vector<UINT>* m_seen;
};

} // namespace

TEST(Thread, MessageLoopThreadTakesThreadMessagesInOrderFromTheMomentItIsMade)
{
    std::vector<UINT> seen;
    CWinThread* thread = AfxBeginThread(new CRecordingThread(&seen), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    // Posted before the thread has run at all: the queue exists from creation.
    for (UINT i = 0; i < 50; ++i)
        ASSERT_TRUE(thread->PostThreadMessage(WM_USER + i, 0, 0));
    // Posted last, so all fifty messages must be handled before the loop is told to quit.
    ASSERT_TRUE(thread->PostThreadMessage(WM_APP + 9, 5, 0));
    thread->ResumeThread();

    ASSERT_EQ(WaitForSingleObject(copy, kLong), WAIT_OBJECT_0);
    ASSERT_EQ(seen.size(), 50u);
    for (UINT i = 0; i < 50; ++i)
        EXPECT_EQ(seen[i], WM_USER + i);
    DWORD code = 0;
    GetExitCodeThread(copy, &code);
    EXPECT_EQ(code, 105u);
    CloseHandle(copy);
}

TEST(Thread, PostingToAnEndedThreadFails)
{
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, CountRun, nullptr, 0, &id);
    // The thread must have ended before the post, otherwise the failure would depend on timing.
    ASSERT_EQ(WaitForSingleObject(thread, kLong), WAIT_OBJECT_0);
    EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    CloseHandle(thread);
}
