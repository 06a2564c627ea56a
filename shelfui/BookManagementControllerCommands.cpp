// The book list controller's commands: rearranging and reclassifying, the category commands,
// copies and moves to the remembered target, opening books and bookmarks, the new scrapbook and
// the permissions by the shelves' status.
#include "shelfui/BookListServices.h"
#include "shelfui/BookManagementController.h"
#include "shelfui/BookShelfIcon.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/BookmarkHistoryFile.h"
#include "shelf/NewScrapbookMessage.h"
#include "shelf/ShelfFile.h"
#include "shelf/UserTag.h"

#include "bookfile/KVFBookmark.h"
#include "bookfile/KVFFile.h"

#include "platform/window/MessageBox.h"

#include <vector>

namespace {

// The fixed group names no category may take.
constexpr const char* kReservedNames[] = {"New", "Recently Read", "Others"};

} // namespace

// Without a user object the text is dropped silently, so callers carry the outcome in their own
// return value and never depend on the message having been seen.
void CBookManagementController::ShowMessage(const char* text, UINT icon) const
{
    if (m_user)
        m_user->ShowMessage(text, icon);
}

// The codes passed in this file are 0 for the selected books, 1 for categories with their books, 2
// for the books in categories, 3 and 4 for a copy, 5 and 6 for a move, and 7 for a refresh.
// Without a user object nothing runs.
void CBookManagementController::RunOperation(int code)
{
    if (m_user)
        m_user->RunShelfOperation(this, code);
}

BOOL CBookManagementController::SaveTables()
{
    // The book table goes first; when it fails, the && skips the category table, so one failure
    // gives one message and leaves the second table unwritten.
    const BOOL saved = m_shelf->SaveBookTable() == 0 && m_shelf->SaveCategoryTable() == 0;
    if (!saved)
        ShowMessage(BookListText::kSaveFailed, MB_ICONEXCLAMATION);
    return saved;
}

CUserTag* CBookManagementController::CategoryOfRecord(const tag_MgrContentsTbl* record) const
{
    // A record's categoryId is what GetCategory takes, and id 0 is the Others category.
    return m_shelf->GetCategory(record->categoryId);
}

CUserTag* CBookManagementController::UserTagOfRow(int index) const
{
    const CTagItem* row = GetTagRow(index);
    // IsUserCategory guards the static_cast, because group rows such as New hold another kind of
    // tag. Others passes this test too, so callers that must spare it check for id 0 themselves.
    return row && row->IsUserCategory() ? static_cast<CUserTag*>(row->GetTag()) : nullptr;
}

// The source category is found through the record's categoryId, so that id must still name the old
// category when this is called. Rows are not touched and nothing is saved: callers update the list
// and save once after the whole batch.
void CBookManagementController::MoveRecordTo(tag_MgrContentsTbl* record, CUserTag* target)
{
    if (CUserTag* from = CategoryOfRecord(record))
        from->RemoveBook(record);
    target->AddBook(record);
}

void CBookManagementController::RemoveEmptyOthersRow()
{
    // Others is looked for at the bottom of the list alone. The last row may be one of its books,
    // in which case the book's group row leads back to the category row.
    const int last = m_list->GetCount() - 1;
    const CUserTag* others = m_shelf->GetCategory(0);
    if (!others || others->GetBookCount() != 0 || last < 0)
        return;
    const CTagItem* row = GetTagRow(last);
    if (const CBookItem* book = GetBookRow(last))
        row = book->GetGroupRow();
    if (!row || row->GetTag() != others)
        return;
    // The category row can lie above the last row, so its index is looked up. Collapsing takes out
    // rows below it, which leaves this index valid for the removal.
    const int index = m_list->FindItem(row);
    CollapseCategory(index);
    m_list->RemoveItem(index);
}

// ---- Permissions ----

BOOL CBookManagementController::CanDeleteFromShelf()
{
    // A missing shelf is treated as a failed one, so the caller gets FALSE and the user gets the
    // general error message.
    const int status = m_shelf ? m_shelf->GetShelfStatus() : SHELF_FAILED;
    if (status == SHELF_OK)
        return TRUE;
    if (status == SHELF_READ_ONLY)
        ShowMessage(BookListText::kDeleteReadOnly, MB_ICONEXCLAMATION);
    else
        ShowMessage(BookListText::kDeleteFailed, MB_ICONSTOP);
    return FALSE;
}

BOOL CBookManagementController::CanTransferTo(CBookShelf* shelf)
{
    // This tests the destination, which may be another list's shelf or an icon's; null means the
    // remembered target gave no shelf and counts as a failure.
    const int status = shelf ? shelf->GetShelfStatus() : SHELF_FAILED;
    if (status == SHELF_OK)
        return TRUE;
    if (status == SHELF_READ_ONLY)
        ShowMessage(BookListText::kTransferReadOnly, MB_ICONEXCLAMATION);
    else
        ShowMessage(BookListText::kTransferFailed, MB_ICONSTOP);
    return FALSE;
}

