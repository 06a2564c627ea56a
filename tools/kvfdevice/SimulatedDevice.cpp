// The simulated device: listeners, connection threads, notices, control commands and the trace.
#include "tools/kvfdevice/SimulatedDevice.h"

#include "tools/kvfdevice/DeviceSession.h"

#include "device/DeviceFrame.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each accept waits at most this long, so the loops in Run look at m_quit and stopRequested about
// every 20 ms even when nobody connects.
constexpr DWORD kAcceptPollMs = 20;
// Besides the wait for the hello frame, this limits the sends of replies, notices and control
// answers, so a peer that does not read cannot hold a thread forever.
constexpr DWORD kHelloMs = 5000;
constexpr DWORD kControlIdleMs = 60000;
constexpr size_t kControlLineLimit = 4096;

// The kind comes straight from the wire and may be any 16-bit value, so one outside the list is
// still traced, as "unknown".
const char* FrameName(WORD kind)
{
    switch (kind) {
    case kFrameHello:
        return "hello";
    case kFrameHelloReply:
        return "hello-reply";
    case kFramePacket:
        return "packet";
    case kFramePacketRequest:
        return "packet-request";
    case kFramePacketData:
        return "packet-data";
    case kFrameBulkOut:
        return "bulk-out";
    case kFrameBulkRequest:
        return "bulk-request";
    case kFrameBulkIn:
        return "bulk-in";
    case kFrameStall:
        return "stall";
    case kFrameNotice:
        return "notice";
    case kFrameClose:
        return "close";
    }
    return "unknown";
}

// These are the words the "card" command accepts, so the answer to "state" can be fed back as a
// command; the same holds for ModeName and "mode".
const char* CardName(CardState card)
{
    switch (card) {
    case CardState::Present:
        return "present";
    case CardState::Protected:
        return "protected";
    case CardState::Absent:
        return "absent";
    }
    return "?";
}

const char* ModeName(DeviceMode mode)
{
    switch (mode) {
    case DeviceMode::Normal:
        return "normal";
    case DeviceMode::Locked:
        return "locked";
    case DeviceMode::Battery:
        return "battery";
    }
    return "?";
}

} // namespace

// The stores and flags read m_options, not the moved-from parameter. This works because m_options
// is declared before them in the class, and members are initialized in the order of declaration.
CSimulatedDevice::CSimulatedDevice(SDeviceOptions options)
    : m_options(std::move(options)),
      m_memory(m_options.memoryRoot, false, m_options.memoryCapacity),
      m_card(m_options.cardRoot, true, m_options.cardCapacity),
      m_cardState(m_options.card),
      m_plugged(m_options.plugged)
{}

CSimulatedDevice::~CSimulatedDevice()
{
    // Stop joins the notice and connection threads, which write the trace, so it has to come
    // before the file is closed.
    Stop();
    if (m_trace)
        std::fclose(m_trace);
}

// The notice thread starts last, so a failed start leaves no thread running; a trace opened before
// the failure is closed by the destructor.
bool CSimulatedDevice::Start()
{
    if (!m_memory.Prepare() || !m_card.Prepare()) {
        std::fprintf(stderr, "kvfdevice: cannot prepare the folders %s and %s\n", m_options.memoryRoot.c_str(),
                     m_options.cardRoot.c_str());
        return false;
    }
    // Built-ins go through the same command as on the control socket. They need the prepared
    // memory folder, because the command may write a file there. The answers are dropped, so a
    // refused name does not end the start.
    for (const std::string& name : m_options.builtIns)
        Command("builtin " + name);
    // The trace is opened before the sockets listen, so it misses no frame of the first
    // connection. It is appended to, which keeps the lines of earlier runs.
    if (!m_options.tracePath.empty()) {
        m_trace = std::fopen(m_options.tracePath.c_str(), "a");
        if (!m_trace) {
            std::fprintf(stderr, "kvfdevice: cannot write the trace %s\n", m_options.tracePath.c_str());
            return false;
        }
    }
    std::string folder = m_options.linkFolder;
    if (!m_linkListener.Listen(folder + "/" + kDeviceSocketName) ||
        !m_controlListener.Listen(folder + "/" + kControlSocketName)) {
        std::fprintf(stderr,
                     "kvfdevice: cannot listen in %s (it must be a folder of this user that no one else may "
                     "write)\n",
                     folder.c_str());
        return false;
    }
    m_noticeThread = std::thread([this] { NoticeLoop(); });
    return true;
}

