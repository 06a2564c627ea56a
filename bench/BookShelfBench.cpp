// A PC disk shelf of 10,000 books loaded from its MgrTbl.dat (every book file present, so the
// missing-file check looks at each) and sorted by title: within 50 ms. The table load reads the
// book folder once rather than looking up each record's file.
#include "shelf/BookShelf.h"
#include "shelf/PCHDDStorage.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int kBooks = 10000;

struct ShelfFolder {
    ShelfFolder()
    {
        root = (std::filesystem::temp_directory_path() / ("bookshelf-bench-" + std::to_string(::getpid()))).string();
        const std::string books = root + "/DATA/EBOOK/KOVA/BOOK/";
        std::filesystem::create_directories(books);
        std::filesystem::create_directories(root + "/DATA/BOOKLIST/");
        std::mt19937 random(7);
        std::uniform_int_distribution<int> kana(0x3041, 0x3093);
        std::uniform_int_distribution<int> katakana(0, 1);
        const std::u16string title = u"吾輩は猫である　上巻　新装版";
        const std::u16string author = u"夏目漱石";
        const std::u16string authorReading = u"なつめそうせき";
        // In the order a saved table has them: each category's books by their order.
        tag_MgrContentsTbl* head = nullptr;
        tag_MgrContentsTbl** tail = &head;
        for (int n = 0; n < kBooks; ++n) {
            auto* r = new tag_MgrContentsTbl;
            r->flags = CONTENTS_BOOK;
            const std::string id = "KV" + std::to_string(1000000 + n);
            for (size_t i = 0; i < id.size(); ++i)
                r->bookId[i] = static_cast<WCHAR>(id[i]);
            std::u16string reading;
            for (int i = 0; i < 12; ++i)
                reading += static_cast<char16_t>(kana(random) + (katakana(random) ? 0x60 : 0));
            SetRecordText(r->title, r->titleLength, title.data(), title.size());
            SetRecordText(r->titleReading, r->titleReadingLength, reading.data(), reading.size());
            SetRecordText(r->author, r->authorLength, author.data(), author.size());
            SetRecordText(r->authorReading, r->authorReadingLength, authorReading.data(), authorReading.size());
            SetRecordPath(*r, (std::string(kMgrDiskBookFolder) + id + ".kvf").c_str());
            r->fileSize = 1000000;
            r->categoryId = static_cast<WORD>(n % 18);
            r->order = static_cast<WORD>(n / 18);
            UpdateRecordLength(*r);
            *tail = r;
            tail = &r->next;
            std::ofstream(books + id + ".kvf") << "book";
        }
        CMgrTblFile((root + "/DATA/BOOKLIST/MgrTbl.dat").c_str()).WriteTblFile(head);
        FreeRecordList(head);
        delete new CBookShelf(new CPCHDDStorage(root.c_str())); // the category file and dictionary list
    }
    ~ShelfFolder() { std::filesystem::remove_all(root); }
    std::string root;
};

void BM_BookShelfLoadAndSortByTitle(benchmark::State& state)
{
    static ShelfFolder folder;
    for (auto _ : state) {
        CBookShelf shelf(new CPCHDDStorage(folder.root.c_str()));
        CBookShelf::RecordList sorted;
        shelf.SortBooks(0, sorted);
        benchmark::DoNotOptimize(sorted.GetCount());
        if (sorted.GetCount() != kBooks)
            state.SkipWithError("books missing from the shelf");
    }
}
BENCHMARK(BM_BookShelfLoadAndSortByTitle)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The parts of the above: the storage's table load (with its missing-file check) and the sort.
void BM_BookShelfTableLoadOnly(benchmark::State& state)
{
    static ShelfFolder folder;
    CPCHDDStorage storage(folder.root.c_str());
    for (auto _ : state)
        FreeRecordList(storage.LoadBookTable());
}
BENCHMARK(BM_BookShelfTableLoadOnly)->Unit(benchmark::kMillisecond);

void BM_BookShelfSortByTitle(benchmark::State& state)
{
    static ShelfFolder folder;
    CBookShelf shelf(new CPCHDDStorage(folder.root.c_str()));
    for (auto _ : state) {
        CBookShelf::RecordList sorted;
        shelf.SortBooks(0, sorted);
        benchmark::DoNotOptimize(sorted.GetCount());
    }
}
BENCHMARK(BM_BookShelfSortByTitle)->Unit(benchmark::kMillisecond);

} // namespace
