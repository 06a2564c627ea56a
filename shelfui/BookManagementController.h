// The book list controller: it decides which rows one bookshelf list holds for the view kind,
// keeps the caret, the selection, the one expanded category and the mark row, and receives the
// list's events. Group rows (New, Recently Read, the reading, Unpurchased and month groups) are
// snapshots made at fill time: their tags hold the shelf's records without owning them and die
// with their rows, so the list is rebuilt or cleared before the shelf frees a record.
//
// Invariants: at most one category row is expanded, with its books directly below it in the
// category's order; the caret, expanded and mark indexes are -1 or row indexes, and all -1 once
// the list is emptied. Every bulk change of rows runs with the list's redrawing off and ends in
// one redraw of the whole list.
//
// UI thread only, except RunSearch's shelf search (SearchRecords), which a worker may run while
// the window waits; its rows are made afterwards on the UI thread (ShowSearchResults).
#pragma once

#include "shelfui/BookListServices.h"
#include "shelfui/ListBoxEx.h"
#include "shelfui/PanelMenus.h"
#include "shelfui/TemporaryEditBox.h"

#include "shelf/BookShelf.h"

#include "platform/CString.h"
#include "platform/Collections.h"

#include <atomic>

class CBookItem;
class CBookListInput;
class CBookListPanel;
class CBookListUser;
class CBookmarkItem;
class CDragImageDrawing;
class CShelfOperationHost;
class CTag;
class CTagItem;
class CUserTag;

// The view kinds: the values of the view-kind selector and of the setting BookListSortKey.
enum ViewKind : int {
    VIEW_KIND_TITLE = 0,
    VIEW_KIND_AUTHOR = 1,
    VIEW_KIND_SIZE = 2,
    VIEW_KIND_CATEGORY = 4,
    VIEW_KIND_LAST_READ = 5,
    VIEW_KIND_DATE = 6,
    VIEW_KIND_SEARCH = 7,
    VIEW_KIND_BOOKMARKS = 8,
};

enum ListMode : int {
    LIST_MODE_NONE = 0,
    LIST_MODE_RECLASSIFY = 1,
    LIST_MODE_REARRANGE = 2,
    LIST_MODE_COPY = 3,
    LIST_MODE_MOVE = 4,
};

// The squared distance from the press point at which a drag starts.
constexpr int kDragStartDistance2 = 9;
// The most user categories a shelf holds (besides "Others").
constexpr int kMaxUserCategories = 100;

// The deletion confirmations.
enum : UINT {
    IDD_REMOVE_TAG_SELECTION = 162,
    IDD_REMOVE_BOOK_CONFIRM = 391,
    IDD_REMOVE_TAG_CONFIRM = 392,
    IDD_REMOVE_BOOKS_IN_TAG_CONFIRM = 393,
    IDD_REMOVE_TAG_WITH_BOOKS_CONFIRM = 394,
};

// The controller's messages (UTF-8).
namespace BookListText {
inline constexpr const char* kDeleteReadOnly =
    "削除できません。読み取り専用のFlashpodかまたはFlashpodがロックされています。\n";
inline constexpr const char* kDeleteFailed = "予期せぬエラーによって削除処理が中断されました。\n";
inline constexpr const char* kTransferReadOnly =
    "転送できません。読み取り専用のFlashpodかまたはFlashpodがロックされています\n";
inline constexpr const char* kTransferFailed = "予期せぬエラーによってコピー/移動処理が中断されました。\n";
inline constexpr const char* kEditReadOnly =
    "Cannot compile category.\n読み取り専用のFlashpodかまたはFlashpodがロックされています。\n";
inline constexpr const char* kSaveFailed = "予期せぬエラーによって本棚にデータが保存できませんでした。\n";
inline constexpr const char* kRefreshReadOnly =
    "更新できません。読み取り専用のFlashpodかまたはFlashpodがロックされています。";
inline constexpr const char* kCategoryLimitFormat =
    "ユーザー分類の最大数（%d）を超えています。\n不要のユーザー分類を削除してから作成してください。";
inline constexpr const char* kNameExists =
    "入力されたユーザー分類名は、すでに存在します。\n別の名前に変更してから確定してください。";
inline constexpr const char* kDictionaryNotReadable = "辞書は Quillo for Windows では閲覧できません。";
inline constexpr const char* kBookNotFound = "該当する書籍はありません。";
} // namespace BookListText

