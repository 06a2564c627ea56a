// Little-endian numbers in the bytes of a book file.
#pragma once

#include "platform/Types.h"

inline WORD KVFLoadU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

inline DWORD KVFLoadU32(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
