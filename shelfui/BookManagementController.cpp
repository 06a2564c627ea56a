// The book list controller: binding, selection and the rows of expansion, refresh and removal.
#include "shelfui/BookManagementController.h"

#include "shelfui/BookListServices.h"
#include "shelfui/DragImageDrawing.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/BookmarkHistoryFile.h"
#include "shelf/UserTag.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

// The caret and mark rows held by identity while rows are inserted or removed, and their indexes
// found again afterwards (-1 for a row that went).
class CBookManagementController::CRowAnchors {
public:
    // Declare one before the rows change: the indexes are read here and written back by the
    // destructor, so code inside the scope still sees the old ones. With no caret or mark row the
    // pointer is null and the index becomes -1.
    explicit CRowAnchors(CBookManagementController& owner)
        : m_owner(owner),
          m_caret(owner.m_list->GetItem(owner.m_caretIndex)),
          m_mark(owner.m_list->GetItem(owner.m_markIndex))
    {}
    ~CRowAnchors()
    {
        m_owner.m_caretIndex = m_caret ? m_owner.m_list->FindItem(m_caret) : -1;
        m_owner.m_markIndex = m_mark ? m_owner.m_list->FindItem(m_mark) : -1;
    }
    CRowAnchors(const CRowAnchors&) = delete;
    CRowAnchors& operator=(const CRowAnchors&) = delete;

private:
    CBookManagementController& m_owner;
    CListItem* m_caret;
    CListItem* m_mark;
};

CBookManagementController::CBookManagementController(CBookListPanel* panel, CListBoxEx* list, CBookShelf* shelf,
                                                     CBookListInput* input, CBookListUser* user)
    : m_list(list),
      m_shelf(shelf),
      m_panel(panel),
      m_input(input),
      m_user(user)
{
    // The list calls back into this controller from here on, so the members are set before. Panel
    // and input may be null and are tested before use; the list is used without a test.
    m_list->SetListener(this);
}

CBookManagementController::~CBookManagementController()
{
    delete m_dragImage;
    // Another controller may have become the list's listener meanwhile; its registration must
    // stay.
    if (m_list->GetListener() == this)
        m_list->SetListener(nullptr);
}

void CBookManagementController::SetListShelf(CBookShelf* shelf)
{
    // The drag and the list mode end while m_shelf is still the old shelf, and the rows are
    // cleared before the new one is stored.
    CancelDrag();
    EndListMode();
    if (m_input)
        if (CPointedTarget* target = GetTargetAt(m_input->GetPointerPos()))
            target->ClearDropHighlight();
    m_pointedTarget = nullptr;
    if (m_bookListFlag == 1)
        Clear();
    m_shelf = shelf;
}

tag_MgrContentsTbl* CBookManagementController::GetCaretBookRecord() const
{
    // Null when there is no caret and also when the caret is on a category row.
    const CBookItem* row = GetBookRow(m_caretIndex);
    return row ? row->GetRecord() : nullptr;
}

CTagItem* CBookManagementController::GetTagRow(int index) const
{
    // The cast gives null for a row of another kind as well as for a missing row, so callers test
    // the result instead of checking the index first.
    return dynamic_cast<CTagItem*>(m_list->GetItem(index));
}

CBookItem* CBookManagementController::GetBookRow(int index) const
{
    return dynamic_cast<CBookItem*>(m_list->GetItem(index));
}

void CBookManagementController::Clear()
{
    // The three indexes go together with the rows they point at; one left behind would name an
    // unrelated row after the next fill.
    m_caretIndex = -1;
    m_expandedIndex = -1;
    m_markIndex = -1;
    m_list->ResetContent();
}

int CBookManagementController::GetBookCount() const
{
    if (!m_shelf)
        return 0;
    // In a search view the count is that of the shelf's last search results, not of the whole
    // shelf.
    if (m_viewKind == VIEW_KIND_SEARCH)
        return static_cast<int>(m_shelf->GetLastSearch().results.GetCount());
    return m_shelf->CountVisibleBooks();
}

void CBookManagementController::OnNotify(WPARAM code, LPARAM data)
{
    if (code == LIST_NOTIFY_REBUILD) {
        RebuildKeepingPosition();
        if (m_panel)
            m_panel->RefreshBookCount();
    } else if (code == LIST_NOTIFY_REMOVE_DELETED && data) {
        // The list belongs to the sender and is only read during this call. The same code with
        // null data falls through to OnOperationNotify.
        RemoveDeletedRows(*reinterpret_cast<const DeletedRecordList*>(data));
    } else {
        OnOperationNotify(code, data);
    }
}

