// Drawing contexts: CDC over a context of the window layer, CPaintDC, which begins and ends a
// window's painting, and CClientDC for drawing outside it.
#pragma once

#include "platform/window/GdiObject.h"
#include "platform/window/Window.h"

#include <map>
#include <memory>
#include <typeindex>
#include <utility>

class CWnd;

// A drawing context: the graphics layer's drawing on a window's backing store.
class CDC {
public:
    CDC() = default;
    explicit CDC(HDC dc) : m_hDC(dc) {}
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    HDC GetSafeHdc() const { return m_hDC; }
    gfx::Graphics* GetGraphics() const { return GetDCGraphics(m_hDC); }
    gfx::Bitmap* GetBitmap() const { return GetDCBitmap(m_hDC); }
    void FillSolidRect(const RECT& rect, COLORREF colour);

    // A memory context made here is deleted with the object.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    BOOL Attach(HDC dc);
    HDC Detach();
    // The object selected before, as a wrapper that lives as long as this context and does not own
    // its handle (null when the selection failed).
    CPen* SelectObject(CPen* pen) { return SelectTyped<CPen>(pen); }
    CBrush* SelectObject(CBrush* brush) { return SelectTyped<CBrush>(brush); }
    CBitmap* SelectObject(CBitmap* bitmap) { return SelectTyped<CBitmap>(bitmap); }
    CGdiObject* SelectStockObject(int index);
    int SelectObject(CRgn* region);
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, width, height, source->m_hDC, sourceX, sourceY, rop);
    }
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                    int sourceHeight, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, width, height, source->m_hDC, sourceX, sourceY, sourceWidth, sourceHeight,
                            rop);
    }
    COLORREF SetPixel(int x, int y, COLORREF colour) { return ::SetPixel(m_hDC, x, y, colour); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    BOOL Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
    BOOL Rectangle(const RECT* rect) { return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom); }
    BOOL RoundRect(const RECT* rect, POINT ellipse)
    {
        return ::RoundRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom, ellipse.x, ellipse.y);
    }
    void FillRect(const RECT* rect, CBrush* brush) { ::FillRect(m_hDC, rect, *brush); }
    SIZE GetTextExtent(LPCWSTR text, int length) const;
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }

    HDC m_hDC = nullptr;

private:
    template <typename T>
    T* SelectTyped(T* object)
    {
        return static_cast<T*>(Wrap<T>(::SelectObject(m_hDC, object != nullptr ? object->m_hObject : nullptr)));
    }
    template <typename T>
    CGdiObject* Wrap(HGDIOBJ handle)
    {
        if (handle == nullptr)
            return nullptr;
        std::unique_ptr<CGdiObject>& wrapper = m_wrappers[{handle, std::type_index(typeid(T))}];
        if (!wrapper) {
            wrapper = std::make_unique<T>();
            wrapper->Attach(handle);
        }
        return wrapper.get();
    }
    void DropWrappers();

    bool m_ownsDC = false;
    std::map<std::pair<HGDIOBJ, std::type_index>, std::unique_ptr<CGdiObject>> m_wrappers;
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
