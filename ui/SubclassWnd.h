// Window-procedure subclasses that several objects can hold on one window at once. The first
// object hooked on a window puts the shared procedure in place of the window's own and keeps the
// old one; each message then goes to the newest object, which passes it down the chain with
// Default or its base WindowProc, the last one to the old procedure. At WM_NCDESTROY every
// subclass of the window is unhooked and the old procedure back in place before it gets the
// message.
#pragma once

#include "platform/Collections.h"
#include "platform/window/Wnd.h"

class CSubclassWnd {
public:
    CSubclassWnd() = default;
    virtual ~CSubclassWnd();
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // With a window: this object at the head of the window's chain (TRUE). With null: unhooked;
    // the last object of a window puts its old procedure back.
    BOOL HookWindow(CWnd* wnd);
    BOOL HookWindow(HWND hwnd);
    BOOL IsHooked() const { return m_hWnd != nullptr; }
    HWND GetHwnd() const { return m_hWnd; }

    // The next subclass of the chain, or the old procedure when there is none.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // From screen coordinates to coordinates from the window's top-left corner; FALSE when the
    // window no longer exists.
    virtual BOOL ScreenToWindowRect(RECT& rect);
    virtual BOOL ScreenToWindowPoint(POINT& pt);

protected:
    // The message now being handled, passed down the chain.
    LRESULT Default();

private:
    friend class CSubclassWndMap;
    HWND m_hWnd = nullptr;
    WNDPROC m_oldProc = nullptr;
    CSubclassWnd* m_next = nullptr;
};

// The map from a window to the first subclass of its chain; one for the process, made on first use.
class CSubclassWndMap : public CMapPtrToPtr {
public:
    CSubclassWndMap() : CMapPtrToPtr(10) {}
    static CSubclassWndMap& Get();
    CSubclassWnd* Lookup(HWND hwnd) const;
    void Add(HWND hwnd, CSubclassWnd* subclass);
    void Remove(CSubclassWnd* subclass);
    // Unhooks every subclass of the window; its old procedure, or null when none was hooked.
    WNDPROC RemoveAll(HWND hwnd);
};
