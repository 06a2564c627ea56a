// Sending a 20 MB book from the PC disk storage to the simulated device through the device
// link, against its baseline BM_DeviceBaselineSocketCopy: the same bytes through a local socket
// into a file of the device's folder, written as they come and flushed to disk at the end, as a
// copy that must survive is (the device flushes every file it receives before it answers). The
// link should reach at least half the baseline's speed. The baseline left in the page cache
// (flushed:0) shows what the disk's flush costs both.
#include "device/DevCtl.h"
#include "device/DevicePackets.h"
#include "platform/FileApi.h"
#include "platform/LocalSocket.h"
#include "shelf/FolioComm.h"
#include "shelf/MgrTblFile.h"
#include "shelf/PCHDDStorage.h"
#include "tests/support/TestFolder.h"
#include "tools/kvfdevice/SimulatedDevice.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

constexpr size_t kBookBytes = 20u << 20;

const std::string& BookBytes()
{
    static const std::string bytes = [] {
        std::string b(kBookBytes, '\0');
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>(i * 131 + (i >> 12));
        return b;
    }();
    return bytes;
}

// A simulated device in this process, serving on its own thread.
class CBenchDevice {
public:
    CBenchDevice()
    {
        std::filesystem::create_directory(m_folder.File("link"));
        std::filesystem::permissions(m_folder.File("link"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        SDeviceOptions options;
        options.linkFolder = m_folder.File("link");
        options.memoryRoot = m_folder.File("memory");
        options.cardRoot = m_folder.File("card");
        options.memoryCapacity = 1ull << 30;
        m_device = std::make_unique<CSimulatedDevice>(options);
        m_ready = m_device->Start();
        if (m_ready)
            m_thread = std::thread([this] { m_device->Run(); });
        DevCtlSetLinkFolder(options.linkFolder);
    }
    ~CBenchDevice()
    {
        m_device->Command("quit");
        if (m_thread.joinable())
            m_thread.join();
        m_device->Stop();
        DevCtlSetLinkFolder(std::string());
    }
    bool IsReady() const { return m_ready; }
    std::string BookFolder() const { return m_folder.File("memory") + "/DATA/EBOOK/KOVA/BOOK/"; }

private:
    TestFolder m_folder;
    std::unique_ptr<CSimulatedDevice> m_device;
    std::thread m_thread;
    bool m_ready = false;
};

void BM_DeviceSendBook20MB(benchmark::State& state)
{
    const std::string& book = BookBytes();
    CBenchDevice device;
    if (!device.IsReady()) {
        state.SkipWithError("the simulated device did not start");
        return;
    }
    // The link is made once for the process, over the data root of the first run.
    static TestFolder pc;
    static CPCHDDStorage storage(pc.Path().c_str());
    CFolioComm* link = CFolioComm::Instance(pc.Path().c_str());
    link->DisconnectDevice();
    if (link->ConnectDevice() != DEVICE_LINK_CARD) {
        state.SkipWithError("the link did not connect");
        return;
    }
    tag_MgrContentsTbl record;
    SetRecordPath(record, "/DATA/EBOOK/KOVA/BOOK/B0001.kvf");
    record.flags = CONTENTS_BOOK;
    std::ofstream(storage.GetBookPath(&record).str(), std::ios::binary) << book;
    int go = 1;
    for (auto _ : state) {
        if (link->SendBookToDevice(kTargetMemory, &go, &storage, &record) != DEVICE_RESULT_OK) {
            state.SkipWithError("the send failed");
            break;
        }
    }
    link->DisconnectDevice();
    FreeRecordStrings(&record);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book.size()));
}
BENCHMARK(BM_DeviceSendBook20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeviceBaselineSocketCopy(benchmark::State& state)
{
    const std::string& book = BookBytes();
    CBenchDevice device;
    const std::string path = device.BookFolder() + "baseline.kvf";
    const bool flushed = state.range(0) != 0;
    for (auto _ : state) {
        CLocalConnection sender, receiver;
        CLocalConnection::CreatePair(&sender, &receiver);
        std::thread writer([&] {
            HANDLE out =
                CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            std::vector<char> chunk(64 * 1024);
            size_t got = 0;
            DWORD written = 0;
            while (got < book.size()) {
                size_t length = std::min(chunk.size(), book.size() - got);
                if (!receiver.ReceiveAll(chunk.data(), length, 10000) ||
                    !WriteFile(out, chunk.data(), static_cast<DWORD>(length), &written, nullptr))
                    break;
                got += length;
            }
            if (flushed)
                FlushFileBuffers(out);
            CloseHandle(out);
        });
        sender.SendAll(book.data(), book.size(), 10000);
        writer.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * book.size()));
}
BENCHMARK(BM_DeviceBaselineSocketCopy)
    ->ArgName("flushed")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
