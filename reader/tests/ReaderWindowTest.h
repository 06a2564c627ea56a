// What the reader's window tests share: an owner window that records the messages it is sent or
// posted, the event pump with a time limit, and the PNG folder.
#pragma once

#include "platform/Resource.h"
#include "platform/graphics/Bitmap.h"
#include "platform/window/GdiObject.h"
#include "platform/window/Wnd.h"
#include "ui/DrawBitmap.h"
#include "ui/RegisterWindowClass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window that records every message in the watched set.
class RecordingOwner : public CWnd {
public:
    explicit RecordingOwner(std::vector<UINT> watched) : m_watched(std::move(watched)) {}
    BOOL Make(int width, int height)
    {
        RegisterWindowClass(u"ReaderTestOwnerClass", SysColorBrush(COLOR_WINDOW));
        return CreateEx(0, u"ReaderTestOwnerClass", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                        nullptr);
    }
    ~RecordingOwner() override
    {
        if (m_hWnd != nullptr)
            DestroyWindow();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        for (UINT watched : m_watched)
            if (message == watched)
                m_recorded.push_back(RecordedMessage{message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<RecordedMessage> Taken(UINT message) const
    {
        std::vector<RecordedMessage> out;
        for (const RecordedMessage& m : m_recorded)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
    std::vector<RecordedMessage> m_recorded;

private:
    std::vector<UINT> m_watched;
};

// Serves the window events and the queue until done() or the time has passed; done().
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 2000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
        PumpWindowEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

inline void PumpFor(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

// With KVF_READER_PNG_DIR set, the window as it shows now is written there.
inline void SavePicture(HWND hwnd, const char* name)
{
    const char* folder = std::getenv("KVF_READER_PNG_DIR");
    if (folder == nullptr)
        return;
    std::unique_ptr<gfx::Bitmap> picture = CaptureWindowPicture(hwnd);
    ASSERT_NE(picture, nullptr);
    picture->SavePng(std::string(folder) + "/" + name + ".png");
}
