// The book list controller's answers to the user: the listener slots of its list, the list modes
// (reclassify, rearrange, copy, move), dragging rows and dropping them, and the keys.
#include "shelfui/BookListServices.h"
#include "shelfui/BookManagementController.h"
#include "shelfui/DragImageDrawing.h"
#include "shelfui/ListItem.h"
#include "shelfui/TagItem.h"

#include "shelf/UserTag.h"

#include "platform/window/MessageBox.h"

#include <algorithm>

namespace {

// Virtual-key codes for letters equal the capital ASCII letters, so one constant matches the key
// with or without Shift.
constexpr UINT kKeyC = 'C';
constexpr UINT kKeyX = 'X';

} // namespace

// Maps a client point to a row by whole item heights below the top row: top index 10, height 20
// and y 45 give 10 + 2 = 12. Negative coordinates and rows past the end give -1, but the right and
// lower edges are not checked, so ModeClick and OnDragOver test PtInClient first.
int CBookManagementController::RowAt(POINT point) const
{
    if (point.y < 0 || point.x < 0)
        return -1;
    // The floor of 1 keeps a list that reports height 0 from dividing by zero.
    const int index = m_list->GetTopIndex() + point.y / std::max(1, m_list->GetItemHeight());
    return index < m_list->GetCount() ? index : -1;
}

POINT CBookManagementController::ToScreen(POINT point) const
{
    return m_input ? m_input->ListClientToScreen(m_list, point) : point;
}

POINT CBookManagementController::ToClient(POINT screenPoint) const
{
    return m_input ? m_input->ListScreenToClient(m_list, screenPoint) : screenPoint;
}

// Index -1 addresses all rows, so the old selection goes before the one row is selected. The caret
// moves along, because the keys and HighlightDropRow read m_caretIndex to learn which row they act
// on.
void CBookManagementController::SelectOnly(int index)
{
    m_list->SetItemSelected(-1, FALSE);
    m_list->SetItemSelected(index, TRUE);
    m_caretIndex = index;
}

// ---- Modes ----

BOOL CBookManagementController::BeginListMode(int mode)
{
    // The earlier mode ends first, whatever follows, so a refused start leaves the list in no mode
    // and no row keeps an old move mark.
    EndListMode();
    if (FirstSelectedIndex() == -1)
        return FALSE;
    if ((mode == LIST_MODE_RECLASSIFY || mode == LIST_MODE_REARRANGE) && !CanEditCategories())
        return FALSE;
    if (mode == LIST_MODE_MOVE && !CanDeleteFromShelf())
        return FALSE;
    if (mode == LIST_MODE_REARRANGE)
        BeginRearrange();
    if (mode == LIST_MODE_MOVE) {
        CRedrawPause pause(*this);
        for (int i = 0; i < m_list->GetCount(); ++i)
            if (m_list->IsItemSelected(i))
                m_list->SetItemMark(i, ITEM_MARK_MOVING);
    }
    // Capture brings clicks outside the list here too; ModeClick needs them to find a target
    // beyond this list.
    if (m_input)
        m_input->CaptureMouse(m_list);
    m_listMode = mode;
    return TRUE;
}

void CBookManagementController::EndListMode()
{
    if (m_listMode == LIST_MODE_NONE)
        return;
    const int mode = m_listMode;
    // The mode is reset before the clean-up, so a call made again during EndRearrange or
    // ReleaseMouse returns at once instead of cleaning up twice.
    m_listMode = LIST_MODE_NONE;
    if (mode == LIST_MODE_REARRANGE)
        EndRearrange();
    // Move marks are taken off the rows selected now, not off a stored set, so the selection must
    // stay as it was when BeginListMode set them.
    if (mode == LIST_MODE_MOVE) {
        CRedrawPause pause(*this);
        for (int i = 0; i < m_list->GetCount(); ++i)
            if (m_list->IsItemSelected(i))
                m_list->SetItemMark(i, ITEM_MARK_NONE);
    }
    if (m_input)
        m_input->ReleaseMouse(m_list);
}

// ---- Drags ----

