/*
 * Holds pictures as 24-bit DIBs with a key colour and shows one as a half-transparent window that
 * follows a drag. CDIBObject moves pixels between bitmaps, device contexts and other DIBs;
 * BlendPicture mixes two of them by a row-wise alpha. CDragImageDrawing expects Create first, then
 * SetImage and BeginDrag, which fixes the hot spot and the alpha of each row. DragEnter bakes both
 * into a layered picture, and DragMove then just moves the window. Changes to the picture or the
 * alpha become visible at the next DragEnter.
 */
#include "shelfui/DragImageDrawing.h"

#include "platform/graphics/Bitmap.h"
#include "platform/window/ControlMessages.h"
#include "platform/window/DC.h"
#include "platform/window/Gdi.h"
#include "platform/window/GdiObject.h"
#include "platform/window/Layered.h"
#include "platform/window/Wnd.h"

#include <algorithm>
#include <cmath>

// ---- Pixels ----

BOOL CRGBInfo::Equals(COLORREF colour) const
{
    // A COLORREF keeps blue in the high byte and red in the low one, the reverse of the usual
    // RRGGBB notation.
    return m_blue == ((colour >> 16) & 0xFF) && m_green == ((colour >> 8) & 0xFF) && m_red == (colour & 0xFF);
}

void CRGBInfo::Add(const CRGBInfo& other)
{
    // The sum wraps at 256 (200 + 100 gives 44), so the parts have to be scaled down beforehand,
    // as BlendPicture does with its two complementary factors.
    m_blue = static_cast<BYTE>(m_blue + other.m_blue);
    m_green = static_cast<BYTE>(m_green + other.m_green);
    m_red = static_cast<BYTE>(m_red + other.m_red);
}

void CRGBInfo::Scale(float factor)
{
    // The fraction is cut off, not rounded: 255 x 0.5 gives 127. The product has to stay within a
    // byte.
    m_blue = static_cast<BYTE>(static_cast<int>(static_cast<float>(m_blue) * factor));
    m_green = static_cast<BYTE>(static_cast<int>(static_cast<float>(m_green) * factor));
    m_red = static_cast<BYTE>(static_cast<int>(static_cast<float>(m_red) * factor));
}

// ---- The DIB ----

