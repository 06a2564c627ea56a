// The search dialog's rules over a fake finder, controller and dialog: which search each button
// starts, the results with the wrap questions, the states, Cancel.
#include "reader/SearchSession.h"

#include "platform/window/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs its calls by name, so a test can compare both which calls the session made and their order.
// IsRunning and HasSearch only answer from the flags and leave no entry in the log.
class FakeFinder : public ISearchFinder {
public:
    // On failure it returns null and leaves started FALSE, but the call is still logged. Success
    // hands out the middle block, so a search begun here can be told from one restarted at the
    // first or last block.
    tagKVFFindPos* Start(const std::u16string& text, const SRenderLocation& start) override
    {
        // Each UTF-16 unit is narrowed to a char, so Japanese text does not survive in the log;
        // tests can rely only on the "start" prefix.
        calls.push_back("start " + std::string(text.begin(), text.end()));
        startedAt = start;
        started = !startFails;
        return startFails ? nullptr : &blocks[1];
    }
    // Nothing in the fake ends a run by itself: running stays TRUE until Wait, Cancel or Reset,
    // and the test supplies the outcome through OnResult. With findStarts FALSE the call is logged
    // but no run begins.
    BOOL FindAsync(BOOL forward, tagKVFFindPos* from) override
    {
        calls.push_back(forward ? "forward" : "backward");
        lastFrom = from;
        running = findStarts;
        return findStarts;
    }
    tagKVFFindPos* RestartFromFirst() override
    {
        calls.push_back("first");
        return &blocks[0];
    }
    tagKVFFindPos* RestartFromLast() override
    {
        calls.push_back("last");
        return &blocks[2];
    }
    BOOL IsRunning() override { return running; }
    void Wait() override
    {
        calls.push_back("wait");
        running = FALSE;
    }
    void Cancel() override
    {
        calls.push_back("cancel");
        running = FALSE;
    }
    void Reset() override
    {
        calls.push_back("reset");
        started = FALSE;
        running = FALSE;
    }
    BOOL HasSearch() override { return started; }

    // Only the addresses matter: 0 is where a restart from the first lands, 1 comes from Start and
    // 2 from a restart at the last.
    tagKVFFindPos blocks[3]{};
    std::vector<std::string> calls;
    SRenderLocation startedAt{};
    tagKVFFindPos* lastFrom = nullptr;
    BOOL started = FALSE;
    BOOL running = FALSE;
    BOOL startFails = FALSE;
    BOOL findStarts = TRUE;
};

// One object plays both the controller and the dialog, which is why it is passed to the session
// twice.
class FakeShower : public ISearchController, public ISearchDialogSide {
public:
    void SelectFoundText(const tagKVFFindPos* hit) override { selected.push_back(hit); }
    void ClearSelection() override { ++cleared; }
    int Message(UINT stringId, UINT) override
    {
        messages.push_back(stringId);
        // The same preset answer is given to every message, so a test must set it before the
        // result that raises the question.
        return answer;
    }
    void EnterState(SearchState state) override { states.push_back(state); }
    void SelectField() override { ++fieldSelected; }

    std::vector<const tagKVFFindPos*> selected;
    std::vector<UINT> messages;
    std::vector<SearchState> states;
    int cleared = 0;
    int fieldSelected = 0;
    int answer = IDYES;
};

class SearchSessionTest : public testing::Test {
protected:
    SearchSessionTest()
    {
        // The values differ from the zeros in the finder's startedAt, so finding 41 and 7 there
        // shows that the session passed its own start on.
        opening.pageId = 41;
        opening.charOffset = 7;
        session.SetStart(opening);
    }
    // One search of text that finds block 1 at once.
    void SearchAndFind(const std::u16string& text, int direction)
    {
        session.Search(text, direction);
        // A fatal assertion in a helper leaves only the helper; the calling test carries on after
        // it.
        ASSERT_EQ(session.GetState(), SearchState::Searching);
        session.OnResult(KVF_FIND_FOUND, &finder.blocks[1]);
    }

