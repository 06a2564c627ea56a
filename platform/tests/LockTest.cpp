/*
 * Checks the lock classes, the Win32 critical section and the interlocked functions, mostly by
 * letting a second thread try for what the first one holds. The probe must be another thread,
 * because a critical section lets its owner in again. Where a lock should be refused the wait is
 * short, and where a lock has just been released it is long, so that a slow machine does not fail
 * the test.
 */
#include "platform/Interlocked.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Whether another thread can take the object within the time.
BOOL OtherThreadLocks(CSyncObject* object, DWORD timeout)
{
    BOOL locked = FALSE;
    std::thread other([&] {
        // Destroyed when the thread function ends, which releases a lock that was obtained. The
        // probe therefore leaves a mutex, section or semaphore as it found it.
        CSingleLock lock(object);
        locked = lock.Lock(timeout);
    });
    other.join();
    return locked;
}

} // namespace

TEST(CriticalSection, IsReentrantAndHeldUntilEveryLockIsUndone)
{
    CCriticalSection section;
    {
        CSingleLock outer(&section, TRUE);
        ASSERT_TRUE(outer.IsLocked());
        CSingleLock inner(&section);
        // The same thread gets the section a second time at once, even with no time to wait.
        ASSERT_TRUE(inner.Lock(0));
        EXPECT_FALSE(OtherThreadLocks(&section, 20));
        inner.Unlock();
        EXPECT_FALSE(inner.IsLocked());
        // One of the two locks is undone, but outer still holds the section. It becomes free when
        // outer is destroyed at the end of the block.
        EXPECT_FALSE(OtherThreadLocks(&section, 20));
    }
    EXPECT_TRUE(OtherThreadLocks(&section, 10000));
}

TEST(CriticalSection, Win32FormIsReentrant)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    // Starts as TRUE, so the FALSE expected below must come from the attempt itself.
    BOOL otherGot = TRUE;
    std::thread([&] { otherGot = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&section);
        // The thread that entered must also leave, and it must do so before the section is
        // deleted.
        if (otherGot)
            LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(otherGot);
    DeleteCriticalSection(&section);
}

TEST(SingleLock, LocksEachKindOfObjectAndUnlocksOnDestruction)
{
    // Initially not set, with manual reset.
    CEvent event(FALSE, TRUE);
    CMutex mutex;
    CSemaphore semaphore(1, 1);

    EXPECT_FALSE(OtherThreadLocks(&event, 20));
    event.SetEvent();
    EXPECT_TRUE(OtherThreadLocks(&event, 0));
    EXPECT_TRUE(OtherThreadLocks(&event, 0)); // manual reset: stays set

    {
        CSingleLock lock(&mutex, TRUE);
        EXPECT_FALSE(OtherThreadLocks(&mutex, 20));
    }
    EXPECT_TRUE(OtherThreadLocks(&mutex, 10000));

    {
        CSingleLock lock(&semaphore, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        // The semaphore has a single count and lock holds it, so the other thread finds none left.
        EXPECT_FALSE(OtherThreadLocks(&semaphore, 20));
    }
    EXPECT_TRUE(OtherThreadLocks(&semaphore, 10000));
}

TEST(Interlocked, UpdatesAreAtomicAcrossThreads)
{
    volatile LONG counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // Two steps up and one down give each thread a net 10000, so four threads must
                // reach 40000. An update lost between threads would change that total.
                InterlockedIncrement(&counter);
                InterlockedIncrement(&counter);
                InterlockedDecrement(&counter);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);

    EXPECT_EQ(InterlockedExchange(&counter, 5), 40000);
    // The last argument is the value to compare with. The old value is returned either way, so a
    // caller knows the exchange took place when the result equals that argument: 5 against 4 means
    // no, 5 against 5 below means yes.
    EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 4), 5); // no match: unchanged
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 5), 5);
    EXPECT_EQ(counter, 9);

    int a = 0, b = 0;
    int* volatile slot = &a;
    EXPECT_EQ(InterlockedExchangePointer(&slot, &b), &a);
    EXPECT_EQ(InterlockedExchangePointer(&slot, nullptr), &b);
    EXPECT_EQ(slot, nullptr);
}
