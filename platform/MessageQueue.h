// Inside the layer: the message queues of threads and the registry of message windows, shared by
// the queue, timer, window and send calls. Everything here is guarded by the wait domain's lock
// unless said otherwise.
#pragma once

#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/WaitDomain.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace MessageQueue {

using WaitDomain::Clock;
using WaitDomain::Deadline;
using Lock = std::unique_lock<std::mutex>;

inline constexpr size_t kMaxPostedMessages = 10000;
inline constexpr DWORD kHungAfterMs = 5000;

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD queuedAt;
    LRESULT result = 0;
    bool taken = false;
    bool done = false;
    bool delivered = false;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    DWORD interval;
    Clock::time_point due;
    TIMERPROC proc;
};

// Everything but the hook is guarded by the domain lock.
struct Queue {
    explicit Queue(DWORD id) : threadId(id) {}

    const DWORD threadId;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 1;
    bool quitPosted = false;
    int quitCode = 0;
    bool ended = false;
    int waiting = 0;
    DWORD lastPoll = GetTickCount();

    std::mutex hookMutex;
    std::function<void()> hook;
};

struct WindowRecord {
    CMessageWindow* window;
    std::shared_ptr<Queue> queue;
    bool destroying = false;
};

// Guarded by the domain lock; never destroyed, as threads may end while the program exits.
struct Registry {
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
    std::unordered_map<HWND, WindowRecord> windows;
    uintptr_t nextWindow = 0x10000;
};

Registry& Reg();

// The calling thread's queue, made on first use, and a shared reference to it.
Queue& CurrentQueueLocked();
std::shared_ptr<Queue> CurrentQueue();
WindowRecord* FindWindowRecord(HWND hwnd);
// Calls the queue's wake hook; without the domain lock.
void Wake(Queue& queue);
// A thread hangs when it has not looked at its queue for 5000 ms while it is not waiting for
// messages, and a message has waited that long, or it is still inside the handler of the
// sender's own message. A thread idle in another event loop with an empty queue is not hung.
bool IsHung(const Queue& queue, const SentMessage* own = nullptr);
// Hands the oldest incoming sent message to its window and wakes the sender. Domain lock held on
// entry and exit, released while the window handles the message.
void HandleOneSent(Lock& lock, Queue& queue);

// The cursor position that stamps the messages of every queue; any thread.
POINT QueueCursorPos();

bool InRange(UINT message, UINT filterMin, UINT filterMax);
bool MatchesWindow(HWND hwnd, HWND filter);

// Timers (MessageTimer.cpp).
// When the next timer that passes the filter is due; none without one.
Deadline NextTimer(const Queue& queue, HWND filter, UINT filterMin, UINT filterMax);
// Takes (or with remove false, copies) a due timer that passes the filter.
bool TakeTimer(Queue& queue, MSG* out, HWND filter, bool remove);
bool HasDueTimer(const Queue& queue);
bool IsLiveTimer(const Queue& queue, HWND hwnd, UINT_PTR id, TIMERPROC proc);
void RemoveTimersOf(Queue& queue, HWND hwnd);

// The message queue of a thread made by the layer exists before the thread runs, so that thread
// messages posted right after its creation are kept; it ends with the thread (its windows
// destroyed, senders waiting on it released).
void CreateThreadQueue(DWORD threadId);
void EndThreadQueue(DWORD threadId);

} // namespace MessageQueue
