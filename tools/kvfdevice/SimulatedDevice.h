// The simulated reading device: it listens on the device link's socket, serves one session at a
// time with the device's packet protocol over its memory and card stores, tells notice
// connections of its arrival and removal from a thread of its own, takes command lines on a
// control socket beside its link socket, and can write a trace of every frame.
//
// Control commands (one line each, answered by one line "ok ..." or "error ..."):
//   plug | unplug | pull             plugged in, or pulled out (in the middle of anything)
//   card present|protected|absent    the card slot of the device
//   mode normal|locked|battery       a locked device or one on battery refuses the connection
//   clock STATUS                     the status the device answers to the clock
//   indexfiles N|normal              the number of index files its index reply announces (and
//                                    it sends, up to four) in place of two or four
//   capacity memory|card BYTES       the store's size; its free space is that less its files
//   builtin NAME                     a dictionary built into the memory, which refuses deletion
//   fault ACTION packet|chunk|command N, fault clear, fault    (see DeviceFaults.h)
//   index memory|card                the store's index: "ok" and one "SET/NAME" or "NAME" per entry
//   state                            plugged, card, mode
//   quit
#pragma once

#include "tools/kvfdevice/DeviceFaults.h"
#include "tools/kvfdevice/DeviceStore.h"

#include "platform/LocalSocket.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class CardState { Present, Protected, Absent };
enum class DeviceMode { Normal, Locked, Battery };

struct SDeviceOptions {
    std::string linkFolder;
    std::string memoryRoot;
    std::string cardRoot;
    std::string tracePath; // no trace when empty
    uint64_t memoryCapacity = 64ull << 20;
    uint64_t cardCapacity = 256ull << 20;
    bool plugged = true;
    CardState card = CardState::Present;
    std::vector<std::string> builtIns;
};

// The name of the control socket in the link folder.
constexpr const char* kControlSocketName = "control";

class CSimulatedDevice {
public:
    explicit CSimulatedDevice(SDeviceOptions options);
    ~CSimulatedDevice();
    CSimulatedDevice(const CSimulatedDevice&) = delete;
    CSimulatedDevice& operator=(const CSimulatedDevice&) = delete;

    // Prepares the stores and listens; FALSE with a message on stderr when it cannot.
    bool Start();
    // Serves until quit, Stop or stopRequested gives true (asked every few milliseconds).
    void Run(const std::function<bool()>& stopRequested = nullptr);
    void Stop();
    // One control command line; the answer line.
    std::string Command(const std::string& line);

    // For the session.
    CDeviceStore* Store(WORD target);
    CardState Card();
    void SetCard(CardState card);
    DeviceMode Mode();
    SHORT ClockStatus();
    // The index file count to announce, or -1 for the device's own.
    int IndexFileCount();
    CFaultScript& Faults() { return m_faults; }
    void Trace(const char* direction, WORD kind, const BYTE* payload, size_t length);
    void Trace(const char* direction, WORD kind, const std::vector<BYTE>& payload)
    {
        Trace(direction, kind, payload.data(), payload.size());
    }
    bool IsPlugged() const { return m_plugged; }
    void Pull();
    bool Quitting() const { return m_quit; }

private:
    struct SConnection {
        CLocalConnection connection;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void AcceptFrom(CLocalListener& listener, bool control);
    void Serve(SConnection* item);
    void ServeControl(CLocalConnection& connection);
    void ServeNotices(CLocalConnection& connection);
    void NoticeLoop();
    void QueueNotice(LONG argument);
    void Plug(bool plugged);
    void ReapFinished();

    SDeviceOptions m_options;
    CDeviceStore m_memory;
    CDeviceStore m_card;
    CFaultScript m_faults;
    CLocalListener m_linkListener;
    CLocalListener m_controlListener;

    std::mutex m_lock;
    CardState m_cardState;
    DeviceMode m_mode = DeviceMode::Normal;
    SHORT m_clockStatus = 0;
    int m_indexFileCount = -1;
    std::atomic<bool> m_plugged;
    std::atomic<bool> m_quit{false};
    bool m_sessionActive = false;
    CLocalConnection* m_session = nullptr;

    std::mutex m_connectionsLock;
    std::vector<std::unique_ptr<SConnection>> m_connections;
    std::vector<CLocalConnection*> m_noticeConnections;

    std::mutex m_noticeLock;
    std::condition_variable m_noticeWake;
    std::deque<LONG> m_notices;
    std::thread m_noticeThread;

    std::mutex m_traceLock;
    FILE* m_trace = nullptr;

    friend class CDeviceSession;
};
