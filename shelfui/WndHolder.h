// The focus ring of a bookshelf panel: its child windows in Tab order. It only answers which
// window comes next or before; moving the focus, and wrapping round, is the view's. The windows
// are not owned. What a window's state is comes from a query, the window layer's by default.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

class CWnd;

class CWindowStateQuery {
public:
    virtual ~CWindowStateQuery() = default;
    virtual BOOL IsVisible(CWnd* window) = 0;
    virtual BOOL IsEnabled(CWnd* window) = 0;
    // The window with the keyboard focus, or null.
    virtual CWnd* GetFocus() = 0;
};

class CWndHolder {
public:
    // query: not owned; null takes the window layer's.
    explicit CWndHolder(CWindowStateQuery* query = nullptr);
    virtual ~CWndHolder() = default;
    CWndHolder(const CWndHolder&) = delete;
    CWndHolder& operator=(const CWndHolder&) = delete;

    void Add(CWnd* window);
    // The first or last window that is visible and enabled; null when none is.
    CWnd* First();
    CWnd* Last();
    // The window that follows (precedes) the focused one; First (Last) without a focus; null when
    // the focus lies outside the ring or no window follows (precedes).
    CWnd* Next();
    CWnd* Previous();

private:
    BOOL IsReachable(CWnd* window);

    CList<CWnd*, CWnd*> m_windows{10};
    CWindowStateQuery* m_query;
};
