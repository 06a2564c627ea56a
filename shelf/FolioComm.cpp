// The device link's connection, status packets and notices.
#include "shelf/FolioComm.h"

#include "device/DevCtl.h"
#include "device/DevicePackets.h"
#include "platform/AtomicFile.h"
#include "platform/FileApi.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

std::atomic<int> DeviceLinkState{DEVICE_LINK_NOT_CONNECTED};
CCriticalSection DeviceLinkLock;

namespace {

std::unique_ptr<CFolioComm>& TheLink()
{
    static std::unique_ptr<CFolioComm> link;
    return link;
}

// The session of one transaction or connection attempt, closed on every way out.
class CDeviceSession {
public:
    void Open() { m_open = true; }
    ~CDeviceSession()
    {
        if (m_open)
            DevCtlCloseSession();
    }

private:
    bool m_open = false;
};

} // namespace

CFolioComm* CFolioComm::Instance(const char* dataRoot)
{
    std::unique_ptr<CFolioComm>& link = TheLink();
    if (!link) {
        link.reset(new CFolioComm(dataRoot));
        DevCtlSetNotifyCallback(&CFolioComm::DeviceCallback);
    }
    return link.get();
}

CFolioComm::CFolioComm(const char* dataRoot)
    : m_memoryIndexFolder(CString(dataRoot) + "/DATA/TEMP/QUILLO_RAM/"),
      m_cardIndexFolder(CString(dataRoot) + "/DATA/TEMP/QUILLO_FP/")
{}

CFolioComm::~CFolioComm() { ReleaseLink(); }

void CFolioComm::ReleaseLink()
{
    if (!m_released.exchange(true))
        DevCtlRelease();
}

BOOL CFolioComm::IsDevicePresent() { return DevCtlIsDevicePresent() >= 0; }

void CFolioComm::PostDeviceNotice(WPARAM code, LPARAM lParam)
{
    HWND window = m_noticeWindow.load();
    if (window && ::IsWindow(window))
        ::PostMessage(window, UM_DEVICE_NOTICE, code, lParam);
}

void CFolioComm::DeviceCallback(int argument)
{
    CFolioComm* link = TheLink().get();
    if (link)
        link->PostDeviceNotice(DEVICE_NOTICE_CHANGE, argument == 0 ? 0 : (argument < 0 ? argument : -1));
}

int CFolioComm::ReadStatusPacket(SHORT* status)
{
    BYTE bytes[kStatusPacketLength] = {};
    if (DevCtlReceivePacket(bytes, sizeof(bytes)) != 0)
        return DEVICE_RESULT_LINK_FAILED;
    SStatusPacket packet;
    if (!ParseStatusPacket(bytes, sizeof(bytes), &packet))
        return DEVICE_RESULT_FAILED;
    if (status)
        *status = packet.status;
    switch (packet.status) {
    case kDeviceStatusOk:
        m_memoryFree = packet.memoryFree;
        m_cardFree = packet.cardFree;
        return DEVICE_RESULT_OK;
    case kDeviceStatusStop:
        return DEVICE_RESULT_CANCELLED;
    case kDeviceStatusCardMissing:
        DeviceLinkState = DEVICE_LINK_NO_CARD;
        return DEVICE_RESULT_CARD_MISSING;
    default:
        return DEVICE_RESULT_FAILED;
    }
}

BOOL CFolioComm::SendStatus(SHORT status)
{
    SStatusPacket packet;
    packet.status = status;
    std::vector<BYTE> bytes = BuildStatusPacket(packet);
    return DevCtlSendPacket(bytes.data(), static_cast<int>(bytes.size())) == 0;
}

void CFolioComm::SendStop()
{
    if (SendStatus(kDeviceStatusStop))
        ReadStatusPacket(nullptr);
}

int CFolioComm::ConnectDevice()
{
    CSingleLock lock(&DeviceLinkLock, TRUE);
    if (DeviceLinkState != DEVICE_LINK_NOT_CONNECTED)
        return 3;
    if (DevCtlIsDevicePresent() != 0)
        return DeviceLinkState;
    CDeviceSession session;
    if (DevCtlOpenSession() != 0)
        return DeviceLinkState;
    session.Open();
    if (!SetClock() || !DownloadIndex())
        return DeviceLinkState = DEVICE_LINK_NOT_CONNECTED;
    if (DeviceLinkState == DEVICE_LINK_CARD)
        PostDeviceNotice(DEVICE_NOTICE_CARD_INSIDE, 0);
    return DeviceLinkState;
}

