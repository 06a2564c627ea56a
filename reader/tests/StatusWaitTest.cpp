// The status pop-up's wait over a recording timer and poster.
#include "reader/StatusWait.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Keeps the ids of timers still running, so a wait that ends without stopping its timer leaves an
// id behind.
class RecordingHost : public IStatusWaitHost {
public:
    BOOL StartTimer(UINT id, UINT milliseconds) override
    {
        // Leaves before recording, so a refused timer never counts as running.
        if (failTimers)
            return FALSE;
        running.insert(id);
        lastMilliseconds = milliseconds;
        return TRUE;
    }
    // Erasing an id that is not in the set does nothing, so stopping a timer twice is harmless
    // here.
    void StopTimer(UINT id) override { running.erase(id); }
    void PostDone(WPARAM endedByUser) override { posted.push_back(endedByUser); }
    void HideWindow() override { shown = false; }

    std::set<UINT> running;
    UINT lastMilliseconds = 0;
    std::vector<WPARAM> posted;
    bool shown = true;
    bool failTimers = false;
};

enum class End { Timer, Cancel, HideOnlyCancel };

TEST(StatusWaitTest, EachWaitEndsAsItsKindAllows)
{
    struct Case {
        // The sign picks the kind of wait: above zero it runs its full time, below zero a cancel
        // may end it early, and zero sets no timer and waits for the cancel.
        short time;
        End end;
        // Not looked at in the rows that end by timer.
        BOOL result; // of the cancel
        CStatusWait::State after;
        int notice; // wParam posted with notify, -1 none
        bool hidden;
    } cases[] = {
        {30, End::Timer, 0, CStatusWait::Idle, 0, true},
        {-30, End::Timer, 0, CStatusWait::Idle, 0, true},
        {30, End::Cancel, FALSE, CStatusWait::Timed, -1, false},
        {-30, End::Cancel, FALSE, CStatusWait::Idle, 1, true},
        {0, End::Cancel, FALSE, CStatusWait::Idle, 1, true},
        {30, End::HideOnlyCancel, FALSE, CStatusWait::Idle, -1, true},
        {-30, End::HideOnlyCancel, FALSE, CStatusWait::Idle, -1, true},
        {0, End::HideOnlyCancel, FALSE, CStatusWait::Idle, -1, true},
    };
    for (const Case& c : cases) {
        for (BOOL notify : {TRUE, FALSE}) {
            SCOPED_TRACE(testing::Message() << "time " << c.time << " end " << int(c.end) << " notify " << notify);
            RecordingHost host;
            CStatusWait wait(host);
            wait.SetNotify(notify);
            ASSERT_TRUE(wait.Start(c.time));
            EXPECT_EQ(wait.GetState(), c.time > 0   ? CStatusWait::Timed
                                       : c.time < 0 ? CStatusWait::KeyEndsEarly
                                                    : CStatusWait::WaitForKey);
            EXPECT_EQ(host.running.size(), c.time != 0 ? 1u : 0u);
            if (c.time != 0) {
                // One unit is 100 milliseconds, so 30 gives 3000; -30 gives the same, as the sign
                // is not part of the length.
                EXPECT_EQ(host.lastMilliseconds, 3000u);
            }
            if (c.end == End::Timer)
                wait.OnTimer(wait.GetTimerId());
            else
                EXPECT_EQ(wait.Cancel(c.end == End::HideOnlyCancel), c.result);
            EXPECT_EQ(wait.GetState(), c.after);
            EXPECT_EQ(host.shown, !c.hidden);
            // The timer must run on in the one row where the cancel is refused, and be stopped in
            // all the others.
            EXPECT_EQ(host.running.empty(), c.after == CStatusWait::Idle);
            std::vector<WPARAM> expected;
            if (notify && c.notice >= 0)
                expected.push_back(static_cast<WPARAM>(c.notice));
            EXPECT_EQ(host.posted, expected);
            if (c.after == CStatusWait::Idle) {
                // TRUE means that there was nothing to cancel. The call that actually ends a wait
                // returns FALSE, so the two can be told apart.
                EXPECT_TRUE(wait.Cancel(FALSE)); // nothing pending any more
                EXPECT_EQ(host.posted, expected);
            }
        }
    }
}

TEST(StatusWaitTest, NewWaitReplacesAPendingOneWithoutANotice)
{
    RecordingHost host;
    CStatusWait wait(host);
    wait.SetNotify(TRUE);
    wait.Start(-20);
    // Kept because each wait takes a new id, and that is how a late tick is recognised.
    const UINT first = wait.GetTimerId();
    wait.Start(10);
    EXPECT_NE(wait.GetTimerId(), first);
    EXPECT_EQ(host.running, std::set<UINT>{wait.GetTimerId()});
    // Stopping a Windows timer does not remove a tick already in the message queue, so one can
    // arrive after the replacement. Without the id check it would end the new wait too soon.
    wait.OnTimer(first); // a stale tick of the replaced wait
    EXPECT_EQ(wait.GetState(), CStatusWait::Timed);
    EXPECT_TRUE(host.posted.empty());
    wait.OnTimer(wait.GetTimerId());
    // The single 0 belongs to the second wait, which ran out; the replaced one told nobody.
    EXPECT_EQ(host.posted, std::vector<WPARAM>{0});
}

TEST(StatusWaitTest, TimerIdsCountFromOneAndSkipZeroWhenTheyWrap)
{
    RecordingHost host;
    CStatusWait fresh(host);
    fresh.Start(5);
    EXPECT_EQ(fresh.GetTimerId(), 1u);
    // The second argument is the last id used, so the first wait takes the one after it. The next
    // step would wrap to 0 and goes to 1 instead.
    CStatusWait old(host, 0xFFFFFFFEu);
    old.Start(5);
    EXPECT_EQ(old.GetTimerId(), 0xFFFFFFFFu);
    old.Start(5);
    EXPECT_EQ(old.GetTimerId(), 1u);
}

TEST(StatusWaitTest, WaitWhoseTimerCannotBeSetEndsAtOnce)
{
    for (BOOL notify : {TRUE, FALSE}) {
        SCOPED_TRACE(notify);
        RecordingHost host;
        host.failTimers = true;
        CStatusWait wait(host);
        wait.SetNotify(notify);
        // Start reports the failure but also finishes the wait as if its time had run out: the
        // window is hidden and notice 0 is posted if asked for. An owner waiting for the notice is
        // therefore not left hanging.
        EXPECT_FALSE(wait.Start(-5));
        EXPECT_EQ(wait.GetState(), CStatusWait::Idle);
        EXPECT_FALSE(host.shown);
        EXPECT_EQ(host.posted, notify ? std::vector<WPARAM>{0} : std::vector<WPARAM>{});
        EXPECT_TRUE(wait.Cancel(FALSE));
    }
}

} // namespace
