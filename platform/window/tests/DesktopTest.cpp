// The desktop: screen size, full screen without a mode change, an injected failure, size cursors
// over borders, the wait cursor over a dialog, the beep.
#include "WindowTestSupport.h"

#include "platform/window/Desktop.h"
#include "platform/window/MessageBox.h"
#include "platform/window/WindowFrame.h"

#include <QApplication>
#include <QCursor>

namespace {

// Compares two views of the same state: display settings with system metrics, a window's rectangle
// with its Qt widget's full-screen flag, and the layer's cursor with Qt's override cursor. Windows
// live on the stack of the test that needs them. The injected display-change result and the
// override cursor belong to the process rather than to the fixture, so the tests that alter them
// put them back before they end.
class DesktopTest : public WindowTest {};

TEST_F(DesktopTest, ScreenSizeAgreesEverywhere)
{
    DEVMODE mode;
    ASSERT_TRUE(EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_GT(mode.dmPelsWidth, 0u);
    EXPECT_EQ(static_cast<int>(mode.dmPelsWidth), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(static_cast<int>(mode.dmPelsHeight), GetSystemMetrics(SM_CYSCREEN));
    CRect desktop;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop, CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    // Listing modes by index finds nothing even at index 0, while the query for the current
    // settings succeeds above.
    EXPECT_FALSE(EnumDisplaySettings(nullptr, 0, &mode));
}

TEST_F(DesktopTest, FramelessWindowCoveringTheScreenIsFullScreenUntilItMoves)
{
    DEVMODE before;
    EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &before);
    DEVMODE wanted = before;
    wanted.dmPelsWidth = 640;
    wanted.dmPelsHeight = 480;
    // The request for 640 by 480 reports success although the screen keeps its size, so a caller
    // can't take success as proof of a new mode.
    EXPECT_EQ(ChangeDisplaySettings(&wanted, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    DEVMODE after;
    EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &after);
    EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth); // no mode was changed

    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    LogWnd full(0xFF000000);
    ASSERT_TRUE(full.MakeTop(0, 0, cx, cy));
    // Nothing asked for full screen: covering exactly (0, 0, cx, cy) is enough. Moving 10 pixels
    // right loses it at an unchanged size, and moving back regains it, so the state follows each
    // SetWindowPos.
    EXPECT_TRUE(WidgetOf(full.m_hWnd)->isFullScreen());
    full.SetWindowPos(nullptr, 10, 0, cx, cy, SWP_NOZORDER);
    EXPECT_FALSE(WidgetOf(full.m_hWnd)->isFullScreen());
    full.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER);
    EXPECT_TRUE(WidgetOf(full.m_hWnd)->isFullScreen());
    EXPECT_EQ(ChangeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);

    LogWnd smaller;
    ASSERT_TRUE(smaller.MakeTop(0, 0, cx / 2, cy));
    EXPECT_FALSE(WidgetOf(smaller.m_hWnd)->isFullScreen());
}

TEST_F(DesktopTest, InjectedDisplayChangeFailureIsReported)
{
    SetChangeDisplaySettingsResult(DISP_CHANGE_FAILED);
    DEVMODE mode;
    EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    EXPECT_EQ(ChangeDisplaySettings(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    // Putting success back also keeps the injected failure from reaching later tests.
    SetChangeDisplaySettingsResult(DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ChangeDisplaySettings(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(DesktopTest, BorderHitCodesShowSizeCursors)
{
    LogWnd top;
    ASSERT_TRUE(top.MakeTop(0, 0, 50, 40));
    const struct {
        int hit;
        LPCWSTR cursor;
    } cases[] = {{HTLEFT, IDC_SIZEWE},
                 {HTBOTTOM, IDC_SIZENS},
                 {HTTOPLEFT, IDC_SIZENWSE},
                 {HTTOPRIGHT, IDC_SIZENESW},
                 {HTBOTTOMRIGHT, IDC_SIZENWSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hit);
        // Starting from the arrow keeps a cursor left by the previous case from passing for this
        // one's result.
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // WM_SETCURSOR carries the hit code in the low word of lParam and the mouse message in the
        // high word.
        EXPECT_TRUE(::DefWindowProc(top.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(top.m_hWnd),
                                    MAKELPARAM(c.hit, WM_MOUSEMOVE)));
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.cursor));
    }
}

TEST_F(DesktopTest, WaitCursorCoversADialogOpenedUnderIt)
{
    LogWnd frame;
    ASSERT_TRUE(frame.MakeTop(0, 0, 200, 100));
    {
        CWaitCursor wait;
        EXPECT_EQ(GetShownCursor(), LoadCursor(nullptr, IDC_WAIT));
        // A dialog opened now, which sets the arrow over itself, still shows the wait cursor.
        HWND dialog = CreateWindowEx(0, LogWnd::ClassName(), u"dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 100,
                                     60, frame.m_hWnd, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        SendMessage(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetShownCursor(), LoadCursor(nullptr, IDC_WAIT));
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // A box that pushed a cursor of its own is covered again by RestoreWaitCursor.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        wait.Restore();
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        DestroyWindow(dialog);
        // Waits are counted: this pair leaves the outer CWaitCursor in force.
        BeginWaitCursor(); // nested
        EndWaitCursor();
        EXPECT_EQ(GetShownCursor(), LoadCursor(nullptr, IDC_WAIT));
    }
    // Leaving the block destroys wait. No override remains, not even the arrow pushed above, which
    // the test never pops itself.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(GetShownCursor(), LoadCursor(nullptr, IDC_WAIT));
}

TEST_F(DesktopTest, MessageBeepRings)
{
    // The count runs on across calls, so only its growth is compared.
    const int before = MessageBeepCount();
    EXPECT_TRUE(MessageBeep(MB_ICONHAND));
    EXPECT_EQ(MessageBeepCount(), before + 1);
}

} // namespace
