// The process's downloader slot.
#include "platform/net/UrlDownloader.h"

#include "platform/net/CurlUrlDownloader.h"

#include <atomic>

namespace {

std::atomic<IUrlDownloader*> g_installed{nullptr};

} // namespace

IUrlDownloader& GetUrlDownloader()
{
    if (IUrlDownloader* installed = g_installed.load(std::memory_order_acquire))
        return *installed;
    static CCurlUrlDownloader standard;
    return standard;
}

IUrlDownloader* SetUrlDownloader(IUrlDownloader* downloader)
{
    return g_installed.exchange(downloader, std::memory_order_acq_rel);
}