void CBookManagementController::ClearDropHighlight()
{
    // The highlight shares m_markIndex with the mark that SelectListItem sets, so clearing it also
    // drops the start of a later Shift range.
    if (m_markIndex != -1)
        m_list->SetItemMark(m_markIndex, ITEM_MARK_NONE);
    m_markIndex = -1;
}

// ---- Rows ----

void CBookManagementController::ExpandCategory(int index)
{
    CTagItem* row = GetTagRow(index);
    CTag* tag = row ? row->GetTag() : nullptr;
    if (!tag || tag->GetBookCount() == 0)
        return;
    // A caret below the category moves down with its row: with category row 4 and three books, the
    // books become rows 5 to 7 and a caret on row 6 ends at 9.
    CRowAnchors anchors(*this);
    const int count = tag->GetBookCount();
    // Each book row gets the category row as its group row; CollapseCategory recognises the rows
    // to remove by it. No other category is collapsed here, that is left to the caller.
    for (int i = 0; i < count; ++i)
        m_list->InsertItem(index + 1 + i, new CBookItem(tag->GetBook(i), m_viewKind, row));
    row->SetExpanded(TRUE);
    m_expandedIndex = index;
}

void CBookManagementController::CollapseCategory(int index)
{
    CTagItem* row = GetTagRow(index);
    if (!row || !row->IsExpanded())
        return;
    CRowAnchors anchors(*this);
    // The book rows listed under this row, which are as many as its tag holds unless the
    // category changed meanwhile.
    int below = 0;
    // Counting stops at the first row that is not a book of this group, so the rows of the next
    // category are never taken, even if the tag's own count has changed.
    for (const CBookItem* book; (book = GetBookRow(index + 1 + below)) && book->GetGroupRow() == row;)
        ++below;
    m_list->RemoveItems(index + 1, below);
    row->SetExpanded(FALSE);
    m_expandedIndex = -1;
}

void CBookManagementController::ExpandCategoryRow(int index)
{
    CTagItem* row = GetTagRow(index);
    if (index == m_expandedIndex || !row || row->IsExpanded() || !row->GetTag() || row->GetBookCount() == 0)
        return;
    CWaitScope wait(m_input);
    CRedrawPause pause(*this);
    if (m_expandedIndex != -1)
        CollapseCategory(m_expandedIndex);
    // Collapsing a category above moves this row up, so its index is looked up again. With row 2
    // expanded over five books, a category at row 10 is at row 5 afterwards.
    index = m_list->FindItem(row);
    ExpandCategory(index);
    m_list->ScrollTo(index);
}

void CBookManagementController::CollapseCategoryRow(int index)
{
    const CTagItem* row = GetTagRow(index);
    if (!row || !row->IsExpanded())
        return;
    CWaitScope wait(m_input);
    CRedrawPause pause(*this);
    // The scroll position is read before the rows go and set again after, so that the list does
    // not jump.
    const int top = m_list->GetTopIndex();
    CollapseCategory(index);
    m_list->ScrollTo(top);
}

void CBookManagementController::RefreshKeepingCaretBook()
{
    const CBookItem* caret = GetBookRow(m_caretIndex);
    // Only a caret on a book with a last-read time leads to a refresh; for a category row, no
    // caret or a zero time the list stays as it is.
    if (!caret || caret->GetRecord()->lastRead == 0)
        return;
    // The record, not the row, is kept for the comparison, since the fill makes the rows anew. The
    // indexes and the top row are likewise read before it.
    const tag_MgrContentsTbl* record = caret->GetRecord();
    const int oldCaret = m_caretIndex;
    const int expanded = m_expandedIndex;
    const int top = m_list->GetTopIndex();
    {
        CRedrawPause pause(*this);
        FillBookList(m_viewKind);
        if (GetTagRow(expanded))
            ExpandCategory(expanded);
        m_list->ScrollTo(top);
        // The book is looked for at its old row and the one below only. If it is at neither, no
        // row is selected here.
        for (int index : {oldCaret, oldCaret + 1}) {
            const CBookItem* row = GetBookRow(index);
            if (row && row->GetRecord() == record) {
                m_list->SetItemSelected(index, TRUE);
                m_caretIndex = index;
                break;
            }
        }
    }
    if (m_panel)
        m_panel->RefreshBookCount();
}

