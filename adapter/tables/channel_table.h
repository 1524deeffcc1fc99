// The one channel table: channels are numbered by their 1-based position (private channel OID,
// channel availability, the Config page's list) and DSConfig fields carry the frequency in kHz.
#pragma once

#include <array>
#include <string>

#include "win32/types.h"

struct ChannelEntry {
    const char* name;
    ULONG frequencyKhz;
};

inline constexpr size_t ChannelCount = 56;

// Index 0 is position 1.
extern const std::array<ChannelEntry, ChannelCount> ChannelTable;

// The name of the entry whose frequency equals the value exactly, else "Unknown".
std::string ChannelNameFromFrequency(ULONG frequencyKhz);
// The name at position 1 to 56, else "Unknown".
std::string ChannelNameFromPosition(ULONG position);
// The frequency of the position's low byte for positions 1 to 56, else 2412000.
ULONG FrequencyFromPosition(ULONG position);
// The 1-based position of the frequency, or 0 when no entry has it.
ULONG PositionFromFrequency(ULONG frequencyKhz);
