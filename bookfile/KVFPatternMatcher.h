// The matcher of the in-book search: a Horspool search over the searchable characters of a text
// stream, with tags and ruby text left out.
#pragma once

#include "bookfile/CodeUnitSet.h"
#include "platform/Types.h"

#include <memory>
#include <string>

class CKVFText;

// Called for each hit with the byte offset of the first matched character's unit and the byte
// distance from there to the last one's; returning FALSE stops the scan.
typedef BOOL (*KVFMatchCallback)(DWORD offset, DWORD distance, void* context);

// Results of FindPatternInStream.
enum : int {
    KVF_MATCH_PATTERN_TOO_LONG = 0,
    KVF_MATCH_SCANNED = 1,
    KVF_MATCH_STOPPED = 2,
};

// The longest pattern accepted, in bytes, and the most units of it that are searched.
constexpr DWORD KVF_MATCH_MAX_PATTERN_BYTES = 512;
constexpr DWORD KVF_MATCH_MAX_UNITS = 255;

// The pattern in use with its skip table and its code-unit set, rebuilt only when a call brings a
// different pattern. Each search keeps its own.
class CKVFPatternMatcher {
public:
    CKVFPatternMatcher();

    // Takes the pattern's units up to byteLength / 2 or a U+0000, whichever comes first.
    void SetPattern(const char16_t* pattern, DWORD byteLength);

    DWORD GetLength() const { return m_length; }
    const char16_t* GetUnits() const { return m_units; }
    // How far the window moves when c is its newest character: 0 stands for the whole length.
    BYTE GetSkip(char16_t c) const { return m_skip[c]; }
    const CodeUnitSet& GetCodeUnits() const { return m_codeUnits; }

private:
    std::u16string m_source;
    char16_t m_units[KVF_MATCH_MAX_UNITS + 1] = {};
    DWORD m_length = 0;
    std::unique_ptr<BYTE[]> m_skip;
    CodeUnitSet m_codeUnits;
};

// The set of the pattern's units up to its U+0000.
void BuildCodeUnitSet(CodeUnitSet* out, const char16_t* pattern);

// Searches the decoded stream of text for the pattern (patternBytes bytes); the block's set, when
// given, lets a text that cannot hold the pattern be passed over unread. Returns
// KVF_MATCH_PATTERN_TOO_LONG for a pattern over 512 bytes, KVF_MATCH_STOPPED when the callback
// asked to stop, else KVF_MATCH_SCANNED. Overlapping hits are all found.
int FindPatternInStream(CKVFPatternMatcher* matcher, const CodeUnitSet* blockSet, const CKVFText* text,
                        const char16_t* pattern, DWORD patternBytes, KVFMatchCallback callback, void* context);
// The same over a decoded stream in memory.
int FindPatternInBytes(CKVFPatternMatcher* matcher, const CodeUnitSet* blockSet, const BYTE* stream, DWORD size,
                       const char16_t* pattern, DWORD patternBytes, KVFMatchCallback callback, void* context);
