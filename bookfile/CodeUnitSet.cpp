// The code-unit summary of a block's text.
#include "bookfile/CodeUnitSet.h"

#include "bookfile/KVFReadBuffer.h"
#include "bookfile/KVFTag.h"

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
        const char16_t unit = static_cast<char16_t>(stream[at] | (stream[at + 1] << 8));
        if ((unit & 0xFF00) != 0xF500) {
            out->Add(unit);
            at += 2;
            continue;
        }
        const tagKVFTag& entry = KVFTagTable[unit & 0xFF];
        if (entry.code != unit) {
            at += 2;
        } else if (entry.size > 0) {
            at += 2 + (static_cast<DWORD>(entry.size) & ~1u);
        } else if (entry.size == 0 && entry.reader) {
            CKVFBufStreamAccess access(stream, byteLength);
            access.m_position = at;
            tagKVFTag tag;
            if (!access.ReadTag(&tag, nullptr, nullptr))
                return;
            at = access.m_position;
        } else {
            at += 2;
        }
    }
}