BOOL CBookManagementController::CanEditCategories()
{
    // Another status than read-only lets the edit try; its save reports a failure.
    if (m_shelf && m_shelf->GetShelfStatus() == SHELF_READ_ONLY) {
        ShowMessage(BookListText::kEditReadOnly, MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Without a shelf the edit is refused with no message.
    return m_shelf != nullptr;
}

// ---- Rearranging ----

void CBookManagementController::BeginRearrange()
{
    if (m_markIndex != -1)
        m_list->SetItemMark(m_markIndex, ITEM_MARK_NONE);
    // During a rearrangement the mark index holds the row where the move began. Commit and leaving
    // the mode compare it with the caret to learn whether anything moved, so an older mark is
    // taken off its row first.
    m_markIndex = m_caretIndex;
    // Open books between two category rows would block a category's step, since MoveRearrangedItem
    // passes only a neighbour of the same kind. Collapsing makes the category rows adjacent.
    if (GetTagRow(m_caretIndex) && m_expandedIndex != -1) {
        // The row object is remembered because collapsing shifts indexes: with row 1 expanded over
        // three books, a caret at 5 ends up at 2.
        CListItem* caret = m_list->GetItem(m_caretIndex);
        CRedrawPause pause(*this);
        CollapseCategory(m_expandedIndex);
        m_caretIndex = m_list->FindItem(caret);
        m_markIndex = m_caretIndex;
    }
    m_list->EnsureVisible(m_caretIndex);
}

// One step of the move, in the rows alone; the shelf keeps its order until CommitRearrange. A step
// past either end, or onto a row of another kind, does nothing.
void CBookManagementController::MoveRearrangedItem(BOOL down)
{
    CListItem* caret = m_list->GetItem(m_caretIndex);
    if (!caret)
        return;
    const int neighbour = down ? m_caretIndex + 1 : m_caretIndex - 1;
    CListItem* other = m_list->GetItem(neighbour);
    if (!other || !caret->IsSameKind(other))
        return;
    // A category may pass only another user category, and going down it stops above Others, which
    // keeps its place at the bottom.
    if (GetTagRow(m_caretIndex)) {
        const CUserTag* passed = UserTagOfRow(neighbour);
        if (!passed || (down && passed->GetId() == 0))
            return;
    }
    CRedrawPause pause(*this);
    // The neighbour is made anew on the caret's other side; the caret row stays the same object.
    CListItem* copy = nullptr;
    if (const CTagItem* category = GetTagRow(neighbour))
        copy = new CTagItem(category->GetTag());
    else if (const CBookItem* book = GetBookRow(neighbour))
        copy = new CBookItem(book->GetRecord(), book->GetColumnKind(), book->GetGroupRow());
    if (!copy)
        return;
    // The starting row must survive the removal and insertion, because it is the reference for the
    // whole mode and not just for this step.
    const int mark = m_markIndex;
    m_list->RemoveItem(neighbour);
    // The caret's index is read again after the removal. Going down from 2, row 3 is removed and
    // its copy goes in at 2, so the caret becomes 3; going up from 2, row 1 is removed, the caret
    // slides to 1 and the copy goes in at 2.
    const int caretNow = m_list->FindItem(caret);
    m_list->InsertItem(down ? caretNow : caretNow + 1, copy);
    m_caretIndex = m_list->FindItem(caret);
    m_markIndex = mark;
    SelectOnly(m_caretIndex);
    m_list->EnsureVisible(m_caretIndex);
}

// Carries the order shown by the rows over to the shelf, reading the new place from the row below
// the caret. When the caret is back on its starting row, nothing is written and the mode just
// ends.
void CBookManagementController::CommitRearrange()
{
    if (m_caretIndex != m_markIndex && m_caretIndex != -1) {
        BOOL categoryMoved = FALSE;
        if (CUserTag* moved = UserTagOfRow(m_caretIndex)) {
            const CUserTag* next = UserTagOfRow(m_caretIndex + 1);
            // The category goes in front of the user category below it. With Others or no category
            // below, it has to become the last one instead.
            if (next && next->GetId() != 0) {
                m_shelf->MoveCategory(const_cast<CUserTag*>(next), moved);
            } else {
                CUserTag* last = m_shelf->GetCategory(static_cast<WORD>(m_shelf->GetCategoryCount() - 1));
                if (last && last != moved) {
                    // MoveCategory only places one category in front of another, so reaching the
                    // end takes two calls. For A B C with A moved, the first gives B A C and the
                    // second puts C in front of A, giving B C A.
                    m_shelf->MoveCategory(last, moved);
                    m_shelf->MoveCategory(moved, last);
                }
            }
            categoryMoved = TRUE;
        } else if (const CBookItem* book = GetBookRow(m_caretIndex)) {
            tag_MgrContentsTbl* record = book->GetRecord();
            if (CUserTag* category = CategoryOfRecord(record)) {
                // The record leaves its category before it is put back in front of the book below.
                // If the row below is not a book, this one was the last and is appended.
                category->RemoveBook(record);
                if (const CBookItem* next = GetBookRow(m_caretIndex + 1))
                    category->InsertBookAt(next->GetRecord(), record);
                else
                    category->AddBook(record);
            }
        }
        // The rows agree with the shelf now, so leaving the mode keeps them.
        m_markIndex = -1;
        SaveTables();
        // Other category lists show the order of categories, not of books, so a moved book needs
        // no refresh there.
        if (categoryMoved && m_panel)
            m_panel->RefreshCategoryLists();
    }
    m_markIndex = -1;
    EndListMode();
}

void CBookManagementController::EndRearrange()
{
    // Rows moved by Up and Down without Enter: the shelf keeps its order, so do the rows.
    if (m_markIndex != -1 && m_caretIndex != -1 && m_markIndex != m_caretIndex) {
        // The shelf still has the old order, so after the rebuild the starting index names the
        // moved item again. That index is saved here because the mark is cleared before the
        // rebuild.
        const int original = m_markIndex;
        m_markIndex = -1;
        RebuildKeepingPosition();
        if (m_list->GetItem(original)) {
            m_list->SetItemSelected(original, TRUE);
            m_caretIndex = original;
        }
    }
    m_markIndex = -1;
}

// Moves the selected rows in front of the target row, in the shelf and in the list. A category
// target moves the selected categories and a book target the selected books of the same category;
// the tables are saved once at the end, and only if something changed.
void CBookManagementController::RearrangeItems(int target)
{
    if (!CanEditCategories())
        return;
    CListItem* targetRow = m_list->GetItem(target);
    if (!targetRow)
        return;
    BOOL categoriesMoved = FALSE;
    BOOL changed = FALSE;
    {
        CRedrawPause pause(*this);
        const int top = m_list->GetTopIndex();
        if (UserTagOfRow(target)) {
            // Row pointers are collected instead of indexes because each move shifts the rows.
            // Others is left out, so it cannot be moved even when selected.
            std::vector<CTagItem*> moving;
            for (int i = 0; i < m_list->GetCount(); ++i)
                if (m_list->IsItemSelected(i))
                    if (CUserTag* tag = UserTagOfRow(i); tag && tag->GetId() != 0)
                        moving.push_back(GetTagRow(i));
            CTagItem* anchor = static_cast<CTagItem*>(targetRow);
            for (CTagItem* row : moving) {
                CUserTag* moved = static_cast<CUserTag*>(row->GetTag());
                CUserTag* before = static_cast<CUserTag*>(anchor->GetTag());
                int rowIndex = m_list->FindItem(row);
                // A category cannot go in front of itself, so when the target is among the moving
                // rows, the user category below it becomes the new target. If there is none,
                // Others stands in, which means the end.
                if (row == anchor) {
                    const CUserTag* next = UserTagOfRow(rowIndex + 1);
                    if (next && next->GetId() != 0) {
                        anchor = GetTagRow(rowIndex + 1);
                        before = static_cast<CUserTag*>(anchor->GetTag());
                    } else {
                        before = m_shelf->GetCategory(0);
                        anchor = nullptr;
                    }
                }
                // A place in front of Others is the end of the user categories, reached with the
                // same pair of moves as in CommitRearrange.
                if (before->GetId() == 0) {
                    CUserTag* last = m_shelf->GetCategory(static_cast<WORD>(m_shelf->GetCategoryCount() - 1));
                    if (last == moved)
                        break; // already the last: what moved before is kept and saved
                    m_shelf->MoveCategory(last, moved);
                    m_shelf->MoveCategory(moved, last);
                } else {
                    // The target stays fixed while the rows move one by one, which keeps their
                    // order: for A B C D with A and B dropped on D, the steps give B C A D and
                    // then C A B D.
                    m_shelf->MoveCategory(before, moved);
                }
                changed = categoriesMoved = TRUE;
                // The row moves in front of the target row (the Others row, or the end of the user
                // categories when there is none).
                if (row->IsExpanded())
                    CollapseCategory(m_list->FindItem(row));
                // Whether this row is the caret has to be settled before its removal, since the
                // new row made below is a different object.
                const BOOL wasCaret = m_list->FindItem(row) == m_caretIndex;
                m_list->RemoveItem(m_list->FindItem(row));
                int at = anchor ? m_list->FindItem(anchor) : -1;
                if (at == -1) {
                    // Without a target row the place is found from the list: the Others row if it
                    // is shown, else behind the last row.
                    for (int i = 0; i < m_list->GetCount(); ++i)
                        if (const CUserTag* tag = UserTagOfRow(i); tag && tag->GetId() == 0)
                            at = i;
                    if (at == -1)
                        at = m_list->GetCount();
                }
                auto* made = new CTagItem(moved);
                m_list->InsertItem(at, made);
                m_list->SetItemSelected(at, TRUE);
                if (wasCaret)
                    m_caretIndex = at;
            }
        } else if (const CBookItem* targetBook = GetBookRow(target);
                   targetBook && targetBook->GetGroupRow() && targetBook->GetGroupRow()->IsUserCategory()) {
            CUserTag* category = static_cast<CUserTag*>(targetBook->GetGroupRow()->GetTag());
            CTagItem* group = targetBook->GetGroupRow();
            tag_MgrContentsTbl* targetRecord = targetBook->GetRecord();
            std::vector<tag_MgrContentsTbl*> moving;
            BOOL targetSelected = FALSE;
            for (int i = 0; i < m_list->GetCount(); ++i) {
                // Selected books under other groups are passed over, as this move changes the
                // order inside one category only.
                const CBookItem* book = GetBookRow(i);
                if (!book || !m_list->IsItemSelected(i) || book->GetGroupRow() != group)
                    continue;
                if (book->GetRecord() == targetRecord)
                    targetSelected = TRUE;
                else
                    moving.push_back(book->GetRecord());
            }
            // The target itself, when selected, goes in front of the next unselected book row.
            tag_MgrContentsTbl* before = targetRecord;
            if (targetSelected) {
                before = nullptr;
                // The search stops at the end of the category; before then stays null and the
                // books are appended.
                for (int i = target + 1; const CBookItem* book = GetBookRow(i); ++i) {
                    if (book->GetGroupRow() != group)
                        break;
                    if (!m_list->IsItemSelected(i)) {
                        before = book->GetRecord();
                        break;
                    }
                }
                moving.insert(moving.begin(), targetRecord);
                // The books are gathered again in row order with the target among them, so it
                // keeps its place relative to the rest. For X Y Z with X and Y selected and
                // dropped on Y, the two go in front of Z as X, Y.
                std::vector<tag_MgrContentsTbl*> ordered;
                for (int i = 0; i < m_list->GetCount(); ++i)
                    if (const CBookItem* book = GetBookRow(i);
                        book && m_list->IsItemSelected(i) && book->GetGroupRow() == group)
                        ordered.push_back(book->GetRecord());
                moving = ordered;
            }
            // The book in before is never one of the moving books, so it stays in the category as
            // a fixed point. For A B C D E with B and D dropped on E, the order becomes A C B D E.
            for (tag_MgrContentsTbl* record : moving) {
                category->RemoveBook(record);
                if (before)
                    category->InsertBookAt(before, record);
                else
                    category->AddBook(record);
                changed = TRUE;
            }
            // The category's book rows in its new order, the moved ones selected.
            const int groupIndex = m_list->FindItem(group);
            // The category's rows are counted by their group row, so the removal stops at the next
            // category even when the list goes on.
            int below = 0;
            for (const CBookItem* book; (book = GetBookRow(groupIndex + 1 + below)) && book->GetGroupRow() == group;)
                ++below;
            m_list->RemoveItems(groupIndex + 1, below);
            // The old row objects are gone, so the caret is set anew and ends on the last moved
            // book.
            m_caretIndex = -1;
            for (int i = 0; i < category->GetBookCount(); ++i) {
                tag_MgrContentsTbl* record = category->GetBook(i);
                m_list->InsertItem(groupIndex + 1 + i, new CBookItem(record, VIEW_KIND_CATEGORY, group));
                if (std::find(moving.begin(), moving.end(), record) != moving.end()) {
                    m_list->SetItemSelected(groupIndex + 1 + i, TRUE);
                    m_caretIndex = groupIndex + 1 + i;
                }
            }
        }
        // The caret must rest on a selected row; if the moves left it elsewhere, the first
        // selected row takes over, or -1 when nothing is selected.
        if (m_caretIndex == -1 || !m_list->IsItemSelected(m_caretIndex))
            m_caretIndex = FirstSelectedIndex();
        FindExpandedIndex();
        m_list->ScrollTo(top);
    }
    if (!changed)
        return;
    {
        // The inner scope ends the wait cursor before the panel refreshes its category lists.
        CWaitScope wait(m_input);
        SaveTables();
    }
    if (categoriesMoved && m_panel)
        m_panel->RefreshCategoryLists();
}

// ---- Reclassifying ----

void CBookManagementController::ReclassifyBooks(int target)
{
    CUserTag* targetTag = UserTagOfRow(target);
    if (!targetTag || !CanEditCategories())
        return;
    {
        CRedrawPause pause(*this);
        const int top = m_list->GetTopIndex();
        CTagItem* targetRow = GetTagRow(target);
        if (GetTagRow(FirstSelectedIndex())) {
            // With everything collapsed no book row can go stale while whole categories are
            // emptied. The row object is kept, not its index, to reopen the same category
            // afterwards.
            CTagItem* expanded = GetTagRow(m_expandedIndex);
            if (expanded)
                CollapseCategory(m_expandedIndex);
            for (int i = 0; i < m_list->GetCount(); ++i) {
                const CTagItem* row = GetTagRow(i);
                if (!row || !m_list->IsItemSelected(i) || row == targetRow || !row->GetTag())
                    continue;
                // The records are copied out first because MoveRecordTo removes them from the very
                // list being walked, and an index loop would skip every second one. Books already
                // in the target stay where they are.
                std::vector<tag_MgrContentsTbl*> books;
                for (int b = 0; b < row->GetTag()->GetBookCount(); ++b)
                    if (row->GetTag()->GetBook(b)->categoryId != targetTag->GetId())
                        books.push_back(row->GetTag()->GetBook(b));
                for (tag_MgrContentsTbl* record : books)
                    MoveRecordTo(record, targetTag);
                m_list->RedrawItem(i);
            }
            // A category that lost all its books stays closed.
            if (expanded && expanded->GetBookCount() > 0)
                ExpandCategory(m_list->FindItem(expanded));
        } else {
            CTagItem* expanded = GetTagRow(m_expandedIndex);
            // Rows are removed and inserted in the loop below, so the selection is captured as row
            // objects before the first change.
            std::vector<CBookItem*> selected;
            for (int i = 0; i < m_list->GetCount(); ++i)
                if (CBookItem* book = GetBookRow(i); book && m_list->IsItemSelected(i))
                    selected.push_back(book);
            m_caretIndex = -1;
            for (CBookItem* book : selected) {
                tag_MgrContentsTbl* record = book->GetRecord();
                CTagItem* group = book->GetGroupRow();
                // A book picked from a group such as New may already belong to the target; moving
                // it again would only push it to the end of the category.
                if (group && !group->IsUserCategory() && record->categoryId == targetTag->GetId())
                    continue;
                if (group && group == targetRow)
                    continue; // already there
                MoveRecordTo(record, targetTag);
                // Only a row below its real category has to go. A row below a snapshot group
                // stays, because moving the book between categories does not change that group.
                if (group && group->IsUserCategory()) {
                    m_list->RemoveItem(m_list->FindItem(book));
                    m_list->RedrawItem(m_list->FindItem(group));
                }
                if (targetRow->IsExpanded()) {
                    // AddBook has already run, so the count includes this book and points just
                    // past the existing rows: with the category at row 4 and two books below it,
                    // the count is now 3 and the new row goes in at 7.
                    const int at = m_list->FindItem(targetRow) + targetTag->GetBookCount();
                    m_list->InsertItem(at, new CBookItem(record, VIEW_KIND_CATEGORY, targetRow));
                    m_list->SetItemSelected(at, TRUE);
                    m_caretIndex = at;
                }
            }
            // The last book row is gone already, so there is nothing to collapse and resetting the
            // flag is enough.
            if (expanded && expanded != targetRow && expanded->GetBookCount() == 0 && m_list->FindItem(expanded) != -1)
                expanded->SetExpanded(FALSE);
        }
        RemoveEmptyOthersRow();
        if (m_caretIndex == -1 || !m_list->IsItemSelected(m_caretIndex))
            m_caretIndex = FirstSelectedIndex();
        // Rows were removed and inserted above and below the expanded category, so its index is
        // searched again instead of being adjusted.
        FindExpandedIndex();
        m_list->ScrollTo(top);
    }
    CWaitScope wait(m_input);
    SaveTables();
}

// Called on the controller whose books are to move; categoryList is the other list, showing the
// categories to choose from. The point is in screen coordinates because the two lists have
// different client areas.
void CBookManagementController::AssignCategoryFromList(CBookManagementController* categoryList, POINT screenPoint)
{
    categoryList->ClearDropHighlight();
    const CListBoxEx* list = categoryList->GetList();
    const int row = categoryList->RowAt(categoryList->ToClient(screenPoint));
    // The cast gives null when no row or another kind of row lies under the point, and the drop is
    // then ignored.
    const auto* fixed = dynamic_cast<const CFixedTagItem*>(list->GetItem(row));
    if (!fixed)
        return;
    // The category copied into the other list may be gone from this shelf by now.
    CUserTag* target = nullptr;
    // The other list's row is matched by id, so no tag pointer is carried from one list to the
    // other.
    for (int i = 0; i < m_shelf->GetCategoryCount(); ++i)
        if (CUserTag* tag = m_shelf->GetCategory(static_cast<WORD>(i)); tag && tag->GetId() == fixed->GetId())
            target = tag;
    if (!target || fixed->GetId() >= m_shelf->GetCategoryCount())
        return;
    // In the category view the rows have to follow the books, which ReclassifyBooks does. If the
    // chosen category has no row in this list, nothing moves.
    if (m_viewKind == VIEW_KIND_CATEGORY) {
        for (int i = 0; i < m_list->GetCount(); ++i)
            if (const CTagItem* tag = GetTagRow(i); tag && tag->GetTag() == target) {
                ReclassifyBooks(i);
                return;
            }
        return;
    }
    // The other view kinds change only the shelf here and keep their rows. A selected group row
    // stands for all its books, and the records are gathered before the first one moves.
    std::vector<tag_MgrContentsTbl*> records;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        if (!m_list->IsItemSelected(i))
            continue;
        if (const CBookItem* book = GetBookRow(i))
            records.push_back(book->GetRecord());
        else if (const CTagItem* group = GetTagRow(i); group && group->GetTag())
            for (int b = 0; b < group->GetTag()->GetBookCount(); ++b)
                records.push_back(group->GetTag()->GetBook(b));
    }
    for (tag_MgrContentsTbl* record : records)
        if (record->categoryId != target->GetId())
            MoveRecordTo(record, target);
    CWaitScope wait(m_input);
    SaveTables();
}

void CBookManagementController::CopyHere()
{
    CBookShelf* shelf = GetDropTargetShelf();
    // The target's type picks the operation: code 3 copies to a shelf icon, code 4 to another
    // list. When the copy is refused, the target's highlight is taken off here because no
    // operation will follow.
    const BOOL toIcon = dynamic_cast<CBookShelfIcon*>(m_pointedTarget) != nullptr;
    if (shelf && CanTransferTo(shelf))
        RunOperation(toIcon ? 3 : 4);
    else if (m_pointedTarget)
        m_pointedTarget->ClearDropHighlight();
}

void CBookManagementController::MoveHere()
{
    CBookShelf* shelf = GetDropTargetShelf();
    const BOOL toIcon = dynamic_cast<CBookShelfIcon*>(m_pointedTarget) != nullptr;
    // A move also deletes from this shelf, so this shelf's permission is tested first; if it
    // fails, the target is not tested and only one message appears. Code 5 moves to an icon, code
    // 6 to a list.
    if (shelf && CanDeleteFromShelf() && CanTransferTo(shelf))
        RunOperation(toIcon ? 5 : 6);
    else if (m_pointedTarget)
        m_pointedTarget->ClearDropHighlight();
}

// ---- Category commands ----

void CBookManagementController::RenameCategory()
{
    if (!CanEditCategories())
        return;
    CTagItem* row = GetTagRow(m_caretIndex);
    const CUserTag* tag = UserTagOfRow(m_caretIndex);
    // Others and the group rows have fixed names and cannot be renamed.
    if (!tag || tag->GetId() == 0)
        return;
    {
        CRedrawPause pause(*this);
        // The row has to be scrolled into view before the box is placed, since its position is
        // computed from the top visible row.
        SelectOnly(m_caretIndex);
        m_list->EnsureVisible(m_caretIndex);
    }
    // Set even when the list has no window: the rename then counts as open without a box, until
    // ApplyCategoryName ends it.
    m_renaming = TRUE;
    CWnd* window = m_list->GetWindow();
    if (!window)
        return;
    RECT client;
    window->GetClientRect(&client);
    const int height = m_list->GetItemHeight();
    // Client position of the caret row: with caret 7, top row 5 and a height of 25, the box spans
    // 50 to 75.
    const int top = (m_caretIndex - m_list->GetTopIndex()) * height;
    m_renameBox = row->CreateRenameEdit(window, RECT{0, top, client.right, top + height}, this);
}

BOOL CBookManagementController::ValidateCategoryName(const CString& text)
{
    // The category being renamed is left out of the comparison, so confirming its unchanged name
    // is accepted.
    const CUserTag* renamed = UserTagOfRow(m_caretIndex);
    BOOL taken = FALSE;
    for (const char* name : kReservedNames)
        taken = taken || text == CString(name);
    for (int i = 0; i < m_shelf->GetCategoryCount() && !taken; ++i) {
        const CUserTag* tag = m_shelf->GetCategory(static_cast<WORD>(i));
        taken = tag && tag != renamed && tag->GetName() == text;
    }
    if (taken)
        ShowMessage(BookListText::kNameExists, MB_ICONEXCLAMATION);
    return !taken;
}

void CBookManagementController::ApplyCategoryName(const CString& text)
{
    // The rename state is reset before any of the early returns, so IsRenaming turns false however
    // the edit ends. The box pointer is only forgotten here, not deleted.
    m_renameBox = nullptr;
    m_renaming = FALSE;
    CUserTag* tag = UserTagOfRow(m_caretIndex);
    if (!tag)
        return;
    if (text.IsEmpty()) {
        if (!tag->GetName().IsEmpty())
            return; // the old name stays and nothing changed
        // A category just made and never named goes again.
        CRedrawPause pause(*this);
        const int index = m_caretIndex;
        // The row lets go of its tag before it is removed and before the shelf deletes the
        // category, so no row is left pointing at a deleted one.
        GetTagRow(index)->SetTag(nullptr);
        m_list->RemoveItem(index);
        m_shelf->DeleteCategory(tag);
        // The row below has moved up to the same index and becomes the caret; if the removed row
        // was the last, there is no caret.
        m_caretIndex = m_list->GetItem(index) ? index : -1;
        if (m_caretIndex != -1)
            m_list->SetItemSelected(m_caretIndex, TRUE);
        FindExpandedIndex();
    } else {
        tag->SetName(text);
        m_list->RedrawItem(m_caretIndex);
    }
    if (m_shelf->SaveCategoryTable() != 0)
        ShowMessage(BookListText::kSaveFailed, MB_ICONEXCLAMATION);
    if (m_panel && m_panel->IsMainPanel())
        m_panel->RefreshCategoryLists();
}

void CBookManagementController::CreateCategory()
{
    if (!CanEditCategories())
        return;
    // The count includes Others, hence the extra one: at 101 categories, 100 of them the user's, a
    // new one is refused.
    if (m_shelf->GetCategoryCount() >= kMaxUserCategories + 1) {
        CString text;
        text.Format(BookListText::kCategoryLimitFormat, kMaxUserCategories);
        ShowMessage(text, MB_ICONEXCLAMATION);
        return;
    }
    CUserTag* before = UserTagOfRow(m_caretIndex);
    if (!before)
        return;
    {
        CRedrawPause pause(*this);
        // In front of Others means at the end of the user categories.
        CUserTag* made = m_shelf->InsertUserCategory(before->GetId() == 0 ? nullptr : before);
        if (!made)
            return;
        m_list->SetItemSelected(-1, FALSE);
        // The new row takes the caret's index and pushes the old one down, so the caret index now
        // names the new category. A mark at or below that place moves down by one.
        m_list->InsertItem(m_caretIndex, new CTagItem(made));
        m_list->SetItemSelected(m_caretIndex, TRUE);
        if (m_markIndex >= m_caretIndex)
            ++m_markIndex;
        FindExpandedIndex();
    }
    // Nothing is saved yet. The name box decides: ApplyCategoryName saves the category under its
    // new name, or removes it again if it is left empty.
    RenameCategory();
}

void CBookManagementController::DeleteCategoryKeepBooks()
{
    if (m_shelf->GetShelfStatus() == SHELF_READ_ONLY) {
        ShowMessage(BookListText::kEditReadOnly, MB_ICONEXCLAMATION);
        return;
    }
    if (!m_user || m_user->ConfirmRemove(IDD_REMOVE_TAG_CONFIRM, &m_shelf) != IDYES)
        return;
    {
        CRedrawPause pause(*this);
        CUserTag* others = m_shelf->GetCategory(0);
        // The row of Others is searched anew at each use, because every removed category above it
        // shifts its index.
        auto othersRowIndex = [&] {
            for (int i = 0; i < m_list->GetCount(); ++i)
                if (const CTagItem* row = GetTagRow(i); row && row->GetTag() == others)
                    return i;
            return -1;
        };
        // Recorded before any book moves, as it decides at the end whether a row for Others has to
        // be added.
        const BOOL othersShown = othersRowIndex() != -1;
        // The index advances only past rows that stay. After a removal the next row slides into
        // the same index and is looked at there.
        for (int i = 0; i < m_list->GetCount();) {
            CUserTag* tag = UserTagOfRow(i);
            if (!tag || tag->GetId() == 0 || !m_list->IsItemSelected(i)) {
                ++i;
                continue;
            }
            // The books are copied out first, since each RemoveBook shortens the list being read.
            std::vector<tag_MgrContentsTbl*> books;
            for (int b = 0; b < tag->GetBookCount(); ++b)
                books.push_back(tag->GetBook(b));
            for (tag_MgrContentsTbl* record : books) {
                tag->RemoveBook(record);
                others->AddBook(record);
                const int othersIndex = othersRowIndex();
                // If Others is open, each arriving book gets its row at the end of that category.
                // The count already includes it, so the row of Others plus the count is the place
                // behind the last book.
                if (const CTagItem* row = GetTagRow(othersIndex); row && row->IsExpanded())
                    m_list->InsertItem(othersIndex + others->GetBookCount(),
                                       new CBookItem(record, m_viewKind, const_cast<CTagItem*>(row)));
            }
            // The category's book rows go first, then the row drops its tag, and only then does
            // the shelf delete the category; any other order leaves rows pointing at a deleted
            // tag.
            CollapseCategory(i);
            GetTagRow(i)->SetTag(nullptr);
            m_list->RemoveItem(i);
            m_shelf->DeleteCategory(tag);
        }
        // Others has no row while it is empty. Having received books, it gets one at the bottom,
        // in the category view alone.
        if (!othersShown && others->GetBookCount() > 0 && m_viewKind == VIEW_KIND_CATEGORY)
            m_list->AddItem(new CTagItem(others));
        m_caretIndex = FirstSelectedIndex();
        FindExpandedIndex();
    }
    if (m_shelf->SaveBookTable() != 0 || m_shelf->SaveCategoryTable() != 0)
        ShowMessage(BookListText::kSaveFailed, MB_ICONEXCLAMATION);
    if (m_panel && m_panel->IsMainPanel())
        m_panel->RefreshCategoryLists();
}

void CBookManagementController::ClearCategory()
{
    // The shelf's status is tested before the question is asked, so a read-only shelf gives its
    // message without a needless confirmation. Without a user object nobody can confirm, and
    // nothing is deleted.
    if (CanDeleteFromShelf() && m_user && m_user->ConfirmRemove(IDD_REMOVE_BOOKS_IN_TAG_CONFIRM, &m_shelf) == IDYES)
        RunOperation(2);
}

void CBookManagementController::DeleteCategoryWithBooks()
{
    if (CanDeleteFromShelf() && m_user && m_user->ConfirmRemove(IDD_REMOVE_TAG_WITH_BOOKS_CONFIRM, &m_shelf) == IDYES)
        RunOperation(1);
}

void CBookManagementController::DeleteSelectedBooks()
{
    if (CanDeleteFromShelf() && m_user && m_user->ConfirmRemove(IDD_REMOVE_BOOK_CONFIRM, &m_shelf) == IDYES)
        RunOperation(0);
}

void CBookManagementController::OnDeleteKey()
{
    if (GetBookRow(m_caretIndex)) {
        DeleteSelectedBooks();
        return;
    }
    const CTagItem* row = GetTagRow(m_caretIndex);
    if (!row)
        return;
    const CUserTag* tag = UserTagOfRow(m_caretIndex);
    // Others and the group rows cannot be deleted, and other panels do not edit categories, so in
    // these cases the key offers only to delete the books.
    if (!tag || tag->GetId() == 0 || !m_panel || !m_panel->IsMainPanel()) {
        ClearCategory();
        return;
    }
    if (m_shelf->GetShelfStatus() == SHELF_READ_ONLY) {
        ShowMessage(BookListText::kEditReadOnly, MB_ICONEXCLAMATION);
        return;
    }
    // The choices about books make sense only if there are books. With several rows selected they
    // are offered without looking into each one.
    const BOOL withBooks = tag->GetBookCount() > 0 || m_list->GetSelectedCount() > 1;
    int choice = 0;
    if (!m_user || m_user->ChooseRemoveMethod(&choice, TRUE, withBooks, withBooks) != IDOK)
        return;
    // Choice 0 keeps the books by moving them to Others, 1 deletes the books and keeps the
    // categories, and 2 deletes both.
    if (choice == 0)
        DeleteCategoryKeepBooks();
    else if (choice == 1)
        ClearCategory();
    else if (choice == 2)
        DeleteCategoryWithBooks();
}

void CBookManagementController::RefreshShelf()
{
    // Only a read-only shelf is refused here; with any other status the operation is started.
    if (m_shelf->GetShelfStatus() == SHELF_READ_ONLY) {
        ShowMessage(BookListText::kRefreshReadOnly, MB_ICONEXCLAMATION);
        return;
    }
    RunOperation(7);
}

// ---- Opening ----

void CBookManagementController::OpenSelectedItem()
{
    if (!m_panel || !m_panel->IsMainPanel())
        return;
    // The caret row is opened, not the whole selection; on a category row nothing happens.
    if (CBookItem* book = GetBookRow(m_caretIndex))
        OpenBook(book);
    else if (auto* bookmark = dynamic_cast<CBookmarkItem*>(m_list->GetItem(m_caretIndex)))
        OpenBookmark(bookmark);
}

void CBookManagementController::OpenBook(CBookItem* row)
{
    tag_MgrContentsTbl* record = row->GetRecord();
    if (!IsBookRecord(*record)) {
        ShowMessage(BookListText::kDictionaryNotReadable, MB_ICONEXCLAMATION);
        return;
    }
    CWaitScope wait(m_input);
    // The checksum is computed from the book file at each opening and put in the record before it
    // is handed on. Without a storage the record keeps its old value, and no table is saved here.
    if (CEBookStorage* storage = m_shelf->GetStorage())
        record->checksum = ComputeBookFileChecksum(storage->GetBookPath(record));
    if (m_user)
        m_user->OpenBook(record, m_shelf, nullptr);
}

void CBookManagementController::OpenBookmark(CBookmarkItem* row)
{
    CWaitScope wait(m_input);
    CBookmarkHistoryFile* history = CBookmarkHistoryFile::Instance();
    CBookShelf* shelf = nullptr;
    tag_MgrContentsTbl* record = nullptr;
    // The entry may belong to a book on another shelf, so the history supplies both shelf and
    // record, and m_shelf is not used.
    if (!history || !history->FindHistoryBook(row->GetEntry(), &shelf, &record)) {
        ShowMessage(BookListText::kBookNotFound, MB_ICONEXCLAMATION);
        return;
    }
    CKVFBookmark bookmark;
    row->GetEntry()->GetBookmark(&bookmark);
    // The bookmark is a local copy whose address is valid only during this call, so the receiver
    // must not keep the pointer.
    if (m_user)
        m_user->OpenBook(record, shelf, &bookmark);
}

BOOL CBookManagementController::CreateNewScrapbook()
{
    if (!GetBookRow(m_caretIndex))
        return TRUE;
    CString title;
    const NewScrapbookMessage message = DescribeNewScrapbook(m_shelf->CreateScrapbook(&title));
    ShowMessage(message.text, message.warning ? MB_ICONEXCLAMATION : MB_ICONINFORMATION);
    // TRUE tells OnCommand to rebuild the list and refresh the book count, so that a new scrapbook
    // appears in both.
    return message.made ? TRUE : FALSE;
}

// ---- Commands ----

BOOL CBookManagementController::OnCommand(UINT id)
{
    const BOOL main = m_panel && m_panel->IsMainPanel();
    switch (id) {
    case ID_BOOK_COPY:
        BeginListMode(LIST_MODE_COPY);
        return TRUE;
    case ID_BOOK_MOVE:
        BeginListMode(LIST_MODE_MOVE);
        return TRUE;
    case ID_BOOK_OPEN:
        OpenSelectedItem();
        return TRUE;
    case ID_BOOK_DELETE:
        DeleteSelectedBooks();
        return TRUE;
    case ID_CATEGORY_DELETE_BOOKS:
        ClearCategory();
        return TRUE;
    case ID_SELECT_ALL:
        SelectAllItems();
        return TRUE;
    case ID_REFRESH_LIST:
        RefreshShelf();
        return TRUE;
    case ID_DROP_COPY:
        CopyHere();
        return TRUE;
    case ID_DROP_MOVE:
        MoveHere();
        return TRUE;
    default:
        break;
    }
    // For other panels the remaining commands count as not taken. Past this line m_panel is known
    // not to be null, which the cases below rely on.
    if (!main)
        return FALSE;
    switch (id) {
    case ID_BOOK_RECLASSIFY:
        // The category list opens only once the mode has started; without the mode there would be
        // no books waiting for a category.
        if (BeginListMode(LIST_MODE_RECLASSIFY))
            m_panel->OpenCategoryList();
        return TRUE;
    case ID_CATEGORY_RENAME:
        RenameCategory();
        return TRUE;
    case ID_CATEGORY_NEW:
        CreateCategory();
        return TRUE;
    case ID_CATEGORY_DELETE:
        DeleteCategoryKeepBooks();
        return TRUE;
    case ID_CATEGORY_DELETE_ALL:
        DeleteCategoryWithBooks();
        return TRUE;
    case ID_REARRANGE:
        BeginListMode(LIST_MODE_REARRANGE);
        return TRUE;
    case ID_NEW_SCRAPBOOK:
        if (CreateNewScrapbook()) {
            RebuildKeepingPosition();
            m_panel->RefreshBookCount();
        }
        return TRUE;
    case ID_BOOK_DETAILS:
        return FALSE; // the panel shows the details of GetCaretBookRecord
    default:
        return FALSE;
    }
}
