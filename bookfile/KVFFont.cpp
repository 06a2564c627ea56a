// Embedded font objects.
#include "bookfile/KVFFont.h"

#include "bookfile/KVFTagRecord.h"

CKVFFont::~CKVFFont()
{
    KVFFreeParameter(m_pFaceName);
    KVFFreeParameter(m_pSecondText);
}

int CKVFFont::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code == 0xF559) {
        KVFTakeRecord(tag, m_pFaceName);
        return KVF_TAG_TAKEN;
    }
    if (tag->code == 0xF55D) {
        KVFTakeRecord(tag, m_pSecondText);
        return KVF_TAG_TAKEN;
    }
    int result = CKVFObject::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}
