// The device link over a local socket: one session connection, one notice thread.
#include "device/DevCtl.h"

#include "device/DeviceFrame.h"
#include "device/DevicePackets.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// How long the notice thread waits between two attempts to reach the device, and at most for
// one frame before it looks at its stop flag again.
constexpr DWORD kNoticeRetryMs = 100;
constexpr DWORD kNoticePollMs = 100;
constexpr DWORD kBusyRetryMs = 1;
// Bulk chunks kept back before they are sent in one go; a refused chunk is known at the latest
// when they go out.
constexpr size_t kOutgoingBytes = 256 * 1024;

class CDeviceLink {
public:
    static CDeviceLink& Get()
    {
        static CDeviceLink link;
        return link;
    }
    ~CDeviceLink() { Release(); }

    void SetFolder(const std::string& folder)
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        m_folder = folder;
    }
    std::string Folder()
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        return m_folder.empty() ? GetProgramRuntimeFolder("lectoria", FALSE) : m_folder;
    }
    void SetTimeout(DWORD ms) { m_timeout = ms; }
    void SetConnector(DevCtlConnector connector) { m_connector = connector; }
    DWORD Timeout() const { return m_timeout; }

    int OpenSession();
    void CloseSession();
    int SendPacket(const void* packet, int length);
    int ReceivePacket(void* buffer, int length);
    int WriteBulk(const void* data, int length);
    int ReadBulk(void* buffer, int length);
    int IsDevicePresent(DWORD timeout);
    void SetNotifyCallback(DevCtlNotifyCallback callback);
    void Release();

private:
    // Connects and says hello; the device's answer, or kDevCtlAbsent / kDevCtlRefused.
    int Hello(CLocalConnection& connection, WORD role) { return Hello(connection, role, Timeout()); }
    int Hello(CLocalConnection& connection, WORD role, DWORD timeout);
    // Looks at a frame the device sent unasked: -1 when it is a stall (a refused chunk), which
    // it takes; -2 when the session broke; 0 otherwise (another frame is held for the next read).
    int TakePending();
    // The next frame of the device, the held one first; FALSE on time-out, end of stream or a
    // payload over maxPayload.
    BOOL NextFrame(SDeviceFrame* frame, size_t maxPayload);
    int Fail()
    {
        m_broken = true;
        return kDevCtlFailed;
    }
    // Sends the chunks kept back; kDevCtlFailed when the device refused a chunk or the link
    // failed, else 0.
    int Flush();
    void NoticeLoop();
    void Notify(int argument)
    {
        DevCtlNotifyCallback callback = m_callback.load();
        if (callback)
            callback(argument);
    }

    std::mutex m_settingsLock;
    std::string m_folder;
    std::atomic<DWORD> m_timeout{5000};
    std::atomic<DevCtlConnector> m_connector{nullptr};

    std::mutex m_sessionLock;
    CLocalConnection m_session;
    bool m_broken = false;
    // Bulk chunks not yet sent: they go out together, before anything else the session does.
    std::vector<BYTE> m_outgoing;
    // A frame that came before it was asked for, looked at for a stall; the next read takes it.
    std::optional<SDeviceFrame> m_held;

    std::mutex m_noticeLock;
    std::condition_variable m_noticeWake;
    bool m_stop = false;
    std::thread m_noticeThread;
    CLocalConnection m_notices;
    std::atomic<DevCtlNotifyCallback> m_callback{nullptr};
};

int CDeviceLink::Hello(CLocalConnection& connection, WORD role, DWORD timeout)
{
    DevCtlConnector connector = m_connector.load();
    std::string folder = Folder();
    LocalSocketCheck check = LocalSocketCheck::Ok;
    if (connector) {
        if (!connector(&connection))
            return kDevCtlAbsent;
    } else if (folder.empty()) {
        return kDevCtlAbsent;
    } else if (!connection.Connect(folder + "/" + kDeviceSocketName, timeout, &check)) {
        bool absent = check == LocalSocketCheck::Missing || check == LocalSocketCheck::FolderMissing ||
                      check == LocalSocketCheck::Ok;
        return absent ? kDevCtlAbsent : kDevCtlRefused;
    }
    BYTE payload[2];
    StoreLE16(payload, role);
    SDeviceFrame reply;
    DWORD value = 0;
    if (!SendDeviceFrame(connection, kFrameHello, payload, sizeof(payload), timeout) ||
        !ReceiveDeviceFrame(connection, &reply, 4, timeout) || reply.kind != kFrameHelloReply ||
        !GetFrameValue(reply, &value)) {
        connection.Close();
        return kDevCtlAbsent;
    }
    LONG answer = static_cast<LONG>(value);
    if (answer != kHelloAccepted)
        connection.Close();
    return answer == kHelloAccepted ? 0 : answer == kHelloBusy ? kDevCtlBusy : kDevCtlAbsent;
}

