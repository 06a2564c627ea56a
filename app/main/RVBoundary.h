// The store download's command target: the queue of download tickets, the download of each
// ticket under the progress dialog, the store's web pages and whether the store can be reached.
// The application object routes every command to it first and works the queue off at idle time.
#pragma once

#include "app/main/RV.h"
#include "platform/CString.h"
#include "platform/Types.h"
#include "platform/window/CmdTarget.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CContentsDownloadDlg;

// Commands of the boundary.
inline constexpr UINT ID_STORE_TOP = 102;
inline constexpr UINT ID_STORE_ENTRANCE = 3001;
inline constexpr UINT ID_SUPPORT_SITE = 3023;

// The operation named in an error text: the download of a book (string 5505).
inline constexpr UINT STORE_OPERATION_DOWNLOAD = 256;

// The text of a download's error status, with the operation's name in it.
CString FormatStoreError(DWORD status, UINT operation);

// Opens a web address in the browser; FALSE when it could not be started.
typedef BOOL (*PFNOPENURLINBROWSER)(const char* url);
// Installs the opener of the store's pages (null: the desktop's); returns the one it replaces.
PFNOPENURLINBROWSER SetStorePageOpener(PFNOPENURLINBROWSER opener);

class CRVBoundary : public CCmdTarget, public CRVPurchaser::IProgressObserver {
public:
    CRVBoundary();
    ~CRVBoundary() override;
    CRVBoundary(const CRVBoundary&) = delete;
    CRVBoundary& operator=(const CRVBoundary&) = delete;

    // Copies a ticket (a path of kind 4) into the download folder and queues the copy, once.
    // Throws CFileException* when the copy fails.
    void QueueDownloadTicket(const char* path);
    // Downloads every queued ticket, each under the progress dialog; TRUE when the queue was not
    // empty. Throws CResourceException* when the store client cannot start: the queue is then
    // kept, and not tried again until another ticket is queued.
    BOOL ProcessDownloadQueue();

    // Each record of the running download, on the client's thread.
    void OnProgress(const SRVProgress& progress) override { OnDownloadProgress(progress); }
    void OnDownloadProgress(const SRVProgress& progress);

    // The store's reachability, answered at once from the last probe (0 before any answer); a
    // probe older than ms starts a new one on a worker thread.
    int IsStoreReachable(DWORD ms);

    // Command handlers: the store's pages, and the cancel of the running download that the
    // progress dialog passes on (not taken while no download runs).
    void OnStoreTop();
    void OnStoreEntrance();
    void OnSupportSite();
    BOOL OnCancelDownload(UINT id);
    void OnUpdateAlwaysEnabled(CCmdUI* ui);
    void OnUpdateStoreEntrance(CCmdUI* ui);

    const std::deque<CString>& GetQueue() const { return m_queue; }

private:
    DECLARE_MESSAGE_MAP()

    void OpenStorePage(UINT id);
    void DeleteTicketCopy(const CString& path);
    void Probe();

    std::deque<CString> m_queue;
    bool m_parked = false;
    CContentsDownloadDlg* m_dialog = nullptr;
    CRVPurchaser* m_purchaser = nullptr;

    std::mutex m_probeMutex;
    bool m_probed = false;
    bool m_probing = false;
    DWORD m_probeTick = 0;
    int m_reachable = 0;
    std::thread m_probeThread;
};
