/*
 * Checks waiting on events, semaphores, mutexes and named objects, mainly what a wait takes from
 * an object and what it leaves alone. A zero timeout serves as a probe of the state, but a
 * successful probe also consumes an auto-reset event or a semaphore count, so the order of the
 * checks is part of each test. Short timeouts are used where a wait should fail and kLong where it
 * should succeed. Extra threads appear where ownership or a wake-up from outside matters.
 */
#include "platform/Sync.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Closes its handles at the end of a test.
struct Handles {
    std::vector<HANDLE> list;
    // Returns the handle so that a create call can be wrapped where it is used.
    HANDLE Add(HANDLE h)
    {
        list.push_back(h);
        return h;
    }
    // Runs also when a failed ASSERT returns early from the test, so the handles are closed on
    // that path too.
    ~Handles()
    {
        for (HANDLE h : list)
            CloseHandle(h);
    }
};

constexpr DWORD kLong = 10000;

} // namespace

TEST(Wait, WaitAnyTakesLowestSignalledIndexAndConsumesOnlyThatAutoEvent)
{
    Handles h;
    // The second argument FALSE makes the events auto-reset; the third leaves event 0 unset and
    // sets events 1 and 2.
    HANDLE events[3] = {h.Add(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
                        h.Add(CreateEvent(nullptr, FALSE, TRUE, nullptr)),
                        h.Add(CreateEvent(nullptr, FALSE, TRUE, nullptr))};
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    // Event 1 was consumed; event 2 is still set.
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 20), WAIT_TIMEOUT);
}

TEST(Wait, ManualResetEventStaysSignalledUntilReset)
{
    Handles h;
    HANDLE manual = h.Add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    HANDLE automatic = h.Add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    // The order matters: a wait-any prefers the lower index, so the manual event hides the
    // automatic one while it is set.
    HANDLE both[2] = {manual, automatic};

    ASSERT_TRUE(SetEvent(manual));
    ASSERT_TRUE(SetEvent(automatic));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(manual));
    // The automatic event was never taken by the three waits above, so its signal is still there
    // for exactly one wait.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
}

TEST(Wait, WaitAllTakesNothingUntilEveryObjectIsSignalled)
{
    Handles h;
    // A set auto-reset event beside a semaphore with count 0: one object is ready and the other is
    // not.
    HANDLE objects[2] = {h.Add(CreateEvent(nullptr, FALSE, TRUE, nullptr)),
                         h.Add(CreateSemaphore(nullptr, 0, 1, nullptr))};
    EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, 20), WAIT_TIMEOUT);
    // The auto-reset event was not consumed by the failed wait-all.
    EXPECT_EQ(WaitForSingleObject(objects[0], 0), WAIT_OBJECT_0);

    // The probe above consumed the event, so it is set again before the second wait-all.
    SetEvent(objects[0]);
    std::thread releaser([&] { ReleaseSemaphore(objects[1], 1, nullptr); });
    EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, kLong), WAIT_OBJECT_0);
    releaser.join();
    // Both probes must time out, since the successful wait-all took the event and the semaphore
    // count together.
    EXPECT_EQ(WaitForSingleObject(objects[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(objects[1], 0), WAIT_TIMEOUT);
}

TEST(Wait, SetFromAnotherThreadWakesOneWaiterOfAnAutoEvent)
{
    Handles h;
    HANDLE event = h.Add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    std::atomic<int> woken{0};
    // The comparison adds 1 or 0. One of the two waits has to run into its timeout, so it is kept
    // short. The result does not depend on SetEvent coming after the waits begin, because an
    // auto-reset event stays set until a wait takes it.
    std::thread a([&] { woken += WaitForSingleObject(event, 300) == WAIT_OBJECT_0; });
    std::thread b([&] { woken += WaitForSingleObject(event, 300) == WAIT_OBJECT_0; });
    SetEvent(event);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 1);
}

TEST(Wait, RejectsBadArguments)
{
    Handles h;
    HANDLE event = h.Add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    HANDLE twice[2] = {event, event};
    HANDLE withNull[2] = {event, nullptr};

    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The last error is not cleared in between, but a different code is expected, so a value left
    // from the call above would not pass.
    EXPECT_EQ(WaitForMultipleObjects(2, withNull, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(ReleaseMutex(event));
    // The same object twice is fine for wait-any.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_TIMEOUT);
}

TEST(Semaphore, CountsDownByWaitsAndUpToItsMaximum)
{
    Handles h;
    HANDLE semaphore = h.Add(CreateSemaphore(nullptr, 2, 3, nullptr));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    LONG previous = -1;
    // The count is 0 after two successful waits, so releasing 3 fills it exactly to its maximum.
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(previous, 0);
    // A marker value: a refused release must leave both the count and this variable untouched.
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, -1);
    ASSERT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    // One wait brought the count from 3 to 2, which also shows that the refused release added
    // nothing.
    EXPECT_EQ(previous, 2);

    // An initial count above the maximum is refused with a null handle.
    EXPECT_EQ(CreateSemaphore(nullptr, 4, 3, nullptr), nullptr);
}

TEST(Mutex, IsRecursiveForItsOwnerAndHeldAgainstOthers)
{
    Handles h;
    // TRUE makes this thread the owner at once, and the wait below takes the mutex a second time,
    // so two releases are needed before others can have it.
    HANDLE mutex = h.Add(CreateMutex(nullptr, TRUE, nullptr));
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);

    // Tries the mutex from a new thread, since the owner's own wait would succeed. It releases
    // what it gets, leaving the mutex free, and the join makes result ready to read.
    auto otherTakes = [&](DWORD timeout) {
        DWORD result = 0;
        std::thread other([&] {
            result = WaitForSingleObject(mutex, timeout);
            if (result == WAIT_OBJECT_0)
                ReleaseMutex(mutex);
        });
        other.join();
        return result;
    };
    std::thread notOwner([&] { EXPECT_FALSE(ReleaseMutex(mutex)); });
    notOwner.join();

    EXPECT_EQ(otherTakes(20), WAIT_TIMEOUT);
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherTakes(20), WAIT_TIMEOUT); // still held once
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherTakes(kLong), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(NamedEvent, SecondCreateOpensTheSameEventUntilTheLastHandleCloses)
{
    const char* name = "Quillo_test_event";
    HANDLE first = CreateEvent(nullptr, FALSE, FALSE, name);
    ASSERT_NE(first, nullptr);
    // Success sets the last error too, which is how a caller tells a newly created event from one
    // that already existed.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    HANDLE second = CreateEvent(nullptr, FALSE, FALSE, name);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Set through one handle and taken through the other, which proves that both name the same
    // event.
    SetEvent(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);

    EXPECT_EQ(CreateMutex(nullptr, FALSE, name), nullptr); // the name belongs to an event
    CloseHandle(first);
    CloseHandle(second);

    // With both handles closed the name is free again, so this creates a new event instead of
    // opening the old one.
    HANDLE fresh = CreateEvent(nullptr, FALSE, FALSE, name);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(fresh);
}
