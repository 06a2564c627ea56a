// Message queues, message windows, sending across threads and timers, on the layer's wait domain.
#include "platform/Message.h"

#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/WaitDomain.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using WaitDomain::Clock;
using WaitDomain::Deadline;
using Lock = std::unique_lock<std::mutex>;

// Limit of one queue's posted messages alone: PostToQueue refuses the next one with
// ERROR_NOT_ENOUGH_QUOTA. Sent messages, timers and the quit flag do not count towards it.
constexpr size_t kMaxPostedMessages = 10000;
constexpr DWORD kHungAfterMs = 5000;
// SetTimer clamps to these bounds, so an elapse of 0 gives a 10 ms timer.
constexpr DWORD kMinTimerMs = 10;
constexpr DWORD kMaxTimerMs = 0x7FFFFFFF;
// How often a send without time-out while the receiver answers looks again whether it hangs.
constexpr DWORD kHungCheckMs = 250;

// One send in flight, shared by the sender's stack and the receiver's queue. Shared ownership lets
// a sender give up while the handler still runs: the handler then writes its result into a record
// that nobody reads. The fields below the arguments change only under the domain lock.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD queuedAt;
    LRESULT result = 0;
    // Set once the receiver has removed the message from its queue; from then on a sender that
    // times out can no longer withdraw it.
    bool taken = false;
    bool done = false;
    // Tells a real answer from an ending: done without delivered means that no window handled the
    // message, and Send fails even though the wait is over.
    bool delivered = false;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    DWORD interval;
    Clock::time_point due;
    // Travels as the lParam of WM_TIMER; DispatchMessage calls it only after finding a live timer
    // with the same procedure.
    TIMERPROC proc;
};

// Everything but the hook is guarded by the domain lock.
struct Queue {
    explicit Queue(DWORD id) : threadId(id) {}

    const DWORD threadId;
    std::deque<MSG> posted;
    // Handled before posted messages by GetMessage and PeekMessage, and also while this thread
    // itself waits in a send without SMTO_BLOCK.
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 1;
    // A flag rather than a queued message, so WM_QUIT comes after the matching posted messages,
    // and several PostQuitMessage calls before it is taken yield one WM_QUIT with the last code.
    bool quitPosted = false;
    int quitCode = 0;
    bool ended = false;
    // Counts the waits this thread is inside. Above zero the thread is not considered hung,
    // however old its lastPoll is.
    int waiting = 0;
    DWORD lastPoll = GetTickCount();

    // Separate from the domain lock, so that the hook runs without it. The hook is called with
    // this mutex held, so it must not post to its own queue or replace itself: both would lock the
    // mutex a second time.
    std::mutex hookMutex;
    std::function<void()> hook;
};

// The window pointer is not owned. The record is removed by DestroyWindow, by the window's
// destructor or when its queue closes, whichever comes first.
struct WindowRecord {
    CMessageWindow* window;
    std::shared_ptr<Queue> queue;
    bool destroying = false;
};

// Guarded by the domain lock; never destroyed, as threads may end while the program exits.
struct Registry {
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
    std::unordered_map<HWND, WindowRecord> windows;
    // Handles go up by 4: 0x10000, then 0x10004. They therefore stay clear of null and of the -1
    // that stands for thread messages.
    uintptr_t nextWindow = 0x10000;
};

Registry& Reg()
{
    static Registry* registry = new Registry;
    return *registry;
}

void CloseQueue(const std::shared_ptr<Queue>& queue, bool destroyWindows);

// Ends the queue of a thread that the layer did not start when the thread exits.
struct QueueOwner {
    std::shared_ptr<Queue> queue;
    ~QueueOwner()
    {
        // No windows are destroyed through messages here: their handlers would run in the middle
        // of the thread's own teardown. CloseQueue just detaches them.
        if (queue)
            CloseQueue(queue, false);
    }
};

thread_local QueueOwner t_queue;
thread_local DWORD t_messageTime = 0;

// The filter value -1 selects messages posted without a window.
HWND ThreadMessagesOnly() { return reinterpret_cast<HWND>(static_cast<intptr_t>(-1)); }

