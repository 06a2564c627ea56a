// Fuzz target: range scraps of a damaged book. The input is one book object as the book
// reader's fuzz books take it (the first byte picks its type, the rest follows its first tag),
// placed into a small valid book whose page links it after a block of text. Ranges that start
// and end at it, and a copy of it alone, are made into a fresh temporary file through the
// source callbacks. Run with --write-seeds=DIR once to get a starting corpus.
#include "bookfile/KVFReader.h"
#include "bookfile/fuzz/FuzzBooks.h"
#include "scrapbook/ScrapCopy.h"
#include "scrapbook/ScrapEngine.h"
#include "scrapbook/ScrapSource.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteObjectSeedsIfAsked(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes host = HostBookOfInput(data, size);
    if (host.empty())
        return 0;
    FuzzBookFile book(host);
    CKVFReader reader;
    if (!reader.Open(book.path(), TRUE))
        return 0;
    ScrapEngineState& state = ScrapState();
    state.keyWord = SCRAP_KEY_WORD;
    state.highestId = 1000;
    if (!state.tmpFile.Create("TMP"))
        return 0;
    {
        CScrapSourceClient client(&reader);
        ScrapSetCurrentClient(&client);
        std::vector<DWORD> topLevel;
        ScrapCopyRange(10, 20, 2, kFuzzObjectId, 3, &topLevel);
        ScrapCopyRange(10, kFuzzObjectId, 1, kFuzzObjectId, 0, &topLevel);
        ScrapCopyRange(kFuzzObjectId, kFuzzObjectId, 0, 20, 0, &topLevel);
        ScrapCopyObject(kFuzzObjectId);
    }
    state.objects.clear();
    state.tmpFile.Close();
    return 0;
}
