// Thread objects on std::thread and CWinThread.
#include "platform/Thread.h"

#include "platform/MessageQueue.h"
#include "platform/WaitDomain.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

namespace {

// Runs Win32-style threads on detached std::threads, with CWinThread and its message loop on top.
// The handle and the running thread each hold a reference to a shared state object, so it outlives
// whichever goes first. CreateThread sets up that object and the message queue before starting
// RunThread, which waits until it is resumed, calls the start function, ends the queue and then
// announces the end. Suspend count and exit state change under the WaitDomain lock. A CWinThread
// may delete itself when its thread ends, so callers must not count on the pointer after resuming
// it.
class CThreadObject : public CWaitableObject {
public:
    CThreadObject(DWORD id, DWORD suspendCount) : m_id(id), m_suspendCount(suspendCount) {}

    bool IsSignalledFor(DWORD) const override { return m_ended; }

    const DWORD m_id;
    // Changed and read under the domain lock.
    DWORD m_suspendCount;
    DWORD m_exitCode = STILL_ACTIVE;
    // Never reset, so the thread stays signalled for every later wait.
    bool m_ended = false;
    // Atomic because the priority functions use it without the domain lock.
    std::atomic<int> m_priority{THREAD_PRIORITY_NORMAL};
};

// Set by ThreadEntry, so it stays null on threads not started through a CWinThread.
thread_local CWinThread* t_winThread = nullptr;

HANDLE ProcessPseudoHandle() { return INVALID_HANDLE_VALUE; }

CKernelRef<CThreadObject> AsThread(HANDLE handle) { return HandleObject<CThreadObject>(handle); }

void RunThread(CThreadObject* thread, LPTHREAD_START_ROUTINE start, LPVOID parameter)
{
    // Takes on the id that CreateThread chose, so the thread and its creator agree on it.
    ClockInternal::AdoptThreadId(thread->m_id);
    {
        auto lock = WaitDomain::Lock();
        // The count is tested again after each wake, because NotifyAll also announces other
        // events, such as the end of another thread.
        while (thread->m_suspendCount > 0)
            WaitDomain::WaitUntil(lock, std::nullopt);
    }
    DWORD exitCode = start(parameter);
    // Done before the thread is signalled, so whoever waited for its end finds the queue already
    // ended.
    MessageQueue::EndThreadQueue(thread->m_id);
    {
        auto lock = WaitDomain::Lock();
        // Exit code and flag change under one lock, so a woken waiter cannot read STILL_ACTIVE by
        // being early.
        thread->m_exitCode = exitCode;
        thread->m_ended = true;
        WaitDomain::NotifyAll();
    }
    // Must be the last use of the object: if its handles are already closed, this frees it.
    thread->Release();
}

} // namespace

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, DWORD* threadId)
{
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD id = ClockInternal::NewThreadId();
    auto* thread = new CThreadObject(id, (flags & CREATE_SUSPENDED) ? 1 : 0);
    thread->AddRef(); // the running thread's own reference
    // Made before the thread starts, so a message can be posted to the id as soon as the caller
    // has it.
    MessageQueue::CreateThreadQueue(id);
    try {
        std::thread(RunThread, thread, start, parameter).detach();
    } catch (const std::system_error&) {
        // No thread took over its reference, so both are dropped here: the one for the handle and
        // the one for the thread.
        MessageQueue::EndThreadQueue(id);
        thread->Release();
        thread->Release();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = id;
    // The thread may already have ended here, but the creation reference, which passes to the
    // handle, still keeps the object alive.
    return NewHandle(thread);
}

DWORD ResumeThread(HANDLE handle)
{
    CKernelRef<CThreadObject> thread = AsThread(handle);
    if (!thread)
        return static_cast<DWORD>(-1);
    auto lock = WaitDomain::Lock();
    DWORD previous = thread->m_suspendCount;
    // Only the step from 1 to 0 wakes the thread. The result is the count before the call, so 0
    // means that it was not suspended.
    if (previous > 0 && --thread->m_suspendCount == 0)
        WaitDomain::NotifyAll();
    return previous;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode)
{
    CKernelRef<CThreadObject> thread = AsThread(handle);
    if (!thread || exitCode == nullptr)
        return FALSE;
    auto lock = WaitDomain::Lock();
    *exitCode = thread->m_exitCode;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE handle, int priority)
{
    CKernelRef<CThreadObject> thread = AsThread(handle);
    if (!thread)
        return FALSE;
    thread->m_priority.store(priority, std::memory_order_relaxed);
    return TRUE;
}

int GetThreadPriority(HANDLE handle)
{
    CKernelRef<CThreadObject> thread = AsThread(handle);
    if (!thread)
        return THREAD_PRIORITY_ERROR_RETURN;
    return thread->m_priority.load(std::memory_order_relaxed);
}

DWORD GetThreadId(HANDLE handle)
{
    CKernelRef<CThreadObject> thread = AsThread(handle);
    return thread ? thread->m_id : 0;
}

HANDLE GetCurrentProcess() { return ProcessPseudoHandle(); }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD, BOOL,
                     DWORD options)
{
    if (sourceProcess != ProcessPseudoHandle() || targetProcess != ProcessPseudoHandle() || target == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // This reference keeps the object alive while the source handle is closed below, and then
    // passes to the new handle.
    CKernelRef<CKernelObject> object = ObjectFromHandle(source);
    if (!object)
        return FALSE;
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    *target = NewHandle(object.Detach());
    return TRUE;
}

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID parameter) : m_pfnThreadProc(proc), m_pThreadParams(parameter) {}

