// Frames of the device link: a fixed little-endian header, then the payload.
#include "device/DeviceFrame.h"

#include "platform/ByteOrder.h"
#include "platform/Clock.h"

#include <cstring>

BOOL SendDeviceFrame(CLocalConnection& connection, WORD kind, const void* payload, size_t length, DWORD timeoutMs)
{
    if (length > kMaxFramePayload)
        return FALSE;
    // One send per frame: header and payload together.
    std::vector<BYTE> bytes(kFrameHeaderLength + length);
    StoreLE16(bytes.data(), kind);
    StoreLE32(bytes.data() + 4, static_cast<DWORD>(length));
    if (length > 0)
        std::memcpy(bytes.data() + kFrameHeaderLength, payload, length);
    return connection.SendAll(bytes.data(), bytes.size(), timeoutMs);
}

BOOL SendDeviceFrameValue(CLocalConnection& connection, WORD kind, DWORD value, DWORD timeoutMs)
{
    BYTE bytes[4];
    StoreLE32(bytes, value);
    return SendDeviceFrame(connection, kind, bytes, sizeof(bytes), timeoutMs);
}

BOOL ReceiveDeviceFrame(CLocalConnection& connection, SDeviceFrame* frame, size_t maxPayload, DWORD timeoutMs)
{
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    auto remaining = [deadline] {
        ULONGLONG now = GetTickCount64();
        return now >= deadline ? DWORD(0) : static_cast<DWORD>(deadline - now);
    };
    BYTE header[kFrameHeaderLength];
    if (!connection.ReceiveAll(header, sizeof(header), timeoutMs))
        return FALSE;
    DWORD length = LoadLE32(header + 4);
    if (length > maxPayload || length > kMaxFramePayload)
        return FALSE;
    frame->kind = LoadLE16(header);
    frame->payload.resize(length);
    return length == 0 || connection.ReceiveAll(frame->payload.data(), length, remaining());
}

BOOL GetFrameValue(const SDeviceFrame& frame, DWORD* value)
{
    if (frame.payload.size() != 4)
        return FALSE;
    *value = LoadLE32(frame.payload.data());
    return TRUE;
}
