/*
 * Checks how events, waits, critical sections and interlocked operations behave, mostly by letting
 * threads block and then looking at what they did. Where the order of steps matters, a test opens
 * a ManualClockScope before it starts its threads; RunUntilIdle lets them settle before the next
 * step, and Advance moves the time that Sleep and NowMs go by. Threads report through atomics, or
 * through plain variables read after a join. They capture the test's locals by reference, so a
 * test must join them before it returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/interlocked.h"
#include "win32/sync.h"
#include "win32/tests/thread_helpers.h"

namespace win32 {
namespace {

using namespace std::chrono_literals;
using testing::Join;
using testing::NowMs;
using testing::StartThread;

// The event has no name, so each call makes an object of its own.
HANDLE NewEvent(bool manualReset, bool signalled) {
    return CreateEventA(nullptr, manualReset ? TRUE : FALSE, signalled ? TRUE : FALSE, nullptr);
}

// Three participants wait on one event; how many one SetEvent releases depends on its type.
TEST(Event, SetReleasesOneWaiterOfAnAutoResetEventAndAllOfAManualResetEvent) {
    for (const bool manualReset : {false, true}) {
        SCOPED_TRACE(manualReset ? "manual reset" : "auto reset");
        // Each round gets its own clock, opened before the threads that are to run on it.
        ManualClockScope clock;
        HANDLE event = NewEvent(manualReset, false);
        std::atomic<int> released{0};
        std::vector<HANDLE> waiters;
        for (int i = 0; i < 3; ++i) {
            waiters.push_back(StartThread([&] {
                EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
                ++released;
            }));
        }
        // All three must be blocked before the event is set; a thread arriving late would find a
        // manual-reset event already set and prove nothing about waking waiters.
        ASSERT_TRUE(clock->RunUntilIdle());
        ASSERT_TRUE(SetEvent(event));
        ASSERT_TRUE(clock->RunUntilIdle());
        EXPECT_EQ(released, manualReset ? 3 : 1);
        // An auto-reset event is spent by the waiter it released; a manual one stays set.
        EXPECT_EQ(WaitForSingleObject(event, 0), manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        // Frees the threads still waiting so that the joins can end. The starting value is read
        // once: 1 for auto reset, which gives two more sets, and 3 for manual reset, which gives
        // none.
        for (int i = released; i < 3; ++i) {
            SetEvent(event);
        }
        for (HANDLE waiter : waiters) {
            Join(waiter);
        }
        EXPECT_EQ(released, 3);
        CloseHandle(event);
    }
}

TEST(Event, PulseReleasesTheCurrentWaitersAndLeavesTheEventReset) {
    for (const bool manualReset : {false, true}) {
        SCOPED_TRACE(manualReset ? "manual reset" : "auto reset");
        ManualClockScope clock;
        HANDLE event = NewEvent(manualReset, false);
        ASSERT_TRUE(PulseEvent(event));  // nobody waits: nothing is remembered
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        std::atomic<int> released{0};
        // The comma operator counts a thread only after its wait has returned.
        HANDLE waiters[] = {StartThread([&] { WaitForSingleObject(event, INFINITE), ++released; }),
                            StartThread([&] { WaitForSingleObject(event, INFINITE), ++released; })};
        // A pulse reaches only threads that already wait. One that came later would miss it, and
        // its join would hang in the manual-reset round.
        ASSERT_TRUE(clock->RunUntilIdle());
        ASSERT_TRUE(PulseEvent(event));
        ASSERT_TRUE(clock->RunUntilIdle());
        EXPECT_EQ(released, manualReset ? 2 : 1);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        // The pulse freed only one of the two auto-reset waiters; the other needs a set of its own
        // before it can be joined.
        if (!manualReset) {
            SetEvent(event);
        }
        Join(waiters[0]);
        Join(waiters[1]);
        CloseHandle(event);
    }
}

TEST(Event, ResetEventUnsignals) {
    // Being manual-reset, the event survives the first wait, so the timeout further down can only
    // come from ResetEvent.
    HANDLE event = NewEvent(true, true);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Event, NamesAreKeptPerProcess) {
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "RavlanTestEvent");
    // The last error is the only sign of whether the event was made or opened, so it is read
    // before another call can change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    const WCHAR wideName[] = u"RavlanTestEvent";
    // The narrow and the wide call share one set of names. The request for a signalled event is
    // ignored because the event exists already; the caller gets a second handle to it.
    HANDLE second = CreateEventW(nullptr, FALSE, TRUE, wideName);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_NE(second, first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);  // the existing state counts
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    // Both handles have to go before the name is free again.
    CloseHandle(first);
    CloseHandle(second);
    // Once the last handle is gone, the name makes a new event.
    HANDLE third = CreateEventA(nullptr, TRUE, FALSE, "RavlanTestEvent");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(third, 0), WAIT_TIMEOUT);
    CloseHandle(third);
}

TEST(Wait, AnyReturnsTheLowestSignalledIndex) {
    // All three are auto-reset, so each successful wait uses up the one event it reports and
    // leaves the others alone: index 1, then 2, then nothing.
    HANDLE events[] = {NewEvent(false, false), NewEvent(false, true), NewEvent(false, true)};
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    for (HANDLE event : events) {
        CloseHandle(event);
    }
}

// A wait for all takes nothing until it can take everything: meanwhile another waiter may have
// an auto-reset event that the wait-all already saw set.
TEST(Wait, AllReturnsOnlyWhenEverythingIsSignalledAndTakesNothingBefore) {
    ManualClockScope clock;
    // The manual-reset event in the middle shows that one wait treats both types by their own
    // rules.
    HANDLE events[] = {NewEvent(false, false), NewEvent(true, false), NewEvent(false, false)};
    std::atomic<bool> allDone{false};
    HANDLE all = StartThread([&] {
        EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, INFINITE), WAIT_OBJECT_0);
        allDone = true;
    });
    ASSERT_TRUE(clock->RunUntilIdle());
    SetEvent(events[0]);
    SetEvent(events[1]);
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_FALSE(allDone);
    // Taking the first event here undoes what the blocked thread needs, so it has to be set again
    // below before the wait can finish.
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);  // still there to take
    SetEvent(events[0]);
    SetEvent(events[2]);
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_TRUE(allDone);
    // The auto-reset events were spent by the wait, the manual-reset one stays set.
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(events[2], 0), WAIT_TIMEOUT);
    Join(all);
    for (HANDLE event : events) {
        CloseHandle(event);
    }
}

TEST(Wait, ClosedOrMadeUpHandlesFailWithInvalidHandle) {
    HANDLE closed = NewEvent(true, true);
    CloseHandle(closed);
    // Opened after the other was closed: if its handle value were simply reused, the stale handle
    // would pass as a good one.
    HANDLE good = NewEvent(true, true);
    const HANDLE bad[] = {nullptr,
                          closed,
                          INVALID_HANDLE_VALUE,
                          reinterpret_cast<HANDLE>(4),
                          reinterpret_cast<HANDLE>(0x1234),
                          reinterpret_cast<HANDLE>(&good)};
    for (HANDLE handle : bad) {
        SCOPED_TRACE(handle);
        // Cleared before each call, so that an error left by the previous one cannot satisfy the
        // check.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // The good event is signalled and comes first, yet the wait must fail: one bad handle
        // spoils the call even when an earlier one could satisfy it.
        HANDLE mixed[] = {good, handle};
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        for (BOOL (*call)(HANDLE) : {SetEvent, ResetEvent, PulseEvent, CloseHandle}) {
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(call(handle));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        }
    }
    // A thread is no event.
    HANDLE thread = StartThread([] {});
    // The handle is live but of the wrong kind, which is reported just like a handle that does not
    // exist.
    EXPECT_FALSE(SetEvent(thread));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    Join(thread);
    CloseHandle(good);
}

TEST(Wait, RefusesBadCountsAndTheSameObjectTwiceInAWaitForAll) {
    HANDLE event = NewEvent(true, true);
    // One entry more than the limit, so the call with too large a count still gets an array of
    // that length.
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    std::fill(std::begin(many), std::end(many), event);
    for (DWORD count : {0u, MAXIMUM_WAIT_OBJECTS + 1}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(WaitForMultipleObjects(count, many, FALSE, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // The same object may appear many times in a wait for any; the lowest index is reported.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_OBJECT_0);
    // The event is set, so only the repeated object can make this fail.
    EXPECT_EQ(WaitForMultipleObjects(2, many, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(event);
}

// The waiter holds the object, not the handle: closing the handle under it is safe, and a
// second handle to the same (named) event still wakes it.
TEST(Wait, ClosingTheHandleAWaiterWaitsOnIsSafe) {
    ManualClockScope clock;
    HANDLE waited = CreateEventA(nullptr, FALSE, FALSE, "RavlanCloseWhileWaiting");
    HANDLE other = CreateEventA(nullptr, FALSE, FALSE, "RavlanCloseWhileWaiting");
    // The starting value is no wait result, so a match below shows that the thread wrote it.
    std::atomic<DWORD> result{0xDEAD};
    HANDLE thread = StartThread([&] { result = WaitForSingleObject(waited, INFINITE); });
    // The thread must be inside its wait before the handle is closed; otherwise it would look up a
    // dead handle and fail.
    ASSERT_TRUE(clock->RunUntilIdle());
    ASSERT_TRUE(CloseHandle(waited));
    ASSERT_TRUE(SetEvent(other));
    Join(thread);
    EXPECT_EQ(result, WAIT_OBJECT_0);
    CloseHandle(other);
}

// How a later layer plugs in (a message queue with per-waiter filters): an object of its own
// whose signal depends on the waiter's context, with the same idle accounting as any wait.
class TaggedQueue final : public Waitable {
  public:
    // The item is added and signalled under one hold of the lock, so a waiter cannot check the
    // list in between and miss it.
    void Post(int tag) {
        DispatcherLock lock = LockDispatcher();
        items.push_back(tag);
        Signal();
    }
    // Takes no lock itself: the list is guarded by the dispatcher lock, so the caller must hold
    // it. The answer differs by waiter: with only tag 1 queued, the waiter for 0 stays blocked.
    bool IsSignalledFor(const Waiter& waiter) override {
        return std::find(items.begin(), items.end(), Tag(waiter)) != items.end();
    }
    // Removes one matching item and leaves further ones with the same tag. A match must exist,
    // since erasing at the end of a vector is undefined, so this may only follow a true
    // IsSignalledFor for the same waiter under the same hold of the lock.
    void Acquire(const Waiter& waiter) override {
        items.erase(std::find(items.begin(), items.end(), Tag(waiter)));
    }

  private:
    // The context is the pointer given to WaitForObjects; it must point to an int that lives as
    // long as the wait.
    static int Tag(const Waiter& waiter) { return *static_cast<const int*>(waiter.context); }
    std::vector<int> items;  // guarded by the dispatcher lock
};

TEST(Waitable, AnObjectOfALaterLayerReleasesTheWaiterItsSignalIsFor) {
    ManualClockScope clock;
    TaggedQueue queue;
    std::atomic<long long> takenAt[2] = {-1, -1};
    std::vector<HANDLE> takers;
    for (int tag : {0, 1}) {
        // The tag is captured by value because the loop variable changes and goes away while the
        // thread still waits on its address.
        takers.push_back(StartThread([&, tag] {
            Waitable* objects[] = {&queue};
            EXPECT_EQ(WaitForObjects(objects, WaitType::Any, kNoTimeout, &tag), WAIT_OBJECT_0);
            takenAt[tag] = NowMs();
        }));
    }
    HANDLE poster = StartThread([&] {
        Sleep(10);
        queue.Post(1);
        Sleep(10);
        queue.Post(0);
    });
    // At 15 ms only the post at 10 has happened, and it carries tag 1. The next step reaches 30
    // and passes the post at 20.
    ASSERT_TRUE(clock->Advance(15ms));
    EXPECT_EQ(takenAt[0], -1);
    EXPECT_EQ(takenAt[1], 10);
    ASSERT_TRUE(clock->Advance(15ms));
    EXPECT_EQ(takenAt[0], 20);
    for (HANDLE thread : takers) {
        Join(thread);
    }
    Join(poster);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The owner gets in again without blocking, and each entry needs its own leave: two entries
    // here, so the first leave does not free the section.
    ASSERT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
    // Needs a new thread, since the owner would always get in. That thread leaves the section
    // before it ends, and the join makes its plain result readable here.
    auto otherThreadGetsIt = [&] {
        BOOL got = FALSE;
        std::thread other([&] {
            got = TryEnterCriticalSection(&section);
            if (got) {
                LeaveCriticalSection(&section);
            }
        });
        other.join();
        return got != FALSE;
    };
    EXPECT_FALSE(otherThreadGetsIt());  // still held once
    LeaveCriticalSection(&section);
    EXPECT_TRUE(otherThreadGetsIt());
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, KeepsACounterExactUnderContention) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    long counter = 0;  // deliberately not atomic
    std::vector<HANDLE> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(StartThread([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
            }
        }));
    }
    // The joins must come before the counter is read: 4 threads times 20000 rounds make 80000, and
    // one lost update would show.
    for (HANDLE thread : threads) {
        Join(thread);
    }
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&section);
}

// A participant blocked on a section held across a sleep is idle, so the clock moves and the
// holder releases it at its time.
TEST(CriticalSection, ParticipantBlockedOnASectionCountsAsIdle) {
    ManualClockScope clock;
    clock->SetWatchdog(2s);
    // Turns a stalled clock into a test failure with the watchdog's message.
    clock->SetWatchdogHandler([](const std::string& message) { ADD_FAILURE() << message; });
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    std::atomic<long long> enteredAt{-1};
    HANDLE holder = StartThread([&] {
        EnterCriticalSection(&section);
        Sleep(25);
        LeaveCriticalSection(&section);
    });
    // The holder must own the section and be asleep before the second thread starts, or that
    // thread could get in first at time 0.
    ASSERT_TRUE(clock->RunUntilIdle());
    HANDLE blocked = StartThread([&] {
        EnterCriticalSection(&section);
        enteredAt = NowMs();
        LeaveCriticalSection(&section);
    });
    ASSERT_TRUE(clock->Advance(50ms));
    // The advance runs to 50, but the thread gets in at 25: it runs at the moment of release,
    // before the clock moves on.
    EXPECT_EQ(enteredAt, 25);
    Join(holder);
    Join(blocked);
    DeleteCriticalSection(&section);
}

TEST(Interlocked, OperationsReturnWhatTheSystemReturns) {
    LONG value = 5;
    // Increment and decrement return the new value; the exchange operations return the old one.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    // The new value comes before the one compared with: 9 is not 8, so 1 is not stored.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9);  // no match: unchanged
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
    // Adding 1 carries into the upper half, which an addition done in 32 bits would lose.
    LONGLONG large = 0xFFFFFFFFLL;
    EXPECT_EQ(InterlockedExchangeAdd64(&large, 1), 0xFFFFFFFFLL);
    EXPECT_EQ(large, 0x100000000LL);
}

TEST(Interlocked, IncrementsFromManyThreadsAreNotLost) {
    LONG counter = 0;
    LONGLONG large = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                InterlockedIncrement(&counter);
                // Steps of 3 give this counter its own total: 80000 * 3 = 240000.
                InterlockedExchangeAdd64(&large, 3);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(large, 240000);
}

}  // namespace
}  // namespace win32
