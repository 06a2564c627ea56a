// The in-book search on a generated book of three million characters (pages of kana with font
// tags and rubies): the whole walk of find next for a pattern that never occurs, the matcher over
// every text for that pattern and for one that occurs often, and, over the same UTF-16 texts,
// std::search and memmem as the plain memory search to compare with.
#include "bookfile/KVFPatternMatcher.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/KVFText.h"
#include "bookfile/KVFTextFinder.h"
#include "platform/Message.h"
#include "platform/Thread.h"
#include "tests/support/BookBuilder.h"
#include "tests/support/PagedBookWriter.h"
#include "tests/support/TestFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Measures the search at three depths over one shared book: the finder with its window and
// messages, the matcher alone, and plain memory searches. Book() writes the file once; Open()
// opens it once and collects the decoded text streams that the matcher and the memory searches
// walk. The finder reports by message, so its walk starts a search, pumps ResultWindow until the
// result comes, and waits for the finder before starting again. Rates() credits each walk with the
// same characters and bytes, which makes the figures comparable.
constexpr DWORD kPages = 300;
constexpr size_t kPageChars = 10000;

// 漢字 stands every 100 characters, always followed by kana: 字漢 never occurs, although each of
// its characters does in every text.
const std::u16string kFrequent = u"\u6F22\u5B57";
const std::u16string kAbsent = u"\u5B57\u6F22";
// Begins with the pair that never occurs, so it cannot occur either; it has 8 characters where the
// short one has 2.
const std::u16string kAbsentLong = u"\u5B57\u6F22\u3042\u3044\u3046\u3048\u304A\u304B";

Bytes PageText(DWORD seed)
{
    static const char16_t kana[] = u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f\u3051\u3053\u3055\u3057"
                                   u"\u3059\u305b\u305d\u305f\u3061\u3064\u3066\u3068\u306a\u306b\u306c\u306d"
                                   u"\u306e\u306f\u3072\u3075\u3078\u307b\u307e\u307f\u3080\u3081\u3082\u3002";
    DWORD x = seed * 2654435761u + 1;
    TagWriter text;
    std::u16string run;
    for (size_t i = 0; i < kPageChars; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The pair counts as two characters, hence the extra step of i: it takes 50 and 51, then
        // 150 and 151. A page so keeps exactly 10,000 characters and holds 100 pairs, which makes
        // 30,000 in the book.
        if (i % 100 == 50) {
            run += kFrequent;
            ++i;
        } else {
            run.push_back(kana[x % 36]);
        }
        // This test and the next can only hold where i % 100 is 99, never right after a pair at
        // 51, so no tag comes between the pair and the kana after it.
        if (i % 300 == 299) {
            text.Chars(run).Tag(KVF_TAG_FONT_SIZE, 200 + x % 100);
            run.clear();
        }
        // At 1499 both tests hold: the run has just been written and cleared, and an empty one is
        // written here. The two ruby characters are extra and not counted in kPageChars.
        if (i % 500 == 499) {
            text.Chars(run).Tag(KVF_TAG_RUBY_TEXT).Chars(u"\u304B\u3093").Tag(KVF_TAG_RUBY_END);
            run.clear();
        }
    }
    text.Chars(run);
    return text.bytes();
}

// The window a search reports to: it keeps the kind and record of the latest result, and Await
// hands control back once one has come.
class ResultWindow : public CMessageWindow {
public:
    ResultWindow() { CreateMessageWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_SEARCH_RESULT) {
            kind = wParam;
            record = reinterpret_cast<tagKVFFindPos*>(lParam);
            arrived = true;
        }
        return 0;
    }
    // Pumps the queue until the next result.
    void Await()
    {
        // Cleared after the search has been started, which relies on the result waiting in the
        // queue until it is dispatched below. A result delivered before this line would be
        // forgotten and the wait would not end.
        arrived = false;
        while (!arrived) {
            // With no handles given, this sleeps until a message comes. It may be one of another
            // kind, hence the outer loop.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
            MSG msg;
            // Empties the queue before sleeping again, since on Windows the wait wakes for new
            // input and not for messages already seen and left there.
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
        }
    }

    WPARAM kind = 0;
    tagKVFFindPos* record = nullptr;
    bool arrived = false;
};

struct GeneratedBook {
    TestFolder folder;
    std::string path;
    DWORD firstPage = 0;
    // Body characters only; the rubies and tags show in textBytes alone.
    size_t characters = 0;
    size_t textBytes = 0;

    GeneratedBook()
    {
        BookBuilder builder;
        PagedBookWriter pages(builder);
        for (DWORD i = 0; i < kPages; ++i) {
            Bytes text = PageText(i + 1);
            textBytes += text.size();
            const DWORD page = pages.Page({pages.TextBlock(text)});
            // An id of 0 means not set yet, so the first page's id is taken and the later ones are
            // passed over.
            if (!firstPage)
                firstPage = page;
        }
        pages.Finish();
        characters = kPages * kPageChars;
        path = folder.File("search.kvf");
        builder.WriteTo(path);
    }
};

GeneratedBook& Book()
{
    static GeneratedBook book;
    return book;
}

// The open book with the decoded stream of every text.
struct OpenBook {
    CKVFReader reader;
    std::vector<const CKVFText*> texts;