void CBookManagementController::StartDrag(POINT point)
{
    ClearDropHighlight();
    POINT origin{0, 0};
    CDragImageDrawing* image = m_list->CreateDragImage(&origin);
    // A list without a window drags without a picture; a window that gives none drags nothing.
    if (!image && m_list->GetWindow())
        return;
    m_dragImage = image;
    m_dragging = TRUE;
    if (image) {
        // The hot spot is the pointer's place inside the picture: point (50, 70) and origin (10,
        // 60) give (40, 10). DragEnter gets no window, so its position is in screen coordinates,
        // as DragMove's is in DragFeedback.
        image->BeginDrag(0, point.x - origin.x, point.y - origin.y);
        const POINT screen = ToScreen(point);
        image->DragEnter(nullptr, screen.x, screen.y);
    }
    if (m_input)
        m_input->CaptureMouse(m_list);
}

void CBookManagementController::CancelDrag()
{
    if (!m_dragging)
        return;
    // The flag falls first so that a second call, such as one from OnKillFocus, does nothing. The
    // row mark is left alone, because DropOnTarget still reads it after this call.
    m_dragging = FALSE;
    if (m_dragImage) {
        m_dragImage->DragLeave();
        delete m_dragImage;
        m_dragImage = nullptr;
    }
    if (m_input)
        m_input->ReleaseMouse(m_list);
}

void CBookManagementController::CancelDragOutside()
{
    CancelDrag();
    if (!m_input)
        return;
    if (CPointedTarget* target = GetTargetAt(m_input->GetPointerPos()))
        target->ClearDropHighlight();
}

void CBookManagementController::CancelRename()
{
    // Escape is posted, not sent, so the box handles it from the message queue and may still be
    // open when this function returns.
    if (m_renameBox && m_renameBox->GetSafeHwnd())
        m_renameBox->PostMessage(WM_CHAR, VK_ESCAPE, 0);
}

// Marks the row a drop would hit and keeps it in m_markIndex, which DropOnTarget reads later.
// Outside a drag of this list, the user category under the pointer is marked, or for a book the
// category row it belongs to. In a drag of its own, the caret row's kind decides: a category can
// only be inserted at a user category, while a book can be dropped on a user category or inserted
// at a book in one.
void CBookManagementController::HighlightDropRow(POINT point)
{
    const int index = RowAt(point);
    if (!m_dragging) {
        if (index == -1) {
            ClearDropHighlight();
        } else if (const CTagItem* category = GetTagRow(index)) {
            if (index != m_markIndex) {
                ClearDropHighlight();
                // A category list's rows hold copies of user categories: they take the mark too.
                if (dynamic_cast<const CUserTag*>(category->GetTag())) {
                    m_markIndex = index;
                    m_list->SetItemMark(index, ITEM_MARK_DROP);
                }
            }
        } else if (const CBookItem* book = GetBookRow(index); book && book->GetGroupRow()) {
            const int groupIndex = m_list->FindItem(book->GetGroupRow());
            if (groupIndex != m_markIndex) {
                ClearDropHighlight();
                if (book->GetGroupRow()->IsUserCategory() && groupIndex != -1) {
                    m_markIndex = groupIndex;
                    m_list->SetItemMark(groupIndex, ITEM_MARK_DROP);
                }
            }
        }
    } else if (m_panel && m_panel->IsMainPanel() && m_viewKind == VIEW_KIND_CATEGORY && index != -1 &&
               index != m_markIndex) {
        ClearDropHighlight();
        // The selected rows are the ones being dragged, so they take no mark as a target.
        if (!m_list->IsItemSelected(index)) {
            const CTagItem* targetCategory = GetTagRow(index);
            const CBookItem* targetBook = GetBookRow(index);
            int mark = ITEM_MARK_NONE;
            if (GetTagRow(m_caretIndex)) {
                if (targetCategory && targetCategory->IsUserCategory())
                    mark = ITEM_MARK_INSERT;
            } else if (GetBookRow(m_caretIndex)) {
                if (targetCategory && targetCategory->IsUserCategory())
                    mark = ITEM_MARK_DROP;
                else if (targetBook && targetBook->GetGroupRow() && targetBook->GetGroupRow()->IsUserCategory())
                    mark = ITEM_MARK_INSERT;
            }
            if (mark != ITEM_MARK_NONE) {
                m_markIndex = index;
                m_list->SetItemMark(index, mark);
            }
        }
    }
    if (index == -1)
        return;
    // Touching the first or last visible row scrolls by one: with top 5 and 10 visible rows, row 5
    // scrolls to 4 and row 14 to 6. Each further call there scrolls again.
    const int top = m_list->GetTopIndex();
    if (index == top && top > 0)
        m_list->ScrollTo(top - 1);
    else if (index == top + m_list->GetVisibleCount() - 1)
        m_list->ScrollTo(top + 1);
}

