// The in-book text search: the block list in reading order, the start block, the workers of find
// next and find previous with their messages, cancel, and the failures that reach the window.
#include "bookfile/KVFTextFinder.h"

#include "bookfile/KVFBlock.h"
#include "bookfile/KVFObject.h"
#include "bookfile/KVFReader.h"
#include "bookfile/KVFTagCodes.h"
#include "bookfile/tests/ReaderTestBook.h"
#include "platform/Exception.h"
#include "platform/Thread.h"
#include "tests/support/PagedBookWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds small paged books, searches them with a finder and checks the results it posts to a
// window. Start takes the pattern and a location and returns a record, FindAsync starts a worker
// from that record, and the worker answers with one UM_SEARCH_RESULT message. Find runs a request
// to its end, and the record of a hit is passed on to the next request. Results are copied as they
// arrive because the finder changes its records with later hits. Later tests hold the reader's
// lock or hook RecordMatch to stop a worker at a known point.
constexpr WORD kTypeBlockList = 9;

// What a posted result said when it arrived: the record's fields change with later hits.
struct Result {
    // A result that no message filled keeps this value.
    WPARAM kind = 99;
    tagKVFFindPos* record = nullptr;
    DWORD pageId = 0;
    std::array<DWORD, 3> ids{};
    DWORD offset = 0;
    DWORD distance = 0;
};

// Results are stored as their messages are dispatched, and Next hands them out in order of
// arrival. Windows calls WindowProc on the thread that created the window, which is the test's own
// thread, so the list needs no lock.
class ResultWindow : public CMessageWindow {
public:
    ResultWindow() { CreateMessageWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != UM_SEARCH_RESULT)
            return 0;
        Result result;
        result.kind = wParam;
        result.record = reinterpret_cast<tagKVFFindPos*>(lParam);
        // Some failures arrive without a record, and the copied fields then stay zero.
        if (result.record) {
            const SRenderLocation& at = result.record->location;
            result.pageId = at.pageId;
            result.ids = {at.objectIds[0], at.objectIds[1], at.objectIds[2]};
            result.offset = at.charOffset;
            result.distance = result.record->distance;
        }
        m_results.push_back(result);
        return 0;
    }

    // The next result, pumping this thread's queue for it.
    Result Next()
    {
        // Counts the results already taken, so one that an earlier call dispatched but did not
        // return is used at once.
        const size_t wanted = m_taken + 1;
        const DWORD deadline = GetTickCount() + 10000;
        while (m_results.size() < wanted && GetTickCount() < deadline) {
            MSG msg;
            // Empties the whole queue before looking again. Further results dispatched here wait
            // in the list for later calls.
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            // Sleeps until a message comes, but at most 50 ms, so that the ten-second deadline is
            // tested again.
            if (m_results.size() < wanted)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        if (m_results.size() < wanted) {
            ADD_FAILURE() << "no search result arrived";
            // The empty result makes the caller's comparisons fail, so a lost message does not
            // hang the test.
            return {};
        }
        return m_results[m_taken++];
    }

private:
    std::vector<Result> m_results;
    size_t m_taken = 0;
};

// One request, answered and its worker ended.
Result Find(CKVFTextFinder& finder, ResultWindow& window, BOOL forward, tagKVFFindPos* from)
{
    EXPECT_TRUE(finder.FindAsync(forward, from));
    Result result = window.Next();
    // The message can arrive before the worker has ended, and FindAsync refuses to start while one
    // runs. Waiting here lets callers send the next request directly.
    EXPECT_TRUE(finder.Wait(INFINITE));
    return result;
}

SRenderLocation At(DWORD page, DWORD id1 = 0, DWORD id2 = 0, DWORD id3 = 0)
{
    // Clears the whole location first. Ids left at 0 end the path from the page down to a block.
    SRenderLocation location{};
    location.pageId = page;
    location.objectIds[0] = id1;
    location.objectIds[1] = id2;
    location.objectIds[2] = id3;
    return location;
}

// Start takes the pattern length in bytes as a WORD, so the text has to stay below 32768 units.
WORD Bytes16(const std::u16string& text) { return static_cast<WORD>(text.size() * 2); }

Bytes Chars(const std::u16string& text) { return TagWriter().Chars(text).bytes(); }

