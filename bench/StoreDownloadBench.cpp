// A 50 MB book fetched from a local store through the whole store client (ticket, download,
// part file, rename), and, as its baseline, by the curl program from the same server. The
// client should take at most 1.5 times curl's time.
#include "app/main/DownloadTicket.h"
#include "app/main/StoreClient.h"
#include "platform/Registry.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestFolder.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

constexpr uint64_t kBookBytes = 50ull * 1000 * 1000;

// Set by OnRecord and polled by the benchmark loop; they are atomic so that the loop sees a change
// made while it sleeps.
std::atomic<int> g_ended{0};
std::atomic<int> g_failed{0};

// A record of any type but progress counts as both failed and ended, so the waiting loop stops at
// once. g_failed is set before g_ended, so a loop that sees the end also sees the failure.
void OnRecord(const RV_DOWNLOAD_RECORD* record)
{
    if (record->type != RV_RECORD_PROGRESS)
        g_failed = 1;
    if (record->type != RV_RECORD_PROGRESS || (record->percent == 100 && record->current == record->total))
        g_ended = 1;
}

// The store at /store/ with one book, the settings and the download folder in a test folder.
struct SStore {
    SStore()
    {
        SHttpReply book;
        book.bodyBytes = kBookBytes;
        book.pieceBytes = 256 * 1024;
        server.Serve("/store/book.kvx", book);
        ::mkdir(folder.File("machine").c_str(), 0755);
        ::mkdir(folder.File("downloads").c_str(), 0755);
        // The folders must be set before the key is created, so that the StoreUrl setting goes
        // under the test folder.
        SetRegistryFolders(folder.File("machine").c_str(), folder.File("user").c_str());
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarn Corporation\\Lectoria", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr);
        std::string url = server.Url("/store/");
        // The data length counts the terminating zero, as REG_SZ expects, hence size() + 1.
        RegSetValueExA(key, "StoreUrl", 0, REG_SZ, reinterpret_cast<const BYTE*>(url.c_str()),
                       static_cast<DWORD>(url.size() + 1));
        RegCloseKey(key);
        ticket = folder.File("book.dlkbt");
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // ticket is complete on disk before a client reads it.
        std::ofstream(ticket) << kDownloadTicketHeader << "\nbook.kvx\tbook.kvx\tA book\tAn author\n";
    }
    ~SStore() { SetRegistryFolders(nullptr, nullptr); }

    // Declared first and so destroyed last, after the server and after the destructor body has
    // reset the registry folders.
    TestFolder folder;
    CLocalHttpServer server;
    std::string ticket;
};

void BM_StoreDownload50MB(benchmark::State& state)
{
    SStore store;
    CStoreClient client;
    client.SetCBDownload(&OnRecord);
    std::string downloads = store.folder.File("downloads") + "/";
    for (auto _ : state) {
        // Both flags are cleared before the start, because a record may arrive before
        // ContentDownload returns.
        g_ended = 0;
        g_failed = 0;
        if (!client.ContentDownload(store.ticket.c_str(), downloads.c_str(), downloads.c_str())) {
            state.SkipWithError("the download did not start");
            break;
        }
        // The deadline keeps a stalled transfer from hanging the run; it is far off, since 50 MB
        // in 120 seconds is only about 0.4 MB/s. Polling every 200 microseconds adds little to a
        // time reported in milliseconds.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!g_ended && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Fin runs after a timeout too and lies inside the measured time. The flags are judged
        // after it, so a failure reported by then still counts.
        client.Fin();
        if (!g_ended || g_failed) {
            state.SkipWithError("the download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
}
// Wall-clock time is used because the loop mostly sleeps, and its own CPU time would leave out the
// transfer.
BENCHMARK(BM_StoreDownload50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreDownload50MBCurlProgram(benchmark::State& state)
{
    SStore store;
    std::string url = store.server.Url("/store/book.kvx");
    std::string target = store.folder.File("downloads/book.kvx");
    for (auto _ : state) {
        pid_t child = ::fork();
        // If curl can't be started, _exit ends the child with 127 without running the benchmark's
        // exit handlers, and the parent sees a failure. With -f, an HTTP error also gives a
        // nonzero status.
        if (child == 0) {
            ::execlp("curl", "curl", "-s", "-f", "-o", target.c_str(), url.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        // The failed fork is tested first: waitpid with -1 would wait for any child.
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBookBytes));
}
BENCHMARK(BM_StoreDownload50MBCurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
