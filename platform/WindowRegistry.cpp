// Message windows: handles, the objects behind them and their destruction.
#include "platform/MessageQueue.h"

#include "platform/Clock.h"
#include "platform/Errors.h"

#include <unistd.h>

namespace MessageQueue {

// Keeps the table that leads from a window handle to its object and to the queue it was created
// on. CreateMessageWindow adds an entry; DestroyWindow or the object's destructor removes it
// together with its timers. The lookup takes no lock itself: its callers hold the WaitDomain lock,
// and the record pointer is good only until the entry is erased, so DestroyWindow looks it up
// again after dropping the lock.
WindowRecord* FindWindowRecord(HWND hwnd)
{
    auto it = Reg().windows.find(hwnd);
    return it != Reg().windows.end() ? &it->second : nullptr;
}

} // namespace MessageQueue

using namespace MessageQueue;

CMessageWindow::~CMessageWindow()
{
    if (m_hWnd == nullptr)
        return;
    auto lock = WaitDomain::Lock();
    WindowRecord* record = FindWindowRecord(m_hWnd);
    // Only an entry that still names this object is removed. The timers go first, because their
    // queue is reached through the record.
    if (record != nullptr && record->window == this) {
        RemoveTimersOf(*record->queue, m_hWnd);
        Reg().windows.erase(m_hWnd);
    }
    m_hWnd = nullptr;
}

BOOL CMessageWindow::CreateMessageWindow()
{
    if (m_hWnd != nullptr)
        return FALSE;
    auto lock = WaitDomain::Lock();
    HWND hwnd = reinterpret_cast<HWND>(Reg().nextWindow);
    Reg().nextWindow += 4;
    Reg().windows[hwnd] = WindowRecord{this, CurrentQueue()};
    m_hWnd = hwnd;
    return TRUE;
}

BOOL CMessageWindow::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

CMessageWindow* CMessageWindow::FromHandle(HWND hwnd)
{
    auto lock = WaitDomain::Lock();
    WindowRecord* record = FindWindowRecord(hwnd);
    return record != nullptr ? record->window : nullptr;
}

BOOL CMessageWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Stopped here because Win32 takes a post to a null handle as a message to the calling thread,
    // not as an error.
    if (m_hWnd == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CMessageWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CMessageWindow::WindowProc(UINT message, WPARAM, LPARAM)
{
    if (message == WM_NCDESTROY)
        PostNcDestroy();
    return 0;
}

BOOL IsWindow(HWND hwnd)
{
    auto lock = WaitDomain::Lock();
    return FindWindowRecord(hwnd) != nullptr ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto lock = WaitDomain::Lock();
    WindowRecord* record = FindWindowRecord(hwnd);
    // The destroying mark stays set while the handlers run, so a nested DestroyWindow from
    // WM_DESTROY fails here instead of recursing.
    if (record == nullptr || record->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (record->queue->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    record->destroying = true;
    CMessageWindow* window = record->window;
    // Handlers run unlocked since they may call back into the registry. IsWindow still finds the
    // handle during WM_DESTROY, but not during WM_NCDESTROY.
    lock.unlock();
    window->DestroyOwnedWindows();
    window->WindowProc(WM_DESTROY, 0, 0);
    window->DestroyChildWindows();
    lock.lock();
    record = FindWindowRecord(hwnd);
    if (record != nullptr) {
        RemoveTimersOf(*record->queue, hwnd);
        Reg().windows.erase(hwnd);
    }
    lock.unlock();
    // The object is not touched after WM_NCDESTROY, so that it may delete itself there.
    window->m_hWnd = nullptr;
    window->WindowProc(WM_NCDESTROY, 0, 0);
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    // Written even for an unknown handle, for which the function returns 0.
    if (processId != nullptr)
        *processId = static_cast<DWORD>(getpid());
    auto lock = WaitDomain::Lock();
    WindowRecord* record = FindWindowRecord(hwnd);
    return record != nullptr ? record->queue->threadId : 0;
}
