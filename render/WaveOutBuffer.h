// The player of a sound stream stored in a book file. Sound type 0x23 is raw PCM behind an
// 18-byte header; any other type is recognised from the data.
#pragma once

#include "render/WaveOutBase.h"

#include <functional>
#include <memory>
#include <string>

// Opens the stream of the sound object objectId in the book file at path, from its start;
// null when it cannot be opened.
using SoundStreamOpener = std::function<std::unique_ptr<IWaveSource>(const char* path, DWORD objectId)>;

class CWaveOutBuffer : public CWaveOutBase {
public:
    // 1 opened, -1 failed, -3 the player was not closed.
    int Open(const char* bookPath, DWORD objectId, DWORD soundType, DWORD bufferSize, DWORD bufferCount);

    // How book sound streams are opened: by default through a stream cursor on a reader of the
    // player's own (CBookSoundSource); another opener replaces it, and null brings it back.
    static void SetSoundStreamOpener(SoundStreamOpener opener);

protected:
    int OpenSource() override;
    BOOL AcceptsEmptyFrameBlock() const override { return FALSE; }
    BOOL NotifiesAfterStop() const override { return TRUE; }

private:
    int ReadRawPcmHeader();

    std::string m_strBookPath;
    DWORD m_dwObjectId = 0;
    DWORD m_dwSoundType = 0;
};
