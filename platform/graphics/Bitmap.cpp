// The ARGB bitmap of the graphics layer, on a cairo image surface.
#include "platform/graphics/Bitmap.h"

#include "platform/graphics/GlyphRun.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace gfx {

// Holds premultiplied pixels in a cairo surface and puts off the work of clearing them. Clear just
// records the colour and marks 16 by 16 tiles pending; FillPending writes the colour into them
// when something is about to touch those pixels. Reads fill the pending tiles, then draw the
// waiting glyphs, then look at the surface, in that order, as a later fill would cover the glyphs.
// Const methods take part in this too and change the tile states. Whole-bitmap write access ends
// the tracking until the next Clear.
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

// Rounds to nearest, but the way there and back can lose a step: channel 200 at alpha 128 is
// stored as 100 and comes back as 199. Alpha 0 returns early, which also keeps the division below
// from dividing by zero.
ARGB Unpremultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    auto div = [a](uint32_t v) {
        const uint32_t r = (v * 255 + a / 2) / a;
        // A channel above its alpha is not valid premultiplied data; the cap keeps it from
        // spilling into the next channel.
        return r > 255 ? 255u : r;
    };
    return (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
}

std::unique_ptr<Bitmap> Bitmap::Create(int width, int height)
{
    // The product is taken in 64 bits before the comparison. 8192 x 8192 just meets the pixel cap,
    // while 16384 x 16384 passes the side test and fails here.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // On failure cairo returns an error surface, never null, so the status has to be asked for.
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
    FillAllPending(Access::Read);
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
    // Write access must come first: it drops the tile states, so the next Clear refills
    // everything. With the read access of the const overload alone, tiles would stay clean and a
    // Clear to the same colour would leave the written pixels standing.
    FillAllPending(Access::Write);
    return const_cast<uint32_t*>(std::as_const(*this).Scanline(y));
}

const uint32_t* Bitmap::Scanline(int y) const
{
    FillAllPending(Access::Read);
    DrawPendingGlyphs();
    cairo_surface_flush(m_surface);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(m_surface) +
                                             size_t(y) * cairo_image_surface_get_stride(m_surface));
}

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
    const uint32_t fill = Premultiply(colour);
    const int across = (m_width + kTileWidth - 1) / kTileWidth;
    const int down = (m_height + kTileHeight - 1) / kTileHeight;
    // After a change of colour, or with no tiles tracked, every tile becomes pending. With the
    // same colour only drawn tiles do; clean ones already hold it.
    if (m_tiles.empty() || fill != m_fill) {
        m_tiles.assign(size_t(across) * size_t(down), kPending);
        m_pendingCount = across * down;
    } else {
        for (Tile& tile : m_tiles) {
            if (tile == kDrawn) {
                tile = kPending;
                ++m_pendingCount;
            }
        }
    }
    m_fill = fill;
}

