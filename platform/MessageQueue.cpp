// Message queues of threads: posting, retrieval, dispatch, waits on objects and input, thread
// queues and the wake hook of a queue served by another event loop.
#include "platform/MessageQueue.h"

#include "platform/Clock.h"
#include "platform/Sync.h"

#include <algorithm>
#include <atomic>

namespace MessageQueue {

namespace {

void CloseQueue(const std::shared_ptr<Queue>& queue, bool destroyWindows);

// Ends the queue of a thread that the layer did not start when the thread exits.
struct QueueOwner {
    // The destructor runs at thread exit. It finds null if the thread had no queue or
    // EndThreadQueue already reset it. Windows still registered are dropped without WM_DESTROY,
    // since no handler should run this late in the thread.
    std::shared_ptr<Queue> queue;
    ~QueueOwner()
    {
        if (queue)
            CloseQueue(queue, false);
    }
};

thread_local QueueOwner t_queue;
thread_local DWORD t_messageTime = 0;
thread_local POINT t_messagePos;
// One packed value, x in the low 16 bits and y in the high, shared by all threads, so a reader
// gets both halves from the same store without taking a lock.
std::atomic<uint32_t> g_cursorPos{0};

HWND ThreadMessagesOnly() { return reinterpret_cast<HWND>(static_cast<intptr_t>(-1)); }

bool IsValidFilter(HWND filter)
{
    return filter == nullptr || filter == ThreadMessagesOnly() || FindWindowRecord(filter);
}

// Takes (or with remove false, copies) the next message that passes the filter: posted messages in
// order, then WM_QUIT, then a due timer. Domain lock held.
bool TakeMessage(Queue& queue, MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove)
{
    // The first match wins and those skipped keep their place. WM_QUIT is tested without the
    // filter, but a matching posted message is still taken before it.
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (MatchesWindow(it->hwnd, filter) && InRange(it->message, filterMin, filterMax)) {
            *out = *it;
            if (remove)
                queue.posted.erase(it);
            return true;
        }
    }
    if (queue.quitPosted) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), QueueCursorPos()};
        if (remove)
            queue.quitPosted = false;
        return true;
    }
    if (!InRange(WM_TIMER, filterMin, filterMax))
        return false;
    return TakeTimer(queue, out, filter, remove);
}

// An empty deadline means no limit, so the other one decides; two empty ones give an unlimited
// wait.
Deadline Earlier(const Deadline& a, const Deadline& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

// Maps a message number to its QS_ bits. For example, 0x0201 to 0x020A, buttons and wheel, give
// QS_MOUSEBUTTON, while WM_COMMAND falls through to both posted-message bits, so either bit in a
// wake mask finds it.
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
    return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

// Looks without removing anything, so the message is still there for the PeekMessage that follows.
// A pending WM_QUIT is a flag rather than a queue entry and counts as a posted message.
bool HasInput(const Queue& queue, DWORD wakeMask)
{
    for (const MSG& msg : queue.posted) {
        if (InputKind(msg.message) & wakeMask)
            return true;
    }
    if (queue.quitPosted && (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)))
        return true;
    return (wakeMask & QS_TIMER) && HasDueTimer(queue);
}

// Destroys the windows if asked, then marks the queue ended, releases its senders and removes it
// from the registry, and lastly drops the wake hook. destroyWindows needs the owning thread,
// because only that thread may destroy its windows.
void CloseQueue(const std::shared_ptr<Queue>& queue, bool destroyWindows)
{
    if (destroyWindows) {
        // DestroyWindow runs message handlers, so it is called without the lock and the map is
        // searched afresh each round, as handlers may have added or removed windows. Records
        // already being destroyed are passed over, or the search could pick the same one again.
        for (;;) {
            HWND hwnd = nullptr;
            {
                auto lock = WaitDomain::Lock();
                for (auto& [handle, record] : Reg().windows) {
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
    // Declared before the guard below, so it is destroyed after hookMutex is released: whatever
    // the hook function captured is freed outside the mutex.
    std::function<void()> hook;
    {
        auto lock = WaitDomain::Lock();
        queue->ended = true;
        // Messages not yet handled are marked done with no result set, and the NotifyAll below
        // lets their waiting senders see it instead of waiting for a thread that will not answer.
        for (auto& sent : queue->sent)
            sent->done = true;
        queue->sent.clear();
        queue->posted.clear();
        queue->timers.clear();
        auto& windows = Reg().windows;
        for (auto it = windows.begin(); it != windows.end();) {
            if (it->second.queue == queue) {
                it->second.window->m_hWnd = nullptr;
                it = windows.erase(it);
            } else {
                ++it;
            }
        }
        auto it = Reg().queues.find(queue->threadId);
        // The slot may already hold a newer queue under the same thread id, which must stay
        // registered.
        if (it != Reg().queues.end() && it->second == queue)
            Reg().queues.erase(it);
        WaitDomain::NotifyAll();
    }
    std::lock_guard<std::mutex> guard(queue->hookMutex);
    hook.swap(queue->hook);
}

// Expects the domain lock held. On success it releases the lock before Wake, so the hook runs
// outside it; on a full queue the lock stays with the caller. Time and cursor position are stamped
// here, at posting, not at retrieval.
BOOL PostToQueue(Lock& lock, const std::shared_ptr<Queue>& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (queue->posted.size() >= kMaxPostedMessages) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    queue->posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), QueueCursorPos()});
    WaitDomain::NotifyAll();
    lock.unlock();
    Wake(*queue);
    return TRUE;
}

} // namespace