void CBookManagementController::RemoveDeletedRows(const DeletedRecordList& records)
{
    // The records are compared by address, so they must still be allocated while this runs. The
    // set spares a walk through the whole list for each row.
    std::unordered_set<const tag_MgrContentsTbl*> gone;
    for (POSITION pos = records.GetHeadPosition(); pos;)
        gone.insert(records.GetNext(pos));
    CListBoxControl* control = m_list->GetControl();
    CRedrawPause pause(*this);
    const int top = m_list->GetTopIndex();
    CListItem* caret = m_list->GetItem(m_caretIndex);
    CListItem* mark = m_list->GetItem(m_markIndex);
    CTagItem* expanded = GetTagRow(m_expandedIndex);
    // Rows are followed by pointer because indexes shift with each removal. A pointer is set to
    // null before its row is deleted, so the code at the end does not touch a row that is gone.
    auto removeRow = [&](int index) {
        CListItem* row = m_list->GetItem(index);
        if (row == caret)
            caret = nullptr;
        if (row == mark)
            mark = nullptr;
        control->DeleteRow(index);
    };
    // The index advances only past a row that stays. After row 3 is removed the former row 4 is
    // row 3, and stepping on would skip it.
    for (int index = 0; index < m_list->GetCount();) {
        CListItem* item = m_list->GetItem(index);
        if (auto* book = dynamic_cast<CBookItem*>(item)) {
            if (gone.count(book->GetRecord())) {
                removeRow(index);
                continue;
            }
        } else if (auto* category = dynamic_cast<CTagItem*>(item)) {
            CTag* tag = category->GetTag();
            // A category row whose tag is gone is removed itself; one that still has a tag stays,
            // even when empty, and only loses the deleted books.
            if (!tag) {
                if (category == expanded)
                    expanded = nullptr;
                removeRow(index);
                continue;
            }
            // The books to drop are collected first, because removing them inside the loop would
            // change the count and positions it runs over.
            std::vector<tag_MgrContentsTbl*> held;
            for (int i = 0; i < tag->GetBookCount(); ++i)
                if (gone.count(tag->GetBook(i)))
                    held.push_back(tag->GetBook(i));
            for (tag_MgrContentsTbl* record : held)
                tag->RemoveBook(record);
            if (!held.empty())
                m_list->RedrawItem(index);
            // An emptied category is marked collapsed here. Its book rows lie below it, and the
            // loop removes them next by their records.
            if (tag->GetBookCount() == 0 && category == expanded) {
                category->SetExpanded(FALSE);
                expanded = nullptr;
            }
        }
        ++index;
    }
    // In the category view the row of category 0 is dropped when it is last and has no books left;
    // other empty categories keep their rows.
    if (m_viewKind == VIEW_KIND_CATEGORY && m_shelf) {
        const int last = m_list->GetCount() - 1;
        const CTagItem* row = GetTagRow(last);
        const CUserTag* others = m_shelf->GetCategory(0);
        if (row && others && row->GetTag() == others && others->GetBookCount() == 0)
            removeRow(last);
    }
    // The caret stays on its row only if that row survived and is still selected; otherwise the
    // first selected row takes over, or -1 when none is.
    m_caretIndex = caret && caret->IsSelected() ? m_list->FindItem(caret) : FirstSelectedIndex();
    m_markIndex = mark ? m_list->FindItem(mark) : -1;
    FindExpandedIndex();
    m_list->ScrollTo(top);
    if (m_panel)
        m_panel->RefreshBookCount();
}

void CBookManagementController::FindExpandedIndex()
{
    // Searched anew since removals above may have shifted the row. The first expanded row is
    // taken, which suffices because ExpandCategoryRow collapses the old one before opening
    // another.
    m_expandedIndex = -1;
    const int count = m_list->GetCount();
    for (int i = 0; i < count; ++i) {
        const CTagItem* row = GetTagRow(i);
        if (row && row->IsExpanded()) {
            m_expandedIndex = i;
            return;
        }
    }
}