// Ends the drag, then acts by where the button came up. Another controller's category list assigns
// its category, any other foreign target gets a copy, and in this list the mark left by
// HighlightDropRow chooses between reclassifying and rearranging. Without a target or a marked row
// nothing is changed.
void CBookManagementController::DropOnTarget(POINT point)
{
    CancelDrag();
    const POINT screen = ToScreen(point);
    CPointedTarget* target = GetTargetAt(screen);
    SetPointedTarget(target, screen);
    if (!target)
        return;
    if (target != this) {
        auto* other = dynamic_cast<CBookManagementController*>(target);
        if (other && other->GetBookListFlag() == 0)
            AssignCategoryFromList(other, screen);
        else
            CopyHere();
        return;
    }
    if (m_markIndex == -1)
        return;
    // Mark and row are read before the highlight is cleared, since the mark tells which action was
    // offered.
    const int mark = m_list->GetItem(m_markIndex)->GetMark();
    const int row = m_markIndex;
    ClearDropHighlight();
    if (mark == ITEM_MARK_DROP)
        ReclassifyBooks(row);
    else if (mark == ITEM_MARK_INSERT)
        RearrangeItems(row);
}

// A right-button drop copies or moves nothing by itself; it asks through a menu. A drop on this
// list or on no target does nothing, and a category list as target only loses its highlight.
void CBookManagementController::DropWithRightButton(POINT point)
{
    CancelDrag();
    const POINT screen = ToScreen(point);
    CPointedTarget* target = GetTargetAt(screen);
    SetPointedTarget(target, screen);
    if (!target || target == this)
        return;
    auto* other = dynamic_cast<CBookManagementController*>(target);
    if (!other || other->GetBookListFlag() == 1) {
        CBookShelf* shelf = GetDropTargetShelf();
        // The target shelf needs status 0 for the menu to appear at all; a move also needs status
        // 0 on this list's own shelf, since the books leave it.
        if (shelf && shelf->GetShelfStatus() == 0) {
            const BOOL moveEnabled = m_shelf && m_shelf->GetShelfStatus() == 0;
            if (m_panel)
                m_panel->ShowDropMenu(screen.x, screen.y, !moveEnabled);
        } else {
            ShowMessage(BookListText::kTransferReadOnly, MB_ICONEXCLAMATION);
        }
    }
    target->ClearDropHighlight();
}

// Follows the pointer during a drag of this list. With the left button this list marks its own
// rows as well, because DropOnTarget acts on them. With the right button a category list is left
// out, as DropWithRightButton offers nothing there.
void CBookManagementController::DragFeedback(UINT flags, POINT point)
{
    const POINT screen = ToScreen(point);
    if (m_dragImage)
        m_dragImage->DragMove(screen.x, screen.y);
    if (m_input)
        m_input->SetDragCursor(screen);
    if (flags & MK_LBUTTON) {
        OnDragOver(screen);
        if (m_panel)
            m_panel->RouteDragOver(screen.x, screen.y);
    } else if (flags & MK_RBUTTON) {
        auto* other = dynamic_cast<CBookManagementController*>(GetTargetAt(screen));
        if (!(other && other->GetBookListFlag() == 0) && m_panel)
            m_panel->RouteDragOver(screen.x, screen.y);
    }
}

// Shows the possible target while a mode runs. Reclassify marks rows in this list and lets the
// panel mark the others, but leaves shelf icons out; copy and move leave category lists out, since
// ModeClick opens no transfer menu over them. Rearrange shows nothing here.
void CBookManagementController::ModeFeedback(POINT point)
{
    const POINT screen = ToScreen(point);
    if (m_listMode == LIST_MODE_RECLASSIFY) {
        OnDragOver(screen);
        if (m_panel && !m_panel->IsShelfIconAt(screen.x, screen.y))
            m_panel->RouteDragOver(screen.x, screen.y);
    } else if (m_listMode == LIST_MODE_COPY || m_listMode == LIST_MODE_MOVE) {
        auto* other = dynamic_cast<CBookManagementController*>(GetTargetAt(screen));
        if (!(other && other->GetBookListFlag() == 0) && m_panel)
            m_panel->RouteDragOver(screen.x, screen.y);
    }
}

