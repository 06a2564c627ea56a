/*
 * Keeps rows, selection and scrolling on top of an exchangeable control that stores the row
 * pointers. Selection queries leave through the control's Send and come back in HandleListMessage,
 * which walks the rows with the given visitor. Rows the control drops return through ItemDeleted
 * to DeleteItem, which frees them. Scrolling counts in whole rows, taken from the client height
 * and m_rowHeight. Attaching another control drops the old rows and the listener.
 */
#include "shelfui/ListBoxEx.h"

#include "shelfui/HeadlessListControl.h"
#include "shelfui/ListItem.h"

#include "platform/Exception.h"

// A control cut off from its list frees the row itself, so rows left in it after SetOwner(nullptr)
// do not leak.
void CListBoxControl::ItemDeleted(CListItem* row)
{
    if (m_owner)
        m_owner->DeleteItem(row);
    else
        delete row;
}

LRESULT CListBoxControl::Deliver(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (m_owner)
        m_owner->HandleListMessage(message, wParam, lParam, &result);
    return result;
}

// The visitors of the list's own enumerations.
class CListBoxEx::CEnumSelectedItems : public IEnumSelectedItems {
public:
    enum Kind { FOCUS_ON, FOCUS_OFF, COUNTER, ITEM_COLLECTOR, INDEX_COLLECTOR };

    explicit CEnumSelectedItems(Kind kind) : m_kind(kind) {}
    CEnumSelectedItems(ListItemList* items) : m_kind(ITEM_COLLECTOR), m_items(items) {}
    CEnumSelectedItems(ListIndexList* indexes) : m_kind(INDEX_COLLECTOR), m_indexes(indexes) {}

    BOOL OnItem(int index, CListItem* item, CListBoxEx* list) override
    {
        switch (m_kind) {
        case FOCUS_ON:
            item->SetListFocused();
            list->RedrawItem(index);
            break;
        case FOCUS_OFF:
            item->ClearListFocused();
            list->RedrawItem(index);
            break;
        case COUNTER:
            ++m_count;
            break;
        case ITEM_COLLECTOR:
            m_items->AddTail(item);
            break;
        case INDEX_COLLECTOR:
            m_indexes->AddTail(static_cast<unsigned int>(index));
            break;
        }
        return TRUE;
    }
    int GetCount() const { return m_count; }

private:
    Kind m_kind;
    int m_count = 0;
    ListItemList* m_items = nullptr;
    ListIndexList* m_indexes = nullptr;
};

// Until its window is made, the list stands on a control without a window and without height.
CListBoxEx::CListBoxEx() : m_control(std::make_unique<CHeadlessListControl>(0)) { m_control->SetOwner(this); }

CListBoxEx::~CListBoxEx()
{
    // The rows go while the owner is still set, so they pass through DeleteItem. The owner is then
    // cleared because the control is destroyed only after this body and must not call back into
    // the list.
    if (m_control) {
        m_control->DeleteAllRows();
        m_control->SetOwner(nullptr);
    }
}

void CListBoxEx::AttachControl(std::unique_ptr<CListBoxControl> control, int rowHeight)
{
    if (m_control) {
        m_control->DeleteAllRows();
        m_control->SetOwner(nullptr);
    }
    // The old control is destroyed here, already cut off from the list; m_window may have pointed
    // into it and is cleared too.
    m_control = std::move(control);
    m_window = nullptr;
    m_control->SetOwner(this);
    m_listener = nullptr;
    if (rowHeight >= 1 && m_control->SetRowHeight(rowHeight))
        m_rowHeight = rowHeight;
}

int CListBoxEx::SetItemHeight(int height)
{
    // The window control passes on only the low 16 bits, so without the upper limit 0x10000 would
    // arrive as 0.
    if (height < 1 || height > 0xFFFF || !m_control->SetRowHeight(height))
        return -1;
    m_rowHeight = height;
    m_control->RedrawAll();
    return 0;
}

// ---- Rows ----

int CListBoxEx::AddItem(CListItem* item) { return InsertItem(-1, item); }

int CListBoxEx::InsertItem(int index, CListItem* item) { return m_control->InsertRow(index, item); }

