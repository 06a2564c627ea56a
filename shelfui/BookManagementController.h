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

#include "shelfui/ListBoxEx.h"

#include "shelf/BookShelf.h"

#include "platform/CString.h"
#include "platform/Collections.h"

class CBookItem;
class CBookListInput;
class CBookListPanel;
class CTag;
class CTagItem;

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

// Row heights the panels give the list: the bookmark history and every other view kind.
constexpr int kBookmarkRowHeight = 50;
constexpr int kBookRowHeight = 25;

typedef CList<tag_MgrContentsTbl*, tag_MgrContentsTbl*> DeletedRecordList;

class CBookManagementController : public CListBoxExListener, public CPointedTarget {
public:
    typedef CBookShelf::RecordList RecordList;

    // Registers itself as the list's listener. input may be null: no modifier is ever held and
    // there is no wait cursor.
    CBookManagementController(CBookListPanel* panel, CListBoxEx* list, CBookShelf* shelf,
                              CBookListInput* input = nullptr);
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

    // CListBoxExListener: the mouse, key and focus behaviour comes with the list modes.
    void OnLButtonDown(UINT, POINT) override {}
    void OnLButtonUp(UINT, POINT) override {}
    void OnRButtonDown(UINT, POINT) override {}
    void OnRButtonUp(UINT, POINT) override {}
    void OnMouseMove(UINT, POINT) override {}
    BOOL OnMouseWheel(UINT, short, POINT) override { return TRUE; }
    void OnLButtonDblClk(UINT, POINT) override {}
    void OnKeyDown(UINT, UINT, UINT) override {}
    void OnKeyUp(UINT, UINT, UINT) override {}
    void OnChar(UINT, UINT, UINT) override {}
    void OnSetFocus(CWnd*) override {}
    void OnKillFocus(CWnd*) override {}
    void OnContextMenu(CWnd*, POINT) override {}
    void OnNotify(WPARAM code, LPARAM data) override;
    void OnDragOver(POINT) override {}
    CPointedTarget* GetTargetAt(POINT) override { return nullptr; }

    // CPointedTarget: the mark row loses its mark.
    void ClearDropHighlight() override;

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
    class CWaitScope;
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
    int m_redrawPauses = 0;
};