void CBookManagementController::ModeClick(POINT point)
{
    const int index = m_list->PtInClient(point) ? RowAt(point) : -1;
    const POINT screen = ToScreen(point);
    switch (m_listMode) {
    // Reclassify and rearrange stay on after the click; OnLButtonUp ends both when the button
    // comes up.
    case LIST_MODE_RECLASSIFY:
        if (index != -1) {
            if (m_viewKind == VIEW_KIND_CATEGORY) {
                ClearDropHighlight();
                ReclassifyBooks(index);
            }
        } else if (auto* other = dynamic_cast<CBookManagementController*>(GetTargetAt(screen));
                   other && other != this && other->GetBookListFlag() == 0) {
            AssignCategoryFromList(other, screen);
        }
        return;
    case LIST_MODE_REARRANGE:
        if (index != -1) {
            m_markIndex = -1;
            RearrangeItems(index);
        }
        return;
    case LIST_MODE_COPY:
    case LIST_MODE_MOVE: {
        if (index != -1) {
            // A click back in this list gives the transfer up and becomes an ordinary selection.
            // The mode has to end before the selection changes, or the move marks would stay on
            // the old rows.
            EndListMode();
            CRedrawPause pause(*this);
            SelectListItem(index);
            return;
        }
        CPointedTarget* target = GetTargetAt(screen);
        SetPointedTarget(target, screen);
        const BOOL move = m_listMode == LIST_MODE_MOVE;
        if (target && target != this) {
            auto* other = dynamic_cast<CBookManagementController*>(target);
            if ((!other || other->GetBookListFlag() == 1) && m_panel)
                m_panel->ShowTransferMenu(screen.x, screen.y, move);
            target->ClearDropHighlight();
        }
        // Any click outside the list ends copy or move, even one that hits no target.
        EndListMode();
        return;
    }
    default:
        return;
    }
}

// ---- Listener slots ----

void CBookManagementController::OnLButtonDown(UINT, POINT point)
{
    if (m_bookListFlag == 0)
        return;
    m_pressPoint = point;
    if (m_dragging)
        CancelDrag();
    if (m_listMode != LIST_MODE_NONE) {
        ModeClick(point);
    } else {
        // The modifiers are kept from the press, so letting go of Ctrl or Shift before the button
        // does not make OnLButtonUp reduce the selection.
        m_modifierFlag = IsControlDown() || IsShiftDown();
        const int index = RowAt(point);
        if (index != -1) {
            CRedrawPause pause(*this);
            SelectListItem(index);
        }
    }
    m_list->TakeFocus();
}

void CBookManagementController::OnLButtonUp(UINT, POINT point)
{
    if (m_bookListFlag == 0)
        return;
    if (m_listMode == LIST_MODE_RECLASSIFY || m_listMode == LIST_MODE_REARRANGE) {
        EndListMode();
        return;
    }
    if (m_dragging) {
        DropOnTarget(point);
        return;
    }
    // A plain click comes down to one row on release, not on the press, because the press may
    // start a drag of several selected rows; such a drag has already left through DropOnTarget
    // above.
    if (m_listMode == LIST_MODE_NONE && !m_modifierFlag) {
        const int index = RowAt(point);
        if (index != -1 && m_list->IsItemSelected(index)) {
            CRedrawPause pause(*this);
            SelectOnly(index);
        }
    }
}

void CBookManagementController::OnRButtonDown(UINT, POINT point)
{
    if (m_bookListFlag == 0)
        return;
    m_pressPoint = point;
    if (m_dragging || m_listMode != LIST_MODE_NONE) {
        CancelDrag();
        EndListMode();
        if (CPointedTarget* target = GetTargetAt(ToScreen(point)))
            target->ClearDropHighlight();
    }
    m_list->TakeFocus();
    const int index = RowAt(point);
    if (index != -1) {
        CRedrawPause pause(*this);
        // A row already selected keeps the whole selection, so the menu from OnRButtonUp can cover
        // several rows; any other row replaces it.
        if (!m_list->IsItemSelected(index))
            m_list->SetItemSelected(-1, FALSE);
        m_list->SetItemSelected(index, TRUE);
        m_caretIndex = index;
    }
}

