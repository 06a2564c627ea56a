// The process's downloader slot.
#include "platform/net/UrlDownloader.h"

#include "platform/net/CurlUrlDownloader.h"

#include <atomic>

namespace {

std::atomic<IUrlDownloader*> g_installed{nullptr};
thread_local DWORD t_refusedStatus = 0;

} // namespace

IUrlDownloader& GetUrlDownloader()
{
    if (IUrlDownloader* installed = g_installed.load(std::memory_order_acquire))
        return *installed;
    // Built on the first call that finds nothing installed; the language makes this initialisation
    // thread-safe.
    static CCurlUrlDownloader standard;
    return standard;
}

void CUrlAbort::Abort()
{
    std::lock_guard lock(m_mutex);
    // Set before the waker runs, so the woken transfer finds the flag when it checks.
    m_aborted = true;
    if (m_waker)
        m_waker();
}

BOOL CUrlAbort::IsAborted() const
{
    std::lock_guard lock(m_mutex);
    return m_aborted ? TRUE : FALSE;
}

void CUrlAbort::SetWaker(std::function<void()> waker)
{
    std::lock_guard lock(m_mutex);
    m_waker = std::move(waker);
}

DWORD GetLastRefusedHttpStatus() { return t_refusedStatus; }

void SetLastRefusedHttpStatus(DWORD status) { t_refusedStatus = status; }

IUrlDownloader* SetUrlDownloader(IUrlDownloader* downloader)
{
    // Returns the previous downloader so that CScopedUrlDownloader can put it back; the release
    // order pairs with the acquire load in GetUrlDownloader.
    return g_installed.exchange(downloader, std::memory_order_acq_rel);
}
