// Bitmap resources as GDI bitmaps.
#include "ui/BitmapResource.h"

#include "platform/Resource.h"
#include "platform/window/DC.h"

#include <cstring>

BOOL LoadBitmapResource(CBitmap& bitmap, UINT id)
{
    const SBitmapResource* found = FindBitmapResource(id);
    if (found == nullptr || bitmap.GetSafeHandle() != nullptr)
        return FALSE;
    const BITMAPINFOHEADER& header = *found->dib;
    // The size calculation below counts whole bytes per pixel and the offset allows for no colour
    // table, so palette formats are refused.
    if (header.biBitCount != 24 && header.biBitCount != 32)
        return FALSE;
    void* bits = nullptr;
    HBITMAP made =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(found->dib), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (made == nullptr)
        return FALSE;
    // Rows are padded to four bytes: 5 pixels at 24 bits need 15 bytes, which gives a stride of
    // 16.
    const size_t stride = (static_cast<size_t>(header.biWidth) * (header.biBitCount / 8) + 3) & ~size_t(3);
    // A negative height marks a top-down bitmap, so the row count is its absolute value.
    const size_t bytes = stride * static_cast<size_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    // With BI_BITFIELDS, three 4-byte colour masks stand between the header and the pixels.
    const size_t offset = header.biSize + (header.biCompression == BI_BITFIELDS ? 12 : 0);
    // Checked before the copy, which would otherwise read past the resource. The section is not
    // attached yet, so it has to be deleted here.
    if (offset + bytes > found->size) {
        ::DeleteObject(made);
        return FALSE;
    }
    std::memcpy(bits, reinterpret_cast<const BYTE*>(found->dib) + offset, bytes);
    return bitmap.Attach(made);
}

SIZE BitmapSize(const CBitmap& bitmap)
{
    BITMAP info{};
    if (bitmap.GetSafeHandle() == nullptr || bitmap.GetBitmap(&info) == 0)
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

BOOL DrawBitmap(CDC& dc, CBitmap& bitmap, const RECT& dest)
{
    if (bitmap.GetSafeHandle() == nullptr)
        return FALSE;
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return FALSE;
    memory.SelectObject(&bitmap);
    return dc.BitBlt(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, &memory, 0, 0, SRCCOPY);
}
