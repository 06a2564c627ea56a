/*
 * Runs the downloader over real sockets against a server on the loopback address and checks which
 * transfers succeed, which error the others leave and how soon they end. Fetch drives one download
 * from opening to the end of its body and records the outcome, which the first test compares with
 * a table of expected results. The other tests cover the status kept after a refused response,
 * transfers that stall, and aborts made before or during a transfer. Each test starts its own
 * server and registers the replies before it opens their addresses.
 */
#include "platform/net/CurlUrlDownloader.h"

#include "platform/Handle.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

// Outcome of one Fetch. A complete download leaves error at 0; length stays empty when the
// download cannot tell its size. After a failed read, body still holds whatever arrived before it.
struct SFetched {
    bool complete = false;
    DWORD error = 0;
    std::string body;
    std::optional<ULONGLONG> length;
};

SFetched Fetch(IUrlDownloader& downloader, const std::string& url)
{
    SFetched fetched;
    // A failure that sets no error then shows up as 0 instead of as a code left by the previous
    // case.
    SetLastError(0);
    auto download = downloader.Open(url.c_str());
    if (!download) {
        fetched.error = GetLastError();
        return fetched;
    }
    ULONGLONG length = 0;
    if (download->QueryContentLength(&length))
        fetched.length = length;
    // Much smaller than the largest test body: 300000 bytes need at least 43 reads, so joining the
    // pieces in order is tested too.
    char buffer[7000];
    for (;;) {
        DWORD read = 0;
        if (!download->Read(buffer, sizeof(buffer), &read)) {
            fetched.error = GetLastError();
            return fetched;
        }
        // A successful read of zero bytes marks the end of the body. A body cut short has to fail
        // instead, which the "/short" case checks.
        if (read == 0)
            break;
        fetched.body.append(buffer, read);
    }
    fetched.complete = true;
    return fetched;
}

