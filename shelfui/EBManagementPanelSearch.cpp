// The panel's shelf search: the runner with its progress dialog on the UI thread, the worker that
// searches under the shelf's storage lock, and the outcome shown on the UI thread.
#include "shelfui/BookListOperations.h"
#include "shelfui/EBManagementPanel.h"
#include "shelfui/MessageDlg.h"
#include "shelfui/ShelfOperation.h"

#include "shelf/BookShelf.h"

#include "platform/Exception.h"
#include "platform/Interlocked.h"
#include "platform/Message.h"
#include "platform/SETranslator.h"
#include "platform/TextConv.h"
#include "platform/Thread.h"
#include "platform/window/MessageBox.h"

#include <ctime>
#include <memory>

namespace {

constexpr UINT kErrorStringId = 6004; // "Processing interrupted by an error."

struct SSearchBlock {
    CEBManagementPanel* panel;
    CBookShelf* shelf;
    CMessageDlg* dialog;
    // Cleared when the dialog never ran: the worker then ends without searching.
    bool run;
};

} // namespace

struct CEBManagementPanel::SSearchOutcome {
    const CBookShelf::RecordList* results; // null when the search failed
    DWORD field;
    time_t time;
};

void CEBManagementPanel::OnSearch()
{
    CBookShelf* shelf = m_controller ? m_controller->GetShelf() : nullptr;
    if (shelf == nullptr)
        return;
    SetContinueFlag(&m_continueFlag, 1);
    m_searchField = static_cast<DWORD>(m_searchPanel.GetSearchField());
    m_searchPanel.GetSearchText(&m_searchText);
    SSearchBlock block{this, shelf, nullptr, true};
    CWinThread* thread = AfxBeginThread(&SearchThreadProc, &block, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread == nullptr)
        return;
    // Kept until it has ended: the block lives on this stack.
    thread->m_bAutoDelete = FALSE;
    CMessageDlg dialog(kSearchProgressCaption, shelf, thread, &m_continueFlag, PROGRESS_SEARCH, m_list.GetWindow(),
                       FALSE);
    block.dialog = &dialog;
    {
        CRunningShelfOperation running(&m_continueFlag);
        dialog.DoModal();
        if (CWinThread* held = dialog.TakeHeldThread()) {
            block.run = false;
            held->ResumeThread();
        }
        // The worker may still be sending its outcome: its message is served while waiting.
        while (MsgWaitForMultipleObjects(1, &thread->m_hThread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        }
    }
    delete thread;
}

UINT CEBManagementPanel::SearchThreadProc(LPVOID parameter)
{
    InstallSETranslator();
    auto* block = static_cast<SSearchBlock*>(parameter);
    if (!block->run)
        return 0;
    try {
        CStorageLockScope locks(ChooseStorageLocks(block->shelf->GetStorage(), nullptr));
        block->panel->RunSearchAndShow(block->dialog);
    } catch (CException* e) {
        e->Delete();
        block->dialog->PostDone();
        return static_cast<UINT>(-1);
    }
    return 0;
}

void CEBManagementPanel::RunSearchAndShow(CMessageDlg* dialog)
{
    const time_t now = std::time(nullptr);
    SSearchOutcome outcome{nullptr, m_searchField, now};
    try {
        outcome.results =
            &m_controller->SearchRecords(&m_continueFlag, m_searchField, m_searchText, static_cast<DWORD>(now));
    } catch (CException* e) {
        e->Delete();
        outcome.results = nullptr;
    }
    // Rows, labels and message boxes belong to the UI thread; the worker waits meanwhile, so the
    // results stay as the search left them.
    SendMessage(UM_SEARCH_OUTCOME, 0, reinterpret_cast<LPARAM>(&outcome));
    dialog->PostDone();
}

void CEBManagementPanel::ShowSearchOutcome(const SSearchOutcome& outcome)
{
    int count = 0;
    if (outcome.results == nullptr) {
        AfxMessageBox(kErrorStringId, MB_ICONSTOP);
        m_controller->Clear();
    } else {
        m_controller->ShowSearchResults(*outcome.results, outcome.field);
        count = static_cast<int>(outcome.results->GetCount());
    }
    Show(m_searchTimeLabel, TRUE);
    SetCountLabel(count);
    SetSearchTimeLabel(outcome.time);
    // A cancelled search says nothing of what it did not find.
    if (count == 0 && ContinueFlagSet(&m_continueFlag)) {
        CWnd* list = m_list.GetWindow();
        ::MessageBox(list != nullptr ? list->GetSafeHwnd() : GetSafeHwnd(), Utf8ToUtf16(kNoBooksFoundText).c_str(),
                     Utf8ToUtf16(kSearchMessageCaption).c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}

LRESULT CEBManagementPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_SEARCH_OUTCOME) {
        ShowSearchOutcome(*reinterpret_cast<const SSearchOutcome*>(lParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