// Row heights the panels give the list: the bookmark history and every other view kind.
constexpr int kBookmarkRowHeight = 50;
constexpr int kBookRowHeight = 25;

typedef CList<tag_MgrContentsTbl*, tag_MgrContentsTbl*> DeletedRecordList;

class CBookManagementController : public CListBoxExListener, public CTemporaryEditBoxListener, public CPointedTarget {
public:
    typedef CBookShelf::RecordList RecordList;

    // Registers itself as the list's listener. input may be null: no modifier is ever held and
    // there is no wait cursor.
    CBookManagementController(CBookListPanel* panel, CListBoxEx* list, CBookShelf* shelf,
                              CBookListInput* input = nullptr, CBookListUser* user = nullptr);
    ~CBookManagementController() override;

    // Binding.
    void SetListShelf(CBookShelf* shelf);
    void SetBookListFlag(int flag) { m_bookListFlag = flag; }
    int GetBookListFlag() const { return m_bookListFlag; }
    CBookShelf* GetShelf() const { return m_shelf; }
    int GetViewKind() const { return m_viewKind; }
    int GetExpandedIndex() const { return m_expandedIndex; }
    int GetCaretIndex() const { return m_caretIndex; }
    int GetMarkIndex() const { return m_markIndex; }
    int GetListMode() const { return m_listMode; }
    tag_MgrContentsTbl* GetCaretBookRecord() const;
    CListBoxEx* GetList() const { return m_list; }
    // The row under a client point of the list, or -1.
    int RowAt(POINT point) const;
    POINT ToScreen(POINT point) const;
    POINT ToClient(POINT screenPoint) const;

    // Filling.
    void SetViewKind(int kind);
    void RebuildList(int topIndex, int expandedIndex);
    void RebuildKeepingPosition();
    void FillBookList(int kind);
    void Clear();
    void ShowStoredSearch(int* count, DWORD* field, CString* text, DWORD* time);
    // The shelf's search (which stores it) and then the rows of its results.
    int RunSearch(int* continueFlag, DWORD field, const CString& text, DWORD time);
    // RunSearch's first step, for a worker thread: the shelf's search alone.
    const RecordList& SearchRecords(int* continueFlag, DWORD field, const CString& text, DWORD time);
    // RunSearch's second step, on the UI thread: the list holds one row per result.
    void ShowSearchResults(const RecordList& results, DWORD field);
    void ShowBookmarkHistory();
    void ShowCategoryList();
    int GetBookCount() const;

    // Rows.
    void ExpandCategory(int index);
    void CollapseCategory(int index);
    void ExpandCategoryRow(int index);
    void CollapseCategoryRow(int index);
    void RefreshKeepingCaretBook();
    void RemoveDeletedRows(const DeletedRecordList& records);

    // Selection.
    void SelectListItem(int index);
    void SelectAllItems();
    void ClearSelection();
    void FocusListTop();
    void MoveCaret(BOOL down);

    // The groups of one fill; each takes the records it holds from the list it is given.
    static CTag* MakeNewGroup(const RecordList& records);
    static CTag* MakeRecentlyReadGroup(const RecordList& records);
    // Takes from records every visible record whose folded first reading unit (title reading in
    // view kind 0, author reading in 1) lies in first..last.
    static CTag* MakeReadingGroup(RecordList& records, int kind, const char* name, WCHAR first, WCHAR last);
    static CTag* MakeUnpurchasedGroup(const RecordList& records);
    // The first unit of a reading as the reading groups compare it.
    static WCHAR FoldReadingUnit(WCHAR unit);

