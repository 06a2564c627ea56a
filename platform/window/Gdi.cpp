// GDI over the graphics layer: memory contexts, bitmaps, pens and brushes, blits, pixels,
// rectangles and regions.
#include "platform/window/Gdi.h"

#include "platform/window/FontQt.h"
#include "platform/window/WindowQt.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace winqt {

// Carries out GDI drawing directly on pixels in memory. PixelRows gives one view of two kinds of
// storage, a graphics layer picture or the raw bytes of a DIB section, and a context leads to one
// through its selected bitmap or its target. A drawing call takes the rows, cuts its area to the
// bitmap and the clip, writes, and ends with Done so that the picture knows it changed. Calls that
// overwrite a whole area announce it through WillCover before they take the rows. Selecting a
// bitmap rebuilds the context's target and graphics and drops its clip.
PixelRows::PixelRows(gfx::Bitmap* picture) : m_picture(picture)
{
    if (picture == nullptr)
        return;
    m_width = picture->Width();
    m_height = picture->Height();
    m_first = reinterpret_cast<uint8_t*>(picture->Scanline(0));
    // The step is measured between the first two scanlines, so it holds whatever the picture's row
    // layout is. A single row has no second one to measure, and takes four bytes a pixel.
    m_step = m_height > 1 ? reinterpret_cast<uint8_t*>(picture->Scanline(1)) - m_first : m_width * 4;
}

PixelRows::PixelRows(BitmapObject* bitmap)
{
    if (bitmap == nullptr)
        return;
    // A bitmap has either a picture or its own bytes; only a DIB section gets past this point.
    if (bitmap->picture) {
        *this = PixelRows(bitmap->picture.get());
        return;
    }
    m_width = bitmap->width;
    m_height = bitmap->height;
    m_bytes = bitmap->bitsPerPixel / 8;
    // Row 0 is the top of the image. In a bottom-up section it lies last in memory, so the rows
    // are walked backwards: with height 3 and stride 8 they start at bytes 16, 8 and 0.
    m_step = bitmap->bottomUp ? -bitmap->stride : bitmap->stride;
    m_first = bitmap->bits.data() + (bitmap->bottomUp ? static_cast<ptrdiff_t>(m_height - 1) * bitmap->stride : 0);
}

uint32_t PixelRows::Get(int x, int y) const
{
    // Bytes lie blue, green, red, which gives 0xRRGGBB. A fourth byte is not returned, so 24 and
    // 32 bit bitmaps read alike. The coordinates are not checked; callers clip first.
    const uint8_t* p = Row(y) + static_cast<ptrdiff_t>(x) * m_bytes;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

void PixelRows::Set(int x, int y, uint32_t rgb)
{
    uint8_t* p = Row(y) + static_cast<ptrdiff_t>(x) * m_bytes;
    p[0] = static_cast<uint8_t>(rgb);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb >> 16);
    // The graphics layer's pixels are opaque; a DIB section's fourth byte is reserved and 0.
    if (m_bytes == 4)
        p[3] = m_picture != nullptr ? 0xFF : 0;
}

void PixelRows::Done()
{
    // Only a picture has to be told of the change; a DIB section's bytes are themselves the
    // bitmap.
    if (m_picture != nullptr)
        m_picture->MarkDirty();
}

PaintContext* ContextOf(HDC dc) { return reinterpret_cast<PaintContext*>(dc); }

namespace {

// The picture of the large bitmap deleted last, for the next one of its size: a window that
// paints through a memory bitmap of its client size makes one on every paint.
std::mutex g_reuseLock;
std::unique_ptr<gfx::Bitmap> g_reusable;
constexpr int64_t kReuseFrom = 256 * 256;

} // namespace

BitmapObject::~BitmapObject()
{
    // The product is taken in 64 bits. Moving the picture in frees the one kept before, so at most
    // one is held at a time.
    if (picture && int64_t(picture->Width()) * picture->Height() >= kReuseFrom) {
        std::lock_guard<std::mutex> guard(g_reuseLock);
        g_reusable = std::move(picture);
    }
}

std::unique_ptr<gfx::Bitmap> ReusedPicture(int width, int height)
{
    std::lock_guard<std::mutex> guard(g_reuseLock);
    // Only an exact match of size is handed out; otherwise the kept picture stays for a later
    // request. It still holds its old pixels, so the caller has to clear it.
    if (g_reusable && g_reusable->Width() == width && g_reusable->Height() == height)
        return std::move(g_reusable);
    return nullptr;
}

} // namespace winqt

using namespace winqt;

