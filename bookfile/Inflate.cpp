/*
 * Unpacks a block whose first four bytes give the uncompressed size and whose remainder is a zlib
 * stream. The allocating call checks the stored size against the stream's length, then hands its
 * new buffer to the other call, which does all the inflating.
 */
#include "bookfile/Inflate.h"
#include "platform/ByteOrder.h"

#include <zlib.h>

#include <new>

namespace {

constexpr DWORD kSizePrefix = 4;

DWORD StoredSize(const BYTE* source) { return LoadLE32(source); }

bool IsUsableBlock(const BYTE* source, DWORD sourceLength)
{
    return source != nullptr && sourceLength > kSizePrefix && StoredSize(source) != 0;
}

} // namespace

BYTE* InflateSizedBuffer(const BYTE* source, DWORD sourceLength, BYTE* destination, DWORD* inflatedLength)
{
    if (inflatedLength)
        *inflatedLength = 0;
    if (!IsUsableBlock(source, sourceLength) || destination == nullptr || destination == source)
        return nullptr;

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(source + kSizePrefix);
    stream.avail_in = sourceLength - kSizePrefix;
    stream.next_out = destination;
    stream.avail_out = StoredSize(source);
    if (inflateInit(&stream) != Z_OK)
        return nullptr;
    // Z_FINISH asks for the whole stream in one call, so a stream that needs more than the stored
    // size does not reach Z_STREAM_END and the block is refused.
    int result = inflate(&stream, Z_FINISH);
    DWORD produced = static_cast<DWORD>(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return nullptr;
    if (inflatedLength)
        *inflatedLength = produced;
    return destination;
}

BYTE* InflateToNewBuffer(const BYTE* source, DWORD sourceLength, DWORD* inflatedLength)
{
    if (inflatedLength)
        *inflatedLength = 0;
    if (!IsUsableBlock(source, sourceLength))
        return nullptr;
    // Computed in 64 bits so the product cannot wrap; a 14-byte block has 10 stream bytes and may
    // claim at most 10320.
    const QWORD limit = static_cast<QWORD>(sourceLength - kSizePrefix) * kMaxInflateRatio;
    const DWORD size = StoredSize(source);
    if (size > limit)
        return nullptr;

    BYTE* destination = new (std::nothrow) BYTE[size];
    if (destination == nullptr)
        return nullptr;
    if (InflateSizedBuffer(source, sourceLength, destination, inflatedLength) == nullptr) {
        delete[] destination;
        return nullptr;
    }
    return destination;
}
