// The device packets: fixed layouts written and read by explicit little-endian helpers.
#include "device/DevicePackets.h"

#include "platform/ByteOrder.h"
#include "platform/TextConv.h"

namespace {

// The zero fill lets the builders store only the fields they have and leave the gaps at 0. The
// length must be at least 4, since the header is stored without a check, and must fit a WORD; the
// longest packet built here is 8 + 1024 = 1032 bytes.
std::vector<BYTE> NewPacket(WORD command, size_t length)
{
    std::vector<BYTE> packet(length, 0);
    StoreLE16(packet.data(), command);
    StoreLE16(packet.data() + 2, static_cast<WORD>(length));
    return packet;
}

// Signed fields travel as two's complement in the same two bytes: -5 is sent as 0xFFFB and the
// cast brings it back to -5.
SHORT LoadS16(const BYTE* p) { return static_cast<SHORT>(LoadLE16(p)); }

void StoreS16(BYTE* p, SHORT v) { StoreLE16(p, static_cast<WORD>(v)); }

BOOL ToWire(const std::string& name, std::string* wire)
{
    bool usedDefault = false;
    *wire = Utf8ToCp932(name, &usedDefault);
    // A zero byte inside the name would end it early for ReadName, and the rest would be taken for
    // the next name or for stray bytes, so such a name fails here.
    return !usedDefault && wire->find('\0') == std::string::npos;
}

// Names in code page 932, each followed by a zero byte, that must fit in room bytes.
BOOL NamesToWire(std::initializer_list<const std::string*> names, size_t room, std::string* wire)
{
    wire->clear();
    for (const std::string* name : names) {
        std::string one;
        if (!ToWire(*name, &one))
            return FALSE;
        wire->append(one);
        wire->push_back('\0');
    }
    // The room is shared by the names and their zero bytes. One name can have 511 bytes in a room
    // of 512; beside a set folder of 8 bytes, which takes 9, the file name has at most 502. An
    // empty name passes as a lone zero byte.
    return wire->size() <= room;
}

// A packet of the PC: its command, and a length field equal to the bytes and at least minimum.
BOOL CheckRequest(const BYTE* bytes, size_t length, WORD command, size_t minimum)
{
    // The sizes are tested first, so the two header loads never read past the bytes given.
    return length >= minimum && length >= kPacketHeaderLength && LoadLE16(bytes) == command &&
           LoadLE16(bytes + 2) == length;
}

// A packet of the device: its command, and room for its fields in the bytes read.
BOOL CheckReply(const BYTE* bytes, size_t length, WORD command, size_t minimum)
{
    // The length field is left unchecked, because the reader asks for a fixed number of bytes and
    // may get padding beyond what the field counts.
    return length >= minimum && length >= kPacketHeaderLength && LoadLE16(bytes) == command;
}

// Reads a zero-terminated name at *at below end and moves past its zero byte.
BOOL ReadName(const BYTE* bytes, size_t* at, size_t end, std::string* name)
{
    // The first zero byte ends the name, even at once, which gives an empty name. No two-byte
    // character of code page 932 contains a zero byte, so the search cannot stop inside one. When
    // there is none before end, both at and name keep their values.
    for (size_t i = *at; i < end; ++i) {
        if (bytes[i] == 0) {
            *name = Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes + *at), i - *at));
            *at = i + 1;
            return TRUE;
        }
    }
    return FALSE;
}

// Builds a packet whose names start at offset fixed, with trailing zero bytes after them that
// count in the length field. A name "a.b" at 8 with nothing trailing gives 8 + 4 = 12 bytes. The
// packet is replaced only once the names have passed.
BOOL BuildNamed(WORD command, size_t fixed, WORD target, std::initializer_list<const std::string*> names, size_t room,
                size_t trailing, std::vector<BYTE>* packet)
{
    std::string wire;
    if (!NamesToWire(names, room, &wire))
        return FALSE;
    *packet = NewPacket(command, fixed + wire.size() + trailing);
    // The target is stored at 4 for every caller, so fixed must be at least 6. A layout with
    // another field there passes 0 and overwrites it afterwards.
    StoreLE16(packet->data() + 4, target);
    std::copy(wire.begin(), wire.end(), packet->begin() + static_cast<std::ptrdiff_t>(fixed));
    return TRUE;
}

} // namespace

// A packet too short to hold a command gives 0, which is none of the known commands.
WORD GetPacketCommand(const BYTE* packet, size_t length) { return length >= 2 ? LoadLE16(packet) : 0; }

std::vector<BYTE> BuildSetClockPacket(const SSetClockPacket& packet)
{
    std::vector<BYTE> bytes = NewPacket(kPacketSetClock, 8);
    StoreLE32(bytes.data() + 4, packet.time);
    return bytes;
}

std::vector<BYTE> BuildIndexRequest() { return NewPacket(kPacketIndexRequest, 4); }

// The fields are not contiguous: bytes 6, 18 and 22 each begin a two-byte gap that stays 0.
// ParseIndexReply uses the same offsets, so a change here must be made there too.
std::vector<BYTE> BuildIndexReply(const SIndexReply& reply)
{
    std::vector<BYTE> bytes = NewPacket(kPacketIndexReply, kIndexReplyReadLength);
    StoreLE16(bytes.data() + 4, reply.fileCount);
    StoreLE32(bytes.data() + 8, reply.memoryFree);
    StoreLE32(bytes.data() + 12, reply.cardFree);
    StoreS16(bytes.data() + 16, reply.cardPresent);
    StoreS16(bytes.data() + 20, reply.cardWriteProtected);
    return bytes;
}

// The last field ends at 18, yet the packet is 20 bytes long; ParseSendBookRequest refuses
// anything shorter.
std::vector<BYTE> BuildSendBookRequest(const SSendBookRequest& request)
{
    std::vector<BYTE> bytes = NewPacket(kPacketSendBook, 20);
    StoreLE16(bytes.data() + 4, request.target);
    StoreLE16(bytes.data() + 6, request.fileCount);
    StoreLE32(bytes.data() + 8, request.totalBytes);
    StoreLE32(bytes.data() + 12, request.date);
    StoreLE16(bytes.data() + 16, request.categoryId);
    return bytes;
}

std::vector<BYTE> BuildSendBookReply(const SSendBookReply& reply)
{
    std::vector<BYTE> bytes = NewPacket(kPacketSendBookReply, kSendBookReplyReadLength);
    StoreS16(bytes.data() + 4, reply.status);
    return bytes;
}

// The name starts at 8, leaving bytes 6 and 7 at 0, while a delete request has its name directly
// behind the target at 6.
BOOL BuildFetchBookRequest(const SBookNameRequest& request, std::vector<BYTE>* packet)
{
    return BuildNamed(kPacketFetchBook, 8, request.target, {&request.name}, kNameRoom, 0, packet);
}

std::vector<BYTE> BuildFetchReply(const SFetchReply& reply)
{
    std::vector<BYTE> bytes = NewPacket(kPacketFetchReply, kFetchReplyReadLength);
    StoreLE16(bytes.data() + 4, reply.fileCount);
    StoreS16(bytes.data() + 6, reply.status);
    return bytes;
}

BOOL BuildDeleteBookRequest(const SBookNameRequest& request, std::vector<BYTE>* packet)
{
    return BuildNamed(kPacketDeleteBook, 6, request.target, {&request.name}, kNameRoom, 0, packet);
}

std::vector<BYTE> BuildStatusPacket(const SStatusPacket& status)
{
    std::vector<BYTE> bytes = NewPacket(kPacketStatus, kStatusPacketLength);
    StoreS16(bytes.data() + 4, status.status);
    StoreLE32(bytes.data() + 8, status.memoryFree);
    StoreLE32(bytes.data() + 12, status.cardFree);
    return bytes;
}

// With a set folder of 8 bytes and a name of 5, the packet is 14 + 9 + 6 + 2 = 31 bytes, the last
// two being zeros that the parser counts on.
BOOL BuildSendSetMemberRequest(const SSendSetMemberRequest& request, std::vector<BYTE>* packet)
{
    // The target goes in at 8 here, not at 4: written after the shared builder.
    if (!BuildNamed(kPacketSendSetMember, 14, 0, {&request.setFolder, &request.name}, kNameRoom, 2, packet))
        return FALSE;
    StoreLE32(packet->data() + 4, request.totalBytes);
    StoreLE16(packet->data() + 8, request.target);
    StoreLE16(packet->data() + 10, request.withIndex);
    StoreLE16(packet->data() + 12, request.categoryId);
    return TRUE;
}

