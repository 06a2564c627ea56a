// What the book list controller asks of the window around it, as small interfaces: the panel
// that owns its list, the input state (modifier keys, pointer, capture, cursors) and the user's
// side (message boxes, confirmations, the reader, the long operations). The panels and the window
// layer implement them; tests give fakes. Every operation with a body is optional for a panel.
#pragma once

#include "shelf/MgrContentsTbl.h"

#include "platform/Types.h"

class CBookManagementController;
class CBookShelf;
class CKVFBookmark;
class CListBoxEx;
class CPointedTarget;

class CBookListPanel {
public:
    virtual ~CBookListPanel() = default;
    // The count label shows the controller's book count anew.
    virtual void RefreshBookCount() = 0;
    // A book row became the caret by a click: the main panel hands it to the view, which shows
    // it in the book details when they are open; other panels do nothing.
    virtual void ShowCaretBook(tag_MgrContentsTbl* record, CBookShelf* shelf) = 0;

    // Only the main panel opens books, renames and makes categories.
    virtual BOOL IsMainPanel() { return FALSE; }
    // The row menu at a screen point for the row and the number of selected rows.
    virtual void ShowItemMenu(int /*x*/, int /*y*/, int /*row*/, int /*selectedCount*/) {}
    // The drop menu of a right drag: "Copy Here" and "Move Here", the second greyed or not.
    virtual void ShowDropMenu(int /*x*/, int /*y*/, BOOL /*moveGreyed*/) {}
    // The one-item menu "Transfer Here" of the copy mode (command 3021) or the move mode (3022).
    virtual void ShowTransferMenu(int /*x*/, int /*y*/, BOOL /*move*/) {}
    // The drop target under a screen point: a list of any panel or a shelf icon of the view.
    virtual CPointedTarget* GetTargetAt(int /*x*/, int /*y*/) { return nullptr; }
    // The other targets' highlight follows the screen point (the view hands it on).
    virtual void RouteDragOver(int /*x*/, int /*y*/) {}
    // Whether a target under the screen point is a shelf icon (reclassify mode leaves them alone).
    virtual BOOL IsShelfIconAt(int /*x*/, int /*y*/) { return FALSE; }
    // Categories were made, renamed, moved or deleted: the view's category lists follow.
    virtual void RefreshCategoryLists() {}
    // Reclassify mode began in the main panel: the sub panel shows the shelf's categories.
    virtual void OpenCategoryList() {}
};

class CBookListInput {
public:
    virtual ~CBookListInput() = default;
    virtual BOOL IsControlDown() = 0;
    virtual BOOL IsShiftDown() = 0;
    // Nested: the cursor is the wait cursor from the first begin to the last end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    // The pointer on the screen.
    virtual POINT GetPointerPos() { return {0, 0}; }
    virtual void SetPointerPos(POINT) {}
    // Client points of the list and screen points; without a window they are the same.
    virtual POINT ListClientToScreen(CListBoxEx*, POINT point) { return point; }
    virtual POINT ListScreenToClient(CListBoxEx*, POINT point) { return point; }
    virtual void CaptureMouse(CListBoxEx*) {}
    virtual void ReleaseMouse(CListBoxEx*) {}
    // The drag cursor: the arrow inside the main frame, the no-entry cursor outside it.
    virtual void SetDragCursor(POINT /*screenPoint*/) {}
    // A left-button press posted to the list at a client point (a click there).
    virtual void PostClick(CListBoxEx*, POINT) {}
    // One pending mouse message of the focus window taken and dispatched.
    virtual void DispatchPendingMouse() {}
    // The list window's client centre on the screen, and its client size.
    virtual POINT GetListCentre(CListBoxEx*) { return {0, 0}; }
};

// The user's side of the controller's commands.
class CBookListUser {
public:
    virtual ~CBookListUser() = default;
    // A message box; text UTF-8, icon an MB_ICON value.
    virtual void ShowMessage(const char* text, UINT icon) = 0;
    // One of the deletion confirmations 391-394 watching the shelf slot: 6 Yes (the slot still
    // holds the shelf seen at the start), 7 otherwise.
    virtual int ConfirmRemove(UINT templateId, CBookShelf** shelfSlot) = 0;
    // The category-deletion choice 162: IDOK with *choice written, or IDCANCEL.
    virtual int ChooseRemoveMethod(int* choice, BOOL categoryOnly, BOOL books, BOOL categoryAndBooks) = 0;
    // The reader opens the record (a bookmark or null for its last place).
    virtual BOOL OpenBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* startAt) = 0;
    // A long operation of the controller to its end.
    virtual void RunShelfOperation(CBookManagementController* controller, int code) = 0;
};
