// Drawing contexts: CDC over a context of the window layer, CPaintDC, which begins and ends a
// window's painting, and CClientDC for drawing outside it.
#pragma once

#include "platform/window/Window.h"

class CWnd;

// A drawing context: the graphics layer's drawing on a window's backing store.
class CDC {
public:
    CDC() = default;
    explicit CDC(HDC dc) : m_hDC(dc) {}
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    HDC GetSafeHdc() const { return m_hDC; }
    gfx::Graphics* GetGraphics() const { return GetDCGraphics(m_hDC); }
    gfx::Bitmap* GetBitmap() const { return GetDCBitmap(m_hDC); }
    void FillSolidRect(const RECT& rect, COLORREF colour);

    HDC m_hDC = nullptr;
};

// GetDC on construction, ReleaseDC on destruction: drawing outside WM_PAINT.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// BeginPaint on construction, EndPaint on destruction.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};
