// The layer's web downloader: open an address, ask for the announced length, pull the body piece
// by piece, close. Program code reaches it through GetUrlDownloader(); tests install a fake.
#pragma once

#include "platform/Errors.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <mutex>

// The thread's last error after a failed open or read, numbered as WinINet numbers them; a body
// over the size cap gives ERROR_FILE_TOO_LARGE.
#define ERROR_INTERNET_TIMEOUT 12002u
#define ERROR_INTERNET_INTERNAL_ERROR 12004u
#define ERROR_INTERNET_INVALID_URL 12005u
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006u
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007u
#define ERROR_INTERNET_OPERATION_CANCELLED 12017u
#define ERROR_INTERNET_CANNOT_CONNECT 12029u
#define ERROR_INTERNET_CONNECTION_ABORTED 12030u
#define ERROR_INTERNET_SECURE_FAILURE 12175u
// Not WinINet's: the server answered with an error status (400 and above).
#define ERROR_HTTP_STATUS_FAILED 12999u

// Limits every download of the program runs under.
struct SUrlDownloadLimits {
    long connectTimeoutMs = 15000;
    // 0: no limit on the whole transfer.
    long totalTimeoutMs = 120000;
    // Largest body accepted; a larger one fails the download.
    ULONGLONG maxBodyBytes = 64ull * 1024 * 1024;
    // A transfer that receives nothing for this long fails with ERROR_INTERNET_TIMEOUT; 0: none.
    long stallTimeoutMs = 0;
};

inline constexpr SUrlDownloadLimits kDefaultUrlDownloadLimits{};

// One open address. Destroying it closes the connection.
class IUrlDownload {
public:
    virtual ~IUrlDownload() = default;

    // The Content-Length the server announced; FALSE when it announced none.
    virtual BOOL QueryContentLength(ULONGLONG* length) = 0;

    // Up to size bytes of the body into buffer. TRUE with *read == 0 at the end of a complete
    // body; FALSE when the transfer failed (time-out, size cap, connection lost, body shorter
    // than announced), with the thread's last error set.
    virtual BOOL Read(void* buffer, DWORD size, DWORD* read) = 0;
};

// The cancel of one download, which any thread may call at any time: a waiting open or read of
// the download it was given to ends at once and fails with ERROR_INTERNET_OPERATION_CANCELLED.
class CUrlAbort {
public:
    CUrlAbort() = default;
    CUrlAbort(const CUrlAbort&) = delete;
    CUrlAbort& operator=(const CUrlAbort&) = delete;

    void Abort();
    BOOL IsAborted() const;

    // For downloaders: the function that wakes the transfer that waits (empty: none). Abort calls
    // it under the abort's lock, so a waker that is cleared is never called afterwards.
    void SetWaker(std::function<void()> waker);

private:
    mutable std::mutex m_mutex;
    bool m_aborted = false;
    std::function<void()> m_waker;
};

class IUrlDownloader {
public:
    virtual ~IUrlDownloader() = default;

    // Opens the address and waits for the response headers. Null, with the thread's last error
    // set, when the scheme is not http or https, the server cannot be reached or it answers with
    // an error status (400 and above; GetLastRefusedHttpStatus then gives it), or when abort was
    // called. The abort, when given, outlives the download.
    virtual std::unique_ptr<IUrlDownload> Open(const char* url, CUrlAbort* abort = nullptr) = 0;
};

// The status of the response that the thread's last open refused (400 and above); 0 after an
// open that succeeded or failed for another reason.
DWORD GetLastRefusedHttpStatus();
void SetLastRefusedHttpStatus(DWORD status);

// The process's downloader: the installed one, or the libcurl downloader by default.
IUrlDownloader& GetUrlDownloader();

// Installs a downloader for the whole process (null restores the default); returns the one it
// replaces. The caller keeps ownership and uninstalls it before destroying it.
IUrlDownloader* SetUrlDownloader(IUrlDownloader* downloader);

// Installs a downloader for the lifetime of the object.
class CScopedUrlDownloader {
public:
    explicit CScopedUrlDownloader(IUrlDownloader& downloader) : m_previous(SetUrlDownloader(&downloader)) {}
    ~CScopedUrlDownloader() { SetUrlDownloader(m_previous); }
    CScopedUrlDownloader(const CScopedUrlDownloader&) = delete;
    CScopedUrlDownloader& operator=(const CScopedUrlDownloader&) = delete;

private:
    IUrlDownloader* m_previous;
};
