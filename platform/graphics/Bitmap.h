// A 32-bit ARGB bitmap in memory. Pixels read and written through GetPixel/SetPixel are plain
// (non-premultiplied) ARGB; the rows behind Scanline hold cairo's premultiplied form.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct _cairo;
struct _cairo_surface;

namespace gfx {

struct GlyphRun;

class Bitmap {
public:
    // Largest side and pixel count a bitmap may have; larger requests fail.
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

    // A transparent bitmap, or null when the size is not positive, beyond the caps or out of memory.
    static std::unique_ptr<Bitmap> Create(int width, int height);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // InvalidParameter outside the bitmap.
    Status GetPixel(int x, int y, ARGB* colour) const;
    Status SetPixel(int x, int y, ARGB colour);
    // Fills the bitmap with the colour. The fill reaches each part of the pixels just before
    // anything else does, so that a page drawn over it finds its pixels still in the cache.
    void Clear(ARGB colour);
    // The caller is about to write every pixel of the box (device pixels, end exclusive) without
    // reading any: the pending fill of the tiles wholly inside it is not made.
    void Overwrite(int left, int top, int right, int bottom);
    std::unique_ptr<Bitmap> Clone() const;

    // Premultiplied rows for bulk work: call MarkDirty after writing through them.
    uint32_t* Scanline(int y);
    const uint32_t* Scanline(int y) const;
    void MarkDirty();

    Status SavePng(const std::string& path) const;

    // Puts everything drawn so far into the pixels; the pixel reads and Surface do it themselves.
    void Flush() const;
    // The surface with everything drawn so far in its pixels, to read from: drawing on the bitmap
    // goes through a Graphics or the writable rows.
    _cairo_surface* Surface() const;

private:
    friend class Graphics;

    Bitmap(_cairo_surface* surface, int width, int height);

    _cairo_surface* m_surface;
    int m_width;
    int m_height;
    // Draws the pending glyphs with cr, or with the bitmap's own context when cr is null.
    void DrawPendingGlyphs(_cairo* cr = nullptr) const;

    // The fill of the last Clear, put into the pixels a tile at a time. Every access to the
    // pixels fills the tiles it may reach first: a drawing call the tiles under what it draws,
    // everything else the whole bitmap. A tile still holding the fill untouched is not filled
    // again by the next Clear of the same colour.
    static constexpr int kTileWidth = 16;
    static constexpr int kTileHeight = 16;
    enum Tile : uint8_t { kDrawn, kPending, kClean };
    enum class Access { Read, Write };
    // The tiles in the box of device pixels (end exclusive).
    void FillPending(int left, int top, int right, int bottom, Access access) const;
    void FillAllPending(Access access) const;
    uint32_t m_fill = 0; // premultiplied
    mutable std::vector<Tile> m_tiles; // row by row; empty before the first Clear
    mutable int m_pendingCount = 0;

    // The drawing context kept with the bitmap and lent to one Graphics at a time, so that the
    // many short drawings of a page do not each set up a context of their own.
    mutable _cairo* m_context = nullptr;
    std::atomic<bool> m_contextLent{false};
    // Glyphs drawn and not yet in the pixels (platform/graphics/GlyphRun.h).
    mutable std::unique_ptr<GlyphRun> m_glyphRun;
};

uint32_t Premultiply(ARGB colour);
ARGB Unpremultiply(uint32_t pixel);

} // namespace gfx
