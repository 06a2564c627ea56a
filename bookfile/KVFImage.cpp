// Picture objects.
#include "bookfile/KVFImage.h"

#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFTagRecord.h"

// Collects a picture object's tags into fields: two owned records that the destructor frees and
// two plain values; other codes go to the object base.
CKVFImage::~CKVFImage()
{
    KVFFreeParameter(m_pSourceRect);
    KVFFreeParameter(m_pName);
}

int CKVFImage::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case KVF_TAG_IMAGE_SOURCE_RECT:
        KVFTakeRecord(tag, m_pSourceRect);
        return KVF_TAG_TAKEN;
    case KVF_TAG_OBJECT_NAME:
        KVFTakeRecord(tag, m_pName);
        return KVF_TAG_TAKEN;
    // Both sizes stay packed in one value: 0x00C80140 reads back as width 320 and height 200.
    case KVF_TAG_IMAGE_SIZE:
        m_naturalSize = tag->GetValue();
        return KVF_TAG_TAKEN;
    case KVF_TAG_DATA_OBJECT:
        m_pictureId = tag->GetValue();
        return KVF_TAG_TAKEN;
    default:
        return CKVFObject::ApplyTag(tag, mode);
    }
}
