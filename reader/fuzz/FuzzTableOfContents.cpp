// Fuzz target: the table-of-contents parser over a decoded stream. The input is the stream; it
// is copied into a buffer of exactly its size, so that a read past its end is caught. Every
// entry's label is read through. Run with --write-seeds=DIR once to get a starting corpus from
// the book builder's contents streams.
#include "reader/TableOfContents.h"

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/ObjectWriter.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<std::vector<uint8_t>> Seeds()
{
    std::vector<TocEntry> many;
    for (DWORD k = 0; k < 25; ++k)
        many.push_back(TocEntry{100 + k, 200 + k, u"第" + std::u16string(k % 5 + 1, u'章')});
    const std::vector<Bytes> streams = {
        TocStream({}),
        TocStream({{10, 20, u"目次"}}),
        TocStream({{10, 20, u""}, {11, 21, u"吾輩は猫である。名前はまだ無い。どこで生れたか"}}),
        TocStream(many),
    };
    std::vector<std::vector<uint8_t>> seeds(streams.begin(), streams.end());
    // A stream cut inside its last label.
    seeds.push_back(std::vector<uint8_t>(streams[2].begin(), streams[2].end() - 3));
    return seeds;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(Seeds()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BYTE* exact = static_cast<BYTE*>(std::malloc(size == 0 ? 1 : size));
    if (exact == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(exact, data, size);
    const std::vector<STocEntry> entries = ParseTableOfContents(exact, static_cast<DWORD>(size));
    volatile size_t units = 0;
    for (const STocEntry& entry : entries)
        for (char16_t unit : entry.label)
            units = units + (unit != 0);
    std::free(exact);
    return 0;
}