namespace {

// A COLORREF holds red in its low byte, the pixels hold blue there: 0x0000FF, pure red, becomes
// 0xFF0000. Green stays in place and the top byte is dropped.
uint32_t ToRGB(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
COLORREF ToColorRef(uint32_t rgb) { return ToRGB(rgb); } // the swap is its own inverse

template <typename T>
T* MakeStock(T* object)
{
    // The mark tells the selecting code that the object is shared and must not record a context as
    // its owner.
    object->stock = true;
    return object;
}

GdiObject* StockObject(int index)
{
    // The position in this array is the index GetStockObject is called with, so the order must
    // stay: brushes at 0 to 5, pens at 6 to 8. The font is kept outside the array and asked for by
    // its own index.
    static GdiObject* const objects[] = {
        MakeStock(new BrushObject(0xFFFFFF)),
        MakeStock(new BrushObject(0xC0C0C0)),
        MakeStock(new BrushObject(0x808080)),
        MakeStock(new BrushObject(0x404040)),
        MakeStock(new BrushObject(0x000000)),
        MakeStock(new BrushObject(0, true)),
        MakeStock(new PenObject(PS_SOLID, 1, 0xFFFFFF)),
        MakeStock(new PenObject(PS_SOLID, 1, 0x000000)),
        MakeStock(new PenObject(PS_NULL, 1, 0)),
    };
    if (index >= 0 && index < static_cast<int>(std::size(objects)))
        return objects[index];
    if (index == DEFAULT_GUI_FONT)
        return ObjectOf(StockGuiFont());
    return nullptr;
}

// The 1 x 1 bitmap a memory context starts with.
BitmapObject* StartBitmap()
{
    // One bitmap serves all memory contexts. Being stock it never records where it is selected, so
    // many contexts can hold it at the same time.
    static BitmapObject* const bitmap = [] {
        auto* b = MakeStock(new BitmapObject);
        b->width = b->height = 1;
        b->picture = gfx::Bitmap::Create(1, 1);
        b->picture->Clear(0xFF000000);
        return b;
    }();
    return bitmap;
}

void SelectBitmap(PaintContext* context, BitmapObject* bitmap)
{
    // The outgoing bitmap is released first, or SelectObject would go on refusing it to other
    // contexts.
    if (context->bitmap != nullptr && !context->bitmap->stock)
        context->bitmap->selectedInto = nullptr;
    context->bitmap = bitmap;
    if (!bitmap->stock)
        bitmap->selectedInto = reinterpret_cast<HDC>(context);
    // A DIB section has no picture, so the context is then left without target and graphics, and
    // its pixels are reached only through RowsOf.
    context->target = bitmap->picture.get();
    context->graphics = context->target != nullptr ? std::make_unique<gfx::Graphics>(context->target) : nullptr;
    // A clip was chosen for the bitmap before; the new one starts with its whole area drawable.
    context->clip.reset();
}

PixelRows RowsOf(PaintContext* context)
{
    // A memory context has to go through its bitmap, because with a DIB section selected its
    // target is null.
    return context->memory ? PixelRows(context->bitmap) : PixelRows(context->target);
}

// The drawable area of a context: its bitmap, less what lies outside its clip.
QRect DrawableArea(PaintContext* context, const PixelRows& rows)
{
    QRect area(0, 0, rows.Width(), rows.Height());
    return context->clip ? area.intersected(*context->clip) : area;
}

// Drawing that is to write every pixel of the area of a context's bitmap, reading none: the
// bitmap's pending fill (the black of a new bitmap) is not made there.
void WillCover(PaintContext* context, const QRect& area)
{
    BitmapObject* bitmap = context->memory ? context->bitmap : nullptr;
    if (bitmap == nullptr || !bitmap->picture)
        return;
    const QRect drawn = context->clip ? area.intersected(*context->clip) : area;
    // QRect's right and bottom are the last pixels inside, and the + 1 makes them edges just past
    // the area. Whoever calls this must then write each drawable pixel of the area, as its old
    // content is no longer kept.
    if (!drawn.isEmpty())
        bitmap->picture->Overwrite(drawn.left(), drawn.top(), drawn.right() + 1, drawn.bottom() + 1);
}

void FillArea(PaintContext* context, QRect area, COLORREF colour)
{
    // Announced before RowsOf asks the picture for its scanlines, so that the pending fill can
    // still be left out here. Announcing it afterwards could come too late to save that work.
    WillCover(context, area);
    PixelRows rows = RowsOf(context);
    area = area.intersected(DrawableArea(context, rows));
    const uint32_t rgb = ToRGB(colour);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (rows.FastRows()) {
            // A whole pixel is stored at once, with the same opaque top byte that Set gives a
            // picture.
            std::fill_n(rows.Row32(y) + area.left(), area.width(), 0xFF000000u | rgb);
            continue;
        }
        for (int x = area.left(); x <= area.right(); ++x)
            rows.Set(x, y, rgb);
    }
    rows.Done();
}

QRect BoxOf(int left, int top, int right, int bottom)
{
    // GDI edges exclude right and bottom, while QRect's corner points are included: edges 0 and 10
    // give columns 0 to 9, a width of 10.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int RegionKind(const QRegion& region)
{
    return region.isEmpty() ? NULLREGION : region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BitmapObject* NewBitmap(int width, int height, int bitsPerPixel)
{
    // Sides are checked before the area, and the area in 64 bits, so neither a zero or negative
    // size nor an overflowing product reaches an allocation.
    if (width <= 0 || height <= 0 || width > gfx::Bitmap::kMaxSide || height > gfx::Bitmap::kMaxSide ||
        static_cast<int64_t>(width) * height > gfx::Bitmap::kMaxPixels)
        return nullptr;
    auto* bitmap = new BitmapObject;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    return bitmap;
}

// The pen's outline of a shape whose inside test is given, and the brush's fill of the rest.
template <typename Inside>
BOOL DrawShape(HDC dc, QRect box, Inside inside)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr)
        return FALSE;
    auto* pen = dynamic_cast<PenObject*>(context->pen);
    auto* brush = dynamic_cast<BrushObject*>(context->brush);
    const bool outline = pen != nullptr && pen->style != PS_NULL;
    const int width = outline ? pen->width : 0;
    // Without an outline the shape is one column and one row smaller at the right and bottom, as
    // GDI draws with a null pen.
    if (!outline)
        box.adjust(0, 0, -1, -1);
    PixelRows rows = RowsOf(context);
    // Only the loops are limited to the drawable area. The inside test keeps the whole box, or an
    // outline would appear along the edge of the clip.
    const QRect area = box.intersected(DrawableArea(context, rows));
    // A pixel lies on the outline when a pixel within the pen's width of it is outside the shape.
    auto onOutline = [&](int x, int y) {
        // Looks left, right, up and down as far as the pen is wide. In a box of columns 0 to 9
        // with a pen of 2, column 1 reaches -1 and is outline, while column 2 reaches only 0 and
        // is filled, away from the other edges.
        for (int d = 1; d <= width; ++d)
            if (!inside(box, x - d, y) || !inside(box, x + d, y) || !inside(box, x, y - d) || !inside(box, x, y + d))
                return true;
        return false;
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Pixels outside the shape, such as those at round corners, keep what was there. That
            // is why this function does not announce its box through WillCover.
            if (!inside(box, x, y))
                continue;
            if (outline && onOutline(x, y))
                rows.Set(x, y, ToRGB(pen->colour));
            else if (brush != nullptr && !brush->null)
                rows.Set(x, y, ToRGB(brush->colour));
        }
    }
    rows.Done();
    return TRUE;
}

} // namespace

