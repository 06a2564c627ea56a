// The store client: the operations through which the program downloads the books of a ticket
// from the store and asks whether the store can be reached. The Rv_ calls go to the installed
// client (tests install their own), by default the program's client on the web downloader.
//
// A download runs on a worker thread of its own. Its progress and its end come through the
// registered callback on that thread: a record of type 26 whenever a book's percent changes (0 at
// its start, 100 at its end), and every download that Rv_ContentDownload started ends with
// exactly one final record: the last book's 100, or one of the error types below. After
// Rv_CancelCBDownload returns no callback runs or comes.
#pragma once

#include "platform/Handle.h"
#include "platform/Types.h"
#include "platform/net/UrlDownloader.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Record types.
enum : BYTE {
    RV_RECORD_PROGRESS = 26,
    RV_RECORD_CANCELLED = 27,
    RV_RECORD_NETWORK = 28, // no connection, time-out, lost connection, short body, refused
    RV_RECORD_DISK_FULL = 29,
    RV_RECORD_FAILED = 30, // ticket unreadable or malformed, another write failure
    RV_RECORD_NO_STORE = 31, // no store address in the settings
};

// What the download callback receives. Text 3 is the book's file name, text 4 its address; the
// texts live until the callback returns.
struct RV_DOWNLOAD_RECORD {
    BYTE type;
    WORD percent;
    WORD total;
    WORD current;
    const char* title;
    const char* author;
    const char* text3;
    const char* text4;
};

typedef void (*RV_DOWNLOAD_CALLBACK)(const RV_DOWNLOAD_RECORD* record);

class IStoreClient {
public:
    virtual ~IStoreClient() = default;
    virtual BOOL Init() = 0;
    virtual void Fin() = 0;
    virtual void SetCBDownload(RV_DOWNLOAD_CALLBACK callback) = 0;
    virtual void CancelCBDownload() = 0;
    // TRUE when the download started (its records follow); FALSE when none was started.
    virtual BOOL ContentDownload(const char* ticket, const char* folder, const char* folder2) = 0;
    virtual void CancelDownload() = 0;
    virtual DWORD GetErrorCode() = 0;
    virtual BOOL HttpStatus() = 0;
};

// Installs a client for the whole process (null restores the program's own); returns the one it
// replaces. The caller keeps ownership.
IStoreClient* SetStoreClient(IStoreClient* client);

BOOL Rv_Init();
void Rv_Fin();
void Rv_SetCBDownload(RV_DOWNLOAD_CALLBACK callback);
void Rv_CancelCBDownload();
BOOL Rv_ContentDownload(const char* ticket, const char* folder, const char* folder2);
void Rv_CancelDownload();
DWORD Rv_GetErrorCode();
BOOL Rv_HttpStatus();

// Limits of the books' downloads: a connection within 15 s, no limit on the whole transfer but
// one minute without data, 1 GiB per book.
inline constexpr SUrlDownloadLimits kBookDownloadLimits{15000, 0, 1ull << 30, 60000};
// The reachability probe: an answer within 3 s.
inline constexpr SUrlDownloadLimits kStoreProbeLimits{3000, 3000, 1ull << 20, 3000};

// The program's client: books over http and https from the store's address (the setting
// StoreUrl) into NAME.kvx.part in the download folder, renamed to NAME.kvx once complete; a book
// that does not complete leaves no file.
class CStoreClient : public IStoreClient {
public:
    // Writes a downloaded piece; a test replaces it to make the disk full.
    using FileWriter = std::function<BOOL(HANDLE file, const void* data, DWORD size, DWORD* written)>;

    explicit CStoreClient(const SUrlDownloadLimits& bookLimits = kBookDownloadLimits,
                          const SUrlDownloadLimits& probeLimits = kStoreProbeLimits);
    ~CStoreClient() override;

    void SetFileWriter(FileWriter writer);

    BOOL Init() override;
    void Fin() override;
    void SetCBDownload(RV_DOWNLOAD_CALLBACK callback) override;
    void CancelCBDownload() override;
    BOOL ContentDownload(const char* ticket, const char* folder, const char* folder2) override;
    void CancelDownload() override;
    DWORD GetErrorCode() override;
    BOOL HttpStatus() override;

private:
    class CRun;

    void JoinWorker();

    SUrlDownloadLimits m_bookLimits;
    SUrlDownloadLimits m_probeLimits;
    FileWriter m_writer;

    // The callback, and its calls: held while a record is delivered.
    std::recursive_mutex m_callbackMutex;
    RV_DOWNLOAD_CALLBACK m_callback = nullptr;
    std::atomic<DWORD> m_errorCode{0};

    // The running download.
    std::mutex m_runMutex;
    std::thread m_worker;
    bool m_running = false;
    // The running download has delivered its final record.
    bool m_ended = false;
    CUrlAbort* m_abort = nullptr;
};
