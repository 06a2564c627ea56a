// The packets the PC and the reading device exchange, byte for byte, in one place for both ends.
//
// Every packet begins with u16 command and u16 total length (header included), little-endian.
// Target 0 is the device memory, 1 the device card. Names travel in code page 932 with a zero
// byte after each; here they are UTF-8, converted at the packet's edge, and a build fails when a
// name cannot be written in code page 932 or is too long for its packet. Unused bytes are 0.
//
// A reader of the device's answers reads a fixed number of bytes per packet (the ...ReadLength
// constants); the device pads each answer to that length.
#pragma once

#include "platform/Types.h"

#include <string>
#include <string_view>
#include <vector>

enum DevicePacketCommand : WORD {
    kPacketSetClock = 1,
    kPacketIndexRequest = 10,
    kPacketIndexReply = 11,
    kPacketSendBook = 20,
    kPacketSendBookReply = 21,
    kPacketFetchBook = 30,
    kPacketFetchReply = 31,
    kPacketDeleteBook = 40,
    kPacketStatus = 50,
    kPacketSendSetMember = 80,
    kPacketFetchSetMember = 85,
    kPacketDeleteSetMember = 87,
    kPacketFileHeader = 99,
};

// The status word of packets 50, 21 and 31.
enum DeviceStatus : SHORT {
    kDeviceStatusOk = 0,
    kDeviceStatusStop = 1,
    kDeviceStatusClockAccepted = -1,
    kDeviceStatusCardMissing = -2,
    kDeviceStatusLocked = -5,
    kDeviceStatusOnBattery = -6,
};

enum DeviceTarget : WORD {
    kTargetMemory = 0,
    kTargetCard = 1,
};

constexpr size_t kPacketHeaderLength = 4;
constexpr size_t kIndexReplyReadLength = 24;
constexpr size_t kSendBookReplyReadLength = 6;
constexpr size_t kFetchReplyReadLength = 8;
constexpr size_t kStatusPacketLength = 16;
constexpr size_t kFileHeaderReadLength = 520;
// The most a bulk transfer moves at once.
constexpr size_t kBulkChunkLength = 4096;
// Bytes of names (each with its zero byte) a packet can hold.
constexpr size_t kNameRoom = 512;
constexpr size_t kFetchSetMemberNameRoom = 1024;
// Index files the device sends on connection: memory's two, then the card's two when it has one.
constexpr WORD kMinIndexFiles = 2;
constexpr WORD kMaxIndexFiles = 4;

struct SSetClockPacket {
    DWORD time = 0; // seconds since 1970
};

struct SIndexReply {
    WORD fileCount = 0;
    DWORD memoryFree = 0;
    DWORD cardFree = 0;
    SHORT cardPresent = 0; // 0 none
    SHORT cardWriteProtected = 0; // > 0 yes
};

struct SSendBookRequest {
    WORD target = 0;
    WORD fileCount = 0;
    DWORD totalBytes = 0;
    DWORD date = 0;
    WORD categoryId = 0;
};

struct SSendBookReply {
    SHORT status = 0;
};

// Packets 30 and 40: a book or dictionary by its file name.
struct SBookNameRequest {
    WORD target = 0;
    std::string name;
};

struct SFetchReply {
    WORD fileCount = 0;
    SHORT status = 0;
};

struct SStatusPacket {
    SHORT status = 0;
    DWORD memoryFree = 0; // from the device only
    DWORD cardFree = 0;
};

struct SSendSetMemberRequest {
    DWORD totalBytes = 0;
    WORD target = 0;
    WORD withIndex = 0;
    WORD categoryId = 0;
    std::string setFolder;
    std::string name;
};

// Packets 85 and 87: a file of a dictionary set.
struct SSetMemberRequest {
    WORD target = 0;
    std::string setFolder;
    std::string name;
};

struct SFileHeader {
    DWORD size = 0;
    std::string name;
};

WORD GetPacketCommand(const BYTE* packet, size_t length);

std::vector<BYTE> BuildSetClockPacket(const SSetClockPacket& packet);
std::vector<BYTE> BuildIndexRequest();
std::vector<BYTE> BuildIndexReply(const SIndexReply& reply);
std::vector<BYTE> BuildSendBookRequest(const SSendBookRequest& request);
std::vector<BYTE> BuildSendBookReply(const SSendBookReply& reply);
BOOL BuildFetchBookRequest(const SBookNameRequest& request, std::vector<BYTE>* packet);
std::vector<BYTE> BuildFetchReply(const SFetchReply& reply);
BOOL BuildDeleteBookRequest(const SBookNameRequest& request, std::vector<BYTE>* packet);
std::vector<BYTE> BuildStatusPacket(const SStatusPacket& status);
BOOL BuildSendSetMemberRequest(const SSendSetMemberRequest& request, std::vector<BYTE>* packet);
BOOL BuildFetchSetMemberRequest(const SSetMemberRequest& request, std::vector<BYTE>* packet);
BOOL BuildDeleteSetMemberRequest(const SSetMemberRequest& request, std::vector<BYTE>* packet);
BOOL BuildFileHeader(const SFileHeader& header, std::vector<BYTE>* packet);

// Each parser checks the command and that the bytes hold the packet's fields; a packet of the
// PC must also be exactly as long as its length field says, and a name must end in a zero byte
// inside the packet. FALSE otherwise.
BOOL ParseSetClockPacket(const BYTE* bytes, size_t length, SSetClockPacket* packet);
BOOL ParseIndexReply(const BYTE* bytes, size_t length, SIndexReply* reply);
BOOL ParseSendBookRequest(const BYTE* bytes, size_t length, SSendBookRequest* request);
BOOL ParseSendBookReply(const BYTE* bytes, size_t length, SSendBookReply* reply);
BOOL ParseFetchBookRequest(const BYTE* bytes, size_t length, SBookNameRequest* request);
BOOL ParseFetchReply(const BYTE* bytes, size_t length, SFetchReply* reply);
BOOL ParseDeleteBookRequest(const BYTE* bytes, size_t length, SBookNameRequest* request);
BOOL ParseStatusPacket(const BYTE* bytes, size_t length, SStatusPacket* status);
BOOL ParseSendSetMemberRequest(const BYTE* bytes, size_t length, SSendSetMemberRequest* request);
BOOL ParseFetchSetMemberRequest(const BYTE* bytes, size_t length, SSetMemberRequest* request);
BOOL ParseDeleteSetMemberRequest(const BYTE* bytes, size_t length, SSetMemberRequest* request);
// A file header as sent (its own length) or as read (520 bytes): the name must end in a zero
// byte within the bytes given.
BOOL ParseFileHeader(const BYTE* bytes, size_t length, SFileHeader* header);

// A name that stays inside the folder it is put in: not empty, not "." or "..", no '/', '\' or
// control character.
bool IsPlainFileName(std::string_view name);

// The folder of a dictionary set: "S" and the content ID's bytes 4, 5, 6, 9, 10, 11 and 12.
// FALSE when one of those bytes is not a letter, a digit, '-' or '_'.
BOOL MakeSetFolderName(const BYTE contentId[16], std::string* name);
