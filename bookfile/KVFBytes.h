// Little-endian numbers in the bytes of a book file and of the program's other files.
#pragma once

#include "platform/Types.h"

inline WORD KVFLoadU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

inline DWORD KVFLoadU32(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

inline void KVFStoreU16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

inline void KVFStoreU32(BYTE* p, DWORD v)
{
    KVFStoreU16(p, static_cast<WORD>(v));
    KVFStoreU16(p + 2, static_cast<WORD>(v >> 16));
}
