// The Horspool matcher over the searchable characters of a decoded text stream.
#include "bookfile/KVFPatternMatcher.h"

#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFText.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

inline char16_t UnitAt(const BYTE* at) { return static_cast<char16_t>(LoadLE16(at)); }

// The byte offset of the first unit at or after at (in whole units from at) whose high byte is
// 0xF5, or the offset of the first unit that does not fit before size.
DWORD NextTagAt(const BYTE* stream, DWORD size, DWORD at)
{
    const DWORD whole = at + ((size - at) & ~1u);
    for (DWORD from = at + 1; from < whole;) {
        const void* hit = std::memchr(stream + from, 0xF5, whole - from);
        if (!hit)
            break;
        const DWORD high = static_cast<DWORD>(static_cast<const BYTE*>(hit) - stream);
        if ((high - at) & 1)
            return high - 1;
        from = high + 1;
    }
    return whole;
}

// Horspool's search over the searchable characters of a stream, which come in runs of units
// between tags. Windows inside one run are compared in place; a window that reaches back into
// earlier runs takes those characters from the carry, the last m - 1 characters before the run.
class RunSearch {
public:
    RunSearch(const CKVFPatternMatcher& matcher, KVFMatchCallback callback, void* context)
        : m_matcher(matcher),
          m_units(matcher.GetUnits()),
          m_m(matcher.GetLength()),
          m_last(m_units[m_m - 1]),
          m_callback(callback),
          m_context(context),
          m_end(m_m - 1)
    {}

    // The run of count units at byte offset base of the stream; FALSE when the callback stopped.
    bool Run(const BYTE* run, DWORD count, DWORD base)
    {
        const uint64_t first = m_seen;
        uint64_t j = m_end - first; // where the next window ends, as an index into the run
        while (j < count) {
            if (j + 1 >= m_m) {
                if (!InPlace(run, count, base, &j))
                    return false;
                break;
            }
            if (!Spanning(run, base, static_cast<DWORD>(j)))
                return false;
            j += Shift(UnitAt(run + 2 * j));
        }
        m_end = first + j;
        Keep(run, count, base);
        m_seen += count;
        return true;
    }

private:
    DWORD Shift(char16_t c) const
    {
        const DWORD skip = m_matcher.GetSkip(c);
        return skip ? skip : m_m;
    }

    bool InPlace(const BYTE* run, DWORD count, DWORD base, uint64_t* end)
    {
        uint64_t j = *end;
        const DWORD tail = m_m - 1;
        while (j < count) {
            const char16_t c = UnitAt(run + 2 * j);
            if (c == m_last) {
                const BYTE* window = run + 2 * (j - tail);
                DWORD k = tail;
                while (k > 0 && UnitAt(window + 2 * (k - 1)) == m_units[k - 1])
                    --k;
                if (k == 0 && !m_callback(base + static_cast<DWORD>(2 * (j - tail)), 2 * tail, m_context))
                    return false;
            }
            j += Shift(c);
        }
        *end = j;
        return true;
    }

    // The window ending at unit j of the run, which starts in the carry.
    bool Spanning(const BYTE* run, DWORD base, DWORD j)
    {
        const DWORD fromCarry = m_m - 1 - j;
        const DWORD carryStart = m_carried - fromCarry;
        for (DWORD k = 0; k <= j; ++k) {
            if (UnitAt(run + 2 * k) != m_units[fromCarry + k])
                return true;
        }
        for (DWORD k = 0; k < fromCarry; ++k) {
            if (m_carryCodes[carryStart + k] != m_units[k])
                return true;
        }
        const DWORD firstOffset = m_carryOffsets[carryStart];
        return m_callback(firstOffset, base + 2 * j - firstOffset, m_context) != FALSE;
    }

    // Keeps the last m - 1 characters seen, this run's included.
    void Keep(const BYTE* run, DWORD count, DWORD base)
    {
        const DWORD wanted = m_m - 1;
        const DWORD fromRun = std::min(count, wanted);
        const DWORD kept = std::min(m_carried, wanted - fromRun);
        std::memmove(m_carryCodes, m_carryCodes + m_carried - kept, kept * sizeof(char16_t));
        std::memmove(m_carryOffsets, m_carryOffsets + m_carried - kept, kept * sizeof(DWORD));
        for (DWORD k = 0; k < fromRun; ++k) {
            const DWORD index = count - fromRun + k;
            m_carryCodes[kept + k] = UnitAt(run + 2 * index);
            m_carryOffsets[kept + k] = base + 2 * index;
        }
        m_carried = kept + fromRun;
    }

    const CKVFPatternMatcher& m_matcher;
    const char16_t* m_units;
    const DWORD m_m;
    const char16_t m_last;
    KVFMatchCallback m_callback;
    void* m_context;
    uint64_t m_seen = 0; // searchable characters before the current run
    uint64_t m_end; // the character at which the next window ends
    char16_t m_carryCodes[KVF_MATCH_MAX_UNITS];
    DWORD m_carryOffsets[KVF_MATCH_MAX_UNITS];
    DWORD m_carried = 0;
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

    if (!stream)
        return KVF_MATCH_SCANNED;
    RunSearch search(*matcher, callback, context);
    bool inRuby = false;
    for (DWORD at = 0; at + 2 <= size;) {
        const char16_t unit = UnitAt(stream + at);
        if ((unit >> 8) == 0xF5) {
            if (StepOverStreamTag(stream, size, &at, unit) != KVFTagStep::Passed)
                return KVF_MATCH_SCANNED;
            if (unit == KVF_TAG_RUBY_TEXT)
                inRuby = true;
            else if (unit == KVF_TAG_RUBY_END)
                inRuby = false;
            continue;
        }
        const DWORD runEnd = NextTagAt(stream, size, at);
        if (!inRuby && !search.Run(stream + at, (runEnd - at) / 2, at))
            return KVF_MATCH_STOPPED;
        at = runEnd;
    }
    return KVF_MATCH_SCANNED;
}

int FindPatternInStream(CKVFPatternMatcher* matcher, const CodeUnitSet* blockSet, const CKVFText* text,
                        const char16_t* pattern, DWORD patternBytes, KVFMatchCallback callback, void* context)
{
    const BYTE* stream = text && text->IsLoaded() ? text->m_pData : nullptr;
    return FindPatternInBytes(matcher, blockSet, stream, stream ? text->m_decodedLength : 0, pattern, patternBytes,
                              callback, context);
}
