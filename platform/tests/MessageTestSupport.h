// Message windows for the message tests: a window whose procedure is a function, and one that
// lives on a thread of its own with a message loop.
#pragma once

#include "platform/Message.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

#include <functional>
#include <thread>

class CTestWindow : public CMessageWindow {
public:
    using Handler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit CTestWindow(Handler handler = {}) : m_handler(std::move(handler)) { CreateMessageWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_handler && message != WM_NCDESTROY)
            return m_handler(message, wParam, lParam);
        return CMessageWindow::WindowProc(message, wParam, lParam);
    }

private:
    Handler m_handler;
};

// A window on its own thread, pumping GetMessage until WM_QUIT.
class CWindowThread {
public:
    explicit CWindowThread(CTestWindow::Handler handler)
    {
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, ready, handler] {
            CTestWindow window(handler);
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
    ~CWindowThread()
    {
        PostThreadMessage(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }

    HWND Hwnd() const { return m_hwnd; }
    DWORD ThreadId() const { return m_threadId; }

private:
    std::thread m_thread;
    HWND m_hwnd = nullptr;
    DWORD m_threadId = 0;
};
