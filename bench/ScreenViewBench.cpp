// The view controller on a generated book of vertical pages (ruby, pictures, two-column pages),
// with the real reader, paginator and drawing manager in 1024 x 600 panes: the first pair on
// screen after opening, a page turn (laying out the next pair and drawing it), and drawing the
// pair alone. Books of 50, 400 and 4,000 pages show that a turn does not grow with the book.
#include "bookfile/KVFReader.h"
#include "page/HeadlessView.h"
#include "page/ScreenViewManager.h"
#include "render/KVFBmpMemManager.h"
#include "render/RenderState.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFolder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr SIZE kPane{1024, 600};

struct OpenSample {
    explicit OpenSample(int pages)
    {
        BookBuilder builder;
        WriteSampleBook(builder, pages);
        const std::string path = folder.File("SAMPLE.kvf");
        builder.WriteTo(path);
        reader.Open(path.c_str(), TRUE);
        ResetRenderGlobals();
        manager = std::make_unique<CKVFBmpMemManager>(&view);
    }
    ~OpenSample() { ResetRenderGlobals(); }

    // A controller of the pane pair with the book open at its first page.
    std::unique_ptr<CScreenViewManager> Open(SIZE pane = kPane)
    {
        auto controller = std::make_unique<CScreenViewManager>();
        controller->Initialize(&view, &reader, manager.get(), pane, TRUE, nullptr, nullptr);
        view.m_controller = controller.get();
        controller->OpenBook(nullptr);
        return controller;
    }

    TestFolder folder;
    CKVFReader reader;
    CHeadlessView view;
    std::unique_ptr<CKVFBmpMemManager> manager;
};

void BM_FirstPairAfterOpen(benchmark::State& state)
{
    OpenSample book(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<CScreenViewManager> controller = book.Open();
        benchmark::DoNotOptimize(controller->FirstScreen());
        state.PauseTiming();
        book.view.m_controller = nullptr;
        controller.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPairAfterOpen)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond);

// Arguments: pages, and the pane's width and height (the reader window's 600 x 800 pane at
// 1280 x 1024 besides the 1024 x 600 one).
void BM_PageTurn(benchmark::State& state)
{
    OpenSample book(static_cast<int>(state.range(0)));
    std::unique_ptr<CScreenViewManager> controller =
        book.Open(SIZE{static_cast<LONG>(state.range(1)), static_cast<LONG>(state.range(2))});
    CScreenViewManager& c = *controller;
    int64_t turns = 0;
    for (auto _ : state) {
        if (!c.StepForward(c.m_screens, c.m_current)) {
            state.PauseTiming();
            c.ResetToStart();
            state.ResumeTiming();
            continue;
        }
        ++turns;
    }
    state.counters["turns"] = double(turns);
    state.counters["screens held"] = double(c.m_screens.GetCount());
    book.view.m_controller = nullptr;
}
BENCHMARK(BM_PageTurn)
    ->Args({50, kPane.cx, kPane.cy})
    ->Args({400, kPane.cx, kPane.cy})
    ->Args({400, 600, 800})
    ->Args({4000, 600, 800})
    ->Unit(benchmark::kMillisecond);

// Every pair of the book from its first to its last, as tools/kvfrender turns through it (without
// writing pictures): the whole run against the turns it is made of.
void BM_TurnThroughBook(benchmark::State& state)
{
    OpenSample book(static_cast<int>(state.range(0)));
    int64_t turns = 0;
    for (auto _ : state) {
        std::unique_ptr<CScreenViewManager> controller = book.Open(SIZE{600, 800});
        CScreenViewManager& c = *controller;
        while (c.StepForward(c.m_screens, c.m_current))
            ++turns;
        state.PauseTiming();
        book.view.m_controller = nullptr;
        controller.reset();
        state.ResumeTiming();
    }
    state.counters["turns"] = double(turns);
    state.counters["ms_per_turn"] =
        benchmark::Counter(double(turns), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TurnThroughBook)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DrawPair(benchmark::State& state)
{
    OpenSample book(static_cast<int>(state.range(0)));
    std::unique_ptr<CScreenViewManager> controller = book.Open();
    // A pair in the body of the book, away from the blank screen of the first pair.
    for (int i = 0; i < 6; ++i)
        controller->StepForward(controller->m_screens, controller->m_current);
    for (auto _ : state)
        controller->Redraw();
    book.view.m_controller = nullptr;
}
BENCHMARK(BM_DrawPair)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace
