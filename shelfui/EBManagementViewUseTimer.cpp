// The card-slot polling of the bookshelf view: the manager made with the card-slot settings, the
// 3000 ms poll, the card worker, the card-slot dialog and the wait for the worker when the window
// goes.
#include "shelfui/EBManagementViewUseTimer.h"

#include "shelfui/ListItem.h"
#include "shelfui/ShelfOperation.h"

#include "app/AppEnvironment.h"
#include "shelf/BookShelf.h"
#include "shelf/BookShelfManager.h"
#include "shelf/EBookStorage.h"
#include "shelf/MgrTblFile.h"
#include "ui/FPDriveSelection.h"

#include "platform/Exception.h"
#include "platform/SETranslator.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/window/MessageBox.h"

#include <atomic>

IMPLEMENT_DYNCREATE(CEBManagementViewUseTimer, CEBManagementView)

namespace {

constexpr const char* kPollingEventName = "PCFPPollingEvent";
constexpr const char16_t* kNoTimerText = u"リソース不足のためFlashpod抜き差しの自動検出ができません";

// Signalled while no card worker runs; made by the first view's creation.
std::atomic<HANDLE> PCFPPollingEvent{nullptr};
// 0 from the start of a card worker until its end; the poll starts none while it is 0.
std::atomic<int> NoCardWorker{1};

} // namespace

// Ticks during a worker's run are dropped, not saved up: if a worker starts at one tick and takes
// 7 seconds, the ticks at 3 and 6 seconds do nothing and the one at 9 looks at the slot again.
BOOL CardPollMayRun(const SCardPollConditions& c)
{
    return c.managerExists && c.timerId == kCardPollTimerId && c.viewVisible && c.option != FP_DRIVE_DISABLED &&
           c.noCardWorker;
}

char CardDriveArgument(DWORD option, char letter)
{
    // The letter counts for a fixed drive only: 'E' stays 'E' there, but gives 0 for automatic and
    // 0xFF for any other option.
    if (option == FP_DRIVE_AUTOMATIC)
        return 0;
    return option == FP_DRIVE_FIXED ? letter : static_cast<char>(0xFF);
}

BEGIN_MESSAGE_MAP(CEBManagementViewUseTimer, CEBManagementView)
ON_COMMAND(ID_FP_SETTINGS, &CEBManagementViewUseTimer::OnFPSettings)
END_MESSAGE_MAP()

CEBManagementViewUseTimer::CEBManagementViewUseTimer() = default;

CEBManagementViewUseTimer::~CEBManagementViewUseTimer()
{
    // Runs even when BuildWindowContents failed before loading the bitmaps.
    CBookItem::FreeBookRowBitmaps();
    CBookmarkItem::FreeBookmarkRowBitmap();
}

BOOL CEBManagementViewUseTimer::BuildWindowContents()
{
    CString root;
    CAppEnvironment::Instance()->GetAppDataFolder(root);
    // The settings are read first because the manager's constructor takes the drive argument made
    // from them.
    CFPDriveSelection::LoadCardSlotSettings(&m_option, &m_letter);
    m_manager = std::make_unique<CBookShelfManager>(static_cast<const char*>(root), m_hWnd,
                                                    CardDriveArgument(m_option, m_letter));
    if (!MakeChildWindows())
        return FALSE;
    CBookItem::LoadBookRowBitmaps();
    CBookmarkItem::LoadBookmarkRowBitmap();
    m_timerId = SetTimer(kCardPollTimerId, kCardPollIntervalMs);
    // A missing timer is no failure: the view opens with its shelves and only the polling is lost.
    if (m_timerId == 0)
        AfxMessageBox(kNoTimerText, MB_OK);
    return TRUE;
}

int CEBManagementViewUseTimer::OnCreate(LPCREATESTRUCT cs)
{
    try {
        if (CEBManagementView::OnCreate(cs) == -1)
            return -1;
        // The event is static, so a later view finds it and makes none. It starts signalled
        // because no worker runs yet; otherwise the first wait for a worker would not end.
        if (PCFPPollingEvent.load() == nullptr) {
            HANDLE event = ::CreateEvent(nullptr, TRUE, TRUE, kPollingEventName);
            if (event == nullptr)
                return -1;
            PCFPPollingEvent = event;
            NoCardWorker = 1;
        }
    } catch (CException* e) {
        e->ReportError(MB_ICONERROR);
        e->Delete();
        return -1;
    }
    return 0;
}

void CEBManagementViewUseTimer::OnTimer(UINT_PTR id)
{
    if (id == kCardPollTimerId) {
        PollCardSlot(id);
        return;
    }
    CEBManagementView::OnTimer(id);
}

