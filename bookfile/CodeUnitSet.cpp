// The code-unit summary of a block's text.
#include "bookfile/CodeUnitSet.h"

#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFTag.h"
#include "platform/ByteOrder.h"

void CodeUnitSet::Clear()
{
    for (DWORD& word : words)
        word = 0;
}

BOOL CodeUnitSet::IsEmpty() const
{
    for (DWORD word : words)
        if (word)
            return FALSE;
    return TRUE;
}

BOOL IsCodeUnitSubset(const CodeUnitSet& subset, const CodeUnitSet& set)
{
    DWORD missing = 0;
    for (int i = 0; i < 16; ++i)
        missing |= subset.words[i] & ~set.words[i];
    return missing == 0;
}

KVFTagStep StepOverStreamTag(const BYTE* stream, DWORD size, DWORD* at, WORD code)
{
    const tagKVFTag& entry = KVFTagTable[code & 0xFF];
    // The table marks its free codes with the code KVF_TAG_UNDEFINED and size -1, the last code included.
    if (entry.code != code || entry.size < 0)
        return KVFTagStep::Undefined;
    if (entry.size > 0) {
        const uint64_t end = uint64_t(*at) + 2 + static_cast<DWORD>(entry.size);
        if (end > size)
            return KVFTagStep::Broken;
        *at = static_cast<DWORD>(end);
        return KVFTagStep::Passed;
    }
    if (!entry.reader) {
        if (uint64_t(*at) + 2 > size)
            return KVFTagStep::Broken;
        *at += 2;
        return KVFTagStep::Passed;
    }
    CKVFBufStreamAccess access(stream, size);
    access.m_position = *at;
    tagKVFTag tag;
    if (!access.ReadTag(&tag, nullptr, nullptr))
        return KVFTagStep::Broken;
    *at = access.m_position;
    return KVFTagStep::Passed;
}

void BuildStreamCodeUnitSet(CodeUnitSet* out, const BYTE* stream, DWORD byteLength)
{
    if (!out)
        return;
    out->Clear();
    if (!stream)
        return;
    // Positions are bytes: a variable parameter of odd length leaves the next unit at an odd
    // offset, where the matcher, reading tag by tag, sees it too.
    for (DWORD at = 0; at + 2 <= byteLength;) {
        const char16_t unit = static_cast<char16_t>(LoadLE16(stream + at));
        if (!KVFIsTagCode(unit)) {
            out->Add(unit);
            at += 2;
            continue;
        }
        switch (StepOverStreamTag(stream, byteLength, &at, unit)) {
        case KVFTagStep::Passed:
            break;
        case KVFTagStep::Undefined:
            at += 2;
            break;
        case KVFTagStep::Broken:
            return;
        }
    }
}
