// Threads: Win32 thread creation (suspended or running) with waitable thread handles and exit
// codes, MFC's CWinThread and AfxBeginThread for worker threads and threads with a message loop,
// and the sleep call. Priorities are accepted and kept but do not change scheduling;
// the stack size is left to the system (its default is larger than the program asks for).
#pragma once

#include "platform/Clock.h"
#include "platform/Handle.h"
#include "platform/Message.h"
#include "platform/Sync.h"

#include <cstddef>

#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

// The handle is signalled when the thread has ended; it stays valid until closed, also after the
// thread has ended. A thread made with CREATE_SUSPENDED runs once ResumeThread brings its suspend
// count to 0.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    DWORD* threadId);
// The previous suspend count, or (DWORD)-1 for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
DWORD GetThreadId(HANDLE thread);

// The pseudo handle of the process, for DuplicateHandle; closing it does nothing.
HANDLE GetCurrentProcess();
// Within this process: a second handle to the same object.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inheritHandle, DWORD options);

typedef UINT (*AFX_THREADPROC)(LPVOID parameter);

// An MFC thread. A worker runs its thread procedure; without one the thread runs InitInstance,
// then the message loop Run until WM_QUIT, then ExitInstance. With m_bAutoDelete (the default) the
// object deletes itself when the thread ends; m_hThread is then closed, so whoever waits on the
// thread after it may have ended keeps a duplicate of the handle.
class CWinThread {
public:
    CWinThread();
    CWinThread(AFX_THREADPROC proc, LPVOID parameter);
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, void* security = nullptr);
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int priority);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG count);
    virtual BOOL IsIdleMessage(MSG* msg);
    virtual int ExitInstance();
    // Handles a thread message (hwnd null); TRUE when taken. Threads with thread messages override it.
    virtual BOOL DispatchThreadMessageEx(MSG* msg);
    // Deletes the object when m_bAutoDelete is set.
    virtual void Delete();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    MSG m_msgCur{};
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

private:
    static DWORD ThreadEntry(LPVOID self);
};

// Starts a worker thread running proc(parameter); null when the thread cannot be made.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, void* security = nullptr);
// Starts a thread with a message loop on a thread object the caller made with new (a subclass of
// CWinThread); on failure the result is null and the object is deleted through Delete.
CWinThread* AfxBeginThread(CWinThread* thread, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, void* security = nullptr);
// The CWinThread of the calling thread, or null for a thread not started through one.
CWinThread* AfxGetThread();
