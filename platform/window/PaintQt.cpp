// Painting: the update area, WM_PAINT into the window's backing store through the graphics
// layer, erasing with the class brush, brushes and regions, window shapes, and reading back what
// a window shows.
#include "platform/window/WindowQt.h"

#include "platform/Errors.h"
#include "platform/window/NonClientQt.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace winqt {

// Draws windows into a bitmap that is kept per window and later shown by the widget. Invalidate
// gathers the client parts to redraw in invalid; PaintNow moves them to painting and sends
// WM_PAINT, whose handler gets a context on the bitmap from BeginPaint, and EndPaint frees it and
// asks the widget to update. GetDC and ReleaseDC draw on the same bitmap without an update area.
// Backing supplies that bitmap, still owned by the window, and makes a new one when the client
// size has changed. The captures grab the widget, not the bitmap.
gfx::Bitmap* NativeWindow::Backing()
{
    SIZE size = ClientSize();
    // An empty client area still gets a bitmap: a client of 0 by 30 gives one of 1 by 30, while
    // the update area below uses the real size and stays empty.
    int width = std::max<LONG>(size.cx, 1);
    int height = std::max<LONG>(size.cy, 1);
    if (!backing || backing->Width() != width || backing->Height() != height) {
        backing = gfx::Bitmap::Create(width, height);
        // A new bitmap holds nothing of the old picture, so the whole client area replaces
        // whatever was pending. The members are set directly, which works with redraw off too,
        // where Invalidate would drop the request.
        invalid = QRegion(0, 0, size.cx, size.cy);
        eraseNeeded = true;
    }
    return backing.get();
}

void NativeWindow::Invalidate(const QRegion& deviceRegion, bool erase)
{
    // With redraw off the request is dropped, not kept for later.
    if (!redraw)
        return;
    SIZE size = ClientSize();
    // In a client of 100 by 50, a 20 by 20 request at (90, 40) leaves 10 by 10.
    QRegion clipped = deviceRegion.intersected(QRect(0, 0, size.cx, size.cy));
    if (clipped.isEmpty())
        return;
    invalid += clipped;
    // The flag covers the whole update area and is only ever raised here: a later request without
    // erase does not take back an earlier one.
    if (erase)
        eraseNeeded = true;
    if (widget != nullptr)
        widget->update(WidgetRegion(clipped));
}

void NativeWindow::PaintNow()
{
    // Comes before the test for an empty update area, because a changed size makes the whole
    // client area invalid.
    Backing();
    // Frame painting and the WM_PAINT handler may destroy this window, so the handle is kept in a
    // local and looked up again before a member is touched.
    HWND self = hwnd;
    if (redraw) {
        PaintFrameNow(this);
        if (winqt::FromHandle(self) != this)
            return;
    }
    if (invalid.isEmpty() || !redraw)
        return;
    // What is invalidated while the handler paints collects for the next paint.
    painting = invalid;
    paintingErase = eraseNeeded;
    invalid = QRegion();
    eraseNeeded = false;
    ::SendMessage(self, WM_PAINT, 0, 0);
    NativeWindow* alive = winqt::FromHandle(self);
    if (alive != nullptr && alive == this) {
        ApplyLayeredAttributes(this);
        // Cleared even when the handler never called BeginPaint; otherwise the next BeginPaint
        // would find this old area and not take the new one from invalid.
        painting = QRegion();
        if (redraw)
            ShowBacking();
    }
}

void NativeWindow::ShowBacking()
{
    if (widget == nullptr)
        return;
    // Whatever lies in presenting is left out of the request. update() only schedules a paint, so
    // nothing is drawn before this returns.
    const QRegion rest = QRegion(widget->rect()).subtracted(presenting);
    if (!rest.isEmpty())
        widget->update(rest);
}

} // namespace winqt

using namespace winqt;

COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_WINDOWTEXT:
        return RGB(0, 0, 0);
    default:
        return RGB(255, 255, 255);
    }
}

namespace winqt {

// Brushes below this value are system colour indexes + 1.
constexpr uintptr_t kSysBrushLimit = 0x100;

// A null brush has the value 0, so it asks GetSysColor for index -1 and comes out white. From
// kSysBrushLimit on, the handle must be a brush, as the cast does not check it.
COLORREF BrushColourRef(HBRUSH brush)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    return value < kSysBrushLimit ? GetSysColor(static_cast<int>(value) - 1)
                                  : static_cast<BrushObject*>(ObjectOf(brush))->colour;
}

// Gives null for a null handle and for system colour brushes, which have no object behind them, so
// callers test the result.
GdiObject* ObjectOf(HGDIOBJ object)
{
    return reinterpret_cast<uintptr_t>(object) < kSysBrushLimit ? nullptr : static_cast<GdiObject*>(object);
}

gfx::ARGB BrushColour(HBRUSH brush) { return OpaqueARGB(BrushColourRef(brush)); }

} // namespace winqt

HBRUSH CreateSolidBrush(COLORREF colour)
{
    // Cast to GdiObject* before it becomes a handle, because ObjectOf turns the handle straight
    // back into that type; the address must be the one of the base.
    return reinterpret_cast<HBRUSH>(static_cast<GdiObject*>(new BrushObject(colour)));
}

