// The bookshelf window as the shelf manager sees it, for tests: a message window on a thread of
// its own (the UI thread) that records every UM_SHELF_CHANGED and runs a test's check inside the
// handler, while the test calls the manager as a worker does.
#pragma once

#include "shelf/BookShelfManager.h"

#include "platform/Message.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CNoticeWindow {
public:
    // Runs inside the handler of each notice, on the window's thread.
    using Check = std::function<void(WPARAM bits)>;

    CNoticeWindow()
    {
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, ready] {
            CRecorder window(this);
            window.CreateMessageWindow();
            m_hwnd = window.m_hWnd;
            m_threadId = GetCurrentThreadId();
            SetEvent(ready);
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0)
                DispatchMessage(&msg);
            window.DestroyWindow();
        });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~CNoticeWindow()
    {
        PostThreadMessage(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    CNoticeWindow(const CNoticeWindow&) = delete;
    CNoticeWindow& operator=(const CNoticeWindow&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    DWORD ThreadId() const { return m_threadId; }
    void SetCheck(Check check)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_check = std::move(check);
    }
    // The notices so far, and none any more.
    std::vector<WPARAM> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<WPARAM> taken;
        taken.swap(m_notices);
        return taken;
    }

private:
    class CRecorder : public CMessageWindow {
    public:
        explicit CRecorder(CNoticeWindow* owner) : m_owner(owner) {}
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message != UM_SHELF_CHANGED)
                return CMessageWindow::WindowProc(message, wParam, lParam);
            Check check;
            {
                std::lock_guard<std::mutex> lock(m_owner->m_lock);
                m_owner->m_notices.push_back(wParam);
                check = m_owner->m_check;
            }
            if (check)
                check(wParam);
            return 1;
        }

    private:
        CNoticeWindow* m_owner;
    };

    std::mutex m_lock;
    std::vector<WPARAM> m_notices;
    Check m_check;
    std::thread m_thread;
    HWND m_hwnd = nullptr;
    DWORD m_threadId = 0;
};
