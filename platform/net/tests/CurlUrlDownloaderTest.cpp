#include "platform/net/CurlUrlDownloader.h"

#include "platform/Handle.h"
#include "platform/net/tests/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct SFetched {
    bool complete = false;
    DWORD error = 0;
    std::string body;
    std::optional<ULONGLONG> length;
};

SFetched Fetch(IUrlDownloader& downloader, const std::string& url)
{
    SFetched fetched;
    SetLastError(0);
    auto download = downloader.Open(url.c_str());
    if (!download) {
        fetched.error = GetLastError();
        return fetched;
    }
    ULONGLONG length = 0;
    if (download->QueryContentLength(&length))
        fetched.length = length;
    char buffer[7000];
    for (;;) {
        DWORD read = 0;
        if (!download->Read(buffer, sizeof(buffer), &read)) {
            fetched.error = GetLastError();
            return fetched;
        }
        if (read == 0)
            break;
        fetched.body.append(buffer, read);
    }
    fetched.complete = true;
    return fetched;
}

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
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    std::string overCap(1500, 'x');

    server.Route("/good", WithLength(big));
    server.Route("/unannounced", Response("200 OK", "", "no length given"));
    server.Route("/moved", Response("302 Found", "Location: /good\r\nContent-Length: 0\r\n", ""));
    server.Route("/to-ftp", Response("302 Found", "Location: ftp://127.0.0.1:1/x\r\nContent-Length: 0\r\n", ""));
    server.Route("/short", Response("200 OK", "Content-Length: 100\r\n", "only ten.."));
    server.Route("/error", Response("500 Internal Server Error", "Content-Length: 4\r\n", "oops"));
    server.Route("/over-cap", WithLength(overCap));
    server.Route("/over-cap-unannounced", Response("200 OK", "", overCap));
    server.Route("/stalls", Response("200 OK", "Content-Length: 100\r\n", "a few"), true);

    CCurlUrlDownloader standard;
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
        if (c.complete) {
            EXPECT_TRUE(fetched.body == c.body) << "body of " << fetched.body.size() << " bytes";
            EXPECT_EQ(fetched.length, c.length);
        }
    }
}

} // namespace
