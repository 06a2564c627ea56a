// A skinned window's repaint on each mouse move: a 1280 x 1024 client drawn into a memory bitmap
// of the client size and copied to the window in one blit. Aim: under 2 ms a repaint.
#include "platform/window/DC.h"
#include "platform/window/Gdi.h"
#include "platform/window/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

HWND BenchWindow()
{
    static HWND hwnd = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        WNDCLASSW wc;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = u"MemoryDCBench";
        RegisterClass(&wc);
        HWND made = CreateWindowEx(0, u"MemoryDCBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                   nullptr, nullptr, nullptr);
        PumpWindowEvents();
        return made;
    }();
    return hwnd;
}

// The panel's picture: background, a band of rows, a frame.
void DrawPanel(HDC dc)
{
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH background = CreateSolidBrush(RGB(245, 245, 240));
    FillRect(dc, &all, background);
    DeleteObject(background);
    HBRUSH row = CreateSolidBrush(RGB(230, 236, 248));
    for (int y = 60; y + 22 < kHeight; y += 56) {
        RECT r{12, y, kWidth - 12, y + 22};
        FillRect(dc, &r, row);
    }
    DeleteObject(row);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, kWidth, kHeight);
    SelectObject(dc, oldBrush);
}

void BM_SkinnedRepaintThroughMemoryDC(benchmark::State& state)
{
    HWND hwnd = BenchWindow();
    for (auto _ : state) {
        HDC window = GetDC(hwnd);
        HDC memory = CreateCompatibleDC(window);
        HBITMAP bitmap = CreateCompatibleBitmap(window, kWidth, kHeight);
        HGDIOBJ old = SelectObject(memory, bitmap);
        DrawPanel(memory);
        BitBlt(window, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(hwnd, window);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkinnedRepaintThroughMemoryDC)->Unit(benchmark::kMillisecond);

// The blit alone, for reading the figure above against.
void BM_BlitOfAClient(benchmark::State& state)
{
    HWND hwnd = BenchWindow();
    HDC window = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateCompatibleBitmap(window, kWidth, kHeight);
    HGDIOBJ old = SelectObject(memory, bitmap);
    for (auto _ : state)
        BitBlt(window, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, window);
}
BENCHMARK(BM_BlitOfAClient)->Unit(benchmark::kMillisecond);

} // namespace
