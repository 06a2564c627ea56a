// Fuzz target: a book table file, read whole; a table that reads is written back.
// Run with --write-seeds=DIR once to get a starting corpus from the writer.
#include "shelf/MgrTblFile.h"
#include "shelf/fuzz/ShelfFuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteSeedsIfAsked(*argc, *argv, [] { return NumberedSeeds(MgrTblSeeds()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInputFile(data, size);
    CMgrTblFile file(path.c_str());
    tag_MgrContentsTbl* records = nullptr;
    if (file.ReadTblFile(&records) == CMgrTblFile::TBL_READ_OK) {
        std::vector<BYTE> bytes;
        for (const tag_MgrContentsTbl* r = records; r; r = r->next)
            CMgrTblFile::WriteTblRecord(bytes, *r, TRUE);
        FreeRecordList(records);
    }
    return 0;
}