HDC CreateCompatibleDC(HDC)
{
    auto* context = new PaintContext;
    context->memory = true;
    context->pen = StockObject(BLACK_PEN);
    context->brush = StockObject(WHITE_BRUSH);
    // There is a bitmap from the start, so drawing works before the caller selects one, and the
    // first SelectObject of a bitmap has a previous handle to return.
    SelectBitmap(context, StartBitmap());
    return reinterpret_cast<HDC>(context);
}

BOOL DeleteDC(HDC dc)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr || !context->memory)
        return FALSE;
    // The bitmap outlives the context. Without this it would stay marked as selected into a
    // deleted context, and no other could take it.
    if (context->bitmap != nullptr && !context->bitmap->stock)
        context->bitmap->selectedInto = nullptr;
    delete context;
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    BitmapObject* bitmap = NewBitmap(width, height, 32);
    if (bitmap == nullptr)
        return nullptr;
    bitmap->picture = ReusedPicture(width, height);
    if (!bitmap->picture)
        bitmap->picture = gfx::Bitmap::Create(width, height);
    if (!bitmap->picture) {
        delete bitmap;
        return nullptr;
    }
    // Filled where it is first drawn or read, unless that drawing covers it.
    bitmap->picture->Clear(0xFF000000);
    return reinterpret_cast<HBITMAP>(HandleOf(bitmap));
}

