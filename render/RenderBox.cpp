// The margins of a box block.
#include "bookfile/KVFBlock.h"
#include "render/RenderTextBox.h"

// Loads a box's margins, scaled by 7200, from block and block list objects only, and derives the
// inner rect from them.
BOOL CRenderBox::LoadBox(const CKVFObject* object, SRatio textScale, const RECT* parentRect)
{
    if (!LoadFromBookObject(object, textScale, parentRect))
        return FALSE;
    if (object->m_type == KVF_TYPE_BLOCK || object->m_type == KVF_TYPE_BLOCK_LIST) {
        const auto* block = static_cast<const CKVFBlock*>(object);
        m_headMargin = block->m_headMargin * 7200;
        m_sideMargin = block->m_sideMargin * 7200;
        m_footMargin = block->m_footMargin * 7200;
    }
    return TRUE;
}

void CRenderBox::GetInnerRect(RECT& rect) const
{
    const RECT& r = m_layoutRect;
    // Head and foot margins lie across the lines, so vertical writing puts the head on the right
    // and the foot on the left.
    if (IsVertical())
        rect = RECT{r.left + m_footMargin, r.top + m_sideMargin, r.right - m_headMargin, r.bottom - m_sideMargin};
    else
        rect = RECT{r.left + m_sideMargin, r.top + m_headMargin, r.right - m_sideMargin, r.bottom - m_footMargin};
}
