// Byte sources of the book reader: the abstract source and the source over a decoded stream in
// memory, which also reads the stream's units (tags and UTF-16 characters).
#pragma once

#include "platform/Types.h"

struct tagKVFTag;

class CKVFReadBuffer {
public:
    virtual ~CKVFReadBuffer() = default;
    // Copies the next length bytes to dst, or skips them when dst is null; FALSE when that many
    // bytes are not available.
    virtual BOOL Read(void* dst, DWORD length) = 0;
};

class CKVFBufStreamAccess : public CKVFReadBuffer {
public:
    CKVFBufStreamAccess() = default;
    CKVFBufStreamAccess(const void* data, DWORD size) : m_size(size), m_data(static_cast<const BYTE*>(data)) {}

    BOOL Read(void* dst, DWORD length) override;
    // Reads the next unit: a tag, or one character (size -1). offset, when given, receives the
    // position before the unit.
    BOOL ReadTag(tagKVFTag* out, void* paramBuffer, DWORD* offset);

    DWORD m_size = 0;
    DWORD m_position = 0;
    const BYTE* m_data = nullptr;
};
