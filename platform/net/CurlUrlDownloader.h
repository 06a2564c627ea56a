// The downloader on libcurl: http and https only (also after a redirect), under the connect,
// total and stall time-outs and the size cap of its limits.
#pragma once

#include "platform/net/UrlDownloader.h"

class CCurlUrlDownloader : public IUrlDownloader {
public:
    explicit CCurlUrlDownloader(const SUrlDownloadLimits& limits = kDefaultUrlDownloadLimits);

    std::unique_ptr<IUrlDownload> Open(const char* url, CUrlAbort* abort = nullptr) override;

private:
    SUrlDownloadLimits m_limits;
};