// The calling thread's queue, made on first use. Domain lock held.
Queue& CurrentQueueLocked()
{
    // The cached pointer spares the map lookup. An ended queue is not reused, as nothing can reach
    // it through the registry any more.
    if (t_queue.queue && !t_queue.queue->ended)
        return *t_queue.queue;
    DWORD self = GetCurrentThreadId();
    // The slot may already hold a queue made by CreateThreadQueue, with messages posted before the
    // thread first asked for one; taking it over keeps them.
    auto& slot = Reg().queues[self];
    if (!slot || slot->ended)
        slot = std::make_shared<Queue>(self);
    t_queue.queue = slot;
    return *slot;
}

// The pointer holds only while the domain lock is held. After any unlock the record may have been
// erased, so callers look it up again or copy what they need first.
WindowRecord* FindWindowRecord(HWND hwnd)
{
    auto it = Reg().windows.find(hwnd);
    return it != Reg().windows.end() ? &it->second : nullptr;
}

// Call without the domain lock: the hook is outside code and may call back into functions that
// take it.
void Wake(Queue& queue)
{
    std::lock_guard<std::mutex> guard(queue.hookMutex);
    if (queue.hook)
        queue.hook();
}

// A thread hangs when it has not looked at its queue for 5000 ms while it is not waiting for
// messages, and a message has waited that long, or it is still inside the handler of the
// sender's own message. A thread idle in another event loop with an empty queue is not hung.
bool IsHung(const Queue& queue, const SentMessage* own = nullptr)
{
    if (queue.waiting > 0)
        return false;
    DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: with lastPoll at 0xFFFFFF00 and
    // now at 0x100 the difference is 512 ms.
    if (now - queue.lastPoll <= kHungAfterMs)
        return false;
    // Looking at the front is enough, as messages are appended in time order and the front is the
    // oldest.
    bool oldPosted = !queue.posted.empty() && now - queue.posted.front().time > kHungAfterMs;
    bool oldSent = !queue.sent.empty() && now - queue.sent.front()->queuedAt > kHungAfterMs;
    // A taken message has left the sent queue, so the age test above cannot see it; the sender
    // passes its own record to cover that case.
    bool stuckInOwn = own != nullptr && own->taken && !own->done;
    return oldPosted || oldSent || stuckInOwn;
}

// Hands the oldest incoming sent message to its window and wakes the sender. Domain lock held on
// entry and exit, released while the window handles the message.
void HandleOneSent(Lock& lock, Queue& queue)
{
    // The queue must not be empty. The copied pointer keeps the record alive if the sender times
    // out during the handler.
    std::shared_ptr<SentMessage> sent = queue.sent.front();
    queue.sent.pop_front();
    sent->taken = true;
    WindowRecord* record = FindWindowRecord(sent->hwnd);
    // The window may have been destroyed after the message was queued. The sender is still
    // released then, with result 0 and delivered left false.
    CMessageWindow* window = record != nullptr && record->queue.get() == &queue ? record->window : nullptr;
    // Inside a handler the thread is not waiting for messages, whatever call it came from.
    int waiting = queue.waiting;
    queue.waiting = 0;
    lock.unlock();
    LRESULT result = window != nullptr ? window->WindowProc(sent->message, sent->wParam, sent->lParam) : 0;
    lock.lock();
    // The caller's count is put back exactly, so that its own decrement at the end of its wait
    // still balances.
    queue.waiting = waiting;
    queue.lastPoll = GetTickCount();
    sent->result = result;
    sent->delivered = window != nullptr;
    sent->done = true;
    // Senders wait on the shared domain, so all waiters wake and each checks its own condition
    // again.
    WaitDomain::NotifyAll();
}

bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    // Both bounds 0 mean no filter. Otherwise the range is inclusive: 0x100 to 0x108 passes both
    // ends.
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

bool MatchesWindow(HWND hwnd, HWND filter)
{
    if (filter == nullptr)
        return true;
    if (filter == ThreadMessagesOnly())
        return hwnd == nullptr;
    return hwnd == filter;
}

bool IsValidFilter(HWND filter) { return filter == nullptr || filter == ThreadMessagesOnly() || FindWindowRecord(filter); }

