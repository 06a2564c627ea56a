// Paginating a long page into screens: a chapter of 10 blocks of about 2000 characters each, with
// rubies, emphasis and paragraph ends, measured and laid out with the real drawing manager on the
// book's 600 x 800 screen. One iteration builds the element list, feeds it to the screens and
// frees both, as the view controller does for every page it shows. The long pages hold one text
// of 1,000 to 500,000 characters: their pagination is read against the building of their element
// list alone, which it should outgrow by a constant, never by the page's length. Opened as the
// view controller opens a page, only the first pair is laid out, and a turn lays out the next one
// wherever it is in the page.
#include "bench/ResidentMemory.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "page/HeadlessView.h"
#include "page/RenderPaginator.h"
#include "page/RenderScreen.h"
#include "page/RenderScreenAttr.h"
#include "page/ScreenViewManager.h"
#include "platform/graphics/Bitmap.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/PagedBookWriter.h"
#include "tests/support/TestFolder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

namespace {

Bytes ChapterBlock(int seed)
{
    TagWriter text;
    for (int i = 0; i < 60; ++i) {
        text.Chars(u"山路を登りながら、こう考えた。");
        if ((i + seed) % 7 == 0)
            text.Tag(KVF_TAG_RUBY_GROUP_BEGIN)
                .Tag(KVF_TAG_RUBY_BEGIN)
                .Chars(u"智")
                .Tag(KVF_TAG_RUBY_BASE)
                .Tag(KVF_TAG_RUBY_TEXT)
                .Chars(u"ち")
                .Tag(KVF_TAG_RUBY_END)
                .Tag(KVF_TAG_RUBY_GROUP_END);
        if ((i + seed) % 11 == 0)
            text.Tag(KVF_TAG_EMP_DOTS_BEGIN).Chars(u"情に棹させば").Tag(KVF_TAG_EMP_DOTS_END);
        if (i % 12 == 11)
            text.Tag(KVF_TAG_PARAGRAPH_END);
    }
    return text.bytes();
}

// One text of the given number of characters, a paragraph end after every 200.
Bytes LongText(int64_t characters)
{
    static const char16_t kSentence[] = u"山路を登りながら、こう考えた。智に働けば角が立つ。情に棹させば流される。";
    constexpr int64_t kSentenceLength = std::size(kSentence) - 1;
    TagWriter text;
    for (int64_t written = 0; written < characters;) {
        const int64_t n = std::min(kSentenceLength, characters - written);
        text.Chars(std::u16string(kSentence, static_cast<size_t>(n)));
        written += n;
        if (written % 200 < n)
            text.Tag(KVF_TAG_PARAGRAPH_END);
    }
    return text.bytes();
}

struct Chapter {
    // The chapter of ten blocks, or one page of one text of that many characters.
    explicit Chapter(int64_t longTextCharacters = 0)
    {
        BookBuilder builder;
        PagedBookWriter book(builder);
        std::vector<DWORD> blocks;
        if (longTextCharacters > 0) {
            blocks.push_back(book.TextBlock(LongText(longTextCharacters)));
        } else {
            for (int i = 0; i < 10; ++i)
                blocks.push_back(book.TextBlock(ChapterBlock(i)));
        }
        pageId = book.Page(blocks);
        book.Finish();
        const std::string path = folder.File("chapter.kvf");
        builder.WriteTo(path);
        reader.Open(path.c_str(), TRUE);
        ResetRenderGlobals();
        SetBookReader(&reader);
        SetDrawContext(&manager);
        SetBaseUnit(720);
        paginator.Init(&reader, &manager);
    }
    ~Chapter() { ResetRenderGlobals(); }

