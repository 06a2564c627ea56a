/*
 * Collects download tickets in the download folder, works them off one by one under a modal
 * progress dialog, opens the store's pages and remembers whether the store answered. Download
 * records arrive on the client's thread, are written into the dialog under the dialog's lock and
 * announced by a posted message. The reachability probe has a thread and a mutex of its own, so a
 * caller gets the last answer without waiting for the network.
 */
#include "app/main/RVBoundary.h"

#include "app/AppEnvironment.h"
#include "app/main/ContentsDownloadDlg.h"
#include "bookfile/KVFFile.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/FileApi.h"
#include "platform/TextConv.h"
#include "platform/window/Browser.h"
#include "platform/window/MessageBox.h"

#include <atomic>
#include <string>

namespace {

constexpr size_t kMaxTicketNameChars = 260;

BOOL OpenInDesktopBrowser(const char* url) { return OpenWebAddress(Utf8ToUtf16(url).c_str()); }

std::atomic<PFNOPENURLINBROWSER> g_opener{nullptr};

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

CString WithSeparator(CString folder)
{
    // The empty test comes first, so the last character is never looked up at index -1.
    if (folder.IsEmpty() || (folder[folder.GetLength() - 1] != '\\' && folder[folder.GetLength() - 1] != '/'))
        folder += '/';
    return folder;
}

CString DownloadFolder()
{
    CString folder;
    CAppEnvironment::Instance()->GetDownloadFolder(folder);
    return WithSeparator(folder);
}

} // namespace

PFNOPENURLINBROWSER SetStorePageOpener(PFNOPENURLINBROWSER opener) { return g_opener.exchange(opener); }

// A status without a case, RV_STATUS_NONE included, gets text 6110. Only the first %s is replaced,
// by nothing when the operation is not the download; a text without %s is returned as it is.
CString FormatStoreError(DWORD status, UINT operation)
{
    UINT id;
    switch (status) {
    case RV_STATUS_NETWORK:
        id = 6101;
        break;
    case RV_STATUS_DISK_FULL:
        id = 6108;
        break;
    case RV_STATUS_SETTINGS:
        id = 6010;
        break;
    case RV_STATUS_CANCELLED:
        id = 6107;
        break;
    default:
        id = 6110;
        break;
    }
    std::string text = LoadText(id).GetString();
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, operation == STORE_OPERATION_DOWNLOAD ? LoadText(5505).GetString() : "");
    return CString(text);
}

CRVBoundary::CRVBoundary() = default;

// The probe thread writes to members of this object, and destroying a std::thread that was not
// joined ends the program, so the destructor waits for it.
CRVBoundary::~CRVBoundary()
{
    if (m_probeThread.joinable())
        m_probeThread.join();
}

void CRVBoundary::QueueDownloadTicket(const char* path)
{
    if (!path || GetBookFileKind(path) != 4)
        return;
    std::string source = path;
    size_t slash = source.find_last_of("/\\");
    std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    if (name.size() > kMaxTicketNameChars)
        name.resize(kMaxTicketNameChars);
    CString destination = DownloadFolder() + name.c_str();
    // Duplicates are found by destination and before the copy, so a ticket waiting in the queue is
    // not overwritten by another of the same name.
    for (const CString& queued : m_queue) {
        if (queued == destination)
            return;
    }
    // A ticket that already lies in the download folder is queued where it is, never copied
    // onto itself.
    if (destination != CString(source)) {
        if (!CopyFileA(source.c_str(), destination, FALSE))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), source.c_str());
    }
    // This replaces all attributes, so a read-only flag copied along with the source cannot block
    // the later deletion.
    SetFileAttributesA(destination, FILE_ATTRIBUTE_TEMPORARY);
    m_queue.push_back(destination);
    // A new ticket lifts the pause left by a failed client start, and the older tickets get
    // another try with it.
    m_parked = false;
}