// Two pages: a block with two hits; then a block without the pattern, a mini page with a block
// and a canvas with a block, one hit each; a third page without text.
struct TwoPageBook {
    // Members are initialised from top to bottom, and the rest depends on it: pages needs the
    // builder of book, and a page or container needs the ids of what it links.
    ReaderTestBook book;
    PagedBookWriter pages{book.builder};
    // The hits are at units 0 and 3. Offsets count bytes, so they are reported as 0 and 6.
    DWORD first = pages.TextBlock(Chars(u"abxab"));
    DWORD without = pages.TextBlock(Chars(u"zzz"));
    // Tags count towards the offset: two bytes for the character and four for the tag with its
    // value put this hit at 6.
    DWORD inMini = pages.TextBlock(TagWriter().Chars(u"q").Tag(KVF_TAG_FONT_SIZE, 240).Chars(u"ab").bytes());
    DWORD inCanvas = pages.TextBlock(Chars(u"ab"));
    DWORD canvas = pages.Canvas({inCanvas});
    // The canvas sits inside the mini page, so its block is reached by a path of three ids below
    // the page.
    DWORD mini = pages.MiniPage({inMini, canvas});
    DWORD page1 = pages.Page({first});
    DWORD page2 = pages.Page({without, mini});
    DWORD page3 = pages.Page({});

    std::unique_ptr<CKVFReader> Open()
    {
        // Tests that add pages of their own do so before this call, which completes the book
        // before it is opened.
        pages.Finish();
        return book.Open();
    }
};

} // namespace

TEST(KVFTextFinder, FindNextWalksTheHitsInReadingOrderAndPassesTheEnd)
{
    TwoPageBook b;
    auto reader = b.Open();
    ResultWindow window;
    CKVFTextFinder finder;
    const SRenderLocation start = At(b.page1);
    // The 4 is the pattern's length in bytes, two characters.
    tagKVFFindPos* record = finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->block->m_id, b.first);

    const struct {
        DWORD page;
        std::array<DWORD, 3> ids;
        DWORD offset;
        // The distance runs from the first unit of the hit to its last one, not past it: two units
        // give 2 bytes.
        DWORD distance;
    } hits[] = {
        {b.page1, {b.first, 0, 0}, 0, 2},
        {b.page1, {b.first, 0, 0}, 6, 2},
        {b.page2, {b.mini, b.inMini, 0}, 6, 2},
        {b.page2, {b.mini, b.canvas, b.inCanvas}, 0, 2},
    };
    for (const auto& hit : hits) {
        Result result = Find(finder, window, TRUE, record);
        // Fatal, because the record of this result starts the next request and can be null after a
        // failure.
        ASSERT_EQ(result.kind, KVF_FIND_FOUND);
        EXPECT_EQ(result.pageId, hit.page);
        EXPECT_EQ(result.ids, hit.ids);
        EXPECT_EQ(result.offset, hit.offset);
        EXPECT_EQ(result.distance, hit.distance);
        record = result.record;
    }
    Result end = Find(finder, window, TRUE, record);
    EXPECT_EQ(end.kind, KVF_FIND_PASSED_LAST);
    // Passing the end leaves the record at the last hit.
    EXPECT_EQ(end.ids[2], b.inCanvas);

    record = finder.RestartFromFirst();
    ASSERT_NE(record, nullptr);
    Result again = Find(finder, window, TRUE, record);
    EXPECT_EQ(again.kind, KVF_FIND_FOUND);
    EXPECT_EQ(again.ids[0], b.first);
    EXPECT_EQ(again.offset, 0u);
}

