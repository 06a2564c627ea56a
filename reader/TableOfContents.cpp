// The table-of-contents stream parser.
#include "reader/TableOfContents.h"

#include "platform/ByteOrder.h"

namespace {

// Turns the decoded stream into entries with one forward walk, checking each read against the
// length first. The walk starts behind the offset table: with a count of 2 the first entry is at 4
// + 4 * 2 = 12, and a 6-byte label puts the next at 12 + 10 + 6 = 28.
constexpr DWORD kCountBytes = 4;
constexpr DWORD kOffsetBytes = 4;
constexpr DWORD kEntryFixedBytes = 10;

} // namespace

std::vector<STocEntry> ParseTableOfContents(const BYTE* data, DWORD length)
{
    std::vector<STocEntry> entries;
    if (data == nullptr || length < kCountBytes)
        return entries;
    const DWORD count = LoadLE16(data);
    // 64-bit sums: no count or length wraps around.
    uint64_t pos = kCountBytes + uint64_t(kOffsetBytes) * count;
    if (pos > length)
        return entries;
    entries.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        // The label length sits inside the fixed part, so that part must fit before it is read.
        if (pos + kEntryFixedBytes > length)
            break;
        const BYTE* at = data + pos;
        const WORD labelBytes = LoadLE16(at + 8);
        if (pos + kEntryFixedBytes + labelBytes > length)
            break;
        STocEntry entry;
        // An entry without a label is still added, with zero ids, so list positions match the
        // stream.
        if (labelBytes > 0) {
            entry.labelLength = labelBytes;
            entry.pageId = LoadLE32(at);
            entry.objectId = LoadLE32(at + 4);
            const BYTE* units = at + kEntryFixedBytes;
            entry.label.resize(labelBytes / 2);
            for (size_t u = 0; u < entry.label.size(); ++u)
                entry.label[u] = static_cast<char16_t>(LoadLE16(units + 2 * u));
        }
        entries.push_back(std::move(entry));
        pos += kEntryFixedBytes + labelBytes;
    }
    return entries;
}
