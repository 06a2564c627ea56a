// Answers kvfdevice never gives, from a scripted device in the process: a fetched file's header
// naming a file the fetch did not ask for or holding no zero byte, and a bulk transfer shorter
// than the header says. The PC stops the transfer, and the PC's older copy stays as it was.
#include "shelf/FolioComm.h"

#include "device/DevCtl.h"
#include "device/DeviceFrame.h"
#include "device/DevicePackets.h"
#include "platform/ByteOrder.h"
#include "platform/LocalSocket.h"
#include "shelf/PCHDDStorage.h"
#include "shelf/tests/FolioLinkRoot.h"
#include "shelf/tests/support/ShelfTestSupport.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The device's end of the last connection, and what every connection hears from the device.
CLocalConnection g_device;
std::vector<BYTE> g_answers;

BOOL ConnectToScriptedDevice(CLocalConnection* connection)
{
    if (!CLocalConnection::CreatePair(connection, &g_device))
        return FALSE;
    g_device.SendAll(g_answers.data(), g_answers.size(), 1000);
    g_device.ShutdownSending();
    return TRUE;
}

void Append(WORD kind, std::vector<BYTE> payload, size_t padTo = 0)
{
    if (padTo)
        payload.resize(padTo, 0);
    AppendDeviceFrame(&g_answers, kind, payload.data(), payload.size());
}

// The status words of the status packets the PC sent on the last connection.
std::vector<SHORT> PcStatuses()
{
    std::vector<SHORT> statuses;
    SDeviceFrame frame;
    while (ReceiveDeviceFrame(g_device, &frame, kMaxFramePayload, 100)) {
        SStatusPacket status;
        if (frame.kind == kFramePacket && ParseStatusPacket(frame.payload.data(), frame.payload.size(), &status))
            statuses.push_back(status.status);
    }
    return statuses;
}

TEST(FolioCommAnswerTest, AFetchedFileMustBeOneTheFetchAskedForAndCompleteElseTheOlderCopyStays)
{
    TestFolder root;
    CPCHDDStorage storage(root.Path().c_str());
    CFolioComm* link = CFolioComm::Instance(FolioLinkRoot().c_str());
    // Only the transaction speaks to the scripted device: the link's notice thread is stopped.
    DevCtlRelease();
    TestRecordTexts texts;
    texts.path = "/DATA/EBOOK/KOVA/BOOK/B0001.kvf";
    tag_MgrContentsTbl* record = MakeTestRecord(texts);
    record->flags = CONTENTS_BOOK;
    const std::string bookPath = storage.GetBookPath(record).str();
    std::ofstream(bookPath, std::ios::binary) << "older copy";

    DevCtlSetConnector(&ConnectToScriptedDevice);
    DevCtlSetTimeout(200);
    std::vector<BYTE> noZero(kFileHeaderReadLength, 'x');
    StoreLE16(noZero.data(), kPacketFileHeader);
    StoreLE16(noZero.data() + 2, static_cast<WORD>(kFileHeaderReadLength));
    const struct {
        const char* what;
        std::vector<BYTE> header;
        std::vector<BYTE> body;
        int result;
        std::vector<SHORT> statuses;
    } cases[] = {
        {"a name that leaves its folder", {}, {}, DEVICE_RESULT_FAILED, {kDeviceStatusStop}},
        {"a file the fetch did not ask for", {}, {}, DEVICE_RESULT_FAILED, {kDeviceStatusStop}},
        {"no zero byte within the header", noZero, {}, DEVICE_RESULT_FAILED, {kDeviceStatusStop}},
        {"a body shorter than its header says", {}, {'b', 'o'}, DEVICE_RESULT_LINK_FAILED, {}},
    };
    const char* names[] = {"../B0001.kvf", "OTHER.kvf", nullptr, "B0001.kvf"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        g_answers.clear();
        Append(kFrameHelloReply, {0, 0, 0, 0});
        Append(kFramePacketData, BuildFetchReply({1, 0}));
        std::vector<BYTE> header = c.header;
        if (names[i]) {
            ASSERT_TRUE(BuildFileHeader(SFileHeader{100, names[i]}, &header));
        }
        Append(kFramePacketData, header, kFileHeaderReadLength);
        if (!c.body.empty())
            Append(kFrameBulkIn, c.body);
        Append(kFramePacketData, BuildStatusPacket({0, 0, 0}));
        DeviceLinkState = DEVICE_LINK_CARD;
        int go = 1;
        EXPECT_EQ(link->FetchDeviceBook(kTargetMemory, &go, &storage, record), c.result);
        EXPECT_EQ(PcStatuses(), c.statuses);
        std::vector<BYTE> kept = ReadBytes(bookPath);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "older copy");
        EXPECT_EQ(FolderEntries(storage.GetBookFolder().str()), (std::vector<std::string>{"B0001.kvf"}));
    }
    DevCtlSetConnector(nullptr);
    DevCtlSetTimeout(5000);
    link->DisconnectDevice();
    FreeRecordList(record);
}

} // namespace
