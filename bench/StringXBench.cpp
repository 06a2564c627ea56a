// Costs of the wide string: a copy is one atomic increment, the empty string allocates nothing,
// and appending short texts reallocates only when a 64-byte step is used up.
#include "bookfile/StringX.h"

#include <benchmark/benchmark.h>

typedef CStringX<CStringXTraitsW> String;

static void BM_StringXCopyShared(benchmark::State& state)
{
    String source(u"a book title of some length");
    for (auto _ : state) {
        String copy(source);
        benchmark::DoNotOptimize(copy.GetString());
    }
}
BENCHMARK(BM_StringXCopyShared);

static void BM_StringXEmpty(benchmark::State& state)
{
    for (auto _ : state) {
        String empty;
        String copy(empty);
        benchmark::DoNotOptimize(copy.GetString());
    }
}
BENCHMARK(BM_StringXEmpty);

static void BM_StringXAppendShortTexts(benchmark::State& state)
{
    for (auto _ : state) {
        String s;
        for (int i = 0; i < state.range(0); ++i)
            s += u"abc";
        benchmark::DoNotOptimize(s.GetString());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringXAppendShortTexts)->Arg(10)->Arg(1000);

static void BM_StringXFormat(benchmark::State& state)
{
    String s;
    for (auto _ : state) {
        s.Format(u"%s %d/%d", u"page", 12, 340);
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(BM_StringXFormat);
