#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "win32/clock.h"
#include "win32/sync.h"
#include "win32/tests/thread_helpers.h"
#include "win32/thread.h"

namespace win32 {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Join;
using testing::NowMs;
using ::testing::Pair;
using testing::StartThread;
using testing::Timeline;

TEST(ManualClock, WakesSleepersInDeadlineOrderAndEqualDeadlinesInWaitingOrder) {
    ManualClockScope clock;
    Timeline timeline;
    std::vector<HANDLE> threads;
    // Each starts sleeping before the next is made, so the waiting order is known.
    for (const auto& entry : {std::pair{"c", 30}, {"a", 10}, {"b1", 20}, {"b2", 20}}) {
        // Captured as a pair: clang 14 cannot capture structured bindings in a lambda.
        threads.push_back(StartThread([&timeline, entry] {
            const auto& [name, ms] = entry;
            Sleep(ms);
            timeline.Add(name);
        }));
        ASSERT_TRUE(clock->RunUntilIdle());
    }
    ASSERT_TRUE(clock->Advance(50ms));
    EXPECT_THAT(timeline.Entries(),
                ElementsAre(Pair("a", 10), Pair("b1", 20), Pair("b2", 20), Pair("c", 30)));
    EXPECT_EQ(NowMs(), 50);
    for (HANDLE thread : threads) {
        Join(thread);
    }
}

// Each way of waiting with a time-out, none of them signalled: released exactly at the
// time-out with WAIT_TIMEOUT, and not a tick earlier.
TEST(ManualClock, ReleasesTimedWaitsExactlyAtTheirTimeout) {
    struct Case {
        const char* name;
        DWORD (*wait)(HANDLE event);
    };
    const Case cases[] = {
        {"single", [](HANDLE e) { return WaitForSingleObject(e, 100); }},
        {"any",
         [](HANDLE e) {
             HANDLE two[] = {e, e};
             return WaitForMultipleObjects(2, two, FALSE, 100);
         }},
        {"all",
         [](HANDLE e) {
             HANDLE other = CreateEventA(nullptr, TRUE, TRUE, nullptr);
             HANDLE two[] = {other, e};
             const DWORD result = WaitForMultipleObjects(2, two, TRUE, 100);
             CloseHandle(other);
             return result;
         }},
        {"sleep",
         [](HANDLE) {
             Sleep(100);
             return WAIT_TIMEOUT;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClockScope clock;
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atomic<DWORD> result{0xDEAD};
        std::atomic<long long> releasedAt{-1};
        HANDLE thread = StartThread([&] {
            result = c.wait(event);
            releasedAt = NowMs();
        });
        ASSERT_TRUE(clock->Advance(99ms));
        EXPECT_EQ(result, 0xDEADu);
        ASSERT_TRUE(clock->Advance(1ms));
        EXPECT_EQ(result, WAIT_TIMEOUT);
        EXPECT_EQ(releasedAt, 100);
        Join(thread);
        CloseHandle(event);
    }
}

TEST(ManualClock, EventSetByOneParticipantWakesAnotherAtTheSameTime) {
    ManualClockScope clock;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Timeline timeline;
    HANDLE waiter = StartThread([&] {
        EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        timeline.Add("woken");
    });
    HANDLE setter = StartThread([&] {
        Sleep(40);
        timeline.Add("set");
        SetEvent(event);
        Sleep(1000);
    });
    ASSERT_TRUE(clock->Advance(100ms));
    EXPECT_THAT(timeline.Entries(), ElementsAre(Pair("set", 40), Pair("woken", 40)));
    ASSERT_TRUE(clock->Advance(1s));
    Join(waiter);
    Join(setter);
    CloseHandle(event);
}

// The poll threads' pattern: 200 sleeps of 1 ms. The long variant spans hours of clock time,
// which only a clock that costs no real time gets through.
TEST(ManualClock, RunsEverySleepOfALoopWithoutRealTime) {
    for (const DWORD sleepMs : {1u, 60'000u}) {
        SCOPED_TRACE(sleepMs);
        ManualClockScope clock;
        std::atomic<int> wakeUps{0};
        HANDLE thread = StartThread([&] {
            for (int i = 0; i < 200; ++i) {
                Sleep(sleepMs);
                ++wakeUps;
            }
        });
        ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(199 * sleepMs)));
        EXPECT_EQ(wakeUps, 199);
        ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(sleepMs)));
        EXPECT_EQ(wakeUps, 200);
        Join(thread);
    }
}

TEST(ManualClock, SleepZeroYieldsWithoutWaitingForTheClock) {
    ManualClockScope clock;
    std::atomic<bool> done{false};
    HANDLE thread = StartThread([&] {
        for (int i = 0; i < 100; ++i) {
            Sleep(0);
        }
        done = true;
    });
    ASSERT_TRUE(clock->RunUntilIdle());
    EXPECT_TRUE(done);
    EXPECT_EQ(NowMs(), 0);
    Join(thread);
}

