// Events, mutexes, semaphores and the wait functions on the layer's wait domain; critical sections
// and the MFC synchronisation classes.
#include "platform/Sync.h"

#include "platform/Thread.h"
#include "platform/WaitDomain.h"

#include <map>
#include <new>
#include <string>
#include <thread>

namespace {

// A waitable object that may carry a name; the name is known until the last handle is closed.
class CNamedObject : public CWaitableObject {
public:
    // Call it before the object enters the name table: the destructor finds its entry by this
    // name, and an empty name means there is none.
    void SetName(const std::string& name) { m_name = name; }

protected:
    ~CNamedObject() override;

private:
    std::string m_name;
};

// Maps each name to its object without holding a reference, so the table does not keep an object
// alive. The mutex guards the map; the objects' states are guarded by the wait domain's lock.
struct NameTable {
    std::mutex mutex;
    std::map<std::string, CNamedObject*> objects;
};

NameTable& Names()
{
    // Allocated once and not destroyed, so a named object that dies during program exit can still
    // remove its entry.
    static NameTable* table = new NameTable;
    return *table;
}

CNamedObject::~CNamedObject()
{
    if (m_name.empty())
        return;
    NameTable& names = Names();
    std::lock_guard<std::mutex> guard(names.mutex);
    auto it = names.objects.find(m_name);
    // The entry may already belong to a successor: between this object's last release and this
    // lock, CreateNamed can find it dying and put a new object under the same name. Erasing
    // without the comparison would drop the new one.
    if (it != names.objects.end() && it->second == this)
        names.objects.erase(it);
}

// The state is a plain bool because Set runs under the wait domain's lock, as do the tests made by
// waits. An auto-reset event is cleared by the wait that takes it, so one Set lets one waiter
// through; a manual-reset event stays set until ResetEvent.
class CEventObject : public CNamedObject {
public:
    CEventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    bool IsSignalledFor(DWORD) const override { return m_signalled; }
    void Acquire(DWORD) override
    {
        if (!m_manualReset)
            m_signalled = false;
    }
    void Set(bool signalled) { m_signalled = signalled; }

private:
    bool m_manualReset;
    bool m_signalled;
};

// Owner 0 means free, and the recursion count is then 0 too. A thread that creates the mutex owned
// (count 1) and waits on it once more (count 2) must release it twice before another thread can
// take it.
class CMutexObject : public CNamedObject {
public:
    explicit CMutexObject(DWORD owner) : m_owner(owner), m_recursion(owner != 0 ? 1 : 0) {}

    // True for the owner as well, so a thread waiting on a mutex it already holds goes deeper
    // instead of blocking itself.
    bool IsSignalledFor(DWORD threadId) const override { return m_owner == 0 || m_owner == threadId; }
    void Acquire(DWORD threadId) override
    {
        m_owner = threadId;
        ++m_recursion;
    }
    bool Release(DWORD threadId)
    {
        if (m_owner != threadId || m_recursion == 0)
            return false;
        if (--m_recursion == 0)
            m_owner = 0;
        return true;
    }

private:
    DWORD m_owner;
    DWORD m_recursion;
};

class CSemaphoreObject : public CNamedObject {
public:
    CSemaphoreObject(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}

    bool IsSignalledFor(DWORD) const override { return m_count > 0; }
    void Acquire(DWORD) override { --m_count; }
    bool Release(LONG count, LONG* previous)
    {
        // Compares with the room left, because m_count + count could overflow. With a maximum of 5
        // and a count of 3, releasing 2 succeeds and releasing 3 changes nothing, not even
        // *previous.
        if (count <= 0 || count > m_maximum - m_count)
            return false;
        if (previous)
            *previous = m_count;
        m_count += count;
        return true;
    }

private:
    LONG m_count;
    LONG m_maximum;
};

// Creates an object of type T, or, when the name is already known, opens the existing one
// (ERROR_ALREADY_EXISTS; a name held by another kind of object fails with ERROR_INVALID_HANDLE).
template <class T, class Make>
HANDLE CreateNamed(LPCSTR name, Make make)
{
    // Unnamed objects skip the table, so each call makes a separate one.
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_SUCCESS);
        return NewHandle(make());
    }
    NameTable& names = Names();
    CNamedObject* other = nullptr;
    {
        // Held from the lookup to the insertion, so two threads creating the same name cannot both
        // make an object.
        std::lock_guard<std::mutex> guard(names.mutex);
        auto it = names.objects.find(name);
        // TryAddRef fails for an object whose last reference is already gone but whose destructor
        // has not yet removed the entry. Such a name counts as free, and the entry is overwritten
        // below.
        if (it != names.objects.end() && it->second->TryAddRef()) {
            if (T* existing = dynamic_cast<T*>(it->second)) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return NewHandle(existing);
            }
            other = it->second;
        } else {
            T* object = make();
            object->SetName(name);
            names.objects[name] = object;
            SetLastError(ERROR_SUCCESS);
            return NewHandle(object);
        }
    }
    // Released outside the table's lock: it may be the last reference, whose destructor takes it.
    other->Release();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

template <class T>
CKernelRef<T> As(HANDLE handle)
{
    return HandleObject<T>(handle);
}

BOOL SetEventState(HANDLE event, bool signalled)
{
    CKernelRef<CEventObject> object = As<CEventObject>(event);
    if (!object)
        return FALSE;
    auto lock = WaitDomain::Lock();
    // The change and the wake-up happen under the lock that waiters hold while testing, so a
    // waiter cannot miss the signal between its test and its sleep. Clearing wakes no one, since
    // it cannot satisfy a wait.
    object->Set(signalled);
    if (signalled)
        WaitDomain::NotifyAll();
    return TRUE;
}

