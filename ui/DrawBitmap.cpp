// The copy of a bitmap into a drawing context.
#include "ui/DrawBitmap.h"

#include "platform/window/DC.h"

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
