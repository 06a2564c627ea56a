// What a sound player reads: the bytes of one sound from its start, in pieces.
#pragma once

#include "platform/Types.h"

class IWaveSource {
public:
    virtual ~IWaveSource() = default;

    // Bytes the source holds from its start.
    virtual DWORD GetSize() const = 0;
    // Reads exactly size bytes; FALSE when they are not all there or cannot be read.
    virtual BOOL Read(void* buffer, DWORD size) = 0;
};
