// Thread ids and the clock.
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Starts at 1 because 0 in t_threadId marks a thread without an id.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

} // namespace

namespace ClockInternal {

// Relaxed order is enough: the atomic addition alone keeps ids distinct, and no other data is
// published through the counter.
DWORD NewThreadId() { return g_nextThreadId.fetch_add(1, std::memory_order_relaxed); }

// Must run on the thread that is to carry the id, since t_threadId is per thread.
void AdoptThreadId(DWORD id) { t_threadId = id; }

} // namespace ClockInternal

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
    return t_threadId;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ULONGLONG GetTickCount64()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
