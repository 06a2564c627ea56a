// The sound object: which sound data to play, how often, and whether the page waits for it.
#pragma once

#include "bookfile/KVFObject.h"

class CKVFSound : public CKVFObject {
public:
    int ApplyTag(tagKVFTag* tag, int mode) override;

    // A sound data object (type 23) or an import of a sound.
    DWORD m_soundDataId = 0;
    WORD m_repeatCount = 1;
    WORD m_noWait = 1;
};