POINT QueueCursorPos()
{
    uint32_t packed = g_cursorPos.load(std::memory_order_relaxed);
    // The casts to int16_t restore the sign: a stored low half of 0xFFFB comes back as x = -5, as
    // happens on a screen left of the main one.
    return POINT{static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)};
}

Registry& Reg()
{
    // Allocated once and not deleted, so it is still there when a thread-local QueueOwner closes
    // its queue during exit.
    static Registry* registry = new Registry;
    return *registry;
}

// The calling thread's queue, made on first use. Domain lock held.
Queue& CurrentQueueLocked()
{
    if (t_queue.queue && !t_queue.queue->ended)
        return *t_queue.queue;
    DWORD self = GetCurrentThreadId();
    auto& slot = Reg().queues[self];
    // A queue made beforehand by CreateThreadQueue is adopted with the messages already posted to
    // it; one that has ended is replaced.
    if (!slot || slot->ended)
        slot = std::make_shared<Queue>(self);
    t_queue.queue = slot;
    return *slot;
}

std::shared_ptr<Queue> CurrentQueue()
{
    CurrentQueueLocked();
    return t_queue.queue;
}

// Holding hookMutex during the call is what lets SetMessageQueueWakeHook and CloseQueue wait for a
// running hook. A hook that set itself again would lock the same mutex twice.
void Wake(Queue& queue)
{
    std::lock_guard<std::mutex> guard(queue.hookMutex);
    if (queue.hook)
        queue.hook();
}

// The unsigned differences stay right when the tick count wraps: from 0xFFFFFFF0 to 0x00000010 is
// 32 ms. The front entries are the oldest, so checking them is enough. A message being handled has
// left the sent list, so the sender passes its own to have it counted.
bool IsHung(const Queue& queue, const SentMessage* own)
{
    if (queue.waiting > 0)
        return false;
    DWORD now = GetTickCount();
    if (now - queue.lastPoll <= kHungAfterMs)
        return false;
    bool oldPosted = !queue.posted.empty() && now - queue.posted.front().time > kHungAfterMs;
    bool oldSent = !queue.sent.empty() && now - queue.sent.front()->queuedAt > kHungAfterMs;
    bool stuckInOwn = own != nullptr && own->taken && !own->done;
    return oldPosted || oldSent || stuckInOwn;
}

// Call with the lock held, on the queue's own thread and with sent not empty. The window is looked
// up again because it may have gone since the send; then the result is 0 and delivered is false.
// The lock is free while the handler runs, so the queue may have changed on return.
void HandleOneSent(Lock& lock, Queue& queue)
{
    std::shared_ptr<SentMessage> sent = queue.sent.front();
    queue.sent.pop_front();
    sent->taken = true;
    WindowRecord* record = FindWindowRecord(sent->hwnd);
    CMessageWindow* window = record != nullptr && record->queue.get() == &queue ? record->window : nullptr;
    // Inside a handler the thread is not waiting for messages, whatever call it came from.
    int waiting = queue.waiting;
    // With GetMessage waiting at 1, the handler runs at 0, so IsHung can notice a handler that
    // stalls; the 1 is put back afterwards.
    queue.waiting = 0;
    lock.unlock();
    LRESULT result = window != nullptr ? window->WindowProc(sent->message, sent->wParam, sent->lParam) : 0;
    lock.lock();
    queue.waiting = waiting;
    queue.lastPoll = GetTickCount();
    sent->result = result;
    sent->delivered = window != nullptr;
    sent->done = true;
    WaitDomain::NotifyAll();
}

bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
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

// Registers the queue under the id, so PostThreadMessage succeeds even before that thread makes
// its first message call.
void CreateThreadQueue(DWORD threadId)
{
    auto lock = WaitDomain::Lock();
    Reg().queues[threadId] = std::make_shared<Queue>(threadId);
}

void EndThreadQueue(DWORD threadId)
{
    std::shared_ptr<Queue> queue;
    {
        auto lock = WaitDomain::Lock();
        auto it = Reg().queues.find(threadId);
        if (it == Reg().queues.end())
            return;
        queue = it->second;
    }
    // Called from another thread, this drops the windows without messages, since their handlers
    // belong to the ending thread.
    CloseQueue(queue, threadId == GetCurrentThreadId());
    if (t_queue.queue == queue)
        t_queue.queue.reset();
}

} // namespace MessageQueue