int CDeviceLink::OpenSession()
{
    std::lock_guard<std::mutex> lock(m_sessionLock);
    m_session.Close();
    m_outgoing.clear();
    m_held.reset();
    m_broken = false;
    // The device may still be ending the session before, which it does as soon as it sees the
    // close: a busy device is asked again until the time-out.
    ULONGLONG deadline = GetTickCount64() + Timeout();
    for (;;) {
        int answer = Hello(m_session, kRoleSession);
        if (answer != kDevCtlBusy || GetTickCount64() >= deadline)
            return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
    }
}

void CDeviceLink::CloseSession()
{
    std::lock_guard<std::mutex> lock(m_sessionLock);
    if (m_session.IsOpen() && !m_broken && Flush() == 0)
        SendDeviceFrame(m_session, kFrameClose, nullptr, 0, Timeout());
    m_session.Close();
    m_outgoing.clear();
    m_held.reset();
    m_broken = false;
}

int CDeviceLink::TakePending()
{
    if (m_held || m_session.WaitReadable(0) != 1)
        return 0;
    SDeviceFrame frame;
    if (!ReceiveDeviceFrame(m_session, &frame, kMaxFramePayload, Timeout())) {
        m_broken = true;
        return -2;
    }
    if (frame.kind == kFrameStall)
        return -1;
    m_held = std::move(frame);
    return 0;
}

BOOL CDeviceLink::NextFrame(SDeviceFrame* frame, size_t maxPayload)
{
    if (!m_held)
        return ReceiveDeviceFrame(m_session, frame, maxPayload, Timeout());
    *frame = std::move(*m_held);
    m_held.reset();
    return frame->payload.size() <= maxPayload;
}

int CDeviceLink::Flush()
{
    if (m_outgoing.empty())
        return 0;
    int pending = TakePending();
    bool sent = pending == 0 && m_session.SendAll(m_outgoing.data(), m_outgoing.size(), Timeout());
    m_outgoing.clear();
    if (pending == -2 || (pending == 0 && !sent))
        return Fail();
    return pending == 0 ? 0 : kDevCtlFailed;
}

int CDeviceLink::SendPacket(const void* packet, int length)
{
    std::lock_guard<std::mutex> lock(m_sessionLock);
    if (!m_session.IsOpen() || m_broken || !packet || length < static_cast<int>(kPacketHeaderLength) || length > 0xFFFF)
        return kDevCtlFailed;
    // Chunks kept back go first, even when the device refused one of them; so does a stall left
    // from a refused chunk: it belongs to that chunk, and the packet still goes.
    Flush();
    if (m_broken || TakePending() == -2)
        return kDevCtlFailed;
    if (!SendDeviceFrame(m_session, kFramePacket, packet, static_cast<size_t>(length), Timeout()))
        return Fail();
    return 0;
}

int CDeviceLink::ReceivePacket(void* buffer, int length)
{
    std::lock_guard<std::mutex> lock(m_sessionLock);
    if (!m_session.IsOpen() || m_broken || !buffer || length <= 0 || length > 0xFFFF)
        return kDevCtlFailed;
    // A chunk the device refused fails the read of its answer.
    if (Flush() != 0 || TakePending() == -2)
        return kDevCtlFailed;
    SDeviceFrame frame;
    if (!SendDeviceFrameValue(m_session, kFramePacketRequest, static_cast<DWORD>(length), Timeout()) ||
        !NextFrame(&frame, static_cast<size_t>(length)))
        return Fail();
    if (frame.kind == kFrameStall)
        return kDevCtlFailed;
    if (frame.kind != kFramePacketData)
        return Fail();
    std::memset(buffer, 0, static_cast<size_t>(length));
    if (!frame.payload.empty())
        std::memcpy(buffer, frame.payload.data(), frame.payload.size());
    return frame.payload.size() == static_cast<size_t>(length) ? 0 : 1;
}

int CDeviceLink::WriteBulk(const void* data, int length)
{
    std::lock_guard<std::mutex> lock(m_sessionLock);
    if (!m_session.IsOpen() || m_broken || !data || length <= 0 || length > static_cast<int>(kBulkChunkLength))
        return kDevCtlFailed;
    AppendDeviceFrame(&m_outgoing, kFrameBulkOut, data, static_cast<size_t>(length));
    if (m_outgoing.size() >= kOutgoingBytes && Flush() != 0)
        return kDevCtlFailed;
    return length;
}

