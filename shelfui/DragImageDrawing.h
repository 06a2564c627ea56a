// The picture of dragged rows that follows the pointer: half transparent, fading out towards its
// far ends, white (the key colour) fully transparent. CImageListInterface follows the drag calls
// of an image list; CDragImageDrawing shows the picture in a layered pop-up moved with the
// pointer, so nothing reads or writes the screen and the screen is whole again when it hides.
// The blend of the picture over a background stays a function over DIBs (BlendPicture), which
// is what a picture drawn over a copy of the screen would show.
//
// CDIBObject is a 24-bit bottom-up DIB in memory; CRGBInfo one of its pixels. Every access is
// clipped to the DIB: nothing is read or written outside it.
#pragma once

#include "platform/Resource.h"
#include "platform/Types.h"
#include "platform/window/Gdi.h"
#include "platform/window/Window.h"

#include <memory>
#include <vector>

class CBitmap;
class CDC;
class CWnd;

class CRGBInfo {
public:
    CRGBInfo(BYTE blue = 0, BYTE green = 0, BYTE red = 0) : m_blue(blue), m_green(green), m_red(red) {}
    virtual ~CRGBInfo() = default;

    BOOL Equals(COLORREF colour) const;
    // Per channel, in bytes (wrapping as bytes do).
    void Add(const CRGBInfo& other);
    // Each channel becomes the integer part of channel x factor.
    void Scale(float factor);
    BYTE Blue() const { return m_blue; }
    BYTE Green() const { return m_green; }
    BYTE Red() const { return m_red; }
    bool operator==(const CRGBInfo& other) const = default;

private:
    BYTE m_blue;
    BYTE m_green;
    BYTE m_red;
};

class CDIBObject {
public:
    CDIBObject() = default;
    virtual ~CDIBObject() = default;
    CDIBObject(const CDIBObject&) = delete;
    CDIBObject& operator=(const CDIBObject&) = delete;

    // FALSE when the DIB exists already or the size is not positive.
    BOOL Create(int width, int height);
    // A DIB of the bitmap's size and pixels; FALSE when one exists or the bitmap cannot be read.
    BOOL CreateFromBitmap(const CBitmap* bitmap);
    BOOL IsCreated() const { return !m_bits.empty(); }
    int GetWidth() const { return m_header.biWidth; }
    int GetHeight() const { return m_header.biHeight; }
    // (x, y) from the top-left. A point outside gives black and takes nothing.
    CRGBInfo GetPixel(int x, int y) const;
    void SetPixel(const CRGBInfo& pixel, int x, int y);
    // This DIB's pixels into the target with its top-left at `at`, as far as they fall inside it.
    void BlitTo(CDIBObject* target, POINT at) const;
    // This DIB filled from the source's rectangle at `at` of this DIB's size, as far as it lies
    // inside the source; the rest stays.
    void CopyRegionFrom(const CDIBObject* source, POINT at);
    // The DIB drawn unscaled on the context's bitmap at `at`, clipped to it.
    void Draw(CDC* dc, POINT at) const;
    // This DIB's size of pixels from the context's bitmap at `from`; outside it, black.
    void CopyFromDC(CDC* dc, POINT from);

private:
    BYTE* PixelAt(int x, int y) { return m_bits.data() + static_cast<size_t>(GetHeight() - y - 1) * m_stride + x * 3; }
    const BYTE* PixelAt(int x, int y) const
    {
        return m_bits.data() + static_cast<size_t>(GetHeight() - y - 1) * m_stride + x * 3;
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight(); }

    BITMAPINFOHEADER m_header{};
    size_t m_stride = 0;
    std::vector<BYTE> m_bits;
};

// Each pixel of the picture over the background into the composite (all of the picture's size):
// a key pixel shows the background; any other is trunc(picture x alpha) + trunc(background x
// (1 - alpha)) per channel, alpha[y] being its row's opacity.
void BlendPicture(const CDIBObject& picture, const CDIBObject& background, const std::vector<float>& alpha,
                  COLORREF key, CDIBObject* composite);

class CImageListInterface {
public:
    virtual ~CImageListInterface() = default;
    virtual BOOL Show(BOOL show) = 0;
    virtual BOOL SetImage(CBitmap* picture, COLORREF key) = 0;
    virtual void DragLeave() = 0;
    // window null: the desktop; x, y the pointer on the screen.
    virtual BOOL DragEnter(CWnd* window, int x, int y) = 0;
    virtual BOOL DragMove(int x, int y) = 0;
    virtual BOOL Hide(CWnd* window) = 0;
    virtual BOOL Create(int width, int height, UINT flags, int initial, int grow) = 0;
    virtual BOOL BeginDrag(int index, int hotX, int hotY) = 0;
};

class CDragImageDrawing : public CImageListInterface {
public:
    CDragImageDrawing() = default;
    ~CDragImageDrawing() override;

    BOOL Show(BOOL show) override;
    // Takes the picture and its key colour after Create; nothing before. FALSE in every case.
    BOOL SetImage(CBitmap* picture, COLORREF key) override;
    void DragLeave() override;
    BOOL DragEnter(CWnd* window, int x, int y) override;
    BOOL DragMove(int x, int y) override;
    BOOL Hide(CWnd* window) override;
    BOOL Create(int width, int height, UINT flags, int initial, int grow) override;
    // The hot spot and each row's opacity: 0.5 within 80 pixels of the hot row, fading linearly
    // to 0 at the farther end beyond that, unless the picture reaches less than 120 pixels past
    // the hot row on both sides.
    BOOL BeginDrag(int index, int hotX, int hotY) override;

    const CDIBObject& GetPicture() const { return m_picture; }
    const std::vector<float>& GetRowAlpha() const { return m_alpha; }
    float GetFadeBase() const { return m_fade; }
    // The picture's rectangle on the screen.
    RECT GetRect() const { return m_rect; }
    // The pop-up that shows the picture; null until the first DragEnter.
    HWND GetWindow() const { return m_window; }

private:
    // The picture with each row's opacity into the pop-up's source, the pop-up made if needed.
    void MakeLayeredPicture();
    void ShowAt(int left, int top);
    void FreeLayeredPicture();

    POINT m_hotSpot{0, 0};
    CDIBObject m_picture;
    RECT m_rect{0, 0, 0, 0};
    bool m_created = false;
    COLORREF m_key = 0xFFFFFF;
    float m_fade = 0;
    std::vector<float> m_alpha;
    HWND m_window = nullptr;
    HBITMAP m_layered = nullptr;
    HDC m_layeredDC = nullptr;
    HGDIOBJ m_layeredOld = nullptr;
};
