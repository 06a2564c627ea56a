// The book shelf's orders and search: the reading comparison, the view kinds' orders, the sort
// whose steps fix the order of equal records, the title and author search and its history.
#include "shelf/BookShelf.h"

#include "platform/Interlocked.h"
#include "platform/TextConv.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

WCHAR FoldReadingUnit(WCHAR unit)
{
    if (unit >= 0x30A1 && unit <= 0x30FE)
        return static_cast<WCHAR>(unit - 0x60);
    if (unit >= u'A' && unit <= u'Z')
        return static_cast<WCHAR>(unit - u'A' + 0xFF21);
    if (unit >= u'a' && unit <= u'z')
        return static_cast<WCHAR>(unit - u'a' + 0xFF21);
    if (unit >= 0xFF41 && unit <= 0xFF5A)
        return static_cast<WCHAR>(unit - 0x20);
    if (unit == 0x3000 || unit == 0x3001 || unit == 0x3002 || unit == 0x300C || unit == 0x300D)
        return static_cast<WCHAR>(0xFFF0 | (unit & 0xFF));
    return unit;
}

const WCHAR* Text(const WCHAR* text) { return text ? text : u""; }

const WCHAR* AuthorKey(const tag_MgrContentsTbl* record)
{
    return record->authorReading && record->authorReading[0] ? record->authorReading : Text(record->titleReading);
}

template <class ByTitle>
bool NewerFirst(DWORD pivot, DWORD other, ByTitle byTitle)
{
    if (pivot || other)
        return static_cast<std::int32_t>(pivot) < static_cast<std::int32_t>(other);
    return byTitle();
}

// The search text's words, split at U+0020 and U+3000, no empty ones.
std::vector<std::u16string> SearchTerms(const CString& text)
{
    std::vector<std::u16string> terms;
    std::u16string term;
    for (char16_t unit : Utf8ToUtf16(text.str())) {
        if (unit == u' ' || unit == 0x3000) {
            if (!term.empty())
                terms.push_back(std::move(term));
            term.clear();
        } else {
            term += unit;
        }
    }
    if (!term.empty())
        terms.push_back(std::move(term));
    return terms;
}

// A record with its sort key: the folded reading (up to its first zero unit) at keys[offset],
// its first four units also packed into prefix, most significant first and zero-padded. Folded
// units are never zero, so comparing prefixes orders as comparing the texts' first four units.
struct SortEntry {
    std::uint64_t prefix;
    std::uint32_t offset;
    std::uint32_t length;
    tag_MgrContentsTbl* record;
};

const WCHAR* SortKeyText(int viewKind, const tag_MgrContentsTbl* record)
{
    switch (viewKind) {
    case 0:
    case 5:
    case 6:
        return Text(record->titleReading);
    case 1:
        return AuthorKey(record);
    default:
        return u"";
    }
}

// The entries of the chain in chain order; the folded readings once each, so that no comparison
// folds a unit again.
void MakeSortEntries(tag_MgrContentsTbl* chain, int viewKind, std::vector<SortEntry>* entries, std::u16string* keys)
{
    for (tag_MgrContentsTbl* r = chain; r; r = r->next) {
        const std::u16string_view text(SortKeyText(viewKind, r));
        SortEntry entry{0, static_cast<std::uint32_t>(keys->size()), static_cast<std::uint32_t>(text.size()), r};
        keys->resize(keys->size() + text.size());
        char16_t* key = keys->data() + entry.offset;
        for (size_t i = 0; i < text.size(); ++i)
            key[i] = FoldReadingUnit(text[i]);
        for (std::uint32_t i = 0; i < 4; ++i)
            entry.prefix = entry.prefix << 16 | (i < entry.length ? key[i] : 0);
        entries->push_back(entry);
    }
}

// CompareReading over folded keys: true when other's key sorts before pivot's or equals it.
bool KeyAtLeast(const std::u16string& keys, const SortEntry& pivot, const SortEntry& other)
{
    if (pivot.prefix != other.prefix)
        return pivot.prefix > other.prefix;
    // Equal prefixes: both keys shorter than four units and equal, or both at least four long.
    if (pivot.length <= 4 || other.length <= 4)
        return pivot.length >= other.length;
    const std::u16string_view a(keys.data() + pivot.offset + 4, pivot.length - 4);
    const std::u16string_view b(keys.data() + other.offset + 4, other.length - 4);
    return a.compare(b) >= 0;
}

