// A read-only stream over a memory block, shaped as the COM stream through which the metadata
// document is loaded, with the result codes of that interface.
#pragma once

#include "platform/Types.h"

typedef LONG HRESULT;

#define S_OK static_cast<HRESULT>(0)
#define S_FALSE static_cast<HRESULT>(1)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002)
#define E_POINTER static_cast<HRESULT>(0x80004003)
#define E_FAIL static_cast<HRESULT>(0x80004005)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057)
#define CO_E_NOTINITIALIZED static_cast<HRESULT>(0x800401F0)
#define STG_E_INVALIDFUNCTION static_cast<HRESULT>(0x80030001)
#define STG_E_INVALIDPOINTER static_cast<HRESULT>(0x80030009)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2
#define STGTY_STREAM 2
#define STGM_SHARE_EXCLUSIVE 0x10

struct STATSTG {
    char16_t* pwcsName = nullptr;
    DWORD type = 0;
    ULONGLONG cbSize = 0;
    ULONGLONG mtime = 0;
    ULONGLONG ctime = 0;
    ULONGLONG atime = 0;
    DWORD grfMode = 0;
    DWORD grfLocksSupported = 0;
    DWORD grfStateBits = 0;
};

// The stream operations the document loader uses.
class IStream {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Read(void* dst, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* src, ULONG count, ULONG* written) = 0;
    // move is a signed 64-bit distance, origin one of STREAM_SEEK_*.
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    virtual HRESULT SetSize(ULONGLONG size) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT Stat(STATSTG* statstg, DWORD flag) = 0;

protected:
    ~IStream() = default;
};

// Does not own the memory and is not reference-counted: it lives on the stack of a load call.
class CReadStreamOnMemory final : public IStream {
public:
    CReadStreamOnMemory(const void* data, DWORD size);

    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 0; }
    HRESULT Read(void* dst, ULONG count, ULONG* read) override;
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    // Only 32-bit moves; a position beyond the end is refused and the position stays.
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override;
    HRESULT SetSize(ULONGLONG) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* statstg, DWORD flag) override;

private:
    const BYTE* m_data;
    DWORD m_size;
    DWORD m_position = 0;
};
