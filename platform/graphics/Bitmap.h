// A 32-bit ARGB bitmap in memory. Pixels read and written through GetPixel/SetPixel are plain
// (non-premultiplied) ARGB; the rows behind Scanline hold cairo's premultiplied form.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <atomic>
#include <memory>
#include <string>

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
    void Clear(ARGB colour);
    std::unique_ptr<Bitmap> Clone() const;

    // Premultiplied rows for bulk work: call MarkDirty after writing through them.
    uint32_t* Scanline(int y);
    const uint32_t* Scanline(int y) const;
    void MarkDirty();

    Status SavePng(const std::string& path) const;

    // The surface with every glyph drawn so far in its pixels.
    _cairo_surface* Surface() const;

private:
    friend class Graphics;

    Bitmap(_cairo_surface* surface, int width, int height);

    _cairo_surface* m_surface;
    int m_width;
    int m_height;
    // Draws the pending glyphs with cr, or with the bitmap's own context when cr is null.
    void DrawPendingGlyphs(_cairo* cr = nullptr) const;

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