CWinThread::~CWinThread()
{
    if (m_hThread != nullptr)
        CloseHandle(m_hThread);
    // Keeps AfxGetThread from returning a dangling pointer when a thread destroys its own object.
    if (t_winThread == this)
        t_winThread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, void* security)
{
    if (m_hThread != nullptr)
        return FALSE;
    // Made suspended so that m_hThread and m_nThreadID are set before the thread can run.
    DWORD id = 0;
    HANDLE handle = ::CreateThread(security, stackSize, &CWinThread::ThreadEntry, this, CREATE_SUSPENDED, &id);
    if (handle == nullptr)
        return FALSE;
    m_hThread = handle;
    m_nThreadID = id;
    // Once resumed, the thread may finish and delete this object, so no member is touched
    // afterwards.
    if (!(flags & CREATE_SUSPENDED))
        ::ResumeThread(handle);
    return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

// With this default the thread goes straight to ExitInstance; Run is entered only when an override
// returns TRUE.
BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run()
{
    bool idle = true;
    LONG idleCount = 0;
    for (;;) {
        // While the queue is empty, OnIdle is called with 0, 1, 2 and so on until it returns
        // FALSE; then PumpMessage blocks in GetMessage.
        while (idle && !PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = false;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            // Paint and timer messages do not restart idle work, so a steady timer does not set it
            // off on every tick.
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

// A message without a window was posted to the thread itself. When this returns FALSE, PumpMessage
// passes it on to DispatchMessage.
BOOL CWinThread::PreTranslateMessage(MSG* msg) { return msg->hwnd == nullptr ? DispatchThreadMessageEx(msg) : FALSE; }

BOOL CWinThread::PumpMessage()
{
    BOOL got = GetMessage(&m_msgCur, nullptr, 0, 0);
    // GetMessage gives 0 for WM_QUIT and -1 for an error; both end Run.
    if (got <= 0)
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur))
        DispatchMessage(&m_msgCur);
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG) { return FALSE; }

BOOL CWinThread::IsIdleMessage(MSG* msg) { return msg->message != WM_PAINT && msg->message != WM_TIMER; }

// After WM_QUIT this is the exit code that was posted with it.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::DispatchThreadMessageEx(MSG*) { return FALSE; }

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

DWORD CWinThread::ThreadEntry(LPVOID self)
{
    auto* thread = static_cast<CWinThread*>(self);
    t_winThread = thread;
    int result;
    // A given procedure takes the place of InitInstance and Run altogether.
    if (thread->m_pfnThreadProc != nullptr)
        result = static_cast<int>(thread->m_pfnThreadProc(thread->m_pThreadParams));
    else if (thread->InitInstance())
        result = thread->Run();
    else
        result = thread->ExitInstance();
    t_winThread = nullptr;
    // May destroy the object, which is why the result is held in a local variable.
    thread->Delete();
    return static_cast<DWORD>(result);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority, UINT stackSize, DWORD flags,
                           void* security)
{
    if (proc == nullptr)
        return nullptr;
    return AfxBeginThread(new CWinThread(proc, parameter), priority, stackSize, flags, security);
}

CWinThread* AfxBeginThread(CWinThread* thread, int priority, UINT stackSize, DWORD flags, void* security)
{
    if (!thread)
        return nullptr;
    // Always created suspended, so that the priority is set before the thread runs and cannot
    // reach an object already deleted.
    if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
        // Frees the object only if m_bAutoDelete is set; otherwise it remains the caller's.
        thread->Delete();
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    if (!(flags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

CWinThread* AfxGetThread() { return t_winThread; }