// Stock objects and objects still selected into a context stay.
BOOL DeleteObject(void* object)
{
    GdiObject* gdi = ObjectOf(object);
    if (gdi == nullptr || gdi->stock)
        return FALSE;
    if (auto* bitmap = dynamic_cast<BitmapObject*>(gdi); bitmap != nullptr && bitmap->selectedInto != nullptr)
        return FALSE;
    delete gdi;
    return TRUE;
}

namespace winqt {

// Null also for a handle of another kind of object, through the dynamic cast.
RegionObject* AsRegion(HRGN region) { return dynamic_cast<RegionObject*>(ObjectOf(region)); }

// The result points into the region object and is good only until the handle is deleted.
QRegion* RegionOf(HRGN region)
{
    RegionObject* object = AsRegion(region);
    return object != nullptr ? &object->region : nullptr;
}

// The new object belongs to whoever holds the handle, until DeleteObject or SetWindowRgn deletes
// it.
HRGN MakeRegion(QRegion region)
{
    return reinterpret_cast<HRGN>(static_cast<GdiObject*>(new RegionObject(std::move(region))));
}

} // namespace winqt

namespace {

// A region from a filled path, rasterized at pixel centres.
QRegion RegionFromPath(const QPainterPath& path)
{
    QRect bounds = path.boundingRect().toAlignedRect();
    QRegion out;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        int start = -1;
        // Runs one pixel past the right edge, where inside is false, so that a run touching the
        // edge is closed too. With a right edge of 3 and a run from 1, x = 4 adds a piece 3 wide,
        // pixels 1 to 3.
        for (int x = bounds.left(); x <= bounds.right() + 1; ++x) {
            bool inside = x <= bounds.right() && path.contains(QPointF(x + 0.5, y + 0.5));
            if (inside && start < 0)
                start = x;
            if (!inside && start >= 0) {
                out += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return out;
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    // A QRect made of two corners includes both, while right and bottom here are exclusive: 0 to
    // 10 becomes pixels 0 to 9, 10 wide.
    return MakeRegion(QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse)
{
    QPainterPath path;
    // The arguments are the full width and height of the corner ellipse and the path wants radii:
    // 5 becomes 2.5.
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), widthEllipse / 2.0, heightEllipse / 2.0);
    return MakeRegion(RegionFromPath(path));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    QPolygon polygon;
    // A null array adds no points, and the empty path ends as an empty region.
    for (int i = 0; points != nullptr && i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    // The rule matters where the outline crosses itself: WINDING fills the middle of a
    // five-pointed star, the other leaves it open.
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return MakeRegion(RegionFromPath(path));
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    QRegion* r = RegionOf(region);
    return r != nullptr && r->contains(QPoint(x, y)) ? TRUE : FALSE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return 0;
    native->shape = region != nullptr ? *RegionOf(region) : QRegion();
    // The window has its own copy by now and the handle is used up: the caller must not use or
    // delete it after success. When 0 is returned above, the region is still the caller's.
    delete AsRegion(region);
    native->ApplyGeometry();
    if (redraw) {
        native->Invalidate(QRegion(0, 0, native->ClientSize().cx, native->ClientSize().cy), true);
        native->InvalidateFrame(QRegion(0, 0, native->WindowSize().cx, native->WindowSize().cy));
    }
    return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    SIZE size = native->ClientSize();
    native->Invalidate(rect != nullptr ? QRegion(ToQRect(*rect)) : QRegion(0, 0, size.cx, size.cy), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    if (rect == nullptr) {
        native->invalid = QRegion();
        native->eraseNeeded = false;
    } else {
        // The erase request stays, since the parts left over may still need it.
        native->invalid -= QRegion(ToQRect(*rect));
    }
    return TRUE;
}

// Reports invalid and not painting, so inside a WM_PAINT sent by PaintNow it shows only what was
// invalidated since. Separate pieces come back as one bounding rectangle.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    if (rect != nullptr)
        *rect = native->invalid.isEmpty() ? RECT{} : ToRect(native->invalid.boundingRect());
    return native->invalid.isEmpty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    // A hidden window keeps its update area for a later paint.
    if (IsWindowVisible(hwnd))
        native->PaintNow();
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    SIZE size = native->ClientSize();
    // A region wins over a rectangle, and with neither the whole client area is meant.
    QRegion area = region != nullptr ? *RegionOf(region)
                   : rect != nullptr ? QRegion(ToQRect(*rect))
                                     : QRegion(0, 0, size.cx, size.cy);
    if (flags & RDW_INVALIDATE)
        native->Invalidate(area, (flags & RDW_ERASE) != 0);
    if ((flags & RDW_INVALIDATE) && (flags & RDW_FRAME))
        native->InvalidateFrame(QRegion(0, 0, native->WindowSize().cx, native->WindowSize().cy));
    // Runs after the invalidation, so with both flags set the area ends up valid.
    if (flags & RDW_VALIDATE)
        native->invalid -= area;
    if (flags & RDW_ALLCHILDREN) {
        // The area is in this window's coordinates and is not passed on: a child is handled over
        // its whole client area.
        for (NativeWindow* child : std::vector<NativeWindow*>(native->children))
            RedrawWindow(child->hwnd, nullptr, nullptr, flags);
    }
    // Painting the children may have destroyed this window, so the handle is looked up again.
    if ((flags & RDW_UPDATENOW) && FromHandle(hwnd) != nullptr)
        UpdateWindow(hwnd);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || ps == nullptr)
        return nullptr;
    // Called outside a paint, it takes the update area there is.
    if (native->painting.isEmpty() && !native->invalid.isEmpty()) {
        native->painting = native->invalid;
        native->paintingErase = native->eraseNeeded;
        native->invalid = QRegion();
        native->eraseNeeded = false;
        native->ShowBacking();
    }
    gfx::Bitmap* target = native->Backing();
    if (target == nullptr) { // no backing store of that size: nothing can be drawn
        *ps = PAINTSTRUCT{};
        native->painting = QRegion();
        return nullptr;
    }
    auto* context = new PaintContext;
    context->target = target;
    context->graphics = std::make_unique<gfx::Graphics>(context->target);
    QRect bounds = native->painting.boundingRect();
    // Clipped to the bounds of the update area; the rest of the backing store keeps its picture.
    context->graphics->SetClip(native->painting.isEmpty()
                                   ? gfx::RectF{0, 0, 0, 0}
                                   : gfx::RectF{static_cast<float>(bounds.left()), static_cast<float>(bounds.top()),
                                                static_cast<float>(bounds.width()),
                                                static_cast<float>(bounds.height())});
    context->clip = bounds;
    ps->hdc = reinterpret_cast<HDC>(context);
    // Without an update area the caller still gets a context, with an empty clip and an empty
    // rcPaint, and has to end it with EndPaint.
    ps->rcPaint = native->painting.isEmpty() ? RECT{} : ToRect(bounds);
    ps->fErase = FALSE;
    if (native->paintingErase) {
        // Lowered before the message goes out, so that a BeginPaint inside the erase handler does
        // not send it again.
        native->paintingErase = false;
        // A handler that returns 0 has not erased, and fErase then tells the painter to do so. The
        // message carries the context, which must therefore be complete by now.
        ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) == 0 ? TRUE : FALSE;
    }
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (ps == nullptr || ps->hdc == nullptr)
        return FALSE;
    // Freed before the window is looked up, so the context goes even if the handler destroyed its
    // window.
    delete reinterpret_cast<PaintContext*>(ps->hdc);
    if (NativeWindow* native = FromHandle(hwnd)) {
        native->painting = QRegion();
        native->ShowBacking();
    }
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || native->Backing() == nullptr)
        return nullptr;
    // Has no clip, so drawing can reach the whole bitmap. The context owns its graphics but only
    // borrows the bitmap; ReleaseDC must free it.
    auto* context = new PaintContext;
    context->target = native->Backing();
    context->graphics = std::make_unique<gfx::Graphics>(context->target);
    return reinterpret_cast<HDC>(context);
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    if (dc == nullptr)
        return 0;
    delete reinterpret_cast<PaintContext*>(dc);
    // The window matters only for showing what was drawn; the context is freed without it.
    if (NativeWindow* native = FromHandle(hwnd))
        native->ShowBacking();
    return 1;
}