// Takes (or with remove false, copies) the next message that passes the filter: posted messages in
// order, then WM_QUIT, then a due timer. Domain lock held.
bool TakeMessage(Queue& queue, MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove)
{
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (MatchesWindow(it->hwnd, filter) && InRange(it->message, filterMin, filterMax)) {
            *out = *it;
            if (remove)
                queue.posted.erase(it);
            return true;
        }
    }
    // WM_QUIT ignores the window and range filters, so a loop that asks for a narrow range still
    // learns that it should end.
    if (queue.quitPosted) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), {}};
        if (remove)
            queue.quitPosted = false;
        return true;
    }
    if (!InRange(WM_TIMER, filterMin, filterMax))
        return false;
    Clock::time_point now = Clock::now();
    for (Timer& timer : queue.timers) {
        if (timer.due <= now && MatchesWindow(timer.hwnd, filter)) {
            *out = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), GetTickCount(), {}};
            // The next tick counts from now, not from the missed due time, so ticks do not pile
            // up: a 100 ms timer due at 100 and taken at 350 is next due at 450. A mere peek
            // leaves it due.
            if (remove)
                timer.due = now + std::chrono::milliseconds(timer.interval);
            return true;
        }
    }
    return false;
}

// When the next timer that passes the filter is due; none without one.
Deadline NextTimer(const Queue& queue, HWND filter, UINT filterMin, UINT filterMax)
{
    // An empty deadline means no timer, and so no limit from timers on the wait.
    Deadline next;
    if (!InRange(WM_TIMER, filterMin, filterMax))
        return next;
    for (const Timer& timer : queue.timers) {
        if (MatchesWindow(timer.hwnd, filter) && (!next || timer.due < *next))
            next = timer.due;
    }
    return next;
}

