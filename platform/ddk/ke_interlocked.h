// The executive's interlocked statistics call, for the 64-bit counters drivers keep in
// LARGE_INTEGERs (a frame count that readers use as a sequence number).
#pragma once

#include "win32/interlocked.h"
#include "win32/types.h"

// Adds `increment` to the 64-bit counter atomically; readers on other processors see either the
// old or the new value, never a torn one.
inline void ExInterlockedAddLargeStatistic(LARGE_INTEGER* addend, ULONG increment) {
    InterlockedExchangeAdd64(&addend->QuadPart, static_cast<LONGLONG>(increment));
}
