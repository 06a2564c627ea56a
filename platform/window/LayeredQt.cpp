// Layered windows on translucent, input-transparent toolkit windows.
#include "platform/window/Layered.h"

#include "platform/window/WindowQt.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstring>
#include <map>

namespace {

// The defaults leave a picture as it is: with no flag set neither the key nor the alpha is
// applied, and 255 is fully opaque.
struct LayeredAttributes {
    DWORD flags = 0;
    // A COLORREF holds red in its low byte and blue in its third, the reverse of the bitmap's
    // pixels, so it is swapped before any comparison.
    COLORREF key = 0;
    BYTE alpha = 255;
};

// Keyed by handle and built on first use. An entry stays until ForgetLayered removes it.
std::map<HWND, LayeredAttributes>& Attributes()
{
    static std::map<HWND, LayeredAttributes> attributes;
    return attributes;
}

// Scales all four channels by alpha/255, rounding to nearest. Alpha shrinks along with the
// colours, so a premultiplied pixel stays premultiplied: 0xFF640000 at alpha 128 becomes
// 0x80320000.
uint32_t ScalePremultiplied(uint32_t pixel, unsigned alpha)
{
    if (alpha == 255)
        return pixel;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((pixel >> shift) & 0xFF) * alpha + 127) / 255) << shift;
    return out;
}

} // namespace