std::recursive_mutex& MutexOf(CRITICAL_SECTION* section)
{
    // The mutex lives in the section's raw storage from InitializeCriticalSection to
    // DeleteCriticalSection; using it outside that span is undefined. The section must not be
    // copied or moved, and not deleted while held.
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->storage));
}

} // namespace

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    // The factory runs only when a new object is made. Opening an existing name ignores
    // manualReset and initialState and leaves the event as it is.
    return CreateNamed<CEventObject>(name,
                                     [&] { return new CEventObject(manualReset != FALSE, initialState != FALSE); });
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }

BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

HANDLE CreateMutex(void*, BOOL initialOwner, LPCSTR name)
{
    // An existing mutex is opened without being taken, even when initialOwner is TRUE. A caller
    // that sees ERROR_ALREADY_EXISTS must still wait for it.
    DWORD owner = initialOwner ? GetCurrentThreadId() : 0;
    return CreateNamed<CMutexObject>(name, [&] { return new CMutexObject(owner); });
}

BOOL ReleaseMutex(HANDLE mutex)
{
    CKernelRef<CMutexObject> object = As<CMutexObject>(mutex);
    if (!object)
        return FALSE;
    DWORD self = GetCurrentThreadId();
    auto lock = WaitDomain::Lock();
    if (!object->Release(self)) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Waiters are woken even if a nested hold remains; they test again and go back to sleep.
    WaitDomain::NotifyAll();
    return TRUE;
}

HANDLE CreateSemaphore(void*, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    // Checked before the name is looked up, so bad counts fail even when the semaphore already
    // exists.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed<CSemaphoreObject>(name, [&] { return new CSemaphoreObject(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount)
{
    CKernelRef<CSemaphoreObject> object = As<CSemaphoreObject>(semaphore);
    if (!object)
        return FALSE;
    auto lock = WaitDomain::Lock();
    if (!object->Release(releaseCount, previousCount)) {
        SetLastError(releaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    WaitDomain::NotifyAll();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

// Tries to take the objects, sleeps until some state changes, and tries again until it succeeds or
// the deadline passes. The deadline is fixed once before the loop, so wake-ups meant for other
// waiters do not lengthen the wait.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Declared outside the locked block, so it is destroyed after the domain's lock has been given
    // back.
    WaitDomain::WaitObjects objects;
    if (!objects.Take(count, handles, waitAll != FALSE))
        return WAIT_FAILED;

    DWORD self = GetCurrentThreadId();
    WaitDomain::Deadline deadline = WaitDomain::DeadlineAfter(milliseconds);
    DWORD result = WAIT_TIMEOUT;
    {
        auto lock = WaitDomain::Lock();
        for (;;) {
            // Tried before the deadline is looked at: a time-out of 0 still makes one attempt, and
            // a signal that arrives just as time runs out is still taken.
            int index = objects.TryAcquire(waitAll != FALSE, self);
            if (index >= 0) {
                result = WAIT_OBJECT_0 + static_cast<DWORD>(index);
                break;
            }
            if (WaitDomain::HasPassed(deadline) || milliseconds == 0)
                break;
            WaitDomain::WaitUntil(lock, deadline);
        }
    }
    return result;
}

void InitializeCriticalSection(CRITICAL_SECTION* section) { new (section->storage) std::recursive_mutex; }

void DeleteCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).~recursive_mutex(); }

void EnterCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return MutexOf(section).try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).unlock(); }

CSyncObject::~CSyncObject()
{
    // Null for CCriticalSection, which has no kernel object, and after a failed creation.
    if (m_hObject != nullptr)
        CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
    DWORD result = WaitForSingleObject(m_hObject, timeout);
    // WAIT_TIMEOUT and WAIT_FAILED both come back as FALSE; GetLastError has a meaning only for
    // the second.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, void* security)
    : CSyncObject(::CreateEvent(security, manualReset, initiallyOwn, name))
{}

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, void* security)
    : CSyncObject(::CreateMutex(security, initiallyOwn, name))
{}

CSemaphore::CSemaphore(LONG initialCount, LONG maximumCount, LPCSTR name, void* security)
    : CSyncObject(::CreateSemaphore(security, initialCount, maximumCount, name))
{}

BOOL CCriticalSection::Lock(DWORD timeout)
{
    if (timeout == INFINITE) {
        m_sect.lock();
        return TRUE;
    }
    // Time-outs on a critical section are rare; polling keeps the lock a plain recursive mutex.
    WaitDomain::Deadline deadline = WaitDomain::DeadlineAfter(timeout);
    // The lock is tried before each look at the clock, so even a very short time-out gets one
    // attempt. Between attempts the thread sleeps 1 ms, so it joins no queue and may lose to
    // threads that block in lock().
    while (!m_sect.try_lock()) {
        if (WaitDomain::HasPassed(deadline))
            return FALSE;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object)
{
    if (initialLock)
        Lock();
}

BOOL CSingleLock::Lock(DWORD timeout)
{
    if (m_pObject == nullptr)
        return FALSE;
    // A second Lock does not lock the object again, so a single Unlock always balances it.
    if (m_bAcquired)
        return TRUE;
    m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // If the object refuses the release, the lock still counts as held and FALSE is returned. With
    // nothing held the answer is TRUE, which lets the destructor call this unconditionally.
    if (m_pObject != nullptr && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LONG* previousCount)
{
    if (m_pObject != nullptr && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(count, previousCount);
    return !m_bAcquired;
}