HBITMAP CreateBitmapFromPicture(std::unique_ptr<gfx::Bitmap> picture)
{
    if (!picture)
        return nullptr;
    auto* bitmap = new BitmapObject;
    bitmap->width = picture->Width();
    bitmap->height = picture->Height();
    bitmap->picture = std::move(picture);
    return reinterpret_cast<HBITMAP>(HandleOf(bitmap));
}

gfx::Bitmap* BitmapPicture(HBITMAP handle)
{
    auto* bitmap = dynamic_cast<BitmapObject*>(ObjectOf(handle));
    // Null for another kind of object and for a DIB section, whose pixels are plain bytes. The
    // bitmap object goes on owning the picture.
    return bitmap != nullptr ? bitmap->picture.get() : nullptr;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before the checks, so that every failure leaves the caller a null pointer and not an
    // old one.
    if (bits != nullptr)
        *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr)
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // The lowest LONG has no positive counterpart, so it is refused before the height is negated
    // below.
    if (header.biCompression != BI_RGB || (header.biBitCount != 24 && header.biBitCount != 32) ||
        header.biHeight == LONG(0x80000000))
        return nullptr;
    BitmapObject* bitmap =
        NewBitmap(header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight, header.biBitCount);
    if (bitmap == nullptr)
        return nullptr;
    bitmap->bottomUp = header.biHeight > 0;
    // Each row is padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and get a
    // stride of 16.
    bitmap->stride = (bitmap->width * (bitmap->bitsPerPixel / 8) + 3) & ~3;
    bitmap->bits.assign(static_cast<size_t>(bitmap->stride) * bitmap->height, 0);
    // The caller draws straight into this vector's storage, so it must not be resized while the
    // bitmap lives.
    if (bits != nullptr)
        *bits = bitmap->bits.data();
    return reinterpret_cast<HBITMAP>(HandleOf(bitmap));
}

int GetDIBits(HDC, HBITMAP handle, UINT start, UINT count, void* bits, BITMAPINFO* info, UINT usage)
{
    auto* bitmap = dynamic_cast<BitmapObject*>(ObjectOf(handle));
    if (bitmap == nullptr || info == nullptr || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& header = info->bmiHeader;
    // A null buffer asks for the format only. The height is reported positive, meaning bottom-up,
    // and the image size counts padded rows: 5 by 4 pixels at 24 bits give 16 * 4 = 64 bytes.
    if (bits == nullptr) {
        header.biWidth = bitmap->width;
        header.biHeight = bitmap->height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bitmap->bitsPerPixel);
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(((bitmap->width * bitmap->bitsPerPixel / 8 + 3) & ~3) * bitmap->height);
        return bitmap->height;
    }
    // Rows are converted between 24 and 32 bits but never scaled, so the width has to match the
    // bitmap's.
    if ((header.biBitCount != 24 && header.biBitCount != 32) || header.biCompression != BI_RGB ||
        header.biWidth != bitmap->width)
        return 0;
    const int height = bitmap->height;
    if (start >= static_cast<UINT>(height))
        return 0;
    // The request is cut to the rows that exist: height 10, start 8 and count 5 give 2. The check
    // above keeps the unsigned subtraction from wrapping.
    const int rows = static_cast<int>(std::min<UINT>(count, static_cast<UINT>(height) - start));
    const int bytes = header.biBitCount / 8;
    const int stride = (bitmap->width * bytes + 3) & ~3;
    // Of the header's height only the sign is used; the number of rows comes from the bitmap and
    // from count.
    const bool bottomUp = header.biHeight > 0;
    PixelRows source(bitmap);
    auto* out = static_cast<uint8_t*>(bits);
    for (int i = 0; i < rows; ++i) {
        // Row i of the output is row start + i counted from the bottom (or the top for a top-down header).
        const int sourceY = bottomUp ? height - 1 - (static_cast<int>(start) + i) : static_cast<int>(start) + i;
        uint8_t* row = out + static_cast<size_t>(i) * stride;
        // Gives the padding, and the fourth byte of 32 bit pixels, a defined value, since the loop
        // writes three bytes a pixel.
        std::memset(row, 0, stride);
        for (int x = 0; x < bitmap->width; ++x) {
            const uint32_t rgb = source.Get(x, sourceY);
            row[x * bytes] = static_cast<uint8_t>(rgb);
            row[x * bytes + 1] = static_cast<uint8_t>(rgb >> 8);
            row[x * bytes + 2] = static_cast<uint8_t>(rgb >> 16);
        }
    }
    return rows;
}