// An empty deadline counts as later than any time, so the result is empty only when both are.
Deadline Earlier(const Deadline& a, const Deadline& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

DWORD InputKind(UINT message)
{
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
        return QS_KEY;
    if (message == WM_MOUSEMOVE)
        return QS_MOUSEMOVE;
    if (message > WM_MOUSEMOVE && message <= WM_MOUSELAST)
        return QS_MOUSEBUTTON;
    if (message == WM_PAINT)
        return QS_PAINT;
    if (message == WM_TIMER)
        return QS_TIMER;
    // Everything else counts as a plain posted message; both bits are given so that a mask with
    // either one matches.
    return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

bool HasInput(const Queue& queue, DWORD wakeMask)
{
    for (const MSG& msg : queue.posted) {
        if (InputKind(msg.message) & wakeMask)
            return true;
    }
    // A pending quit has no entry in posted, so it is tested apart and counts as a posted message.
    if (queue.quitPosted && (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)))
        return true;
    if (wakeMask & QS_TIMER) {
        Clock::time_point now = Clock::now();
        for (const Timer& timer : queue.timers) {
            if (timer.due <= now)
                return true;
        }
    }
    return false;
}

// The queue that holds the timers of a window of the calling thread, or the thread's own for a
// null window; null (last error set) otherwise. Domain lock held.
std::shared_ptr<Queue> TimerQueue(HWND hwnd)
{
    if (hwnd == nullptr) {
        // Called for its side effect: it fills t_queue, which the next line returns as a shared
        // pointer.
        CurrentQueueLocked();
        return t_queue.queue;
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Timers belong to the window's thread, whose message loop delivers them, so other threads may
    // neither set nor kill them.
    if (record->queue->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return record->queue;
}

void RemoveTimersOf(Queue& queue, HWND hwnd)
{
    std::erase_if(queue.timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

void CloseQueue(const std::shared_ptr<Queue>& queue, bool destroyWindows)
{
    if (destroyWindows) {
        // One window per round, with the lock released in between: DestroyWindow takes the lock
        // itself, and its handlers may create or destroy other windows, which would break a
        // running iteration.
        for (;;) {
            HWND hwnd = nullptr;
            {
                auto lock = WaitDomain::Lock();
                for (auto& [handle, record] : Reg().windows) {
                    // A window already being destroyed would make DestroyWindow fail and be found
                    // again in each round, so it is passed over. For the same reason
                    // destroyWindows may be set only on the queue's own thread.
                    if (record.queue == queue && !record.destroying) {
                        hwnd = handle;
                        break;
                    }
                }
            }
            if (hwnd == nullptr)
                break;
            DestroyWindow(hwnd);
        }
    }
    // Declared before the guard below, so the old hook and whatever it captured are destroyed
    // after hookMutex is released.
    std::function<void()> hook;
    {
        auto lock = WaitDomain::Lock();
        queue->ended = true;
        // Releases the waiting senders. As delivered stays false, their Send fails with
        // ERROR_INVALID_WINDOW_HANDLE instead of waiting for an answer that cannot come.
        for (auto& sent : queue->sent)
            sent->done = true;
        queue->sent.clear();
        queue->posted.clear();
        queue->timers.clear();
        auto& windows = Reg().windows;
        for (auto it = windows.begin(); it != windows.end();) {
            if (it->second.queue == queue) {
                // Clears the handle of windows that are left, so their destructors return early
                // and do not look for a record.
                it->second.window->m_hWnd = nullptr;
                it = windows.erase(it);
            } else {
                ++it;
            }
        }
        auto it = Reg().queues.find(queue->threadId);
        // The slot may by now hold a newer queue under the same thread id; that one must stay.
        if (it != Reg().queues.end() && it->second == queue)
            Reg().queues.erase(it);
        WaitDomain::NotifyAll();
    }
    std::lock_guard<std::mutex> guard(queue->hookMutex);
    hook.swap(queue->hook);
}

// Needs the lock held. On success it returns with the lock released, on failure still held, so
// callers must not touch guarded state afterwards.
BOOL PostToQueue(Lock& lock, const std::shared_ptr<Queue>& queue, HWND hwnd, UINT message, WPARAM wParam,
                 LPARAM lParam)
{
    if (queue->posted.size() >= kMaxPostedMessages) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    queue->posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), {}});
    WaitDomain::NotifyAll();
    lock.unlock();
    Wake(*queue);
    return TRUE;
}

// Sends to a window of another thread or calls it directly on its own thread; false when the
// window does not exist or the time ran out (last error set).
bool Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout, LRESULT* result)
{
    auto lock = WaitDomain::Lock();
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // Keeps the queue alive through the unlocked stretches below, even if its thread ends
    // meanwhile.
    std::shared_ptr<Queue> target = record->queue;
    // On the window's own thread the handler is called directly, ahead of anything queued; waiting
    // for an answer here would block the thread that has to give it.
    if (target->threadId == GetCurrentThreadId()) {
        CMessageWindow* window = record->window;
        lock.unlock();
        *result = window->WindowProc(message, wParam, lParam);
        return true;
    }
    if ((flags & SMTO_ABORTIFHUNG) && IsHung(*target)) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam, GetTickCount()});
    target->sent.push_back(sent);
    WaitDomain::NotifyAll();
    lock.unlock();
    Wake(*target);
    lock.lock();

    // With SMTO_BLOCK the thread handles no incoming sends while it waits. Without it they are
    // served in the loop, so two threads that send to each other both get their answers.
    Queue* self = (flags & SMTO_BLOCK) ? nullptr : &CurrentQueueLocked();
    if (self)
        ++self->waiting;
    Deadline deadline = WaitDomain::DeadlineAfter(timeout);
    bool answered = false;
    for (;;) {
        // Tested before the deadline, so an answer that arrived together with the time-out still
        // counts.
        if (sent->done) {
            answered = true;
            break;
        }
        if (self && !self->sent.empty()) {
            HandleOneSent(lock, *self);
            continue;
        }
        if (WaitDomain::HasPassed(deadline)) {
            // The time is extended in steps while the receiver is alive. With a timeout of 1000 ms
            // and an answer after 1600 ms, the sender looks at about 1000, 1250 and 1500 and then
            // gets the answer.
            if ((flags & SMTO_NOTIMEOUTIFNOTHUNG) && !IsHung(*target, sent.get())) {
                deadline = WaitDomain::DeadlineAfter(kHungCheckMs);
                continue;
            }
            break;
        }
        WaitDomain::WaitUntil(lock, deadline);
    }
    if (self) {
        --self->waiting;
        // The thread answered sends during this wait, so it counts as having looked at its queue
        // just now.
        self->lastPoll = GetTickCount();
    }
    if (!answered) {
        // Not yet taken: withdrawn. Being handled: the answer is dropped when it comes.
        std::erase(target->sent, sent);
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    if (!sent->delivered) {
        // The window or its thread ended before it could answer.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    *result = sent->result;
    return true;
}

} // namespace