    FakeFinder finder;
    FakeShower shower;
    // Must stay below finder and shower: members are built in declaration order and destroyed in
    // reverse, so both exist for as long as the session does.
    CSearchSession session{finder, shower, shower};
    SRenderLocation opening{};
};

TEST_F(SearchSessionTest, TheSameTextGoesOnFromTheCurrentResultAChangedOneStartsAtTheOpening)
{
    SearchAndFind(u"本", 1);
    EXPECT_EQ(finder.startedAt.pageId, 41u);
    EXPECT_EQ(finder.startedAt.charOffset, 7u);
    EXPECT_EQ(session.GetState(), SearchState::Idle);
    EXPECT_EQ(session.GetCurrent(), &finder.blocks[1]);
    ASSERT_EQ(shower.selected.size(), 1u);
    // Showing is passed through inside OnResult: the state was Searching before that call and is
    // Idle once it returns.
    EXPECT_EQ((std::vector<SearchState>{SearchState::Searching, SearchState::Showing, SearchState::Idle}),
              shower.states);

    // Enter (-1) keeps the direction; the finder runs on from the hit.
    finder.calls.clear();
    session.Search(u"本", -1);
    // Neither reset nor start appears: equal text keeps the search that is set up and only waits
    // for the worker before running it again.
    EXPECT_EQ((std::vector<std::string>{"wait", "forward"}), finder.calls);
    EXPECT_EQ(finder.lastFrom, &finder.blocks[1]);
    session.OnResult(KVF_FIND_FOUND, &finder.blocks[2]);

    finder.calls.clear();
    // Direction 0 goes backward, 1 forward, and -1 repeats the last one. The run begins at block
    // 2, since the preceding result made that the current hit.
    session.Search(u"本", 0);
    EXPECT_EQ((std::vector<std::string>{"wait", "backward"}), finder.calls);
    EXPECT_EQ(finder.lastFrom, &finder.blocks[2]);
    session.OnResult(KVF_FIND_FOUND, &finder.blocks[1]);

    // A changed text, or the same one put into the field from outside, starts anew.
    for (const bool fromOutside : {false, true}) {
        finder.calls.clear();
        if (fromOutside)
            session.SetRestart();
        // The first pass differs from the earlier text, so it restarts unaided. The second repeats
        // the text of the first, and only SetRestart keeps it from being the two calls "wait",
        // "forward".
        session.Search(u"本書", 1);
        ASSERT_EQ(finder.calls.size(), 4u);
        EXPECT_EQ(finder.calls[0], "reset");
        EXPECT_EQ(finder.calls[1].rfind("start", 0), 0u);
        EXPECT_EQ(finder.calls[3], "forward");
        EXPECT_EQ(finder.startedAt.pageId, 41u);
        // The current hit was block 2 before the second pass, so block 1 here shows that the run
        // begins at what Start returned and not at the old hit.
        EXPECT_EQ(finder.lastFrom, &finder.blocks[1]);
        session.OnResult(KVF_FIND_FOUND, &finder.blocks[2]);
    }
}

