// Drawing contexts over the window layer's paint contexts.
#include "platform/window/DC.h"

#include "platform/window/Wnd.h"

void CDC::FillSolidRect(const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(m_hDC, &rect, brush);
    DeleteObject(brush);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { EndPaint(m_hWnd, &m_ps); }

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = GetDC(m_hWnd); }

CClientDC::~CClientDC() { ReleaseDC(m_hWnd, m_hDC); }
