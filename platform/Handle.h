// Kernel object handles: one handle type for files, events, mutexes, semaphores and threads,
// closed by CloseHandle as the program expects of them.
#pragma once

#include "platform/Types.h"

#include <atomic>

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

protected:
    virtual ~CKernelObject() = default;

private:
    std::atomic<int> m_refs{1};
};

typedef CKernelObject* HANDLE;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Drops the handle's reference; FALSE for a null or invalid handle.
BOOL CloseHandle(HANDLE handle);

// The calling thread's last error code (Win32 numbering, see platform/Errors.h).
DWORD GetLastError();
void SetLastError(DWORD error);
