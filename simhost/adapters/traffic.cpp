/*
 * Turns a seed and a slot number into pseudo-random Ethernet frames and books their fates in
 * TrafficCounters. AddSlotTraffic decides how many frames go each way, DrawFrame derives each one,
 * and Transmit or Receive settles its fate from the draws left in Frame::bits and the
 * TrafficConditions. A received frame that passes every check is also built as bytes and handed to
 * the sink. CountSentFrame is a separate path for real frames, classified by destination address.
 * Nothing is kept between calls except what the caller's counters hold.
 */
#include "adapters/traffic.h"

#include <algorithm>
#include <vector>

#include "world/signal_drift.h"

namespace {

enum class FrameKind { Directed, Multicast, Broadcast };

constexpr ULONG MinFrameSize = 60;
constexpr ULONG MaxFrameSize = 1514;
constexpr ULONG EthernetHeaderSize = 14;

// Chances per mille; the further below the knee the signal, the worse.
ULONG PerMille(LONG rssiDbm, LONG kneeDbm, LONG perDb, LONG floor, LONG ceiling) {
    // With a knee of -60, 30 per dB and a floor of 20, a signal of -70 dBm gives 10 * 30 + 20 =
    // 320 per mille. Above the knee the product turns negative, so the clamp must come before the
    // cast to unsigned.
    return static_cast<ULONG>(std::clamp((kneeDbm - rssiDbm) * perDb + floor, floor, ceiling));
}

struct Frame {
    FrameKind kind;
    ULONG size;
    ULONG64 bits;  // the rest of the frame's draws
};

Frame DrawFrame(ULONG64 seed, ULONG64 slot, ULONG index, bool received) {
    // The index fills the low six bits, the direction bit 6 and the slot the rest, so each frame
    // gets its own key as long as the index stays below 64; AddSlotTraffic goes no higher than 8.
    ULONG64 h =
        MixBits(seed ^ MixBits((slot << 7) | (static_cast<ULONG64>(received) << 6) | index));
    ULONG kindDraw = h % 100;
    // Out of 100 draws, 80 are directed, 10 multicast and 10 broadcast.
    FrameKind kind = kindDraw < 80   ? FrameKind::Directed
                     : kindDraw < 90 ? FrameKind::Multicast
                                     : FrameKind::Broadcast;
    ULONG sizeDraw = (h >> 8) % 100;
    ULONG spread = static_cast<ULONG>((h >> 16) % 1455);
    // The three classes give 60 to 127, 128 to 599 and 600 to 1514 bytes, so a frame always has
    // room for its Ethernet header.
    ULONG size = sizeDraw < 40   ? MinFrameSize + spread % 68
                 : sizeDraw < 70 ? 128 + spread % 472
                                 : 600 + spread % (MaxFrameSize - 600 + 1);
    return {kind, size, MixBits(h)};
}

void CountByKind(FrameKind kind, ULONG size, ULONG& directedFrames, ULONG& directedBytes,
                 ULONG& multicastFrames, ULONG& multicastBytes, ULONG& broadcastFrames,
                 ULONG& broadcastBytes) {
    switch (kind) {
        case FrameKind::Directed:
            ++directedFrames;
            directedBytes += size;
            break;
        case FrameKind::Multicast:
            ++multicastFrames;
            multicastBytes += size;
            break;
        case FrameKind::Broadcast:
            ++broadcastFrames;
            broadcastBytes += size;
            break;
    }
}

// Each decision reads its own shift of frame.bits, so changing a shift or modulus changes the
// counters that a given seed produces.
void Transmit(TrafficCounters& c, const Frame& frame, const TrafficConditions& conditions) {
    ULONG retryPm = PerMille(conditions.rssiDbm, -60, 30, 20, 950);
    ULONG failPm = PerMille(conditions.rssiDbm, -75, 50, 2, 900);
    bool failed = conditions.wrongKey || (frame.bits % 1000) < failPm;
    // A failed frame counts as retried too, so it always adds one to three retries below.
    bool retried = failed || ((frame.bits >> 10) % 1000) < retryPm;
    ULONG retries = retried ? 1 + static_cast<ULONG>((frame.bits >> 20) % 3) : 0;
    bool group = frame.kind != FrameKind::Directed;

    // Directed frames over the RTS threshold, and a share of the others as protection in
    // mixed cells, go out behind an RTS.
    if (!group && (frame.size > conditions.rtsThreshold || (frame.bits >> 24) % 8 == 0)) {
        // At -70 dBm retryPm is 320, so 81 RTS in 1000 fail. The outcome moves only the RTS
        // counters; the frame's own fate was settled above.
        if ((frame.bits >> 28) % 1000 < retryPm / 4 + 1) {
            ++c.rtsFailure;
        } else {
            ++c.rtsSuccess;
        }
    }
    if ((frame.bits >> 38) % 10 == 0) {
        ++c.xmitDeferred;
    }
    // The lower bound of 256 also keeps a threshold of zero from dividing by zero below. The
    // division rounds up: 1514 bytes at 256 give (1514 + 255) / 256 = 6 fragments.
    ULONG threshold = std::max<ULONG>(conditions.fragmentationThreshold, 256);
    c.transmittedFragments += (frame.size + threshold - 1) / threshold;
    if (group) {
        ++c.multicastTransmittedFrames;
    }
    if (retries == 1) {
        ++c.retry;
        ++c.xmitOneCollision;
    } else if (retries > 1) {
        ++c.retry;
        ++c.multipleRetry;
        ++c.xmitMoreCollisions;
    }
    // The fragments, retries and RTS above count for failed frames as well; the return keeps them
    // out of xmitOk and the per-kind totals.
    if (failed) {
        ++c.xmitError;
        ++c.failed;
        ++c.ackFailure;
        ++c.txRetryTimeouts;
        if ((frame.bits >> 42) % 50 == 0) {
            ++c.txTimeouts;
        }
        return;
    }
    ++c.xmitOk;
    CountByKind(frame.kind, frame.size, c.directedFramesXmit, c.directedBytesXmit,
                c.multicastFramesXmit, c.multicastBytesXmit, c.broadcastFramesXmit,
                c.broadcastBytesXmit);
}

std::vector<BYTE> BuildFrame(const Frame& frame, const FrameAddresses& addresses) {
    std::vector<BYTE> bytes(frame.size);
    MacAddress destination = addresses.station;
    if (frame.kind == FrameKind::Multicast) {
        // 01:00:5E is the Ethernet prefix of IPv4 multicast; only the last byte varies, taken from
        // the frame's draws.
        destination = {0x01, 0x00, 0x5E, 0x00, 0x00, static_cast<BYTE>(frame.bits >> 48)};
    } else if (frame.kind == FrameKind::Broadcast) {
        destination.fill(0xFF);
    }
    std::copy(destination.begin(), destination.end(), bytes.begin());
    std::copy(addresses.peer.begin(), addresses.peer.end(), bytes.begin() + 6);
    bytes[12] = 0x08;  // IPv4
    bytes[13] = 0x00;
    ULONG64 fill = frame.bits;
    for (size_t i = EthernetHeaderSize; i < bytes.size(); ++i) {
        if ((i - EthernetHeaderSize) % 8 == 0) {
            // One mixed 64-bit word supplies eight payload bytes, lowest byte first, so the
            // payload repeats with the seed. Only the EtherType says IPv4; the bytes after it are
            // no real IP header.
            fill = MixBits(fill);
        }
        bytes[i] = static_cast<BYTE>(fill >> (8 * ((i - EthernetHeaderSize) % 8)));
    }
    return bytes;
}

void Receive(TrafficCounters& c, const Frame& frame, const TrafficConditions& conditions,
             const FrameAddresses& addresses, const FrameSink& sink) {
    ULONG crcPm = PerMille(conditions.rssiDbm, -70, 30, 5, 600);
    bool group = frame.kind != FrameKind::Directed;
    ++c.receivedFragments;
    // The checks run in order and the first that hits ends the frame, so it is counted under one
    // cause only. At -80 dBm the chance of damage is 10 * 30 + 5 = 305 per mille.
    if ((frame.bits % 1000) < crcPm) {
        ++c.rcvCrcError;
        ++c.fcsError;
        ++c.rcvError;
        return;
    }
    if (group) {
        ++c.multicastReceivedFrames;
    }
    if ((frame.bits >> 12) % 40 == 0) {
        ++c.frameDuplicate;  // a retransmission of a frame we already have: dropped
        return;
    }
    if (conditions.wrongKey) {
        ++c.wepUndecryptable;
        ++c.rcvError;
        return;
    }
    if ((frame.bits >> 22) % 300 == 0) {
        ++c.rcvErrorAlignment;
        ++c.rcvError;
        return;
    }
    if ((frame.bits >> 32) % 200 == 0) {
        ++c.rcvNoBuffer;
        return;
    }
    ++c.rcvOk;
    CountByKind(frame.kind, frame.size, c.directedFramesRcv, c.directedBytesRcv,
                c.multicastFramesRcv, c.multicastBytesRcv, c.broadcastFramesRcv,
                c.broadcastBytesRcv);
    // An empty sink means counting only. The span it receives points into a local vector, so a
    // sink that needs the bytes after it returns must copy them.
    if (sink) {
        std::vector<BYTE> bytes = BuildFrame(frame, addresses);
        sink(bytes);
    }
}

}  // namespace

