// The book list controller over 10,000 fake records with realistic readings, categories and
// dates, on the headless list: each view kind's fill (the shelf's sort included), expanding a
// category of 3,000 books, and removing the rows of 1,000 deleted books from 10,000 rows. Each
// should stay under 50 ms.
#include "shelfui/BookManagementController.h"
#include "shelfui/HeadlessListControl.h"
#include "shelfui/ListItem.h"

#include "tests/support/shelf/FakeShelf.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kBooks = 10000;
constexpr int kLargeCategoryBooks = 3000;

struct BookList {
    BookList()
    {
        CFakeShelf fake;
        AddRealisticBooks(fake, kBooks, 17, 11);
        const WORD large = fake.AddCategory(u"全集");
        fake.SetCategoryOfBooks(0, kLargeCategoryBooks, large);
        shelf = fake.MakeShelf();
        auto control = std::make_unique<CHeadlessListControl>(24 * kBookRowHeight);
        list.AttachControl(std::move(control), kBookRowHeight);
        controller = std::make_unique<CBookManagementController>(nullptr, &list, shelf.get());
    }
    std::unique_ptr<CBookShelf> shelf;
    CListBoxEx list;
    std::unique_ptr<CBookManagementController> controller;
};

BookList& SharedList()
{
    static BookList bookList;
    return bookList;
}

void BM_BookListViewKind(benchmark::State& state)
{
    BookList& bookList = SharedList();
    for (auto _ : state)
        bookList.controller->SetViewKind(static_cast<int>(state.range(0)));
    state.counters["rows"] = bookList.list.GetCount();
}
BENCHMARK(BM_BookListViewKind)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_BookListExpandCategoryOf3000(benchmark::State& state)
{
    BookList& bookList = SharedList();
    bookList.controller->SetViewKind(VIEW_KIND_CATEGORY);
    // New, Recently Read, the 17 categories, then the large one.
    const int row = 2 + 17;
    for (auto _ : state) {
        bookList.controller->ExpandCategoryRow(row);
        state.PauseTiming();
        bookList.controller->CollapseCategoryRow(row);
        state.ResumeTiming();
    }
    bookList.controller->ExpandCategoryRow(row);
    state.counters["rows"] = bookList.list.GetCount();
}
BENCHMARK(BM_BookListExpandCategoryOf3000)->Unit(benchmark::kMillisecond);

void BM_BookListRemoveDeletedRows1000(benchmark::State& state)
{
    BookList& bookList = SharedList();
    DeletedRecordList deleted;
    int n = 0;
    for (tag_MgrContentsTbl* r = bookList.shelf->GetRecords(); r; r = r->next)
        if (n++ % 10 == 3)
            deleted.AddTail(r);
    for (auto _ : state) {
        state.PauseTiming();
        bookList.controller->SetViewKind(VIEW_KIND_SIZE);
        state.ResumeTiming();
        bookList.controller->RemoveDeletedRows(deleted);
    }
    state.counters["rows"] = bookList.list.GetCount();
}
BENCHMARK(BM_BookListRemoveDeletedRows1000)->Unit(benchmark::kMillisecond);

} // namespace