// The dialog exists before the purchaser, so the first record already finds it through m_dialog.
// TRUE says only that there was work, not that a download succeeded.
BOOL CRVBoundary::ProcessDownloadQueue()
{
    if (m_queue.empty() || m_parked)
        return FALSE;
    CString folder = DownloadFolder();

    auto dialog = std::make_unique<CContentsDownloadDlg>(this);
    m_dialog = dialog.get();
    std::unique_ptr<CRVPurchaser> purchaser;
    try {
        purchaser = std::make_unique<CRVPurchaser>(this);
    } catch (CException*) {
        // Reported once by the caller; the tickets wait for the next one queued.
        m_dialog = nullptr;
        m_parked = true;
        throw;
    }
    m_purchaser = purchaser.get();

    auto finish = [&] {
        // No record comes once the purchaser is gone, so the dialog can go after it.
        m_purchaser = nullptr;
        purchaser.reset();
        m_dialog = nullptr;
        dialog.reset();
    };
    try {
        while (!m_queue.empty()) {
            CString ticket = m_queue.front();
            if (GetFileAttributesA(ticket) == INVALID_FILE_ATTRIBUTES) {
                AfxMessageBox(6008, MB_ICONEXCLAMATION);
                // Without this removal the loop would meet the same missing ticket for ever.
                m_queue.pop_front();
                continue;
            }
            // Clearing must precede the start: records may arrive on the client's thread before
            // DoModal runs, and clearing later could wipe one out.
            purchaser->ClearLastRecord();
            dialog->Reset();
            if (!Rv_ContentDownload(ticket, folder, folder)) {
                // No record will come: the dialog is ended by one of the boundary's own.
                SRVProgress failed;
                failed.status = RV_STATUS_UNKNOWN;
                OnDownloadProgress(failed);
            }
            dialog->DoModal();
            // The ticket stays at the front while it downloads, so queueing it again in that time
            // is recognised as a duplicate. It is removed and its file deleted whatever the
            // outcome was.
            m_queue.pop_front();
            DeleteTicketCopy(ticket);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return TRUE;
}

// A file already gone counts as deleted. Otherwise the attributes are reset and the deletion is
// tried once more; a second failure is shown to the user but not thrown, so the remaining tickets
// are still processed.
void CRVBoundary::DeleteTicketCopy(const CString& path)
{
    if (DeleteFileA(path))
        return;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND)
        return;
    SetFileAttributesA(path, FILE_ATTRIBUTE_TEMPORARY);
    if (DeleteFileA(path))
        return;
    error = GetLastError();
    CFileException* failure = new CFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                                                 static_cast<LONG>(error), path);
    failure->ReportError();
    failure->Delete();
}

// Runs on the client's thread for real records, and on the caller's thread when
// ProcessDownloadQueue reports a download that did not start. An error status is tested before the
// percentage, so a failure at 100 percent still counts as failed.
void CRVBoundary::OnDownloadProgress(const SRVProgress& progress)
{
    CContentsDownloadDlg* dialog = m_dialog;
    if (!dialog)
        return;
    CSingleLock lock(&dialog->m_lock, TRUE);
    dialog->m_title = progress.title;
    dialog->m_author = progress.author;
    dialog->m_current = progress.current;
    dialog->m_total = progress.total;
    dialog->m_percent = static_cast<int>(progress.percent);
    if (progress.status != RV_STATUS_NONE) {
        dialog->m_state = DOWNLOAD_STATE_FAILED;
        dialog->m_statusText = FormatStoreError(progress.status, STORE_OPERATION_DOWNLOAD);
        dialog->m_errorCode = progress.errorCode;
    } else if (progress.percent >= 100 && progress.current == progress.total) {
        // Only the ticket's last book at its end completes the download.
        dialog->m_state = DOWNLOAD_STATE_DONE;
        dialog->m_statusText = LoadText(5011);
    } else {
        dialog->m_state = DOWNLOAD_STATE_RUNNING;
        CString percent;
        // String 5402 serves as the format and receives one int, so its placeholder must match
        // that.
        percent.Format(LoadText(5402).GetString(), static_cast<int>(progress.percent));
        dialog->m_statusText = LoadText(5009) + percent;
    }
    // Posting does not wait for the window's thread, which may itself be waiting for the lock held
    // here. Without a window yet, the fields alone carry the state.
    if (dialog->m_progressWindow)
        PostMessage(dialog->m_progressWindow, UM_DOWNLOAD_PROGRESS, 0, 0);
}