BOOL CDIBObject::Create(int width, int height)
{
    // An object takes its size once; a second Create is refused and leaves the pixels as they are.
    // The upper bound keeps the size arithmetic small.
    if (IsCreated() || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return FALSE;
    m_header = BITMAPINFOHEADER{};
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = 24;
    m_header.biCompression = BI_RGB;
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    m_stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    m_bits.assign(m_stride * static_cast<size_t>(height), 0);
    return TRUE;
}

BOOL CDIBObject::CreateFromBitmap(const CBitmap* bitmap)
{
    const gfx::Bitmap* image = bitmap ? bitmap->GetImage() : nullptr;
    // The size test rests with Create, which refuses an empty or oversized image. The alpha of the
    // source pixels is dropped.
    if (IsCreated() || !image || !Create(image->Width(), image->Height()))
        return FALSE;
    for (int y = 0; y < GetHeight(); ++y)
        for (int x = 0; x < GetWidth(); ++x) {
            gfx::ARGB c = 0;
            image->GetPixel(x, y, &c);
            SetPixel(CRGBInfo(gfx::blueOf(c), gfx::greenOf(c), gfx::redOf(c)), x, y);
        }
    return TRUE;
}

CRGBInfo CDIBObject::GetPixel(int x, int y) const
{
    // Outside the picture, reading gives a default pixel and writing does nothing, so callers may
    // run past the edges.
    if (!IsCreated() || !Inside(x, y))
        return CRGBInfo();
    const BYTE* p = PixelAt(x, y);
    return CRGBInfo(p[0], p[1], p[2]);
}

void CDIBObject::SetPixel(const CRGBInfo& pixel, int x, int y)
{
    if (!IsCreated() || !Inside(x, y))
        return;
    BYTE* p = PixelAt(x, y);
    p[0] = pixel.Blue();
    p[1] = pixel.Green();
    p[2] = pixel.Red();
}

void CDIBObject::BlitTo(CDIBObject* target, POINT at) const
{
    if (!IsCreated() || !target || !target->IsCreated())
        return;
    // The range is clipped to both pictures, in source columns. A source 10 wide put at x = -3 on
    // a target 8 wide gives x0 = 3 and x1 = min(10, 11) = 10: columns 3 to 9 land on 0 to 6.
    const int x0 = std::max(0, -at.x);
    const int x1 = std::min(GetWidth(), target->GetWidth() - at.x);
    if (x0 >= x1)
        return;
    for (int y = std::max(0, -at.y); y < GetHeight() && y + at.y < target->GetHeight(); ++y)
        std::copy_n(PixelAt(x0, y), static_cast<size_t>(x1 - x0) * 3, target->PixelAt(x0 + at.x, y + at.y));
}

void CDIBObject::CopyRegionFrom(const CDIBObject* source, POINT at)
{
    if (!IsCreated() || !source || !source->IsCreated())
        return;
    // The reverse of BlitTo: the point is where this picture lies on the source. Pixels of this
    // picture that fall outside the source keep their former colour.
    const int x0 = std::max(0, -at.x);
    const int x1 = std::min(GetWidth(), source->GetWidth() - at.x);
    if (x0 >= x1)
        return;
    for (int y = std::max(0, -at.y); y < GetHeight() && y + at.y < source->GetHeight(); ++y)
        std::copy_n(source->PixelAt(x0 + at.x, y + at.y), static_cast<size_t>(x1 - x0) * 3, PixelAt(x0, y));
}

void CDIBObject::Draw(CDC* dc, POINT at) const
{
    gfx::Bitmap* target = dc ? dc->GetBitmap() : nullptr;
    if (!IsCreated() || !target)
        return;
    for (int y = 0; y < GetHeight(); ++y)
        for (int x = 0; x < GetWidth(); ++x) {
            const CRGBInfo p = GetPixel(x, y);
            // The bitmap refuses points outside it.
            target->SetPixel(x + at.x, y + at.y, gfx::makeARGB(255, p.Red(), p.Green(), p.Blue()));
        }
    // Marked once after the loops, not per pixel.
    target->MarkDirty();
}

void CDIBObject::CopyFromDC(CDC* dc, POINT from)
{
    const gfx::Bitmap* source = dc ? dc->GetBitmap() : nullptr;
    if (!IsCreated() || !source)
        return;
    for (int y = 0; y < GetHeight(); ++y)
        for (int x = 0; x < GetWidth(); ++x) {
            gfx::ARGB c = 0xFF000000;
            // Points outside the source become black instead of keeping an older pixel, so the
            // whole picture is defined afterwards.
            if (source->GetPixel(x + from.x, y + from.y, &c) != gfx::Status::Ok)
                c = 0xFF000000;
            SetPixel(CRGBInfo(gfx::blueOf(c), gfx::greenOf(c), gfx::redOf(c)), x, y);
        }
}

void BlendPicture(const CDIBObject& picture, const CDIBObject& background, const std::vector<float>& alpha,
                  COLORREF key, CDIBObject* composite)
{
    for (int y = 0; y < picture.GetHeight(); ++y) {
        // Rows beyond the alpha list get 0, so there the background shows alone.
        const float a = y < static_cast<int>(alpha.size()) ? alpha[static_cast<size_t>(y)] : 0.0f;
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const CRGBInfo under = background.GetPixel(x, y);
            CRGBInfo over = picture.GetPixel(x, y);
            // Tested before scaling, while the colour is still exact. Key pixels take the
            // background unmixed.
            if (over.Equals(key)) {
                composite->SetPixel(under, x, y);
                continue;
            }
            CRGBInfo rest = under;
            over.Scale(a);
            rest.Scale(1.0f - a);
            // Both parts are cut off separately: at alpha 0.5 a picture value of 200 over 101
            // gives 100 + 50 = 150.
            over.Add(rest);
            composite->SetPixel(over, x, y);
        }
    }
}

// ---- The drag picture ----

CDragImageDrawing::~CDragImageDrawing()
{
    FreeLayeredPicture();
    if (m_window)
        ::DestroyWindow(m_window);
}

BOOL CDragImageDrawing::Create(int width, int height, UINT, int, int)
{
    if (width <= 0 || height <= 0)
        return FALSE;
    // This size is kept by ShowAt when it moves the rectangle; the layered window takes its size
    // from the picture.
    m_rect = RECT{0, 0, width, height};
    m_alpha.assign(static_cast<size_t>(height), 0.5f);
    m_created = true;
    return TRUE;
}

BOOL CDragImageDrawing::SetImage(CBitmap* picture, COLORREF key)
{
    if (!m_created)
        return FALSE;
    m_picture.CreateFromBitmap(picture);
    m_key = key;
    return FALSE;
}

BOOL CDragImageDrawing::BeginDrag(int, int hotX, int hotY)
{
    m_hotSpot = POINT{hotX, hotY};
    const float h = static_cast<float>(m_picture.IsCreated() ? m_picture.GetHeight() : m_rect.bottom - m_rect.top);
    const float y = static_cast<float>(hotY);
    // The distance from the hot spot to the farther edge, less the 80 rows around the hot spot
    // that keep the full 0.5.
    m_fade = std::max(h - y, y) - 80.0f;
    for (size_t i = 0; i < m_alpha.size(); ++i) {
        m_alpha[i] = 0.5f;
        const float d = std::fabs(static_cast<float>(i) - y) - 80.0f;
        // The fade applies when at least 40 rows lie beyond those 80. With a height of 200 and
        // hotY 20 the fade length is 180 - 80 = 100; row 150 is 130 away, so d = 50 and its alpha
        // is 0.5 x 50 / 100 = 0.25. The threshold also keeps the division away from zero.
        if (m_fade >= 40.0f && d > 0.0f)
            m_alpha[i] = 0.5f * (m_fade - d) / m_fade;
    }
    return TRUE;
}

