// The spacing between two adjacent items of a line.
#include "render/RenderSpacing.h"

#include "render/RenderContainer.h"
#include "render/RenderTextAttr.h"

namespace {

// Digits and ASCII punctuation count too; the space, 0x00D7 and 0x00F7 do not.
bool IsLatinLetter(WCHAR c)
{
    return (c >= 0x0021 && c <= 0x007E) || (c >= 0x00C0 && c <= 0x00D6) || (c >= 0x00D8 && c <= 0x00F6) ||
           (c >= 0x00F8 && c <= 0x017F);
}

// The glyph that meets the neighbour: a koma's first (or last) glyph, through nested komas.
CRenderCharactor* FacingGlyph(CRenderItem* item, bool first)
{
    if (CRenderCharactor* glyph = AsGlyph(item))
        return glyph;
    if (CRenderKoma* koma = AsKoma(item))
        return first ? koma->GetFirstGlyph() : koma->GetLastGlyph();
    return nullptr;
}

} // namespace

// The checks run from strongest to weakest: a space on either side or two shifted glyphs give 0,
// and a single shifted glyph halves the value, rounding towards zero, so 5 becomes 2.
int GetInterCharSpace(CRenderItem* item, CRenderItem* previous, const CRenderTextAttr* attr)
{
    if (!attr || !previous)
        return 0;
    const CRenderCharactor* a = FacingGlyph(item, true);
    const CRenderCharactor* b = FacingGlyph(previous, false);
    if ((a && a->m_code == 0x0020) || (b && b->m_code == 0x0020))
        return 0;
    const bool shiftedA = a && (a->m_partFlags & (PartFlag::kRaised | PartFlag::kLowered));
    const bool shiftedB = b && (b->m_partFlags & (PartFlag::kRaised | PartFlag::kLowered));
    if (shiftedA && shiftedB)
        return 0;
    // Letter space needs Latin on both sides; an item without a facing glyph takes the character
    // space.
    const int space =
        a && b && IsLatinLetter(a->m_code) && IsLatinLetter(b->m_code) ? attr->letterSpace : attr->charSpace;
    return shiftedA || shiftedB ? space / 2 : space;
}
