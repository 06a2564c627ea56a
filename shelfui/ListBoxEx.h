// The owner-drawn list of the bookshelf panels. Its rows are CListItem objects that the list owns:
// a row removed or cleared is deleted once, by the list, when its control item goes. Each row keeps
// its own selected flag, list-focused flag and mark; the control's own selection is never used. The
// list decides nothing about what a click or a key means: it forwards every mouse, key, focus and
// context-menu event to one listener (the book list controller).
//
// The list logic stands on a small control interface (CListBoxControl): the window's list box,
// or a headless control for tests and benchmarks. The list belongs to the UI thread; other
// threads read the selection and report through messages sent to it (UM_LIST_ENUM_SELECTED,
// UM_LIST_NOTIFY), so that the visitor and the listener run on the UI thread while they wait.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"
#include "platform/window/Window.h"

#include <memory>

class CDragImageDrawing;
class CListItem;
class CListBoxEx;
class CListBoxExWindow;
class CWnd;

constexpr UINT UM_LIST_NOTIFY = 0x8104; // wParam code, lParam data; 1
constexpr UINT UM_LIST_ENUM_SELECTED = 0x8105; // wParam IEnumSelectedItems*; 1 ran, 0 not or thrown
constexpr UINT UM_LIST_INSERT_ITEMS = 0x8106; // wParam index (-1 end), lParam CList of rows; 0 without list

// Codes of UM_LIST_NOTIFY.
enum ListNotifyCode : WPARAM {
    LIST_NOTIFY_REBUILD = 0, // rebuild the rows keeping the position
    LIST_NOTIFY_REMOVE_DELETED = 1, // lParam: the DeletedRecordList of deleted records
};

// A drop target: a book list's controller or a shelf icon.
class CPointedTarget {
public:
    virtual ~CPointedTarget() = default;
    virtual void ClearDropHighlight() = 0;
};

// The receiver of every event of a list; points are client points of the list unless named screen.
class CListBoxExListener {
public:
    virtual ~CListBoxExListener() = default;
    virtual void OnLButtonDown(UINT flags, POINT point) = 0;
    virtual void OnLButtonUp(UINT flags, POINT point) = 0;
    virtual void OnRButtonDown(UINT flags, POINT point) = 0;
    virtual void OnRButtonUp(UINT flags, POINT point) = 0;
    virtual void OnMouseMove(UINT flags, POINT point) = 0;
    virtual BOOL OnMouseWheel(UINT flags, short delta, POINT screenPoint) = 0;
    virtual void OnLButtonDblClk(UINT flags, POINT point) = 0;
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags) = 0;
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags) = 0;
    virtual void OnChar(UINT character, UINT repeat, UINT flags) = 0;
    virtual void OnSetFocus(CWnd* lostFocus) = 0;
    virtual void OnKillFocus(CWnd* gainsFocus) = 0;
    // screenPoint (-1, -1) from the keyboard.
    virtual void OnContextMenu(CWnd* window, POINT screenPoint) = 0;
    virtual void OnNotify(WPARAM code, LPARAM data) = 0;
    // Called by the owning panel while something is dragged over it.
    virtual void OnDragOver(POINT screenPoint) = 0;
    // Called by the owning panel to find the drop target under a point.
    virtual CPointedTarget* GetTargetAt(POINT screenPoint) = 0;
};

// What the list needs of the control under it. The control keeps the rows' pointers as its
// items' data in row order; whenever it deletes an item (one, all, or at its destruction) it hands
// the row to ItemDeleted, which deletes it.
class CListBoxControl {
public:
    virtual ~CListBoxControl() = default;

    virtual int GetCount() const = 0;
    // Before index, -1 at the end: the new row's index, or -1 when refused.
    virtual int InsertRow(int index, CListItem* row) = 0;
    // The rows left, or -1 for an index without a row.
    virtual int DeleteRow(int index) = 0;
    virtual void DeleteAllRows() = 0;
    virtual CListItem* GetRow(int index) const = 0;
    virtual int GetTopIndex() const = 0;
    // -1 when the control refuses the index.
    virtual int SetTopIndex(int index) = 0;
    virtual int GetClientHeight() const = 0;
    // FALSE when the control refuses the height.
    virtual BOOL SetRowHeight(int height) = 0;
    virtual void SetRedraw(BOOL redraw) = 0;
    // Repaints the row's rectangle, or the whole control, at once.
    virtual void RedrawRow(int index) = 0;
    virtual void RedrawAll() = 0;
    virtual BOOL HasFocus() const = 0;
    virtual void TakeFocus() = 0;
    // Sends the message to the list on the UI thread and waits for its result; from any thread.
    virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    void SetOwner(CListBoxEx* owner) { m_owner = owner; }

protected:
    CListBoxEx* GetListOwner() const { return m_owner; }
    // For the control's item deletion: the row is deleted.
    void ItemDeleted(CListItem* row);
    // For the control's handling of the list's private messages on the UI thread.
    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam);