void CDragImageDrawing::MakeLayeredPicture()
{
    // The old picture goes first, since this runs at each DragEnter; the window is made once and
    // reused.
    FreeLayeredPicture();
    const int width = m_picture.GetWidth();
    const int height = m_picture.GetHeight();
    if (!m_window) {
        // Layered together with transparent lets mouse input through to the windows below, so the
        // drag still finds its target under the picture.
        m_window = CreateWindowEx(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WC_STATIC, u"",
                                  WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
        if (!m_window)
            return;
    }
    BITMAPINFO info{};
    // The negative height makes the rows run from top to bottom, so row y starts at y x width x 4;
    // 32-bit rows need no padding.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    m_layered = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_layered)
        return;
    // Premultiplied, as layered pictures are kept; the key colour fully transparent.
    auto* out = static_cast<BYTE*>(bits);
    for (int y = 0; y < height; ++y) {
        const float a = y < static_cast<int>(m_alpha.size()) ? m_alpha[static_cast<size_t>(y)] : 0.5f;
        for (int x = 0; x < width; ++x) {
            const CRGBInfo p = m_picture.GetPixel(x, y);
            BYTE* px = out + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            if (p.Equals(m_key)) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            // The colours are multiplied by the same alpha that goes into the fourth byte: at 0.5
            // a blue of 200 is stored as 100 with alpha 128.
            px[0] = static_cast<BYTE>(std::lround(p.Blue() * a));
            px[1] = static_cast<BYTE>(std::lround(p.Green() * a));
            px[2] = static_cast<BYTE>(std::lround(p.Red() * a));
            px[3] = static_cast<BYTE>(std::lround(255 * a));
        }
    }
    m_layeredDC = CreateCompatibleDC(nullptr);
    m_layeredOld = SelectObject(m_layeredDC, m_layered);
}

void CDragImageDrawing::FreeLayeredPicture()
{
    if (m_layeredDC) {
        // A bitmap cannot be deleted while it is selected into a device context, so the former one
        // is put back first.
        SelectObject(m_layeredDC, m_layeredOld);
        DeleteDC(m_layeredDC);
        m_layeredDC = nullptr;
    }
    if (m_layered) {
        DeleteObject(m_layered);
        m_layered = nullptr;
    }
}

void CDragImageDrawing::ShowAt(int left, int top)
{
    const int width = m_rect.right - m_rect.left;
    const int height = m_rect.bottom - m_rect.top;
    m_rect = RECT{left, top, left + width, top + height};
    // The rectangle is moved even without a layered picture, so that Show can later return to the
    // last place.
    if (!m_window || !m_layeredDC)
        return;
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    POINT at{left, top};
    SIZE size{m_picture.GetWidth(), m_picture.GetHeight()};
    POINT origin{0, 0};
    UpdateLayeredWindow(m_window, nullptr, &at, &size, m_layeredDC, &origin, m_key, &blend, ULW_ALPHA);
    // Shown after its content is set, and without activation, so the window in which the drag runs
    // keeps the focus.
    if (!::IsWindowVisible(m_window))
        ShowWindow(m_window, SW_SHOWNOACTIVATE);
}

BOOL CDragImageDrawing::DragEnter(CWnd*, int x, int y)
{
    if (!m_created)
        return FALSE;
    // Rebuilt on each entry, so the alpha from the latest BeginDrag is used.
    if (m_picture.IsCreated())
        MakeLayeredPicture();
    // The picture's corner lies up and left of the cursor by the hot spot: at cursor 300 with a
    // hot spot of 20 it starts at 280.
    ShowAt(x - m_hotSpot.x, y - m_hotSpot.y);
    return TRUE;
}

BOOL CDragImageDrawing::DragMove(int x, int y)
{
    if (!m_created)
        return FALSE;
    ShowAt(x - m_hotSpot.x, y - m_hotSpot.y);
    return TRUE;
}

void CDragImageDrawing::DragLeave()
{
    if (m_window)
        ShowWindow(m_window, SW_HIDE);
}

BOOL CDragImageDrawing::Hide(CWnd*)
{
    DragLeave();
    return TRUE;
}

BOOL CDragImageDrawing::Show(BOOL show)
{
    if (!m_created)
        return FALSE;
    // DragEnter subtracts the hot spot again, so adding it here brings the picture back exactly
    // where it was.
    if (show)
        DragEnter(nullptr, m_rect.left + m_hotSpot.x, m_rect.top + m_hotSpot.y);
    else
        DragLeave();
    return TRUE;
}
