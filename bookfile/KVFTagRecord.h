// Taking a tag's decoded parameter over into an object field.
#pragma once

#include "bookfile/KVFTag.h"

// Replaces *field with the parameter the tag owns (a later tag replaces an earlier record); a tag
// whose parameter was skipped leaves the field as it is.
template <typename Record>
void KVFTakeRecord(tagKVFTag* tag, Record*& field)
{
    if (!tag->OwnsParameter())
        return;
    KVFFreeParameter(field);
    field = static_cast<Record*>(tag->TakeParam());
}