    OpenBook()
    {
        reader.Open(Book().path.c_str(), TRUE);
        for (DWORD i = 0; i < reader.m_pObjectTable->count; ++i) {
            CKVFObject* object = reader.GetObject(reader.m_pObjectTable->entries[i].id, KVF_LOAD_NORMAL);
            // The cast gives null for objects of other types and for one that did not load, and
            // both are left out. The texts are not released, as the benchmarks go on using the
            // pointers.
            if (auto* text = dynamic_cast<const CKVFText*>(object))
                texts.push_back(text);
        }
    }
};

OpenBook& Open()
{
    // The constructor calls Book(), so the book is complete first and, at exit, destroyed after
    // the reader that has its file open.
    static OpenBook open;
    return open;
}

void Rates(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Book().characters));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Book().textBytes));
}

// The matcher's callback: count is the size_t that BM_Matcher passes as the last argument. It
// returns TRUE on each hit so that all of them are counted.
BOOL CountHit(DWORD, DWORD, void* count)
{
    ++*static_cast<size_t*>(count);
    return TRUE;
}

void BM_FinderWalkAbsent(benchmark::State& state, const std::u16string& pattern)
{
    OpenBook& open = Open();
    ResultWindow window;
    // Declared after the window and so destroyed before it: the finder must not outlive the window
    // it reports to.
    CKVFTextFinder finder;
    SRenderLocation start{};
    start.pageId = Book().firstPage;
    // The pattern's length is given in bytes: 4 for the short one, 16 for the long.
    tagKVFFindPos* record =
        finder.Start(&open.reader, pattern.c_str(), static_cast<WORD>(pattern.size() * 2), &start, window.m_hWnd);
    if (!record) {
        state.SkipWithError("Start failed");
        return;
    }
    for (auto _ : state) {
        record = finder.RestartFromFirst();
        finder.FindAsync(TRUE, record);
        window.Await();
        // The message can arrive before the search has fully ended, so the finder is waited for
        // before the next round restarts it.
        finder.Wait(INFINITE);
        if (window.kind != KVF_FIND_PASSED_LAST)
            state.SkipWithError("the walk did not pass the end");
    }
    Rates(state);
}

void BM_FinderStart(benchmark::State& state)
{
    OpenBook& open = Open();
    ResultWindow window;
    SRenderLocation start{};
    start.pageId = Book().firstPage;
    for (auto _ : state) {
        // A new finder in each round, so its construction and destruction are timed along with
        // Start. The 4 is the byte length of kAbsent.
        CKVFTextFinder finder;
        benchmark::DoNotOptimize(finder.Start(&open.reader, kAbsent.c_str(), 4, &start, window.m_hWnd));
    }
}

void BM_Matcher(benchmark::State& state, const std::u16string& pattern)
{
    OpenBook& open = Open();
    CKVFPatternMatcher matcher;
    size_t hits = 0;
    for (auto _ : state) {
        // Reset in each round, so the counter shows the hits of one pass whatever the number of
        // iterations.
        hits = 0;
        for (const CKVFText* text : open.texts)
            FindPatternInStream(&matcher, nullptr, text, pattern.c_str(), static_cast<DWORD>(pattern.size() * 2),
                                CountHit, &hits);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    Rates(state);
}

void BM_StdSearch(benchmark::State& state, const std::u16string& pattern)
{
    OpenBook& open = Open();
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const CKVFText* text : open.texts) {
            const auto* begin = reinterpret_cast<const char16_t*>(text->m_pData);
            // The length is in bytes, hence the halving. The tags are searched as if they were
            // text, and going on from at + 1 would count overlapping hits too.
            const auto* end = begin + text->m_decodedLength / 2;
            for (auto at = std::search(begin, end, pattern.begin(), pattern.end()); at != end;
                 at = std::search(at + 1, end, pattern.begin(), pattern.end()))
                ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    Rates(state);
}

void BM_Memmem(benchmark::State& state, const std::u16string& pattern)
{
    OpenBook& open = Open();
    const size_t patternBytes = pattern.size() * 2;
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const CKVFText* text : open.texts) {
            const BYTE* at = text->m_pData;
            const BYTE* end = at + text->m_decodedLength;
            // Compares bytes and goes on one byte after a hit, so unlike std::search it also tries
            // odd offsets, where no character starts.
            while (const void* hit = memmem(at, static_cast<size_t>(end - at), pattern.data(), patternBytes)) {
                ++hits;
                at = static_cast<const BYTE*>(hit) + 1;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    Rates(state);
}

} // namespace

BENCHMARK(BM_FinderStart)->Unit(benchmark::kMillisecond);
// Wall time, because this thread sleeps while it waits for the result and its own CPU time would
// leave the search out.
BENCHMARK_CAPTURE(BM_FinderWalkAbsent, short, kAbsent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FinderWalkAbsent, long, kAbsentLong)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same three patterns go to the matcher, std::search and memmem, to be compared row by row.
BENCHMARK_CAPTURE(BM_Matcher, absent, kAbsent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Matcher, absent_long, kAbsentLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Matcher, frequent, kFrequent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StdSearch, absent, kAbsent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StdSearch, absent_long, kAbsentLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StdSearch, frequent, kFrequent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memmem, absent, kAbsent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memmem, absent_long, kAbsentLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memmem, frequent, kFrequent)->Unit(benchmark::kMillisecond);
