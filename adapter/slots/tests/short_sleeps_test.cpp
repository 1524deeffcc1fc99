// How long runs of short sleeps last on the system's clock, and the clock's tick as each
// simulated system reports it.
#include "short_sleeps.h"

#include <gtest/gtest.h>

#include "in_process_computer.h"
#include "win32/errors.h"
#include "win32/version.h"

namespace {

struct SleepsCase {
    DWORD count, milliseconds, tick, lasting;
};

TEST(ShortSleeps, LastWholeTicks) {
    const SleepsCase cases[] = {
        {200, 1, 10000, 200},    // a millisecond clock: as asked
        {200, 1, 156250, 3125},  // a stock NT clock: each 1 ms sleep lasts a 15.625 ms tick
        {1, 2, 156250, 16},      // one tick, rounded up to whole milliseconds
        {1, 2, 10000, 2},        //
        {200, 1, 5000, 200},     // a 0.5 ms tick: two ticks per millisecond
        {1, 20, 156250, 32},     // more than a tick: two ticks (31.25 ms)
        {200, 1, 100144, 2003},  // an odd tick: 200 of 10.0144 ms
        {0, 1, 156250, 0},       //
        {200, 1, 0, 200},        // no tick reported: no rounding, no division by zero
        {0xFFFFFFFF, 0xFFFFFFFF, 156250, 0xFFFFFFFE},  // capped below INFINITE
    };
    for (const SleepsCase& c : cases) {
        EXPECT_EQ(ShortSleepsMilliseconds(c.count, c.milliseconds, c.tick), c.lasting)
            << c.count << " sleeps of " << c.milliseconds << " ms, tick " << c.tick;
    }
}

TEST(ShortSleeps, WithoutAComputerTheClockTicksEveryMillisecond) {
    EXPECT_EQ(ClockTick(), 10000u);
}

class ClockTickTest : public InProcessComputer {};

TEST_F(ClockTickTest, IsTheSystemsAndReportedWithoutAdjustment) {
    const std::pair<const char*, DWORD> cases[] = {
        {R"({"name": "xp", "servicePack": 2})", 156250},
        {R"({"name": "vista"})", 156250},
        {R"({"name": "ce"})", 10000},
        {R"({"name": "win98"})", 10000},
        {R"({"name": "xp", "timeIncrement": 5000})", 5000},
    };
    for (const auto& [os, tick] : cases) {
        Boot(std::string(R"({"os": )") + os + "}");
        DWORD adjustment = 0;
        DWORD increment = 0;
        BOOL disabled = FALSE;
        ASSERT_TRUE(GetSystemTimeAdjustment(&adjustment, &increment, &disabled)) << os;
        EXPECT_EQ(increment, tick) << os;
        EXPECT_EQ(adjustment, tick) << os;
        EXPECT_TRUE(disabled) << os;
        EXPECT_EQ(ClockTick(), tick) << os;
        Shutdown();
    }
}

TEST_F(ClockTickTest, AMissingOutputIsRefused) {
    Boot(R"({"os": {"name": "xp"}})");
    DWORD value = 0;
    BOOL disabled = FALSE;
    EXPECT_FALSE(GetSystemTimeAdjustment(nullptr, &value, &disabled));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetSystemTimeAdjustment(&value, &value, nullptr));
}

}  // namespace