TEST(KVFTextFinder, FindPreviousWalksBackAndPassesTheStart)
{
    TwoPageBook b;
    auto reader = b.Open();
    ResultWindow window;
    CKVFTextFinder finder;
    // The start block lies before the canvas block, so the walk back finds the hit in the start
    // block itself first and does not meet the later one.
    const SRenderLocation start = At(b.page2, b.mini, b.inMini);
    tagKVFFindPos* record = finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd);
    ASSERT_NE(record, nullptr);

    // Only the first id of the path is compared, so the hit inside the mini page shows up under
    // the id of the mini page.
    const std::pair<DWORD, DWORD> hits[] = {{b.mini, 6}, {b.first, 6}, {b.first, 0}};
    for (const auto& [id, offset] : hits) {
        Result result = Find(finder, window, FALSE, record);
        ASSERT_EQ(result.kind, KVF_FIND_FOUND);
        EXPECT_EQ(result.ids[0], id);
        EXPECT_EQ(result.offset, offset);
        record = result.record;
    }
    Result passed = Find(finder, window, FALSE, record);
    EXPECT_EQ(passed.kind, KVF_FIND_PASSED_FIRST);
    EXPECT_EQ(passed.ids[0], b.first);

    record = finder.RestartFromLast();
    Result last = Find(finder, window, FALSE, record);
    EXPECT_EQ(last.kind, KVF_FIND_FOUND);
    // After the restart the search begins behind the book's last hit, the one in the canvas.
    EXPECT_EQ(last.ids[2], b.inCanvas);

    // Turning round at the book's last hit passes the end.
    Result forward = Find(finder, window, TRUE, last.record);
    EXPECT_EQ(forward.kind, KVF_FIND_PASSED_LAST);
}

TEST(KVFTextFinder, StartTakesTheBlockThatAgreesDeepestWithTheLocation)
{
    TwoPageBook b;
    auto reader = b.Open();
    ResultWindow window;
    // The longest matching part of the path decides. If only the page matches, its first text
    // block is taken, as for the unknown id 999. A page without text falls back to the first block
    // of the book.
    const struct {
        const char* name;
        SRenderLocation location;
        DWORD block;
    } cases[] = {
        {"the page", At(b.page2), b.without},
        {"a block of the page", At(b.page1, b.first), b.first},
        {"the mini page", At(b.page2, b.mini), b.inMini},
        {"the canvas in the mini page", At(b.page2, b.mini, b.canvas), b.inCanvas},
        {"the block in the canvas", At(b.page2, b.mini, b.canvas, b.inCanvas), b.inCanvas},
        {"an object the page does not hold", At(b.page2, 999), b.without},
        {"a page without text blocks", At(b.page3), b.first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new finder for each case, as one that has been started refuses a second start.
        CKVFTextFinder finder;
        tagKVFFindPos* record = finder.Start(reader.get(), u"ab", 4, &c.location, window.m_hWnd);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->block->m_id, c.block);
    }
}

TEST(KVFTextFinder, StartRefusesMissingArgumentsAndBooksItCannotList)
{
    TwoPageBook b;
    const DWORD otherTree = b.pages.Plain(KVF_TYPE_PAGE_TREE);
    // This page links a block with text but hangs under a tree that is not the book's own. Both
    // objects have to be added before the book is opened.
    const DWORD outside = b.pages.Page({b.first}, otherTree);
    auto reader = b.Open();
    ResultWindow window;
    const SRenderLocation page1 = At(b.page1);
    const SRenderLocation outsidePage = At(outside);
    const SRenderLocation missingPage = At(b.pages.Unused());
    // Half the file size plus one unit is always more bytes than the file has: for 1001 bytes it
    // gives 501 units, or 1002 bytes.
    std::u16string tooLong(reader->m_pObjectTable->fileSize / 2 + 1, u'a');
    const struct {
        const char* name;
        CKVFReader* reader;
        const char16_t* pattern;
        WORD bytes;
        const SRenderLocation* start;
        HWND window;
    } cases[] = {
        {"no reader", nullptr, u"ab", 4, &page1, window.m_hWnd},
        {"no pattern", reader.get(), nullptr, 4, &page1, window.m_hWnd},
        {"an empty pattern", reader.get(), u"ab", 0, &page1, window.m_hWnd},
        {"no location", reader.get(), u"ab", 4, nullptr, window.m_hWnd},
        {"no window", reader.get(), u"ab", 4, &page1, nullptr},
        {"a pattern longer than the book file", reader.get(), tooLong.c_str(), Bytes16(tooLong), &page1, window.m_hWnd},
        {"a page outside the book's page tree", reader.get(), u"ab", 4, &outsidePage, window.m_hWnd},
        {"a page that is not in the book", reader.get(), u"ab", 4, &missingPage, window.m_hWnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKVFTextFinder finder;
        EXPECT_EQ(finder.Start(c.reader, c.pattern, c.bytes, c.start, c.window), nullptr);
        // After a refused start there must be nothing to search, so what the restart returns has
        // to be refused as well.
        EXPECT_FALSE(finder.FindAsync(TRUE, finder.RestartFromFirst()));
    }

    CKVFTextFinder finder;
    ASSERT_NE(finder.Start(reader.get(), u"ab", 4, &page1, window.m_hWnd), nullptr);
    EXPECT_EQ(finder.Start(reader.get(), u"xy", 4, &page1, window.m_hWnd), nullptr);
    // A started finder keeps its pattern until it is reset, after which another one can be given.
    finder.Reset();
    EXPECT_NE(finder.Start(reader.get(), u"xy", 4, &page1, window.m_hWnd), nullptr);
}

TEST(KVFTextFinder, StartFailsOnALinkToAMissingObjectAndOnABookWithoutText)
{
    ResultWindow window;
    {
        ReaderTestBook book;
        PagedBookWriter pages(book.builder);
        // The first block has text the search could start from, yet the dead link beside it makes
        // Start fail: the links are followed when the blocks are listed, not when the search
        // reaches them.
        const DWORD page = pages.Page({pages.TextBlock(Chars(u"ab")), pages.Unused()});
        pages.Finish();
        auto reader = book.Open();
        CKVFTextFinder finder;
        const SRenderLocation start = At(page);
        EXPECT_EQ(finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd), nullptr);
    }
    {
        ReaderTestBook book;
        PagedBookWriter pages(book.builder);
        // An empty text and a picture leave no block to search, and Start reports that with null.
        const DWORD page = pages.Page({pages.TextBlock(Bytes{}), pages.Block(pages.Plain(KVF_TYPE_IMAGE))});
        pages.Finish();
        auto reader = book.Open();
        CKVFTextFinder finder;
        const SRenderLocation start = At(page);
        EXPECT_EQ(finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd), nullptr);
    }
}

