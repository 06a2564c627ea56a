/*
 * Counts the users of the store client and turns the client's raw download records into progress
 * objects for one observer. The client knows only a plain function, so the living purchaser is
 * kept in an atomic pointer that the static callback looks up. Each record is copied, stored as
 * the last one and passed on, all on the client's thread.
 */
#include "app/main/RV.h"

#include "platform/Exception.h"
#include "platform/Interlocked.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<CRVPurchaser*> g_purchaser{nullptr};
// Held around a change of the guard count together with its Rv_Init or Rv_Fin, so that the last
// guard's Rv_Fin on one thread never comes after the next first guard's Rv_Init on another.
std::mutex g_guardMutex;

// Types without a case of their own, RV_RECORD_FAILED for instance, become RV_STATUS_UNKNOWN.
DWORD StatusOfRecordType(BYTE type)
{
    switch (type) {
    case RV_RECORD_CANCELLED:
        return RV_STATUS_CANCELLED;
    case RV_RECORD_NETWORK:
        return RV_STATUS_NETWORK;
    case RV_RECORD_DISK_FULL:
        return RV_STATUS_DISK_FULL;
    case RV_RECORD_NO_STORE:
        return RV_STATUS_SETTINGS;
    default:
        return RV_STATUS_UNKNOWN;
    }
}

} // namespace

LONG volatile CRV::s_guards = 0;

CRV::CRV()
{
    std::lock_guard lock(g_guardMutex);
    // A constructor that throws gets no destructor call, so the count must be taken back here.
    if (InterlockedIncrement(&s_guards) == 1 && !Rv_Init()) {
        InterlockedDecrement(&s_guards);
        AfxThrowResourceException();
    }
}

CRV::~CRV()
{
    std::lock_guard lock(g_guardMutex);
    if (InterlockedDecrement(&s_guards) == 0)
        Rv_Fin();
}

LONG CRV::LiveGuards() { return InterlockedExchangeAdd(&s_guards, 0); }

CRVPurchaser::CRVPurchaser(IProgressObserver* observer) : m_observer(observer)
{
    // The base class has already initialised the client, and the pointer is set before
    // registration so that the first record finds its receiver.
    g_purchaser = this;
    Rv_SetCBDownload(&CRVPurchaser::DownloadCallback);
}

CRVPurchaser::~CRVPurchaser()
{
    // Unregistering comes first: the standard client waits here for a callback still running, so
    // none uses this object afterwards.
    Rv_CancelCBDownload();
    CRVPurchaser* self = this;
    g_purchaser.compare_exchange_strong(self, nullptr);
}

SRVProgress CRVPurchaser::GetLastRecord() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_last;
}

void CRVPurchaser::ClearLastRecord()
{
    CSingleLock lock(&m_lock, TRUE);
    m_last = SRVProgress{};
}

void CRVPurchaser::Receive(const SRVProgress& progress)
{
    {
        CSingleLock lock(&m_lock, TRUE);
        m_last = progress;
    }
    if (m_observer)
        m_observer->OnProgress(progress);
}

void CRVPurchaser::DownloadCallback(const RV_DOWNLOAD_RECORD* record)
{
    if (!record)
        return;
    SRVProgress progress;
    progress.percent = record->percent;
    progress.total = record->total;
    progress.current = record->current;
    progress.title = record->title;
    progress.author = record->author;
    progress.text3 = record->text3;
    progress.text4 = record->text4;
    if (record->type != RV_RECORD_PROGRESS) {
        // The client stores the code before it calls back, so this reads the code of this very
        // record; only the low 16 bits are kept.
        progress.errorCode = Rv_GetErrorCode() & 0xFFFF;
        progress.status = StatusOfRecordType(record->type);
    }
    if (CRVPurchaser* purchaser = g_purchaser.load())
        purchaser->Receive(progress);
}
