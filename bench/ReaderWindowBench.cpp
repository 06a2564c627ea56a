// The reader window, offscreen at 1280 x 1024, on a generated book of 400 vertical pages: the
// window opens on the book and turns through it to the end, spread by spread, then closes. The
// counters give the process's resident set size at the last page and its peak. Aim: below 150 MB.
#include "bench/ResidentMemory.h"
#include "page/ScreenViewManager.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "platform/window/Desktop.h"
#include "platform/window/DocView.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "reader/EBookDoc.h"
#include "reader/EBookFrame.h"
#include "reader/EBookView.h"
#include "render/RenderState.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/SampleBookWriter.h"
#include "tests/support/TestFolder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class OkToEveryBox : public CMessageBoxObserver {
public:
    void OnMessageBoxOpened(const MessageBoxInfo&) override { EndMessageBox(IDOK); }
};

// The current screen's start, to tell when a turn no longer moves.
bool SameStart(const SRenderLocation& a, const SRenderLocation& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void BM_ReaderWindowTurnsThrough400Pages(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TestFolder folder;
    ::mkdir(folder.File("machine").c_str(), 0755);
    SetRegistryFolders(folder.File("machine").c_str(), folder.File("user").c_str());
    SetReportedDisplaySize(1280, 1024);
    OkToEveryBox boxes;
    SetMessageBoxObserver(&boxes);
    BookBuilder builder;
    WriteSampleBook(builder, 400);
    const std::string path = folder.File("SAMPLE.kvf");
    builder.WriteTo(path);
    const std::u16string widePath = Utf8ToUtf16(path);

    CSingleDocTemplate reader(132, RUNTIME_CLASS(CEBookDoc), RUNTIME_CLASS(CEBookFrame), RUNTIME_CLASS(CEBookView));
    double resident = 0;
    int64_t turns = 0;
    for (auto _ : state) {
        CDocument* doc = reader.OpenDocumentFile(widePath.c_str(), TRUE);
        if (doc == nullptr) {
            state.SkipWithError("the reader did not open the book");
            break;
        }
        POSITION pos = doc->GetFirstViewPosition();
        auto* view = dynamic_cast<CEBookView*>(doc->GetNextView(pos));
        // The book opens on its cover; read from the beginning as its button does.
        view->GoToPosition(0, 100, FALSE);
        view->ShowPages();
        CScreenViewManager* controller = view->GetMainController();
        SRenderLocation before{}, after{};
        controller->GetCurrentScreenLocation(&before);
        for (;;) {
            controller->NextPage(FALSE);
            PumpWindowEvents();
            ++turns;
            controller->GetCurrentScreenLocation(&after);
            if (SameStart(before, after))
                break;
            before = after;
        }
        resident = ResidentMegabytes();
        doc->OnCloseDocument();
        PumpWindowEvents();
    }
    state.counters["resident_MB"] = resident;
    state.counters["peak_resident_MB"] = PeakResidentMegabytes();
    state.counters["turns"] = static_cast<double>(turns);
    SetMessageBoxObserver(nullptr);
    SetReportedDisplaySize(0, 0);
    SetRegistryFolders(nullptr, nullptr);
    ResetRenderGlobals();
}
BENCHMARK(BM_ReaderWindowTurnsThrough400Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

// A page turn through the reader view on the same book: a fresh Left key-down posted to the view
// (the next spread of a vertical book), served until the pane's window has painted the new pair,
// then the frame's idle step. Compare with BM_PageTurn of the controller alone at the pane size
// given in the counters.
void BM_ReaderViewKeyPageTurn(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TestFolder folder;
    ::mkdir(folder.File("machine").c_str(), 0755);
    SetRegistryFolders(folder.File("machine").c_str(), folder.File("user").c_str());
    SetReportedDisplaySize(1280, 1024);
    OkToEveryBox boxes;
    SetMessageBoxObserver(&boxes);
    BookBuilder builder;
    WriteSampleBook(builder, 400);
    const std::string path = folder.File("SAMPLE.kvf");
    builder.WriteTo(path);
    const std::u16string widePath = Utf8ToUtf16(path);

    CSingleDocTemplate reader(132, RUNTIME_CLASS(CEBookDoc), RUNTIME_CLASS(CEBookFrame), RUNTIME_CLASS(CEBookView));
    CDocument* doc = reader.OpenDocumentFile(widePath.c_str(), TRUE);
    if (doc == nullptr) {
        state.SkipWithError("the reader did not open the book");
        return;
    }
    POSITION pos = doc->GetFirstViewPosition();
    auto* view = dynamic_cast<CEBookView*>(doc->GetNextView(pos));
    auto* frame = dynamic_cast<CEBookFrame*>(view->GetParentFrame());
    view->GoToPosition(0, 100, FALSE);
    view->ShowPages();
    PumpWindowEvents();
    CScreenViewManager* controller = view->GetMainController();
    int64_t turns = 0;
    for (auto _ : state) {
        SRenderLocation before{}, after{};
        controller->GetCurrentScreenLocation(&before);
        view->PostMessage(WM_KEYDOWN, VK_LEFT, 1);
        // The key-down posts the page command to the panel, the panel dispatches it, the pane
        // paints: a few rounds of the queue.
        for (int round = 0; round < 50; ++round) {
            PumpWindowEvents();
            controller->GetCurrentScreenLocation(&after);
            if (!SameStart(before, after))
                break;
        }
        PumpWindowEvents();
        frame->OnIdle(0);
        if (SameStart(before, after)) {
            state.PauseTiming();
            controller->ResetToStart();
            PumpWindowEvents();
            state.ResumeTiming();
            continue;
        }
        ++turns;
    }
    const RECT pane = view->GetRightPageRect();
    state.counters["turns"] = static_cast<double>(turns);
    state.counters["pane_width"] = pane.right - pane.left;
    state.counters["pane_height"] = pane.bottom - pane.top;
    doc->OnCloseDocument();
    PumpWindowEvents();
    SetMessageBoxObserver(nullptr);
    SetReportedDisplaySize(0, 0);
    SetRegistryFolders(nullptr, nullptr);
    ResetRenderGlobals();
}
BENCHMARK(BM_ReaderViewKeyPageTurn)->Unit(benchmark::kMillisecond);

} // namespace
