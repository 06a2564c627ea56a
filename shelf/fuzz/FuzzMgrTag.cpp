// Fuzz target: a category file, read whole; a list that reads is written back.
// Run with --write-seeds=DIR once to get a starting corpus from the writer.
#include "shelf/MgrTagFile.h"
#include "shelf/fuzz/ShelfFuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(MgrTagSeeds()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInputFile(data, size);
    CMgrTagFile file(path.c_str());
    CategoryTableNode* nodes = nullptr;
    if (file.ReadTagFile(&nodes) == CMgrTagFile::TAG_READ_OK) {
        file.WriteTagFile(nodes);
        FreeCategoryList(nodes);
    }
    return 0;
}
