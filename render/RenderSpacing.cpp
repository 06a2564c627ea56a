// The spacing between two adjacent items of a line.
#include "render/RenderSpacing.h"

#include "render/RenderContainer.h"
#include "render/RenderTextAttr.h"

namespace {

bool IsLatinLetter(CRenderItem* item)
{
    const CRenderCharactor* glyph = AsGlyph(item);
    if (!glyph)
        return false;
    const WCHAR c = glyph->m_code;
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7);
}

} // namespace

int GetInterCharSpace(CRenderItem* item, CRenderItem* previous, const CRenderTextAttr* attr)
{
    if (!attr)
        return 0;
    return IsLatinLetter(item) && IsLatinLetter(previous) ? attr->letterSpace : attr->charSpace;
}
