// The desktop: display settings, full screen, the beep and the wait cursor.
#include "platform/window/Desktop.h"

#include "platform/window/WindowQt.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>

namespace {

// Serves display settings, full screen, the beep and the wait cursor from Qt's application and
// primary screen. ScreenRect converts the screen's geometry to device pixels for the full-screen
// test, the reported mode and the desktop rectangle alike. The globals here last for the whole
// process and have no locking; the two reported sizes affect EnumDisplaySettings alone, not
// ScreenRect.
LONG g_displayChangeResult = DISP_CHANGE_SUCCESSFUL;
DWORD g_reportedWidth = 0;
DWORD g_reportedHeight = 0;
int g_beeps = 0;
int g_waitDepth = 0;

// The primary screen's rectangle in device pixels.
RECT ScreenRect()
{
    winqt::EnsureApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return RECT{};
    const double ratio = screen->devicePixelRatio();
    const QRect g = screen->geometry();
    // QRect's right and bottom are inclusive, hence the + 1: a 1920-wide screen at 0 has right
    // 1919, and at ratio 1.5 the edge becomes 1920 * 1.5 = 2880.
    return RECT{winqt::RoundToInt(g.left() * ratio), winqt::RoundToInt(g.top() * ratio),
                winqt::RoundToInt((g.right() + 1) * ratio), winqt::RoundToInt((g.bottom() + 1) * ratio)};
}

} // namespace

namespace winqt {

void ApplyFullScreen(NativeWindow* native)
{
    if (native->widget == nullptr || native->IsChild())
        return;
    // WS_CAPTION consists of two bits, so both must be set to count as a caption; a window with
    // only WS_BORDER is still frameless.
    const bool frameless = (native->style & WS_CAPTION) != WS_CAPTION && (native->style & WS_THICKFRAME) == 0;
    const bool covers = frameless && native->rect == ScreenRect();
    const Qt::WindowStates state = native->widget->windowState();
    // Nothing is done when the widget is already in the wanted state, so repeated calls do not set
    // it again.
    if (covers == ((state & Qt::WindowFullScreen) != 0))
        return;
    // The flag is up only during setWindowState, so code that runs inside that call can tell the
    // change came from here. The other state bits, such as minimised, are kept.
    native->applyingState = true;
    native->widget->setWindowState(covers ? (state | Qt::WindowFullScreen) : (state & ~Qt::WindowFullScreen));
    native->applyingState = false;
}

} // namespace winqt

BOOL EnumDisplaySettings(LPCWSTR, DWORD modeNumber, DEVMODE* mode)
{
    if (mode == nullptr || modeNumber != ENUM_CURRENT_SETTINGS)
        return FALSE;
    // ScreenRect also makes sure the application exists, so it has to run before primaryScreen is
    // asked.
    const RECT screen = ScreenRect();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return FALSE;
    *mode = DEVMODE{};
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = static_cast<DWORD>(primary->depth() > 0 ? primary->depth() : 32);
    mode->dmPelsWidth = static_cast<DWORD>(screen.right - screen.left);
    mode->dmPelsHeight = static_cast<DWORD>(screen.bottom - screen.top);
    // Adding 0.5 before truncation rounds to the nearest whole rate: 59.94 becomes 60.
    mode->dmDisplayFrequency = static_cast<DWORD>(primary->refreshRate() + 0.5);
    // One non-zero dimension is enough to replace both.
    if (g_reportedWidth != 0 || g_reportedHeight != 0) {
        mode->dmPelsWidth = g_reportedWidth;
        mode->dmPelsHeight = g_reportedHeight;
    }
    return TRUE;
}

LONG ChangeDisplaySettings(DEVMODE*, DWORD) { return g_displayChangeResult; }

void SetChangeDisplaySettingsResult(LONG result) { g_displayChangeResult = result; }

void SetReportedDisplaySize(DWORD width, DWORD height)
{
    g_reportedWidth = width;
    g_reportedHeight = height;
}

BOOL MessageBeep(UINT)
{
    winqt::EnsureApplication();
    ++g_beeps;
    QApplication::beep();
    return TRUE;
}

int MessageBeepCount() { return g_beeps; }

void AfxDoWaitCursor(int code)
{
    winqt::EnsureApplication();
    if (code > 0) {
        // Waits nest: only the outermost begin sets the cursor, and only its matching end removes
        // it.
        if (g_waitDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (code < 0) {
        // An end without a begin is ignored, so the depth cannot go negative.
        if (g_waitDepth > 0 && --g_waitDepth == 0) {
            // Empties Qt's whole override stack, including cursors that others pushed during the
            // wait.
            while (QApplication::overrideCursor() != nullptr)
                QApplication::restoreOverrideCursor();
        }
    } else if (g_waitDepth > 0) {
        // Something pushed a cursor of its own meanwhile: the wait cursor is shown again on top.
        if (QApplication::overrideCursor() == nullptr)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::changeOverrideCursor(Qt::WaitCursor);
    }
}

HCURSOR GetShownCursor()
{
    const QCursor* over = QApplication::overrideCursor();
    // An override of another shape is not reported; the result is then GetCursor's.
    if (over != nullptr && over->shape() == Qt::WaitCursor)
        return LoadCursor(nullptr, IDC_WAIT);
    return GetCursor();
}

namespace winqt {

BOOL GetDesktopRect(RECT* rect)
{
    *rect = ScreenRect();
    return TRUE;
}

} // namespace winqt

HWND GetDesktopWindow()
{
    // The variable's address serves as a unique, non-null handle that stays the same for the whole
    // run; there is no window object behind it.
    static char desktop;
    return reinterpret_cast<HWND>(&desktop);
}
