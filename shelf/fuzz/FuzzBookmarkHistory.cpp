// Fuzz target: a bookmark history file, loaded, every entry read out, and saved again.
// Run with --write-seeds=DIR once to get a starting corpus from the writer.
#include "shelf/BookmarkHistoryFile.h"
#include "shelf/fuzz/ShelfFuzzFiles.h"

#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(BookmarkHistorySeeds()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = WriteFuzzInputFile(data, size);
    const std::string root = input + "-root";
    std::filesystem::create_directories(root + "/DATA/COMMON");
    std::filesystem::rename(input, root + "/DATA/COMMON/BOOKMARKHISTORY.dat");
    CBookmarkHistoryFile history;
    history.Open(root.c_str(), nullptr);
    for (int i = 0; i < history.GetEntryCount(); ++i) {
        const CBookmarkHistoryRecord* entry = history.GetEntry(i);
        WCHAR title[40];
        entry->GetTitle(title, sizeof title);
        CKVFBookmark bookmark;
        entry->GetBookmark(&bookmark);
    }
    if (history.GetEntryCount() > 0)
        history.SaveHistory();
    std::filesystem::remove_all(root);
    return 0;
}
