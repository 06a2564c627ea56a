// Sound objects.
#include "bookfile/KVFSound.h"

#include "bookfile/KVFTag.h"

// Stores the values of the three sound tags in the object's own fields and reports them as taken;
// other tags go to CKVFObject, whose result is returned.
int CKVFSound::ApplyTag(tagKVFTag* tag, int mode)
{
    switch (tag->code) {
    case KVF_TAG_DATA_OBJECT:
        m_soundDataId = tag->GetValue();
        return KVF_TAG_TAKEN;
    case KVF_TAG_SOUND_REPEAT:
        m_repeatCount = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    case KVF_TAG_SOUND_NO_WAIT:
        m_noWait = static_cast<WORD>(tag->GetValue());
        return KVF_TAG_TAKEN;
    default:
        return CKVFObject::ApplyTag(tag, mode);
    }
}
