// Sound objects.
#include "bookfile/KVFSound.h"

#include "bookfile/KVFTag.h"

int CKVFSound::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case 0xF54C:
        m_soundDataId = tag->GetValue();
        return KVF_TAG_TAKEN;
    case 0xF557:
        m_repeatCount = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case 0xF558:
        m_noWait = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    default:
        return CKVFObject::ApplyTag(tag, mode);
    }
}
