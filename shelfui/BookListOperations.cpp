// The long operations of a book list: the runner on the UI thread, the worker bodies, and the
// list notices through which the worker changes windows.
#include "shelfui/BookListOperations.h"

#include "shelfui/BookListServices.h"
#include "shelfui/BookShelfIcon.h"
#include "shelfui/ListItem.h"
#include "shelfui/MessageDlg.h"
#include "shelfui/ShelfOperation.h"
#include "shelfui/TagItem.h"

#include "shelf/MgrTblFile.h"
#include "shelf/UserTag.h"

#include "platform/Exception.h"
#include "platform/Interlocked.h"
#include "platform/SETranslator.h"
#include "platform/TextConv.h"
#include "platform/Thread.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Wnd.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr UINT kErrorStringId = 6004; // "Processing interrupted by an error."

// More UM_LIST_NOTIFY codes, private to the worker and its list.
enum : WPARAM {
    OP_NOTIFY_MESSAGE = 0x110, // lParam MessageRequest*: a box on the UI thread
    OP_NOTIFY_DETACH_ROW = 0x111, // lParam CTagItem*: the row loses its deleted category
    OP_NOTIFY_UNTAG = 0x112, // lParam UntagRequest*: a record leaves the tags of rows
};

// Built on the worker's stack by ShowBox, so the notice has to be handled before SendNotify
// returns, and the handler must not keep the pointer.
struct MessageRequest {
    const char* text; // UTF-8; null for the string id
    UINT stringId;
    UINT icon;
};

// Also lives on the worker's stack. The position from belongs to rows and names the first row to
// look at, and the rows before it are left alone.
struct UntagRequest {
    tag_MgrContentsTbl* record;
    const ListItemList* rows;
    POSITION from;
};

// The continue flags of the running operations and what waits for their end; UI thread only.
std::vector<int*>& RunningOperations()
{
    static std::vector<int*> running;
    return running;
}
std::vector<std::function<void()>>& AfterOperations()
{
    static std::vector<std::function<void()>> after;
    return after;
}

} // namespace

// ---- The runner (UI thread) ----

BOOL IsShelfOperationRunning() { return !RunningOperations().empty(); }

// With nothing running, the code is called at once, inside this call. Otherwise it waits until the
// destructor of the last running operation calls it.
void RunAfterShelfOperations(std::function<void()> code)
{
    if (RunningOperations().empty())
        code();
    else
        AfterOperations().push_back(std::move(code));
}

// Only asks for the end and does not wait for it: the workers look at their flag between books.
// Code that needs them finished goes through RunAfterShelfOperations.
void CancelShelfOperations()
{
    for (int* flag : RunningOperations())
        SetContinueFlag(flag, 0);
}

// Keeps the address of the flag and not its value, so the flag must outlive this object.
CRunningShelfOperation::CRunningShelfOperation(int* continueFlag) : m_continueFlag(continueFlag)
{
    RunningOperations().push_back(continueFlag);
}

CRunningShelfOperation::~CRunningShelfOperation()
{
    auto& running = RunningOperations();
    // The constructor put the flag in and nothing else takes one out, so the search finds it.
    // Erasing at end() would be undefined.
    running.erase(std::find(running.begin(), running.end(), m_continueFlag));
    // When operations overlap, only the last one to end runs the waiting code.
    if (!running.empty())
        return;
    std::vector<std::function<void()>> after;
    // The list is emptied before the code runs. A callback may start an operation or queue more
    // code, which would otherwise change the vector under the loop.
    after.swap(AfterOperations());
    for (auto& code : after)
        code();
}

// The target is not owned and must stay alive through the operation. The worker copies the target
// list and the point when it is built, so a later call does not redirect a running transfer.
void CBookManagementController::SetPointedTarget(CPointedTarget* target, POINT screenPoint)
{
    m_pointedTarget = target;
    m_dropPoint = screenPoint;
}

