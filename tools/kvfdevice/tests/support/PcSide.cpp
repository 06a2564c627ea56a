/*
 * Plays the PC in each transaction with the device: sends a request packet, reads the reply or
 * status, moves file bodies in bulk chunks and returns how it ended. Each whole transaction holds
 * a CSession, so every return closes the session, while PcExchange, PcReadStatus and PcSendStatus
 * rely on the caller having opened one. Link errors, unexpected packets and device statuses share
 * one int result, and a step goes on to the next only when the one before gave success. The order
 * of packets is fixed on both sides, so a step left out would make the next read take the wrong
 * packet.
 */
#include "tools/kvfdevice/tests/support/PcSide.h"

#include "device/DevCtl.h"

#include <algorithm>

namespace {

// Closes the session of a transaction on every way out.
class CSession {
public:
    // The link's calls for opening and for packets give 0 on success, whereas the bulk calls give
    // the number of bytes moved.
    CSession() : m_open(DevCtlOpenSession() == 0) {}
    ~CSession() { DevCtlCloseSession(); }
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

// Sends one file: a header packet with its size and name, the body in chunks, then waits for the
// device's status. An empty file skips the loop and is just header and status. A header that
// cannot be built counts as kLinkFailed.
int SendBody(const std::string& name, const std::string& bytes)
{
    SFileHeader header;
    header.size = static_cast<DWORD>(bytes.size());
    header.name = name;
    std::vector<BYTE> packet;
    if (!BuildFileHeader(header, &packet) || DevCtlSendPacket(packet.data(), static_cast<int>(packet.size())) != 0)
        return kLinkFailed;
    for (size_t at = 0; at < bytes.size(); at += kBulkChunkLength) {
        // The last chunk is cut to what is left: a body of two and a half chunks takes three
        // writes, the third of half a chunk.
        int length = static_cast<int>(std::min(kBulkChunkLength, bytes.size() - at));
        // A short write is a failure; the rest of the chunk is not sent again.
        if (DevCtlWriteBulk(bytes.data() + at, length) != length)
            return kLinkFailed;
    }
    SStatusPacket status;
    int result = PcReadStatus(&status);
    return result != 0 ? result : status.status;
}

// A file of the device: header, body, then the acknowledgement.
int ReceiveBody(SReceivedFile* file)
{
    std::vector<BYTE> bytes(kFileHeaderReadLength);
    SFileHeader header;
    if (DevCtlReceivePacket(bytes.data(), static_cast<int>(bytes.size())) != 0)
        return kLinkFailed;
    if (!ParseFileHeader(bytes.data(), bytes.size(), &header))
        return kUnexpected;
    file->name = header.name;
    file->bytes.clear();
    // Asks for no more than the header's size, so the read never waits for bytes beyond this file.
    // When a chunk fails, the bytes received before it stay in the file.
    while (file->bytes.size() < header.size) {
        char chunk[kBulkChunkLength];
        int wanted = static_cast<int>(std::min<size_t>(kBulkChunkLength, header.size - file->bytes.size()));
        if (DevCtlReadBulk(chunk, wanted) != wanted)
            return kLinkFailed;
        file->bytes.append(chunk, static_cast<size_t>(wanted));
    }
    // The device waits for this acknowledgement after each file; the result tells just whether it
    // could be sent.
    return PcSendStatus(kDeviceStatusOk);
}

} // namespace

int PcExchange(const std::vector<BYTE>& request, size_t replyLength, std::vector<BYTE>* reply)
{
    if (DevCtlSendPacket(request.data(), static_cast<int>(request.size())) != 0)
        return kLinkFailed;
    // The buffer gets its full length first, because the receive writes straight into it.
    reply->assign(replyLength, 0);
    return DevCtlReceivePacket(reply->data(), static_cast<int>(replyLength)) == 0 ? 0 : kLinkFailed;
}

// The return value tells whether a status packet arrived and parsed; what the device said is in
// *status. Callers therefore test the result first and read the status after it.
int PcReadStatus(SStatusPacket* status)
{
    std::vector<BYTE> bytes(kStatusPacketLength);
    if (DevCtlReceivePacket(bytes.data(), static_cast<int>(bytes.size())) != 0)
        return kLinkFailed;
    return ParseStatusPacket(bytes.data(), bytes.size(), status) ? 0 : kUnexpected;
}

int PcSendStatus(SHORT status)
{
    SStatusPacket packet;
    packet.status = status;
    std::vector<BYTE> bytes = BuildStatusPacket(packet);
    return DevCtlSendPacket(bytes.data(), static_cast<int>(bytes.size())) == 0 ? 0 : kLinkFailed;
}

// The order is clock, clock status, index request, index reply, the announced files, closing
// status.
int PcConnect(SIndexReply* reply, std::vector<SReceivedFile>* files, SHORT* clockStatus)
{
    CSession session;
    if (!session.IsOpen())
        return kLinkFailed;
    SSetClockPacket clock;
    clock.time = 0x12345678;
    SStatusPacket status;
    // The temporary packet lives until the end of this expression, so its data pointer holds for
    // the whole call.
    if (DevCtlSendPacket(BuildSetClockPacket(clock).data(), 8) != 0)
        return kLinkFailed;
    int result = PcReadStatus(&status);
    if (result != 0)
        return result;
    // Stored before the check below, so the caller sees the clock's status even when it ends the
    // transaction.
    if (clockStatus)
        *clockStatus = status.status;
    // Two statuses let the connection go on: plain success and the clock's own acceptance.
    if (status.status != kDeviceStatusOk && status.status != kDeviceStatusClockAccepted)
        return status.status;
    std::vector<BYTE> bytes;
    if ((result = PcExchange(BuildIndexRequest(), kIndexReplyReadLength, &bytes)) != 0)
        return result;
    if (!ParseIndexReply(bytes.data(), bytes.size(), reply))
        return kUnexpected;
    // One entry per announced file. If a later file fails, its entry may be partial and those
    // after it stay empty.
    files->assign(reply->fileCount, SReceivedFile());
    for (SReceivedFile& file : *files) {
        if ((result = ReceiveBody(&file)) != 0)
            return result;
    }
    result = PcReadStatus(&status);
    return result != 0 ? result : status.status;
}

int PcSendBook(WORD target, const std::string& name, const std::string& bytes, const std::string& memo)
{
    CSession session;
    if (!session.IsOpen())
        return kLinkFailed;
    SSendBookRequest request;
    request.target = target;
    request.fileCount = memo.empty() ? 1 : 2;
    // The request announces everything that follows: a book of 1000 bytes with a memo of 20 gives
    // a file count of 2 and a total of 1020.
    request.totalBytes = static_cast<DWORD>(bytes.size() + memo.size());
    request.date = 20261219;
    request.categoryId = 3;
    std::vector<BYTE> reply;
    int result = PcExchange(BuildSendBookRequest(request), kSendBookReplyReadLength, &reply);
    if (result != 0)
        return result;
    SSendBookReply answer;
    if (!ParseSendBookReply(reply.data(), reply.size(), &answer))
        return kUnexpected;
    // A refusal ends here, before any body is sent.
    if (answer.status != kDeviceStatusOk)
        return answer.status;
    result = SendBody(name, bytes);
    // The memo follows once the book is accepted, and takes its name with the last three
    // characters replaced: "novel.kvf" gives "novel.ant". The name must therefore end in a
    // three-letter extension.
    if (result == 0 && !memo.empty())
        result = SendBody(name.substr(0, name.size() - 3) + "ant", memo);
    return result;
}

int PcFetchBook(WORD target, const std::string& name, std::vector<SReceivedFile>* files)
{
    CSession session;
    if (!session.IsOpen())
        return kLinkFailed;
    SBookNameRequest request{target, name};
    std::vector<BYTE> packet, reply;
    // A name that does not fit the packet gives kUnexpected with nothing sent.
    if (!BuildFetchBookRequest(request, &packet))
        return kUnexpected;
    int result = PcExchange(packet, kFetchReplyReadLength, &reply);
    if (result != 0)
        return result;
    SFetchReply answer;
    if (!ParseFetchReply(reply.data(), reply.size(), &answer))
        return kUnexpected;
    if (answer.status != kDeviceStatusOk)
        return answer.status;
    files->assign(answer.fileCount, SReceivedFile());
    for (SReceivedFile& file : *files) {
        if ((result = ReceiveBody(&file)) != 0)
            return result;
    }
    SStatusPacket status;
    // After the last file's acknowledgement the device sends one more status, which closes the
    // transaction.
    result = PcReadStatus(&status);
    return result != 0 ? result : status.status;
}

namespace {

// Both deletions come down to one request packet and one status, without a body.
int DeleteByPacket(const std::vector<BYTE>& packet)
{
    CSession session;
    if (!session.IsOpen() || DevCtlSendPacket(packet.data(), static_cast<int>(packet.size())) != 0)
        return kLinkFailed;
    SStatusPacket status;
    int result = PcReadStatus(&status);
    return result != 0 ? result : status.status;
}

} // namespace

int PcDeleteBook(WORD target, const std::string& name)
{
    std::vector<BYTE> packet;
    // The packet is built before a session is opened, so a name that cannot be packed never
    // reaches the device.
    return BuildDeleteBookRequest(SBookNameRequest{target, name}, &packet) ? DeleteByPacket(packet) : kUnexpected;
}

int PcDeleteSetMember(WORD target, const std::string& folder, const std::string& name)
{
    std::vector<BYTE> packet;
    return BuildDeleteSetMemberRequest(SSetMemberRequest{target, folder, name}, &packet) ? DeleteByPacket(packet)
                                                                                         : kUnexpected;
}

int PcSendSetMember(WORD target, const std::string& folder, const SReceivedFile* index, const SReceivedFile& member)
{
    CSession session;
    if (!session.IsOpen())
        return kLinkFailed;
    SSendSetMemberRequest request;
    request.target = target;
    request.withIndex = index ? 1 : 0;
    // The total covers the index when there is one: an index of 100 bytes and a member of 900 give
    // 1000.
    request.totalBytes = static_cast<DWORD>(member.bytes.size() + (index ? index->bytes.size() : 0));
    request.setFolder = folder;
    request.name = member.name;
    std::vector<BYTE> packet;
    if (!BuildSendSetMemberRequest(request, &packet) ||
        DevCtlSendPacket(packet.data(), static_cast<int>(packet.size())) != 0)
        return kLinkFailed;
    SStatusPacket status;
    int result = PcReadStatus(&status);
    // The device answers this request with a plain status packet, not with a reply of its own kind
    // as for a book.
    if (result != 0 || status.status != kDeviceStatusOk)
        return result != 0 ? result : status.status;
    // The index goes before the member, and a failure there keeps the member from being sent.
    if (index && (result = SendBody(index->name, index->bytes)) != 0)
        return result;
    return SendBody(member.name, member.bytes);
}

// Two statuses frame the file: the first accepts the request, the second comes after the file has
// been acknowledged. If the first is a refusal, no file follows and the function returns at once.
int PcFetchSetMember(WORD target, const std::string& folder, const std::string& name, SReceivedFile* file)
{
    CSession session;
    if (!session.IsOpen())
        return kLinkFailed;
    std::vector<BYTE> packet;
    if (!BuildFetchSetMemberRequest(SSetMemberRequest{target, folder, name}, &packet) ||
        DevCtlSendPacket(packet.data(), static_cast<int>(packet.size())) != 0)
        return kLinkFailed;
    SStatusPacket status;
    int result = PcReadStatus(&status);
    if (result != 0 || status.status != kDeviceStatusOk)
        return result != 0 ? result : status.status;
    if ((result = ReceiveBody(file)) != 0)
        return result;
    result = PcReadStatus(&status);
    return result != 0 ? result : status.status;
}
