// Frames of the device link: a fixed little-endian header, then the payload.
#include "device/DeviceFrame.h"

#include "platform/ByteOrder.h"
#include "platform/Clock.h"

#include <cstring>

BOOL AppendDeviceFrame(std::vector<BYTE>* out, WORD kind, const void* payload, size_t length)
{
    if (length > kMaxFramePayload)
        return FALSE;
    size_t at = out->size();
    out->resize(at + kFrameHeaderLength + length);
    BYTE* bytes = out->data() + at;
    StoreLE16(bytes, kind);
    StoreLE16(bytes + 2, 0);
    StoreLE32(bytes + 4, static_cast<DWORD>(length));
    if (length > 0)
        std::memcpy(bytes + kFrameHeaderLength, payload, length);
    return TRUE;
}

BOOL SendDeviceFrame(CLocalConnection& connection, WORD kind, const void* payload, size_t length, DWORD timeoutMs)
{
    // One send per frame: header and payload together.
    std::vector<BYTE> bytes;
    return AppendDeviceFrame(&bytes, kind, payload, length) &&
           connection.SendAll(bytes.data(), bytes.size(), timeoutMs);
}

BOOL SendDeviceFrameValue(CLocalConnection& connection, WORD kind, DWORD value, DWORD timeoutMs)
{
    BYTE bytes[4];
    StoreLE32(bytes, value);
    return SendDeviceFrame(connection, kind, bytes, sizeof(bytes), timeoutMs);
}

namespace {

// Reads a frame: its header, then its payload to where place(length) says. The clock is read only
// when the header has yet to come: a frame already in the connection's buffer waits for nothing.
template <class Place>
BOOL ReceiveFrame(CLocalConnection& connection, WORD* kind, size_t maxPayload, DWORD timeoutMs, Place place)
{
    ULONGLONG deadline = connection.Buffered() < kFrameHeaderLength ? GetTickCount64() + timeoutMs : 0;
    BYTE header[kFrameHeaderLength];
    if (!connection.ReceiveAll(header, sizeof(header), timeoutMs))
        return FALSE;
    DWORD length = LoadLE32(header + 4);
    if (length > maxPayload || length > kMaxFramePayload)
        return FALSE;
    *kind = LoadLE16(header);
    BYTE* payload = place(length);
    if (length == 0)
        return TRUE;
    DWORD left = timeoutMs;
    if (deadline != 0 && connection.Buffered() < length) {
        ULONGLONG now = GetTickCount64();
        left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    }
    return connection.ReceiveAll(payload, length, left);
}

} // namespace

BOOL ReceiveDeviceFrame(CLocalConnection& connection, SDeviceFrame* frame, size_t maxPayload, DWORD timeoutMs)
{
    return ReceiveFrame(connection, &frame->kind, maxPayload, timeoutMs, [frame](DWORD length) {
        frame->payload.resize(length);
        return frame->payload.data();
    });
}

BOOL ReceiveDeviceFrameInto(CLocalConnection& connection, WORD* kind, void* buffer, size_t room, DWORD* length,
                            DWORD timeoutMs)
{
    return ReceiveFrame(connection, kind, room, timeoutMs, [&](DWORD got) {
        *length = got;
        return static_cast<BYTE*>(buffer);
    });
}

BOOL GetFrameValue(const SDeviceFrame& frame, DWORD* value)
{
    if (frame.payload.size() != 4)
        return FALSE;
    *value = LoadLE32(frame.payload.data());
    return TRUE;
}