void CBookManagementController::OnRButtonUp(UINT, POINT point)
{
    if (m_bookListFlag == 0)
        return;
    if (m_dragging) {
        DropWithRightButton(point);
        return;
    }
    const int index = RowAt(point);
    if (index != -1 && m_list->IsItemSelected(index) && m_panel) {
        const POINT screen = ToScreen(point);
        m_panel->ShowItemMenu(screen.x, screen.y, index, m_list->GetSelectedCount());
    }
}

void CBookManagementController::OnMouseMove(UINT flags, POINT point)
{
    if (m_bookListFlag == 0)
        return;
    if (m_dragging) {
        DragFeedback(flags, point);
        return;
    }
    const BOOL button = (flags & (MK_LBUTTON | MK_RBUTTON)) != 0;
    // Bookmark lists leave here even with a button down, so they never reach StartDrag.
    if (!button || m_viewKind == VIEW_KIND_BOOKMARKS) {
        ModeFeedback(point);
        return;
    }
    if (m_listMode != LIST_MODE_NONE) {
        ModeFeedback(point);
        return;
    }
    const int index = RowAt(point);
    if (index == -1 || !m_list->IsItemSelected(index))
        return;
    const int dx = point.x - m_pressPoint.x;
    const int dy = point.y - m_pressPoint.y;
    // Squares are compared, which saves the root: a move of 3 across and 4 down counts as 25.
    // Shorter moves stay clicks. The distance runs from m_pressPoint, so both button-down slots
    // must set it.
    if (dx * dx + dy * dy < kDragStartDistance2)
        return;
    m_list->TakeFocus();
    StartDrag(point);
}

BOOL CBookManagementController::OnMouseWheel(UINT, short, POINT)
{
    // TRUE swallows the wheel: the rows stay still during a drag and in a list without the focus.
    if (m_dragging || !m_list->HasFocus())
        return TRUE;
    if (m_list->GetWindow())
        return static_cast<BOOL>(m_list->CallDefault());
    return FALSE;
}

void CBookManagementController::OnLButtonDblClk(UINT, POINT point)
{
    if (m_bookListFlag == 0)
        return;
    const int index = RowAt(point);
    if (index == -1 || !m_list->IsItemSelected(index))
        return;
    {
        CRedrawPause pause(*this);
        SelectOnly(index);
    }
    if (const CTagItem* category = GetTagRow(index)) {
        if (category->IsExpanded())
            CollapseCategoryRow(index);
        else
            ExpandCategoryRow(index);
        // Expanding or collapsing can shift rows, so the caret is found again by its item rather
        // than kept as a number.
        m_caretIndex = m_list->FindItem(category);
        return;
    }
    if (!m_panel || !m_panel->IsMainPanel())
        return;
    if (CBookItem* book = GetBookRow(index))
        OpenBook(book);
    else if (auto* bookmark = dynamic_cast<CBookmarkItem*>(m_list->GetItem(index)))
        OpenBookmark(bookmark);
}

void CBookManagementController::OnKeyDown(UINT key, UINT, UINT)
{
    if (m_bookListFlag == 0) {
        OnKeyCategoryList(key);
        return;
    }
    if (key == VK_ESCAPE) {
        if (m_dragging) {
            CancelDrag();
        } else {
            // This test must come before EndListMode resets the mode. Escape in a mode leaves only
            // the mode and keeps the selection; a second Escape clears it.
            if (m_listMode == LIST_MODE_NONE) {
                CRedrawPause pause(*this);
                ClearSelection();
            }
            EndListMode();
        }
        if (m_input)
            if (CPointedTarget* target = GetTargetAt(m_input->GetPointerPos()))
                target->ClearDropHighlight();
        return;
    }
    switch (m_listMode) {
    case LIST_MODE_NONE:
        OnKeyNormal(key);
        break;
    case LIST_MODE_RECLASSIFY:
        OnKeyReclassify(key);
        break;
    case LIST_MODE_REARRANGE:
        OnKeyRearrange(key);
        break;
    // Copy and move take no key but Escape, handled above; their target is picked with the mouse.
    default:
        break;
    }
}