TEST(KVFTextFinder, BlocksNotYetSummarisedAreSummarisedWhenListed)
{
    TwoPageBook b;
    auto reader = b.Open();
    auto* block = dynamic_cast<CKVFBlock*>(reader->GetObject(b.first, KVF_LOAD_NORMAL));
    ASSERT_NE(block, nullptr);
    // The premise of the test: loading the block this way has not filled its summary yet.
    ASSERT_TRUE(block->m_codeUnits.IsEmpty());
    ResultWindow window;
    CKVFTextFinder finder;
    const SRenderLocation start = At(b.page1);
    tagKVFFindPos* record = finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd);
    ASSERT_NE(record, nullptr);
    // The letter x is in the block but not in the pattern, so the summary covers the block's text
    // and not just what is searched for.
    EXPECT_TRUE(block->m_codeUnits.Contains(u'x'));
    EXPECT_EQ(Find(finder, window, TRUE, record).kind, KVF_FIND_FOUND);
}

TEST(KVFTextFinder, FindsTheSameWhileThePreloadRuns)
{
    TwoPageBook b;
    b.pages.Finish();
    const std::string path = b.book.Write();
    // The preload and the search can interleave differently each time, so the same file is opened
    // anew in every round.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        CKVFReader reader;
        ASSERT_TRUE(reader.Open(path.c_str(), FALSE));
        ResultWindow window;
        CKVFTextFinder finder;
        const SRenderLocation start = At(b.page1);
        tagKVFFindPos* record = finder.Start(&reader, u"ab", 4, &start, window.m_hWnd);
        ASSERT_NE(record, nullptr);
        int hits = 0;
        // The body moves record to the hit before the loop sends the next request. Without that
        // the search would start again from the old place.
        for (Result result = Find(finder, window, TRUE, record); result.kind == KVF_FIND_FOUND;
             result = Find(finder, window, TRUE, record)) {
            record = result.record;
            ++hits;
        }
        // Two hits in the first block and one each in the mini page and the canvas.
        EXPECT_EQ(hits, 4);
    }
}

