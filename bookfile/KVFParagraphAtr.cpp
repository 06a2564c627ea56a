// The paragraph attribute object.
#include "bookfile/KVFParagraphAtr.h"

#include "bookfile/KVFTag.h"

// Keeps the value of the sound tag, the last one winning; CKVFObject decides on every other tag.
int CKVFParagraphAtr::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code != KVF_TAG_PARAGRAPH_SOUND_DATA)
        return CKVFObject::ApplyTag(tag, mode);
    m_soundId = tag->GetValue();
    return KVF_TAG_TAKEN;
}
