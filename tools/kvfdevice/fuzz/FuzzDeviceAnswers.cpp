// Fuzz target: hostile answers of a device to the PC's side of each transaction. The first byte
// picks the transaction (connect, book send, book fetch, delete, set member send, set member
// fetch); the rest is the device's whole byte stream of frames, which reaches the device link
// through an in-process connection. Whatever the frames say, every call must end, within the
// link's time-out, without a sanitizer report. Run with --write-seeds=DIR once to get a
// starting corpus of well-formed answers.
#include "tools/kvfdevice/tests/support/PcSide.h"

#include "device/DevCtl.h"
#include "device/DeviceFrame.h"
#include "platform/ByteOrder.h"
#include "platform/LocalSocket.h"
#include "tests/fuzz/FuzzSeeds.h"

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
    AppendLE16(out, kind);
    AppendLE16(out, 0);
    AppendLE32(out, static_cast<DWORD>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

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
    for (int i = 0; i < 3; ++i)
        AppendFrame(member, kFramePacketData, ok);
    seeds.push_back(member);

    std::vector<uint8_t> fetchMember = start(5);
    AppendFrame(fetchMember, kFramePacketData, ok);
    AppendFile(fetchMember, "C7654321.FPD", "dictionary");
    AppendFrame(fetchMember, kFramePacketData, ok);
    seeds.push_back(fetchMember);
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
    std::vector<SReceivedFile> files;
    SReceivedFile file;
    SIndexReply reply;
    const SReceivedFile index{"S2345678.SID", "index"};
    switch (data[0] % 6) {
    case 0:
        PcConnect(&reply, &files);
        break;
    case 1:
        PcSendBook(kTargetMemory, "B.kvf", "book", "memo");
        break;
    case 2:
        PcFetchBook(kTargetCard, "B.kvf", &files);
        break;
    case 3:
        PcDeleteBook(kTargetMemory, "B.kvf");
        break;
    case 4:
        PcSendSetMember(kTargetMemory, "S2345678", &index, SReceivedFile{"C7654321.FPD", "member"});
        break;
    default:
        PcFetchSetMember(kTargetMemory, "S2345678", "C7654321.FPD", &file);
        break;
    }
    g_device.Close();
    return 0;
}
