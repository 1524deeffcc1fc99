/*
 * Checks kernel events and time queries against a clock the test moves by hand. A waiter runs on a
 * platform thread and reports through a shared WaitJob, while the test advances the clock to just
 * before and then exactly onto the time-out. Tests that need no blocking call the wait directly. A
 * clock scope has to exist before the waiter starts, and the job must outlive its thread, so each
 * test waits for the thread before returning.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "ddk/ke.h"
#include "win32/clock.h"
#include "win32/thread.h"

using namespace std::chrono_literals;

namespace {

// Lives on the test's stack and is shared with the waiter. The result is stored before done, so a
// reader that sees done also sees the final status.
struct WaitJob {
    KEVENT* event;
    LONGLONG timeout100ns;  // as KeWaitForSingleObject takes it; 0 here means no time-out
    std::atomic<NTSTATUS> result{-1};
    std::atomic<bool> done{false};
};

DWORD WaitOnEvent(LPVOID parameter) {
    auto* job = static_cast<WaitJob*>(parameter);
    LARGE_INTEGER timeout;
    timeout.QuadPart = job->timeout100ns;
    // The field's 0 becomes a null pointer, an endless wait. A pointer to 0 would instead mean a
    // test without blocking.
    job->result = KeWaitForSingleObject(job->event, Executive, KernelMode, FALSE,
                                        job->timeout100ns != 0 ? &timeout : nullptr);
    job->done = true;
    return 0;
}

HANDLE StartWaiter(WaitJob& job) {
    return CreateThread(nullptr, 0, WaitOnEvent, &job, 0, nullptr);
}

}  // namespace

TEST(KeEvent, WaitTimesOutExactlyOnTheManualClock) {
    win32::ManualClockScope clock;
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    // Negative means relative, in units of 100 ns: 10 ms is 10 * 10'000 units.
    WaitJob job{&event, -10 * 10'000};  // 10 ms, relative
    HANDLE thread = StartWaiter(job);
    ASSERT_TRUE(clock->Advance(9ms));
    EXPECT_FALSE(job.done);
    ASSERT_TRUE(clock->Advance(1ms));
    WaitForSingleObject(thread, INFINITE);
    EXPECT_EQ(job.result, STATUS_TIMEOUT);
    CloseHandle(thread);
}

TEST(KeEvent, AbsoluteTimeoutCountsFromTheSystemTime) {
    win32::ManualClockScope clock;
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    LARGE_INTEGER now;
    KeQuerySystemTime(&now);
    WaitJob job{&event, now.QuadPart + 5 * 10'000};  // 5 ms from now, absolute
    HANDLE thread = StartWaiter(job);
    ASSERT_TRUE(clock->Advance(4ms));
    EXPECT_FALSE(job.done);
    ASSERT_TRUE(clock->Advance(1ms));
    WaitForSingleObject(thread, INFINITE);
    EXPECT_EQ(job.result, STATUS_TIMEOUT);
    CloseHandle(thread);
}

TEST(KeEvent, SetReleasesAWaiterAndSynchronizationEventsReset) {
    win32::ManualClockScope clock;
    for (EVENT_TYPE type : {NotificationEvent, SynchronizationEvent}) {
        KEVENT event;
        KeInitializeEvent(&event, type, FALSE);
        WaitJob job{&event, 0};
        HANDLE thread = StartWaiter(job);
        ASSERT_TRUE(clock->RunUntilIdle());
        EXPECT_FALSE(job.done);
        // Returns the state before the set, which was unsignalled.
        EXPECT_EQ(KeSetEvent(&event, 0, FALSE), 0);
        WaitForSingleObject(thread, INFINITE);
        EXPECT_EQ(job.result, STATUS_SUCCESS);
        // Releasing the waiter uses up a synchronization event, while a notification event stays
        // set until it is reset.
        EXPECT_EQ(KeReadStateEvent(&event), type == NotificationEvent ? 1 : 0);
        CloseHandle(thread);
    }
}

TEST(KeEvent, ZeroTimeoutOnlyTestsTheState) {
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, TRUE);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &zero), STATUS_SUCCESS);
    EXPECT_EQ(KeResetEvent(&event), 1);
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &zero), STATUS_TIMEOUT);
    // Testing the state without blocking is allowed at DISPATCH_LEVEL.
    IrqlScope dispatch(DISPATCH_LEVEL);
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &zero), STATUS_TIMEOUT);
}

TEST(KeEventDeathTest, BlockingWaitAtDispatchLevelIsABug) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    EXPECT_DEATH(
        {
            IrqlScope dispatch(DISPATCH_LEVEL);
            KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
        },
        "DISPATCH_LEVEL");
}

TEST(KeTime, CountersFollowTheManualClock) {
    win32::ManualClockScope clock;
    LARGE_INTEGER frequency;
    LARGE_INTEGER before = KeQueryPerformanceCounter(&frequency);
    LARGE_INTEGER systemBefore;
    KeQuerySystemTime(&systemBefore);
    ASSERT_TRUE(clock->Advance(250ms));
    LARGE_INTEGER systemAfter;
    KeQuerySystemTime(&systemAfter);
    // 250 ms is a quarter of a second, hence a quarter of the frequency; system time counts 10'000
    // units per millisecond.
    EXPECT_EQ(KeQueryPerformanceCounter(nullptr).QuadPart - before.QuadPart,
              frequency.QuadPart / 4);
    EXPECT_EQ(systemAfter.QuadPart - systemBefore.QuadPart, 250 * 10'000);
}
