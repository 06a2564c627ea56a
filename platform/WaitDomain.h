// Inside the layer: the one lock and condition under which every waitable object, thread and
// message queue changes state, so that a wait on several objects, or on objects and a message
// queue at once, sees one consistent picture and cannot miss a wake-up.
#pragma once

#include "platform/Handle.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

// A kernel object that a wait function can wait on. Both operations are called with the domain
// lock held.
class CWaitableObject : public CKernelObject {
public:
    virtual bool IsSignalledFor(DWORD threadId) const = 0;
    // Takes what a satisfied wait consumes: the signal of an auto-reset event, one count of a
    // semaphore, ownership of a mutex.
    virtual void Acquire(DWORD /*threadId*/) {}
};

namespace WaitDomain {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

std::unique_lock<std::mutex> Lock();
// Wakes every thread waiting in the domain; call after a change of state, with the lock held.
void NotifyAll();
// Sleeps until notified or the deadline (or spuriously); callers test their condition again.
void WaitUntil(std::unique_lock<std::mutex>& lock, const Deadline& deadline);
Deadline DeadlineAfter(DWORD milliseconds);
bool HasPassed(const Deadline& deadline);

// The waitable object a handle names, or null (also for a null or invalid handle).
CKernelRef<CWaitableObject> AsWaitable(HANDLE handle);

// The objects of one wait, checked and kept alive for as long as it lasts (even when another
// thread closes their handles meanwhile).
class WaitObjects {
public:
    WaitObjects() = default;
    WaitObjects(const WaitObjects&) = delete;
    WaitObjects& operator=(const WaitObjects&) = delete;
    ~WaitObjects();

    // False, with the last error set, when a handle names no waitable object or a wait-all names
    // one object twice.
    bool Take(DWORD count, const HANDLE* handles, bool waitAll);
    // With the lock held: the index of the object that satisfies the wait, after taking it (0 when
    // all are taken together), or -1 when the wait is not satisfied (also without objects).
    int TryAcquire(bool waitAll, DWORD threadId);

private:
    std::vector<CWaitableObject*> m_objects;
};

} // namespace WaitDomain