int CRVBoundary::IsStoreReachable(DWORD ms)
{
    std::lock_guard lock(m_probeMutex);
    DWORD now = GetTickCount();
    // The unsigned difference survives the wrap of the tick counter: a probe at 0xFFFFFF00 asked
    // about at 0x100 is 0x200, or 512 ms, old and still fresh for ms = 1000.
    bool fresh = m_probed && now - m_probeTick < ms;
    if (!fresh && !m_probing) {
        m_probed = true;
        m_probing = true;
        m_probeTick = now;
        // A probe that is not running any more has ended or is about to.
        if (m_probeThread.joinable())
            m_probeThread.join();
        m_probeThread = std::thread([this] { Probe(); });
    }
    return m_reachable;
}

void CRVBoundary::Probe()
{
    int reachable = 0;
    try {
        // The guard keeps the client initialised for the request. While a purchaser lives the
        // count stays above zero, so the end of a probe does not call Rv_Fin and with it cancel
        // the download.
        CRV guard;
        reachable = Rv_HttpStatus() ? 1 : 0;
    } catch (CException* failure) {
        // A client that cannot start counts as not reachable; an exception leaving the thread
        // function would end the program.
        failure->Delete();
    }
    std::lock_guard lock(m_probeMutex);
    m_reachable = reachable;
    // The age is counted from the answer, not from the start, so a slow probe does not expire as
    // soon as it ends.
    m_probeTick = GetTickCount();
    m_probing = false;
}

BEGIN_MESSAGE_MAP(CRVBoundary, CCmdTarget)
ON_COMMAND(ID_STORE_TOP, &CRVBoundary::OnStoreTop)
ON_COMMAND(ID_STORE_ENTRANCE, &CRVBoundary::OnStoreEntrance)
ON_COMMAND(ID_SUPPORT_SITE, &CRVBoundary::OnSupportSite)
ON_COMMAND_EX(IDCANCEL, &CRVBoundary::OnCancelDownload)
ON_UPDATE_COMMAND_UI(ID_STORE_TOP, &CRVBoundary::OnUpdateAlwaysEnabled)
ON_UPDATE_COMMAND_UI(ID_SUPPORT_SITE, &CRVBoundary::OnUpdateAlwaysEnabled)
ON_UPDATE_COMMAND_UI(ID_STORE_ENTRANCE, &CRVBoundary::OnUpdateStoreEntrance)
END_MESSAGE_MAP()

void CRVBoundary::OnStoreTop() { OpenStorePage(ID_STORE_TOP); }

void CRVBoundary::OnStoreEntrance() { OpenStorePage(ID_STORE_ENTRANCE); }

void CRVBoundary::OnSupportSite() { OpenStorePage(ID_SUPPORT_SITE); }

// FALSE lets the command travel on to other handlers. Cancelling is only a request; the download
// ends when its closing record arrives.
BOOL CRVBoundary::OnCancelDownload(UINT)
{
    if (!m_purchaser)
        return FALSE;
    Rv_CancelDownload();
    return TRUE;
}

void CRVBoundary::OnUpdateAlwaysEnabled(CCmdUI* ui) { ui->Enable(TRUE); }

// The entry stays disabled until a first probe has succeeded, and each update may start a new
// probe once the last answer is a second old.
void CRVBoundary::OnUpdateStoreEntrance(CCmdUI* ui) { ui->Enable(IsStoreReachable(1000) != 0 ? TRUE : FALSE); }

void CRVBoundary::OpenStorePage(UINT id)
{
    CAppEnvironment* env = CAppEnvironment::Instance();
    CString url;
    // An id other than the two tested here leads to the support site.
    BOOL read = id == ID_STORE_TOP        ? env->GetServiceTopUrl(url)
                : id == ID_STORE_ENTRANCE ? env->GetServiceRegistrationUrl(url)
                                          : env->GetSupportSiteUrl(url);
    if (!read || url.IsEmpty()) {
        AfxMessageBox(6010, MB_ICONSTOP);
        return;
    }
    PFNOPENURLINBROWSER opener = g_opener.load();
    if (!(opener ? opener : &OpenInDesktopBrowser)(url))
        AfxMessageBox(6013, MB_ICONEXCLAMATION);
}