TEST(ManualClock, TickCountWrapsAfterTwoToThe32Milliseconds) {
    ManualClockScope clock(ManualClockOptions{.startTickCount = 0xFFFFFFFFull - 49});
    EXPECT_EQ(GetTickCount(), 0xFFFFFFCEu);
    std::atomic<DWORD> tickAfterSleep{0};
    HANDLE thread = StartThread([&] {
        const DWORD before = GetTickCount();
        Sleep(100);
        tickAfterSleep = GetTickCount();
        // The suite measures elapsed time by unsigned subtraction, which survives the wrap.
        EXPECT_EQ(tickAfterSleep - before, 100u);
    });
    ASSERT_TRUE(clock->Advance(100ms));
    EXPECT_EQ(tickAfterSleep, 50u);
    EXPECT_EQ(GetTickCount64(), 0x100000000ull + 50);
    Join(thread);
}

TEST(ManualClock, DerivesPerformanceCounterAndSystemTime) {
    ManualClockScope clock(ManualClockOptions{.startTickCount = 1000, .startSystemTime = 5});
    LARGE_INTEGER frequency{}, before{}, after{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    EXPECT_EQ(SystemTimeNow(), 5);
    ASSERT_TRUE(clock->Advance(1500ms));
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    EXPECT_EQ(after.QuadPart - before.QuadPart, frequency.QuadPart * 3 / 2);
    EXPECT_EQ(SystemTimeNow(), 5 + 15'000'000);
}

TEST(ManualClock, ScopeRestoresThePreviousClock) {
    EXPECT_EQ(CurrentManualClock(), nullptr);
    {
        ManualClockScope outer;
        {
            ManualClockScope inner;
            EXPECT_EQ(CurrentManualClock().get(), &inner.clock());
        }
        EXPECT_EQ(CurrentManualClock().get(), &outer.clock());
    }
    EXPECT_EQ(CurrentManualClock(), nullptr);
}

TEST(ManualClock, WatchdogReportsAParticipantThatSpins) {
    ManualClockScope clock;
    clock->SetWatchdog(50ms);
    std::string report;
    clock->SetWatchdogHandler([&](const std::string& message) { report = message; });
    std::atomic<bool> spin{true};
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE idler = StartThread([&] { WaitForSingleObject(stop, INFINITE); });
    HANDLE spinner = StartThread([&] {
        while (spin) {
        }
    });
    EXPECT_FALSE(clock->Advance(10ms));
    EXPECT_THAT(report, HasSubstr("1 of 2 participant"));
    EXPECT_EQ(NowMs(), 0);
    spin = false;
    ASSERT_TRUE(clock->Advance(10ms));
    Join(spinner);
    SetEvent(stop);
    Join(idler);
    CloseHandle(stop);
}

TEST(ManualClock, ParticipantBlockedOutsideThePlatformInAnIdleScopeLetsTheClockMove) {
    ManualClockScope clock;
    clock->SetWatchdog(2s);
    clock->SetWatchdogHandler([](const std::string& message) { ADD_FAILURE() << message; });
    std::promise<void> outsideInput;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = StartThread([&] {
        IdleScope idle;
        WaitForSingleObject(event, INFINITE);
        outsideInput.get_future().wait();
    });
    EXPECT_TRUE(clock->Advance(30ms));
    // A platform wait inside the scope leaves the thread idle after it, too.
    SetEvent(event);
    EXPECT_TRUE(clock->Advance(30ms));
    outsideInput.set_value();
    Join(thread);
    CloseHandle(event);
    EXPECT_EQ(clock->RunningCount(), 0u);
    EXPECT_EQ(clock->ParticipantCount(), 0u);
}

// A thread not made by CreateThread (one of simhost's) joins the clock with a scope object.
TEST(ManualClock, ThreadInAParticipantScopeIsWaitedFor) {
    ManualClockScope clock;
    std::vector<long long> wakeUps;  // handed over through the clock's idle accounting
    std::thread joined([&] {
        ParticipantScope participant;
        for (int i = 0; i < 3; ++i) {
            Sleep(10);
            wakeUps.push_back(NowMs());
        }
    });
    while (clock->ParticipantCount() == 0) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(clock->Advance(25ms));
    EXPECT_THAT(wakeUps, ElementsAre(10, 20));
    ASSERT_TRUE(clock->Advance(5ms));
    joined.join();
    EXPECT_THAT(wakeUps, ElementsAre(10, 20, 30));
    EXPECT_EQ(clock->ParticipantCount(), 0u);
}

TEST(ManualClock, ThreadOutsideTheClockWaitsForItsTimeouts) {
    ManualClockScope clock;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{0};
    std::atomic<long long> releasedAt{-1};
    std::thread outsider([&] {
        result = WaitForSingleObject(event, 20);
        releasedAt = NowMs();
    });
    // The outsider is not waited for, so let it reach its wait first.
    while (clock->PendingTimeouts() == 0) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(clock->Advance(20ms));
    outsider.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_EQ(releasedAt, 20);
    CloseHandle(event);
}

TEST(RealClock, TimedWaitsUseRealTime) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount64() - before, 19u);  // tick granularity
    HANDLE setter = StartThread([&] { SetEvent(event); });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    Join(setter);
    CloseHandle(event);
}

}  // namespace
}  // namespace win32