void CSimulatedDevice::Run(const std::function<bool()>& stopRequested)
{
    // The control socket has a thread of its own, so that neither listener waits for the other.
    std::thread control([this] {
        while (!m_quit)
            AcceptFrom(m_controlListener, true);
    });
    // The link loop also reaps for the control loop, since both put their connections in
    // m_connections.
    while (!m_quit && !(stopRequested && stopRequested())) {
        AcceptFrom(m_linkListener, false);
        ReapFinished();
    }
    // When stopRequested ended the loop, nothing else has told the control thread to stop, and the
    // join below would wait forever without this.
    m_quit = true;
    control.join();
}

// Waits for one connection and gives it a thread of its own. The SConnection lives on the heap, so
// the raw pointer the thread keeps stays valid when the vector grows or is partitioned.
void CSimulatedDevice::AcceptFrom(CLocalListener& listener, bool control)
{
    auto item = std::make_unique<SConnection>();
    if (listener.Accept(&item->connection, kAcceptPollMs) != 1)
        return;
    SConnection* raw = item.get();
    // Held until the item is in the list, so Stop and ReapFinished find an entry only once its
    // thread member is set, even if that thread has already finished.
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    if (control)
        raw->thread = std::thread([this, raw] {
            ServeControl(raw->connection);
            raw->done = true;
        });
    else
        raw->thread = std::thread([this, raw] {
            Serve(raw);
            raw->done = true;
        });
    m_connections.push_back(std::move(item));
}

// Removes the connections whose threads have set done. That flag is the last thing a thread
// writes, so the joins here are short and no running thread loses its SConnection.
void CSimulatedDevice::ReapFinished()
{
    std::vector<std::unique_ptr<SConnection>> finished;
    {
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        auto split = std::stable_partition(m_connections.begin(), m_connections.end(),
                                           [](const std::unique_ptr<SConnection>& c) { return !c->done; });
        std::move(split, m_connections.end(), std::back_inserter(finished));
        m_connections.erase(split, m_connections.end());
    }
    for (auto& item : finished)
        item->thread.join();
}

// Ends the threads in two steps: the sockets are shut down first, to break off waits and
// transfers, and then the threads are joined.
void CSimulatedDevice::Stop()
{
    m_quit = true;
    m_noticeWake.notify_all();
    if (m_noticeThread.joinable())
        m_noticeThread.join();
    std::vector<std::unique_ptr<SConnection>> all;
    {
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        for (auto& item : m_connections)
            item->connection.Shutdown();
        // The list is emptied under the lock but joined outside it, because a notice thread takes
        // m_connectionsLock to remove itself before it ends; joining with the lock held would
        // deadlock.
        all.swap(m_connections);
    }
    for (auto& item : all)
        item->thread.join();
    m_linkListener.Close();
    m_controlListener.Close();
}