// Each header in headers must bring its own CRLF, since the Connection line follows directly.
// Closing the connection is what ends a body sent without a Content-Length.
std::string Response(const std::string& statusLine, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

std::string WithLength(const std::string& body)
{
    return Response("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}

TEST(CurlUrlDownloaderTest, DeliversOnlyCompleteHttpBodiesWithinItsLimits)
{
    CLocalHttpServer server;
    std::string big(300000, '\0');
    // The term i * 7 alone repeats every 256 bytes; i / 251 shifts it, so a lost or swapped piece
    // shows. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 after the cast.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    std::string overCap(1500, 'x');

    server.Route("/good", WithLength(big));
    server.Route("/unannounced", Response("200 OK", "", "no length given"));
    // The relative target must be followed: the case expects the body and the length of "/good",
    // not the empty body of the redirect.
    server.Route("/moved", Response("302 Found", "Location: /good\r\nContent-Length: 0\r\n", ""));
    // A redirect must not lead to a scheme that is refused when opened directly.
    server.Route("/to-ftp", Response("302 Found", "Location: ftp://127.0.0.1:1/x\r\nContent-Length: 0\r\n", ""));
    // Announces 100 bytes, sends 10 and closes, so the connection ends before the body does.
    server.Route("/short", Response("200 OK", "Content-Length: 100\r\n", "only ten.."));
    server.Route("/error", Response("500 Internal Server Error", "Content-Length: 4\r\n", "oops"));
    server.Route("/over-cap", WithLength(overCap));
    // Without an announced length the cap can only be enforced by counting the bytes received.
    server.Route("/over-cap-unannounced", Response("200 OK", "", overCap));
    // Sends 5 of 100 bytes and keeps the connection open, so the client's own time limit has to
    // end the transfer.
    server.Route("/stalls", Response("200 OK", "Content-Length: 100\r\n", "a few"), true);

    CCurlUrlDownloader standard;
    // The cap of 1000 bytes lies below the 1500 of the over-cap bodies.
    CCurlUrlDownloader tight(SUrlDownloadLimits{2000, 2000, 1000});

    struct SCase {
        std::string url;
        bool tightLimits;
        bool complete;
        DWORD error;
        std::string body;
        std::optional<ULONGLONG> length;
    };
    const SCase cases[] = {
        {server.Url("/good"), false, true, 0, big, big.size()},
        {server.Url("/unannounced"), false, true, 0, "no length given", std::nullopt},
        {server.Url("/moved"), false, true, 0, big, big.size()},
        {server.Url("/missing"), false, false, ERROR_HTTP_STATUS_FAILED, "", {}},
        {server.Url("/error"), false, false, ERROR_HTTP_STATUS_FAILED, "", {}},
        {server.Url("/short"), false, false, ERROR_INTERNET_CONNECTION_ABORTED, "", {}},
        {server.Url("/to-ftp"), false, false, ERROR_INTERNET_UNRECOGNIZED_SCHEME, "", {}},
        {"file:///etc/hostname", false, false, ERROR_INTERNET_UNRECOGNIZED_SCHEME, "", {}},
        {"ftp://127.0.0.1:1/x", false, false, ERROR_INTERNET_UNRECOGNIZED_SCHEME, "", {}},
        {server.Url("/over-cap"), true, false, ERROR_FILE_TOO_LARGE, "", {}},
        {server.Url("/over-cap-unannounced"), true, false, ERROR_FILE_TOO_LARGE, "", {}},
        {server.Url("/stalls"), true, false, ERROR_INTERNET_TIMEOUT, "", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.url);
        SFetched fetched = Fetch(c.tightLimits ? tight : standard, c.url);
        EXPECT_EQ(fetched.complete, c.complete);
        EXPECT_EQ(fetched.error, c.error);
        // For a failed transfer only the error counts; how much of the body arrived first is left
        // open.
        if (c.complete) {
            // Compared inside EXPECT_TRUE so that a mismatch prints the size and not 300000 bytes
            // of binary data.
            EXPECT_TRUE(fetched.body == c.body) << "body of " << fetched.body.size() << " bytes";
            EXPECT_EQ(fetched.length, c.length);
        }
    }
}

TEST(CurlUrlDownloaderTest, RefusedResponseLeavesItsStatus)
{
    CLocalHttpServer server;
    SHttpReply gone;
    gone.status = 404;
    server.Serve("/gone", gone);
    SHttpReply failing;
    failing.status = 500;
    server.Serve("/failing", failing);
    SHttpReply fine;
    fine.body = "fine";
    server.Serve("/fine", fine);

    CCurlUrlDownloader downloader;
    EXPECT_EQ(nullptr, downloader.Open(server.Url("/gone").c_str()));
    EXPECT_EQ(404u, GetLastRefusedHttpStatus());
    EXPECT_EQ(nullptr, downloader.Open(server.Url("/failing").c_str()));
    EXPECT_EQ(500u, GetLastRefusedHttpStatus());
    // A successful open has to clear the 500 left by the refusal before it.
    EXPECT_NE(nullptr, downloader.Open(server.Url("/fine").c_str()));
    EXPECT_EQ(0u, GetLastRefusedHttpStatus());
    // Nothing is expected to listen on port 1, so no HTTP response arrives and there is no status
    // to report.
    EXPECT_EQ(nullptr, downloader.Open("http://127.0.0.1:1/closed"));
    EXPECT_EQ(0u, GetLastRefusedHttpStatus());
}

// A body that keeps arriving, however slowly, is not a stall; one that stops is, with no total
// time-out in force.
TEST(CurlUrlDownloaderTest, StallLimitEndsOnlyATransferThatReceivesNothing)
{
    CLocalHttpServer server;
    SHttpReply slow;
    // Twenty pieces of 100 bytes, 60 ms apart, take about 1.2 seconds in all. That is well past
    // the 400 ms stall limit below, while each single gap stays far under it.
    slow.bodyBytes = 2000;
    slow.pieceBytes = 100;
    slow.pauseMs = 60;
    server.Serve("/slow", slow);
    SHttpReply stalls = slow;
    stalls.pauseMs = 0;
    stalls.stallAfter = 500;
    server.Serve("/stalls", stalls);
    SHttpReply silent;
    silent.stallBeforeHeaders = true;
    server.Serve("/silent", silent);

    CCurlUrlDownloader downloader(SUrlDownloadLimits{2000, 0, 1 << 20, 400});
    SFetched fetched = Fetch(downloader, server.Url("/slow"));
    EXPECT_TRUE(fetched.complete);
    EXPECT_TRUE(fetched.body == CLocalHttpServer::PatternBody(2000));
    for (const char* path : {"/stalls", "/silent"}) {
        SCOPED_TRACE(path);
        auto started = std::chrono::steady_clock::now();
        fetched = Fetch(downloader, server.Url(path));
        EXPECT_FALSE(fetched.complete);
        EXPECT_EQ(ERROR_INTERNET_TIMEOUT, fetched.error);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}

// An abort from another thread ends a waiting open or read at once, and one made before the open
// keeps it from starting.
TEST(CurlUrlDownloaderTest, AbortFromAnotherThreadEndsAWaitingTransfer)
{
    CLocalHttpServer server;
    SHttpReply silent;
    silent.stallBeforeHeaders = true;
    server.Serve("/silent", silent);
    SHttpReply stalls;
    stalls.bodyBytes = 1000;
    stalls.stallAfter = 10;
    server.Serve("/stalls", stalls);
    // The 15000 lies far above the 3 seconds allowed below, so a transfer that ends sooner was
    // ended by the abort.
    CCurlUrlDownloader downloader(SUrlDownloadLimits{15000, 0, 1 << 20, 0});

    {
        CUrlAbort abort;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            abort.Abort();
        });
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(nullptr, downloader.Open(server.Url("/silent").c_str(), &abort));
        EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, GetLastError());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        // The thread refers to abort, so it must finish before the block destroys it.
        canceller.join();
    }
    {
        CUrlAbort abort;
        auto download = downloader.Open(server.Url("/stalls").c_str(), &abort);
        // Checked before the thread starts: ASSERT leaves the function, and destroying a
        // std::thread that was not joined terminates the process.
        ASSERT_NE(nullptr, download);
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            abort.Abort();
        });
        char buffer[4096];
        DWORD read = 0;
        BOOL ok = TRUE;
        auto started = std::chrono::steady_clock::now();
        // The first reads may still deliver the 10 bytes sent before the stall. The 10 second
        // bound keeps the loop from running on if reads go on succeeding without an end.
        while (ok && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
            ok = download->Read(buffer, sizeof(buffer), &read);
            if (ok && read == 0)
                break;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, GetLastError());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        canceller.join();
    }
    {
        CUrlAbort abort;
        abort.Abort();
        EXPECT_EQ(nullptr, downloader.Open(server.Url("/stalls").c_str(), &abort));
        EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, GetLastError());
    }
}

} // namespace
