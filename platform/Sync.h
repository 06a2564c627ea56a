// Synchronisation: events, mutexes and semaphores as kernel objects with the Win32 wait functions,
// Win32 critical sections, and the MFC classes over them (CEvent, CMutex, CSemaphore,
// CCriticalSection, CSingleLock). Object names are known within this process only. A mutex whose
// owner thread ends while holding it stays owned (it is not reported as abandoned).
#pragma once

#include "platform/Errors.h"
#include "platform/Handle.h"

#include <cstddef>
#include <mutex>

#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288u
#endif
#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298u
#endif

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED_0 0x80u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64u

// Security attributes are accepted and ignored (void* takes any attribute record).
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateMutex(void* security, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphore(void* security, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Wait-any returns WAIT_OBJECT_0 + the lowest index signalled and takes only that object;
// wait-all takes every object at once, or none.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Win32 critical section: re-entrant; initialise before use, delete after.
struct CRITICAL_SECTION {
    alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// MFC synchronisation objects. Lock waits at most the time-out; Unlock gives the object back.
class CSyncObject {
public:
    explicit CSyncObject(HANDLE handle = nullptr) : m_hObject(handle) {}
    virtual ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    virtual BOOL Lock(DWORD timeout = INFINITE);
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG /*count*/, LONG* /*previousCount*/ = nullptr) { return TRUE; }

    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject;
};

class CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCSTR name = nullptr,
                    void* security = nullptr);

    BOOL SetEvent() { return ::SetEvent(m_hObject); }
    BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
    using CSyncObject::Unlock;
    BOOL Unlock() override { return TRUE; }
};

class CMutex : public CSyncObject {
public:
    explicit CMutex(BOOL initiallyOwn = FALSE, LPCSTR name = nullptr, void* security = nullptr);

    using CSyncObject::Unlock;
    BOOL Unlock() override { return ::ReleaseMutex(m_hObject); }
};

class CSemaphore : public CSyncObject {
public:
    explicit CSemaphore(LONG initialCount = 1, LONG maximumCount = 1, LPCSTR name = nullptr, void* security = nullptr);

    BOOL Unlock() override { return Unlock(1, nullptr); }
    BOOL Unlock(LONG count, LONG* previousCount = nullptr) override
    {
        return ::ReleaseSemaphore(m_hObject, count, previousCount);
    }
};

// Re-entrant lock of one process; Lock with a time-out gives up after that many milliseconds.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;

    BOOL Lock()
    {
        m_sect.lock();
        return TRUE;
    }
    BOOL Lock(DWORD timeout) override;
    using CSyncObject::Unlock;
    BOOL Unlock() override
    {
        m_sect.unlock();
        return TRUE;
    }

private:
    std::recursive_mutex m_sect;
};

// Holds one synchronisation object for a scope: unlocked on destruction when still locked.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock() { Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD timeout = INFINITE);
    BOOL Unlock();
    BOOL Unlock(LONG count, LONG* previousCount = nullptr);
    BOOL IsLocked() const { return m_bAcquired; }

private:
    CSyncObject* m_pObject;
    BOOL m_bAcquired = FALSE;
};
