// The PC disk storage's index rebuild over a book folder of 1,000 books made by the book builder
// (titles, authors and readings, 4 KiB thumbnails): every book opened, its record made and the
// table written. Held to 2 s.
#include "shelf/PCHDDStorage.h"

#include "tests/support/BookBuilder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Times CPCHDDStorage::RebuildIndex over a folder filled beforehand. BookFolder writes the books
// where a storage on the same root says its books lie, and removes everything when destroyed. The
// benchmark opens a second storage on that root, rebuilds in each round, and counts the returned
// list to make sure that no book was passed over.
constexpr int kBooks = 1000;

struct BookFolder {
    BookFolder()
    {
        root = (std::filesystem::temp_directory_path() / ("rebuild-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root);
        CPCHDDStorage storage(root.c_str());
        // Must end with its separator, since the file name is appended directly below.
        const std::string folder = storage.GetBookFolder().GetString();
        // One builder serves all the books: only the id changes, from KV0000000 to KV0000999, so
        // every file has the same texts and thumbnail.
        BookBuilder book;
        book.metadata.title = "吾輩は猫である　上巻";
        book.metadata.titleReading = "わがはいはねこである　じょうかん";
        book.metadata.author = "夏目漱石";
        book.metadata.authorReading = "なつめそうせき";
        book.metadata.publisher = "青空文庫";
        book.metadata.creationDate = "2004-01-30";
        book.bookHeader.thumbnailType = 19;
        book.thumbnail.resize(4096);
        for (size_t i = 0; i < book.thumbnail.size(); ++i)
            book.thumbnail[i] = static_cast<BYTE>(i * 7);
        for (int n = 0; n < kBooks; ++n) {
            char id[16];
            std::snprintf(id, sizeof id, "KV%07d", n);
            book.metadata.bookId = id;
            book.WriteTo(folder + id + ".kvf");
        }
    }
    ~BookFolder() { std::filesystem::remove_all(root); }
    std::string root;
};

void BM_PCHDDRebuild1000Books(benchmark::State& state)
{
    BookFolder books;
    CPCHDDStorage storage(books.root.c_str());
    for (auto _ : state) {
        tag_MgrContentsTbl* records = storage.RebuildIndex();
        int count = 0;
        for (const tag_MgrContentsTbl* r = records; r; r = r->next)
            ++count;
        if (count != kBooks)
            state.SkipWithError("not every book was listed");
        // The returned list belongs to the caller; counting and freeing it are in the time.
        FreeRecordList(records);
    }
}
BENCHMARK(BM_PCHDDRebuild1000Books)->Unit(benchmark::kMillisecond);

} // namespace
