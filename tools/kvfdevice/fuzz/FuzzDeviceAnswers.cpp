// Fuzz target: hostile answers of a device to the PC's side of each transaction of the device
// link (CFolioComm) over a PC disk storage in a folder of its own. The first byte picks the
// transaction (connect, book send, book fetch, delete, set member send, set member fetch with
// its index, set member delete); the rest is the device's whole byte stream of frames, which
// reaches the link through an in-process connection (each connection gets the stream from its
// start). Whatever the frames say, every call must end, within the link's time-out, without a
// sanitizer report. Run with --write-seeds=DIR once to get a starting corpus of well-formed
// answers.
#include "device/DevCtl.h"
#include "device/DeviceFrame.h"
#include "device/DevicePackets.h"
#include "platform/ByteOrder.h"
#include "platform/LocalSocket.h"
#include "shelf/FolioComm.h"
#include "shelf/MgrTblFile.h"
#include "shelf/PCHDDStorage.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/TestFolder.h"

#include <cstring>

namespace {

// The device's end of the connection of the run under way, and the bytes it sends.
CLocalConnection g_device;
const uint8_t* g_answers = nullptr;
size_t g_answerCount = 0;

BOOL ConnectToFuzzDevice(CLocalConnection* connection)
{
    if (!CLocalConnection::CreatePair(connection, &g_device))
        return FALSE;
    // The answers wait in the socket from the start; after them the device falls silent.
    g_device.SendAll(g_answers, g_answerCount, 100);
    g_device.ShutdownSending();
    return TRUE;
}

void AppendFrame(std::vector<uint8_t>& out, WORD kind, const std::vector<BYTE>& payload)
{
    AppendDeviceFrame(&out, kind, payload.data(), payload.size());
}

// The PC side: a data root with a PC disk storage, a book with its memo and a set member.
struct SPcSide {
    SPcSide() : storage(folder.Path().c_str())
    {
        link = CFolioComm::Instance(folder.Path().c_str());
        // The link's notice thread would share the one in-process device: it is stopped, and
        // only the transactions speak to the device.
        DevCtlRelease();
        book = NewRecord("/DATA/EBOOK/KOVA/BOOK/B.kvf", CONTENTS_BOOK);
        member = NewRecord("/DATA/EBOOK/KOVA/DIC/S2345678/C7654321.FPD", CONTENTS_SET_MEMBER);
        WriteFile(storage.GetBookPath(book).str(), "book");
        WriteFile(storage.GetAnnotationPath(book).str(), "memo");
        WriteFile(storage.GetBookPath(member).str(), "member");
    }
    ~SPcSide()
    {
        FreeRecordList(book);
        FreeRecordList(member);
    }
    static tag_MgrContentsTbl* NewRecord(const char* path, BYTE flags)
    {
        auto* record = new tag_MgrContentsTbl;
        SetRecordPath(*record, path);
        record->flags = flags;
        const char digits[] = "2345678";
        const int picked[] = {4, 5, 6, 9, 10, 11, 12};
        for (int i = 0; i < 7; ++i)
            record->contentId[picked[i]] = static_cast<BYTE>(digits[i]);
        UpdateRecordLength(*record);
        return record;
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }

