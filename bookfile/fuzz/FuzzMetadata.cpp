// Fuzz target: a book's metadata. The first input byte chooses the form: even, the compressed
// block of the book header (u32 size and zlib stream); odd, the XML document as stored. The rest
// is loaded through CKVFXMLInfo and walked in full and for the BookID alone.
// Run with --write-seeds=DIR once to get a starting corpus from the book builder.
#include "bookfile/KVFXMLInfo.h"
#include "bookfile/fuzz/FuzzBooks.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/MetadataXml.h"

#include <algorithm>

namespace {

std::vector<Bytes> MetadataSeeds()
{
    BookMetadata full;
    full.titleReading = "てすと";
    full.author = "著者";
    full.publisher = "Publisher";
    full.categories = {"a", "b"};
    full.classifications = {"c"};
    full.freeText = "  free\ntext  ";
    full.language = "ja";
    full.creationDate = "2001-01-01";
    full.keywords = {"k1", "k2"};
    std::vector<Bytes> seeds;
    for (XmlEncoding encoding : {XmlEncoding::Utf8, XmlEncoding::Utf8Bom, XmlEncoding::Utf16LeBom,
                                 XmlEncoding::Utf16BeBom, XmlEncoding::ShiftJis}) {
        const Bytes xml = MetadataToBytes(full, encoding);
        Bytes raw = {1};
        raw.insert(raw.end(), xml.begin(), xml.end());
        seeds.push_back(raw);
        Bytes block = {0};
        const Bytes compressed = ZlibCompressSized(xml);
        block.insert(block.end(), compressed.begin(), compressed.end());
        seeds.push_back(block);
    }
    return seeds;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(MetadataSeeds()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool raw = data[0] & 1;
    ++data;
    --size;
    for (bool bookIdOnly : {false, true}) {
        CKVFXMLInfo info;
        // The book header stores the block length in 16 bits.
        const BOOL loaded = raw ? info.LoadFromMemory(data, static_cast<DWORD>(size))
                                : info.LoadCompressed(data, static_cast<WORD>(std::min<size_t>(size, 0xFFFF)));
        if (loaded)
            bookIdOnly ? info.ParseBookIdOnly() : info.Parse();
    }
    return 0;
}