using namespace MessageQueue;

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
    // This copy keeps the queue alive for the Wake after the lock is released, when the window's
    // record may already be gone.
    std::shared_ptr<Queue> queue = record->queue;
    return PostToQueue(lock, queue, hwnd, message, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto lock = WaitDomain::Lock();
    auto it = Reg().queues.find(threadId);
    if (it == Reg().queues.end() || it->second->ended) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    std::shared_ptr<Queue> queue = it->second;
    return PostToQueue(lock, queue, nullptr, message, wParam, lParam);
}

// Quitting is a flag, so a full queue cannot refuse it, and repeated calls before retrieval leave
// a single WM_QUIT with the last exit code.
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

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto lock = WaitDomain::Lock();
    Queue& queue = CurrentQueueLocked();
    // Counts the thread as waiting, which keeps IsHung false however long it sits idle here.
    ++queue.waiting;
    BOOL result;
    for (;;) {
        queue.lastPoll = GetTickCount();
        if (!queue.sent.empty()) {
            HandleOneSent(lock, queue);
            continue;
        }
        // Checked in each round, because a sent message or a wake-up may have come with the
        // destruction of the filter window.
        if (!IsValidFilter(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            result = -1;
            break;
        }
        if (TakeMessage(queue, msg, hwnd, filterMin, filterMax, true)) {
            t_messageTime = msg->time;
            t_messagePos = msg->pt;
            result = msg->message == WM_QUIT ? 0 : 1;
            break;
        }
        // Sleeps until a notification or the next timer that passes the filter, then starts over,
        // since the notification may concern another queue.
        WaitDomain::WaitUntil(lock, NextTimer(queue, hwnd, filterMin, filterMax));
    }
    --queue.waiting;
    lock.unlock();
    // Hooks run without the lock and may change the message, but the return value is already
    // fixed. WM_QUIT gives 0 and skips them.
    if (result == 1)
        CallGetMessageHooks(msg);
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
    // Handles every waiting sent message before looking at posted ones, even if the filter then
    // matches nothing.
    while (!queue.sent.empty())
        HandleOneSent(lock, queue);
    if (!IsValidFilter(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!TakeMessage(queue, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
        return FALSE;
    // Set for a message that was only looked at too, so GetMessageTime and GetMessagePos also
    // reflect a PM_NOREMOVE call.
    t_messageTime = msg->time;
    t_messagePos = msg->pt;
    lock.unlock();
    if (removeFlags & PM_REMOVE)
        CallGetMessageHooks(msg);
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
        // If the timer has been killed since, the message goes on to its window's WindowProc, or
        // is dropped when it names no window.
        if (IsLiveTimer(queue, msg->hwnd, msg->wParam, proc)) {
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
    // The record may be used only under the lock, so the object pointer is copied out before the
    // handler is called.
    CMessageWindow* window = record->window;
    lock.unlock();
    return window->WindowProc(msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LONG GetMessageTime() { return static_cast<LONG>(t_messageTime); }

// Position (100, 50) gives 0x00320064.
DWORD GetMessagePos() { return MAKELONG(static_cast<WORD>(t_messagePos.x), static_cast<WORD>(t_messagePos.y)); }

void NoteRetrievedMessage(const MSG& msg)
{
    t_messageTime = msg.time;
    t_messagePos = msg.pt;
}

void SetQueueCursorPos(POINT pt)
{
    // Going through WORD cuts each coordinate to 16 bits first; otherwise the sign bits of a
    // negative x would overwrite y.
    g_cursorPos.store(static_cast<uint32_t>(static_cast<WORD>(pt.x)) |
                          (static_cast<uint32_t>(static_cast<WORD>(pt.y)) << 16),
                      std::memory_order_relaxed);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    // The count must stay below the maximum because WAIT_OBJECT_0 + count is itself a result: with
    // 3 handles, 0 to 2 name an object and 3 means input.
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
            // Objects come first, then sent messages, then input, then the timeout. A signalled
            // object therefore wins over waiting input, and a zero timeout still gets one full
            // check.
            int index = objects.TryAcquire(waitAll != FALSE, self);
            if (index >= 0) {
                result = WAIT_OBJECT_0 + static_cast<DWORD>(index);
                break;
            }
            if (!queue.sent.empty()) {
                HandleOneSent(lock, queue);
                continue;
            }
            if (HasInput(queue, wakeMask)) {
                result = WAIT_OBJECT_0 + count;
                break;
            }
            if (milliseconds == 0 || WaitDomain::HasPassed(deadline))
                break;
            // A timer coming due sends no notification, so its time must limit the sleep; the next
            // round then finds it through HasInput.
            Deadline timer = (wakeMask & QS_TIMER) ? NextTimer(queue, nullptr, 0, 0) : std::nullopt;
            WaitDomain::WaitUntil(lock, Earlier(deadline, timer));
        }
        --queue.waiting;
    }
    return result;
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
    // Taking hookMutex waits for a running call of the old hook. The swap leaves the old function
    // in the parameter, which is destroyed after the guard has released the mutex.
    queue->hook.swap(hook);
}