void CEBManagementViewUseTimer::PollCardSlot(UINT_PTR id)
{
    const SCardPollConditions conditions{m_manager != nullptr, id, IsWindowVisible(), m_option, NoCardWorker.load()};
    if (!CardPollMayRun(conditions))
        return;
    if (CBookShelf* card = m_manager->GetShelf(SHELF_PC_CARD)) {
        CEBookStorage* storage = card->GetStorage();
        // A shelf whose storage is gone needs detaching. The worker gets no order for that: it
        // finds the shelf still there and detaches it.
        if (storage == nullptr || !storage->IsAvailable())
            StartCardWorker();
        return;
    }
    // The disabled option was turned away above, so 0 stands for automatic detection here. The
    // worker starts only if the manager answers TRUE, and attaches since there is no shelf.
    if (m_manager->SetCardDrive(m_option == FP_DRIVE_FIXED ? m_letter : 0))
        StartCardWorker();
}

void CEBManagementViewUseTimer::StartCardWorker()
{
    // Event and flag are cleared before the thread starts. Cleared afterwards, they could wipe out
    // the end signal of a quick worker, and polling would stop for good.
    SetCardWorkerEvent(FALSE);
    // SetCardWorkerEvent leaves the flag alone when there is no event or the event call fails, so
    // it is written here too.
    NoCardWorker = 0;
    if (AfxBeginThread(&CEBManagementViewUseTimer::CardShelfThreadProc, m_manager.get()) == nullptr) {
        // No worker: polling goes on at the next tick.
        SetCardWorkerEvent(TRUE);
        NoCardWorker = 1;
        return;
    }
    ::Sleep(0);
}

UINT CEBManagementViewUseTimer::CardShelfThreadProc(LPVOID parameter)
{
    auto* manager = static_cast<CBookShelfManager*>(parameter);
    UINT exitCode = 0;
    try {
        InstallSETranslator();
        if (manager->GetShelf(SHELF_PC_CARD) != nullptr) {
            // Only detaching takes this lock; it is released at the end of the block, before the
            // end of the worker is signalled.
            CSingleLock lock(&CardStorageLock, TRUE);
            manager->DetachCardShelf();
        } else {
            manager->AttachCardShelf();
        }
    } catch (CException* e) {
        // The exception ends here so that the signal below is still given; without it no poll
        // would start a worker again and WaitForCardWorker would wait without end.
        e->Delete();
        exitCode = static_cast<UINT>(-1);
    }
    SetCardWorkerEvent(TRUE);
    return exitCode;
}

void CEBManagementViewUseTimer::SetCardWorkerEvent(BOOL set)
{
    HANDLE event = PCFPPollingEvent.load();
    if (event == nullptr)
        return;
    // The event changes before the flag. With the flag raised first, a poll could start the next
    // worker and reset the event, and the ending worker would then signal it while that one runs.
    if (set ? ::SetEvent(event) : ::ResetEvent(event))
        NoCardWorker = set ? 1 : 0;
}

BOOL CEBManagementViewUseTimer::IsCardWorkerRunning()
{
    HANDLE event = PCFPPollingEvent.load();
    // A zero timeout only tests the event, and being manual reset it keeps its state.
    return event != nullptr && ::WaitForSingleObject(event, 0) != WAIT_OBJECT_0;
}

void CEBManagementViewUseTimer::WaitForCardWorker()
{
    // The worker's shelf notice is answered meanwhile.
    if (HANDLE event = PCFPPollingEvent.load())
        WaitServingSentMessages(&event, 1);
}

void CEBManagementViewUseTimer::OnFPSettings()
{
    CFPDriveSelection dialog(IDD_FP_SETTINGS, m_option, m_letter, nullptr);
    // The new settings come back through OnFPSettingsChanged, not through the result of DoModal.
    dialog.SetNotifyView(this);
    dialog.DoModal();
}

void CEBManagementViewUseTimer::OnFPSettingsChanged(DWORD option, char letter)
{
    if (option != m_option || letter != m_letter || option == FP_DRIVE_DISABLED) {
        // A running card worker may hold the card-shelf lock while its notice waits for this
        // thread: it ends first.
        WaitForCardWorker();
        // The wait answers sent messages but dispatches no timer message, so no poll can start a
        // new worker before this detach.
        if (m_manager)
            m_manager->DetachCardShelf();
    }
    m_option = option;
    m_letter = letter;
}

void CEBManagementViewUseTimer::OnDestroy()
{
    // The timer goes first, so that no further tick starts a worker.
    if (m_timerId != 0) {
        KillTimer(m_timerId);
        m_timerId = 0;
    }
    // Raised before the wait, since that wait has no time limit.
    IndexScanAbort = 1;
    WaitForCardWorker();
    // The handle is closed only after the worker has signalled it; from then on the static
    // functions find null and do nothing.
    if (HANDLE event = PCFPPollingEvent.exchange(nullptr))
        ::CloseHandle(event);
    CEBManagementView::OnDestroy();
}
