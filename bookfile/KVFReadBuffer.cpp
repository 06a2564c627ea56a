// Byte source over a decoded stream in memory.
#include "bookfile/KVFReadBuffer.h"

#include "bookfile/KVFTag.h"

#include <cstring>

BOOL CKVFBufStreamAccess::Read(void* dst, DWORD length)
{
    // The sum is 64-bit so it cannot wrap: at position 8 of 12, length 0xFFFFFFFC fails instead of
    // wrapping to 4.
    if (!m_data || static_cast<uint64_t>(m_position) + length > m_size)
        return FALSE;
    if (dst && length)
        std::memcpy(dst, m_data + m_position, length);
    m_position += length;
    return TRUE;
}

BOOL CKVFBufStreamAccess::ReadTag(tagKVFTag* out, void* paramBuffer, DWORD* offset)
{
    // Stored before the unit is parsed, so it is set even when that read fails.
    if (offset)
        *offset = m_position;
    return KVFReadTag(this, out, paramBuffer, true);
}
