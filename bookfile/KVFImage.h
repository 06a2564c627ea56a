// The picture object: which picture data to show, at which size, and which part of it.
#pragma once

#include "bookfile/KVFObject.h"
#include "bookfile/KVFTag.h"
#include "platform/ByteOrder.h"

// The 8-byte parameter of KVF_TAG_IMAGE_SOURCE_RECT: the part of the picture to show.
struct KVFSourceRect {
    WORD left() const { return Word(0); }
    WORD top() const { return Word(2); }
    WORD right() const { return Word(4); }
    WORD bottom() const { return Word(6); }
    WORD Word(int at) const { return LoadLE16(bytes + at); }
    BYTE bytes[8];
};

// No set bits: a later tag replaces an earlier value.
class CKVFImage : public CKVFObject {
public:
    ~CKVFImage() override;

    int ApplyTag(tagKVFTag* tag, int mode) override;

    // 0 and 0 mean the pixel size of the decoded picture.
    WORD GetNaturalWidth() const { return static_cast<WORD>(m_naturalSize & 0xFFFF); }
    WORD GetNaturalHeight() const { return static_cast<WORD>(m_naturalSize >> 16); }

    KVFSourceRect* m_pSourceRect = nullptr; // owned
    DWORD m_naturalSize = 0; // u16 width, u16 height
    KVFCountedText* m_pName = nullptr; // owned
    // A picture stream (type 17) or an import of a picture.
    DWORD m_pictureId = 0;
};
