// The lock and condition shared by the layer's waitable objects and message queues.
#include "platform/WaitDomain.h"

namespace WaitDomain {

namespace {

// Never destroyed: threads may still wait or signal while the program exits.
struct Domain {
    std::mutex mutex;
    std::condition_variable changed;
};

Domain& TheDomain()
{
    static Domain* domain = new Domain;
    return *domain;
}

} // namespace

std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(TheDomain().mutex); }

void NotifyAll() { TheDomain().changed.notify_all(); }

void WaitUntil(std::unique_lock<std::mutex>& lock, const Deadline& deadline)
{
    if (deadline)
        TheDomain().changed.wait_until(lock, *deadline);
    else
        TheDomain().changed.wait(lock);
}

Deadline DeadlineAfter(DWORD milliseconds)
{
    constexpr DWORD kInfinite = 0xFFFFFFFFu;
    if (milliseconds == kInfinite)
        return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

bool HasPassed(const Deadline& deadline) { return deadline && Clock::now() >= *deadline; }

CWaitableObject* AsWaitable(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return dynamic_cast<CWaitableObject*>(handle);
}

int TryAcquire(CWaitableObject* const* objects, DWORD count, bool waitAll, DWORD threadId)
{
    if (waitAll) {
        for (DWORD i = 0; i < count; ++i) {
            if (!objects[i]->IsSignalledFor(threadId))
                return -1;
        }
        for (DWORD i = 0; i < count; ++i)
            objects[i]->Acquire(threadId);
        return 0;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->IsSignalledFor(threadId)) {
            objects[i]->Acquire(threadId);
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace WaitDomain
