// What the tests of the shared windows need: a test application whose main window is a plain
// top-level window.
#pragma once

#include "platform/window/ControlMessages.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp(u"Lectoria")
    {
        RegisterStandardControls();
        m_main.CreateEx(0, WC_STATIC, u"main", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr);
        m_pMainWnd = &m_main;
    }
    ~TestApp() override
    {
        m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        PumpWindowEvents();
    }
    CWnd m_main;
};
