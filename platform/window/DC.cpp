// Drawing contexts over the window layer's paint contexts.
#include "platform/window/DC.h"

#include "platform/window/Wnd.h"

#include <utility>

// Wraps window-layer device contexts in objects that release them as they were obtained: EndPaint
// for CPaintDC, ReleaseDC for CClientDC, DeleteDC for a context made by CreateCompatibleDC.
// Derived destructors run before ~CDC, which then drops the cached wrappers of selected objects
// and finds m_ownsDC false for window contexts.
void CDC::FillSolidRect(const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    ::FillRect(m_hDC, &rect, brush);
    DeleteObject(brush);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { EndPaint(m_hWnd, &m_ps); }

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = GetDC(m_hWnd); }

CClientDC::~CClientDC() { ReleaseDC(m_hWnd, m_hDC); }

CDC::~CDC()
{
    DropWrappers();
    if (m_ownsDC)
        ::DeleteDC(m_hDC);
}

void CDC::DropWrappers()
{
    // Detaching first leaves each wrapper without a handle, so clearing the map destroys only the
    // wrapper objects. Pointers handed out by SelectObject dangle afterwards.
    for (auto& [handle, wrapper] : m_wrappers)
        wrapper->Detach();
    m_wrappers.clear();
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    if (m_hDC != nullptr)
        return FALSE;
    m_hDC = ::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr);
    m_ownsDC = m_hDC != nullptr;
    return m_ownsDC ? TRUE : FALSE;
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == nullptr || !m_ownsDC)
        return FALSE;
    DropWrappers();
    m_ownsDC = false;
    // exchange clears m_hDC before the call, so the object can take a new context even if deletion
    // fails.
    return ::DeleteDC(std::exchange(m_hDC, nullptr));
}

BOOL CDC::Attach(HDC dc)
{
    if (m_hDC != nullptr || dc == nullptr)
        return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    DropWrappers();
    m_ownsDC = false;
    return std::exchange(m_hDC, nullptr);
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return Wrap<CGdiObject>(::SelectObject(m_hDC, ::GetStockObject(index)));
}

int CDC::SelectObject(CRgn* region)
{
    // Selecting a region returns a complexity code in place of a previous handle, so it is
    // converted to int and not wrapped.
    return static_cast<int>(
        reinterpret_cast<uintptr_t>(::SelectObject(m_hDC, region != nullptr ? region->m_hObject : nullptr)));
}

SIZE CDC::GetTextExtent(LPCWSTR text, int length) const
{
    SIZE size{0, 0};
    ::GetTextExtentPoint32(m_hDC, text, length, &size);
    return size;
}
