// Plain and picture stream objects.
#include "bookfile/KVFPlaneStream.h"

#include "bookfile/KVFTagCodes.h"

int CKVFPlaneStream::ApplyTag(tagKVFTag* tag, int mode)
{
    // The object part gets each tag first; only one that it refuses is offered to the stream part.
    int result = CKVFObject::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}

CKVFImageStream::~CKVFImageStream() { KVFFreeParameter(m_pName); }

int CKVFImageStream::ApplyTag(tagKVFTag* tag, int mode)
{
    if (tag->code == KVF_TAG_OBJECT_NAME) {
        // A tag without an owned parameter leaves the old name in place but still counts as taken.
        if (tag->OwnsParameter()) {
            KVFFreeParameter(m_pName);
            m_pName = static_cast<KVFCountedText*>(tag->TakeParam());
        }
        return KVF_TAG_TAKEN;
    }
    int result = CKVFObject::ApplyTag(tag, mode);
    return result != KVF_TAG_REFUSED ? result : ApplyStreamTag(tag);
}