gfx::Graphics* GetDCGraphics(HDC dc)
{
    return dc != nullptr ? reinterpret_cast<PaintContext*>(dc)->graphics.get() : nullptr;
}

gfx::Bitmap* GetDCBitmap(HDC dc) { return dc != nullptr ? reinterpret_cast<PaintContext*>(dc)->target : nullptr; }

namespace {

std::unique_ptr<gfx::Bitmap> PictureOf(HWND hwnd, bool withPopup)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr || native->widget == nullptr)
        return nullptr;
    // This format has four bytes a pixel, which the row copy below counts on.
    QImage image = native->widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QWidget* popup = withPopup ? QApplication::activePopupWidget() : nullptr;
    if (popup != nullptr) {
        QPainter painter(&image);
        // The popup's place relative to the window: a popup at (300, 220) over a window at (100,
        // 200) is drawn at (200, 20), and what sticks out of the image is cut off.
        const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - native->widget->mapToGlobal(QPoint(0, 0));
        painter.drawImage(at, popup->grab().toImage());
    }
    auto bitmap = gfx::Bitmap::Create(image.width(), image.height());
    if (!bitmap)
        return nullptr;
    // Copied row by row, as the two pictures need not have the same stride; a row 640 pixels wide
    // takes 2560 bytes.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap->Scanline(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    bitmap->MarkDirty();
    return bitmap;
}

} // namespace

std::unique_ptr<gfx::Bitmap> CaptureWindowPicture(HWND hwnd) { return PictureOf(hwnd, false); }

std::unique_ptr<gfx::Bitmap> CaptureWindowWithOpenPopup(HWND hwnd) { return PictureOf(hwnd, true); }