int CDeviceLink::ReadBulk(void* buffer, int length)
{
    std::lock_guard<std::mutex> lock(m_sessionLock);
    if (!m_session.IsOpen() || m_broken || !buffer || length <= 0 || length > static_cast<int>(kBulkChunkLength))
        return kDevCtlFailed;
    if (Flush() != 0 || TakePending() == -2)
        return kDevCtlFailed;
    SDeviceFrame frame;
    if (!SendDeviceFrameValue(m_session, kFrameBulkRequest, static_cast<DWORD>(length), Timeout()) ||
        !NextFrame(&frame, static_cast<size_t>(length)))
        return Fail();
    if (frame.kind == kFrameStall)
        return kDevCtlFailed;
    if (frame.kind != kFrameBulkIn)
        return Fail();
    if (!frame.payload.empty())
        std::memcpy(buffer, frame.payload.data(), frame.payload.size());
    return static_cast<int>(frame.payload.size());
}

int CDeviceLink::IsDevicePresent(DWORD timeout)
{
    CLocalConnection connection;
    int answer = Hello(connection, kRolePresence, std::min(timeout, Timeout()));
    return answer == 0 ? 0 : answer == kDevCtlBusy ? 0 : answer;
}

void CDeviceLink::SetNotifyCallback(DevCtlNotifyCallback callback)
{
    m_callback = callback;
    std::lock_guard<std::mutex> lock(m_noticeLock);
    if (!m_noticeThread.joinable()) {
        m_stop = false;
        m_noticeThread = std::thread([this] { NoticeLoop(); });
    }
}

void CDeviceLink::NoticeLoop()
{
    // Whether the device was last known plugged in: a removal is reported when the device goes
    // away without a notice (its program ended), an arrival when it is found plugged in after
    // it was known to be absent.
    enum { kUnknown, kPresent, kGone } known = kUnknown;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_noticeLock);
            if (m_stop)
                break;
        }
        if (!m_notices.IsOpen()) {
            int answer = Hello(m_notices, kRoleNotices);
            if (answer == 0) {
                // The notice connection is accepted whether or not the device is plugged in; its
                // first notice says which.
            } else {
                if (known == kPresent)
                    Notify(-1);
                known = kGone;
                std::unique_lock<std::mutex> lock(m_noticeLock);
                m_noticeWake.wait_for(lock, std::chrono::milliseconds(kNoticeRetryMs), [this] { return m_stop; });
                continue;
            }
        }
        int ready = m_notices.WaitReadable(kNoticePollMs);
        if (ready == 0)
            continue;
        SDeviceFrame frame;
        DWORD value = 0;
        if (ready < 0 || !ReceiveDeviceFrame(m_notices, &frame, 4, Timeout()) || frame.kind != kFrameNotice ||
            !GetFrameValue(frame, &value)) {
            m_notices.Close();
            if (known == kPresent)
                Notify(-1);
            known = kGone;
            continue;
        }
        int argument = static_cast<int>(static_cast<LONG>(value));
        bool present = argument == 0;
        // The first notice of a connection states the device's presence; it is passed on only
        // when it changes what was known.
        if ((present && known != kPresent && known != kUnknown) || (!present && known == kPresent))
            Notify(argument);
        known = present ? kPresent : kGone;
    }
    m_notices.Close();
}

void CDeviceLink::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_noticeLock);
        m_stop = true;
        m_notices.Shutdown();
    }
    m_noticeWake.notify_all();
    if (m_noticeThread.joinable())
        m_noticeThread.join();
    m_callback = nullptr;
    CloseSession();
}

} // namespace

int DevCtlOpenSession() { return CDeviceLink::Get().OpenSession(); }
int DevCtlWriteBulk(const void* data, int length) { return CDeviceLink::Get().WriteBulk(data, length); }
int DevCtlReadBulk(void* buffer, int length) { return CDeviceLink::Get().ReadBulk(buffer, length); }
int DevCtlSendPacket(const void* packet, int length) { return CDeviceLink::Get().SendPacket(packet, length); }
int DevCtlReceivePacket(void* buffer, int length) { return CDeviceLink::Get().ReceivePacket(buffer, length); }
int DevCtlIsDevicePresent() { return CDeviceLink::Get().IsDevicePresent(DevCtlGetTimeout()); }
int DevCtlIsDevicePresentWithin(DWORD milliseconds) { return CDeviceLink::Get().IsDevicePresent(milliseconds); }
void DevCtlCloseSession() { CDeviceLink::Get().CloseSession(); }
void DevCtlSetNotifyCallback(DevCtlNotifyCallback callback) { CDeviceLink::Get().SetNotifyCallback(callback); }
void DevCtlRelease() { CDeviceLink::Get().Release(); }
void DevCtlSetLinkFolder(const std::string& folder) { CDeviceLink::Get().SetFolder(folder); }
std::string DevCtlGetLinkFolder() { return CDeviceLink::Get().Folder(); }
void DevCtlSetTimeout(DWORD milliseconds) { CDeviceLink::Get().SetTimeout(milliseconds); }
DWORD DevCtlGetTimeout() { return CDeviceLink::Get().Timeout(); }
void DevCtlSetConnector(DevCtlConnector connector) { CDeviceLink::Get().SetConnector(connector); }
