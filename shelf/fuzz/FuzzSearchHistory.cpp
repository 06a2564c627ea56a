// Fuzz target: a search history file, read whole.
// Run with --write-seeds=DIR once to get a starting corpus from the writer.
#include "shelf/SearchHistoryFile.h"
#include "shelf/fuzz/ShelfFuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(SearchHistorySeeds()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInputFile(data, size);
    CSearchHistoryFile file(path.c_str());
    std::vector<CString> paths;
    DWORD field = 0, time = 0;
    CString text;
    file.LoadSearchHistory(paths, field, text, time);
    return 0;
}
