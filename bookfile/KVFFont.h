// An embedded font: its face name and the font file in its stream.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"

class CKVFFont : public CKVFObject, public CKVFStream {
public:
    ~CKVFFont() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;
    CKVFStream* GetStreamPart() override { return this; }

    // The name the drawing manager registers the font under.
    KVFCountedText* m_pFaceName = nullptr; // owned
    KVFCountedText* m_pSecondText = nullptr; // owned; not read by the reader
};