// Its two names share 1024 bytes, twice the room of the other named packets.
BOOL BuildFetchSetMemberRequest(const SSetMemberRequest& request, std::vector<BYTE>* packet)
{
    return BuildNamed(kPacketFetchSetMember, 8, request.target, {&request.setFolder, &request.name},
                      kFetchSetMemberNameRoom, 0, packet);
}

BOOL BuildDeleteSetMemberRequest(const SSetMemberRequest& request, std::vector<BYTE>* packet)
{
    return BuildNamed(kPacketDeleteSetMember, 6, request.target, {&request.setFolder, &request.name}, kNameRoom, 0,
                      packet);
}

BOOL BuildFileHeader(const SFileHeader& header, std::vector<BYTE>* packet)
{
    if (!BuildNamed(kPacketFileHeader, 8, 0, {&header.name}, kNameRoom, 0, packet))
        return FALSE;
    // The size covers bytes 4 to 7, including the 0 that BuildNamed stored as a target. The
    // longest header is 8 + 512 = 520 bytes, just what a reader takes in.
    StoreLE32(packet->data() + 4, header.size);
    return TRUE;
}

BOOL ParseSetClockPacket(const BYTE* bytes, size_t length, SSetClockPacket* packet)
{
    if (!CheckRequest(bytes, length, kPacketSetClock, 8))
        return FALSE;
    packet->time = LoadLE32(bytes + 4);
    return TRUE;
}

BOOL ParseIndexReply(const BYTE* bytes, size_t length, SIndexReply* reply)
{
    if (!CheckReply(bytes, length, kPacketIndexReply, kIndexReplyReadLength))
        return FALSE;
    reply->fileCount = LoadLE16(bytes + 4);
    reply->memoryFree = LoadLE32(bytes + 8);
    reply->cardFree = LoadLE32(bytes + 12);
    reply->cardPresent = LoadS16(bytes + 16);
    reply->cardWriteProtected = LoadS16(bytes + 20);
    return TRUE;
}

BOOL ParseSendBookRequest(const BYTE* bytes, size_t length, SSendBookRequest* request)
{
    if (!CheckRequest(bytes, length, kPacketSendBook, 20))
        return FALSE;
    request->target = LoadLE16(bytes + 4);
    request->fileCount = LoadLE16(bytes + 6);
    request->totalBytes = LoadLE32(bytes + 8);
    request->date = LoadLE32(bytes + 12);
    request->categoryId = LoadLE16(bytes + 16);
    return TRUE;
}

BOOL ParseSendBookReply(const BYTE* bytes, size_t length, SSendBookReply* reply)
{
    if (!CheckReply(bytes, length, kPacketSendBookReply, kSendBookReplyReadLength))
        return FALSE;
    reply->status = LoadS16(bytes + 4);
    return TRUE;
}

BOOL ParseFetchBookRequest(const BYTE* bytes, size_t length, SBookNameRequest* request)
{
    size_t at = 8;
    // The minimum of 9 is the fixed part and the zero byte of an empty name.
    if (!CheckRequest(bytes, length, kPacketFetchBook, 9) || !ReadName(bytes, &at, length, &request->name))
        return FALSE;
    request->target = LoadLE16(bytes + 4);
    // Nothing may follow the name's zero byte. The request is already filled in when this fails,
    // so its contents count only after TRUE.
    return at == length;
}

BOOL ParseFetchReply(const BYTE* bytes, size_t length, SFetchReply* reply)
{
    // The status follows the file count here, at 6, whereas a send-book reply has it at 4.
    if (!CheckReply(bytes, length, kPacketFetchReply, kFetchReplyReadLength))
        return FALSE;
    reply->fileCount = LoadLE16(bytes + 4);
    reply->status = LoadS16(bytes + 6);
    return TRUE;
}

BOOL ParseDeleteBookRequest(const BYTE* bytes, size_t length, SBookNameRequest* request)
{
    size_t at = 6;
    if (!CheckRequest(bytes, length, kPacketDeleteBook, 7) || !ReadName(bytes, &at, length, &request->name))
        return FALSE;
    request->target = LoadLE16(bytes + 4);
    return at == length;
}

