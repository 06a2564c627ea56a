// The splash rule as a table of events: what keeps it, what closes it, what it eats.
#include "ui/SplashScreen.h"

#include "UiTestSupport.h"

#include "platform/window/MessageBox.h"
#include "ui/MessageBoxWnd.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Tests a splash window that looks at messages before they are dispatched: PreTranslateAppMessage
// returns whether it ate a message and may close the window on the way. One test feeds it
// hand-made messages, one checks showing it and hiding it behind a message box, and one pumps real
// messages until its timer closes it. They share SplashApp, whose main window serves as the other
// window that can be active.
constexpr UINT kSplashBitmap = 361;

// AfxMessageBox ends up in the application's DoMessageBox, so this override brings the splash into
// play for boxes opened anywhere in the program.
class SplashApp : public TestApp {
public:
    int DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId) override
    {
        return DoMessageBoxOverSplash(*this, &splash, prompt, type, helpId);
    }
    CSplashScreen splash;
};

MSG Message(HWND hwnd, UINT message, WPARAM wParam = 0)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    return msg;
}

TEST(SplashScreenTest, EventsKeepOrCloseItAsTheRuleSays)
{
    SplashApp app;
    HWND main = app.m_main.m_hWnd;
    struct Case {
        const char* what;
        bool splashActive; // else the main window is active
        // A function rather than a finished message, because the splash's handle exists only after
        // Show has run for the case.
        std::function<MSG(HWND splash)> event;
        BOOL eaten;
        bool closed;
    } cases[] = {
        {"a tick while the splash is active", true, [](HWND s) { return Message(s, WM_TIMER, 1); }, TRUE, false},
        {"a tick with another window active", false, [](HWND s) { return Message(s, WM_TIMER, 1); }, TRUE, true},
        {"another timer of the splash", false, [](HWND s) { return Message(s, WM_TIMER, 2); }, FALSE, false},
        {"a click on another window", false, [main](HWND) { return Message(main, WM_LBUTTONDOWN); }, FALSE, true},
        {"a key on another window", false, [main](HWND) { return Message(main, WM_KEYDOWN, 'A'); }, FALSE, true},
        {"a title-bar press", false, [main](HWND) { return Message(main, WM_NCLBUTTONDOWN); }, FALSE, true},
        {"a click on the splash", false, [](HWND s) { return Message(s, WM_RBUTTONDOWN); }, TRUE, true},
        {"a click on the active splash", true, [](HWND s) { return Message(s, WM_LBUTTONDOWN); }, TRUE, false},
        {"a move", false, [main](HWND) { return Message(main, WM_MOUSEMOVE); }, FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSplashScreen& splash = app.splash;
        // With a minute on the clock the real timer stays out of the way, and the only ticks are
        // the ones the table makes.
        ASSERT_TRUE(splash.Show(60000, kSplashBitmap));
        // Kept in a local because GetSafeHwnd gives null once the splash has closed, and the old
        // handle is still needed to check that the window is gone.
        HWND hwnd = splash.GetSafeHwnd();
        EXPECT_TRUE(IsWindowVisible(hwnd));
        ASSERT_TRUE(Activate(c.splashActive ? hwnd : main));
        MSG msg = c.event(hwnd);
        EXPECT_EQ(c.eaten, splash.PreTranslateAppMessage(&msg));
        EXPECT_EQ(c.closed, splash.GetSafeHwnd() == nullptr);
        EXPECT_EQ(c.closed, !IsWindow(hwnd));
        if (c.closed) {
            PumpWindowEvents();
            EXPECT_EQ(main, GetActiveWindow());
        }
        // Also runs when the event has already closed the splash. The next case depends on it,
        // since Show refuses while a splash is up.
        splash.Close();
        EXPECT_FALSE(IsWindow(hwnd));
    }
}

TEST(SplashScreenTest, ShowsThePictureOnceAndHidesForABox)
{
    SplashApp app;
    CSplashScreen& splash = app.splash;
    EXPECT_FALSE(splash.SetVisible(TRUE));
    EXPECT_FALSE(splash.Show(1500, 9999)); // no such bitmap
    EXPECT_EQ(nullptr, splash.GetSafeHwnd());
    ASSERT_TRUE(splash.Show(1500, kSplashBitmap));
    EXPECT_FALSE(splash.Show(1500, kSplashBitmap));
    HWND hwnd = splash.GetSafeHwnd();
    CRect rect;
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(400, rect.Width());
    EXPECT_EQ(240, rect.Height());
    EXPECT_TRUE(GetWindowExStyle(hwnd) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowExStyle(hwnd) & WS_EX_TOOLWINDOW);

    class Boxes : public CMessageBoxObserver {
    public:
        void OnMessageBoxOpened(const MessageBoxInfo& box) override
        {
            splashVisible = IsWindowVisible(splash) != FALSE;
            attached = dynamic_cast<CMessageBox*>(CWnd::FromHandlePermanent(box.window)) != nullptr;
            // Ends the box from inside the notification; otherwise AfxMessageBox would wait for a
            // user.
            EndMessageBox(IDOK);
        }
        HWND splash = nullptr;
        // Starts at true, so the expectation fails if the observer was never called.
        bool splashVisible = true;
        bool attached = false;
    } boxes;
    boxes.splash = hwnd;
    SetMessageBoxObserver(&boxes);
    AfxMessageBox(u"Quillo font not found.");
    // The observer is a local object, so it is taken out before it goes out of scope.
    SetMessageBoxObserver(nullptr);
    EXPECT_FALSE(boxes.splashVisible);
    // The box's window was the application's CMessageBox, and the hook went with it.
    EXPECT_TRUE(boxes.attached);
    // A hook left behind would attach this unrelated window to a CWnd as well; finding no
    // permanent object for it shows that the hook is gone.
    HWND after = CreateWindowEx(0, WC_STATIC, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(after));
    DestroyWindow(after);
    EXPECT_TRUE(splash.SetVisible(TRUE));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    splash.Close();
    EXPECT_FALSE(splash.SetVisible(TRUE));
}

TEST(SplashScreenTest, ItsOwnTimerClosesItOnceAnotherWindowIsActive)
{
    SplashApp app;
    CSplashScreen& splash = app.splash;
    ASSERT_TRUE(splash.Show(20, kSplashBitmap));
    ASSERT_TRUE(Activate(app.m_main.m_hWnd));
    // The time limit turns a splash that never closes into a failed expectation, not an endless
    // loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (splash.GetSafeHwnd() != nullptr && std::chrono::steady_clock::now() < until) {
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The splash sees each message first, and one it eats must not be dispatched as well.
            if (!splash.PreTranslateAppMessage(&msg))
                DispatchMessage(&msg);
        } else {
            PumpWindowEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(nullptr, splash.GetSafeHwnd());
}

} // namespace