    // List modes and drags.
    BOOL BeginListMode(int mode);
    void EndListMode();
    void StartDrag(POINT point);
    void CancelDrag();
    void CancelDragOutside();
    void CancelRename();
    BOOL IsDragging() const { return m_dragging; }
    CDragImageDrawing* GetDragImage() const { return m_dragImage; }
    void HighlightDropRow(POINT point);
    void DropOnTarget(POINT point);
    void DropWithRightButton(POINT point);
    void MovePointerToItem(BOOL down);
    // The remembered drop target and point (commands 3021 and 3022 use them).
    CPointedTarget* GetPointedTarget() const { return m_pointedTarget; }
    POINT GetDropPoint() const { return m_dropPoint; }

    // Keys.
    void OnKeyNormal(UINT key);
    void OnKeyReclassify(UINT key);
    void OnKeyRearrange(UINT key);
    void OnKeyCategoryList(UINT key);

    // Rearranging and reclassifying.
    void BeginRearrange();
    void MoveRearrangedItem(BOOL down);
    void CommitRearrange();
    void RearrangeItems(int target);
    void EndRearrange();
    void ReclassifyBooks(int target);
    void AssignCategoryFromList(CBookManagementController* categoryList, POINT screenPoint);
    void CopyHere();
    void MoveHere();

    // Category commands.
    void RenameCategory();
    BOOL ValidateCategoryName(const CString& text);
    void ApplyCategoryName(const CString& text);
    void CreateCategory();
    void DeleteCategoryKeepBooks();
    void ClearCategory();
    void DeleteCategoryWithBooks();
    void DeleteSelectedBooks();
    void OnDeleteKey();
    void RefreshShelf();
    // Whether a rename of the caret category is open (with or without a box on the screen).
    BOOL IsRenaming() const { return m_renaming; }
    CTemporaryEditBox* GetRenameBox() const { return m_renameBox; }

    // Opening.
    void OpenSelectedItem();
    void OpenBook(CBookItem* row);
    void OpenBookmark(CBookmarkItem* row);
    BOOL CreateNewScrapbook();

    // Permissions by the shelves' status, with their messages.
    BOOL CanDeleteFromShelf();
    BOOL CanTransferTo(CBookShelf* shelf);
    BOOL CanEditCategories();

    // A bookshelf command; FALSE for a command the controller does not take.
    BOOL OnCommand(UINT id);

    // CListBoxExListener.
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnRButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT screenPoint) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnChar(UINT, UINT, UINT) override {}
    void OnSetFocus(CWnd* lostFocus) override;
    void OnKillFocus(CWnd* gainsFocus) override;
    void OnContextMenu(CWnd* window, POINT screenPoint) override;
    void OnNotify(WPARAM code, LPARAM data) override;
    void OnDragOver(POINT screenPoint) override;
    CPointedTarget* GetTargetAt(POINT screenPoint) override;

    // CTemporaryEditBoxListener: the rename box of a category.
    void OnEditFinished(CString text) override { ApplyCategoryName(text); }
    BOOL ValidateText(const CString& text) override { return ValidateCategoryName(text); }

    // CPointedTarget: the mark row loses its mark.
    void ClearDropHighlight() override;

    // Long operations (BookListOperations.cpp): runs one ShelfOperation to its end, with the
    // progress dialog up while a worker does the work; UI thread.
    void RunShelfOperation(int code);
    // Sends UM_LIST_NOTIFY to the list and waits until the UI thread has handled it; any thread.
    LRESULT NotifyListener(WPARAM code, LPARAM data);
    // The remembered target's shelf: another list's, or a shelf icon's while it is offered.
    CBookShelf* GetDropTargetShelf() const;
    // Copies the record from source onto this list's shelf, into the category under the screen
    // point of this list; a worker's call.
    int AddToListAt(int* continueFlag, CBookShelf* source, tag_MgrContentsTbl* record, POINT screenPoint);
    // The target and drop point of the next copy or move.
    void SetPointedTarget(CPointedTarget* target, POINT screenPoint);
    void SetOperationHost(CShelfOperationHost* host) { m_operationHost = host; }
    int* GetContinueFlag() { return &m_continueFlag; }
    BOOL IsOperationRunning() const { return m_operationRunning.load(); }

