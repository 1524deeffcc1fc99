// The Signal page's arithmetic: signal strength from the RSSI, and the link quality as the share
// of good transmissions since the last quality point, with the counters, bases and running sum it
// keeps between samples. The page takes a sample every tick and draws a point every third;
// ravctl's `watch` makes a point of every sample.
#pragma once

#include <optional>

#include "win32/types.h"

// RSSI + 110, clamped to 0 to 100.
int SignalStrength(LONG rssi);

class SignalHistory {
  public:
    // Every third sample gives a chart point: the mean of the two before it (the third goes to
    // the bar only).
    static constexpr int SamplesPerPoint = 3;

    // Counters, the running sum, the bases, the differences and the last quality back to 0 (the
    // Statistic page's Reset).
    void Reset();

    // One strength sample; the chart's point when this sample completes one.
    std::optional<double> StrengthSample(int strength);

    // One quality sample of the transmit counters; true when this sample completes a point (then
    // QualityPoint and Rebase follow, as the page does).
    bool QualitySample(ULONG transmitOk, ULONG transmitError);
    // The counters' differences from the bases: the transmit-OK counter minus its base, and that
    // plus the error counter's difference, in unsigned 32-bit arithmetic (a counter that wrapped
    // still counts forward).
    void Measure(ULONG transmitOk, ULONG transmitError);
    // The quality of the differences measured: OK / total x 100, the last quality when nothing
    // went out OK, clamped to 0 to 100; the differences return to 0 and it becomes the last.
    double QualityPoint();
    // The counters the next differences start from.
    void Rebase(ULONG transmitOk, ULONG transmitError);

    double LastQuality() const { return lastQuality; }

  private:
    int strengthCount = 0;
    double strengthSum = 0;
    int qualityCount = 0;
    ULONG okBase = 0;
    ULONG errorBase = 0;
    ULONG okDifference = 0;
    ULONG totalDifference = 0;
    double lastQuality = 0;
};
