// Windows for the window layer's tests: a class registered once, a window object that logs the
// messages it gets and paints a colour, and the widget behind a handle for the toolkit's test
// functions.
#pragma once

#include "platform/graphics/Graphics.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"
#include "platform/window/WindowQt.h"
#include "platform/window/Wnd.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <set>
#include <vector>

// Lets tests drive windows of the layer and check which messages reached them. A message to a
// LogWnd is first logged if the test named it through Watch, then offered to the test's hook, then
// passed to CWnd. PumpUntil runs the modal loop until a condition holds or time is up, and Taken
// reads the log afterwards. The log and the set of watched messages are static, shared by every
// LogWnd, so WindowTest empties both before each test.
struct LoggedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class LogWnd : public CWnd {
public:
    // Messages logged by every LogWnd; the rest pass unlogged.
    static std::vector<LoggedMessage>& Log()
    {
        static std::vector<LoggedMessage> log;
        return log;
    }
    static std::set<UINT>& Logged()
    {
        static std::set<UINT> logged;
        return logged;
    }
    static LPCWSTR ClassName()
    {
        // The static's initialiser runs once, on the first call, and registers both classes. The
        // plain one lacks the double-click and redraw styles and is chosen by passing its name as
        // cls.
        static bool registered = [] {
            WNDCLASSW wc;
            wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
            wc.lpfnWndProc = ::DefWindowProc;
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.hbrBackground = SysColorBrush(COLOR_WINDOW);
            wc.lpszClassName = u"LogWndClass";
            RegisterClass(&wc);
            WNDCLASSW plain = wc;
            plain.style = 0;
            plain.lpszClassName = u"LogWndPlainClass";
            RegisterClass(&plain);
            return true;
        }();
        (void)registered;
        return u"LogWndClass";
    }

    explicit LogWnd(gfx::ARGB colour = 0) : m_colour(colour) {}

    BOOL MakeTop(int x, int y, int cx, int cy, LPCWSTR cls = nullptr)
    {
        // Called for its registration alone: when cls is given, the conditional below does not
        // call ClassName, and the class named by cls might not be registered yet.
        ClassName();
        return CreateEx(0, cls != nullptr ? cls : ClassName(), u"top", WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr,
                        nullptr);
    }
    BOOL MakeChild(CWnd* parent, int id, const CRect& rect, LPCWSTR cls = nullptr)
    {
        ClassName();
        return CreateEx(0, cls != nullptr ? cls : ClassName(), u"child", WS_CHILD | WS_VISIBLE, rect, parent, id);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (Logged().count(message) != 0)
            Log().push_back(LoggedMessage{m_hWnd, message, wParam, lParam});
        if (m_onMessage) {
            LRESULT result = 0;
            if (m_onMessage(message, wParam, lParam, &result))
                return result;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    void OnPaint() override
    {
        ++m_paints;
        // Made even when there is no colour to paint, because beginning the paint validates the
        // update area; without it WM_PAINT would keep coming.
        CPaintDC dc(this);
        m_lastPaint = dc.m_ps.rcPaint;
        if (m_colour != 0) {
            gfx::SolidBrush brush(m_colour);
            CRect client;
            GetClientRect(&client);
            dc.GetGraphics()->FillRectangle(brush, gfx::RectF{0, 0, float(client.Width()), float(client.Height())});
        }
    }

    // Returning true ends the handling: the value left in the result, 0 unless set, is the answer
    // and CWnd does not see the message. Returning false passes it on.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> m_onMessage;
    gfx::ARGB m_colour;
    int m_paints = 0;
    RECT m_lastPaint{};
};

inline QWidget* WidgetOf(HWND hwnd)
{
    winqt::NativeWindow* native = winqt::FromHandle(hwnd);
    return native != nullptr ? native->widget : nullptr;
}

// Serves the toolkit's events and the queue until done() or the time has passed.
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 2000)
{
    struct Context {
        const std::function<bool()>* done;
        DWORD until;
    } context{&done, GetTickCount() + milliseconds};
    winqt::EnsureApplication();
    QTimer guard; // wakes the loop so that the time limit is seen
    guard.start(20);
    RunModalLoop(
        [](void* p) {
            auto* c = static_cast<Context*>(p);
            // The signed difference keeps the limit right when the tick count wraps: at 0xFFFFFFF0
            // with a limit of 0x10 it is -32, so time remains.
            return (*c->done)() || static_cast<int32_t>(GetTickCount() - c->until) > 0;
        },
        &context);
    // Asked once more, so the result tells whether the condition holds, even if the loop ended on
    // time.
    return done();
}

// Copies the matching entries in order and leaves the log as it is.
inline std::vector<LoggedMessage> Taken(UINT message)
{
    std::vector<LoggedMessage> out;
    for (const LoggedMessage& m : LogWnd::Log())
        if (m.message == message)
            out.push_back(m);
    return out;
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        LogWnd::Log().clear();
        LogWnd::Logged().clear();
    }
    void TearDown() override { PumpWindowEvents(); }
    // Adds to the messages already watched and drops what has been logged so far.
    static void Watch(std::initializer_list<UINT> messages)
    {
        LogWnd::Logged().insert(messages);
        LogWnd::Log().clear();
    }
};