private:
    // Redrawing off for a bulk change of rows; the outermost pause ends in one redraw of the list.
    class CRedrawPause {
    public:
        explicit CRedrawPause(CBookManagementController& owner) : m_owner(owner)
        {
            if (m_owner.m_redrawPauses++ == 0)
                m_owner.m_list->SetRedraw(FALSE);
        }
        ~CRedrawPause()
        {
            if (--m_owner.m_redrawPauses == 0) {
                m_owner.m_list->SetRedraw(TRUE);
                m_owner.m_list->RedrawAll();
            }
        }
        CRedrawPause(const CRedrawPause&) = delete;
        CRedrawPause& operator=(const CRedrawPause&) = delete;

    private:
        CBookManagementController& m_owner;
    };
    class CWaitScope {
    public:
        explicit CWaitScope(CBookListInput* input) : m_input(input)
        {
            if (m_input)
                m_input->BeginWaitCursor();
        }
        ~CWaitScope()
        {
            if (m_input)
                m_input->EndWaitCursor();
        }
        CWaitScope(const CWaitScope&) = delete;
        CWaitScope& operator=(const CWaitScope&) = delete;

    private:
        CBookListInput* m_input;
    };
    class CRowAnchors;

    void FillCategoryList();
    void FillGroupedList(int kind);
    void FillMonthGroups(const RecordList& records, int kind);
    void AddGroupRow(CTag* group);
    void AddBookRows(const RecordList& records, int columnKind);
    CTagItem* GetTagRow(int index) const;
    CBookItem* GetBookRow(int index) const;
    void FindExpandedIndex();
    int FirstSelectedIndex() const;
    BOOL IsControlDown() const;
    BOOL IsShiftDown() const;
    // The row under a client point, or -1.
    void ShowMessage(const char* text, UINT icon) const;
    void RunOperation(int code);
    // Saves the book and category tables; FALSE, with the message shown, when either failed.
    BOOL SaveTables();
    // The category a book row's record belongs to in this shelf.
    CUserTag* CategoryOfRecord(const tag_MgrContentsTbl* record) const;
    CUserTag* UserTagOfRow(int index) const;
    // Moves a record into the category (appended), out of the one it is in.
    void MoveRecordTo(tag_MgrContentsTbl* record, CUserTag* target);
    void RemoveEmptyOthersRow();
    // The drag or mode feedback of a move.
    void DragFeedback(UINT flags, POINT point);
    void ModeFeedback(POINT point);
    void ModeClick(POINT point);
    void OnPageKey(BOOL down);
    void OnVerticalKey(BOOL down);
    // The nearest row of the caret row's kind from index towards the caret (or away).
    int NearestOfCaretKind(int index, BOOL down) const;
    void SelectOnly(int index);

    int m_bookListFlag = 1;
    int m_listMode = LIST_MODE_NONE;
    int m_expandedIndex = -1;
    int m_caretIndex = -1;
    int m_markIndex = -1;
    int m_viewKind = VIEW_KIND_TITLE;
    CListBoxEx* m_list;
    CBookShelf* m_shelf;
    CBookListPanel* m_panel;
    CPointedTarget* m_pointedTarget = nullptr;
    CBookListInput* m_input;
    CBookListUser* m_user;
    CDragImageDrawing* m_dragImage = nullptr;
    BOOL m_dragging = FALSE;
    int m_modifierFlag = 0;
    POINT m_pressPoint{0, 0};
    CTemporaryEditBox* m_renameBox = nullptr;
    BOOL m_renaming = FALSE;
    int m_redrawPauses = 0;

    // Long operations.
    friend class CShelfOperationWorker;
    void OnOperationNotify(WPARAM code, LPARAM data);
    alignas(std::atomic_ref<int>::required_alignment) int m_continueFlag = 1;
    std::atomic<bool> m_deviceCardRemoved{false};
    std::atomic<int> m_linkLost{0};
    std::atomic<bool> m_operationRunning{false};
    POINT m_dropPoint{0, 0};
    CShelfOperationHost* m_operationHost = nullptr;
};