private:
    CListBoxEx* m_owner = nullptr;
};

typedef CList<CListItem*, CListItem*> ListItemList;
typedef CList<unsigned int, unsigned int> ListIndexList;

class CListBoxEx {
public:
    // A visitor of the selected rows in row order; its result is not used.
    class IEnumSelectedItems {
    public:
        virtual ~IEnumSelectedItems() = default;
        virtual BOOL OnItem(int index, CListItem* item, CListBoxEx* list) = 0;
    };
    class CEnumSelectedItems;

    CListBoxEx();
    virtual ~CListBoxEx();
    CListBoxEx(const CListBoxEx&) = delete;
    CListBoxEx& operator=(const CListBoxEx&) = delete;

    // Takes the control the list stands on, with its row height.
    void AttachControl(std::unique_ptr<CListBoxControl> control, int rowHeight);
    CListBoxControl* GetControl() const { return m_control.get(); }
    // The list's window: a child list box of the parent with the style and multiple selection,
    // owner-drawn fixed rows of the height, a vertical bar, and the colour below the last row.
    // The listener is cleared: the controller sets itself after.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, int rowHeight, COLORREF background);
    // The window made by Create, or null.
    CWnd* GetWindow() const;
    // Whether the client point lies in the window's client rectangle (without a window: within
    // the control's height).
    BOOL PtInClient(POINT clientPoint) const;
    // The window's default handling of the message it is handling now (the listener's wheel).
    LRESULT CallDefault();
    // The drag picture of the selected rows within seven rows of the row under the cursor, each
    // drawn plain on white (the transparent key); origin gets its first row's top-left in client
    // coordinates. The caller owns it; null without a window or rows.
    CDragImageDrawing* CreateDragImage(POINT* origin);
    // The same for the row under a client point.
    CDragImageDrawing* CreateDragImageAt(POINT clientPoint, POINT* origin);

    void SetListener(CListBoxExListener* listener) { m_listener = listener; }
    CListBoxExListener* GetListener() const { return m_listener; }
    // -1, keeping the height, when the control refuses it or it is below one pixel.
    int SetItemHeight(int height);
    int GetItemHeight() const { return m_rowHeight; }

    // Rows.
    int AddItem(CListItem* item);
    int InsertItem(int index, CListItem* item);
    void RemoveItem(int index);
    void RemoveItems(int index, int count);
    // Deletes every row.
    void ResetContent();
    int GetCount() const;
    CListItem* GetItem(int index) const;
    int FindItem(const CListItem* item) const;
    void SetItemMark(int index, int mark);
    // Index -1: TRUE selects every row (the row count), FALSE deselects every selected row (0).
    int SetItemSelected(int index, BOOL selected);
    BOOL IsItemSelected(int index) const;
    BOOL IsSelectedAt(POINT clientPoint) const;
    int GetSelectedCount();
    void GetSelectedItems(ListItemList* out);
    void GetSelectedIndexes(ListIndexList* out);
    int EnumSelected(IEnumSelectedItems* visitor);
    LRESULT SendNotify(WPARAM code, LPARAM data);

    // Scrolling.
    int GetTopIndex() const;
    int GetVisibleCount() const;
    int ScrollTo(int index);
    int PageUp();
    int PageDown();
    void EnsureVisible(int index);
    // Repaints the row at once when it is in view; 1 when it did.
    int RedrawItem(int index);
    // The redraw switch of bulk changes.
    void SetRedraw(BOOL redraw);
    void RedrawAll();
    BOOL HasFocus() const;
    void TakeFocus();
    // The control gained or lost the keyboard focus: the selected rows take the frame colour of
    // the new state, then the listener hears of it.
    void FocusChanged(BOOL focused, CWnd* other);

    // The list's private messages, on the UI thread; FALSE for any other message.
    BOOL HandleListMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The control deleted the item of the row.
    void DeleteItem(CListItem* row);

private:
    std::unique_ptr<CListBoxControl> m_control;
    CListBoxExWindow* m_window = nullptr;
    int m_rowHeight = 25;
    CListBoxExListener* m_listener = nullptr;
};
