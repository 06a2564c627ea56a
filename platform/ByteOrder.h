// Numbers stored as bytes in a fixed order: little-endian as book files, RIFF and BMP keep them,
// big-endian as font tables and JPEG markers do. Every reader and writer of such bytes uses these.
#pragma once

#include "platform/Types.h"

#include <vector>

inline WORD LoadLE16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

inline DWORD LoadLE32(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

inline WORD LoadBE16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

inline DWORD LoadBE32(const BYTE* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

inline void StoreLE16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

inline void StoreLE32(BYTE* p, DWORD v)
{
    StoreLE16(p, static_cast<WORD>(v));
    StoreLE16(p + 2, static_cast<WORD>(v >> 16));
}

inline void StoreBE16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

inline void StoreBE32(BYTE* p, DWORD v)
{
    StoreBE16(p, static_cast<WORD>(v >> 16));
    StoreBE16(p + 2, static_cast<WORD>(v));
}

inline void AppendLE16(std::vector<BYTE>& out, WORD v)
{
    const BYTE bytes[2] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
    out.insert(out.end(), bytes, bytes + 2);
}

inline void AppendLE32(std::vector<BYTE>& out, DWORD v)
{
    AppendLE16(out, static_cast<WORD>(v));
    AppendLE16(out, static_cast<WORD>(v >> 16));
}

inline void AppendBE16(std::vector<BYTE>& out, WORD v)
{
    const BYTE bytes[2] = {static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
    out.insert(out.end(), bytes, bytes + 2);
}

inline void AppendBE32(std::vector<BYTE>& out, DWORD v)
{
    AppendBE16(out, static_cast<WORD>(v >> 16));
    AppendBE16(out, static_cast<WORD>(v));
}
