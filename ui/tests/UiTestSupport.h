// What the tests of the shared windows need: a test application whose main window is a plain
// top-level window.
#pragma once

#include "platform/window/ControlMessages.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// Pictures to be looked at go to $KVF_PNG_DIR when it is set.
inline void KeepPicture(const gfx::Bitmap& picture, const char* name)
{
    if (const char* dir = std::getenv("KVF_PNG_DIR"))
        picture.SavePng(std::string(dir) + "/" + name);
}

// Activation arrives from the toolkit's events: pumps until hwnd is active (TRUE) or 2 s pass.
inline bool Activate(HWND hwnd)
{
    SetActiveWindow(hwnd);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (GetActiveWindow() != hwnd && std::chrono::steady_clock::now() < until) {
        PumpWindowEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return GetActiveWindow() == hwnd;
}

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
