// The Config page's lists apart from the controls: what each mode and network type offers and how
// a desired value the list does not hold is corrected.
#include <gtest/gtest.h>

#include <cstring>

#include "config_lists.h"
#include "kestrin_ids.h"

namespace {

std::vector<ULONG> Values(const std::vector<ListEntry>& entries) {
    std::vector<ULONG> values;
    for (const ListEntry& entry : entries) {
        values.push_back(entry.value);
    }
    return values;
}

// NDIS_802_11_NETWORK_TYPE_LIST with the given entries (the count first).
void Supported(std::initializer_list<ULONG> types, BYTE (&list)[24]) {
    std::memset(list, 0, sizeof list);
    list[0] = static_cast<BYTE>(types.size());
    size_t entry = 0;
    for (ULONG type : types) {
        std::memcpy(list + 4 + 4 * entry++, &type, 4);
    }
}

TEST(ConfigListsTest, NetworkTypesFollowTheModeAndTheSupportedList) {
    BYTE list[24];
    Supported({1, 3}, list);
    // Ad hoc and access point: 802.11b only, whatever the adapter supports.
    EXPECT_EQ(Values(NetworkTypeEntries(0, list)), (std::vector<ULONG>{1}));
    EXPECT_EQ(Values(NetworkTypeEntries(2, list)), (std::vector<ULONG>{1}));
    // Infrastructure: "Auto", then b, g, a as supported; "802.11a" absent here.
    EXPECT_EQ(Values(NetworkTypeEntries(1, list)), (std::vector<ULONG>{4, 1, 3}));
    Supported({2, 1, 3, 4}, list);
    EXPECT_EQ(Values(NetworkTypeEntries(1, list)), (std::vector<ULONG>{4, 1, 3, 2}));
    // Only five entries are looked at, however large the count claims to be.
    BYTE lying[24] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Values(NetworkTypeEntries(1, lying)), (std::vector<ULONG>{4}));
}

TEST(ConfigListsTest, RatesFollowTheNetworkTypeAndTheAdapter) {
    EXPECT_EQ(Values(RateEntries(1, AdapterIdAX10)), (std::vector<ULONG>{0, 1, 2, 3, 12}));
    EXPECT_EQ(Values(RateEntries(1, AdapterId11b)), (std::vector<ULONG>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Values(RateEntries(2, AdapterIdAX10)),
              (std::vector<ULONG>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(RateEntries(3, AdapterId11b).size(), 13u);
    EXPECT_EQ(Values(RateEntries(4, AdapterIdAX10)), (std::vector<ULONG>{12}));
    EXPECT_EQ(Values(RateEntries(4, AdapterId11b)), (std::vector<ULONG>{4}));
    EXPECT_EQ(RateEntries(1, 0).back().textId, 1007u);  // "Auto Rate"
}

TEST(ConfigListsTest, ARateOutsideTheListBecomesAutoRate) {
    const struct {
        BYTE networkType;
        ULONG adapterId;
        ULONG desired;
        ULONG chosen;
    } cases[] = {
        {1, AdapterIdAX10, 7, 12},  // above "11 Mbps" but not "Auto Rate": the last entry
        {1, AdapterIdAX10, 2, 2},  {2, AdapterIdAX10, 0, 12}, {3, AdapterIdAX10, 11, 11},
        {1, AdapterId11b, 12, 4},  {4, AdapterIdAX10, 3, 12},
    };
    for (const auto& c : cases) {
        const std::vector<ListEntry> entries = RateEntries(c.networkType, c.adapterId);
        const int position = ChooseRatePosition(entries, c.desired);
        ASSERT_GE(position, 0);
        EXPECT_EQ(entries[static_cast<size_t>(position)].value, c.chosen)
            << "type " << int(c.networkType) << " rate " << c.desired;
    }
}

TEST(ConfigListsTest, ChannelsFollowTheBandAndTheAvailability) {
    BYTE all[56];
    std::memset(all, 1, sizeof all);
    EXPECT_EQ(ChannelEntries(1, all).size(), 15u);  // "Default" and 1 to 14
    EXPECT_EQ(ChannelEntries(4, all).size(), 57u);
    const std::vector<ListEntry> a = ChannelEntries(2, all);
    ASSERT_EQ(a.size(), 43u);
    EXPECT_EQ(a[1].value, 15u);
    // 6 is outside the 5 GHz list: "Default".
    EXPECT_EQ(ChooseChannelPosition(a, 6), 0);
    EXPECT_EQ(a[static_cast<size_t>(ChooseChannelPosition(a, 20))].value, 20u);

    BYTE none[56] = {};
    const std::vector<ListEntry> empty = ChannelEntries(3, none);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].textId, 1006u);  // "Default"
    EXPECT_EQ(ChooseChannelPosition(empty, 6), 0);

    BYTE some[56] = {};
    some[0] = some[5] = some[10] = 1;  // channels 1, 6, 11
    const std::vector<ListEntry> b = ChannelEntries(1, some);
    EXPECT_EQ(Values(b), (std::vector<ULONG>{0, 1, 6, 11}));
    EXPECT_EQ(b[2].text, "6");
    EXPECT_EQ(ChooseChannelPosition(b, 6), 2);
    EXPECT_EQ(ChooseChannelPosition(b, 3), 0);   // inside the range, not usable
    EXPECT_EQ(ChooseChannelPosition(b, 12), 0);  // beyond the last
}

TEST(ConfigListsTest, ModeTablesMapBothWays) {
    for (int radio = 0; radio < 3; ++radio) {
        EXPECT_EQ(RadioIndexOfMode(RadioModeTable[radio]), radio);
    }
    EXPECT_EQ(RadioIndexOfMode(2), 1);  // automatic is shown as infrastructure
    EXPECT_EQ(RadioIndexOfMode(200), 1);
}

}  // namespace
