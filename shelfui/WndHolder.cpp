/*
 * Answers which window of a panel gets the focus next, by walking the windows in the order Add was
 * called. Visibility, enabling and focus are asked of the query on each call and not stored, so an
 * answer holds only for the moment.
 */
#include "shelfui/WndHolder.h"

#include "platform/window/Wnd.h"

namespace {

class CLayerWindowState : public CWindowStateQuery {
public:
    BOOL IsVisible(CWnd* window) override { return window->IsWindowVisible(); }
    BOOL IsEnabled(CWnd* window) override { return window->IsWindowEnabled(); }
    CWnd* GetFocus() override { return CWnd::GetFocus(); }
};

CWindowStateQuery* LayerWindowState()
{
    // One shared object is enough because it has no state.
    static CLayerWindowState state;
    return &state;
}

} // namespace

CWndHolder::CWndHolder(CWindowStateQuery* query) : m_query(query ? query : LayerWindowState()) {}

void CWndHolder::Add(CWnd* window) { m_windows.AddTail(window); }

BOOL CWndHolder::IsReachable(CWnd* window) { return m_query->IsVisible(window) && m_query->IsEnabled(window); }

CWnd* CWndHolder::First()
{
    for (POSITION pos = m_windows.GetHeadPosition(); pos;)
        if (CWnd* window = m_windows.GetNext(pos); IsReachable(window))
            return window;
    return nullptr;
}

CWnd* CWndHolder::Last()
{
    for (POSITION pos = m_windows.GetTailPosition(); pos;)
        if (CWnd* window = m_windows.GetPrev(pos); IsReachable(window))
            return window;
    return nullptr;
}

CWnd* CWndHolder::Next()
{
    CWnd* focus = m_query->GetFocus();
    if (!focus)
        return First();
    POSITION pos = m_windows.Find(focus);
    if (!pos)
        return nullptr;
    // Steps over the focused window itself, so the search starts behind it. In a ring A, B, C with
    // B disabled, Next from A gives C and from C gives null.
    m_windows.GetNext(pos);
    while (pos)
        if (CWnd* window = m_windows.GetNext(pos); IsReachable(window))
            return window;
    return nullptr;
}

CWnd* CWndHolder::Previous()
{
    CWnd* focus = m_query->GetFocus();
    if (!focus)
        return Last();
    POSITION pos = m_windows.Find(focus);
    if (!pos)
        return nullptr;
    m_windows.GetPrev(pos);
    while (pos)
        if (CWnd* window = m_windows.GetPrev(pos); IsReachable(window))
            return window;
    return nullptr;
}
