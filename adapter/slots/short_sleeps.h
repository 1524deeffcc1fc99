// How long runs of short sleeps last on this system. A sleep ends on a tick of the system's
// clock, so a sleep of a few milliseconds lasts whole ticks: the 200 sleeps of 1 ms of a poll
// cycle or a plug-monitor pass take 200 ms where the clock ticks every millisecond, and 3.125 s
// on a stock NT-family system, whose clock ticks every 15.625 ms.
#pragma once

#include "win32/types.h"

// The clock's tick in 100-ns units, as the system reports it; 1 ms when it cannot be asked.
DWORD ClockTick();
// How long `count` sleeps of `milliseconds` (1 or more) each last with that tick, rounded up to
// whole milliseconds.
DWORD ShortSleepsMilliseconds(DWORD count, DWORD milliseconds, DWORD tick);
