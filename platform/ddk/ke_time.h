// The kernel's readings of the platform's one clock: the performance counter and the system
// time (100-ns units since 1 January 1601 UTC, the source of NdisGetCurrentSystemTime).
#pragma once

#include "win32/types.h"

// Returns the counter; gives its frequency (ticks per second) when asked.
LARGE_INTEGER KeQueryPerformanceCounter(LARGE_INTEGER* performanceFrequency);
void KeQuerySystemTime(LARGE_INTEGER* currentTime);