int GetObject(HGDIOBJ object, int size, void* out)
{
    // The size is returned even when nothing is copied, so a null buffer can be used to ask how
    // much room a font's record needs.
    if (const LOGFONTW* font = LogFontOf(object)) {
        if (out != nullptr && size >= static_cast<int>(sizeof(LOGFONTW)))
            std::memcpy(out, font, sizeof(LOGFONTW));
        return static_cast<int>(sizeof(LOGFONTW));
    }
    auto* bitmap = dynamic_cast<BitmapObject*>(ObjectOf(object));
    if (bitmap == nullptr || out == nullptr || size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    BITMAP info{};
    info.bmWidth = bitmap->width;
    info.bmHeight = bitmap->height;
    // A picture is described as four bytes a pixel but its memory is not handed out; only a DIB
    // section gives a pointer to its bits.
    info.bmWidthBytes = bitmap->picture ? bitmap->width * 4 : bitmap->stride;
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(bitmap->bitsPerPixel);
    info.bmBits = bitmap->picture ? nullptr : bitmap->bits.data();
    std::memcpy(out, &info, sizeof info);
    return sizeof(BITMAP);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    PaintContext* context = ContextOf(dc);
    GdiObject* gdi = ObjectOf(object);
    if (context == nullptr || gdi == nullptr)
        return nullptr;
    if (auto* bitmap = dynamic_cast<BitmapObject*>(gdi)) {
        // A bitmap can be in one context at a time, and only in a memory context. Selecting it
        // again where it already is succeeds.
        if (!context->memory || (bitmap->selectedInto != nullptr && bitmap->selectedInto != dc))
            return nullptr;
        BitmapObject* previous = context->bitmap;
        SelectBitmap(context, bitmap);
        return HandleOf(previous);
    }
    if (auto* region = dynamic_cast<RegionObject*>(gdi)) {
        // The clip is a copy of the region's bounds, so the region can be changed or deleted
        // afterwards. The value returned is the kind of region, not a handle, and must not be
        // selected back. An empty region leaves nothing drawable.
        context->clip = region->region.boundingRect();
        return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(RegionKind(region->region)));
    }
    // The object's own type picks the slot, so one call serves pens, brushes and fonts alike.
    GdiObject** slot = dynamic_cast<PenObject*>(gdi)     ? &context->pen
                       : dynamic_cast<BrushObject*>(gdi) ? &context->brush
                       : LogFontOf(gdi) != nullptr       ? &context->font
                                                         : nullptr;
    if (slot == nullptr)
        return nullptr;
    GdiObject* previous = *slot;
    *slot = gdi;
    // A font slot that is still empty counts as holding the stock GUI font, as in GetCurrentObject
    // and GetTextExtentPoint32, so the caller has a handle to select back.
    return HandleOf(previous != nullptr ? previous : StockObject(slot == &context->font ? DEFAULT_GUI_FONT : 0));
}

HGDIOBJ GetStockObject(int index) { return HandleOf(StockObject(index)); }

