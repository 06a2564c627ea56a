// The book list through its real window on the offscreen platform: a page of 24 book rows painted
// after PageDown, each row drawn off-screen and copied into the window's backing store (aim: under
// 8 ms), and the size view's fill of 10,000 rows with redrawing off (aim: within 50 ms).
#include "shelfui/BookManagementController.h"
#include "shelfui/ListBoxEx.h"
#include "shelfui/ListItem.h"

#include "platform/window/Controls.h"
#include "platform/window/Window.h"
#include "platform/window/Wnd.h"

#include "tests/support/shelf/FakeShelf.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kPageRows = 24;

struct WindowList {
    WindowList()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        RegisterStandardControls();
        host.CreateEx(0, WC_STATIC, u"", WS_POPUP | WS_VISIBLE, 0, 0, 440, kPageRows * kBookRowHeight, nullptr,
                      nullptr);
        list.Create(WS_VISIBLE, CRect(0, 0, 440, kPageRows * kBookRowHeight), &host, 117, kBookRowHeight, 0xFFFFFF);
        CBookItem::LoadBookRowBitmaps();
        CFakeShelf fake;
        AddRealisticBooks(fake, 10000, 17, 5);
        shelf = fake.MakeShelf();
        controller = std::make_unique<CBookManagementController>(nullptr, &list, shelf.get());
        controller->SetViewKind(VIEW_KIND_SIZE);
        PumpWindowEvents();
    }
    CWnd host;
    CListBoxEx list;
    std::unique_ptr<CBookShelf> shelf;
    std::unique_ptr<CBookManagementController> controller;
};

WindowList& SharedWindowList()
{
    static auto* list = new WindowList;
    return *list;
}

void BM_BookListPagePaintAfterPageDown(benchmark::State& state)
{
    WindowList& window = SharedWindowList();
    HWND hwnd = window.list.GetWindow()->m_hWnd;
    for (auto _ : state) {
        if (window.list.GetTopIndex() + 2 * kPageRows > window.list.GetCount()) {
            state.PauseTiming();
            window.list.ScrollTo(0);
            UpdateWindow(hwnd);
            state.ResumeTiming();
        }
        window.list.PageDown();
        UpdateWindow(hwnd);
    }
    state.counters["rows"] = kPageRows;
}
BENCHMARK(BM_BookListPagePaintAfterPageDown)->Unit(benchmark::kMillisecond);

void BM_BookListSizeFillThroughWindow(benchmark::State& state)
{
    WindowList& window = SharedWindowList();
    for (auto _ : state)
        window.controller->SetViewKind(VIEW_KIND_SIZE);
    state.counters["rows"] = window.list.GetCount();
}
BENCHMARK(BM_BookListSizeFillThroughWindow)->Unit(benchmark::kMillisecond);

} // namespace
