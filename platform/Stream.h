// A stream of bytes in memory with the COM stream's calls: CreateStreamOnHGlobal makes one over a
// growing block that the stream owns; Read, Write, Seek, Stat, and reference counting.
#pragma once

#include "platform/FileApi.h"
#include "platform/Types.h"

typedef LONG HRESULT;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001);
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

struct STATSTG {
    LPWSTR pwcsName = nullptr; // always null: memory streams have no name
    DWORD type = 2; // STGTY_STREAM
    ULARGE_INTEGER cbSize{};
};

class IStream {
public:
    virtual ULONG AddRef() = 0;
    // The stream is freed when its count reaches 0.
    virtual ULONG Release() = 0;
    // S_OK; *read may be less than count at the end of the stream.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    // STG_E_INVALIDFUNCTION for a position before the start.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;

protected:
    virtual ~IStream() = default;
};

// Only a new block is supported: global must be null and deleteOnRelease TRUE (E_INVALIDARG
// otherwise). The stream starts empty with a count of 1.
HRESULT CreateStreamOnHGlobal(void* global, BOOL deleteOnRelease, IStream** stream);
