/*
 * Serves a caller's memory block as a sequential, seekable stream. Read and Seek share m_position,
 * which stays between 0 and m_size, and the memory must outlive the stream.
 */
#include "bookfile/ReadStreamOnMemory.h"

#include <algorithm>
#include <cstring>

CReadStreamOnMemory::CReadStreamOnMemory(const void* data, DWORD size)
    : m_data(static_cast<const BYTE*>(data)),
      m_size(size)
{}

HRESULT CReadStreamOnMemory::Read(void* dst, ULONG count, ULONG* read)
{
    if (dst == nullptr)
        return STG_E_INVALIDPOINTER;
    if (count == 0)
        return S_OK;
    // Cannot wrap, because the position never exceeds the size. With 10 bytes and position 8, a
    // request for 5 copies 2 and returns S_OK; the next one copies 0 and returns S_FALSE.
    const ULONG copied = std::min<ULONG>(count, m_size - m_position);
    if (copied > 0)
        std::memcpy(dst, m_data + m_position, copied);
    m_position += copied;
    if (read)
        *read = copied;
    return copied > 0 ? S_OK : S_FALSE;
}

HRESULT CReadStreamOnMemory::Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition)
{
    const DWORD low = static_cast<DWORD>(move);
    const LONG high = static_cast<LONG>(static_cast<ULONGLONG>(move) >> 32);
    // The high half must be plain zero or the sign extension of a negative low half, which admits
    // moves from -2147483648 to 4294967295.
    if (!(high == 0 || (high == -1 && static_cast<LONG>(low) < 0)))
        return STG_E_INVALIDFUNCTION;

    LONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = m_position;
        break;
    case STREAM_SEEK_END:
        base = m_size;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG target = base + move;
    if (newPosition)
        *newPosition = static_cast<DWORD>(target);
    if (target < 0 || target > static_cast<LONGLONG>(m_size))
        return STG_E_INVALIDFUNCTION;
    m_position = static_cast<DWORD>(target);
    return S_OK;
}

HRESULT CReadStreamOnMemory::Stat(STATSTG* statstg, DWORD)
{
    if (statstg == nullptr)
        return STG_E_INVALIDPOINTER;
    *statstg = STATSTG{};
    statstg->type = STGTY_STREAM;
    statstg->cbSize = m_size;
    statstg->grfMode = STGM_SHARE_EXCLUSIVE;
    return S_OK;
}
