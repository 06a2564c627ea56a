/*
 * Runs the messages of a hooked window through a linked chain of CSubclassWnd objects. The map
 * holds the head of each chain and m_next links the rest; every object of a chain carries the same
 * m_oldProc, so whichever is left last can call it or put it back. SharedWindowProc notes each
 * message in g_current, from which Default takes its arguments. Neither the map nor g_current is
 * locked here, so hooking and message handling belong on one thread.
 */
#include "ui/SubclassWnd.h"

#include "platform/window/NonClient.h"

namespace {

// The message the shared procedure is handling (UI thread), for Default.
struct CurrentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
CurrentMessage g_current;

LRESULT SharedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler may send another message to a hooked window before it returns. Putting the outer
    // message back afterwards keeps a later Default from passing on the inner one's arguments.
    CurrentMessage saved = g_current;
    g_current = CurrentMessage{hwnd, message, wParam, lParam};
    CSubclassWndMap& map = CSubclassWndMap::Get();
    LRESULT result = 0;
    if (message == WM_NCDESTROY) {
        // Remove clears m_oldProc in every object, so the procedure is carried out as a local. The
        // subclasses' WindowProc does not get this message.
        WNDPROC old = map.RemoveAll(hwnd);
        if (old != nullptr)
            result = CallWindowProc(old, hwnd, message, wParam, lParam);
    } else if (CSubclassWnd* first = map.Lookup(hwnd)) {
        result = first->WindowProc(message, wParam, lParam);
    }
    g_current = saved;
    return result;
}

} // namespace

// The cast picks the HWND overload, as a bare nullptr fits both. A hooked object that went away
// without this would leave a dangling pointer in the chain.
CSubclassWnd::~CSubclassWnd() { HookWindow(static_cast<HWND>(nullptr)); }

BOOL CSubclassWnd::HookWindow(CWnd* wnd) { return HookWindow(wnd != nullptr ? wnd->m_hWnd : nullptr); }

BOOL CSubclassWnd::HookWindow(HWND hwnd)
{
    CSubclassWndMap& map = CSubclassWndMap::Get();
    if (hwnd == nullptr) {
        if (m_hWnd != nullptr)
            map.Remove(this);
        return TRUE;
    }
    // An object can be in one chain at a time. Hooking it again on the same window moves it to the
    // head; without the removal its m_next could point to itself and WindowProc would recurse
    // without end.
    if (m_hWnd != nullptr)
        map.Remove(this);
    map.Add(hwnd, this);
    return TRUE;
}

LRESULT CSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_next != nullptr)
        return m_next->WindowProc(message, wParam, lParam);
    // An unhooked object has neither a next one nor a procedure and answers 0.
    return m_oldProc != nullptr ? CallWindowProc(m_oldProc, m_hWnd, message, wParam, lParam) : 0;
}

LRESULT CSubclassWnd::Default()
{
    // The qualified name skips the virtual override; otherwise an override calling Default would
    // call itself again.
    return CSubclassWnd::WindowProc(g_current.message, g_current.wParam, g_current.lParam);
}

BOOL CSubclassWnd::ScreenToWindowRect(RECT& rect)
{
    RECT window;
    if (m_hWnd == nullptr || !GetWindowRect(m_hWnd, &window))
        return FALSE;
    // With the window's left edge at 100, a left of 130 becomes 30; the size stays the same.
    rect.left -= window.left;
    rect.right -= window.left;
    rect.top -= window.top;
    rect.bottom -= window.top;
    return TRUE;
}

BOOL CSubclassWnd::ScreenToWindowPoint(POINT& pt)
{
    RECT window;
    if (m_hWnd == nullptr || !GetWindowRect(m_hWnd, &window))
        return FALSE;
    pt.x -= window.left;
    pt.y -= window.top;
    return TRUE;
}

CSubclassWndMap& CSubclassWndMap::Get()
{
    static CSubclassWndMap map;
    return map;
}

CSubclassWnd* CSubclassWndMap::Lookup(HWND hwnd) const
{
    void* first = nullptr;
    return CMapPtrToPtr::Lookup(hwnd, first) ? static_cast<CSubclassWnd*>(first) : nullptr;
}

void CSubclassWndMap::Add(HWND hwnd, CSubclassWnd* subclass)
{
    CSubclassWnd* first = Lookup(hwnd);
    subclass->m_hWnd = hwnd;
    if (first == nullptr) {
        subclass->m_oldProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedWindowProc)));
    } else {
        // Asking the window here would give SharedWindowProc itself, and the end of the chain
        // would call its own start.
        subclass->m_oldProc = first->m_oldProc;
    }
    subclass->m_next = first;
    SetAt(hwnd, subclass);
}

void CSubclassWndMap::Remove(CSubclassWnd* subclass)
{
    HWND hwnd = subclass->m_hWnd;
    CSubclassWnd* first = Lookup(hwnd);
    if (first == subclass) {
        if (subclass->m_next != nullptr) {
            SetAt(hwnd, subclass->m_next);
        } else {
            // The last one: the window gets its own procedure back.
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass->m_oldProc));
            RemoveKey(hwnd);
        }
    } else {
        // The links run one way, so the object before this one has to be searched for.
        for (CSubclassWnd* p = first; p != nullptr; p = p->m_next) {
            if (p->m_next == subclass) {
                p->m_next = subclass->m_next;
                break;
            }
        }
    }
    subclass->m_hWnd = nullptr;
    subclass->m_next = nullptr;
    subclass->m_oldProc = nullptr;
}

WNDPROC CSubclassWndMap::RemoveAll(HWND hwnd)
{
    WNDPROC old = nullptr;
    while (CSubclassWnd* first = Lookup(hwnd)) {
        // Read before Remove clears it. Each pass drops the head, so the loop ends when the key is
        // gone.
        old = first->m_oldProc;
        Remove(first);
    }
    return old;
}
