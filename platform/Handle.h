// Kernel object handles: one handle type for files, events, mutexes, semaphores and threads,
// closed by CloseHandle as the program expects of them.
//
// A handle is a number the process's handle table maps to its object, never the object's
// address: a handle that was closed, closed twice or never opened is not in the table and fails
// with ERROR_INVALID_HANDLE instead of reaching freed memory. Numbers are not given out again.
#pragma once

#include "platform/Errors.h"
#include "platform/Types.h"

#include <atomic>
#include <utility>

// Base of every object a HANDLE can name. A handle holds one reference; objects that other
// parts of the layer keep alive (a running thread) take references of their own.
class CKernelObject {
public:
    CKernelObject() = default;
    CKernelObject(const CKernelObject&) = delete;
    CKernelObject& operator=(const CKernelObject&) = delete;

    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    // Takes a reference only while the object is still alive (for lookups by name).
    bool TryAddRef()
    {
        int refs = m_refs.load(std::memory_order_relaxed);
        while (refs > 0) {
            if (m_refs.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel))
                return true;
        }
        return false;
    }
    void Release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // Called by CloseHandle before it drops the handle's reference: an error makes CloseHandle
    // fail with it (the handle is closed all the same).
    virtual DWORD OnClose() { return ERROR_SUCCESS; }

protected:
    virtual ~CKernelObject() = default;

private:
    std::atomic<int> m_refs{1};
};

struct CHandleTag;
typedef CHandleTag* HANDLE;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// One reference to a kernel object, dropped when the holder goes.
template <class T>
class CKernelRef {
public:
    CKernelRef() = default;
    // Takes over a reference the caller holds.
    static CKernelRef Adopt(T* object)
    {
        CKernelRef ref;
        ref.m_object = object;
        return ref;
    }
    CKernelRef(CKernelRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    CKernelRef& operator=(CKernelRef&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    CKernelRef(const CKernelRef&) = delete;
    CKernelRef& operator=(const CKernelRef&) = delete;
    ~CKernelRef() { Reset(); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Hands the reference over to the caller.
    T* Detach() { return std::exchange(m_object, nullptr); }
    void Reset()
    {
        // Through the base: an object class may have a Release of its own (a mutex, a semaphore).
        if (T* object = std::exchange(m_object, nullptr))
            static_cast<CKernelObject*>(object)->Release();
    }

private:
    T* m_object = nullptr;
};

// Enters object into the handle table, which takes over the caller's reference; the new handle.
// A null object gives a null handle.
HANDLE NewHandle(CKernelObject* object);

// The object the handle names, with a reference of the caller's; null, with ERROR_INVALID_HANDLE,
// for a handle that names no object (null, invalid, closed or never opened).
CKernelRef<CKernelObject> ObjectFromHandle(HANDLE handle);

// The same, null with ERROR_INVALID_HANDLE also when the object is not a T.
template <class T>
CKernelRef<T> HandleObject(HANDLE handle);

// Removes the handle from the table and drops its reference; FALSE with ERROR_INVALID_HANDLE for
// a handle that names no object.
BOOL CloseHandle(HANDLE handle);

// The calling thread's last error code (Win32 numbering, see platform/Errors.h).
DWORD GetLastError();
void SetLastError(DWORD error);

template <class T>
CKernelRef<T> HandleObject(HANDLE handle)
{
    CKernelRef<CKernelObject> object = ObjectFromHandle(handle);
    T* typed = dynamic_cast<T*>(object.get());
    if (typed == nullptr) {
        if (object)
            SetLastError(ERROR_INVALID_HANDLE);
        return {};
    }
    object.Detach();
    return CKernelRef<T>::Adopt(typed);
}