namespace winqt {

// Turns a layered top-level window's widget into a translucent one. Windows without a widget,
// child windows and windows without WS_EX_LAYERED are left as they are.
void ApplyExtendedStyle(NativeWindow* native)
{
    if (native->widget == nullptr || native->IsChild() || !(native->exStyle & WS_EX_LAYERED))
        return;
    // The window type is a multi-bit value, not a set of independent flags, so the old type is
    // masked out before the new one is or-ed in.
    QWidget* w = native->widget;
    // A tool tip's kind of window: on top, without decoration, and never made the active window.
    Qt::WindowFlags flags = (w->windowFlags() & ~Qt::WindowType_Mask) | Qt::ToolTip | Qt::FramelessWindowHint |
                            Qt::WindowDoesNotAcceptFocus;
    if (native->exStyle & WS_EX_TRANSPARENT)
        flags |= Qt::WindowTransparentForInput;
    // Qt hides a visible widget when its window flags change, so a window that was already on the
    // screen has to be shown again afterwards.
    w->setWindowFlags(flags);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The window flag lets input through at the window system; this attribute does the same inside
    // Qt's own mouse dispatch.
    if (native->exStyle & WS_EX_TRANSPARENT)
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Both bits must be set, hence the comparison with the whole mask: either one alone gives false.
bool PassesOverPoints(const NativeWindow* native)
{
    return (native->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT);
}

// Rewrites the backing pixels in place, so it must run once on freshly painted content. A second
// run over the same pixels would fade them again: at alpha 128, 255 becomes 128 and then 64.
void ApplyLayeredAttributes(NativeWindow* native)
{
    auto it = Attributes().find(native->hwnd);
    if (it == Attributes().end() || native->backing == nullptr)
        return;
    const LayeredAttributes& a = it->second;
    // Swaps red and blue and sets full alpha, so RGB(255, 128, 0), stored as 0x000080FF, becomes
    // 0xFFFF8000. A pixel that is not fully opaque therefore cannot match the key.
    const uint32_t key = 0xFF000000u | ((a.key & 0xFF) << 16) | (a.key & 0xFF00) | ((a.key >> 16) & 0xFF);
    gfx::Bitmap* b = native->backing.get();
    for (int y = 0; y < b->Height(); ++y) {
        uint32_t* row = b->Scanline(y);
        for (int x = 0; x < b->Width(); ++x) {
            if ((a.flags & LWA_COLORKEY) && row[x] == key)
                row[x] = 0;
            else if (a.flags & LWA_ALPHA)
                row[x] = ScalePremultiplied(row[x], a.alpha);
        }
    }
    b->MarkDirty();
}

// Erasing a handle that has no entry does nothing, so this may be called for any window.
void ForgetLayered(HWND hwnd) { Attributes().erase(hwnd); }

} // namespace winqt

using namespace winqt;

// Moves or resizes the window if asked, then replaces its whole backing with pixels from the
// source context. Returns FALSE for an unknown handle or a window without WS_EX_LAYERED.
BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* at, SIZE* size, HDC source, POINT* from, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || !(native->exStyle & WS_EX_LAYERED))
        return FALSE;
    // Position and size are independent: whichever is null is taken from the current rectangle.
    // This comes before the backing is fetched, because the backing's size drives the copy loop.
    if (at != nullptr || size != nullptr) {
        RECT r = native->rect;
        const int cx = size != nullptr ? size->cx : r.right - r.left,
                  cy = size != nullptr ? size->cy : r.bottom - r.top;
        SetWindowPos(hwnd, nullptr, at != nullptr ? at->x : r.left, at != nullptr ? at->y : r.top, cx, cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    PaintContext* context = ContextOf(source);
    gfx::Bitmap* target = native->Backing();
    // With a null source the call was for moving or resizing alone, which counts as success; a
    // source that cannot be copied is a failure.
    if (context == nullptr || target == nullptr)
        return source == nullptr;
    PixelRows in = context->memory ? PixelRows(context->bitmap) : PixelRows(context->target);
    const int fx = from != nullptr ? from->x : 0, fy = from != nullptr ? from->y : 0;
    const unsigned constant = blend != nullptr ? blend->SourceConstantAlpha : 255;
    // Source alpha counts only when the flags and the blend function both ask for it; otherwise
    // source pixels are taken as opaque.
    const bool perPixel = (flags & ULW_ALPHA) && blend != nullptr && blend->AlphaFormat == AC_SRC_ALPHA;
    // The top byte stays 0 here, because alpha is read separately from the colour and joined to it
    // below.
    const uint32_t keyRgb = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
    for (int y = 0; y < target->Height(); ++y) {
        uint32_t* row = target->Scanline(y);
        for (int x = 0; x < target->Width(); ++x) {
            const int sx = fx + x, sy = fy + y;
            // Target pixels with no source pixel behind them become transparent: with from->x 10
            // and a source 100 wide, that is column 90 onwards.
            if (sx < 0 || sy < 0 || sx >= in.Width() || sy >= in.Height()) {
                row[x] = 0;
                continue;
            }
            const uint32_t rgb = in.Get(sx, sy);
            if ((flags & ULW_COLORKEY) && rgb == keyRgb) {
                row[x] = 0;
                continue;
            }
            uint32_t alpha = perPixel ? in.Alpha(sx, sy) : 255;
            // ULW_OPAQUE wins over per-pixel alpha.
            if (flags & ULW_OPAQUE)
                alpha = 255;
            // Source pixels with alpha are premultiplied already; opaque ones are plain colours.
            uint32_t pixel = (alpha << 24) | rgb;
            row[x] = (flags & ULW_ALPHA) ? ScalePremultiplied(pixel, constant) : pixel;
        }
    }
    target->MarkDirty();
    // The copy has just supplied the window's whole content, so areas still waiting to be painted
    // are dropped.
    native->invalid = QRegion();
    if (native->widget != nullptr)
        native->widget->update();
    return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || !(native->exStyle & WS_EX_LAYERED))
        return FALSE;
    // Replaces the whole entry, including values whose flag is not set this time. The pixels are
    // left alone here; the invalidation asks for a repaint, and ApplyLayeredAttributes works on
    // the result.
    Attributes()[hwnd] = LayeredAttributes{flags, key, alpha};
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

// Composes the screen from the windows' own pictures, bottom to top, then an open popup. The
// caller owns the result, which is null when the bitmap cannot be made.
std::unique_ptr<gfx::Bitmap> CaptureScreenPicture()
{
    RECT screen{};
    GetWindowRect(GetDesktopWindow(), &screen);
    // The lower bound of 1 keeps an empty desktop rectangle from asking for a bitmap of zero size.
    auto picture = gfx::Bitmap::Create(std::max<LONG>(screen.right, 1), std::max<LONG>(screen.bottom, 1));
    if (!picture)
        return nullptr;
    picture->Clear(0xFFFFFFFF);
    gfx::Graphics g(picture.get());
    g.SetInterpolationMode(gfx::InterpolationMode::NearestNeighbor);
    const std::vector<NativeWindow*>& tops = TopLevelWindows(); // top first
    // The list runs from the top down, so it is walked backwards to let higher windows cover lower
    // ones.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        NativeWindow* top = *it;
        if (!IsWindowVisible(top->hwnd))
            continue;
        std::unique_ptr<gfx::Bitmap> shown = CaptureWindowPicture(top->hwnd);
        if (!shown)
            continue;
        // An empty shape means that the window has none and shows whole. Shape points are relative
        // to the top left of the window's picture.
        if (!top->shape.isEmpty()) { // the window's shape: nothing shows outside it
            for (int y = 0; y < shown->Height(); ++y) {
                uint32_t* row = shown->Scanline(y);
                for (int x = 0; x < shown->Width(); ++x)
                    if (!top->shape.contains(QPoint(x, y)))
                        row[x] = 0;
            }
            shown->MarkDirty();
        }
        const POINT origin = top->ScreenOrigin();
        g.DrawImage(*shown, gfx::RectF{float(origin.x), float(origin.y), float(shown->Width()), float(shown->Height())},
                    gfx::RectF{0, 0, float(shown->Width()), float(shown->Height())});
    }
    // A menu being tracked stands above every window.
    if (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr && popup->isVisible()) {
        // Converted to 32-bit premultiplied pixels so that rows can be copied as raw bytes. They
        // go one at a time, since the two images may pad their rows differently.
        const QImage menu = popup->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        auto shown = gfx::Bitmap::Create(menu.width(), menu.height());
        if (shown) {
            for (int y = 0; y < menu.height(); ++y)
                std::memcpy(shown->Scanline(y), menu.constScanLine(y), static_cast<size_t>(menu.width()) * 4);
            shown->MarkDirty();
            const QPoint at = popup->mapToGlobal(QPoint(0, 0));
            g.DrawImage(*shown, gfx::RectF{float(at.x()), float(at.y()), float(menu.width()), float(menu.height())},
                        gfx::RectF{0, 0, float(menu.width()), float(menu.height())});
        }
    }
    return picture;
}