HGDIOBJ GetCurrentObject(HDC dc, UINT kind)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr)
        return nullptr;
    switch (kind) {
    case OBJ_PEN:
        return HandleOf(context->pen);
    case OBJ_BRUSH:
        return HandleOf(context->brush);
    case OBJ_FONT:
        return HandleOf(context->font != nullptr ? context->font : StockObject(DEFAULT_GUI_FONT));
    case OBJ_BITMAP:
        return HandleOf(context->bitmap);
    default:
        return nullptr;
    }
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    // Other styles are refused outright and not drawn as solid lines.
    if (style != PS_SOLID && style != PS_NULL)
        return nullptr;
    return reinterpret_cast<HPEN>(HandleOf(new PenObject(style, width, colour)));
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    // The fills read no source, so the source context may be null for them.
    if (rop != SRCCOPY) {
        PaintContext* context = ContextOf(dest);
        if (context == nullptr || (rop != BLACKNESS && rop != WHITENESS && rop != PATCOPY))
            return FALSE;
        auto* brush = dynamic_cast<BrushObject*>(context->brush);
        // Filling with a null brush draws nothing, yet counts as success.
        if (rop == PATCOPY && (brush == nullptr || brush->null))
            return TRUE;
        COLORREF colour = rop == BLACKNESS ? 0 : rop == WHITENESS ? 0xFFFFFF : brush->colour;
        FillArea(context, QRect(x, y, width, height), colour);
        return TRUE;
    }
    // Equal sizes on both sides lead StretchBlt into its one-to-one path, so nothing is scaled.
    return StretchBlt(dest, x, y, width, height, source, sourceX, sourceY, width, height, SRCCOPY);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop)
{
    PaintContext* to = ContextOf(dest);
    PaintContext* from = ContextOf(source);
    // Negative sizes, which would ask for a mirrored copy, are refused, while an empty size
    // succeeds without drawing.
    if (to == nullptr || from == nullptr || rop != SRCCOPY || width < 0 || height < 0 || sourceWidth < 0 ||
        sourceHeight < 0)
        return FALSE;
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0)
        return TRUE;
    PixelRows in = RowsOf(from);
    const QRect readable(0, 0, in.Width(), in.Height());
    const bool oneToOne = width == sourceWidth && height == sourceHeight;
    // A one-to-one copy writes every pixel of its area; from another bitmap it reads none of them.
    if (oneToOne && (!from->memory || from->bitmap != to->bitmap))
        WillCover(to, QRect(x, y, width, height).intersected(readable.translated(x - sourceX, y - sourceY)));
    PixelRows out = RowsOf(to);
    QRect area = QRect(x, y, width, height).intersected(DrawableArea(to, out));
    // Keeps only destination pixels that have a source pixel. From a source 100 wide, a copy of 20
    // columns from column 90 to column 0 moves the readable range to -90 to 9, so columns 0 to 9
    // are written and 10 to 19 keep their content.
    if (oneToOne)
        area = area.intersected(readable.translated(x - sourceX, y - sourceY));
    if (area.isEmpty())
        return TRUE;
    if (oneToOne && in.FastRows() && out.FastRows()) {
        // Rows copied whole; within one bitmap in the order that reads each row before it is written.
        const int dx = x - sourceX, dy = y - sourceY;
        // One memmove is enough only if the area spans the full width of both bitmaps, with no
        // sideways shift and no gaps between rows. It also copes with overlap when source and
        // destination are the same bitmap.
        if (dx == 0 && area.left() == 0 && area.width() == out.Width() && area.width() == in.Width() &&
            out.Contiguous() && in.Contiguous()) {
            // Whole rows of both: one block.
            std::memmove(out.Row32(area.top()), in.Row32(area.top() - dy),
                         static_cast<size_t>(area.width()) * area.height() * sizeof(uint32_t));
            out.Done();
            return TRUE;
        }
        // When the content moves down, the bottom row has to go first: with dy = 1, row 5 reads
        // row 4, which must not have been overwritten yet. Moving up runs the other way, and
        // memmove handles overlap inside a row.
        const bool upwards = dy > 0;
        for (int i = 0; i < area.height(); ++i) {
            const int row = upwards ? area.bottom() - i : area.top() + i;
            std::memmove(out.Row32(row) + area.left(), in.Row32(row - dy) + (area.left() - dx),
                         static_cast<size_t>(area.width()) * sizeof(uint32_t));
        }
        out.Done();
        return TRUE;
    }
    // The source column and row of each destination pixel, nearest pixel centre.
    auto sourceOf = [](int i, int length, int sourceLength, int origin) {
        // Scaling 2 pixels to 4 gives (2i + 1) * 2 / 8, so 0, 0, 1, 1; scaling 4 to 2 gives 1 and
        // 3. The product is taken in 64 bits, as large offsets and lengths could overflow an int.
        return origin + static_cast<int>(((2 * static_cast<int64_t>(i) + 1) * sourceLength) / (2 * length));
    };
    // Everything is read before anything is written, so that a blit within one bitmap reads what was there.
    std::vector<uint32_t> pixels(static_cast<size_t>(area.width()) * area.height());
    // Marks the pixels whose source lies inside the source bitmap. The others are skipped when
    // writing, so the destination keeps them, and no colour value has to be reserved to mean
    // absent.
    std::vector<char> have(pixels.size(), 0);
    for (int dy = area.top(); dy <= area.bottom(); ++dy) {
        // Counted from the requested edge, not from the clipped area, so a clip hides part of the
        // scaled picture without shifting the rest.
        const int sy = sourceOf(dy - y, height, sourceHeight, sourceY);
        const size_t base = static_cast<size_t>(dy - area.top()) * area.width();
        for (int dx = area.left(); dx <= area.right(); ++dx) {
            const int sx = sourceOf(dx - x, width, sourceWidth, sourceX);
            if (readable.contains(sx, sy)) {
                pixels[base + (dx - area.left())] = in.Get(sx, sy);
                have[base + (dx - area.left())] = 1;
            }
        }
    }
    for (int dy = area.top(); dy <= area.bottom(); ++dy) {
        const size_t base = static_cast<size_t>(dy - area.top()) * area.width();
        for (int dx = area.left(); dx <= area.right(); ++dx)
            if (have[base + (dx - area.left())])
                out.Set(dx, dy, pixels[base + (dx - area.left())]);
    }
    out.Done();
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr)
        return CLR_INVALID;
    PixelRows rows = RowsOf(context);
    // A point outside the bitmap or the clip is refused and not moved to the nearest edge;
    // GetPixel applies the same rule to reading.
    if (!DrawableArea(context, rows).contains(x, y))
        return CLR_INVALID;
    rows.Set(x, y, ToRGB(colour));
    rows.Done();
    // Returns the colour as stored, without its top byte, so a successful call cannot be mistaken
    // for CLR_INVALID.
    return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr)
        return CLR_INVALID;
    PixelRows rows = RowsOf(context);
    if (!DrawableArea(context, rows).contains(x, y))
        return CLR_INVALID;
    return ToColorRef(rows.Get(x, y));
}

