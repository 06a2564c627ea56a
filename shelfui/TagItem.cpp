/*
 * Holds the ownership rule behind a category row and builds its rename box. SetTag decides from
 * the category's dynamic type whether the row owns it, and both the destructor and the next SetTag
 * act on that one flag, so the flag must match the category held.
 */
#include "shelfui/TagItem.h"

#include "shelfui/TemporaryEditBox.h"

#include "shelf/UserTag.h"

#include "platform/TextConv.h"
#include "platform/WindowStyles.h"
#include "platform/window/ControlMessages.h"

CTagItem::CTagItem(CTag* category) { SetTag(category); }

CTagItem::~CTagItem()
{
    if (!m_isUserCategory)
        delete m_category;
}

BOOL CTagItem::IsSameKind(const CListItem* other) const { return dynamic_cast<const CTagItem*>(other) != nullptr; }

void CTagItem::SetTag(CTag* category)
{
    // Binding the same group again must not free it, since the pointer is kept just below.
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
    // SetTag has just taken the copy for a user category of the shelf; clearing the flag makes the
    // destructor free it.
    TakeOwnership();
}

CTemporaryEditBox* CTagItem::CreateRenameEdit(CWnd* parent, RECT row, CTemporaryEditBoxListener* listener)
{
    const RECT rect{row.left + 6, row.top + 4, row.right - 6, row.bottom - 4};
    auto* box = new CTemporaryEditBox(0x000000, GetBookCount() <= 0 ? 0xE4E4E4 : 0xF7DBCA);
    // Listener and limit before the window: its creation takes the focus.
    box->SetListener(listener);
    box->SetMaxChars(16);
    // Three fifths of the row height: a row 30 high gives 18.
    CreateRowFont(box->GetFont(), ((row.bottom - row.top) / 5) * 3, "ＭＳ ゴシック");
    if (!box->Create(WS_CHILD | WS_VISIBLE | ES_CENTER | ES_AUTOHSCROLL, rect, parent, 0)) {
        delete box;
        return nullptr;
    }
    box->SetWindowText(Utf8ToUtf16(m_category ? static_cast<const char*>(m_category->GetName()) : "").c_str());
    box->SetFont(&box->GetFont(), TRUE);
    box->SetSel(-1, -1);
    box->SendMessage(EM_SCROLLCARET);
    return box;
}
