// The Statistic page's rows: the labels of the slot's transmit and receive counters, each
// counter's text, and the packet error ratio computed from them. ravctl's `watch` prints the same
// counters and ratio from the same code.
#pragma once

#include <string>

#include "adapter_slot.h"

// Rows of the two lists, in the order of the slot's counter blocks.
extern const char* const TransmitCounterLabels[TransmitCounterCount];
extern const char* const ReceiveCounterLabels[ReceiveCounterCount];

// Receive rows the ratio is computed from, and the ratio's own row.
inline constexpr int ReceivedOkRow = 0;
inline constexpr int FcsErrorRow = 15;
inline constexpr int ErrorRatioRow = 16;

// "%d" of the 32-bit counter: a counter above 2147483647 shows negative, as on the page.
std::string CounterText(ULONG counter);
// (f x 100) / (r + f), with the product and the sum in unsigned 32-bit arithmetic as the counters
// wrap, the division in floating point, and 0 when the sum is 0. f: FCS errors, r: packets
// received OK.
double PacketErrorRatio(ULONG fcsErrors, ULONG receivedOk);
// "%3.2f" of the ratio.
std::string PacketErrorRatioText(ULONG fcsErrors, ULONG receivedOk);
