// The drawing manager's pictures, page bitmaps, pane hand-over, bookmark corner and wait sign.
#include "render/KVFBmpMemManager.h"

#include "bookfile/KVFImport.h"
#include "bookfile/KVFPlaneStream.h"
#include "bookfile/KVFReader.h"
#include "platform/graphics/ImageDecoder.h"

#include <algorithm>

namespace {

// DrawImage treats a width or height at or below this as empty and draws nothing.
constexpr float kMinExtent = 1.1920929e-7f;

} // namespace

std::shared_ptr<gfx::Bitmap> CKVFBmpMemManager::CreateWhiteBitmap(int width, int height)
{
    std::shared_ptr<gfx::Bitmap> bitmap = gfx::Bitmap::Create(width, height);
    if (bitmap)
        bitmap->Clear(0xFFFFFFFF);
    return bitmap;
}

// Reuses a page bitmap where it can: one of the asked size is painted white in place and returned,
// so other holders of the pointer see it go white too. A size of 0 by 0 stands for the bitmap's
// own size. An 800 by 600 bitmap asked for at 600 by 800 is let go and a new one is made.
std::shared_ptr<gfx::Bitmap> CKVFBmpMemManager::ClearBitmap(std::shared_ptr<gfx::Bitmap> bitmap, int width, int height)
{
    if (bitmap && width == 0 && height == 0) {
        width = bitmap->Width();
        height = bitmap->Height();
    }
    if (bitmap && bitmap->Width() == width && bitmap->Height() == height) {
        bitmap->Clear(0xFFFFFFFF);
        return bitmap;
    }
    // This reference goes before the new bitmap is made; if it was the last one, the two pages are
    // never in memory together.
    bitmap.reset();
    // Reached with a null bitmap and no size, or with just one side zero, such as 0 by 600.
    if (width == 0 || height == 0)
        return nullptr;
    return CreateWhiteBitmap(width, height);
}

std::shared_ptr<gfx::Bitmap> CKVFBmpMemManager::LoadImageFromMemory(const void* data, size_t size)
{
    if (!data || size == 0)
        return nullptr;
    // The decoder's bitmap is already a new ARGB bitmap of the picture's pixel size.
    return gfx::ImageDecoder::Decode(data, size);
}

std::shared_ptr<gfx::Bitmap> CKVFBmpMemManager::LoadImageFile(const char* path)
{
    if (!path)
        return nullptr;
    return gfx::ImageDecoder::DecodeFile(path);
}

std::shared_ptr<gfx::Bitmap> CKVFBmpMemManager::LoadImageFromStream(CKVFImageStream* stream)
{
    if (!stream)
        return nullptr;
    // A stream that is not loaded passes length 0, which LoadImageFromMemory answers with null
    // before it looks at the data.
    return LoadImageFromMemory(stream->m_pData, stream->IsLoaded() ? stream->m_decodedLength : 0);
}

std::shared_ptr<gfx::Bitmap> CKVFBmpMemManager::LoadImageFromImport(CKVFImport* import)
{
    if (!import)
        return nullptr;
    CKVFObject* object = import->GetImageStreamObject();
    if (!object)
        return nullptr;
    // Decoding comes before the release because it reads the stream's data; the bitmap is a new
    // one and outlives the object. The object goes back to its reader even when decoding gives
    // null.
    std::shared_ptr<gfx::Bitmap> bitmap = LoadImageFromStream(static_cast<CKVFImageStream*>(object));
    import->m_pSourceReader->ReleaseObject(object);
    return bitmap;
}

BOOL CKVFBmpMemManager::DrawImage(gfx::Bitmap* target, const gfx::Bitmap* image, const gfx::RectF& dest,
                                  const gfx::RectF& source, BOOL invert)
{
    if (!target || !image)
        return FALSE;
    // Written as negated comparisons so that a NaN extent is refused as well.
    if (!(dest.width > kMinExtent) || !(dest.height > kMinExtent) || !(source.width > kMinExtent) ||
        !(source.height > kMinExtent))
        return FALSE;
    auto graphics = BeginDraw(target, false);
    graphics->SetInterpolationMode(gfx::InterpolationMode::HighQualityBicubic);
    return graphics->DrawImage(*image, dest, source, invert != FALSE) == gfx::Status::Ok;
}