// Checked as a reply whichever end sent it: 16 bytes must be there, and the length field is not
// compared with them.
BOOL ParseStatusPacket(const BYTE* bytes, size_t length, SStatusPacket* status)
{
    if (!CheckReply(bytes, length, kPacketStatus, kStatusPacketLength))
        return FALSE;
    status->status = LoadS16(bytes + 4);
    status->memoryFree = LoadLE32(bytes + 8);
    status->cardFree = LoadLE32(bytes + 12);
    return TRUE;
}

BOOL ParseSendSetMemberRequest(const BYTE* bytes, size_t length, SSendSetMemberRequest* request)
{
    size_t at = 14;
    // 18 is the fixed 14, two lone zero bytes for empty names and the two trailing bytes. The
    // second ReadName starts where the first one stopped, so the order of the calls is the order
    // on the wire.
    if (!CheckRequest(bytes, length, kPacketSendSetMember, 18) || !ReadName(bytes, &at, length, &request->setFolder) ||
        !ReadName(bytes, &at, length, &request->name))
        return FALSE;
    request->totalBytes = LoadLE32(bytes + 4);
    request->target = LoadLE16(bytes + 8);
    request->withIndex = LoadLE16(bytes + 10);
    request->categoryId = LoadLE16(bytes + 12);
    // Had the second name no zero byte of its own, the first trailing zero would end it and at
    // would be length - 1; the sum then misses the length and the packet is refused.
    return at + 2 == length;
}

namespace {

// Shared by the fetch and delete requests, which differ only in the command and in where the names
// begin, 8 or 6. The names must fill the rest of the packet exactly.
BOOL ParseSetMember(const BYTE* bytes, size_t length, WORD command, size_t fixed, SSetMemberRequest* request)
{
    size_t at = fixed;
    if (!CheckRequest(bytes, length, command, fixed + 2) || !ReadName(bytes, &at, length, &request->setFolder) ||
        !ReadName(bytes, &at, length, &request->name))
        return FALSE;
    request->target = LoadLE16(bytes + 4);
    return at == length;
}

} // namespace

BOOL ParseFetchSetMemberRequest(const BYTE* bytes, size_t length, SSetMemberRequest* request)
{
    return ParseSetMember(bytes, length, kPacketFetchSetMember, 8, request);
}

BOOL ParseDeleteSetMemberRequest(const BYTE* bytes, size_t length, SSetMemberRequest* request)
{
    return ParseSetMember(bytes, length, kPacketDeleteSetMember, 6, request);
}

BOOL ParseFileHeader(const BYTE* bytes, size_t length, SFileHeader* header)
{
    size_t at = 8;
    // The length field must count at least one byte beyond the fixed part, but it is not matched
    // with length, which may include padding up to 520 bytes.
    if (!CheckReply(bytes, length, kPacketFileHeader, 9) || LoadLE16(bytes + 2) <= 8)
        return FALSE;
    // Bytes behind the name's zero byte are ignored, and a zero byte beyond the first 520 bytes
    // does not count. The header is unchanged on failure.
    if (!ReadName(bytes, &at, std::min(length, kFileHeaderReadLength), &header->name))
        return FALSE;
    header->size = LoadLE32(bytes + 4);
    return TRUE;
}

// The parsers above return names as they came, without this test, so it is a separate step before
// a received name becomes part of a path.
bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        // The cast matters where char is signed: the bytes of a UTF-8 character above 0x7F would
        // be negative, and so below 0x20, and every non-ASCII name would be refused.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

BOOL MakeSetFolderName(const BYTE contentId[16], std::string* name)
{
    // Content IDs that differ only in the bytes not picked, such as 7 or 8, give the same folder.
    // Picked bytes "abc" and "1234" make "Sabc1234", always 8 characters.
    static const int kPicked[] = {4, 5, 6, 9, 10, 11, 12};
    std::string folder = "S";
    for (int index : kPicked) {
        char c = static_cast<char>(contentId[index]);
        bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
        // Refusing all other bytes keeps separators, dots and zero bytes out of the folder name;
        // name is assigned only after all seven have passed.
        if (!safe)
            return FALSE;
        folder.push_back(c);
    }
    *name = folder;
    return TRUE;
}