// m_markIndex doubles as the keyboard's anchor, set by OnKeyNormal when Shift or Ctrl goes down.
// Shift draws no mark, so its release only forgets the index, and not while Ctrl is still held and
// needs it. Ctrl may have left a dashed mark, which is removed. During a drag or a mode the index
// serves the drop highlight and is left alone.
void CBookManagementController::OnKeyUp(UINT key, UINT, UINT)
{
    if (m_dragging || m_listMode != LIST_MODE_NONE)
        return;
    if (key == VK_SHIFT && !IsControlDown()) {
        m_markIndex = -1;
    } else if (key == VK_CONTROL) {
        if (m_markIndex != -1)
            m_list->SetItemMark(m_markIndex, ITEM_MARK_NONE);
        m_markIndex = -1;
    }
}

void CBookManagementController::OnSetFocus(CWnd*)
{
    // The keys work from the caret, so a list that gains the focus with nothing selected takes row
    // 0.
    if (FirstSelectedIndex() == -1 && m_list->GetCount() > 0) {
        m_list->SetItemSelected(0, TRUE);
        m_caretIndex = 0;
    }
    if (!m_input || !m_list->GetWindow())
        return;
    const POINT pointer = m_input->GetPointerPos();
    if (!m_list->PtInClient(ToClient(pointer)))
        m_input->SetPointerPos(m_input->GetListCentre(m_list));
}

void CBookManagementController::OnKillFocus(CWnd*)
{
    CancelDrag();
    EndListMode();
    if (m_input)
        if (CPointedTarget* target = GetTargetAt(m_input->GetPointerPos()))
            target->ClearDropHighlight();
}

// Opens the menu in the middle of the caret row, ignoring the message's own point: client width
// 240, top 5, caret 7 and height 20 give (120, 50). Without a window the width counts as 0.
void CBookManagementController::OnContextMenu(CWnd*, POINT)
{
    if (m_caretIndex == -1 || m_listMode != LIST_MODE_NONE || m_dragging || !m_panel)
        return;
    const int height = m_list->GetItemHeight();
    RECT client{0, 0, 0, 0};
    if (m_list->GetWindow())
        m_list->GetWindow()->GetClientRect(&client);
    const POINT centre{(client.right - client.left) / 2, (m_caretIndex - m_list->GetTopIndex()) * height + height / 2};
    const POINT screen = ToScreen(centre);
    m_panel->ShowItemMenu(screen.x, screen.y, m_caretIndex, m_list->GetSelectedCount());
}

void CBookManagementController::OnDragOver(POINT screenPoint)
{
    const POINT point = ToClient(screenPoint);
    if (m_list->PtInClient(point))
        HighlightDropRow(point);
    else
        ClearDropHighlight();
}

CPointedTarget* CBookManagementController::GetTargetAt(POINT screenPoint)
{
    CWnd* window = m_list->GetWindow();
    // Over this list the answer is this list or nothing: the panel asks its list's controller.
    if (m_list->PtInClient(ToClient(screenPoint)))
        return !window || window->IsWindowVisible() ? this : nullptr;
    return m_panel ? m_panel->GetTargetAt(screenPoint.x, screenPoint.y) : nullptr;
}

// Arrow keys in reclassify mode move the real pointer, so the mouse path does the marking. The
// pointer goes to the middle of the next row: with height 16, top 3 and the pointer on row 4, Down
// gives row 5 and y 2 * 16 + 8 = 40. From outside the rows it starts at the top row.
void CBookManagementController::MovePointerToItem(BOOL down)
{
    if (m_listMode != LIST_MODE_RECLASSIFY || !m_input)
        return;
    const POINT client = ToClient(m_input->GetPointerPos());
    int index = RowAt(client);
    const int top = m_list->GetTopIndex();
    index = index == -1 ? top : index + (down ? 1 : -1);
    // The inner max keeps the upper bound from falling below top in an empty list, which
    // std::clamp does not permit.
    index = std::clamp(index, top, std::max(top, m_list->GetCount() - 1));
    const int height = m_list->GetItemHeight();
    const int x = client.x < 0 ? 0 : client.x;
    m_input->SetPointerPos(ToScreen(POINT{x, (index - top) * height + height / 2}));
    // The pending move must run now so that HighlightDropRow can mark a row and perhaps scroll.
    // The pointer then snaps to the marked row, which for a book is its category's, and the top
    // index is read again because of the scroll.
    m_input->DispatchPendingMouse();
    if (m_markIndex != -1)
        m_input->SetPointerPos(ToScreen(POINT{x, (m_markIndex - m_list->GetTopIndex()) * height + height / 2}));
}