namespace WaitDomain {

void CreateThreadQueue(DWORD threadId)
{
    auto lock = Lock();
    // Makes the queue ahead of its first use by the thread, so that PostThreadMessage finds it at
    // once. An older queue under the same id is replaced.
    Reg().queues[threadId] = std::make_shared<Queue>(threadId);
}

void EndThreadQueue(DWORD threadId)
{
    std::shared_ptr<Queue> queue;
    {
        auto lock = Lock();
        auto it = Reg().queues.find(threadId);
        if (it == Reg().queues.end())
            return;
        queue = it->second;
    }
    // CloseQueue takes the domain lock itself, hence the scope above. Windows get their destroy
    // messages only when the thread ends its own queue; from another thread they are merely
    // detached.
    CloseQueue(queue, threadId == GetCurrentThreadId());
    if (t_queue.queue == queue)
        t_queue.queue.reset();
}

} // namespace WaitDomain

// Removes a window that is still registered, without sending WM_DESTROY or WM_NCDESTROY: the
// derived part is already gone and could not handle them.
CMessageWindow::~CMessageWindow()
{
    if (m_hWnd == nullptr)
        return;
    auto lock = WaitDomain::Lock();
    WindowRecord* record = FindWindowRecord(m_hWnd);
    if (record != nullptr && record->window == this) {
        RemoveTimersOf(*record->queue, m_hWnd);
        Reg().windows.erase(m_hWnd);
    }
    m_hWnd = nullptr;
}

// Ties the window to the calling thread: its messages are handled there, and only that thread may
// destroy it. FALSE when the object already has a window.
BOOL CMessageWindow::CreateMessageWindow()
{
    if (m_hWnd != nullptr)
        return FALSE;
    auto lock = WaitDomain::Lock();
    CurrentQueueLocked();
    HWND hwnd = reinterpret_cast<HWND>(Reg().nextWindow);
    Reg().nextWindow += 4;
    Reg().windows[hwnd] = WindowRecord{this, t_queue.queue};
    m_hWnd = hwnd;
    return TRUE;
}

BOOL CMessageWindow::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

// The lock is released on return, so the pointer is good only while the window's owner does not
// destroy the object.
CMessageWindow* CMessageWindow::FromHandle(HWND hwnd)
{
    auto lock = WaitDomain::Lock();
    WindowRecord* record = FindWindowRecord(hwnd);
    return record != nullptr ? record->window : nullptr;
}