    TestFolder folder;
    CPCHDDStorage storage;
    CFolioComm* link = nullptr;
    tag_MgrContentsTbl* book = nullptr;
    tag_MgrContentsTbl* member = nullptr;
};

std::vector<BYTE> Padded(std::vector<BYTE> packet, size_t length)
{
    packet.resize(length, 0);
    return packet;
}

void AppendFile(std::vector<uint8_t>& out, const std::string& name, const std::string& body)
{
    std::vector<BYTE> header;
    BuildFileHeader(SFileHeader{static_cast<DWORD>(body.size()), name}, &header);
    AppendFrame(out, kFramePacketData, Padded(header, kFileHeaderReadLength));
    for (size_t at = 0; at < body.size(); at += kBulkChunkLength) {
        std::string chunk = body.substr(at, kBulkChunkLength);
        AppendFrame(out, kFrameBulkIn, std::vector<BYTE>(chunk.begin(), chunk.end()));
    }
}

std::vector<std::vector<uint8_t>> MakeSeeds()
{
    std::vector<BYTE> hello(4, 0);
    std::vector<BYTE> ok = BuildStatusPacket({0, 100000, 50000});
    std::vector<std::vector<uint8_t>> seeds;
    auto start = [&](uint8_t transaction) {
        std::vector<uint8_t> seed{transaction};
        AppendFrame(seed, kFrameHelloReply, hello);
        return seed;
    };
    std::vector<uint8_t> connect = start(0);
    AppendFrame(connect, kFramePacketData, ok);
    AppendFrame(connect, kFramePacketData, BuildIndexReply({2, 100000, 0, 0, 0}));
    AppendFile(connect, "MgrTbl.dat", "table");
    AppendFile(connect, "MgrTag.dat", "");
    AppendFrame(connect, kFramePacketData, ok);
    seeds.push_back(connect);

    std::vector<uint8_t> send = start(1);
    AppendFrame(send, kFramePacketData, BuildSendBookReply({0}));
    AppendFrame(send, kFramePacketData, ok);
    AppendFrame(send, kFramePacketData, ok);
    seeds.push_back(send);

    std::vector<uint8_t> fetch = start(2);
    AppendFrame(fetch, kFramePacketData, BuildFetchReply({2, 0}));
    AppendFile(fetch, "B.kvf", std::string(kBulkChunkLength + 5, 'b'));
    AppendFile(fetch, "B.ant", "memo");
    AppendFrame(fetch, kFramePacketData, ok);
    seeds.push_back(fetch);

    std::vector<uint8_t> erase = start(3);
    AppendFrame(erase, kFramePacketData, BuildStatusPacket({-2, 0, 0}));
    seeds.push_back(erase);

    std::vector<uint8_t> member = start(4);
    AppendFrame(member, kFramePacketData, ok);
    AppendFrame(member, kFramePacketData, ok);
    seeds.push_back(member);

    std::vector<uint8_t> fetchMember = start(5);
    AppendFrame(fetchMember, kFramePacketData, ok);
    AppendFile(fetchMember, "S2345678.SID", "index");
    AppendFrame(fetchMember, kFramePacketData, ok);
    AppendFrame(fetchMember, kFramePacketData, ok);
    AppendFile(fetchMember, "C7654321.FPD", "dictionary");
    AppendFrame(fetchMember, kFramePacketData, ok);
    seeds.push_back(fetchMember);

    std::vector<uint8_t> deleteMember = start(6);
    AppendFrame(deleteMember, kFramePacketData, BuildStatusPacket({3, 0, 0}));
    seeds.push_back(deleteMember);
    return seeds;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(MakeSeeds()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // More than a socket holds would only make the device's end wait.
    if (size < 1 || size > 65536)
        return 0;
    DevCtlSetConnector(&ConnectToFuzzDevice);
    DevCtlSetTimeout(20);
    g_answers = data + 1;
    g_answerCount = size - 1;
    static SPcSide pc;
    int go = 1;
    // Connected, so that every transaction reaches the device.
    DeviceLinkState = DEVICE_LINK_CARD;
    switch (data[0] % 7) {
    case 0:
        pc.link->DisconnectDevice();
        pc.link->ConnectDevice();
        break;
    case 1:
        pc.link->SendBookToDevice(kTargetMemory, &go, &pc.storage, pc.book);
        break;
    case 2:
        pc.link->FetchDeviceBook(kTargetCard, &go, &pc.storage, pc.book);
        break;
    case 3:
        pc.link->DeleteDeviceBook(kTargetMemory, pc.book);
        break;
    case 4:
        pc.link->SendSetMemberToDevice(kTargetMemory, &go, &pc.storage, pc.member, FALSE);
        break;
    case 5:
        pc.link->FetchDeviceSetMember(kTargetMemory, &go, &pc.storage, pc.member, TRUE);
        break;
    default:
        pc.link->DeleteDeviceSetMember(kTargetCard, pc.member);
        break;
    }
    g_device.Close();
    return 0;
}