// ---- Keys ----

int CBookManagementController::NearestOfCaretKind(int index, BOOL down) const
{
    const CListItem* caret = m_list->GetItem(m_caretIndex);
    const int count = m_list->GetCount();
    if (!caret)
        return index;
    // Here down walks towards row 0. OnPageKey passes the opposite of its own flag, so Page Up
    // searches upward from the last visible row and Page Down searches downward from the top one.
    for (int i = index; i >= 0 && i < count; i += down ? -1 : 1)
        if (caret->IsSameKind(m_list->GetItem(i)))
            return i;
    return down ? count - 1 : 0;
}

void CBookManagementController::OnPageKey(BOOL down)
{
    CRedrawPause pause(*this);
    if (down)
        m_list->PageDown();
    else
        m_list->PageUp();
    if (m_dragging || m_markIndex == -1 || m_caretIndex == -1)
        return;
    const int top = m_list->GetTopIndex();
    const int last = std::min(m_list->GetCount() - 1, top + m_list->GetVisibleCount() - 1);
    // Page Up lands on the new page's last row, Page Down on its top row.
    const int landing = down ? top : last;
    if (IsShiftDown()) {
        const CListItem* caret = m_list->GetItem(m_caretIndex);
        int target = landing;
        if (!caret->IsSameKind(m_list->GetItem(target)))
            target = NearestOfCaretKind(landing, !down);
        // SelectListItem reads Shift from the keyboard, which still holds it.
        SelectListItem(target);
    } else if (IsControlDown()) {
        int target = landing;
        // A mark already on the page shown after paging goes to the very end of the list instead:
        // with 100 rows, 10 visible, top 90 and mark 90, Page Down moves it to 99.
        if (m_markIndex >= top && m_markIndex <= last)
            target = down ? m_list->GetCount() - 1 : 0;
        m_list->SetItemMark(m_markIndex, ITEM_MARK_NONE);
        m_markIndex = target;
        m_list->SetItemMark(target, ITEM_MARK_DASHED);
        m_list->EnsureVisible(target);
    }
}

void CBookManagementController::OnVerticalKey(BOOL down)
{
    CRedrawPause pause(*this);
    const int count = m_list->GetCount();
    const int step = down ? 1 : -1;
    // Ctrl moves only the dashed mark and leaves selection and caret alone; Ctrl with Space
    // selects there. The clamp holds the mark at the first and last rows.
    if (IsControlDown() && m_markIndex != -1 && !m_dragging) {
        const int target = std::clamp(m_markIndex + step, 0, count - 1);
        m_list->SetItemMark(m_markIndex, ITEM_MARK_NONE);
        m_markIndex = target;
        m_list->SetItemMark(target, ITEM_MARK_DASHED);
        m_list->EnsureVisible(target);
        return;
    }
    if (m_dragging || (!down && m_caretIndex == 0)) {
        m_list->ScrollTo(std::max(0, m_list->GetTopIndex() + step));
        return;
    }
    if (m_caretIndex == -1)
        return;
    if (IsShiftDown() && m_markIndex != -1) {
        int next = m_caretIndex + step;
        // From a category row Shift steps over the books to the next category: with categories at
        // rows 0 and 4, Down goes from 0 to 4. If none is left, next runs past the end and nothing
        // is selected.
        if (GetTagRow(m_caretIndex))
            while (next >= 0 && next < count && !GetTagRow(next))
                next += step;
        if (next >= 0 && next < count)
            SelectListItem(next);
        return;
    }
    if (down && m_caretIndex == count - 1)
        return;
    MoveCaret(down);
}

