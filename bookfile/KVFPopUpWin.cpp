// The pop-up window object.
#include "bookfile/KVFPopUpWin.h"

#include "bookfile/KVFTag.h"

// A link tag sets the window id, replacing any earlier one; CKVFObject handles the rest.
int CKVFPopUpWin::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code != KVF_TAG_LINK)
        return CKVFObject::ApplyTag(tag, mode);
    m_windowId = tag->GetValue();
    return KVF_TAG_TAKEN;
}
