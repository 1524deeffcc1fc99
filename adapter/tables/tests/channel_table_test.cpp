/*
 * Checks the channel table against the channel-number formulas, the lookups at and beyond both
 * ends of the table, and the vendor test on adapter identifiers.
 */
#include <gtest/gtest.h>

#include <string>

#include "channel_table.h"
#include "kestrin_ids.h"

TEST(ChannelTable, FrequenciesFollowTheChannelNumbers) {
    // Every name carries its channel number: 2.4 GHz 2407 + 5n (14 is 2484), 4.9 GHz 4000 + 5n,
    // 5 GHz 5000 + 5n.
    for (size_t i = 0; i < ChannelCount; ++i) {
        std::string name = ChannelTable[i].name;
        ULONG n = std::stoul(name);
        ULONG mhz = i < 13 ? 2407 + 5 * n : i == 13 ? 2484 : i < 22 ? 4000 + 5 * n : 5000 + 5 * n;
        EXPECT_EQ(ChannelTable[i].frequencyKhz, mhz * 1000) << name;
    }
}

TEST(ChannelTable, LookupsAtTheEdges) {
    struct Case {
        ULONG position;
        const char* name;
        ULONG frequency;
    };
    // The last two positions reach 2412000 differently: 0x101 has low byte 1 and reads the first
    // entry, while 0xFFFFFFFF has low byte 255 and takes the fallback.
    for (const Case& c : {Case{1, "1", 2412000}, Case{14, "14", 2484000},
                          Case{15, "183@4.9GHz", 4915000}, Case{56, "165@5GHz", 5825000},
                          Case{0, "Unknown", 2412000}, Case{57, "Unknown", 2412000},
                          Case{0x101, "Unknown", 2412000}, Case{0xFFFFFFFF, "Unknown", 2412000}}) {
        EXPECT_EQ(ChannelNameFromPosition(c.position), c.name) << c.position;
        EXPECT_EQ(FrequencyFromPosition(c.position), c.frequency) << c.position;
    }
    EXPECT_EQ(ChannelNameFromFrequency(2484000), "14");
    EXPECT_EQ(ChannelNameFromFrequency(5180000), "36@5GHz");
    // One MHz above channel 1: the lookup does not round to a neighbour.
    EXPECT_EQ(ChannelNameFromFrequency(2413000), "Unknown");
}

TEST(AdapterIds, CarryTheVendorInTheLowHalf) {
    for (ULONG id : {AdapterId11b, AdapterIdAX20, AdapterIdAX10}) {
        EXPECT_TRUE(IsKestrinAdapterId(id));
    }
    // The device half stays a known one, so the vendor half alone must cause the refusal.
    EXPECT_FALSE(IsKestrinAdapterId(MakeAdapterId(KestrinVendorId + 1, KESTRIN_DEVICE_AX10)));
}
