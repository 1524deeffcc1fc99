/*
 * Converts between a channel's 1-based position, its name and its frequency in kHz, all from one
 * constant array. Position lookups index the array at position minus one, while a name for a
 * frequency goes through the linear scan of PositionFromFrequency, whose 0 means no match.
 */
#include "channel_table.h"

namespace {

constexpr ULONG Mhz(ULONG mhz) { return mhz * 1000; }

}  // namespace

// The order is the numbering: inserting or moving an entry renumbers the ones after it. Band
// suffixes keep repeated channel numbers apart, as "7" (2442 MHz) and "7@5GHz" (5035 MHz). With
// fewer than ChannelCount entries this would still compile, leaving null names at the end.
const std::array<ChannelEntry, ChannelCount> ChannelTable = {{
    {"1", Mhz(2412)},          {"2", Mhz(2417)},          {"3", Mhz(2422)},
    {"4", Mhz(2427)},          {"5", Mhz(2432)},          {"6", Mhz(2437)},
    {"7", Mhz(2442)},          {"8", Mhz(2447)},          {"9", Mhz(2452)},
    {"10", Mhz(2457)},         {"11", Mhz(2462)},         {"12", Mhz(2467)},
    {"13", Mhz(2472)},         {"14", Mhz(2484)},         {"183@4.9GHz", Mhz(4915)},
    {"184@4.9GHz", Mhz(4920)}, {"185@4.9GHz", Mhz(4925)}, {"187@4.9GHz", Mhz(4935)},
    {"188@4.9GHz", Mhz(4940)}, {"189@4.9GHz", Mhz(4945)}, {"192@4.9GHz", Mhz(4960)},
    {"196@4.9GHz", Mhz(4980)}, {"7@5GHz", Mhz(5035)},     {"8@5GHz", Mhz(5040)},
    {"9@5GHz", Mhz(5045)},     {"11@5GHz", Mhz(5055)},    {"12@5GHz", Mhz(5060)},
    {"16@5GHz", Mhz(5080)},    {"34@5GHz", Mhz(5170)},    {"36@5GHz", Mhz(5180)},
    {"38@5GHz", Mhz(5190)},    {"40@5GHz", Mhz(5200)},    {"42@5GHz", Mhz(5210)},
    {"44@5GHz", Mhz(5220)},    {"46@5GHz", Mhz(5230)},    {"48@5GHz", Mhz(5240)},
    {"52@5GHz", Mhz(5260)},    {"56@5GHz", Mhz(5280)},    {"60@5GHz", Mhz(5300)},
    {"64@5GHz", Mhz(5320)},    {"100@5GHz", Mhz(5500)},   {"104@5GHz", Mhz(5520)},
    {"108@5GHz", Mhz(5540)},   {"112@5GHz", Mhz(5560)},   {"116@5GHz", Mhz(5580)},
    {"120@5GHz", Mhz(5600)},   {"124@5GHz", Mhz(5620)},   {"128@5GHz", Mhz(5640)},
    {"132@5GHz", Mhz(5660)},   {"136@5GHz", Mhz(5680)},   {"140@5GHz", Mhz(5700)},
    {"149@5GHz", Mhz(5745)},   {"153@5GHz", Mhz(5765)},   {"157@5GHz", Mhz(5785)},
    {"161@5GHz", Mhz(5805)},   {"165@5GHz", Mhz(5825)},
}};

std::string ChannelNameFromFrequency(ULONG frequencyKhz) {
    ULONG position = PositionFromFrequency(frequencyKhz);
    // Zero must be caught before the subtraction, which would wrap around in unsigned arithmetic.
    return position != 0 ? ChannelTable[position - 1].name : "Unknown";
}

std::string ChannelNameFromPosition(ULONG position) {
    if (position < 1 || position > ChannelCount) {
        return "Unknown";
    }
    return ChannelTable[position - 1].name;
}

ULONG FrequencyFromPosition(ULONG position) {
    // Higher bytes are dropped here but not in ChannelNameFromPosition: 0x10E gives 2484000 as
    // position 14, yet its name is "Unknown".
    ULONG low = position & 0xFF;
    if (low < 1 || low > ChannelCount) {
        return Mhz(2412);
    }
    return ChannelTable[low - 1].frequencyKhz;
}

ULONG PositionFromFrequency(ULONG frequencyKhz) {
    for (size_t i = 0; i < ChannelCount; ++i) {
        // Only an exact kHz value matches: 5180000 is found at index 29 and returns 30.
        if (ChannelTable[i].frequencyKhz == frequencyKhz) {
            return static_cast<ULONG>(i + 1);
        }
    }
    return 0;
}