// Reads the two-byte role from the hello and acts on it. A presence connection gets one reply, a
// notice connection stays open even while the device is unplugged, and a session needs a plugged
// device with no other session. A malformed hello or an unknown role ends without a reply.
void CSimulatedDevice::Serve(SConnection* item)
{
    CLocalConnection& connection = item->connection;
    SDeviceFrame hello;
    if (!ReceiveDeviceFrame(connection, &hello, 2, kHelloMs))
        return;
    Trace("pc", hello.kind, hello.payload);
    if (hello.kind != kFrameHello || hello.payload.size() != 2)
        return;
    WORD role = LoadLE16(hello.payload.data());
    auto reply = [&](LONG value) {
        std::vector<BYTE> payload(4);
        StoreLE32(payload.data(), static_cast<DWORD>(value));
        Trace("device", kFrameHelloReply, payload);
        return SendDeviceFrame(connection, kFrameHelloReply, payload.data(), payload.size(), kHelloMs);
    };
    if (role == kRolePresence) {
        reply(m_plugged ? kHelloAccepted : kHelloAbsent);
        return;
    }
    if (role == kRoleNotices) {
        if (reply(kHelloAccepted))
            ServeNotices(connection);
        return;
    }
    if (role != kRoleSession)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Tested and claimed under one lock, so two PCs connecting together cannot both be
        // accepted. Plug clears m_plugged before it takes this lock, so an unplug is either seen
        // here as absent or finds m_session set and shuts it down.
        LONG answer = !m_plugged ? kHelloAbsent : m_sessionActive ? kHelloBusy : kHelloAccepted;
        if (answer != kHelloAccepted) {
            reply(answer);
            return;
        }
        m_sessionActive = true;
        m_session = &connection;
    }
    // m_lock is free while the session runs. The session's calls to Card, Mode or Pull take it,
    // and a std::mutex cannot be locked twice by one thread.
    if (reply(kHelloAccepted)) {
        CDeviceSession session(*this, connection);
        session.Run();
    }
    // Cleared before the thread ends and its connection can be reaped, so Plug never shuts down a
    // connection that is gone. This also runs when the accepting reply could not be sent, which
    // frees the device for the next session.
    std::lock_guard<std::mutex> lock(m_lock);
    m_sessionActive = false;
    m_session = nullptr;
}

void CSimulatedDevice::ServeNotices(CLocalConnection& connection)
{
    {
        // The first notice says whether the device is plugged in.
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        // Registering and sending the first notice happen under one lock, so NoticeLoop cannot
        // slip a later notice in front of it. A change made just before may be told twice: once
        // here and once from the queue.
        m_noticeConnections.push_back(&connection);
        std::vector<BYTE> payload(4);
        StoreLE32(payload.data(), static_cast<DWORD>(m_plugged ? 0 : -1));
        Trace("device", kFrameNotice, payload);
        SendDeviceFrame(connection, kFrameNotice, payload.data(), payload.size(), kHelloMs);
    }
    // The PC sends nothing more; the connection ends when it closes it or the device stops.
    while (!m_quit && connection.WaitReadable(100) == 0) {
    }
    // The pointer has to leave the list before this function returns, since NoticeLoop uses it
    // under the same lock and the connection may be destroyed afterwards.
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    std::erase(m_noticeConnections, &connection);
}

// Only queues the value, so a thread that plugs or unplugs the device does not wait for the PCs to
// read it.
void CSimulatedDevice::QueueNotice(LONG argument)
{
    {
        std::lock_guard<std::mutex> lock(m_noticeLock);
        m_notices.push_back(argument);
    }
    m_noticeWake.notify_all();
}

// A single thread sends all queued notices, which keeps them in the order they were queued. One
// that finds no notice connection is dropped, and on quit those still waiting are not sent.
void CSimulatedDevice::NoticeLoop()
{
    for (;;) {
        LONG argument = 0;
        {
            std::unique_lock<std::mutex> lock(m_noticeLock);
            m_noticeWake.wait(lock, [this] { return m_quit || !m_notices.empty(); });
            if (m_quit)
                return;
            argument = m_notices.front();
            m_notices.pop_front();
        }
        std::vector<BYTE> payload(4);
        StoreLE32(payload.data(), static_cast<DWORD>(argument));
        // The queue's lock is already released, so QueueNotice goes on during slow sends. This
        // lock keeps the connections in the list alive; a failed send is ignored, as each
        // connection's own thread removes it.
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        for (CLocalConnection* connection : m_noticeConnections) {
            Trace("device", kFrameNotice, payload);
            SendDeviceFrame(*connection, kFrameNotice, payload.data(), payload.size(), kHelloMs);
        }
    }
}

