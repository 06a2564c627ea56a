// The data of a text box and the line measures over ranges of its items.
#include "render/RenderTextBox.h"

#include <algorithm>

CRenderTextBox::CRenderTextBox(WORD direction) : CRenderBox(BlockKind::kTextBox, direction)
{
    m_textBrush.colour = 0x00FFFFFF;
    m_backBrush.colour = 0x00FFFFFF;
    m_pen.colour = 0x00FFFFFF;
    m_pen.width = 0;
    m_pen.style = SRenderPen::kSolid;
}

CRenderTextBox::~CRenderTextBox()
{
    if (m_attr)
        m_attr->Release();
}

void CRenderTextBox::SetAttr(CRenderTextAttr* attr)
{
    if (attr)
        attr->AddRef();
    if (m_attr)
        m_attr->Release();
    m_attr = attr;
}

LONG CRenderTextBox::GetLineLength()
{
    RECT content;
    GetContentRect(content);
    return IsVertical() ? content.bottom - content.top : content.right - content.left;
}

namespace {

bool IsOrHolds(CRenderItem* item, const CRenderItem* target)
{
    if (item == target)
        return true;
    CRenderContainer* container = AsContainer(item);
    return container && container->IsKoma() && container->ContainsItem(target);
}

} // namespace

template <typename Measure>
LONG CRenderTextBox::MaxOverRange(const CRenderItem* from, const CRenderItem* to, POSITION startNode, Measure measure)
{
    POSITION pos = startNode ? startNode : m_children.GetHeadPosition();
    while (pos && !IsOrHolds(m_children.GetAt(pos), from))
        m_children.GetNext(pos);
    LONG best = 0;
    while (pos) {
        CRenderItem* item = m_children.GetNext(pos);
        if (CRenderParts* parts = AsParts(item))
            best = std::max(best, static_cast<LONG>(measure(parts)));
        if (IsOrHolds(item, to))
            break;
    }
    return best;
}

namespace {

LONG Height(CRenderParts* p) { return p->m_layoutRect.bottom - p->m_layoutRect.top; }
LONG Width(CRenderParts* p) { return p->m_layoutRect.right - p->m_layoutRect.left; }

} // namespace

LONG CRenderTextBox::GetMaxAscent(const CRenderItem* from, const CRenderItem* to, POSITION startNode)
{
    return MaxOverRange(from, to, startNode, [](CRenderParts* p) {
        return (p->m_partFlags & PartFlag::kRaised) ? Height(p) / 2 + 2 * p->GetAscent() : p->GetAscent();
    });
}

LONG CRenderTextBox::GetMaxDescent(const CRenderItem* from, const CRenderItem* to, POSITION startNode)
{
    return MaxOverRange(from, to, startNode, [](CRenderParts* p) {
        return (p->m_partFlags & PartFlag::kLowered) ? Height(p) / 2 : p->GetDescent();
    });
}

LONG CRenderTextBox::GetMaxExtentBeforeAxis(const CRenderItem* from, const CRenderItem* to, POSITION startNode)
{
    return MaxOverRange(from, to, startNode, [](CRenderParts* p) {
        return p->GetExtentBeforeAxis() + ((p->m_partFlags & PartFlag::kLowered) ? Width(p) : 0);
    });
}

LONG CRenderTextBox::GetMaxExtentAfterAxis(const CRenderItem* from, const CRenderItem* to, POSITION startNode)
{
    return MaxOverRange(from, to, startNode, [](CRenderParts* p) {
        return p->GetExtentAfterAxis() + ((p->m_partFlags & PartFlag::kRaised) ? Width(p) : 0);
    });
}

CRenderTextBox* FindEnclosingTextBox(CRenderWindow* item)
{
    for (CRenderWindow* up = item ? item->m_parent : nullptr; up; up = up->m_parent)
        if (CRenderBlock* block = AsBlock(up); block && block->IsTextBox())
            return static_cast<CRenderTextBox*>(block);
    return nullptr;
}
