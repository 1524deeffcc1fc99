/*
 * Checks thread creation, suspension, exit codes and waiting through the public calls. Two tests
 * install a manual clock, so a thread's sleeps and waits follow clock time that the test moves
 * itself, and "nothing has run yet" can be asserted without real delays. Results come back through
 * atomics captured by reference, so a test waits for its threads before those locals go out of
 * scope.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/tests/thread_helpers.h"
#include "win32/thread.h"

namespace win32 {
namespace {

using namespace std::chrono_literals;
using testing::Join;
using testing::NowMs;
using testing::StartThread;

TEST(Thread, CreatedSuspendedRunsOnlyWhenItsSuspendCountReachesZero) {
    ManualClockScope clock;
    std::atomic<bool> ran{false};
    HANDLE thread = StartThread(
        [&]() -> DWORD {
            ran = true;
            return 42;
        },
        CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    // Moving the clock would give a launched thread the chance to run, so `ran` staying false
    // shows that none was started.
    ASSERT_TRUE(clock->Advance(100ms));
    EXPECT_FALSE(ran);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

    // The count goes 1 to 2 here and back to 1 on the next line. Each call returns the count
    // before its change, so only the second resume, which returns 1, starts the thread.
    EXPECT_EQ(SuspendThread(thread), 1u);
    EXPECT_EQ(ResumeThread(thread), 2u);
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_FALSE(ran);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // Resuming a thread that has ended changes nothing and reports a count of zero.
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(Thread, ARunningThreadCannotBeSuspended) {
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = StartThread([&] { WaitForSingleObject(stop, INFINITE); });
    // No wait for the thread's first instruction is needed: it counts as started before
    // CreateThread returns.
    EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    SetEvent(stop);
    Join(thread);
    CloseHandle(stop);
}

TEST(Thread, ReportsItsIdentifierToItsCreatorAndItself) {
    DWORD reported = 0;
    std::atomic<DWORD> seenInside{0};
    HANDLE thread = StartThread([&] { seenInside = GetCurrentThreadId(); }, 0, &reported);
    Join(thread);
    EXPECT_EQ(seenInside, reported);
    EXPECT_NE(reported, GetCurrentThreadId());
    EXPECT_NE(reported, 0u);
}

// A participant waiting for another thread is released at the clock time the thread ends.
TEST(Thread, EndingWakesItsWaitersAtTheSameClockTime) {
    ManualClockScope clock;
    HANDLE worker = StartThread([]() -> DWORD {
        Sleep(70);
        return 7;
    });
    std::atomic<long long> wokenAt{-1};
    std::atomic<DWORD> code{0};
    HANDLE watcher = StartThread([&] {
        EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
        wokenAt = NowMs();
        DWORD exitCode = 0;
        GetExitCodeThread(worker, &exitCode);
        code = exitCode;
    });
    // The worker's sleep ends at 70, inside this 100 ms step. The watcher must read 70, not 100,
    // because the clock stops there until it has run.
    ASSERT_TRUE(clock->Advance(100ms));
    EXPECT_EQ(wokenAt, 70);
    EXPECT_EQ(code, 7u);
    Join(watcher);
    CloseHandle(worker);
}

TEST(Thread, CallsOnAHandleThatIsNoThreadFail) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD code = 0;
    // One handle is valid but of another kind, the other is null; both must give the same error.
    for (HANDLE handle : {event, static_cast<HANDLE>(nullptr)}) {
        EXPECT_EQ(ResumeThread(handle), static_cast<DWORD>(-1));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(GetExitCodeThread(handle, &code));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    CloseHandle(event);
}

}  // namespace
}  // namespace win32
