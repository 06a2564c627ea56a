// The ARGB bitmap of the graphics layer, on a cairo image surface.
#include "platform/graphics/Bitmap.h"

#include "platform/graphics/GlyphRun.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace gfx {

uint32_t Premultiply(ARGB c)
{
    const uint32_t a = alphaOf(c);
    if (a == 255)
        return c;
    if (a == 0)
        return 0;
    auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
    return (a << 24) | (mul(redOf(c)) << 16) | (mul(greenOf(c)) << 8) | mul(blueOf(c));
}

ARGB Unpremultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    auto div = [a](uint32_t v) {
        const uint32_t r = (v * 255 + a / 2) / a;
        return r > 255 ? 255u : r;
    };
    return (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
}

std::unique_ptr<Bitmap> Bitmap::Create(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<Bitmap>(new Bitmap(surface, width, height));
}

Bitmap::Bitmap(_cairo_surface* surface, int width, int height) : m_surface(surface), m_width(width), m_height(height) {}

Bitmap::~Bitmap()
{
    m_glyphRun.reset();
    if (m_context)
        cairo_destroy(m_context);
    cairo_surface_destroy(m_surface);
}

_cairo_surface* Bitmap::Surface() const
{
    DrawPendingGlyphs();
    return m_surface;
}

void Bitmap::DrawPendingGlyphs(_cairo* cr) const
{
    if (!m_glyphRun || m_glyphRun->glyphs.empty())
        return;
    if (!cr) {
        if (!m_context)
            m_context = cairo_create(m_surface);
        cr = m_context;
    }
    m_glyphRun->Draw(cr);
}

uint32_t* Bitmap::Scanline(int y)
{
    DrawPendingGlyphs();
    cairo_surface_flush(m_surface);
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(m_surface) +
                                       size_t(y) * cairo_image_surface_get_stride(m_surface));
}

const uint32_t* Bitmap::Scanline(int y) const { return const_cast<Bitmap*>(this)->Scanline(y); }

void Bitmap::MarkDirty() { cairo_surface_mark_dirty(m_surface); }

Status Bitmap::GetPixel(int x, int y, ARGB* colour) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || !colour)
        return Status::InvalidParameter;
    *colour = Unpremultiply(Scanline(y)[x]);
    return Status::Ok;
}

Status Bitmap::SetPixel(int x, int y, ARGB colour)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Status::InvalidParameter;
    Scanline(y)[x] = Premultiply(colour);
    cairo_surface_mark_dirty_rectangle(m_surface, x, y, 1, 1);
    return Status::Ok;
}

void Bitmap::Clear(ARGB colour)
{
    if (m_glyphRun)
        m_glyphRun->glyphs.clear(); // covered by the clear
    const uint32_t p = Premultiply(colour);
    // The surface is made ready once; a colour of four equal bytes (white, transparent) is a
    // byte fill of each row.
    auto* data = reinterpret_cast<unsigned char*>(Scanline(0));
    const size_t stride = size_t(cairo_image_surface_get_stride(m_surface));
    const bool bytes = (p & 0xFF) * 0x01010101u == p;
    for (int y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        if (bytes)
            std::memset(row, int(p & 0xFF), size_t(m_width) * 4);
        else
            std::fill_n(row, m_width, p);
    }
    MarkDirty();
}

std::unique_ptr<Bitmap> Bitmap::Clone() const
{
    std::unique_ptr<Bitmap> copy = Create(m_width, m_height);
    if (!copy)
        return nullptr;
    for (int y = 0; y < m_height; ++y)
        std::memcpy(copy->Scanline(y), Scanline(y), size_t(m_width) * 4);
    copy->MarkDirty();
    return copy;
}

Status Bitmap::SavePng(const std::string& path) const
{
    DrawPendingGlyphs();
    cairo_surface_flush(m_surface);
    return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS ? Status::Ok
                                                                                       : Status::GenericError;
}

} // namespace gfx
