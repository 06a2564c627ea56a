// The book table of a large shelf: 10,000 records with realistic texts and 4 KiB thumbnails,
// read and written whole. The records read share the file's bytes for their thumbnails.
#include "shelf/MgrTblFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times reading and writing a whole table file through CMgrTblFile. ShelfFile builds the record
// list in memory and writes it to a folder of its own; the read benchmark then parses that file
// over and over, and the write benchmark writes the kept list back to the same path. Each
// benchmark makes its own ShelfFile before its loop, so the setup is not timed.
constexpr int kRecords = 10000;

// Returns a linked list that the caller must free with FreeRecordList. Records are put in at the
// head, so the list runs backwards, from KV1009999 to KV1000000.
tag_MgrContentsTbl* MakeShelf()
{
    const std::u16string title = u"吾輩は猫である　上巻　新装版";
    const std::u16string titleReading = u"わがはいはねこである　じょうかん　しんそうばん";
    const std::u16string author = u"夏目漱石";
    const std::u16string authorReading = u"なつめそうせき";
    const std::u16string publisher = u"青空文庫出版";
    std::vector<BYTE> thumbnail(4096);
    for (size_t i = 0; i < thumbnail.size(); ++i)
        thumbnail[i] = static_cast<BYTE>(i * 31);
    tag_MgrContentsTbl* head = nullptr;
    for (int n = 0; n < kRecords; ++n) {
        auto* r = new tag_MgrContentsTbl;
        r->flags = CONTENTS_BOOK;
        const std::string id = "KV" + std::to_string(1000000 + n);
        for (size_t i = 0; i < id.size(); ++i)
            r->bookId[i] = static_cast<WCHAR>(id[i]);
        SetRecordText(r->title, r->titleLength, title.data(), title.size());
        SetRecordText(r->titleReading, r->titleReadingLength, titleReading.data(), titleReading.size());
        SetRecordText(r->author, r->authorLength, author.data(), author.size());
        SetRecordText(r->authorReading, r->authorReadingLength, authorReading.data(), authorReading.size());
        SetRecordText(r->publisher, r->publisherLength, publisher.data(), publisher.size());
        SetRecordPath(*r, (std::string(kMgrDiskBookFolder) + id + ".kvf").c_str());
        SetRecordThumbnail(*r, thumbnail.data(), thumbnail.size(), 19);
        r->fileSize = 1000000;
        // Spreads the records over 17 categories with no place used twice: record 100 gets
        // category 15 and order 5. The last, 9999, gets 3 and 588, well within a WORD.
        r->categoryId = static_cast<WORD>(n % 17);
        r->order = static_cast<WORD>(n / 17);
        // Comes after the texts, the path and the thumbnail are set, so that the length is taken
        // from the finished record.
        UpdateRecordLength(*r);
        r->next = head;
        head = r;
    }
    return head;
}

struct ShelfFile {
    ShelfFile()
    {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        folder = (std::filesystem::temp_directory_path() / ("mgrtbl-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        path = folder + "/MgrTbl.dat";
        records = MakeShelf();
        CMgrTblFile(path.c_str()).WriteTblFile(records);
    }
    ~ShelfFile()
    {
        FreeRecordList(records);
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    std::string path;
    // Owned here and freed in the destructor; the write benchmark only borrows the list.
    tag_MgrContentsTbl* records;
};

void BM_MgrTblRead10000(benchmark::State& state)
{
    ShelfFile shelf;
    CMgrTblFile file(shelf.path.c_str());
    for (auto _ : state) {
        tag_MgrContentsTbl* records = nullptr;
        if (file.ReadTblFile(&records) != CMgrTblFile::TBL_READ_OK)
            state.SkipWithError("the table did not read");
        // Inside the loop, so the figure includes freeing the 10,000 records; without it each
        // round would leave a whole list behind.
        FreeRecordList(records);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(shelf.path)));
}
BENCHMARK(BM_MgrTblRead10000)->Unit(benchmark::kMillisecond);

// The write includes the flush to disk before the rename.
void BM_MgrTblWrite10000(benchmark::State& state)
{
    ShelfFile shelf;
    CMgrTblFile file(shelf.path.c_str());
    for (auto _ : state)
        if (file.WriteTblFile(shelf.records) != CMgrTblFile::TBL_WRITE_OK)
            state.SkipWithError("the table was not written");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(shelf.path)));
}
BENCHMARK(BM_MgrTblWrite10000)->Unit(benchmark::kMillisecond);

} // namespace
