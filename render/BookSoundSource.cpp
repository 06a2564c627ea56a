// Book sound streams read through a stream cursor.
#include "render/BookSoundSource.h"

#include <new>

std::unique_ptr<IWaveSource> CBookSoundSource::Open(const char* path, DWORD objectId)
{
    std::unique_ptr<CBookSoundSource> source(new (std::nothrow) CBookSoundSource);
    if (!source || !source->m_cursor.OpenFile(path, objectId))
        return nullptr;
    source->m_size = source->m_cursor.GetRemaining();
    return source;
}