void CSimulatedDevice::Plug(bool plugged)
{
    // The exchange gives the old state, so only a real change is announced: two "unplug" commands
    // in a row queue a single -1.
    bool was = m_plugged.exchange(plugged);
    if (!plugged) {
        std::lock_guard<std::mutex> lock(m_lock);
        // Unplugged: the session's connection goes dead in the middle of whatever it does.
        if (m_session)
            m_session->Shutdown();
    }
    if (was != plugged)
        QueueNotice(plugged ? 0 : -1);
}

void CSimulatedDevice::Pull() { Plug(false); }

// Any target other than kTargetCard means the memory. The pointer is to a member and stays valid
// as long as the device does.
CDeviceStore* CSimulatedDevice::Store(WORD target) { return target == kTargetCard ? &m_card : &m_memory; }

CardState CSimulatedDevice::Card()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_cardState;
}

void CSimulatedDevice::SetCard(CardState card)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_cardState = card;
}

DeviceMode CSimulatedDevice::Mode()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mode;
}

int CSimulatedDevice::IndexFileCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_indexFileCount;
}

SHORT CSimulatedDevice::ClockStatus()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_clockStatus;
}

// Writes one line per frame: direction, kind, length and payload in hex. An unplug notice of -1
// gives "device notice 4 ffffffff". It takes no lock but its own, so it may be called with m_lock
// or m_connectionsLock held.
void CSimulatedDevice::Trace(const char* direction, WORD kind, const BYTE* payload, size_t length)
{
    std::lock_guard<std::mutex> lock(m_traceLock);
    if (!m_trace)
        return;
    std::fprintf(m_trace, "%s %s %zu", direction, FrameName(kind), length);
    // Bulk data is traced by its length only.
    if (kind != kFrameBulkOut && kind != kFrameBulkIn && length > 0) {
        std::fputc(' ', m_trace);
        for (size_t i = 0; i < length; ++i)
            std::fprintf(m_trace, "%02x", payload[i]);
    }
    std::fputc('\n', m_trace);
    // Flushed after each line, so the frames traced so far are in the file even if the process is
    // killed.
    std::fflush(m_trace);
}

// Gathers bytes up to a newline, runs the line and answers it, for as many lines as the client
// sends. A minute without a byte, or a line of more than 4096 characters, ends the connection
// without an answer.
void CSimulatedDevice::ServeControl(CLocalConnection& connection)
{
    std::string line;
    for (;;) {
        char c = 0;
        if (connection.WaitReadable(kControlIdleMs) != 1 || !connection.ReceiveAll(&c, 1, kHelloMs))
            return;
        if (c != '\n') {
            if (line.size() >= kControlLineLimit)
                return;
            line.push_back(c);
            continue;
        }
        std::string answer = Command(line) + "\n";
        line.clear();
        // m_quit is tested after the send, so the client that sent "quit" still gets its "ok".
        if (!connection.SendAll(answer.data(), answer.size(), kHelloMs) || m_quit)
            return;
    }
}

