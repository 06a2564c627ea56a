// The guard around the store client, and the purchaser: the one object that receives a
// download's records and hands each to its observer.
#pragma once

#include "app/main/StoreClient.h"
#include "platform/CString.h"
#include "platform/Sync.h"
#include "platform/Types.h"

// While one guard lives the store client is initialised: the first guard calls Rv_Init (a zero
// result throws CResourceException and counts the guard out again), the last one Rv_Fin.
class CRV {
public:
    CRV();
    virtual ~CRV();
    CRV(const CRV&) = delete;
    CRV& operator=(const CRV&) = delete;

    static LONG LiveGuards();

private:
    static LONG volatile s_guards;
};

// Error statuses of a progress record.
enum : DWORD {
    RV_STATUS_NONE = 0,
    RV_STATUS_NETWORK = 5,
    RV_STATUS_DISK_FULL = 7,
    RV_STATUS_SETTINGS = 9,
    RV_STATUS_CANCELLED = 10,
    RV_STATUS_UNKNOWN = 11,
};

// One record of a download, as the observer sees it.
struct SRVProgress {
    DWORD status = RV_STATUS_NONE;
    DWORD errorCode = 0;
    DWORD percent = 0;
    DWORD total = 0;
    DWORD current = 0;
    CString title;
    CString author;
    CString text3;
    CString text4;
};

// At most one purchaser lives at a time; while it does, the client's records reach its observer
// (on the client's thread).
class CRVPurchaser : public CRV {
public:
    class IProgressObserver {
    public:
        virtual ~IProgressObserver() = default;
        virtual void OnProgress(const SRVProgress& progress) = 0;
    };

    explicit CRVPurchaser(IProgressObserver* observer);
    ~CRVPurchaser() override;

    SRVProgress GetLastRecord() const;
    void ClearLastRecord();

    // The function registered with the client.
    static void DownloadCallback(const RV_DOWNLOAD_RECORD* record);

private:
    void Receive(const SRVProgress& progress);

    IProgressObserver* m_observer;
    mutable CCriticalSection m_lock;
    SRVProgress m_last;
};
