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
    const DWORD units = byteLength / 2;
    for (DWORD i = 0; i < units;) {
        const char16_t unit = static_cast<char16_t>(stream[2 * i] | (stream[2 * i + 1] << 8));
        ++i;
        if ((unit & 0xFF00) != 0xF500) {
            out->Add(unit);
            continue;
        }
        const tagKVFTag& entry = KVFTagTable[unit & 0xFF];
        if (entry.code != unit)
            continue;
        if (entry.size > 0) {
            i += static_cast<DWORD>(entry.size) / 2;
        } else if (entry.size == 0 && entry.reader) {
            // A variable parameter: its reader says where the tag ends.
            CKVFBufStreamAccess access(stream, units * 2);
            access.m_position = (i - 1) * 2;
            tagKVFTag tag;
            if (!access.ReadTag(&tag, nullptr, nullptr))
                return;
            i = access.m_position / 2;
        }
    }
}
