// The libcurl downloader. Each open address runs one easy handle on a multi handle of its own, and
// the caller's reads drive the transfer: a read runs curl until it has delivered body bytes or the
// transfer has ended, so at most what one round of curl delivers is held between reads.
#include "platform/net/CurlUrlDownloader.h"

#include "platform/Handle.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A long, because curl_easy_setopt takes its value as a variadic argument and reads a long for
// this option.
constexpr long kMaxRedirects = 10;
// The longest single wait; socket activity or the abort's waker ends it sooner.
constexpr int kPollIntervalMs = 1000;

void InitCurlOnce()
{
    // curl_global_init has to be complete before the first handle is made; call_once also makes
    // other threads that open at the same moment wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

DWORD ErrorFromCurl(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_HTTP_RETURNED_ERROR:
        return ERROR_HTTP_STATUS_FAILED;
    case CURLE_FILESIZE_EXCEEDED:
        return ERROR_FILE_TOO_LARGE;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_SECURE_FAILURE;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
        return ERROR_INTERNET_INTERNAL_ERROR;
    default:
        // Also takes a body that ends before its announced length, which curl reports as
        // CURLE_PARTIAL_FILE.
        return ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

// Start and Read both drive the transfer through RunUntil and differ only in the condition they
// wait for. Curl calls OnHeader and OnBody from inside curl_multi_perform, on the caller's thread,
// so the members need no lock; only the waker is called from other threads.
class CCurlDownload final : public IUrlDownload {
public:
    CCurlDownload(const SUrlDownloadLimits& limits, CUrlAbort* abort) : m_limits(limits), m_abort(abort) {}

    ~CCurlDownload() override
    {
        // Must come first. Abort runs the waker under the lock that SetWaker takes, so after this
        // line no thread can still be waking the multi handle that is freed below.
        if (m_abort)
            m_abort->SetWaker({});
        // The easy handle has to leave the multi handle before either is cleaned up. The null
        // tests cover a Start that failed early.
        if (m_multi && m_easy)
            curl_multi_remove_handle(m_multi, m_easy);
        if (m_easy)
            curl_easy_cleanup(m_easy);
        if (m_multi)
            curl_multi_cleanup(m_multi);
    }

    CCurlDownload(const CCurlDownload&) = delete;
    CCurlDownload& operator=(const CCurlDownload&) = delete;

    // Starts the transfer and runs it until the final response's body begins (its headers are
    // then complete, after any redirects) or the transfer ends; FALSE with the last error set when
    // it ended in a failure before the body or the status is an error.
    BOOL Start(const char* url)
    {
        SetLastRefusedHttpStatus(0);
        if (!url || !*url) {
            SetLastError(ERROR_INTERNET_INVALID_URL);
            return FALSE;
        }
        InitCurlOnce();
        m_easy = curl_easy_init();
        m_multi = curl_multi_init();
        if (!m_easy || !m_multi || !Configure(url) || curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) {
            SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
            return FALSE;
        }
        if (m_abort) {
            CURLM* multi = m_multi;
            // Captures only the multi handle, as curl_multi_wakeup may be called from another
            // thread. An Abort that came before this line is not lost, because RunUntil looks at
            // the flag before its first round.
            m_abort->SetWaker([multi] { curl_multi_wakeup(multi); });
        }
        // Starts the stall clock; left at its default the time point would make the first stall
        // check fail at once.
        m_lastActivity = std::chrono::steady_clock::now();
        RunUntil([this] { return m_bodyStarted; });

        long status = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        // Tested before m_failure so that the status is recorded: a 404 also ends the transfer
        // with a curl error, but the caller should be able to ask for the 404.
        if (status >= 400) {
            SetLastRefusedHttpStatus(static_cast<DWORD>(status));
            SetLastError(ERROR_HTTP_STATUS_FAILED);
            return FALSE;
        }
        // A failure after the body has begun is left for Read to report. An empty body ends with
        // m_bodyStarted false and failure 0, which is a success.
        if (!m_bodyStarted && m_failure != 0) {
            SetLastError(m_failure);
            return FALSE;
        }
        return TRUE;
    }

    BOOL QueryContentLength(ULONGLONG* length) override
    {
        curl_off_t announced = -1;
        if (curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK || announced < 0)
            return FALSE;
        *length = static_cast<ULONGLONG>(announced);
        return TRUE;
    }

    // Bytes already held are handed out before a failure is reported: if the connection breaks
    // with 100 bytes pending, this call delivers them and the next returns FALSE. The size must be
    // above 0, since *read == 0 with TRUE means the end of the body.
    BOOL Read(void* buffer, DWORD size, DWORD* read) override
    {
        *read = 0;
        RunUntil([this] { return m_pendingPos < m_pending.size(); });
        size_t available = m_pending.size() - m_pendingPos;
        if (available > 0) {
            // With 10000 bytes held and a size of 4096, three reads return 4096, 4096 and 1808
            // without running curl in between.
            size_t count = std::min<size_t>(available, size);
            std::memcpy(buffer, m_pending.data() + m_pendingPos, count);
            m_pendingPos += count;
            if (m_pendingPos == m_pending.size()) {
                m_pending.clear();
                m_pendingPos = 0;
            }
            *read = static_cast<DWORD>(count);
            return TRUE;
        }
        if (m_failure != 0) {
            SetLastError(m_failure);
            return FALSE;
        }
        return TRUE;
    }

private:
    bool Configure(const char* url)
    {
        bool ok = true;
        auto set = [&](CURLoption option, auto value) {
            // After the first refused option the rest are skipped and Start fails, so no transfer
            // runs without its protocol, time or size limits. Each value must have exactly the
            // type curl expects, hence the long constants and the cast to curl_off_t.
            ok = ok && curl_easy_setopt(m_easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, url);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, kMaxRedirects);
        set(CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectTimeoutMs);
        set(CURLOPT_TIMEOUT_MS, m_limits.totalTimeoutMs);
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBodyBytes));
        set(CURLOPT_FAILONERROR, 1L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        set(CURLOPT_WRITEFUNCTION, &CCurlDownload::OnBody);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_HEADERFUNCTION, &CCurlDownload::OnHeader);
        set(CURLOPT_HEADERDATA, this);
        return ok;
    }

    template <typename Ready>
    void RunUntil(Ready ready)
    {
        // The condition is tested before any curl round, so a read that finds held bytes does not
        // touch the network. Once m_done is set the loop never runs again.
        while (!m_done && !ready()) {
            if (m_abort && m_abort->IsAborted()) {
                Fail(ERROR_INTERNET_OPERATION_CANCELLED);
                return;
            }
            int running = 0;
            if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
                Fail(ERROR_INTERNET_INTERNAL_ERROR);
                return;
            }
            // Body bytes and the end of the transfer can come in the same round, so the result is
            // collected before either is tested.
            CollectResult();
            if (m_done || ready())
                return;
            int waitMs = kPollIntervalMs;
            if (m_limits.stallTimeoutMs > 0) {
                auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   m_lastActivity)
                                 .count();
                // Checked after curl_multi_perform, so data that arrived while the caller was not
                // reading resets the clock first.
                if (quiet >= m_limits.stallTimeoutMs) {
                    Fail(ERROR_INTERNET_TIMEOUT);
                    return;
                }
                // Wakes no later than the moment the stall limit runs out: with a limit of 1500
                // and 900 ms of quiet it waits 600 ms, not 1000.
                waitMs = static_cast<int>(std::min<long long>(waitMs, m_limits.stallTimeoutMs - quiet));
            }
            // A wakeup sent just before this call makes it return at once, so an Abort between the
            // check above and the wait is not missed.
            curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr);
        }
    }

    void CollectResult()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
                CURLcode result = message->data.result;
                // Goes before curl's own result: when OnBody refuses a piece curl reports a write
                // error, which would otherwise become ERROR_INTERNET_CONNECTION_ABORTED.
                if (m_tooLarge)
                    Fail(ERROR_FILE_TOO_LARGE);
                else
                    Fail(result == CURLE_OK ? 0 : ErrorFromCurl(result));
            }
        }
    }

    // Ends the transfer; failure 0 is a complete one.
    void Fail(DWORD failure)
    {
        m_done = true;
        m_failure = failure;
    }

    static size_t OnHeader(char*, size_t size, size_t count, void* context)
    {
        // Headers count as activity too, so a slow chain of redirects does not look like a stall.
        static_cast<CCurlDownload*>(context)->m_lastActivity = std::chrono::steady_clock::now();
        return size * count;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* context)
    {
        auto* self = static_cast<CCurlDownload*>(context);
        size_t length = size * count;
        self->m_bodyStarted = true;
        self->m_lastActivity = std::chrono::steady_clock::now();
        // Also covers a body without an announced length, which curl cannot refuse up front. A
        // body of exactly the cap passes: with a cap of 100 and 60 received, a piece of 40 is
        // taken and one of 41 is refused whole.
        if (self->m_received + length > self->m_limits.maxBodyBytes) {
            self->m_tooLarge = true;
            // Any count other than the length passed in makes curl end the transfer.
            return 0;
        }
        self->m_received += length;
        self->m_pending.insert(self->m_pending.end(), data, data + length);
        return length;
    }

    SUrlDownloadLimits m_limits;
    // Not owned and may be null; the destructor still calls it.
    CUrlAbort* m_abort;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    std::vector<char> m_pending;
    // The first byte of m_pending not yet delivered; both go back to empty and 0 once everything
    // is read.
    size_t m_pendingPos = 0;
    // Counts the whole body and does not shrink as the caller reads, so the cap applies to the
    // total.
    ULONGLONG m_received = 0;
    bool m_bodyStarted = false;
    bool m_tooLarge = false;
    bool m_done = false;
    // Has a meaning only once m_done is set; 0 then stands for a complete body.
    DWORD m_failure = 0;
    std::chrono::steady_clock::time_point m_lastActivity;
};

} // namespace

CCurlUrlDownloader::CCurlUrlDownloader(const SUrlDownloadLimits& limits) : m_limits(limits) {}

std::unique_ptr<IUrlDownload> CCurlUrlDownloader::Open(const char* url, CUrlAbort* abort)
{
    auto download = std::make_unique<CCurlDownload>(m_limits, abort);
    if (!download->Start(url))
        return nullptr;
    return download;
}
