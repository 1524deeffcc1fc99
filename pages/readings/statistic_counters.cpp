/*
 * Supplies the row labels of the counter lists and formats counters and the packet error ratio as
 * text.
 */
#include "statistic_counters.h"

#include <cstdio>

// Look rows up by index, not by text: "Multicast Packets Transmitted" stands at both 4 and 11.
const char* const TransmitCounterLabels[TransmitCounterCount] = {
    "Packets Transmitted OK",
    "Packets Transmitted Error",
    "Unicast Packets Transmitted",
    "Unicast Bytes Transmitted",
    "Multicast Packets Transmitted",
    "Multicast Bytes Transmitted",
    "Broadcast Packets Transmitted",
    "Broadcast Bytes Transmitted",
    "One Collision Count",
    "More Collisions Count",
    "Transmitted Fragment Count",
    "Multicast Packets Transmitted",
    "Failed Count",
    "Retry Count",
    "Multiple Retry Count",
    "RTS Success Count",
    "RTS Failure Count",
    "Tx Retry TimeOut Count",
    "Tx TimeOut Count",
};

// The order is fixed by the header's row constants: 0 is packets received OK, 15 the FCS errors
// and 16 the ratio.
const char* const ReceiveCounterLabels[ReceiveCounterCount] = {
    "Packets Received OK",
    "Packets Received Error",
    "No Buffer Count",
    "Unicast Packets Received",
    "Unicast Bytes Received",
    "Multicast Packets Received",
    "Multicast Bytes Received",
    "Broadcast Packets Received",
    "Broadcast Bytes Received",
    "CRC Error Count",
    "Alignment Error Count",
    "ACK Failure Count",
    "Duplicate Packets Received",
    "Received Fragment Count",
    "Multicast Packets Received",
    "FCS Error Count",
    "Packet Error Ratio (%)",
};

std::string CounterText(ULONG counter) {
    // Room enough for the longest result, "-2147483648", and its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(counter));
    return text;
}

double PacketErrorRatio(ULONG fcsErrors, ULONG receivedOk) {
    const ULONG total = receivedOk + fcsErrors;
    // 5 errors and 95 good packets give 5.0; the zero test prevents dividing 0 by 0 before
    // anything is received.
    return total == 0 ? 0.0 : static_cast<double>(fcsErrors * 100U) / static_cast<double>(total);
}

std::string PacketErrorRatioText(ULONG fcsErrors, ULONG receivedOk) {
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", PacketErrorRatio(fcsErrors, receivedOk));
    return text;
}
