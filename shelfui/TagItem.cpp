#include "shelfui/TagItem.h"

#include "shelf/UserTag.h"

CTagItem::CTagItem(CTag* category) { SetTag(category); }

CTagItem::~CTagItem()
{
    if (!m_isUserCategory)
        delete m_category;
}

BOOL CTagItem::IsSameKind(const CListItem* other) const { return dynamic_cast<const CTagItem*>(other) != nullptr; }

void CTagItem::SetTag(CTag* category)
{
    if (!m_isUserCategory && m_category != category)
        delete m_category;
    m_category = category;
    m_isUserCategory = dynamic_cast<CUserTag*>(category) != nullptr;
}

int CTagItem::GetBookCount() const { return m_category ? m_category->GetBookCount() : 0; }

CFixedTagItem::CFixedTagItem(const CUserTag* source)
    : CTagItem(new CUserTag(source->GetName(), source->GetId(), source->GetOrder())),
      m_countAtCreation(source->GetBookCount()),
      m_id(static_cast<WORD>(source->GetId()))
{
    TakeOwnership();
}
