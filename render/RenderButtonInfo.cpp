// A button's range of parts.
#include "render/RenderButtonInfo.h"

#include "render/RenderContainer.h"

CRenderButtonInfo::~CRenderButtonInfo()
{
    for (POSITION pos = m_parts.GetHeadPosition(); pos;)
        if (CRenderCharactor* glyph = AsGlyph(m_parts.GetNext(pos)); glyph && glyph->m_button == this)
            glyph->m_button = nullptr;
}

void CRenderButtonInfo::RemovePart(CRenderParts* part)
{
    if (POSITION pos = m_parts.Find(part))
        m_parts.RemoveAt(pos);
}
