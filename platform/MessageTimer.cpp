// Timers of windows and threads: they deliver WM_TIMER through the owner thread's queue.
#include "platform/MessageQueue.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Sync.h"

#include <algorithm>

namespace MessageQueue {

namespace {

// Keeps timers in the queue of the thread that owns them and turns a due one into a WM_TIMER
// message when the queue is read. SetTimer and KillTimer change the list under the domain lock and
// then wake the queue; NextTimer tells how long a wait may last and TakeTimer makes the message. A
// timer that is past due simply stays due until it is taken, so missed intervals give one message
// and do not pile up.
constexpr DWORD kMinTimerMs = 10;
constexpr DWORD kMaxTimerMs = 0x7FFFFFFF;

// The queue that holds the timers of a window of the calling thread, or the thread's own for a
// null window; null (last error set) otherwise. Domain lock held.
std::shared_ptr<Queue> TimerQueue(HWND hwnd)
{
    if (hwnd == nullptr) {
        return CurrentQueue();
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The record's queue belongs to the window's owner thread, so a thread can neither set nor
    // kill timers of another thread's window.
    if (record->queue->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return record->queue;
}

} // namespace

// When the next timer that passes the filter is due; none without one.
Deadline NextTimer(const Queue& queue, HWND filter, UINT filterMin, UINT filterMax)
{
    Deadline next;
    if (!InRange(WM_TIMER, filterMin, filterMax))
        return next;
    for (const Timer& timer : queue.timers) {
        if (MatchesWindow(timer.hwnd, filter) && (!next || timer.due < *next))
            next = timer.due;
    }
    return next;
}

bool TakeTimer(Queue& queue, MSG* out, HWND filter, bool remove)
{
    // One reading of the clock serves the whole pass. The first due timer in list order wins, not
    // the one due longest.
    Clock::time_point now = Clock::now();
    for (Timer& timer : queue.timers) {
        if (timer.due <= now && MatchesWindow(timer.hwnd, filter)) {
            *out = MSG{timer.hwnd,     WM_TIMER,        timer.id, reinterpret_cast<LPARAM>(timer.proc),
                       GetTickCount(), QueueCursorPos()};
            // The next due time counts from now, not from the old due time: due at 100 ms, taken
            // at 135 with interval 50, it is next due at 185.
            if (remove)
                timer.due = now + std::chrono::milliseconds(timer.interval);
            return true;
        }
    }
    return false;
}

bool HasDueTimer(const Queue& queue)
{
    Clock::time_point now = Clock::now();
    return std::any_of(queue.timers.begin(), queue.timers.end(), [&](const Timer& timer) { return timer.due <= now; });
}

// The procedure is compared too, so a timer set again under the same id with another procedure no
// longer matches the old one.
bool IsLiveTimer(const Queue& queue, HWND hwnd, UINT_PTR id, TIMERPROC proc)
{
    return std::any_of(queue.timers.begin(), queue.timers.end(),
                       [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id && timer.proc == proc; });
}

void RemoveTimersOf(Queue& queue, HWND hwnd)
{
    std::erase_if(queue.timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

} // namespace MessageQueue

using namespace MessageQueue;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc)
{
    auto lock = WaitDomain::Lock();
    std::shared_ptr<Queue> queue = TimerQueue(hwnd);
    if (!queue)
        return 0;
    // An elapse of 0 becomes 10 ms, so a timer is not due again the moment it is taken.
    DWORD interval = std::clamp<DWORD>(elapse, kMinTimerMs, kMaxTimerMs);
    Timer timer{hwnd, idEvent, interval, Clock::now() + std::chrono::milliseconds(interval), timerProc};
    auto existing = std::find_if(queue->timers.begin(), queue->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
    // Setting an existing timer again replaces its interval and procedure and restarts its wait.
    if (existing != queue->timers.end()) {
        *existing = timer;
    } else {
        if (hwnd == nullptr) {
            auto inUse = [&](UINT_PTR id) {
                return std::any_of(queue->timers.begin(), queue->timers.end(),
                                   [&](const Timer& t) { return t.hwnd == nullptr && t.id == id; });
            };
            // A thread timer gets an id of the queue's choosing; 0 and ids still in use are passed
            // over when the counter has wrapped.
            while (queue->nextTimerId == 0 || inUse(queue->nextTimerId))
                ++queue->nextTimerId;
            timer.id = queue->nextTimerId++;
        }
        queue->timers.push_back(timer);
    }
    // A waiting thread may be sleeping towards a later due time and has to work it out anew.
    WaitDomain::NotifyAll();
    lock.unlock();
    Wake(*queue);
    // A window timer may have id 0, but 0 means failure here, so 1 is returned for it.
    return timer.id != 0 ? timer.id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR idEvent)
{
    auto lock = WaitDomain::Lock();
    std::shared_ptr<Queue> queue = TimerQueue(hwnd);
    if (!queue)
        return FALSE;
    size_t removed = std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
    if (removed == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lock.unlock();
    Wake(*queue);
    return TRUE;
}

DWORD GetQueueTimerDelay()
{
    auto lock = WaitDomain::Lock();
    Deadline next = NextTimer(CurrentQueueLocked(), nullptr, 0, 0);
    if (!next)
        return INFINITE;
    // Rounded up, so 0.4 ms left gives 1; rounding down would give 0 and make the caller look
    // before the timer is due.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}