void AddSlotTraffic(TrafficCounters& counters, ULONG64 seed, ULONG64 slot,
                    const TrafficConditions& conditions, const FrameAddresses& addresses,
                    const FrameSink& receivedFrames) {
    ULONG64 h = MixBits(seed ^ MixBits(slot));
    // Gives 1 to 6 frames sent and 2 to 9 received. Totals are added to, not set, so running a
    // slot twice counts it twice.
    ULONG sent = 1 + static_cast<ULONG>(h % 6);
    ULONG received = 2 + static_cast<ULONG>((h >> 8) % 8);
    for (ULONG i = 0; i < sent; ++i) {
        Transmit(counters, DrawFrame(seed, slot, i, false), conditions);
    }
    for (ULONG i = 0; i < received; ++i) {
        Receive(counters, DrawFrame(seed, slot, i, true), conditions, addresses, receivedFrames);
    }
}

bool CountSentFrame(TrafficCounters& counters, std::span<const BYTE> frame, bool deliverable) {
    // This returns before the frame is read. A deliverable frame must hold at least the six bytes
    // of its destination address.
    if (!deliverable) {
        ++counters.xmitError;
        ++counters.failed;
        return false;
    }
    ULONG size = static_cast<ULONG>(frame.size());
    FrameKind kind = FrameKind::Directed;
    // Broadcast is tested first because its first byte also has the group bit set and would
    // otherwise pass for multicast.
    if (frame[0] == 0xFF && frame[1] == 0xFF && frame[2] == 0xFF && frame[3] == 0xFF &&
        frame[4] == 0xFF && frame[5] == 0xFF) {
        kind = FrameKind::Broadcast;
    } else if (frame[0] & 0x01) {
        kind = FrameKind::Multicast;
    }
    ++counters.xmitOk;
    ++counters.transmittedFragments;
    if (kind != FrameKind::Directed) {
        ++counters.multicastTransmittedFrames;
    }
    CountByKind(kind, size, counters.directedFramesXmit, counters.directedBytesXmit,
                counters.multicastFramesXmit, counters.multicastBytesXmit,
                counters.broadcastFramesXmit, counters.broadcastBytesXmit);
    return true;
}