BOOL FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr || rect == nullptr || brush == nullptr)
        return FALSE;
    auto* object = dynamic_cast<BrushObject*>(ObjectOf(brush));
    // A null brush succeeds without touching a pixel, like PATCOPY in BitBlt.
    if (object != nullptr && object->null)
        return TRUE;
    FillArea(context, BoxOf(rect->left, rect->top, rect->right, rect->bottom), BrushColourRef(brush));
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr)
        return FALSE;
    auto* pen = dynamic_cast<PenObject*>(context->pen);
    auto* brush = dynamic_cast<BrushObject*>(context->brush);
    QRect box = BoxOf(left, top, right, bottom);
    // Without a pen there is no frame, and the filled box ends one pixel earlier at the right and
    // bottom, as in DrawShape.
    if (pen == nullptr || pen->style == PS_NULL) {
        box.adjust(0, 0, -1, -1);
        if (brush != nullptr && !brush->null)
            FillArea(context, box, brush->colour);
        return TRUE;
    }
    // The frame, its width inside the box, then the inside.
    const int w = std::min({pen->width, (box.width() + 1) / 2, (box.height() + 1) / 2});
    // An empty box has neither frame nor inside, and leaves before the bars are placed.
    if (box.isEmpty())
        return TRUE;
    // The four bars overlap at the corners, which is harmless as they share a colour. The width is
    // held to half the box, rounded up: a pen of 20 on a 10 by 6 box becomes 3, and the top and
    // bottom bars then cover it all.
    FillArea(context, QRect(box.left(), box.top(), box.width(), w), pen->colour);
    FillArea(context, QRect(box.left(), box.bottom() - w + 1, box.width(), w), pen->colour);
    FillArea(context, QRect(box.left(), box.top(), w, box.height()), pen->colour);
    FillArea(context, QRect(box.right() - w + 1, box.top(), w, box.height()), pen->colour);
    // Shrunk by the frame on each side: a 10 by 10 box with a pen of 1 leaves 8 by 8. Where the
    // bars already meet, nothing is left and FillArea writes nothing.
    if (brush != nullptr && !brush->null)
        FillArea(context, box.adjusted(w, w, -w, -w), brush->colour);
    return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    // A pixel is inside when its centre lies in the rectangle with quarter-ellipse corners.
    const double rx = std::min(ellipseWidth, right - left) / 2.0;
    // Half of the corner ellipse, held to half the box, so that corners on opposite sides meet at
    // most in the middle and never overlap.
    const double ry = std::min(ellipseHeight, bottom - top) / 2.0;
    return DrawShape(dc, BoxOf(left, top, right, bottom), [rx, ry](const QRect& box, int x, int y) {
        // Needed because the outline test also asks about neighbours beyond the box.
        if (!box.contains(x, y))
            return false;
        const double px = x + 0.5, py = y + 0.5;
        const double l = box.left(), t = box.top(), r = box.right() + 1.0, b = box.bottom() + 1.0;
        // No rounding means a plain rectangle; leaving here also avoids dividing by a zero radius
        // below.
        if (rx <= 0 || ry <= 0)
            return true;
        // The reference point is the ellipse centre of the nearest corner, or the pixel itself
        // along the straight parts, where the distance becomes 0. With both radii 3 in a box from
        // 0, pixel (0, 0) gives -2.5 / 3 twice, a sum of 1.39, and is outside; pixel (1, 1) gives
        // 0.5 and is inside.
        const double cx = px < l + rx ? l + rx : px > r - rx ? r - rx : px;
        const double cy = py < t + ry ? t + ry : py > b - ry ? b - ry : py;
        const double nx = (px - cx) / rx, ny = (py - cy) / ry;
        return nx * nx + ny * ny <= 1.0;
    });
}

BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int length, SIZE* size)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr || size == nullptr || (text == nullptr && length > 0) || length < 0)
        return FALSE;
    const LOGFONTW* logFont = LogFontOf(context->font != nullptr ? context->font : StockObject(DEFAULT_GUI_FONT));
    std::shared_ptr<gfx::Font> font = logFont != nullptr ? gfx::FontFromLogFont(*logFont) : nullptr;
    if (!font)
        return FALSE;
    // Measuring needs a Graphics, and a Graphics needs a bitmap. One tiny picture is kept for all
    // calls, and nothing is drawn on it.
    static std::unique_ptr<gfx::Bitmap> scratch = gfx::Bitmap::Create(1, 1);
    gfx::Graphics measure(scratch.get());
    const gfx::StringFormat format;
    float width = 0;
    // Each UTF-16 unit is measured where the one before ended. An empty text passes with width 0
    // and still gets the height of the font.
    for (int i = 0; i < length; ++i) {
        gfx::RectF cell;
        measure.MeasureGlyph(text[i], *font, format, gfx::PointF{width, 0}, &cell);
        width += cell.width;
    }
    // Rounded once at the end, so fractions add up: three cells of 5.4 give 16.2 and so 16, where
    // rounding each would give 15.
    size->cx = static_cast<LONG>(width + 0.5f);
    size->cy = static_cast<LONG>(font->GetHeight() + 0.5f);
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr)
        return CLR_INVALID;
    // Hands back the colour in use until now, so a caller can restore it after drawing; SetBkColor
    // and SetBkMode do the same.
    return std::exchange(context->textColour, colour);
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    PaintContext* context = ContextOf(dc);
    if (context == nullptr)
        return CLR_INVALID;
    return std::exchange(context->backColour, colour);
}

int SetBkMode(HDC dc, int mode)
{
    PaintContext* context = ContextOf(dc);
    // An unknown mode changes nothing and returns 0, the failure value.
    if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(context->backMode, mode);
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect != nullptr ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode)
{
    QRegion* out = RegionOf(dest);
    QRegion* a = RegionOf(first);
    // A copy has no second operand, so the first one stands in for it and the null check below
    // lets a null handle pass.
    QRegion* b = mode == RGN_COPY ? a : RegionOf(second);
    if (out == nullptr || a == nullptr || b == nullptr)
        return RGN_ERROR;
    // Each combination is computed in full before it is assigned, so the destination may also be
    // one of the operands. An unknown mode leaves it unchanged.
    switch (mode) {
    case RGN_AND:
        *out = a->intersected(*b);
        break;
    case RGN_OR:
        *out = a->united(*b);
        break;
    case RGN_XOR:
        *out = a->xored(*b);
        break;
    case RGN_DIFF:
        *out = a->subtracted(*b);
        break;
    case RGN_COPY:
        *out = *a;
        break;
    default:
        return RGN_ERROR;
    }
    return RegionKind(*out);
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    QRegion* r = RegionOf(region);
    if (r == nullptr)
        return RGN_ERROR;
    // Moves the region itself. A clip that SelectObject took from it earlier is a copy and stays
    // where it was.
    r->translate(dx, dy);
    return RegionKind(*r);
}

// An empty region gives a box of zeros and NULLREGION, which tells it apart from a failed call.
int GetRgnBox(HRGN region, RECT* box)
{
    QRegion* r = RegionOf(region);
    if (r == nullptr || box == nullptr)
        return RGN_ERROR;
    *box = r->isEmpty() ? RECT{0, 0, 0, 0} : ToRect(r->boundingRect());
    return RegionKind(*r);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    QRegion* ra = RegionOf(a);
    QRegion* rb = RegionOf(b);
    // A handle without a region equals nothing, so two null handles also compare as FALSE.
    return ra != nullptr && rb != nullptr && *ra == *rb ? TRUE : FALSE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    NativeWindow* native = FromHandle(hwnd);
    if (native == nullptr)
        return FALSE;
    // A null region stands for the whole window; a handle that gives no region is a failure
    // instead.
    if (region == nullptr)
        return InvalidateRect(hwnd, nullptr, erase);
    QRegion* r = RegionOf(region);
    if (r == nullptr)
        return FALSE;
    native->Invalidate(*r, erase != FALSE);
    return TRUE;
}