void CListBoxEx::RemoveItem(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // Removing a row above the view moves the rest up by one: with top 10 and row 3 removed, the
    // old row 10 is now row 9, so scrolling to 9 keeps the same rows in view.
    const int top = GetTopIndex();
    m_control->DeleteRow(index);
    ScrollTo(index < top ? top - 1 : top);
}

void CListBoxEx::RemoveItems(int index, int count)
{
    if (index < 0 || index >= GetCount())
        return;
    int top = GetTopIndex();
    // The index stays put because the following rows move up into it. With top 5, index 3 and
    // count 4, top falls to 4, then 3, and stays there. A count past the end stops at the first
    // refused deletion.
    for (int n = 0; n < count; ++n) {
        if (m_control->DeleteRow(index) < 0)
            break;
        if (index < top)
            --top;
    }
    ScrollTo(top);
}

void CListBoxEx::ResetContent() { m_control->DeleteAllRows(); }

int CListBoxEx::GetCount() const { return m_control->GetCount(); }

CListItem* CListBoxEx::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_control->GetRow(index) : nullptr;
}

int CListBoxEx::FindItem(const CListItem* item) const
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (m_control->GetRow(i) == item)
            return i;
    return -1;
}

void CListBoxEx::SetItemMark(int index, int mark)
{
    CListItem* item = GetItem(index);
    if (!item)
        return;
    item->SetMark(mark);
    RedrawItem(index);
}

int CListBoxEx::SetItemSelected(int index, BOOL selected)
{
    if (index == -1) {
        if (selected) {
            const int count = GetCount();
            for (int i = 0; i < count; ++i)
                SetItemSelected(i, TRUE);
            return count;
        }
        ListIndexList indexes;
        GetSelectedIndexes(&indexes);
        for (POSITION pos = indexes.GetHeadPosition(); pos;)
            SetItemSelected(static_cast<int>(indexes.GetNext(pos)), FALSE);
        return 0;
    }
    CListItem* item = GetItem(index);
    if (!item)
        return 0;
    item->SetSelected(selected);
    // The list-focused flag goes only to a selected row of a focused list; FocusChanged updates it
    // when the focus moves.
    if (selected && HasFocus())
        item->SetListFocused();
    else
        item->ClearListFocused();
    return RedrawItem(index);
}

BOOL CListBoxEx::IsItemSelected(int index) const
{
    const CListItem* item = GetItem(index);
    return item && item->IsSelected();
}

BOOL CListBoxEx::IsSelectedAt(POINT clientPoint) const
{
    // Division rounds towards zero, so y = -5 would otherwise hit the top row. With top 10 and
    // height 25, y = 60 gives row 12.
    if (clientPoint.y < 0)
        return FALSE;
    return IsItemSelected(GetTopIndex() + clientPoint.y / m_rowHeight);
}

int CListBoxEx::GetSelectedCount()
{
    CEnumSelectedItems counter(CEnumSelectedItems::COUNTER);
    // The visitor can live on the stack because Send waits for the result. It is cast to the
    // interface first, since HandleListMessage casts the WPARAM back to that type.
    m_control->Send(UM_LIST_ENUM_SELECTED, reinterpret_cast<WPARAM>(static_cast<IEnumSelectedItems*>(&counter)), 0);
    return counter.GetCount();
}

void CListBoxEx::GetSelectedItems(ListItemList* out)
{
    CEnumSelectedItems collector(out);
    m_control->Send(UM_LIST_ENUM_SELECTED, reinterpret_cast<WPARAM>(static_cast<IEnumSelectedItems*>(&collector)), 0);
}

void CListBoxEx::GetSelectedIndexes(ListIndexList* out)
{
    CEnumSelectedItems collector(out);
    m_control->Send(UM_LIST_ENUM_SELECTED, reinterpret_cast<WPARAM>(static_cast<IEnumSelectedItems*>(&collector)), 0);
}

int CListBoxEx::EnumSelected(IEnumSelectedItems* visitor)
{
    // The count is read once, so a visitor must not remove rows: the next row would move into the
    // current index and be passed over.
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        CListItem* item = m_control->GetRow(i);
        if (item && item->IsSelected())
            visitor->OnItem(i, item, this);
    }
    return 1;
}

