// Reading a long page into its element list: a page of 20 blocks of about 3000 characters each,
// Japanese text with Latin words and paragraph ends, from the reader's cache; and freeing it.
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "page/RenderPaginator.h"
#include "render/RenderElement.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/PagedBookWriter.h"
#include "tests/support/TestFolder.h"

#include <benchmark/benchmark.h>

namespace {

// Times CRenderPaginator::BuildPageElements on a single page and the freeing of its list. LongPage
// writes the book, opens it and sets up the paginator without a drawing manager, as nothing is
// measured or drawn here. The benchmark then builds and frees the same page's list in each round,
// so from the second round on the reader can serve it from its cache.
constexpr int kBlocks = 20;

Bytes BlockText(int seed)
{
    static const char16_t* const pieces[] = {u"吾輩は猫である。", u"名前はまだ無い。", u"Hello world ",
                                             u"どこで生れたかとんと見当がつかぬ。", u"KVF 2026 "};
    TagWriter text;
    for (int i = 0; i < 220; ++i) {
        // The seed shifts the piece a block starts with. The five pieces have 54 characters
        // together and come round 44 times, so each block has 2,376.
        text.Chars(pieces[(i + seed) % 5]);
        if (i % 40 == 39)
            text.Tag(KVF_TAG_PARAGRAPH_END);
    }
    return text.bytes();
}

struct LongPage {
    LongPage()
    {
        BookBuilder builder;
        PagedBookWriter book(builder);
        std::vector<DWORD> blocks;
        for (int i = 0; i < kBlocks; ++i)
            blocks.push_back(book.TextBlock(BlockText(i)));
        pageId = book.Page(blocks);
        book.Finish();
        const std::string path = folder.File("long.kvf");
        builder.WriteTo(path);
        reader.Open(path.c_str(), TRUE);
        paginator.Init(&reader, nullptr);
    }

    // The order matters: members are destroyed from the last up, so the paginator goes before the
    // reader it points to, and the reader before the folder with its open file.
    TestFolder folder;
    CKVFReader reader;
    CRenderPaginator paginator;
    DWORD pageId = 0;
};

void BM_BuildPageElements(benchmark::State& state)
{
    LongPage page;
    size_t elements = 0;
    for (auto _ : state) {
        SRenderElementNode* head = page.paginator.BuildPageElements(page.pageId);
        benchmark::DoNotOptimize(head);
        // Counted in the first round only, to keep the walk over the list out of the later ones.
        if (!elements)
            for (SRenderElementNode* node = head; node; node = node->next)
                ++elements;
        CRenderPaginator::FreeElements(&head);
    }
    state.counters["elements"] = double(elements);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(elements));
}
BENCHMARK(BM_BuildPageElements)->Unit(benchmark::kMillisecond);

} // namespace
