// Window classes: registration, lookup and the class procedure behind a window object.
#include "platform/window/WindowQt.h"

#include "platform/Errors.h"

#include <map>

namespace winqt {

namespace {

// Touched on the UI thread only.
std::map<std::u16string, WindowClass> g_classes;

} // namespace

// The result points straight into g_classes. Map entries do not move, so it survives further
// registrations, but not UnregisterClass of that name or ForgetWindowClasses. The name must not be
// null, since it is made into a string key.
const WindowClass* FindWindowClass(LPCWSTR className)
{
    auto found = g_classes.find(className);
    return found != g_classes.end() ? &found->second : nullptr;
}

void ForgetWindowClasses() { g_classes.clear(); }

} // namespace winqt

using namespace winqt;

LRESULT CWindowObject::CallClassProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    NativeWindow* native = FromHandle(m_hWnd);
    // When the handle no longer resolves, the window recorded in g_finalMessageWindow still
    // answers for it, provided the handles match.
    if (native == nullptr && g_finalMessageWindow != nullptr && g_finalMessageWindow->hwnd == m_hWnd)
        native = g_finalMessageWindow;
    if (native == nullptr)
        return 0;
    if (native->cls.proc != nullptr)
        return native->cls.proc(m_hWnd, message, wParam, lParam);
    return DefWindowProc(m_hWnd, message, wParam, lParam);
}

ATOM RegisterClass(const WNDCLASSW* wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpszClassName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string name = wc->lpszClassName;
    if (g_classes.count(name) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Only these five values are kept; GetClassInfo gives the other fields back as their defaults.
    WindowClass cls{name, wc->style, wc->lpfnWndProc, wc->hCursor, wc->hbrBackground};
    g_classes[name] = cls;
    // Counted after the insertion, so the first class gets 0xC001 and the result is not zero.
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR className, WNDCLASSW* out)
{
    if (className == nullptr)
        return FALSE;
    auto it = g_classes.find(className);
    if (it == g_classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    if (out != nullptr) {
        *out = WNDCLASSW{};
        out->style = it->second.style;
        out->lpfnWndProc = it->second.proc;
        out->hCursor = it->second.cursor;
        out->hbrBackground = it->second.background;
        // Points at the map's own key, so it is good only until the class is removed.
        out->lpszClassName = it->first.c_str();
    }
    return TRUE;
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE)
{
    return className != nullptr && g_classes.erase(className) != 0 ? TRUE : FALSE;
}
