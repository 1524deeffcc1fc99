/*
 * Hashes the transmitter's address together with the number of the current drift period into a
 * small repeatable offset.
 */
#include "world/signal_drift.h"

ULONG64 MixBits(ULONG64 value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

LONG SignalDrift(const MacAddress& transmitter, SimTime now) {
    ULONG64 key = 0;
    for (BYTE b : transmitter) {
        key = (key << 8) | b;
    }
    ULONG64 slot = static_cast<ULONG64>(now / SignalDriftPeriod);
    ULONG64 mixed = MixBits(MixBits(key) ^ slot);
    // With a maximum of 2, mixed % 5 gives 0 to 4, and subtracting 2 gives -2 to +2.
    return static_cast<LONG>(mixed % (2 * MaxSignalDriftDb + 1)) - MaxSignalDriftDb;
}
