// The paragraph attribute object: names the sound played when the paragraph begins.
#pragma once

#include "bookfile/KVFObject.h"

class CKVFParagraphAtr : public CKVFObject {
public:
    int ApplyTag(tagKVFTag* tag, int mode) override;

    DWORD m_soundId = 0;
};
