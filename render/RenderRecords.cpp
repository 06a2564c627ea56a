// The default drawing records and the face-name copy of the font record.
#include "render/RenderBrush.h"
#include "render/RenderFont.h"
#include "render/RenderPen.h"

// A negative length means a zero-terminated name. Names that leave no room for a terminator are
// refused, with the old face untouched.
BOOL SRenderFont::SetFace(const WCHAR* name, int length)
{
    if (!name)
        return FALSE;
    if (length < 0)
        for (length = 0; length < kFaceUnits && name[length]; ++length) {
        }
    if (length >= kFaceUnits)
        return FALSE;
    for (int i = 0; i < length; ++i)
        face[i] = name[i];
    // Clears the tail, so a shorter name keeps nothing of a longer one.
    for (int i = length; i < kFaceUnits; ++i)
        face[i] = 0;
    return TRUE;
}

SRenderFont* DefaultRenderFont()
{
    // One shared record, built on the first call; a change through the pointer reaches every
    // caller.
    static SRenderFont font = [] {
        SRenderFont f;
        f.size = 12.0f;
        f.SetFace(u"IWA明-中細-eb");
        return f;
    }();
    return &font;
}

SRenderPen* DefaultRenderPen()
{
    static SRenderPen pen;
    return &pen;
}

SRenderBrush* DefaultRenderBrush()
{
    static SRenderBrush brush;
    return &brush;
}

SRenderBrush* DefaultRenderBackBrush()
{
    static SRenderBrush brush;
    return &brush;
}