TEST(KVFTextFinder, BlockListsAreSearchedAndObjectsWithoutPageTextArePassedOver)
{
    ReaderTestBook book;
    PagedBookWriter pages(book.builder);
    // The header and the loose text both contain the pattern, so listing either would add a hit
    // that the expected results do not have.
    const DWORD header = pages.Linking(KVF_TYPE_HEADER, {pages.Text(Chars(u"ab"))});
    const DWORD loose = pages.Text(Chars(u"ab"));
    const DWORD popup = pages.Plain(KVF_TYPE_POPUP_WIN);
    // The character in front puts the hit at byte 2, which tells it from the hit at 0 in the inner
    // list.
    const DWORD chained = pages.Block(pages.Text(Chars(u"xab")), kTypeBlockList);
    const DWORD picture = pages.Block(pages.Plain(KVF_TYPE_IMAGE));
    const DWORD innerList = pages.Block(pages.Text(Chars(u"ab")), kTypeBlockList);
    const DWORD inCanvas = pages.Block(pages.Text(Chars(u"yab")), kTypeBlockList);
    const DWORD mini = pages.MiniPage({loose, innerList, pages.Canvas({pages.Plain(KVF_TYPE_IMAGE), inCanvas})});
    const DWORD page = pages.Page({header, loose, popup, chained, picture, mini});
    pages.Finish();
    auto reader = book.Open();
    ResultWindow window;
    CKVFTextFinder finder;
    const SRenderLocation start = At(page);
    tagKVFFindPos* record = finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd);
    ASSERT_NE(record, nullptr);
    const std::pair<DWORD, DWORD> expected[] = {{chained, 2}, {innerList, 0}, {inCanvas, 2}};
    for (const auto& [id, offset] : expected) {
        Result result = Find(finder, window, TRUE, record);
        ASSERT_EQ(result.kind, KVF_FIND_FOUND);
        EXPECT_EQ(result.record->block->m_id, id);
        EXPECT_EQ(result.offset, offset);
        record = result.record;
    }
    // Ends the count: after the three blocks no further hit may come, neither from the header nor
    // from the loose text.
    EXPECT_EQ(Find(finder, window, TRUE, record).kind, KVF_FIND_PASSED_LAST);
}

TEST(KVFTextFinder, ACandidateBlockWithoutTextPostsFailure)
{
    ReaderTestBook book;
    PagedBookWriter pages(book.builder);
    // A block without a hit comes first, so the worker has to go on to the picture by itself.
    const DWORD first = pages.TextBlock(Chars(u"zz"));
    const DWORD picture = pages.Block(pages.Plain(KVF_TYPE_IMAGE));
    const DWORD page = pages.Page({first, picture});
    pages.Finish();
    auto reader = book.Open();
    // A summary that promises the pattern while the content is a picture.
    auto* block = dynamic_cast<CKVFBlock*>(reader->GetObject(picture, KVF_LOAD_NORMAL));
    ASSERT_NE(block, nullptr);
    // The summary is used to pass over blocks that lack a unit of the pattern. With both letters
    // in it, the picture must be opened and searched.
    block->m_codeUnits.Add(u'a');
    block->m_codeUnits.Add(u'b');
    ResultWindow window;
    CKVFTextFinder finder;
    const SRenderLocation start = At(page);
    tagKVFFindPos* record = finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd);
    ASSERT_NE(record, nullptr);
    Result result = Find(finder, window, TRUE, record);
    EXPECT_EQ(result.kind, KVF_FIND_FAILED);
    // With this failure no record is sent, so the caller has to go on from one it already holds.
    EXPECT_EQ(result.record, nullptr);
}