// Runs on the control connections' threads and in Start, so it must be called without m_lock: Plug
// and SetCard take it themselves, and the other branches lock it where they need it.
std::string CSimulatedDevice::Command(const std::string& line)
{
    std::istringstream in(line);
    std::string verb, argument;
    in >> verb;
    // The argument is the whole rest of the line, inner and trailing spaces included: "capacity
    // card 5000" gives "card 5000". With nothing after the verb it stays empty.
    std::getline(in >> std::ws, argument);
    if (verb == "plug" || verb == "unplug" || verb == "pull") {
        Plug(verb == "plug");
        return "ok";
    }
    if (verb == "card") {
        static const std::pair<const char*, CardState> kStates[] = {
            {"present", CardState::Present}, {"protected", CardState::Protected}, {"absent", CardState::Absent}};
        for (const auto& [name, state] : kStates) {
            if (argument == name) {
                SetCard(state);
                return "ok";
            }
        }
        return "error: card present|protected|absent";
    }
    if (verb == "mode") {
        static const std::pair<const char*, DeviceMode> kModes[] = {
            {"normal", DeviceMode::Normal}, {"locked", DeviceMode::Locked}, {"battery", DeviceMode::Battery}};
        for (const auto& [name, mode] : kModes) {
            if (argument == name) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_mode = mode;
                return "ok";
            }
        }
        return "error: mode normal|locked|battery";
    }
    if (verb == "clock") {
        char* end = nullptr;
        long value = std::strtol(argument.c_str(), &end, 10);
        // The whole argument must be a number that fits a SHORT. 40000 is refused here; the cast
        // below would turn it into -25536.
        if (argument.empty() || *end || value < -32768 || value > 32767)
            return "error: clock STATUS";
        std::lock_guard<std::mutex> lock(m_lock);
        m_clockStatus = static_cast<SHORT>(value);
        return "ok";
    }
    if (verb == "indexfiles") {
        char* end = nullptr;
        // "normal" is stored as -1, the value that IndexFileCount gives for the device's own
        // count. strtol is not called then, so end stays null and is tested before it is read.
        long value = argument == "normal" ? -1 : std::strtol(argument.c_str(), &end, 10);
        if (argument.empty() || (end && *end) || value < -1 || value > 0xFFFF)
            return "error: indexfiles N|normal";
        std::lock_guard<std::mutex> lock(m_lock);
        m_indexFileCount = static_cast<int>(value);
        return "ok";
    }
    if (verb == "capacity") {
        std::istringstream words(argument);
        std::string which;
        unsigned long long bytes = 0;
        if (!(words >> which >> bytes) || (which != "memory" && which != "card"))
            return "error: capacity memory|card BYTES";
        Store(which == "card" ? kTargetCard : kTargetMemory)->SetCapacity(bytes);
        return "ok";
    }
    if (verb == "builtin") {
        // The name is appended to a folder path, so it must be a plain file name, and of a kind
        // that counts as a dictionary.
        if (!IsPlainFileName(argument) || GetDeviceFileKind(argument) != DeviceFileKind::Dictionary)
            return "error: builtin NAME.FPD";
        std::string path = m_memory.DictionaryFolder() + argument;
        std::error_code error;
        // A file already there is kept. Otherwise the stream is a temporary that closes at the end
        // of the statement, so the size read below is complete: 19 bytes for this text.
        if (!fs::exists(path, error))
            std::ofstream(path, std::ios::binary) << "built-in dictionary";
        m_memory.AddBuiltIn(argument);
        SDeviceIndexEntry entry;
        entry.name = argument;
        entry.size = static_cast<DWORD>(fs::file_size(path, error));
        m_memory.Index().Added(entry);
        return "ok";
    }
    if (verb == "fault") {
        // Without an argument the command only asks whether a fault is still pending, and changes
        // nothing.
        if (argument.empty())
            return m_faults.IsPending() ? "ok pending" : "ok none";
        if (argument == "clear") {
            m_faults.Clear();
            return "ok";
        }
        SFault fault;
        if (!ParseFault(argument, &fault))
            return "error: fault removed|stop|wrongcmd|short|bulkfail|noanswer|pull packet|chunk|command N";
        m_faults.Set(fault);
        return "ok";
    }
    if (verb == "index") {
        if (argument != "memory" && argument != "card")
            return "error: index memory|card";
        std::vector<SDeviceIndexEntry> entries =
            Store(argument == "card" ? kTargetCard : kTargetMemory)->Index().Entries();
        std::vector<std::string> names;
        for (const SDeviceIndexEntry& entry : entries)
            names.push_back(entry.setFolder.empty() ? entry.name : entry.setFolder + "/" + entry.name);
        // Sorted, so the answer does not depend on the order in which the index keeps its entries.
        std::sort(names.begin(), names.end());
        std::string answer = "ok";
        for (const std::string& name : names)
            answer += " " + name;
        return answer;
    }
    if (verb == "state") {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::string("ok plugged=") + (m_plugged ? "1" : "0") + " card=" + CardName(m_cardState) +
               " mode=" + ModeName(m_mode) + " session=" + (m_sessionActive ? "1" : "0");
    }
    if (verb == "quit") {
        // Only the flag is set. Stop cannot be called here, since it joins the connection threads
        // and this command usually runs on one of them; Run sees the flag at its next poll.
        m_quit = true;
        return "ok";
    }
    return "error: unknown command";
}
