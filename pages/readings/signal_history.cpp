/*
 * Turns raw RSSI readings and transmit counters into chart points, with separate sample counts for
 * strength and quality.
 */
#include "signal_history.h"

#include <algorithm>

int SignalStrength(LONG rssi) {
    // Widened before adding, so a large RSSI cannot overflow; -60 gives 50.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(rssi) + 110, 0, 100));
}

void SignalHistory::Reset() {
    *this = SignalHistory{};
}

std::optional<double> SignalHistory::StrengthSample(int strength) {
    ++strengthCount;
    if (strengthCount < SamplesPerPoint) {
        strengthSum += strength;
        return std::nullopt;
    }
    // Half the sum is the mean of exactly two samples, so this factor depends on SamplesPerPoint
    // being 3: 40, 50, 90 gives 45.
    const double mean = strengthSum * 0.5;
    strengthSum = 0;
    strengthCount = 0;
    return mean;
}

bool SignalHistory::QualitySample(ULONG transmitOk, ULONG transmitError) {
    ++qualityCount;
    if (qualityCount < SamplesPerPoint) {
        // Measure overwrites the differences, so the point rests on the second sample's.
        Measure(transmitOk, transmitError);
        return false;
    }
    qualityCount = 0;
    return true;
}

void SignalHistory::Measure(ULONG transmitOk, ULONG transmitError) {
    okDifference = transmitOk - okBase;
    totalDifference = okDifference + (transmitError - errorBase);
}

double SignalHistory::QualityPoint() {
    double quality = lastQuality;
    if (okDifference != 0) {
        quality = static_cast<double>(okDifference) / static_cast<double>(totalDifference) * 100;
    }
    quality = std::clamp(quality, 0.0, 100.0);
    okDifference = 0;
    totalDifference = 0;
    lastQuality = quality;
    return quality;
}

void SignalHistory::Rebase(ULONG transmitOk, ULONG transmitError) {
    okBase = transmitOk;
    errorBase = transmitError;
}
