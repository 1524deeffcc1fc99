/*
 * Computes the real length of a run of short sleeps by rounding each one up to whole clock ticks.
 */
#include "short_sleeps.h"

#include <algorithm>
#include <cstdint>

#include "win32/version.h"

namespace {

constexpr std::uint64_t HundredNanosecondsPerMillisecond = 10000;

}  // namespace

DWORD ClockTick() {
    DWORD adjustment = 0;
    DWORD tick = 0;
    BOOL disabled = FALSE;
    if (!GetSystemTimeAdjustment(&adjustment, &tick, &disabled) || tick == 0) {
        return HundredNanosecondsPerMillisecond;
    }
    return tick;
}

DWORD ShortSleepsMilliseconds(DWORD count, DWORD milliseconds, DWORD tick) {
    // A tick of 0 would divide by zero below.
    const std::uint64_t period = std::max<std::uint64_t>(tick, 1);
    const std::uint64_t wanted = std::uint64_t{milliseconds} * HundredNanosecondsPerMillisecond;
    // A sleep lasts at least its time and ends on a tick: at least one tick, whole ticks.
    const std::uint64_t ticks = std::max<std::uint64_t>((wanted + period - 1) / period, 1);
    // Three 20 ms sleeps with 15.625 ms ticks take 2 ticks each, 93.75 ms together, returned as
    // 94.
    const std::uint64_t total = std::uint64_t{count} * ticks * period;
    const std::uint64_t rounded =
        (total + HundredNanosecondsPerMillisecond - 1) / HundredNanosecondsPerMillisecond;
    // Capped one below INFINITE, so a wait given this value still times out.
    return static_cast<DWORD>(std::min<std::uint64_t>(rounded, 0xFFFFFFFEu));
}
