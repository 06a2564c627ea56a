// The sound stream of a book file as a player reads it: a stream cursor on a reader of its own,
// so that a sound never reads through, or outlives, a reader that someone else holds.
#pragma once

#include "bookfile/KVFStreamCursor.h"
#include "render/WaveSource.h"

#include <memory>

class CBookSoundSource : public IWaveSource {
public:
    // The stream of the object in the book file at path; null when either cannot be opened.
    static std::unique_ptr<IWaveSource> Open(const char* path, DWORD objectId);

    DWORD GetSize() const override { return m_size; }
    BOOL Read(void* buffer, DWORD size) override { return m_cursor.Read(buffer, size); }

private:
    CKVFStreamCursor m_cursor;
    DWORD m_size = 0;
};
