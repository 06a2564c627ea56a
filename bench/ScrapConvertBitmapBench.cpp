// The picture conversion of a page scrap: the reader's 600 x 800 page, one pass.
#include "platform/ByteOrder.h"
#include "scrapbook/ScrapConvertBitmap.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A 32-bit page picture with a grey ramp, so that every level and the error spread take part.
std::vector<BYTE> RampPage()
{
    const DWORD width = 600, height = 800;
    std::vector<BYTE> bmp(54 + width * height * 4, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    StoreLE32(&bmp[10], 54);
    StoreLE32(&bmp[18], width);
    StoreLE32(&bmp[22], height);
    StoreLE16(&bmp[28], 32);
    for (DWORD i = 0; i < width * height; ++i) {
        const BYTE grey = BYTE((i % width) * 255 / (width - 1));
        bmp[54 + 4 * i] = bmp[55 + 4 * i] = bmp[56 + 4 * i] = grey;
    }
    return bmp;
}

void BM_ScrapConvertPage(benchmark::State& state)
{
    const std::vector<BYTE> page = RampPage();
    ScrapPicture picture;
    picture.bytes = page.data();
    picture.length = DWORD(page.size());
    for (auto _ : state) {
        ScrapBitmap bitmap;
        benchmark::DoNotOptimize(ScrapConvertBitmap(picture, &bitmap));
        ScrapFreeBitmap(&bitmap);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_ScrapConvertPage)->Unit(benchmark::kMillisecond);

} // namespace
