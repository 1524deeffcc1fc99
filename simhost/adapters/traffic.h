// The simulated traffic of an associated adapter: every 100 ms slot carries a few frames in
// each direction, drawn from a seeded generator, so counters move the same way in every run.
// A weaker signal brings more retries, failures and damaged frames; a wrong WEP key under open
// authentication makes every data frame fail. Counters are 32-bit and wrap, as the adapter's
// own registers do.
#pragma once

#include <chrono>
#include <functional>
#include <span>

#include "win32/types.h"
#include "world/network_config.h"

inline constexpr std::chrono::milliseconds TrafficSlot{100};

struct TrafficCounters {
    // General and 802.3 counters.
    ULONG xmitOk = 0, rcvOk = 0, xmitError = 0, rcvError = 0, rcvNoBuffer = 0;
    ULONG directedBytesXmit = 0, directedFramesXmit = 0;
    ULONG multicastBytesXmit = 0, multicastFramesXmit = 0;
    ULONG broadcastBytesXmit = 0, broadcastFramesXmit = 0;
    ULONG directedBytesRcv = 0, directedFramesRcv = 0;
    ULONG multicastBytesRcv = 0, multicastFramesRcv = 0;
    ULONG broadcastBytesRcv = 0, broadcastFramesRcv = 0;
    ULONG rcvCrcError = 0, rcvErrorAlignment = 0;
    ULONG xmitOneCollision = 0, xmitMoreCollisions = 0, xmitDeferred = 0;
    // 802.11 MAC counters.
    ULONG transmittedFragments = 0, multicastTransmittedFrames = 0, failed = 0, retry = 0;
    ULONG multipleRetry = 0, rtsSuccess = 0, rtsFailure = 0, ackFailure = 0;
    ULONG frameDuplicate = 0, receivedFragments = 0, multicastReceivedFrames = 0, fcsError = 0;
    ULONG wepUndecryptable = 0;
    // The maker's transmit time-out counters.
    ULONG txRetryTimeouts = 0, txTimeouts = 0;
};

struct TrafficConditions {
    LONG rssiDbm = -50;
    bool wrongKey = false;  // associated with a key the network does not use
    ULONG fragmentationThreshold = 2346;
    ULONG rtsThreshold = 2347;
};

// The frames of one slot that arrive intact, for the glue to indicate: Ethernet frames from the
// network to this adapter (or to a group), 60 to 1514 bytes.
struct FrameAddresses {
    MacAddress station;  // this adapter
    MacAddress peer;     // the other end
};
using FrameSink = std::function<void(std::span<const BYTE> frame)>;

// Adds the traffic of one slot (slot number = time / TrafficSlot) to the counters.
void AddSlotTraffic(TrafficCounters& counters, ULONG64 seed, ULONG64 slot,
                    const TrafficConditions& conditions, const FrameAddresses& addresses,
                    const FrameSink& receivedFrames);

// Counts one frame a protocol sent, by its destination address; false when it failed.
bool CountSentFrame(TrafficCounters& counters, std::span<const BYTE> frame, bool deliverable);
