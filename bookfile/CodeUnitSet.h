// The 512-bit summary of the UTF-16 code units of a text that every block carries, so that the
// in-book search can pass over blocks that cannot hold the pattern, and the step over one tag of
// a decoded text stream that the summary and the search's matcher share.
#pragma once

#include "platform/Types.h"

// Unit u is bit (u & 0x1FF): word (u >> 5) & 0xF, bit u & 31. Units share bits, so a set can only
// exclude a text, never prove a hit.
struct CodeUnitSet {
    DWORD words[16] = {};

    void Clear();
    void Add(char16_t unit) { words[(unit >> 5) & 0xF] |= DWORD(1) << (unit & 31); }
    BOOL Contains(char16_t unit) const { return (words[(unit >> 5) & 0xF] >> (unit & 31)) & 1; }
    BOOL IsEmpty() const;
};

// TRUE when every bit of subset is in set.
BOOL IsCodeUnitSubset(const CodeUnitSet& subset, const CodeUnitSet& set);

// The set of the character units of a decoded text stream of byteLength bytes: tags and their
// parameters are passed over, the ruby text counts.
void BuildStreamCodeUnitSet(CodeUnitSet* out, const BYTE* stream, DWORD byteLength);

enum class KVFTagStep {
    Passed, // *at is now the byte after the tag's parameter
    Undefined, // the code is no tag of the table; *at is unchanged
    Broken, // the parameter runs past the stream's end; *at is unchanged
};

// Steps over the tag whose code starts at byte *at of a decoded stream of size bytes, as the tag
// reader reads it (the parameter is read past, never decoded).
KVFTagStep StepOverStreamTag(const BYTE* stream, DWORD size, DWORD* at, WORD code);
