/*
 * Downloads the books listed in a ticket file on a worker thread and reports through one
 * registered callback. The Rv_ functions forward to an installed client or, without one, to a
 * standard client built on first use. A run reads the ticket, fetches its books in order and
 * delivers progress and end records. m_runMutex guards the run's state and its abort object, while
 * m_callbackMutex is held during each callback; where both are needed, the callback mutex is taken
 * first.
 */
#include "app/main/StoreClient.h"

#include "app/AppEnvironment.h"
#include "app/main/DownloadTicket.h"
#include "platform/FileApi.h"
#include "platform/net/CurlUrlDownloader.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr DWORD kPieceBytes = 256 * 1024;

std::atomic<IStoreClient*> g_installed{nullptr};

// The client is chosen anew on each call, so exchanging it between Rv_Init and Rv_Fin would send
// the two calls to different clients.
IStoreClient& Client()
{
    if (IStoreClient* installed = g_installed.load(std::memory_order_acquire))
        return *installed;
    static CStoreClient standard;
    return standard;
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

std::string FolderWithSeparator(const char* folder)
{
    std::string path = folder ? folder : "";
    // An empty folder stays empty, which makes the file paths relative to the current directory;
    // "books" becomes "books/".
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path;
}

// Reads a whole ticket file of at most the ticket size; 0, or the system error (13 for one too
// large).
DWORD ReadTicket(const char* path, std::string& text)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD error = 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        error = GetLastError();
    else if (size.QuadPart > static_cast<LONGLONG>(kMaxDownloadTicketBytes))
        error = ERROR_INVALID_DATA;
    else {
        // The size has passed the limit before memory is taken, and the text is then cut to the
        // bytes actually read.
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr))
            error = GetLastError();
        else
            text.resize(read);
    }
    CloseHandle(file);
    return error;
}

} // namespace

// One download: the ticket's books one after the other, on the worker thread.
class CStoreClient::CRun {
public:
    // The strings are the run's own copies, so the caller's pointers need not outlive the call.
    // The abort object belongs to the client, which deletes it only after joining the thread.
    CRun(CStoreClient& client, std::string ticket, std::string folder, CUrlAbort& abort)
        : m_client(client),
          m_ticket(std::move(ticket)),
          m_folder(std::move(folder)),
          m_abort(abort)
    {}