int CBookManagementController::FirstSelectedIndex() const
{
    const int count = m_list->GetCount();
    for (int i = 0; i < count; ++i)
        if (m_list->IsItemSelected(i))
            return i;
    return -1;
}

// ---- Selection ----

BOOL CBookManagementController::IsControlDown() const { return m_input && m_input->IsControlDown(); }

BOOL CBookManagementController::IsShiftDown() const { return m_input && m_input->IsShiftDown(); }

void CBookManagementController::SelectListItem(int index)
{
    CListItem* item = m_list->GetItem(index);
    if (!item)
        return;
    m_list->EnsureVisible(index);
    const BOOL control = IsControlDown();
    const BOOL shift = IsShiftDown();
    const CListItem* caret = m_list->GetItem(m_caretIndex);
    if ((control || shift) && caret) {
        // A Ctrl or Shift click on a row of another kind than the caret's changes nothing, so
        // categories and books are not mixed in one selection.
        if (!caret->IsSameKind(item))
            return;
        // Ctrl is tested first and wins when both keys are down. It toggles the row and moves the
        // mark there, even when the row becomes unselected.
        if (control) {
            if (m_markIndex != -1)
                m_list->SetItemMark(m_markIndex, ITEM_MARK_NONE);
            m_markIndex = index;
            m_list->SetItemMark(index, ITEM_MARK_DASHED);
            const BOOL selected = !item->IsSelected();
            m_list->SetItemSelected(index, selected);
            if (selected)
                m_caretIndex = index;
            else if (index == m_caretIndex)
                m_caretIndex = FirstSelectedIndex();
            return;
        }
        // The range runs from the mark, or from the caret without one, in either direction. The
        // mark stays: with it on row 3, a click on 7 selects 3 to 7, and a next click on 1 selects
        // 1 to 3.
        const int anchor = m_markIndex != -1 ? m_markIndex : m_caretIndex;
        m_caretIndex = index;
        m_list->SetItemSelected(-1, FALSE);
        // Rows of another kind inside the range are passed over: between category rows 3 and 7,
        // the books on rows 4 to 6 stay unselected.
        for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i)
            if (i == index || i == anchor || item->IsSameKind(m_list->GetItem(i)))
                m_list->SetItemSelected(i, TRUE);
        return;
    }
    // A plain click on a row already selected keeps the other selected rows; on an unselected row
    // it replaces the selection.
    if (!item->IsSelected())
        m_list->SetItemSelected(-1, FALSE);
    m_list->SetItemSelected(index, TRUE);
    m_caretIndex = index;
    if (const CBookItem* book = dynamic_cast<const CBookItem*>(item); book && m_panel)
        m_panel->ShowCaretBook(book->GetRecord(), m_shelf);
}

void CBookManagementController::SelectAllItems()
{
    if (m_viewKind == VIEW_KIND_BOOKMARKS)
        return;
    m_list->TakeFocus();
    // These two views select every row. In the remaining ones only category rows are selected and
    // book rows are unselected, which keeps the selection to one kind.
    if (m_viewKind == VIEW_KIND_SIZE || m_viewKind == VIEW_KIND_SEARCH) {
        m_list->SetItemSelected(-1, TRUE);
        return;
    }
    const int count = m_list->GetCount();
    for (int i = 0; i < count; ++i)
        m_list->SetItemSelected(i, GetTagRow(i) != nullptr);
}

void CBookManagementController::ClearSelection()
{
    m_list->SetItemSelected(-1, FALSE);
    m_caretIndex = -1;
    if (m_markIndex != -1)
        m_list->SetItemMark(m_markIndex, ITEM_MARK_NONE);
    m_markIndex = -1;
}

void CBookManagementController::FocusListTop()
{
    ClearSelection();
    m_list->TakeFocus();
    m_list->ScrollTo(0);
}

void CBookManagementController::MoveCaret(BOOL down)
{
    m_list->SetItemSelected(-1, FALSE);
    if (!m_list->GetItem(m_caretIndex))
        return;
    // The caret row is selected again before the step. At either end of the list it stays the only
    // selected row; otherwise SelectListItem replaces it, or extends from it while Shift is down.
    m_list->SetItemSelected(m_caretIndex, TRUE);
    const int next = down ? m_caretIndex + 1 : m_caretIndex - 1;
    if (m_list->GetItem(next))
        SelectListItem(next);
}
