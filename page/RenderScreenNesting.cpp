// The screen: the open-object stack of the objects being placed.
#include "page/RenderScreen.h"

#include "bookfile/KVFObject.h"
#include "bookfile/KVFTagCodes.h"

namespace {

// Object types the stack's top entry may hold while text, images and buttons are placed.
bool IsContentContainerType(WORD type)
{
    return type == KVF_TYPE_BLOCK || type == KVF_TYPE_BLOCK_LIST || type == KVF_TAG_PLOT || type == KVF_TAG_PLOT_TEXT;
}

// Empties an entry of the open-object stack. A plot's entry owns the synthetic block that its
// tag made for the plot's content.
void ClearNestingEntry(SRenderNesting& entry)
{
    if (entry.type == KVF_TAG_PLOT || entry.type == KVF_TAG_PLOT_TEXT)
        delete entry.object;
    entry = SRenderNesting{};
}

} // namespace

int CRenderScreen::PushNesting(WORD type, CKVFObject* object, DWORD id, CRenderItem* item, SRenderElement* element,
                               bool inner)
{
    for (int i = m_nestingDepth - 1; i >= 0; --i) {
        SRenderNesting& entry = m_nesting[i];
        const bool match =
            inner ? (entry.innerType == type && entry.innerId == id) : (entry.type == type && entry.id == id);
        if (!match)
            continue;
        // The object is open already: whatever was opened inside it is closed.
        for (int j = i + 1; j < m_nestingDepth; ++j)
            ClearNestingEntry(m_nesting[j]);
        m_nestingDepth = i + 1;
        if (type != KVF_TYPE_BLOCK && item)
            entry.item = item;
        if (element)
            entry.element = element;
        return 1;
    }
    if (inner) {
        SRenderNesting* top = TopNesting();
        if (!top)
            return 0;
        top->innerType = type;
        top->innerObject = object;
        top->innerId = id;
        if (item)
            top->item = item;
        if (element)
            top->element = element;
        return 1;
    }
    if (m_nestingDepth >= kMaxNesting)
        return 0;
    SRenderNesting& entry = m_nesting[m_nestingDepth++];
    entry = SRenderNesting{};
    entry.type = type;
    entry.object = object;
    entry.id = id;
    entry.item = item;
    entry.element = element;
    return 1;
}

void CRenderScreen::PopNesting()
{
    if (m_nestingDepth <= 0)
        return;
    ClearNestingEntry(m_nesting[--m_nestingDepth]);
}

void CRenderScreen::ClearNesting()
{
    for (int i = 0; i < m_nestingDepth; ++i)
        ClearNestingEntry(m_nesting[i]);
    m_nestingDepth = 0;
}

CRenderItem* CRenderScreen::FindOpenItem(WORD type, DWORD id) const
{
    for (int i = m_nestingDepth - 1; i >= 0; --i)
        if (m_nesting[i].type == type && m_nesting[i].id == id)
            return m_nesting[i].item;
    return nullptr;
}

CKVFObject* CRenderScreen::GetTopContainerObject() const
{
    if (m_nestingDepth <= 0)
        return nullptr;
    const SRenderNesting& top = m_nesting[m_nestingDepth - 1];
    return IsContentContainerType(top.type) ? top.object : nullptr;
}

bool CRenderScreen::IsInContentContainer() const
{
    return m_nestingDepth > 0 && IsContentContainerType(m_nesting[m_nestingDepth - 1].type);
}

void CRenderScreen::SetParagraphSound(CRenderCtrlSound* control)
{
    if (SRenderNesting* top = TopNesting())
        top->paragraphSound = control;
}

CRenderCtrlSound* CRenderScreen::GetParagraphSound() const
{
    return m_nestingDepth > 0 ? m_nesting[m_nestingDepth - 1].paragraphSound : nullptr;
}