// The shelf's quicksort: the middle element of each interval is its pivot, moved to the front;
// the entries after it that belong before it are swapped forward in turn; then the pivot goes
// between the two parts. These steps fix the order of equal records.
template <class BelongsBefore>
void PartitionSort(std::vector<SortEntry>& entries, BelongsBefore belongsBefore)
{
    std::vector<std::pair<int, int>> intervals;
    intervals.emplace_back(0, static_cast<int>(entries.size()) - 1);
    while (!intervals.empty()) {
        const auto [l, r] = intervals.back();
        intervals.pop_back();
        if (l >= r)
            continue;
        const int middle = (l + r) / 2;
        const SortEntry pivot = entries[middle];
        entries[middle] = entries[l];
        int i = l;
        for (int j = l + 1; j <= r; ++j)
            if (belongsBefore(pivot, entries[j]))
                std::swap(entries[++i], entries[j]);
        entries[l] = entries[i];
        entries[i] = pivot;
        intervals.emplace_back(l, i - 1);
        intervals.emplace_back(i + 1, r);
    }
}

} // namespace

bool CompareReading(const WCHAR* a, const WCHAR* b)
{
    a = Text(a);
    b = Text(b);
    for (; *a && *b; ++a, ++b) {
        const WCHAR foldedA = FoldReadingUnit(*a);
        const WCHAR foldedB = FoldReadingUnit(*b);
        if (foldedA != foldedB)
            return foldedB < foldedA;
    }
    // One is a prefix of the other: true when a is at least as long as b.
    return *b == 0;
}

bool CompareBooks(int viewKind, const tag_MgrContentsTbl* pivot, const tag_MgrContentsTbl* other)
{
    switch (viewKind) {
    case 0:
        return CompareReading(Text(pivot->titleReading), Text(other->titleReading));
    case 1:
        return CompareReading(AuthorKey(pivot), AuthorKey(other));
    case 2:
        return static_cast<std::int32_t>(pivot->fileSize) < static_cast<std::int32_t>(other->fileSize);
    case 5:
    case 6: {
        auto byTitle = [&] { return CompareReading(Text(pivot->titleReading), Text(other->titleReading)); };
        return viewKind == 5 ? NewerFirst(pivot->lastRead, other->lastRead, byTitle)
                             : NewerFirst(pivot->date, other->date, byTitle);
    }
    default:
        return false;
    }
}

void CBookShelf::SortBooks(int viewKind, RecordList& out) const
{
    std::vector<SortEntry> entries;
    std::u16string keys;
    MakeSortEntries(m_records, viewKind, &entries, &keys);
    switch (viewKind) {
    case 0:
    case 1:
        PartitionSort(entries,
                      [&](const SortEntry& pivot, const SortEntry& other) { return KeyAtLeast(keys, pivot, other); });
        break;
    case 5:
    case 6:
        PartitionSort(entries, [&](const SortEntry& pivot, const SortEntry& other) {
            const DWORD p = viewKind == 5 ? pivot.record->lastRead : pivot.record->date;
            const DWORD o = viewKind == 5 ? other.record->lastRead : other.record->date;
            return NewerFirst(p, o, [&] { return KeyAtLeast(keys, pivot, other); });
        });
        break;
    default:
        PartitionSort(entries, [&](const SortEntry& pivot, const SortEntry& other) {
            return CompareBooks(viewKind, pivot.record, other.record);
        });
        break;
    }
    for (const SortEntry& entry : entries)
        out.AddTail(entry.record);
}

const CBookShelf::RecordList& CBookShelf::SearchBooks(int* continueFlag, DWORD field, const CString& text, DWORD time)
{
    m_lastSearch.field = field;
    m_lastSearch.text = text;
    m_lastSearch.time = time;
    m_lastSearch.results.RemoveAll();
    const std::vector<std::u16string> terms = SearchTerms(text);
    RecordList sorted;
    SortBooks(static_cast<int>(field), sorted);
    std::vector<const tag_MgrContentsTbl*> found;
    for (POSITION pos = sorted.GetHeadPosition();
         pos && (!continueFlag || ContinueFlagSet(continueFlag)) && found.size() < kMaxSearchResults;) {
        tag_MgrContentsTbl* record = sorted.GetNext(pos);
        if (record->flags & CONTENTS_HIDDEN_SET)
            continue;
        const WCHAR* searched = field == SEARCH_TITLE    ? record->title
                                : field == SEARCH_AUTHOR ? record->author
                                                         : nullptr;
        if (!searched)
            continue;
        const std::u16string_view haystack(searched);
        for (const std::u16string& term : terms) {
            if (haystack.find(term) != std::u16string_view::npos) {
                m_lastSearch.results.AddTail(record);
                found.push_back(record);
                break;
            }
        }
    }
    if (m_storage)
        m_storage->SaveSearchHistory(found, field, text, time);
    return m_lastSearch.results;
}

void CBookShelf::LoadLastSearch()
{
    m_lastSearch.results.RemoveAll();
    if (!m_storage)
        return;
    std::vector<CString> paths;
    m_storage->LoadSearchHistory(&paths, &m_lastSearch.field, &m_lastSearch.text, &m_lastSearch.time);
    for (const CString& path : paths)
        for (tag_MgrContentsTbl* r = m_records; r; r = r->next)
            if (r->path && path == r->path)
                m_lastSearch.results.AddTail(r);
}