BOOL CMessageWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Needed because the global PostMessage takes a null handle as the calling thread's own queue,
    // where the message would be queued without a window.
    if (m_hWnd == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CMessageWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CMessageWindow::WindowProc(UINT message, WPARAM, LPARAM)
{
    if (message == WM_NCDESTROY)
        PostNcDestroy();
    return 0;
}

BOOL IsWindow(HWND hwnd)
{
    auto lock = WaitDomain::Lock();
    return FindWindowRecord(hwnd) != nullptr ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto lock = WaitDomain::Lock();
    WindowRecord* record = FindWindowRecord(hwnd);
    // The destroying mark makes a second call from inside the WM_DESTROY handler fail instead of
    // recursing.
    if (record == nullptr || record->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (record->queue->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    record->destroying = true;
    CMessageWindow* window = record->window;
    lock.unlock();
    window->WindowProc(WM_DESTROY, 0, 0);
    lock.lock();
    // The handler ran without the lock, so the earlier record pointer may be stale and is looked
    // up again.
    record = FindWindowRecord(hwnd);
    if (record != nullptr) {
        RemoveTimersOf(*record->queue, hwnd);
        // From here the handle is invalid, also during WM_NCDESTROY. Messages still posted to it
        // stay queued, and DispatchMessage turns them away.
        Reg().windows.erase(hwnd);
    }
    lock.unlock();
    // The object is not touched after WM_NCDESTROY, so that it may delete itself there.
    window->m_hWnd = nullptr;
    window->WindowProc(WM_NCDESTROY, 0, 0);
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    // Written before the handle is looked up, so the process id is set even when the result is 0
    // for an unknown window.
    if (processId != nullptr)
        *processId = static_cast<DWORD>(getpid());
    auto lock = WaitDomain::Lock();
    WindowRecord* record = FindWindowRecord(hwnd);
    return record != nullptr ? record->queue->threadId : 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto lock = WaitDomain::Lock();
    if (hwnd == nullptr) {
        CurrentQueueLocked();
        return PostToQueue(lock, t_queue.queue, nullptr, message, wParam, lParam);
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Copied because PostToQueue unlocks before it wakes the queue, and the record may be erased
    // at that moment.
    std::shared_ptr<Queue> queue = record->queue;
    return PostToQueue(lock, queue, hwnd, message, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto lock = WaitDomain::Lock();
    auto it = Reg().queues.find(threadId);
    // Unlike PostMessage with a null window, this makes no queue: a thread the layer did not start
    // must have used its queue once before it can be posted to.
    if (it == Reg().queues.end() || it->second->ended) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    std::shared_ptr<Queue> queue = it->second;
    return PostToQueue(lock, queue, nullptr, message, wParam, lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // A failed send leaves result at 0, which looks like a handler's own 0; only the last error
    // tells them apart.
    Send(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
    return result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           DWORD_PTR* result)
{
    LRESULT answer = 0;
    // On failure the caller's result is left untouched.
    if (!Send(hwnd, message, wParam, lParam, flags, timeout, &answer))
        return 0;
    if (result != nullptr)
        *result = static_cast<DWORD_PTR>(answer);
    return 1;
}

void PostQuitMessage(int exitCode)
{
    std::shared_ptr<Queue> queue;
    {
        auto lock = WaitDomain::Lock();
        CurrentQueueLocked();
        queue = t_queue.queue;
        queue->quitPosted = true;
        queue->quitCode = exitCode;
        WaitDomain::NotifyAll();
    }
    Wake(*queue);
}

// Returns 1 for a message, 0 for WM_QUIT and -1 on error. A loop that tests only for nonzero would
// go on after an error with a message that was not filled in.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto lock = WaitDomain::Lock();
    Queue& queue = CurrentQueueLocked();
    ++queue.waiting;
    BOOL result;
    for (;;) {
        queue.lastPoll = GetTickCount();
        if (!queue.sent.empty()) {
            HandleOneSent(lock, queue);
            continue;
        }
        // Checked in each round, as a sent message handled above, or a change during the wait, may
        // have removed the filter's window.
        if (!IsValidFilter(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            result = -1;
            break;
        }
        if (TakeMessage(queue, msg, hwnd, filterMin, filterMax, true)) {
            t_messageTime = msg->time;
            result = msg->message == WM_QUIT ? 0 : 1;
            break;
        }
        // Sleeps until something is notified or the next matching timer is due; the loop then
        // looks at everything afresh, so a wake meant for another thread does no harm.
        WaitDomain::WaitUntil(lock, NextTimer(queue, hwnd, filterMin, filterMax));
    }
    --queue.waiting;
    return result;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = WaitDomain::Lock();
    Queue& queue = CurrentQueueLocked();
    queue.lastPoll = GetTickCount();
    // Sent messages are handled even when no posted one matches, so a thread that only polls still
    // answers its senders.
    while (!queue.sent.empty())
        HandleOneSent(lock, queue);
    if (!IsValidFilter(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!TakeMessage(queue, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
        return FALSE;
    t_messageTime = msg->time;
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (msg == nullptr)
        return 0;
    auto lock = WaitDomain::Lock();
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only the procedure of a live timer of this thread is called, never an arbitrary lParam.
        Queue& queue = CurrentQueueLocked();
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // Window, id and procedure must all match. If the timer was killed after its message was
        // taken, the procedure is not called and the message goes on to the window, if it has one.
        bool live = std::any_of(queue.timers.begin(), queue.timers.end(), [&](const Timer& timer) {
            return timer.hwnd == msg->hwnd && timer.id == msg->wParam && timer.proc == proc;
        });
        if (live) {
            lock.unlock();
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    if (msg->hwnd == nullptr)
        return 0;
    WindowRecord* record = FindWindowRecord(msg->hwnd);
    if (record == nullptr || record->queue->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    CMessageWindow* window = record->window;
    lock.unlock();
    return window->WindowProc(msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

// The time of the last message GetMessage or PeekMessage gave this thread, including one that was
// only looked at; 0 before the first.
LONG GetMessageTime() { return static_cast<LONG>(t_messageTime); }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask)
{
    // The count must stay below the maximum because the index after the last handle reports input:
    // with 2 handles, results 0 and 1 mean a handle and 2 means a message.
    if (count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    WaitDomain::WaitObjects objects;
    if (!objects.Take(count, handles, waitAll != FALSE))
        return WAIT_FAILED;

    DWORD self = GetCurrentThreadId();
    Deadline deadline = WaitDomain::DeadlineAfter(milliseconds);
    DWORD result = WAIT_TIMEOUT;
    {
        auto lock = WaitDomain::Lock();
        Queue& queue = CurrentQueueLocked();
        ++queue.waiting;
        for (;;) {
            queue.lastPoll = GetTickCount();
            // Handles are tried before messages, so a signaled object wins over waiting input.
            int index = objects.TryAcquire(waitAll != FALSE, self);
            if (index >= 0) {
                result = WAIT_OBJECT_0 + static_cast<DWORD>(index);
                break;
            }
            if (!queue.sent.empty()) {
                HandleOneSent(lock, queue);
                continue;
            }
            // Input ends the wait even with waitAll, whether or not the handles are signaled. The
            // messages stay in the queue for the caller to take.
            if (HasInput(queue, wakeMask)) {
                result = WAIT_OBJECT_0 + count;
                break;
            }
            if (milliseconds == 0 || WaitDomain::HasPassed(deadline))
                break;
            // Without QS_TIMER a due timer must not wake the thread, since HasInput would not
            // report it.
            Deadline timer = (wakeMask & QS_TIMER) ? NextTimer(queue, nullptr, 0, 0) : std::nullopt;
            WaitDomain::WaitUntil(lock, Earlier(deadline, timer));
        }
        --queue.waiting;
    }
    return result;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc)
{
    auto lock = WaitDomain::Lock();
    std::shared_ptr<Queue> queue = TimerQueue(hwnd);
    if (!queue)
        return 0;
    DWORD interval = std::clamp<DWORD>(elapse, kMinTimerMs, kMaxTimerMs);
    Timer timer{hwnd, idEvent, interval, Clock::now() + std::chrono::milliseconds(interval), timerProc};
    auto existing = std::find_if(queue->timers.begin(), queue->timers.end(), [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == idEvent;
    });
    // Setting a timer with the same window and id again replaces its interval and procedure and
    // starts its time anew.
    if (existing != queue->timers.end()) {
        *existing = timer;
    } else {
        if (hwnd == nullptr) {
            auto inUse = [&](UINT_PTR id) {
                return std::any_of(queue->timers.begin(), queue->timers.end(),
                                   [&](const Timer& t) { return t.hwnd == nullptr && t.id == id; });
            };
            // The given id is ignored for a new timer without a window. Zero is skipped because it
            // means failure; ids in use are skipped because two such timers could not be told
            // apart.
            while (queue->nextTimerId == 0 || inUse(queue->nextTimerId))
                ++queue->nextTimerId;
            timer.id = queue->nextTimerId++;
        }
        queue->timers.push_back(timer);
    }
    WaitDomain::NotifyAll();
    lock.unlock();
    Wake(*queue);
    // A window's timer may have id 0, but a return of 0 means failure, so 1 is returned for it.
    // KillTimer still needs the original id 0.
    return timer.id != 0 ? timer.id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR idEvent)
{
    auto lock = WaitDomain::Lock();
    std::shared_ptr<Queue> queue = TimerQueue(hwnd);
    if (!queue)
        return FALSE;
    // No old tick needs removing from posted: TakeMessage makes WM_TIMER from this list only when
    // asked.
    size_t removed = std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
    if (removed == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lock.unlock();
    Wake(*queue);
    return TRUE;
}

void SetMessageQueueWakeHook(std::function<void()> hook)
{
    std::shared_ptr<Queue> queue;
    {
        auto lock = WaitDomain::Lock();
        CurrentQueueLocked();
        queue = t_queue.queue;
    }
    std::lock_guard<std::mutex> guard(queue->hookMutex);
    // Wake holds the same mutex while it calls the hook, so once this returns the old hook is no
    // longer running. The swap leaves the old one in the parameter, destroyed after the guard is
    // released; an empty function turns the hook off.
    queue->hook.swap(hook);
}

DWORD GetQueueTimerDelay()
{
    auto lock = WaitDomain::Lock();
    Deadline next = NextTimer(CurrentQueueLocked(), nullptr, 0, 0);
    if (!next)
        return INFINITE;
    // Rounded up, so that an event loop sleeping this long does not wake just before the timer is
    // due: 0.4 ms left gives 1. An overdue timer gives 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}
