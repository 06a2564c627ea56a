// Picture objects.
#include "bookfile/KVFImage.h"

#include "bookfile/KVFTagRecord.h"

CKVFImage::~CKVFImage()
{
    KVFFreeParameter(m_pSourceRect);
    KVFFreeParameter(m_pName);
}

int CKVFImage::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case 0xF54A:
        KVFTakeRecord(tag, m_pSourceRect);
        return KVF_TAG_TAKEN;
    case 0xF555:
        KVFTakeRecord(tag, m_pName);
        return KVF_TAG_TAKEN;
    case 0xF54B:
        m_naturalSize = tag->GetValue();
        return KVF_TAG_TAKEN;
    case 0xF54C:
        m_pictureId = tag->GetValue();
        return KVF_TAG_TAKEN;
    default:
        return CKVFObject::ApplyTag(tag, mode);
    }
}
