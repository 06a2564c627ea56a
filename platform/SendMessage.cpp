// Sending messages: a direct call on the window's own thread, a wait for the answer from another
// thread, during which the sender handles what is sent to itself.
#include "platform/MessageQueue.h"

#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Sync.h"

namespace {

using namespace MessageQueue;

// How often a send without time-out while the receiver answers looks again whether it hangs.
constexpr DWORD kHungCheckMs = 250;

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
    std::shared_ptr<Queue> target = record->queue;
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

    Queue* self = (flags & SMTO_BLOCK) ? nullptr : &CurrentQueueLocked();
    if (self)
        ++self->waiting;
    Deadline deadline = WaitDomain::DeadlineAfter(timeout);
    bool answered = false;
    for (;;) {
        if (sent->done) {
            answered = true;
            break;
        }
        if (self && !self->sent.empty()) {
            HandleOneSent(lock, *self);
            continue;
        }
        if (WaitDomain::HasPassed(deadline)) {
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

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    Send(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
    return result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           DWORD_PTR* result)
{
    LRESULT answer = 0;
    if (!Send(hwnd, message, wParam, lParam, flags, timeout, &answer))
        return 0;
    if (result != nullptr)
        *result = static_cast<DWORD_PTR>(answer);
    return 1;
}
