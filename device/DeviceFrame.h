// The framing that carries device packets and bulk data between the device link and the device
// over a local socket, as the device's USB pipes would: each frame is u16 kind, u16 zero and u32
// payload length (little-endian), then the payload.
//
// A connection begins with a hello naming its use; the device answers it. On a session the PC
// sends packets and bulk chunks as they are, and asks for each packet and bulk chunk it reads
// with the number of bytes it reads; the device answers each such request with one frame of at
// most that many bytes, or, for a bulk transfer it refuses, a stall. Notice connections carry
// the device's arrival and removal notices.
#pragma once

#include "platform/LocalSocket.h"
#include "platform/Types.h"

#include <vector>

enum DeviceFrameKind : WORD {
    kFrameHello = 1, // PC: u16 role
    kFrameHelloReply = 2, // device: s32 0 accepted, negative refused
    kFramePacket = 3, // PC: one packet
    kFramePacketRequest = 4, // PC: u32 bytes wanted
    kFramePacketData = 5, // device: the packet read, at most the bytes wanted
    kFrameBulkOut = 6, // PC: one chunk
    kFrameBulkRequest = 7, // PC: u32 bytes wanted
    kFrameBulkIn = 8, // device: one chunk, at most the bytes wanted
    kFrameStall = 9, // device: the bulk transfer failed
    kFrameNotice = 10, // device: s32 0 arrival, negative removal
    kFrameClose = 11, // PC: the session ends
};

enum DeviceHelloRole : WORD {
    kRoleSession = 1,
    kRoleNotices = 2,
    kRolePresence = 3,
};

// The answer of a hello: accepted, or the device is not plugged in, or busy with another session.
constexpr LONG kHelloAccepted = 0;
constexpr LONG kHelloAbsent = -1;
constexpr LONG kHelloBusy = -3;

constexpr size_t kFrameHeaderLength = 8;
constexpr size_t kMaxFramePayload = 65536;

// The name of the device's socket in its folder.
constexpr const char* kDeviceSocketName = "device";

struct SDeviceFrame {
    WORD kind = 0;
    std::vector<BYTE> payload;
};

// Appends the frame's bytes (header and payload) to out; FALSE, appending nothing, for a payload
// over kMaxFramePayload.
BOOL AppendDeviceFrame(std::vector<BYTE>* out, WORD kind, const void* payload, size_t length);
BOOL SendDeviceFrame(CLocalConnection& connection, WORD kind, const void* payload, size_t length, DWORD timeoutMs);
// A frame with one u32 (or s32) as its payload.
BOOL SendDeviceFrameValue(CLocalConnection& connection, WORD kind, DWORD value, DWORD timeoutMs);
// FALSE on time-out, end of stream, or a payload longer than maxPayload (its bytes are not read).
BOOL ReceiveDeviceFrame(CLocalConnection& connection, SDeviceFrame* frame, size_t maxPayload, DWORD timeoutMs);
// A frame whose payload goes to buffer, which has room for room bytes: its kind and payload
// length. FALSE as ReceiveDeviceFrame, for a payload over room too.
BOOL ReceiveDeviceFrameInto(CLocalConnection& connection, WORD* kind, void* buffer, size_t room, DWORD* length,
                            DWORD timeoutMs);
// The frame's payload as one u32; FALSE when it is not four bytes.
BOOL GetFrameValue(const SDeviceFrame& frame, DWORD* value);
