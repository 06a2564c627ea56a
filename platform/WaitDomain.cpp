// The lock and condition shared by the layer's waitable objects and message queues.
#include "platform/WaitDomain.h"

#include "platform/Errors.h"

#include <algorithm>

namespace WaitDomain {

namespace {

// Never destroyed: threads may still wait or signal while the program exits.
struct Domain {
    std::mutex mutex;
    std::condition_variable changed;
};

Domain& TheDomain()
{
    // The language makes this first initialisation thread-safe, so no caller has to set the domain
    // up.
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
    // No deadline means waiting without end. A timeout of 0 gives the present moment, which has
    // passed by the first check, so the wait is a mere poll.
    if (milliseconds == kInfinite)
        return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

bool HasPassed(const Deadline& deadline) { return deadline && Clock::now() >= *deadline; }

CKernelRef<CWaitableObject> AsWaitable(HANDLE handle) { return HandleObject<CWaitableObject>(handle); }

WaitObjects::~WaitObjects()
{
    for (CWaitableObject* object : m_objects)
        object->Release();
}

bool WaitObjects::Take(DWORD count, const HANDLE* handles, bool waitAll)
{
    for (DWORD i = 0; i < count; ++i) {
        CKernelRef<CWaitableObject> object = AsWaitable(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            // The objects taken so far stay in the list, and the destructor releases them.
            return false;
        }
        // Objects are compared, not handles, so two handles to the same object are caught as well.
        if (waitAll && std::find(m_objects.begin(), m_objects.end(), object.get()) != m_objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // The list takes over the reference only after the insertion has succeeded; if that
        // throws, the local reference still releases the object.
        m_objects.push_back(object.get());
        object.Detach();
    }
    return true;
}

int WaitObjects::TryAcquire(bool waitAll, DWORD threadId)
{
    if (m_objects.empty())
        return -1;
    if (waitAll) {
        // Everything is tested before anything is acquired, so an unsatisfied wait-all consumes no
        // signal. The lock held by the caller keeps the states from changing between the two
        // loops.
        for (CWaitableObject* object : m_objects) {
            if (!object->IsSignalledFor(threadId))
                return -1;
        }
        for (CWaitableObject* object : m_objects)
            object->Acquire(threadId);
        return 0;
    }
    // When several objects are signalled, the lowest index wins and the others keep their signals.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i]->IsSignalledFor(threadId)) {
            m_objects[i]->Acquire(threadId);
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace WaitDomain
