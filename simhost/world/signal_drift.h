// The small, slow wobble of a received signal. Real signals never stand still; ours move by a
// few dBm once a second, as a pure function of the transmitter and the time, so two runs hear
// the same values at the same moments.
#pragma once

#include "world/network_config.h"
#include "world/sim_time.h"

inline constexpr LONG MaxSignalDriftDb = 2;
inline constexpr SimTime SignalDriftPeriod = std::chrono::seconds(1);

// A value from -MaxSignalDriftDb to +MaxSignalDriftDb.
LONG SignalDrift(const MacAddress& transmitter, SimTime now);

// A well-mixed 64-bit hash step (splitmix64), the root of every "random" choice of the
// simulation.
ULONG64 MixBits(ULONG64 value);