void CFolioComm::DisconnectDevice()
{
    CSingleLock lock(&DeviceLinkLock, TRUE);
    DeviceLinkState = DEVICE_LINK_NOT_CONNECTED;
}

BOOL CFolioComm::SetClock()
{
    SSetClockPacket clock;
    clock.time = static_cast<DWORD>(std::time(nullptr));
    std::vector<BYTE> packet = BuildSetClockPacket(clock);
    if (DevCtlSendPacket(packet.data(), static_cast<int>(packet.size())) != 0)
        return FALSE;
    SHORT status = 0;
    int result = ReadStatusPacket(&status);
    if (result == DEVICE_RESULT_OK)
        return TRUE;
    if (result != DEVICE_RESULT_FAILED)
        return FALSE;
    if (status == kDeviceStatusClockAccepted)
        return TRUE;
    if (status == kDeviceStatusLocked)
        PostDeviceNotice(DEVICE_NOTICE_LOCKED, 0);
    else if (status == kDeviceStatusOnBattery)
        PostDeviceNotice(DEVICE_NOTICE_ON_BATTERY, 0);
    return FALSE;
}

BOOL CFolioComm::DownloadIndex()
{
    std::vector<BYTE> request = BuildIndexRequest();
    BYTE bytes[kIndexReplyReadLength] = {};
    SIndexReply reply;
    if (DevCtlSendPacket(request.data(), static_cast<int>(request.size())) != 0 ||
        DevCtlReceivePacket(bytes, sizeof(bytes)) != 0 || !ParseIndexReply(bytes, sizeof(bytes), &reply) ||
        reply.fileCount < kMinIndexFiles || reply.fileCount > kMaxIndexFiles)
        return FALSE;
    m_cardWriteProtected = reply.cardWriteProtected > 0 ? TRUE : FALSE;
    const CString destinations[kMaxIndexFiles] = {m_memoryIndexFolder + "MgrTbl.dat",
                                                  m_memoryIndexFolder + "MgrTag.dat", m_cardIndexFolder + "MgrTbl.dat",
                                                  m_cardIndexFolder + "MgrTag.dat"};
    for (WORD i = 0; i < reply.fileCount; ++i) {
        if (!ReceiveIndexFile(destinations[i]))
            return FALSE;
    }
    // No stale card index stays when the device has no card.
    for (WORD i = reply.fileCount; i < kMaxIndexFiles; ++i) {
        ::SetFileAttributes(destinations[i], FILE_ATTRIBUTE_NORMAL);
        ::DeleteFile(destinations[i]);
    }
    if (ReadStatusPacket(nullptr) != DEVICE_RESULT_OK)
        return FALSE;
    m_memoryFree = reply.memoryFree;
    m_cardFree = reply.cardFree;
    DeviceLinkState = reply.cardPresent == 0 ? DEVICE_LINK_NO_CARD : DEVICE_LINK_CARD;
    return TRUE;
}

BOOL CFolioComm::ReceiveIndexFile(const CString& destination)
{
    BYTE bytes[kFileHeaderReadLength] = {};
    SFileHeader header;
    if (DevCtlReceivePacket(bytes, sizeof(bytes)) != 0 || !ParseFileHeader(bytes, sizeof(bytes), &header))
        return FALSE;
    // The copy is made beside its destination and replaces it only when it is whole.
    ::SetFileAttributes(destination, FILE_ATTRIBUTE_NORMAL);
    CAtomicFileWriter file;
    if (!file.Begin(destination)) {
        SendStop();
        return FALSE;
    }
    BYTE chunk[kBulkChunkLength];
    for (DWORD got = 0; got < header.size;) {
        int wanted = static_cast<int>(std::min<DWORD>(kBulkChunkLength, header.size - got));
        DWORD written = 0;
        // A short or empty chunk fails the copy as a failed one does: no transfer waits on.
        if (DevCtlReadBulk(chunk, wanted) != wanted ||
            !::WriteFile(file.GetHandle(), chunk, static_cast<DWORD>(wanted), &written, nullptr) ||
            written != static_cast<DWORD>(wanted))
            return FALSE;
        got += static_cast<DWORD>(wanted);
    }
    return file.Commit() && SendStatus(kDeviceStatusOk);
}