    TestFolder folder;
    CKVFReader reader;
    CKVFBmpMemManager manager{nullptr};
    CRenderPaginator paginator;
    DWORD pageId = 0;
};

void Paginate(benchmark::State& state, Chapter& chapter)
{
    CRenderScreenAttr* attr = chapter.paginator.CreateScreenAttr(chapter.pageId, 1, 100);
    attr->AddRef();
    int64_t screens = 0;
    for (auto _ : state) {
        SRenderElementNode* head = chapter.paginator.BuildPageElements(chapter.pageId);
        CRenderScreenList list;
        SetTextScale(SRatio{1, 1});
        if (!chapter.paginator.PaginatePage(list, nullptr, chapter.pageId, 0, head, attr, nullptr, true))
            state.SkipWithError("pagination failed");
        screens = list.GetCount();
        CRenderPaginator::DeleteScreens(list);
        CRenderPaginator::FreeElements(&head);
    }
    attr->Release();
    state.counters["screens"] = static_cast<double>(screens);
    state.SetItemsProcessed(state.iterations() * screens);
}

void BM_PaginateChapter(benchmark::State& state)
{
    Chapter chapter;
    Paginate(state, chapter);
}
BENCHMARK(BM_PaginateChapter)->Unit(benchmark::kMillisecond);

void BM_PaginateLongPage(benchmark::State& state)
{
    Chapter page(state.range(0));
    Paginate(state, page);
}
BENCHMARK(BM_PaginateLongPage)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

// Opening the long page: its element list and its first pair of screens, given back after.
// The counter gives the process's resident set with the page open (run it alone to read it),
// read once more after the timed openings.
void BM_LongPageFirstPair(benchmark::State& state)
{
    Chapter page(state.range(0));
    CRenderScreenAttr* attr = page.paginator.CreateScreenAttr(page.pageId, 1, 100);
    attr->AddRef();
    auto open = [&](CRenderScreenList& list) {
        SetTextScale(SRatio{1, 1});
        if (!page.paginator.StartPagination(list, nullptr, page.pageId, 0,
                                            page.paginator.BuildPageElements(page.pageId), attr, nullptr, true, 2))
            state.SkipWithError("pagination failed");
    };
    auto close = [&](CRenderScreenList& list) {
        page.paginator.EndPagination();
        CRenderPaginator::DeleteScreens(list);
    };
    for (auto _ : state) {
        CRenderScreenList list;
        open(list);
        close(list);
    }
    CRenderScreenList list;
    open(list);
    state.counters["open_rss_mb"] = ResidentMegabytes();
    close(list);
    attr->Release();
}
BENCHMARK(BM_LongPageFirstPair)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

// A turn deep inside the long page: the next pair laid out from where the run paused, half way
// through the page and on.
void BM_LongPageDeepTurn(benchmark::State& state)
{
    Chapter page(state.range(0));
    CRenderScreenAttr* attr = page.paginator.CreateScreenAttr(page.pageId, 1, 100);
    attr->AddRef();
    SetTextScale(SRatio{1, 1});
    // The screens of the whole page, laid out at once.
    INT_PTR total = 0;
    {
        SRenderElementNode* head = page.paginator.BuildPageElements(page.pageId);
        CRenderScreenList whole;
        page.paginator.PaginatePage(whole, nullptr, page.pageId, 0, head, attr, nullptr, true);
        total = whole.GetCount();
        CRenderPaginator::DeleteScreens(whole);
        CRenderPaginator::FreeElements(&head);
    }
    CRenderScreenList list;
    // Half the page laid out, the run paused there.
    auto toMiddle = [&] {
        page.paginator.EndPagination();
        CRenderPaginator::DeleteScreens(list);
        int result =
            page.paginator.StartPagination(list, nullptr, page.pageId, 0, page.paginator.BuildPageElements(page.pageId),
                                           attr, nullptr, true, static_cast<int>(total / 2));
        return result == CRenderPaginator::kPaginationPaused;
    };
    if (!toMiddle())
        state.SkipWithError("the page is too short");
    for (auto _ : state) {
        if (page.paginator.ResumePagination(2) != CRenderPaginator::kPaginationPaused) {
            state.PauseTiming();
            toMiddle();
            state.ResumeTiming();
        }
    }
    state.counters["screens"] = static_cast<double>(list.GetCount());
    page.paginator.EndPagination();
    CRenderPaginator::DeleteScreens(list);
    attr->Release();
}
BENCHMARK(BM_LongPageDeepTurn)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

// The same turn through the view controller, drawing included (everything drawn in the pixels),
// in the 600 x 800 panes of the reader window, from a quarter of the page on; the counter gives
// the resident set there, with the screens turned past given back.
void BM_LongPageControllerTurn(benchmark::State& state)
{
    Chapter page(state.range(0));
    CHeadlessView view;
    CKVFBmpMemManager manager(&view);
    auto controller = std::make_unique<CScreenViewManager>();
    CScreenViewManager& c = *controller;
    c.Initialize(&view, &page.reader, &manager, SIZE{600, 800}, TRUE, nullptr, nullptr);
    view.m_controller = &c;
    const int deep = static_cast<int>(state.range(0) / 2000);
    auto goDeep = [&] {
        c.OpenBook(nullptr);
        for (int i = 0; i < deep; ++i)
            c.StepForward(c.m_screens, c.m_current);
    };
    goDeep();
    for (auto _ : state) {
        if (!c.StepForward(c.m_screens, c.m_current)) {
            state.PauseTiming();
            goDeep();
            state.ResumeTiming();
        }
        // The pair in the panes' pixels, as the window reads them to paint: the glyphs the drawing
        // gathers and the white the panes' clear put off are in them by then.
        for (const auto& pane : {c.m_firstBitmap, c.m_secondBitmap})
            if (pane)
                pane->Flush();
    }
    state.counters["rss_mb"] = ResidentMegabytes();
    state.counters["screens_held"] = static_cast<double>(c.m_screens.GetCount());
    view.m_controller = nullptr;
    controller.reset();
}
BENCHMARK(BM_LongPageControllerTurn)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

// The baseline of the long pages: building their element list and freeing it.
void BM_LongPageElements(benchmark::State& state)
{
    Chapter page(state.range(0));
    for (auto _ : state) {
        SRenderElementNode* head = page.paginator.BuildPageElements(page.pageId);
        CRenderPaginator::FreeElements(&head);
    }
}
BENCHMARK(BM_LongPageElements)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

} // namespace
