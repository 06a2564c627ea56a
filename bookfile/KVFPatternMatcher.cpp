// The Horspool matcher over the searchable characters of a decoded text stream.
#include "bookfile/KVFPatternMatcher.h"

#include "bookfile/KVFText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr WORD kRubyTextBegin = 0xF5AD;
constexpr WORD kRubyTextEnd = 0xF5AE;

// Reads the searchable characters of a decoded stream one by one: tags are stepped over, and so
// is everything from the start of a ruby's ruby text to its end.
class SearchableCharacters {
public:
    SearchableCharacters(const BYTE* stream, DWORD size) : m_stream(stream), m_size(stream ? size : 0) {}

    // FALSE at the end of the stream or at a unit the tag reader cannot read.
    bool Next(char16_t* code, DWORD* offset)
    {
        while (m_at + 2 <= m_size) {
            const char16_t unit = static_cast<char16_t>(m_stream[m_at] | (m_stream[m_at + 1] << 8));
            if ((unit >> 8) != 0xF5) {
                if (!m_inRuby) {
                    *code = unit;
                    *offset = m_at;
                    m_at += 2;
                    return true;
                }
                m_at += 2;
                continue;
            }
            if (StepOverStreamTag(m_stream, m_size, &m_at, unit) != KVFTagStep::Passed)
                return false;
            if (unit == kRubyTextBegin)
                m_inRuby = true;
            else if (unit == kRubyTextEnd)
                m_inRuby = false;
        }
        return false;
    }

private:
    const BYTE* m_stream;
    DWORD m_size;
    DWORD m_at = 0;
    bool m_inRuby = false;
};

// The pattern's units up to byteLength / 2 or its U+0000.
std::u16string_view PatternView(const char16_t* pattern, DWORD byteLength)
{
    if (!pattern)
        return {};
    const DWORD most = byteLength / 2;
    DWORD length = 0;
    while (length < most && pattern[length])
        ++length;
    return {pattern, length};
}

} // namespace

CKVFPatternMatcher::CKVFPatternMatcher() : m_skip(new BYTE[0x10000]()) {}

void CKVFPatternMatcher::SetPattern(const char16_t* pattern, DWORD byteLength)
{
    const std::u16string_view source = PatternView(pattern, byteLength);
    if (source == m_source)
        return;
    m_source.assign(source);
    m_length = static_cast<DWORD>(std::min<size_t>(source.size(), KVF_MATCH_MAX_UNITS));
    std::memcpy(m_units, source.data(), m_length * sizeof(char16_t));
    m_units[m_length] = 0;
    std::memset(m_skip.get(), 0, 0x10000);
    // Later positions overwrite earlier ones; a unit absent from the first m - 1 keeps 0.
    for (DWORD i = 0; i + 1 < m_length; ++i)
        m_skip[m_units[i]] = static_cast<BYTE>(m_length - 1 - i);
    BuildCodeUnitSet(&m_codeUnits, m_units);
}

void BuildCodeUnitSet(CodeUnitSet* out, const char16_t* pattern)
{
    out->Clear();
    for (; pattern && *pattern; ++pattern)
        out->Add(*pattern);
}

int FindPatternInBytes(CKVFPatternMatcher* matcher, const CodeUnitSet* blockSet, const BYTE* stream, DWORD size,
                       const char16_t* pattern, DWORD patternBytes, KVFMatchCallback callback, void* context)
{
    if (patternBytes > KVF_MATCH_MAX_PATTERN_BYTES)
        return KVF_MATCH_PATTERN_TOO_LONG;
    matcher->SetPattern(pattern, patternBytes);
    const DWORD m = matcher->GetLength();
    if (m == 0 || (blockSet && !IsCodeUnitSubset(matcher->GetCodeUnits(), *blockSet)))
        return KVF_MATCH_SCANNED;

    const char16_t* units = matcher->GetUnits();
    const char16_t last = units[m - 1];
    // A ring of the last m searchable characters: the window starts at start, its newest
    // character is the slot before it.
    char16_t codes[KVF_MATCH_MAX_UNITS];
    DWORD offsets[KVF_MATCH_MAX_UNITS];
    SearchableCharacters characters(stream, size);
    DWORD write = 0;
    DWORD start = 0;
    DWORD needed = m;
    for (;;) {
        for (; needed; --needed) {
            if (!characters.Next(&codes[write], &offsets[write]))
                return KVF_MATCH_SCANNED;
            if (++write == m)
                write = 0;
        }
        const DWORD newest = start ? start - 1 : m - 1;
        const char16_t c = codes[newest];
        if (c == last) {
            DWORD slot = newest;
            DWORD j = m - 1;
            while (j > 0) {
                slot = slot ? slot - 1 : m - 1;
                if (codes[slot] != units[j - 1])
                    break;
                --j;
            }
            if (j == 0 && !callback(offsets[start], offsets[newest] - offsets[start], context))
                return KVF_MATCH_STOPPED;
        }
        const DWORD shift = matcher->GetSkip(c) ? matcher->GetSkip(c) : m;
        start += shift;
        if (start >= m)
            start -= m;
        needed = shift;
    }
}

int FindPatternInStream(CKVFPatternMatcher* matcher, const CodeUnitSet* blockSet, const CKVFText* text,
                        const char16_t* pattern, DWORD patternBytes, KVFMatchCallback callback, void* context)
{
    const BYTE* stream = text && text->IsLoaded() ? text->m_pData : nullptr;
    return FindPatternInBytes(matcher, blockSet, stream, stream ? text->m_decodedLength : 0, pattern, patternBytes,
                              callback, context);
}