void Bitmap::FillPending(int left, int top, int right, int bottom, Access access) const
{
    if (m_tiles.empty())
        return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    if (left >= right || top >= bottom)
        return;
    // A write cannot stop here even with nothing pending, as clean tiles in the box still have to
    // become drawn.
    if (m_pendingCount == 0 && access == Access::Read)
        return;
    const int across = (m_width + kTileWidth - 1) / kTileWidth;
    unsigned char* data = nullptr;
    size_t stride = 0;
    const Tile after = access == Access::Read ? kClean : kDrawn;
    bool filled = false; // data and stride read
    constexpr int kFetchAhead = 4;
    // Pending tiles side by side in a tile row are filled as one span of each pixel row.
    for (int ty = top / kTileHeight; ty <= (bottom - 1) / kTileHeight; ++ty) {
        Tile* row = &m_tiles[size_t(ty) * size_t(across)];
        // The end is exclusive, hence right - 1: a box from 10 to 40 reaches tiles 0 to 2, and
        // pending ones are filled whole, columns 0 to 47.
        const int lastTile = (right - 1) / kTileWidth;
        for (int tx = left / kTileWidth; tx <= lastTile;) {
            if (row[tx] != kPending) {
                if (access == Access::Write)
                    row[tx] = kDrawn;
                ++tx;
                continue;
            }
            const int first = tx;
            for (; tx <= lastTile && row[tx] == kPending; ++tx) {
                row[tx] = after;
                --m_pendingCount;
            }
            if (!filled) {
                cairo_surface_flush(m_surface);
                data = cairo_image_surface_get_data(m_surface);
                stride = size_t(cairo_image_surface_get_stride(m_surface));
                filled = true;
            }
            const int x0 = first * kTileWidth, x1 = std::min(tx * kTileWidth, m_width);
            const int y0 = ty * kTileHeight, y1 = std::min(y0 + kTileHeight, m_height);
            // The rows are far apart in memory: each row's lines are asked for a few rows ahead.
            const size_t spanBytes = size_t(x1 - x0) * 4;
            for (int y = y0; y < y1; ++y) {
                unsigned char* at = data + size_t(y) * stride + size_t(x0) * 4;
                // Keeps the prefetch address inside the surface for the last rows; at most four
                // 64-byte steps are requested per row.
                if (y + kFetchAhead < m_height)
                    for (size_t b = 0; b < spanBytes && b < 256; b += 64)
                        __builtin_prefetch(at + kFetchAhead * stride + b, 1);
                std::fill_n(reinterpret_cast<uint32_t*>(at), x1 - x0, m_fill);
            }
        }
    }
    if (filled)
        cairo_surface_mark_dirty(m_surface);
}

void Bitmap::Overwrite(int left, int top, int right, int bottom)
{
    if (m_tiles.empty())
        return;
    // The tiles from the first whole one to the last whole one, a part tile at the bitmap's
    // right and bottom edges counting as whole.
    const int across = (m_width + kTileWidth - 1) / kTileWidth;
    // The start rounds up and the end down, the opposite of FillPending: a box from 10 to 40
    // covers only tile 1 whole, and tiles 0 and 2 keep their pending fill.
    const int x0 = (std::max(left, 0) + kTileWidth - 1) / kTileWidth;
    const int y0 = (std::max(top, 0) + kTileHeight - 1) / kTileHeight;
    const int x1 = right >= m_width ? across : std::max(right, 0) / kTileWidth;
    const int y1 = bottom >= m_height ? int(m_tiles.size()) / across : std::max(bottom, 0) / kTileHeight;
    for (int ty = y0; ty < y1; ++ty) {
        for (int tx = x0; tx < x1; ++tx) {
            Tile& tile = m_tiles[size_t(ty) * size_t(across) + size_t(tx)];
            if (tile == kPending)
                --m_pendingCount;
            tile = kDrawn;
        }
    }
}

void Bitmap::FillAllPending(Access access) const
{
    if (access == Access::Write && !m_tiles.empty()) {
        FillPending(0, 0, m_width, m_height, access);
        m_tiles.clear(); // every tile may be drawn on
        m_pendingCount = 0;
    } else {
        FillPending(0, 0, m_width, m_height, access);
    }
}

void Bitmap::Flush() const
{
    FillAllPending(Access::Read);
    DrawPendingGlyphs();
}

std::unique_ptr<Bitmap> Bitmap::Clone() const
{
    std::unique_ptr<Bitmap> copy = Create(m_width, m_height);
    if (!copy)
        return nullptr;
    // The first pass settles the source's pending fill and glyphs. Only the width's bytes are
    // copied, not the stride.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(copy->Scanline(y), Scanline(y), size_t(m_width) * 4);
    copy->MarkDirty();
    return copy;
}

Status Bitmap::SavePng(const std::string& path) const
{
    FillAllPending(Access::Read);
    DrawPendingGlyphs();
    cairo_surface_flush(m_surface);
    return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS ? Status::Ok
                                                                                       : Status::GenericError;
}

} // namespace gfx
