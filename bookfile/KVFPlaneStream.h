// Objects that are a stream and little else: the plain stream (sound data, type 23, read lazily;
// the table of contents, type 30) and the picture stream (type 17, never cached).
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFStream.h"
#include "bookfile/KVFTag.h"

class CKVFPlaneStream : public CKVFObject, public CKVFStream {
public:
    int ApplyTag(tagKVFTag* tag, int mode) override;
    CKVFStream* GetStreamPart() override { return this; }
};

class CKVFImageStream : public CKVFObject, public CKVFStream {
public:
    ~CKVFImageStream() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;
    CKVFStream* GetStreamPart() override { return this; }

    KVFCountedText* m_pName = nullptr; // owned
};
