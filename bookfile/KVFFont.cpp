// Embedded font objects.
#include "bookfile/KVFFont.h"

#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFTagRecord.h"

// Keeps a font object's two text records in fields that the destructor frees; any other tag goes
// to the object base and, if refused there, to the stream part.
CKVFFont::~CKVFFont()
{
    KVFFreeParameter(m_pFaceName);
    KVFFreeParameter(m_pSecondText);
}

int CKVFFont::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code == KVF_TAG_FONT_FACE) {
        KVFTakeRecord(tag, m_pFaceName);
        return KVF_TAG_TAKEN;
    }
    if (tag->code == KVF_TAG_FONT_SECOND_TEXT) {
        KVFTakeRecord(tag, m_pSecondText);
        return KVF_TAG_TAKEN;
    }
    int result = CKVFObject::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}