TEST_F(SearchSessionTest, AtEitherEndTheUserChoosesToGoOnFromTheOtherEndOrToStop)
{
    const struct {
        WPARAM kind;
        int answer;
        UINT question;
        std::vector<std::string> calls;
        const char* from; // the block the new search starts from, or nothing
    } cases[] = {
        {KVF_FIND_PASSED_LAST, IDYES, IDS_SEARCH_FROM_START, {"wait", "first", "wait", "forward"}, "first"},
        {KVF_FIND_PASSED_LAST, IDNO, IDS_SEARCH_FROM_START, {}, nullptr},
        {KVF_FIND_PASSED_FIRST, IDYES, IDS_SEARCH_FROM_END, {"wait", "last", "wait", "backward"}, "last"},
        {KVF_FIND_PASSED_FIRST, IDNO, IDS_SEARCH_FROM_END, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " answer " << c.answer);
        FakeFinder f;
        FakeShower s;
        CSearchSession search(f, s, s);
        // The direction has to suit the end being reported: a forward search passes the last
        // block, a backward one the first.
        search.Search(u"頁", c.kind == KVF_FIND_PASSED_LAST ? 1 : 0);
        f.calls.clear();
        s.answer = c.answer;
        tagKVFFindPos* end = c.kind == KVF_FIND_PASSED_LAST ? &f.blocks[2] : &f.blocks[0];
        search.OnResult(c.kind, end);
        EXPECT_EQ((std::vector<UINT>{c.question}), s.messages);
        // On yes the session waits twice, once before asking for the block at the other end and
        // once before the new run. On no the finder is not touched at all.
        EXPECT_EQ(c.calls, f.calls);
        if (c.from != nullptr) {
            EXPECT_EQ(search.GetState(), SearchState::Searching);
            // Wrapped in std::string because comparing two char pointers would compare addresses
            // and not the text.
            EXPECT_EQ(f.lastFrom, std::string(c.from) == "first" ? &f.blocks[0] : &f.blocks[2]);
            EXPECT_EQ(s.cleared, 0);
        } else {
            EXPECT_EQ(search.GetState(), SearchState::Idle);
            // Stopping clears the selection on the page, yet the session keeps the end block as
            // its current one.
            EXPECT_EQ(search.GetCurrent(), end);
            EXPECT_EQ(s.cleared, 1);
        }
    }
}

TEST_F(SearchSessionTest, FailuresTellTheUserAndLeaveTheDialogIdle)
{
    // Nothing typed.
    session.Search(u"", 1);
    EXPECT_EQ((std::vector<UINT>{IDS_SEARCH_EMPTY}), shower.messages);
    EXPECT_EQ(shower.fieldSelected, 1);
    // Empty text is turned away before the finder hears of it, so a search already set up would
    // not be reset by it.
    EXPECT_TRUE(finder.calls.empty());

    // A failed or cancelled run.
    shower.messages.clear();
    session.Search(u"本", 1);
    session.OnResult(KVF_FIND_FAILED, nullptr);
    EXPECT_EQ((std::vector<UINT>{IDS_SEARCH_CANCELLED}), shower.messages);
    EXPECT_EQ(session.GetState(), SearchState::Idle);

    // A search that cannot be set up, and one whose worker cannot start.
    shower.messages.clear();
    finder.startFails = TRUE;
    // Here Start returns null; in the next search Start succeeds and FindAsync returns FALSE. The
    // user gets the same message for both, and since the list is not cleared between them it ends
    // with two.
    session.Search(u"無い", 1);
    EXPECT_EQ((std::vector<UINT>{IDS_SEARCH_NOT_FOUND}), shower.messages);
    finder.startFails = FALSE;
    finder.findStarts = FALSE;
    session.Search(u"有る", 1);
    EXPECT_EQ((std::vector<UINT>{IDS_SEARCH_NOT_FOUND, IDS_SEARCH_NOT_FOUND}), shower.messages);
    EXPECT_EQ(session.GetState(), SearchState::Idle);

    // Unknown result kinds change nothing.
    session.OnResult(KVF_FIND_OUT_OF_MEMORY, nullptr);
    session.OnResult(99, nullptr);
    EXPECT_EQ(shower.messages.size(), 2u);
}

// Cancel works in two steps. While a run is active it stops only the run and returns FALSE; with
// nothing running it resets the finder, drops the current hit and returns TRUE.
TEST_F(SearchSessionTest, CancelStopsARunningSearchOrEndsTheSearch)
{
    session.Search(u"本", 1);
    ASSERT_TRUE(finder.running);
    finder.calls.clear();
    EXPECT_FALSE(session.Cancel());
    EXPECT_EQ((std::vector<std::string>{"cancel"}), finder.calls);
    EXPECT_EQ(session.GetState(), SearchState::Idle);

    finder.calls.clear();
    EXPECT_TRUE(session.Cancel());
    EXPECT_EQ((std::vector<std::string>{"reset"}), finder.calls);
    EXPECT_EQ(session.GetCurrent(), nullptr);
}

} // namespace