void CBookManagementController::OnKeyNormal(UINT key)
{
    // While Shift or Ctrl holds an anchor in m_markIndex, free is false, and Enter on a caret row,
    // Left, Right and Delete do nothing.
    const BOOL free = !m_dragging && m_markIndex == -1;
    switch (key) {
    case VK_RETURN:
        if (m_caretIndex == -1) {
            CRedrawPause pause(*this);
            SelectListItem(0);
        } else if (free) {
            if (const CTagItem* category = GetTagRow(m_caretIndex)) {
                {
                    CRedrawPause pause(*this);
                    SelectOnly(m_caretIndex);
                }
                const int index = m_caretIndex;
                if (category->IsExpanded())
                    CollapseCategoryRow(index);
                else
                    ExpandCategoryRow(index);
                m_caretIndex = m_list->FindItem(category);
            } else if (m_list->GetSelectedCount() == 1) {
                OpenSelectedItem();
            }
        }
        return;
    case VK_SHIFT:
    case VK_CONTROL:
        // A held key repeats its key-down; once an anchor is set free is false, so the repeats do
        // not move it.
        if (free)
            m_markIndex = m_caretIndex;
        return;
    case VK_SPACE:
        if (!m_dragging && IsControlDown() && m_markIndex != -1) {
            CRedrawPause pause(*this);
            SelectListItem(m_markIndex);
        }
        return;
    case VK_PRIOR:
    case VK_NEXT:
        OnPageKey(key == VK_NEXT);
        return;
    case VK_LEFT:
        if (free && m_caretIndex != -1) {
            if (const CBookItem* book = GetBookRow(m_caretIndex); book && book->GetGroupRow()) {
                CRedrawPause pause(*this);
                const int group = m_list->FindItem(book->GetGroupRow());
                if (group != -1) {
                    ClearSelection();
                    SelectOnly(group);
                }
            } else if (const CTagItem* category = GetTagRow(m_caretIndex)) {
                {
                    CRedrawPause pause(*this);
                    SelectOnly(m_caretIndex);
                }
                CollapseCategoryRow(m_caretIndex);
                m_caretIndex = m_list->FindItem(category);
            }
        }
        return;
    case VK_RIGHT:
        if (free && m_caretIndex != -1) {
            if (const CTagItem* category = GetTagRow(m_caretIndex)) {
                {
                    CRedrawPause pause(*this);
                    SelectOnly(m_caretIndex);
                }
                ExpandCategoryRow(m_caretIndex);
                m_caretIndex = m_list->FindItem(category);
            } else if (m_list->GetSelectedCount() == 1) {
                OpenSelectedItem();
            }
        }
        return;
    case VK_UP:
    case VK_DOWN:
        OnVerticalKey(key == VK_DOWN);
        return;
    case VK_DELETE:
        if (free && m_caretIndex != -1)
            OnDeleteKey();
        return;
    // Ctrl going down has set the anchor from the caret, which makes free false, so C and X test
    // the drag and the Ctrl key directly.
    case kKeyC:
        if (!m_dragging && IsControlDown())
            BeginListMode(LIST_MODE_COPY);
        return;
    case kKeyX:
        if (!m_dragging && IsControlDown())
            BeginListMode(LIST_MODE_MOVE);
        return;
    default:
        return;
    }
}

void CBookManagementController::OnKeyReclassify(UINT key)
{
    if (key == VK_RETURN) {
        if (m_input)
            m_input->PostClick(m_list, ToClient(m_input->GetPointerPos()));
        EndListMode();
        if (m_input && m_list->GetWindow())
            m_input->SetPointerPos(m_input->GetListCentre(m_list));
    } else if (key == VK_UP || key == VK_DOWN) {
        MovePointerToItem(key == VK_DOWN);
    }
}

void CBookManagementController::OnKeyRearrange(UINT key)
{
    if (key == VK_RETURN)
        CommitRearrange();
    else if (key == VK_UP || key == VK_DOWN)
        MoveRearrangedItem(key == VK_DOWN);
}

// Keys only scroll a category list and never select in it. The floor of 0 keeps Up from asking for
// row -1.
void CBookManagementController::OnKeyCategoryList(UINT key)
{
    CRedrawPause pause(*this);
    if (key == VK_PRIOR)
        m_list->PageUp();
    else if (key == VK_NEXT)
        m_list->PageDown();
    else if (key == VK_UP)
        m_list->ScrollTo(std::max(0, m_list->GetTopIndex() - 1));
    else if (key == VK_DOWN)
        m_list->ScrollTo(m_list->GetTopIndex() + 1);
}