TEST(KVFTextFinder, PatternsOfTheLongestLengths)
{
    std::u16string units;
    // All units differ, so the block's summary can tell the 256th from the 255 that the block
    // contains.
    for (int i = 0; i < 257; ++i)
        units.push_back(static_cast<char16_t>(0x4E00 + i));
    ReaderTestBook book;
    PagedBookWriter pages(book.builder);
    const DWORD before = pages.Page({pages.TextBlock(Chars(u"zz"))});
    // Exactly the first 255 units stand in the block, with an x on both sides. A search for all
    // 256 would find nothing.
    const DWORD page = pages.Page({pages.TextBlock(Chars(u"x" + units.substr(0, 255) + u"x"))});
    pages.Finish();
    auto reader = book.Open();
    ResultWindow window;
    const struct {
        const char* name;
        size_t units;
        DWORD startPage;
        WPARAM kind;
    } cases[] = {
        {"256 units are searched as 255", 256, page, KVF_FIND_FOUND},
        // The 256th unit is not in the later block's summary: it must not exclude the block.
        {"256 units are searched as 255 in a later block", 256, before, KVF_FIND_FOUND},
        {"over 512 bytes", 257, page, KVF_FIND_PASSED_LAST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKVFTextFinder finder;
        const SRenderLocation start = At(c.startPage);
        tagKVFFindPos* record =
            finder.Start(reader.get(), units.c_str(), static_cast<WORD>(c.units * 2), &start, window.m_hWnd);
        ASSERT_NE(record, nullptr);
        Result result = Find(finder, window, TRUE, record);
        EXPECT_EQ(result.kind, c.kind);
        if (c.kind == KVF_FIND_FOUND) {
            // 255 units were matched, and the first and the last of them are 254 units or 508
            // bytes apart.
            EXPECT_EQ(result.distance, 254u * 2);
        }
    }
}

TEST(KVFTextFinder, FindAsyncAndRestartsNeedNoRunningWorker)
{
    TwoPageBook b;
    auto reader = b.Open();
    ResultWindow window;
    CKVFTextFinder finder;
    EXPECT_FALSE(finder.FindAsync(TRUE, nullptr));
    const SRenderLocation start = At(b.page1);
    tagKVFFindPos* first = finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(finder.FindAsync(TRUE, nullptr));
    finder.RestartFromLast();
    // The restart moved the finder to another record, and a request from any but the current one
    // is refused.
    EXPECT_FALSE(finder.FindAsync(TRUE, first));
    // Going back gives the same pointer that Start returned.
    EXPECT_EQ(finder.RestartFromFirst(), first);
    {
        // The worker waits for the reader's lock, so it is still running.
        CKVFReaderLock lock(reader.get());
        ASSERT_TRUE(finder.FindAsync(TRUE, first));
        EXPECT_TRUE(finder.IsRunning());
        // The worker cannot get on while this thread holds the lock, so the short wait must run
        // out.
        EXPECT_FALSE(finder.Wait(20));
        EXPECT_FALSE(finder.FindAsync(TRUE, first));
        EXPECT_EQ(finder.RestartFromFirst(), nullptr);
        EXPECT_EQ(finder.RestartFromLast(), nullptr);
    }
    // The lock was released at the end of the block above. Pumping for the result while still
    // holding it would only run into the deadline.
    EXPECT_EQ(window.Next().kind, KVF_FIND_FOUND);
    EXPECT_TRUE(finder.Wait(INFINITE));
    EXPECT_FALSE(finder.IsRunning());
}

namespace {

// Records hits through a hook: it can wait for a cancel or run out of memory.
class HookedFinder : public CKVFTextFinder {
public:
    // Atomic because the worker reads it while it belongs to the test's thread.
    std::atomic<bool> waitForCancel{false};
    std::atomic<int> failAtCall{0};
    // A plain counter is enough: the worker counts, and the test reads it only after the worker
    // has ended.
    int calls = 0;

protected:
    void RecordMatch(DWORD offset, DWORD distance) override
    {
        ++calls;
        // Holds the worker at a hit until Cancel raises the flag, which makes the moment of the
        // cancel certain.
        while (waitForCancel && !m_cancelFlag)
            Sleep(1);
        // Counting starts at 1, so the default 0 does not match a call. The throw comes before the
        // base class records the hit.
        if (calls == failAtCall)
            AfxThrowMemoryException();
        CKVFTextFinder::RecordMatch(offset, distance);
    }
};

std::atomic<int> g_reports{0};

int CountReport(const char*, UINT, UINT)
{
    ++g_reports;
    return 1;
}

} // namespace

TEST(KVFTextFinder, CancelDuringAScanPostsTheHitInHand)
{
    TwoPageBook b;
    auto reader = b.Open();
    ResultWindow window;
    HookedFinder finder;
    finder.waitForCancel = true;
    const SRenderLocation start = At(b.page1);
    tagKVFFindPos* record = finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(finder.FindAsync(TRUE, record));
    finder.Cancel();
    // Cancel returns only once the worker has ended, and it leaves the flag cleared for the next
    // request.
    EXPECT_FALSE(finder.IsRunning());
    EXPECT_FALSE(finder.m_cancelFlag);
    // The message was posted before the worker ended and is still in the queue, so it can be
    // fetched after the cancel.
    Result result = window.Next();
    EXPECT_EQ(result.kind, KVF_FIND_FOUND);
    EXPECT_EQ(result.offset, 0u);
    // The block has a second hit at byte 6. One call shows that the scan stopped without recording
    // it.
    EXPECT_EQ(finder.calls, 1);
}

TEST(KVFTextFinder, CancelBetweenBlocksEndsTheWalk)
{
    TwoPageBook b;
    auto reader = b.Open();
    ResultWindow window;
    CKVFTextFinder finder;
    const SRenderLocation start = At(b.page2); // its first block holds no hit
    tagKVFFindPos* record = finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd);
    ASSERT_NE(record, nullptr);
    std::thread canceller;
    {
        CKVFReaderLock lock(reader.get());
        ASSERT_TRUE(finder.FindAsync(TRUE, record));
        // Cancel waits for the worker, and the worker waits for the lock held here. Called on this
        // thread it would never return, so it gets a thread of its own.
        canceller = std::thread([&finder] { finder.Cancel(); });
        // The lock is kept until the flag is up. Released sooner, the worker could go on and find
        // a hit before it sees the cancel.
        while (!finder.m_cancelFlag)
            Sleep(1);
    }
    canceller.join();
    EXPECT_FALSE(finder.IsRunning());
    Result result = window.Next();
    // Nothing had been found when the walk stopped, so there is no hit to post.
    EXPECT_EQ(result.kind, KVF_FIND_FAILED);
}

