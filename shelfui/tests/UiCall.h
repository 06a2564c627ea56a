// Test help: an application whose main window stands for the bookshelf frame, and a caller that
// runs code on the UI thread from a worker while the UI thread serves sent messages (inside a
// modal loop or a message box), and waits for it.
#pragma once

#include "platform/window/ControlMessages.h"
#include "platform/window/Controls.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"
#include "platform/window/Wnd.h"

#include <functional>

class CUiCaller : public CWnd {
public:
    CUiCaller() { CreateEx(0, WC_STATIC, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); }
    ~CUiCaller() override { DestroyWindow(); }
    void Run(const std::function<void()>& code) const { SendMessage(kCall, 0, reinterpret_cast<LPARAM>(&code)); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kCall) {
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    static constexpr UINT kCall = WM_APP + 0x2A1;
};

class CShelfTestApp : public CWinApp {
public:
    CShelfTestApp(int left, int top, int width, int height) : CWinApp(u"Lectoria")
    {
        RegisterStandardControls();
        m_main.CreateEx(0, WC_STATIC, u"bookshelf", WS_POPUP | WS_VISIBLE, left, top, width, height, nullptr, nullptr);
        m_pMainWnd = &m_main;
    }
    ~CShelfTestApp() override
    {
        m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        PumpWindowEvents();
    }
    CWnd m_main;
};
