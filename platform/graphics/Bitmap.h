// A 32-bit ARGB bitmap in memory. Pixels read and written through GetPixel/SetPixel are plain
// (non-premultiplied) ARGB; the rows behind Scanline hold cairo's premultiplied form.
#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <memory>
#include <string>

struct _cairo_surface;

namespace gfx {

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

    _cairo_surface* Surface() const { return m_surface; }

private:
    Bitmap(_cairo_surface* surface, int width, int height);

    _cairo_surface* m_surface;
    int m_width;
    int m_height;
};

uint32_t Premultiply(ARGB colour);
ARGB Unpremultiply(uint32_t pixel);

} // namespace gfx
