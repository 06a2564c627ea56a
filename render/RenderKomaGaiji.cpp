// External characters in a face of their own.
#include "render/RenderKomaGaiji.h"

#include "render/RenderDrawContext.h"
#include "render/RenderState.h"

namespace {

// Swaps a font with another face into the draw context for one koma and puts the earlier font
// back. SelectGaijiFont and RestoreFont bracket the time in which m_font is current, while Draw
// selects a scaled copy for its own duration. The context works with pointers to these members, so
// the destructor must withdraw them.
constexpr DWORD kHighlightBits = PartFlag::kHighlightEnd | PartFlag::kHighlightOff;

} // namespace

CRenderKomaGaiji::~CRenderKomaGaiji()
{
    IRenderDrawContext* dc = GetDrawContext();
    // Another font being current means nothing here is in use, and that selection must not be
    // disturbed.
    if (!dc || (dc->GetCurrentFont() != &m_font && dc->GetCurrentFont() != &m_drawFont))
        return;
    if (!m_previousFont || !dc->SelectFont(m_previousFont, TRUE))
        dc->SelectDefaultFont();
}

SRenderFont* CRenderKomaGaiji::SelectGaijiFont(int byteLength, const WCHAR* face)
{
    IRenderDrawContext* dc = GetDrawContext();
    if (!dc || !dc->GetCurrentFont() || !face || byteLength < 0)
        return nullptr;
    SRenderFont font = *dc->GetCurrentFont();
    // The face is set on a local copy, so a refused name leaves m_font and the selection
    // untouched. A byteLength of 10 gives 5 units.
    if (!font.SetFace(face, byteLength / 2))
        return nullptr;
    m_font = font;
    m_previousFont = dc->SelectFont(&m_font, TRUE);
    return m_previousFont;
}

void CRenderKomaGaiji::RestoreFont()
{
    if (IRenderDrawContext* dc = GetDrawContext(); dc && m_previousFont)
        dc->SelectFont(m_previousFont, TRUE);
}

DWORD CRenderKomaGaiji::Draw(DWORD flags)
{
    IRenderDrawContext* dc = GetDrawContext();
    const bool drawing = dc && !(flags & DrawFlag::kMeasureOnly);
    SRenderFont* before = nullptr;
    POSITION pos = nullptr;
    CRenderParts* first = AsParts(GetFirstWindowChild(pos));
    if (drawing) {
        const SRatio zoom = GetDisplayZoom();
        const float scale = zoom.den ? static_cast<float>(zoom.num) / (static_cast<float>(zoom.den) * 7200.0f) : 0.0f;
        // Scaling goes into a separate font so that m_font keeps its layout size and repeated
        // draws do not shrink it further.
        m_drawFont = m_font;
        m_drawFont.size = m_font.size * scale;
        m_drawFont.width = m_font.width * scale;
        before = dc->SelectFont(&m_drawFont, TRUE);
        // The koma's own highlight end is lent to its first child for this draw and cleared again
        // afterwards.
        if (first && (m_partFlags & PartFlag::kHighlightEnd))
            first->m_partFlags |= (m_partFlags & PartFlag::kHighlightOff) ? kHighlightBits : PartFlag::kHighlightEnd;
    }
    const DWORD result = CRenderContainer::Draw(flags);
    if (drawing) {
        if (!before || !dc->SelectFont(before, TRUE))
            dc->SelectDefaultFont();
        if (first)
            first->m_partFlags &= ~kHighlightBits;
    }
    return result;
}