// Builds a new bitmap in up to three passes, in this order: 1 turns a quarter clockwise, 2 mirrors
// left to right, 4 turns upside down. So 6 is a half turn and 7 a quarter turn counterclockwise;
// with none of these bits the result is a plain copy. The source is not changed.
std::shared_ptr<gfx::Bitmap> CKVFBmpMemManager::RotateFlipBitmap(const gfx::Bitmap* bitmap, UINT flags)
{
    if (!bitmap)
        return nullptr;
    // A pixel that cannot be read repeats the last one read, which starts as opaque black and
    // carries over from pass to pass.
    gfx::ARGB last = 0xFF000000;
    auto read = [&last](const gfx::Bitmap& from, int x, int y) {
        gfx::ARGB c = 0;
        if (from.GetPixel(x, y, &c) == gfx::Status::Ok)
            last = c;
        return last;
    };
    std::shared_ptr<gfx::Bitmap> current;
    if (flags & 1) {
        const int h = bitmap->Height();
        current = gfx::Bitmap::Create(h, bitmap->Width());
        if (!current)
            return nullptr;
        // Width and height change places. In a picture 3 wide and 2 high, the top left pixel lands
        // at x 1, y 0, the top right of the 2 by 3 result.
        for (int y = 0; y < current->Height(); ++y)
            for (int x = 0; x < current->Width(); ++x)
                current->SetPixel(x, y, read(*bitmap, y, h - 1 - x));
    } else {
        current = bitmap->Clone();
        if (!current)
            return nullptr;
    }
    if (flags & 2) {
        std::shared_ptr<gfx::Bitmap> mirrored = gfx::Bitmap::Create(current->Width(), current->Height());
        if (!mirrored)
            return nullptr;
        const int w = current->Width();
        for (int y = 0; y < current->Height(); ++y)
            for (int x = 0; x < w; ++x)
                mirrored->SetPixel(x, y, read(*current, w - 1 - x, y));
        current = mirrored;
    }
    if (flags & 4) {
        std::shared_ptr<gfx::Bitmap> flipped = gfx::Bitmap::Create(current->Width(), current->Height());
        if (!flipped)
            return nullptr;
        const int h = current->Height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < current->Width(); ++x)
                flipped->SetPixel(x, y, read(*current, x, h - 1 - y));
        current = flipped;
    }
    return current;
}

BOOL CKVFBmpMemManager::SetPaneBitmap(gfx::Bitmap* bitmap, int slot)
{
    if (slot < 0 || slot >= kPaneSlots || !m_panes[slot])
        return FALSE;
    // The pane shows the bitmap as it is now, whichever thread paints it.
    if (bitmap)
        bitmap->Flush();
    // The picture is set before the repaint is asked for, so the paint that follows finds the new
    // one. A null bitmap is passed on as well.
    m_panes[slot]->SetPicture(bitmap);
    m_panes[slot]->InvalidateErase();
    return TRUE;
}

BOOL CKVFBmpMemManager::DrawBookmarkCorner(gfx::Bitmap* bitmap, BOOL left, const SRenderLocation* range)
{
    if (!bitmap)
        return FALSE;
    // Without a range the corner is drawn unconditionally; with one, the view must report a
    // bookmark on that screen. FALSE means nothing was drawn.
    if (range && (!m_view || !m_view->ScreenHasBookmark(range)))
        return FALSE;
    // A scale of 10000 gives the plain 22 pixels. The division is done in integers, so 12500 gives
    // 27, not 27.5.
    const int scale = m_view ? m_view->GetDisplayScale() : 10000;
    const float s = float(22 * scale / 10000);
    const gfx::Pen grey(0xFFC3C3C3, 2), dark(0xFF303030, 1);
    auto graphics = BeginDraw(bitmap, true);
    auto line = [&graphics](const gfx::Pen& pen, float x1, float y1, float x2, float y2) {
        graphics->DrawLine(pen, gfx::PointF{x1, y1}, gfx::PointF{x2, y2});
    };
    if (left) {
        // The corner is a triangle with two sides at distance s from the bitmap's edges and a
        // diagonal joining them. The wider grey lines go first because the dark ones must lie on
        // top of them.
        line(grey, 0, s + 1, s + 1, s + 1);
        line(grey, s, 0, s, s);
        line(grey, s - 1, 0, 0, s - 1);
        line(dark, 0, s, s, s);
        line(dark, s, 0, s, s);
        line(dark, s, 0, 0, s);
    } else {
        // The same triangle mirrored to the right edge: with a width of 600 and s of 22, d is 578
        // and the dark diagonal runs from 578, 0 to 600, 22.
        const float W = float(bitmap->Width()), d = W - s;
        line(grey, W, s + 1, d - 1, s + 1);
        line(grey, d, 0, d, s);
        line(grey, d + 1, 0, W, s - 1);
        line(dark, W, s, d, s);
        line(dark, d, 0, d, s);
        line(dark, d, 0, W, s);
    }
    return TRUE;
}

int CKVFBmpMemManager::ShowWaitSign(SHORT time) { return m_view ? m_view->ShowWaitSign(time) : 0; }
