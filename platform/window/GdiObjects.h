// Inside the window layer: the objects behind GDI handles (brushes, pens, fonts, bitmaps and
// regions) and the drawing context behind an HDC. Only the layer's own sources include this
// header.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/Gdi.h"

#include <QRegion>

#include <memory>
#include <optional>
#include <vector>

namespace winqt {

// Every object a GDI handle names (fonts: FontQt.cpp); stock objects live for the whole run and
// are never deleted.
struct GdiObject {
    virtual ~GdiObject() = default;
    bool stock = false;
};

struct BrushObject : GdiObject {
    explicit BrushObject(COLORREF c, bool none = false) : colour(c), null(none) {}
    COLORREF colour;
    bool null;
};

struct PenObject : GdiObject {
    PenObject(int s, int w, COLORREF c) : style(s), width(w < 1 ? 1 : w), colour(c) {}
    int style;
    int width;
    COLORREF colour;
};

struct RegionObject : GdiObject {
    explicit RegionObject(QRegion r) : region(std::move(r)) {}
    QRegion region;
};

// A bitmap: a compatible bitmap keeps its pixels in a bitmap of the graphics layer (opaque, so
// its premultiplied rows are plain colours); a DIB section keeps them in the layout the program
// was handed, 24 or 32 bits per pixel, rows bottom-up unless the height was negative.
struct BitmapObject : GdiObject {
    ~BitmapObject() override;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    bool bottomUp = false;
    int stride = 0; // bytes per stored row of a DIB section
    std::unique_ptr<gfx::Bitmap> picture; // compatible bitmap
    std::vector<uint8_t> bits; // DIB section
    HDC selectedInto = nullptr;
};

// Rows of pixels of a bitmap of either kind, top row first; colours as 0x00RRGGBB.
class PixelRows {
public:
    PixelRows(gfx::Bitmap* picture);
    PixelRows(BitmapObject* bitmap);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    uint32_t Get(int x, int y) const;
    // The fourth byte of a 32-bit pixel (a DIB section's alpha, premultiplied); 255 otherwise.
    uint32_t Alpha(int x, int y) const { return m_bytes == 4 ? Row(y)[static_cast<ptrdiff_t>(x) * 4 + 3] : 255; }
    void Set(int x, int y, uint32_t rgb);
    // Rows of opaque 32-bit pixels of the graphics layer, copied whole by blits between them.
    bool FastRows() const { return m_picture != nullptr; }
    uint32_t* Row32(int y) const { return reinterpret_cast<uint32_t*>(Row(y)); }
    // Each row follows the one above it in memory with no gap.
    bool Contiguous() const { return m_step == static_cast<ptrdiff_t>(m_width) * m_bytes; }
    // Call once writing is done: the graphics layer's bitmap takes the new pixels.
    void Done();

private:
    uint8_t* Row(int y) const { return m_first + static_cast<ptrdiff_t>(y) * m_step; }
    uint8_t* m_first = nullptr;
    ptrdiff_t m_step = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bytes = 4;
    gfx::Bitmap* m_picture = nullptr;
};

// The drawing context behind an HDC: a window's backing store (BeginPaint, GetDC), or a memory
// context whose target is the bitmap selected into it.
struct PaintContext {
    gfx::Bitmap* target = nullptr;
    std::unique_ptr<gfx::Graphics> graphics;
    bool memory = false;
    BitmapObject* bitmap = nullptr; // selected into a memory context
    // Device pixels outside which nothing is drawn (the paint's update area).
    std::optional<QRect> clip;
    GdiObject* pen = nullptr;
    GdiObject* brush = nullptr;
    GdiObject* font = nullptr;
    COLORREF textColour = 0;
    COLORREF backColour = 0xFFFFFF;
    int backMode = 2; // OPAQUE
};

PaintContext* ContextOf(HDC dc);
// The picture of a large bitmap deleted last when it has this size, else null.
std::unique_ptr<gfx::Bitmap> ReusedPicture(int width, int height);
GdiObject* ObjectOf(HGDIOBJ object);
inline HGDIOBJ HandleOf(GdiObject* object) { return reinterpret_cast<HGDIOBJ>(object); }
// The colour of a brush handle: a solid brush or a system colour index + 1.
COLORREF BrushColourRef(HBRUSH brush);
inline gfx::ARGB OpaqueARGB(COLORREF c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
RegionObject* AsRegion(HRGN region);
QRegion* RegionOf(HRGN region);
HRGN MakeRegion(QRegion region);

} // namespace winqt