TEST(KVFTextFinder, RunningOutOfMemoryWhileRecordingAHitIsPostedToTheWindow)
{
    TwoPageBook b;
    auto reader = b.Open();
    ResultWindow window;
    HookedFinder finder;
    // The first block has two hits and one request scans them both, so the throw comes at the
    // second, with the first already recorded.
    finder.failAtCall = 2;
    g_reports = 0;
    AfxSetExceptionReporter(CountReport);
    const SRenderLocation start = At(b.page1);
    tagKVFFindPos* record = finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd);
    ASSERT_NE(record, nullptr);
    Result failed = Find(finder, window, TRUE, record);
    // The reporter is taken out before the checks, so it does not stay installed for other tests.
    AfxSetExceptionReporter(nullptr);
    EXPECT_EQ(failed.kind, KVF_FIND_OUT_OF_MEMORY);
    EXPECT_EQ(failed.record, nullptr);
    // The exception has to be caught in the worker and turned into the message. A report would
    // mean that it went further.
    EXPECT_EQ(g_reports, 0);

    // The block is scanned again by the next request.
    Result found = Find(finder, window, TRUE, record);
    EXPECT_EQ(found.kind, KVF_FIND_FOUND);
    // Offset 0 shows that the hit recorded before the failure was not taken as already delivered.
    EXPECT_EQ(found.offset, 0u);
    Result second = Find(finder, window, TRUE, found.record);
    EXPECT_EQ(second.offset, 6u);
}

TEST(KVFTextFinder, StartRefusesABookWhoseLinksMultiplyBeyondAnyBook)
{
    // A page that links one mini page a thousand times, which links a header a thousand times,
    // is small, but listing its blocks would visit a million links; such nesting can multiply
    // without bound.
    ReaderTestBook book;
    PagedBookWriter pages(book.builder);
    const DWORD text = pages.TextBlock(Chars(u"ab"));
    const DWORD header = pages.Plain(KVF_TYPE_HEADER);
    // 1000 links to this mini page with 1100 links each make 1,100,000 visits, although the book
    // holds only a handful of objects.
    const DWORD mini = pages.MiniPage(std::vector<DWORD>(1100, header));
    std::vector<DWORD> links(1000, mini);
    // With a text block in front the page has something to search, so the refusal cannot come from
    // a lack of text.
    links.insert(links.begin(), text);
    const DWORD page = pages.Page(links);
    pages.Finish();
    auto reader = book.Open();
    ResultWindow window;
    CKVFTextFinder finder;
    const SRenderLocation start = At(page);
    EXPECT_EQ(finder.Start(reader.get(), u"ab", 4, &start, window.m_hWnd), nullptr);
}