    void Run()
    {
        CString store;
        if (!CAppEnvironment::Instance()->GetStoreUrl(store) || store.IsEmpty())
            return End(RV_RECORD_NO_STORE, 0);
        std::string text;
        if (DWORD error = ReadTicket(m_ticket.c_str(), text))
            return End(RV_RECORD_FAILED, error);
        std::vector<SDownloadTicketBook> books;
        if (!ParseDownloadTicket(text, books))
            return End(RV_RECORD_FAILED, ERROR_INVALID_DATA);

        m_total = static_cast<WORD>(books.size());
        for (size_t i = 0; i < books.size(); ++i) {
            m_current = static_cast<WORD>(i + 1);
            m_title = books[i].title;
            m_author = books[i].author;
            m_fileName = books[i].fileName;
            m_url = JoinStoreAddress(store.GetString(), books[i].address);
            // Reset here so that a cancel between two books does not report the previous book's
            // 100 percent.
            m_percent = 0;
            // Books finished before the cancel stay in the folder.
            if (m_abort.IsAborted())
                return End(RV_RECORD_CANCELLED, 0);
            BYTE failure = 0;
            DWORD code = 0;
            if (!FetchBook(&failure, &code))
                return End(failure, code);
        }
    }

private:
    // The current book into the download folder; FALSE with the end's type and code.
    BOOL FetchBook(BYTE* failure, DWORD* code)
    {
        // The book is written to a ".part" file and renamed only when complete, so a partial
        // download does not appear under the final name.
        CCurlUrlDownloader downloader(m_client.m_bookLimits);
        std::unique_ptr<IUrlDownload> download = downloader.Open(m_url.c_str(), &m_abort);
        if (!download) {
            // A status with which the server refused the request is preferred to the system error
            // as the reported code.
            DWORD refused = GetLastRefusedHttpStatus();
            return FailDownload(refused != 0 ? refused : GetLastError(), failure, code);
        }
        std::string part = m_folder + m_fileName + ".part";
        std::string final = m_folder + m_fileName;
        HANDLE file =
            CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return FailWrite(GetLastError(), failure, code);
        // This record at 0 percent lets the observer show title and author before the first bytes
        // arrive.
        Deliver(RV_RECORD_PROGRESS, 0);

        ULONGLONG announced = 0;
        // A length of zero counts as unknown, which also keeps the percentage below from dividing
        // by zero; the book then reports only 0 and 100.
        BOOL known = download->QueryContentLength(&announced) && announced > 0;
        ULONGLONG received = 0;
        std::vector<char> buffer(kPieceBytes);
        for (;;) {
            DWORD read = 0;
            if (!download->Read(buffer.data(), kPieceBytes, &read)) {
                // The error is saved before CloseHandle and DeleteFileA can replace it, and the
                // file is closed before it is deleted because it was opened without sharing.
                DWORD error = GetLastError();
                CloseHandle(file);
                DeleteFileA(part.c_str());
                return FailDownload(error, failure, code);
            }
            if (read == 0)
                break;
            DWORD written = 0;
            BOOL wrote = m_client.m_writer(file, buffer.data(), read, &written);
            if (!wrote || written != read) {
                // A write that took only part of the piece found the disk full.
                DWORD error = wrote ? ERROR_DISK_FULL : GetLastError();
                CloseHandle(file);
                DeleteFileA(part.c_str());
                return FailWrite(error, failure, code);
            }
            received += read;
            if (known) {
                // Capped at 99 because 100 on the last book means the end, which is true only
                // after the rename. With 300000 bytes announced, a first full piece of 262144
                // gives 87, and the last byte gives 99 instead of 100.
                WORD percent = static_cast<WORD>(std::min<ULONGLONG>(99, received * 100 / announced));
                if (percent != m_percent)
                    Deliver(RV_RECORD_PROGRESS, percent);
            }
        }
        download.reset();
        // If closing fails the rename is skipped, and either failure removes the partial file. A
        // book of the same name already there is replaced.
        if (!CloseHandle(file) || !MoveFileExA(part.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            DWORD error = GetLastError();
            DeleteFileA(part.c_str());
            return FailWrite(error, failure, code);
        }
        Deliver(RV_RECORD_PROGRESS, 100);
        return TRUE;
    }

    BOOL FailDownload(DWORD error, BYTE* failure, DWORD* code)
    {
        // The abort flag is asked first, since an aborted transfer may surface as some other error
        // and would then be shown as a network failure.
        if (m_abort.IsAborted() || error == ERROR_INTERNET_OPERATION_CANCELLED) {
            *failure = RV_RECORD_CANCELLED;
            *code = 0;
        } else {
            *failure = RV_RECORD_NETWORK;
            *code = error;
        }
        return FALSE;
    }

    static BOOL FailWrite(DWORD error, BYTE* failure, DWORD* code)
    {
        // Both disk-full errors are reported as ERROR_DISK_FULL, and an error of 0 is replaced so
        // that a failure does not carry the code of success.
        if (IsDiskFull(error)) {
            *failure = RV_RECORD_DISK_FULL;
            *code = ERROR_DISK_FULL;
        } else {
            *failure = RV_RECORD_FAILED;
            *code = error != 0 ? error : ERROR_INVALID_DATA;
        }
        return FALSE;
    }

    // Keeps the percentage reached, so a failure at 42 percent is reported with 42.
    void End(BYTE type, DWORD code) { Deliver(type, m_percent, code); }

    void Deliver(BYTE type, WORD percent, DWORD code = 0)
    {
        m_percent = percent;
        // The record points into the run's strings and is valid only during the callback; a
        // receiver must copy what it keeps.
        RV_DOWNLOAD_RECORD record{
            type, percent, m_total, m_current, m_title.c_str(), m_author.c_str(), m_fileName.c_str(), m_url.c_str()};
        // Held until the callback returns, so CancelCBDownload waits for a callback in progress.
        // The callback itself must therefore not register or unregister one.
        std::lock_guard lock(m_client.m_callbackMutex);
        // Stored before the callback, which asks for it through Rv_GetErrorCode.
        if (type != RV_RECORD_PROGRESS)
            m_client.m_errorCode = code;
        if (type != RV_RECORD_PROGRESS || (percent == 100 && m_current == m_total)) {
            // Once its end is out, the next download may start: only this thread's return is left.
            std::lock_guard run(m_client.m_runMutex);
            // Set before the callback so that a receiver reacting to the end can start the next
            // ticket without being told ERROR_BUSY. With three books, 100 percent of the second is
            // no end, that of the third is.
            m_client.m_ended = true;
        }
        if (m_client.m_callback)
            m_client.m_callback(&record);
    }

    CStoreClient& m_client;
    std::string m_ticket;
    std::string m_folder;
    CUrlAbort& m_abort;
    WORD m_total = 0;
    WORD m_current = 0;
    WORD m_percent = 0;
    std::string m_title;
    std::string m_author;
    std::string m_fileName;
    std::string m_url;
};

CStoreClient::CStoreClient(const SUrlDownloadLimits& bookLimits, const SUrlDownloadLimits& probeLimits)
    : m_bookLimits(bookLimits),
      m_probeLimits(probeLimits)
{
    // An empty writer selects WriteFile, so m_writer can be called without a test.
    SetFileWriter({});
}

CStoreClient::~CStoreClient() { Fin(); }

void CStoreClient::SetFileWriter(FileWriter writer)
{
    if (!writer)
        writer = [](HANDLE file, const void* data, DWORD size, DWORD* written) {
            return WriteFile(file, data, size, written, nullptr);
        };
    m_writer = std::move(writer);
}

BOOL CStoreClient::Init() { return TRUE; }

// Aborting first keeps the join from waiting for the whole download.
void CStoreClient::Fin()
{
    CancelDownload();
    JoinWorker();
}

void CStoreClient::SetCBDownload(RV_DOWNLOAD_CALLBACK callback)
{
    std::lock_guard lock(m_callbackMutex);
    m_callback = callback;
}

void CStoreClient::CancelCBDownload()
{
    std::lock_guard lock(m_callbackMutex);
    m_callback = nullptr;
}

// TRUE means only that the worker was started; a bad ticket or a missing store address arrives
// later as an end record. The second folder is ignored. A call during a download that has not
// delivered its end fails with ERROR_BUSY.
BOOL CStoreClient::ContentDownload(const char* ticket, const char* folder, const char*)
{
    {
        std::lock_guard lock(m_runMutex);
        if (m_running && !m_ended) {
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
    }
    // A download that has delivered its end only has its thread left to finish.
    JoinWorker();
    // Taken only after the join: the old worker needs this mutex to finish, so joining with it
    // held would deadlock.
    std::lock_guard lock(m_runMutex);
    m_running = true;
    m_ended = false;
    m_abort = new CUrlAbort;
    CUrlAbort* abort = m_abort;
    auto run = std::make_shared<CRun>(*this, ticket ? ticket : "", FolderWithSeparator(folder), *abort);
    m_worker = std::thread([this, run] {
        run->Run();
        std::lock_guard lock(m_runMutex);
        m_running = false;
    });
    return TRUE;
}

void CStoreClient::CancelDownload()
{
    // The lock keeps JoinWorker from deleting the abort object during the call; without a download
    // nothing happens.
    std::lock_guard lock(m_runMutex);
    if (m_abort)
        m_abort->Abort();
}

void CStoreClient::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
    std::lock_guard lock(m_runMutex);
    // Deleted only after the join, because the run uses it by reference until its thread ends.
    delete m_abort;
    m_abort = nullptr;
}

// Takes no lock, since the download callback calls it on the thread that already holds
// m_callbackMutex.
DWORD CStoreClient::GetErrorCode() { return m_errorCode; }

// Reachable means that the store address could be opened within the probe limits; no content is
// read. Without a configured address the answer is FALSE with no request made. It uses a
// downloader of its own and leaves the state of a running download alone.
BOOL CStoreClient::HttpStatus()
{
    CString store;
    if (!CAppEnvironment::Instance()->GetStoreUrl(store) || store.IsEmpty())
        return FALSE;
    CCurlUrlDownloader downloader(m_probeLimits);
    return downloader.Open(store.GetString()) != nullptr ? TRUE : FALSE;
}

// Returns the client replaced, which lets the caller put it back; null selects the standard client
// again.
IStoreClient* SetStoreClient(IStoreClient* client) { return g_installed.exchange(client, std::memory_order_acq_rel); }

BOOL Rv_Init() { return Client().Init(); }
void Rv_Fin() { Client().Fin(); }
void Rv_SetCBDownload(RV_DOWNLOAD_CALLBACK callback) { Client().SetCBDownload(callback); }
void Rv_CancelCBDownload() { Client().CancelCBDownload(); }
BOOL Rv_ContentDownload(const char* ticket, const char* folder, const char* folder2)
{
    return Client().ContentDownload(ticket, folder, folder2);
}
void Rv_CancelDownload() { Client().CancelDownload(); }
DWORD Rv_GetErrorCode() { return Client().GetErrorCode(); }
BOOL Rv_HttpStatus() { return Client().HttpStatus(); }
