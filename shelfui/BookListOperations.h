// The long operations of a book list: deleting, copying and moving books and categories and
// refreshing a shelf, each on a worker thread while the progress dialog is up.
//
// The worker changes the shelves and the storages under the storage locks; it changes windows
// (rows, the count label, the category lists) only through UM_LIST_NOTIFY sent to a list, so that
// the change runs on the UI thread while the worker waits. A record the worker deletes is freed
// only after its rows are gone. The dialog ends when the worker has reported the result; the
// runner then waits for the worker's thread to end before it goes on.
#pragma once

#include "shelfui/BookManagementController.h"
#include "shelfui/ListBoxEx.h"

#include "shelf/BookShelf.h"

#include "platform/Types.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <functional>

class CMessageDlg;
class CWnd;

// Sent by the runner to the bookshelf view when the device's card went during an operation.
constexpr UINT UM_DEVICE_CARD_REMOVED = 0x8005;

// UM_LIST_NOTIFY codes of the operations, beside the list's own 0 (rebuild keeping the position)
// and 1 (remove the rows of deleted records).
enum ShelfOperationNotify : WPARAM {
    OP_NOTIFY_CLEAR = 0x100, // the list emptied before its shelf reloads
    OP_NOTIFY_REBUILD_TOP = 0x101, // rows from the top, category lists and count label anew
    OP_NOTIFY_COUNT = 0x102, // the count label anew
    OP_NOTIFY_CATEGORY_LISTS = 0x103, // the view's category lists anew
    OP_NOTIFY_CATEGORY_AT = 0x104, // lParam CategoryAtPoint*: the category under a screen point
};

struct CategoryAtPoint {
    POINT screenPoint;
    WORD categoryId = 0;
};

// What the operations need of the bookshelf view around a list.
class CShelfOperationHost {
public:
    virtual ~CShelfOperationHost() = default;
    // The view that hears UM_DEVICE_CARD_REMOVED.
    virtual CWnd* GetViewWindow() = 0;
    // The main panel's view refreshes its category lists; other panels do nothing.
    virtual void RefreshCategoryLists() = 0;
};

// For the frame's close (its close button, the desktop's close, the user logging out), on the UI
// thread: whether an operation's dialog is up; code to run once every running operation has
// ended (at once when none runs); and the continue flags cleared, so that the storages stop
// inside the current copy and take back what it wrote.
BOOL IsShelfOperationRunning();
void RunAfterShelfOperations(std::function<void()> code);
void CancelShelfOperations();

// One long operation (a list's or a panel's search) counted as running for its scope, on the UI
// thread: CancelShelfOperations clears its continue flag, and the code waiting for the
// operations runs when the last scope ends.
class CRunningShelfOperation {
public:
    explicit CRunningShelfOperation(int* continueFlag);
    ~CRunningShelfOperation();
    CRunningShelfOperation(const CRunningShelfOperation&) = delete;
    CRunningShelfOperation& operator=(const CRunningShelfOperation&) = delete;

private:
    int* m_continueFlag;
};

struct ShelfResultReport;

// One operation's body on the worker thread. Made by the runner on the UI thread, which takes
// the shelves and the target list there and frees the worker after the thread has ended.
class CShelfOperationWorker {
public:
    CShelfOperationWorker(CBookManagementController* controller, int code, CBookShelf* target);
    ~CShelfOperationWorker();
    CShelfOperationWorker(const CShelfOperationWorker&) = delete;
    CShelfOperationWorker& operator=(const CShelfOperationWorker&) = delete;

    void SetDialog(CMessageDlg* dialog) { m_dialog = dialog; }
    // The thread procedure of a CShelfOperationWorker*: the body under its storage locks, the
    // result reported, then the dialog told that the work is done.
    static UINT BookOperationThreadProc(LPVOID parameter);

private:
    int Run();
    void DeleteBooksWorker();
    void DeleteCategoriesWorker();
    void DeleteCategoryBooksWorker();
    void TransferWorker(bool move, bool toList);
    void RefreshShelfWorker();

    int* Flag() const;
    bool Continuing() const;
    void CollectRows();
    // The selected books in row order, each once (book rows, or the books of category rows).
    void CollectBooks(CBookShelf::RecordList* out);
    void SetTotals(const CBookShelf::RecordList& books);
    // Deleted from the own shelf: joins the deleted records, one step done.
    int DeleteOne(tag_MgrContentsTbl* record);
    // The record leaves the tags of the selected rows from the position on (UI thread).
    void Untag(tag_MgrContentsTbl* record, POSITION from);
    // The deleted records' rows go, the tables are saved, the labels refreshed.
    int FinishDelete(int result, bool categoryLists);
    static int SaveTables(CBookShelf* shelf, bool secondOnlyAfterFirst);
    void RemoveDeletedRows();
    void FreeDeleted();
    void ShowBox(const char* text, UINT stringId, UINT icon);
    void Report(const ShelfResultReport& report);
    void ReportDeleteResult(int result);
    void ReportTransferResult(int result);

    CBookManagementController* m_controller;
    const int m_code;
    CMessageDlg* m_dialog = nullptr;
    CBookShelf* m_shelf;
    CBookShelf* m_target;
    CBookManagementController* m_targetList;
    POINT m_dropPoint;
    ListItemList m_rows{10};
    bool m_categoryRows = false;
    DeletedRecordList m_deleted{10};
};