// The pointed target may be another book list or a shelf icon. Anything else, or no target, gives
// null, and RunShelfOperation then does nothing.
CBookShelf* CBookManagementController::GetDropTargetShelf() const
{
    if (auto* list = dynamic_cast<CBookManagementController*>(m_pointedTarget))
        return list->GetShelf();
    if (auto* icon = dynamic_cast<CBookShelfIcon*>(m_pointedTarget))
        return icon->GetShelf();
    return nullptr;
}

LRESULT CBookManagementController::NotifyListener(WPARAM code, LPARAM data) { return m_list->SendNotify(code, data); }

// Called on the target list by the worker of the source list. The category under the drop point
// depends on the window and its rows, so it is asked for through a notice. It stays 0 when the
// point meets no category.
int CBookManagementController::AddToListAt(int* continueFlag, CBookShelf* source, tag_MgrContentsTbl* record,
                                           POINT screenPoint)
{
    CategoryAtPoint at{screenPoint, 0};
    NotifyListener(OP_NOTIFY_CATEGORY_AT, reinterpret_cast<LPARAM>(&at));
    return m_shelf ? m_shelf->AddBookFromShelf(continueFlag, source, record, at.categoryId) : SHELF_FAILED;
}

// Runs one operation from start to end and returns after its worker thread has ended. The modal
// dialog keeps the UI thread handling messages meanwhile, which the worker's notices depend on.
// The outcome comes back through m_deviceCardRemoved and m_linkLost, which are read once the
// thread is gone.
void CBookManagementController::RunShelfOperation(int code)
{
    const ShelfOperationInfo* info = ShelfOperationInfoOf(code);
    // The modal dialog handles messages, so a second command can arrive during an operation. The
    // running flag turns it away.
    if (!info || !m_shelf || m_operationRunning.load())
        return;
    // Set before the worker exists, so that a cancel arriving later is not overwritten.
    SetContinueFlag(&m_continueFlag, 1);
    CBookShelf* target = m_shelf;
    // The other operations work on the list's own shelf. The highlight is cleared before the
    // storage checks, so it also goes away when the transfer is refused below.
    if (info->transfer) {
        target = GetDropTargetShelf();
        if (m_pointedTarget)
            m_pointedTarget->ClearDropHighlight();
    }
    // An unavailable storage on either side: nothing at all happens.
    CEBookStorage* own = m_shelf->GetStorage();
    CEBookStorage* targetStorage = target ? target->GetStorage() : nullptr;
    if (!own || !own->IsAvailable() || !targetStorage || !targetStorage->IsAvailable())
        return;

    // The thread gets a bare pointer to an object this function owns. It starts suspended because
    // the worker needs its dialog, which SetDialog supplies further down.
    auto worker = std::make_unique<CShelfOperationWorker>(this, code, target);
    CWinThread* thread = AfxBeginThread(&CShelfOperationWorker::BookOperationThreadProc, worker.get(),
                                        THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return;
    // Kept until it has ended: the runner waits for the worker before it goes on.
    thread->m_bAutoDelete = FALSE;
    CMessageDlg dialog(info->caption, target, thread, &m_continueFlag, info->progressKind, m_list->GetWindow(),
                       info->progressKind == PROGRESS_REFRESH);
    worker->SetDialog(&dialog);
    // Clears the results of the previous run while the worker is still suspended. Doing it later
    // could wipe out what the worker reports.
    m_deviceCardRemoved.store(false);
    m_linkLost.store(0);
    target->ResetApplyToAll();

    m_operationRunning.store(true);
    // Destroyed at the end of the function, after the boxes below. IsShelfOperationRunning
    // therefore stays true while they are shown, and the waiting code runs only once they are
    // closed.
    CRunningShelfOperation running(&m_continueFlag);
    dialog.DoModal();
    // A dialog that could not run never resumed the worker: it runs now with Cancel set.
    if (CWinThread* held = dialog.TakeHeldThread()) {
        SetContinueFlag(&m_continueFlag, 0);
        held->ResumeThread();
    }
    // The worker uses the dialog, the worker object and the continue flag until its thread ends,
    // so nothing is deleted before that.
    WaitForSingleObject(thread->m_hThread, INFINITE);
    delete thread;
    worker.reset();
    m_operationRunning.store(false);

    // The worker only stores these two results. They are shown here, when its thread has ended and
    // its storage locks are released.
    if (m_deviceCardRemoved.load()) {
        CWnd* view = m_operationHost ? m_operationHost->GetViewWindow() : nullptr;
        if (view && view->m_hWnd)
            view->SendMessage(UM_DEVICE_CARD_REMOVED, 0, 0);
        AfxMessageBox(Utf8ToUtf16(kDeviceCardRemovedText).c_str(), MB_ICONEXCLAMATION);
    }
    if (const char* text = LinkLostText(m_linkLost.load()))
        AfxMessageBox(Utf8ToUtf16(text).c_str(), MB_ICONEXCLAMATION);
}

// Handles the notices with which a worker reaches windows and rows. The data often points to a
// request on the worker's stack: it may be filled in, as for OP_NOTIFY_CATEGORY_AT, but must not
// be kept.
void CBookManagementController::OnOperationNotify(WPARAM code, LPARAM data)
{
    switch (code) {
    case OP_NOTIFY_CLEAR:
        Clear();
        break;
    case OP_NOTIFY_REBUILD_TOP:
        RebuildList(0, 0);
        if (m_operationHost)
            m_operationHost->RefreshCategoryLists();
        if (m_panel)
            m_panel->RefreshBookCount();
        break;
    case OP_NOTIFY_COUNT:
        if (m_panel)
            m_panel->RefreshBookCount();
        break;
    case OP_NOTIFY_CATEGORY_LISTS:
        if (m_operationHost)
            m_operationHost->RefreshCategoryLists();
        break;
    case OP_NOTIFY_CATEGORY_AT: {
        auto* at = reinterpret_cast<CategoryAtPoint*>(data);
        CWnd* window = m_list->GetWindow();
        // Set first, so that each early exit below answers "no category".
        at->categoryId = 0;
        // The height check also guards the division further down.
        if (!window || m_list->GetItemHeight() <= 0)
            break;
        POINT point = at->screenPoint;
        window->ScreenToClient(&point);
        if (!m_list->PtInClient(point))
            break;
        // With top index 3, rows 20 high and y = 50, the row is 3 + 50 / 20 = 5.
        const int index = m_list->GetTopIndex() + point.y / m_list->GetItemHeight();
        CTagItem* row = dynamic_cast<CTagItem*>(m_list->GetItem(index));
        // A drop on a book counts for the group it is shown under. Only a CUserTag has an id to
        // give, so a row with another kind of tag leaves 0.
        if (auto* book = dynamic_cast<CBookItem*>(m_list->GetItem(index)))
            row = book->GetGroupRow();
        if (auto* category = dynamic_cast<CUserTag*>(row ? row->GetTag() : nullptr))
            at->categoryId = static_cast<WORD>(category->GetId());
        break;
    }
    case OP_NOTIFY_MESSAGE: {
        const auto* box = reinterpret_cast<const MessageRequest*>(data);
        if (box->text)
            AfxMessageBox(Utf8ToUtf16(box->text).c_str(), box->icon);
        else
            AfxMessageBox(box->stringId, box->icon);
        break;
    }
    case OP_NOTIFY_DETACH_ROW:
        reinterpret_cast<CTagItem*>(data)->SetTag(nullptr);
        break;
    case OP_NOTIFY_UNTAG: {
        const auto* untag = reinterpret_cast<const UntagRequest*>(data);
        // GetNext moves pos on before the row is used. Rows without a tag are passed over,
        // including those detached from a deleted category.
        for (POSITION pos = untag->from; pos;)
            if (auto* row = dynamic_cast<CTagItem*>(untag->rows->GetNext(pos)); row && row->GetTag())
                row->GetTag()->RemoveBook(untag->record);
        break;
    }
    default:
        break;
    }
}

// ---- The worker ----

CShelfOperationWorker::CShelfOperationWorker(CBookManagementController* controller, int code, CBookShelf* target)
    : m_controller(controller),
      m_code(code),
      m_shelf(controller->GetShelf()),
      m_target(target),
      m_targetList(dynamic_cast<CBookManagementController*>(controller->m_pointedTarget)),
      m_dropPoint(controller->m_dropPoint)
{}

// Frees the records that are still in m_deleted when an exception kept RemoveDeletedRows from
// finishing.
CShelfOperationWorker::~CShelfOperationWorker() { FreeDeleted(); }

UINT CShelfOperationWorker::BookOperationThreadProc(LPVOID parameter)
{
    InstallSETranslator();
    auto* self = static_cast<CShelfOperationWorker*>(parameter);
    const int result = self->Run();
    // Posted after Run has returned, so the storage locks are already released. It is the worker's
    // last use of the dialog.
    self->m_dialog->PostDone();
    return static_cast<UINT>(result);
}

int* CShelfOperationWorker::Flag() const { return &m_controller->m_continueFlag; }

bool CShelfOperationWorker::Continuing() const { return ContinueFlagSet(Flag()); }

int CShelfOperationWorker::Run()
{
    // The range test needs the four transfer codes to stay next to each other in the enumeration.
    // A new code placed between them would be locked as a transfer.
    const bool transfer = m_code >= SHELF_OP_COPY_TO_SHELF && m_code <= SHELF_OP_MOVE_TO_LIST;
    // Held until Run returns, so the saving of the tables and the result boxes fall under the
    // locks too.
    CStorageLockScope locks(ChooseStorageLocks(m_shelf->GetStorage(), transfer ? m_target : nullptr));
    try {
        switch (m_code) {
        case SHELF_OP_DELETE_BOOKS:
            DeleteBooksWorker();
            break;
        case SHELF_OP_DELETE_CATEGORIES:
            DeleteCategoriesWorker();
            break;
        case SHELF_OP_DELETE_CATEGORY_BOOKS:
            DeleteCategoryBooksWorker();
            break;
        case SHELF_OP_COPY_TO_SHELF:
        case SHELF_OP_COPY_TO_LIST:
        case SHELF_OP_MOVE_TO_SHELF:
        case SHELF_OP_MOVE_TO_LIST:
            TransferWorker(m_code == SHELF_OP_MOVE_TO_SHELF || m_code == SHELF_OP_MOVE_TO_LIST,
                           m_code == SHELF_OP_COPY_TO_LIST || m_code == SHELF_OP_MOVE_TO_LIST);
            break;
        default:
            RefreshShelfWorker();
            break;
        }
    } catch (CException* e) {
        e->Delete();
        ShowBox(nullptr, kErrorStringId, MB_ICONSTOP);
        return -1;
    }
    return 0;
}

void CShelfOperationWorker::ShowBox(const char* text, UINT stringId, UINT icon)
{
    MessageRequest box{text, stringId, icon};
    m_controller->NotifyListener(OP_NOTIFY_MESSAGE, reinterpret_cast<LPARAM>(&box));
}

// The first selected row decides for the whole selection whether it holds categories or books. In
// a selection that starts with a book, CollectBooks skips the rows that are not books.
void CShelfOperationWorker::CollectRows()
{
    m_rows.RemoveAll();
    m_controller->GetList()->GetSelectedItems(&m_rows);
    m_categoryRows = !m_rows.IsEmpty() && dynamic_cast<CTagItem*>(m_rows.GetHead()) != nullptr;
}

// Lists the books to work on, each one once for category rows. A book in two selected groups is
// marked when the first group is walked and skipped in the second, so totals and progress count it
// once. The marks are cleared at the end because the next collection expects them at 0.
void CShelfOperationWorker::CollectBooks(CBookShelf::RecordList* out)
{
    for (POSITION pos = m_rows.GetHeadPosition(); pos;) {
        CListItem* row = m_rows.GetNext(pos);
        if (!m_categoryRows) {
            if (auto* book = dynamic_cast<CBookItem*>(row))
                out->AddTail(book->GetRecord());
            continue;
        }
        auto* tagRow = dynamic_cast<CTagItem*>(row);
        CTag* tag = tagRow ? tagRow->GetTag() : nullptr;
        for (int i = 0; tag && i < tag->GetBookCount(); ++i) {
            tag_MgrContentsTbl* record = tag->GetBook(i);
            if (record && record->workMark == 0) {
                record->workMark = 1;
                out->AddTail(record);
            }
        }
    }
    if (m_categoryRows)
        m_shelf->ClearWorkMarks();
}

void CShelfOperationWorker::SetTotals(const CBookShelf::RecordList& books)
{
    // A 64-bit sum, because the sizes of many books together can pass 4 GB.
    uint64_t bytes = 0;
    for (POSITION pos = books.GetHeadPosition(); pos;)
        bytes += books.GetNext(pos)->fileSize;
    m_dialog->SetTotals(bytes, static_cast<int>(books.GetCount()));
}

void CShelfOperationWorker::Untag(tag_MgrContentsTbl* record, POSITION from)
{
    UntagRequest untag{record, &m_rows, from};
    m_controller->NotifyListener(OP_NOTIFY_UNTAG, reinterpret_cast<LPARAM>(&untag));
}

// With secondOnlyAfterFirst, a failed book table keeps the category table from being written.
// Without it both are tried, and the category table's failure replaces the book table's. If only
// the book table fails, its code is returned either way.
int CShelfOperationWorker::SaveTables(CBookShelf* shelf, bool secondOnlyAfterFirst)
{
    int result = shelf->SaveBookTable();
    if (result == SHELF_OK || !secondOnlyAfterFirst) {
        const int second = shelf->SaveCategoryTable();
        if (second != SHELF_OK)
            result = second;
    }
    return result;
}

// The rows must go before the records, because they point at them.
void CShelfOperationWorker::RemoveDeletedRows()
{
    m_controller->NotifyListener(LIST_NOTIFY_REMOVE_DELETED, reinterpret_cast<LPARAM>(&m_deleted));
    FreeDeleted();
}

void CShelfOperationWorker::FreeDeleted()
{
    // The rows of these records are gone: nothing points at them any more.
    while (!m_deleted.IsEmpty()) {
        tag_MgrContentsTbl* record = m_deleted.RemoveHead();
        // Cuts the record off from its old neighbour, so that FreeRecordList frees this one and
        // does not follow the chain.
        record->next = nullptr;
        FreeRecordList(record);
    }
}

// A deleted record is set aside in m_deleted and not freed, since rows still point at it. The
// progress moves only for a book that was really deleted.
int CShelfOperationWorker::DeleteOne(tag_MgrContentsTbl* record)
{
    const int result = m_shelf->DeleteBook(record);
    if (result == SHELF_OK) {
        m_deleted.AddTail(record);
        m_dialog->StepItem();
    }
    return result;
}

// The list is collected before the first deletion and stays usable, because no record is freed
// until FinishDelete. A cancel ends the loop with SHELF_OK.
void CShelfOperationWorker::DeleteBooksWorker()
{
    CollectRows();
    CBookShelf::RecordList books;
    CollectBooks(&books);
    SetTotals(books);
    int result = SHELF_OK;
    try {
        for (POSITION pos = books.GetHeadPosition(); pos && Continuing();)
            if ((result = DeleteOne(books.GetNext(pos))) != SHELF_OK)
                break;
    } catch (CException* e) {
        e->Delete();
        result = SHELF_FAILED;
    }
    // Also runs after a failure or a cancel, since the books deleted so far must still leave the
    // list and the tables.
    result = FinishDelete(result, false);
    ReportDeleteResult(result);
}

// A failure to save replaces the result of the deletion, so the user hears of the later problem.
int CShelfOperationWorker::FinishDelete(int result, bool categoryLists)
{
    try {
        RemoveDeletedRows();
        if (const int saved = SaveTables(m_shelf, true); saved != SHELF_OK)
            result = saved;
        if (categoryLists)
            m_controller->NotifyListener(OP_NOTIFY_CATEGORY_LISTS, 0);
        m_controller->NotifyListener(OP_NOTIFY_COUNT, 0);
    } catch (CException* e) {
        e->Delete();
        result = SHELF_FAILED;
    }
    return result;
}

void CShelfOperationWorker::DeleteCategoriesWorker()
{
    CollectRows();
    CBookShelf::RecordList books;
    CollectBooks(&books);
    SetTotals(books);
    int result = SHELF_OK;
    try {
        bool stopped = false;
        for (POSITION pos = m_rows.GetHeadPosition(); pos && !stopped;) {
            auto* row = dynamic_cast<CTagItem*>(m_rows.GetNext(pos));
            auto* category = dynamic_cast<CUserTag*>(row ? row->GetTag() : nullptr);
            // The category with id 0 is never deleted, and its books stay as well.
            if (!category || category->GetId() == 0)
                continue;
            // Takes the first book again and again, so the loop relies on DeleteBook removing the
            // book from its category.
            while (category->GetBookCount() > 0) {
                if (!Continuing() || (result = DeleteOne(category->GetBook(0))) != SHELF_OK) {
                    stopped = true;
                    break;
                }
            }
            if (stopped)
                break;
            // The row lets go of the category before DeleteCategory runs, so it is not left
            // pointing at it. This point is reached only with the category empty.
            m_controller->NotifyListener(OP_NOTIFY_DETACH_ROW, reinterpret_cast<LPARAM>(row));
            m_shelf->DeleteCategory(category);
        }
    } catch (CException* e) {
        e->Delete();
        result = SHELF_FAILED;
    }
    result = FinishDelete(result, true);
    ReportDeleteResult(result);
}

// Empties the selected rows but keeps their categories. The rows may hold plain tags as well as
// user categories, so the worker takes each deleted record out of the tags itself.
void CShelfOperationWorker::DeleteCategoryBooksWorker()
{
    CollectRows();
    CBookShelf::RecordList books;
    CollectBooks(&books);
    SetTotals(books);
    int result = SHELF_OK;
    try {
        bool stopped = false;
        for (POSITION pos = m_rows.GetHeadPosition(); pos && !stopped;) {
            // Kept because GetNext moves pos to the next row. Untagging from there would leave the
            // record in this row's tag, and GetBook(0) would return it again.
            const POSITION here = pos;
            auto* row = dynamic_cast<CTagItem*>(m_rows.GetNext(pos));
            CTag* tag = row ? row->GetTag() : nullptr;
            while (tag && tag->GetBookCount() > 0) {
                tag_MgrContentsTbl* record = tag->GetBook(0);
                if (!Continuing() || (result = DeleteOne(record)) != SHELF_OK) {
                    stopped = true;
                    break;
                }
                // Groups share books: the record leaves this row's tag and the later rows' tags.
                Untag(record, here);
            }
        }
    } catch (CException* e) {
        e->Delete();
        result = SHELF_FAILED;
    }
    result = FinishDelete(result, false);
    ReportDeleteResult(result);
}

// Copies the books one at a time and, for a move, deletes each from the source right after its
// copy. The tables are saved once at the end, also after a cancel or a failure, so that they match
// the books already handled.
void CShelfOperationWorker::TransferWorker(bool move, bool toList)
{
    CollectRows();
    CBookShelf::RecordList books;
    CollectBooks(&books);
    SetTotals(books);
    int result = SHELF_OK;
    try {
        for (POSITION pos = books.GetHeadPosition(); pos && Continuing();) {
            tag_MgrContentsTbl* record = books.GetNext(pos);
            m_dialog->SetCurrentSize(record->fileSize);
            // Without a target list, for instance when the books were dropped on a shelf icon, the
            // book is added with category 0.
            const int added = toList && m_targetList ? m_targetList->AddToListAt(Flag(), m_shelf, record, m_dropPoint)
                                                     : m_target->AddBookFromShelf(Flag(), m_shelf, record, 0);
            // A skipped book counts as progress but stays on the source shelf, even in a move.
            if (added == SHELF_SKIPPED) {
                m_dialog->StepItem();
                continue;
            }
            if (added != SHELF_OK) {
                result = added;
                break;
            }
            if (!move) {
                m_dialog->StepItem();
                continue;
            }
            // Deleting comes after a successful copy, so a failure here leaves the book on both
            // shelves and not on neither.
            if ((result = m_shelf->DeleteBook(record)) != SHELF_OK)
                break;
            m_dialog->StepItem();
            m_deleted.AddTail(record);
            // The books were collected from several rows without noting which, so the record is
            // taken out of the tags from the first row on.
            if (m_categoryRows)
                Untag(record, m_rows.GetHeadPosition());
        }
    } catch (CException* e) {
        e->Delete();
        result = SHELF_FAILED;
    }
    try {
        // The target is saved before the source. A copy or a move to a list writes the category
        // table only after the book table succeeded, while a move to a shelf tries both. A later
        // failure replaces an earlier result.
        if (const int saved = SaveTables(m_target, !move || toList); saved != SHELF_OK)
            result = saved;
        if (move) {
            if (const int saved = SaveTables(m_shelf, toList); saved != SHELF_OK)
                result = saved;
            RemoveDeletedRows();
            m_controller->NotifyListener(OP_NOTIFY_COUNT, 0);
        }
        if (toList && m_targetList)
            m_targetList->NotifyListener(LIST_NOTIFY_REBUILD, 0);
    } catch (CException* e) {
        e->Delete();
        result = SHELF_FAILED;
    }
    m_dialog->DetachShelf();
    ReportTransferResult(result);
}

// The rows are cleared first, because Reload replaces the records they point at. The list is
// rebuilt even if Reload threw, so it shows what the shelf then holds.
void CShelfOperationWorker::RefreshShelfWorker()
{
    m_controller->NotifyListener(OP_NOTIFY_CLEAR, 0);
    try {
        m_shelf->Reload();
    } catch (CException* e) {
        e->Delete();
        ShowBox(nullptr, kErrorStringId, MB_ICONSTOP);
    }
    try {
        m_controller->NotifyListener(OP_NOTIFY_REBUILD_TOP, 0);
    } catch (CException* e) {
        e->Delete();
        ShowBox(nullptr, kErrorStringId, MB_ICONSTOP);
    }
}

// The text is shown at once, while the worker still runs. A lost link and a removed card are only
// stored, for RunShelfOperation to show after the thread has ended.
void CShelfOperationWorker::Report(const ShelfResultReport& report)
{
    if (report.text)
        ShowBox(report.text, 0, report.icon);
    if (report.linkLost != 0)
        m_controller->m_linkLost.store(report.linkLost);
    if (report.deviceCardRemoved)
        m_controller->m_deviceCardRemoved.store(true);
}

void CShelfOperationWorker::ReportDeleteResult(int result)
{
    Report(DeleteResultReport(result, StorageKindOf(m_shelf->GetStorage()) == STORAGE_KIND_PC_CARD));
}

void CShelfOperationWorker::ReportTransferResult(int result) { Report(TransferResultReport(result)); }