LRESULT CListBoxEx::SendNotify(WPARAM code, LPARAM data) { return m_control->Send(UM_LIST_NOTIFY, code, data); }

// ---- Scrolling ----

int CListBoxEx::GetTopIndex() const { return m_control->GetTopIndex(); }

// Only whole rows count: 110 pixels at height 25 give 4. The divisor is never 0, as m_rowHeight
// only takes values of at least 1.
int CListBoxEx::GetVisibleCount() const { return m_control->GetClientHeight() / m_rowHeight; }

int CListBoxEx::ScrollTo(int index)
{
    if (index < 0 || index == GetTopIndex())
        return 0;
    const int visible = GetVisibleCount();
    // Keeps the last page full: with 100 rows and 10 visible, index 95 becomes 90.
    if (index + visible > GetCount())
        index = GetCount() - visible;
    return m_control->SetTopIndex(index);
}

int CListBoxEx::PageUp()
{
    const int top = GetTopIndex();
    const int visible = GetVisibleCount();
    return ScrollTo(top < visible ? 0 : top - visible);
}

int CListBoxEx::PageDown()
{
    const int visible = GetVisibleCount();
    const int count = GetCount();
    // With less than two pages the target is the last page: 15 rows and 10 visible give top 5.
    // Otherwise ScrollTo limits the step at the end.
    return ScrollTo(count < 2 * visible ? count - visible : GetTopIndex() + visible);
}

void CListBoxEx::EnsureVisible(int index)
{
    const int top = GetTopIndex();
    const int visible = GetVisibleCount();
    if (index >= top && index < top + visible)
        return;
    // Scrolls no further than needed: with top 10 and 5 visible, row 17 gives top 13 and becomes
    // the last row in view.
    if (index >= top + visible)
        ScrollTo(index - visible + 1);
    else
        ScrollTo(index);
}

int CListBoxEx::RedrawItem(int index)
{
    const int top = GetTopIndex();
    if (!GetItem(index) || index < top || index >= top + GetVisibleCount())
        return 0;
    m_control->RedrawRow(index);
    return 1;
}

void CListBoxEx::SetRedraw(BOOL redraw) { m_control->SetRedraw(redraw); }

void CListBoxEx::RedrawAll() { m_control->RedrawAll(); }

BOOL CListBoxEx::HasFocus() const { return m_control->HasFocus(); }

void CListBoxEx::TakeFocus() { m_control->TakeFocus(); }

void CListBoxEx::FocusChanged(BOOL focused, CWnd* other)
{
    CEnumSelectedItems recolour(focused ? CEnumSelectedItems::FOCUS_ON : CEnumSelectedItems::FOCUS_OFF);
    EnumSelected(&recolour);
    if (!m_listener)
        return;
    if (focused)
        m_listener->OnSetFocus(other);
    else
        m_listener->OnKillFocus(other);
}

// ---- Messages ----

BOOL CListBoxEx::HandleListMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case UM_LIST_NOTIFY:
        if (m_listener)
            m_listener->OnNotify(wParam, lParam);
        *result = 1;
        return TRUE;
    case UM_LIST_ENUM_SELECTED: {
        auto* visitor = reinterpret_cast<IEnumSelectedItems*>(wParam);
        *result = 0;
        if (!visitor)
            return TRUE;
        // A CException from the visitor ends here and leaves the result at 0, so it does not
        // travel through the message call to the sender.
        try {
            *result = EnumSelected(visitor);
        } catch (CException* e) {
            e->Delete();
        }
        return TRUE;
    }
    case UM_LIST_INSERT_ITEMS: {
        auto* items = reinterpret_cast<ListItemList*>(lParam);
        *result = 0;
        if (!items)
            return TRUE;
        int index = static_cast<int>(static_cast<LPARAM>(wParam));
        for (POSITION pos = items->GetHeadPosition(); pos;) {
            const int at = InsertItem(index, items->GetNext(pos));
            // Moving past each inserted row keeps the order of the list: three rows at index 5
            // land at 5, 6 and 7. Index -1 stays as it is, since each append already keeps the
            // order.
            if (index >= 0 && at >= 0)
                index = at + 1;
        }
        *result = 1;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void CListBoxEx::DeleteItem(CListItem* row) { delete row; }
