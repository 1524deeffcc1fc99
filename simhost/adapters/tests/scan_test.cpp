/*
 * Checks what a scan finds and how the result is laid out in the BSSID list. Networks are placed
 * in the simulated world, the clock is moved through a scan, and the list is queried and walked
 * with BssidListReader. The list holds the result of the last finished scan, so changes on the air
 * stay unseen until another scan has run its full ScanDuration. Starting an adapter also starts a
 * scan.
 */
#include "adapter_fixture.h"
#include "win32/bssid_list.h"

namespace {

using Scan = AdapterFixture;

std::vector<BYTE> List(Scan& test, SimAdapter& adapter) {
    // The buffer starts at the largest size used, and Query cuts it to the bytes written, so the
    // size of the returned list is the size of the answer.
    std::vector<BYTE> list(BSSID_LIST_BUFFER_SIZE);
    EXPECT_EQ(test.Query(adapter, OID_802_11_BSSID_LIST, list), NDIS_STATUS_SUCCESS);
    return list;
}

std::vector<std::string> Ssids(const std::vector<BYTE>& list) {
    std::vector<std::string> ssids;
    BssidListReader reader(list);
    NDIS_WLAN_BSSID_EX item;
    while (reader.Next(item)) {
        // The name is bounded by SsidLength, not by a terminating zero. A hidden SSID has length 0
        // and gives an empty string.
        ssids.emplace_back(item.Ssid.Ssid, item.Ssid.Ssid + item.Ssid.SsidLength);
    }
    return ssids;
}

TEST_F(Scan, TheListIsFreshAboutOneAndAHalfSecondsAfterTheScan) {
    world.AddNetwork(Network(1, "first"));
    SimAdapter& adapter = Make(AdapterModel::AX10);
    EXPECT_EQ(Ssids(List(*this, adapter)), std::vector<std::string>{});  // scanning at start
    Pass(ScanDuration);
    EXPECT_EQ(Ssids(List(*this, adapter)), std::vector<std::string>{"first"});

    world.AddNetwork(Network(2, "second", 1));
    // Only the BSSID is needed here; the same id gives the same BSSID whatever the name.
    world.RemoveNetwork(Network(1, "").bssid);
    Pass(10s);
    EXPECT_EQ(Ssids(List(*this, adapter)), std::vector<std::string>{"first"});  // stale
    ASSERT_EQ(Set(adapter, OID_802_11_BSSID_LIST_SCAN, {0, 0, 0, 0}), NDIS_STATUS_SUCCESS);
    // One millisecond before the scan ends the old list is still returned; the next millisecond
    // replaces it.
    Pass(ScanDuration - 1ms);
    EXPECT_EQ(Ssids(List(*this, adapter)), std::vector<std::string>{"first"});
    Pass(1ms);
    EXPECT_EQ(Ssids(List(*this, adapter)), std::vector<std::string>{"second"});
}

TEST_F(Scan, OnlyTheChannelsTheAdapterMayUseAreHeard) {
    world.AddNetwork(Network(1, "six", 6));
    world.AddNetwork(Network(2, "thirteen", 13));
    world.AddNetwork(Network(3, "thirty-six", 30));
    world.AddNetwork(Network(4, "faint", 1, SensitivityDbm - 1));
    struct Case {
        AdapterModel model;
        ULONG zone;
        std::vector<std::string> heard;
    };
    // "thirteen" is heard only where zone 2 allows it, and "thirty-six", a 5 GHz channel at
    // position 30, only by the AX10. "faint" lies 1 dB below the sensitivity limit and appears in
    // no row.
    const Case cases[] = {
        {AdapterModel::AX10, 0, {"six", "thirty-six"}},
        {AdapterModel::AX10, 2, {"six", "thirteen", "thirty-six"}},
        {AdapterModel::AX20, 0, {"six"}},
        {AdapterModel::Kestrin11b, 2, {"six", "thirteen"}},
    };
    for (const Case& c : cases) {
        AdapterConfig config = ConfigOf(c.model);
        config.zone = c.zone;
        SimAdapter& adapter = Make(config);
        adapter.Advance(now + ScanDuration);
        EXPECT_EQ(Ssids(List(*this, adapter)), c.heard) << c.zone;
    }
    // A radio that is off hears nothing.
    SimAdapter& off = Make(AdapterModel::AX10);
    // The scan begun at the start is still running, so switching the radio off has to empty its
    // result too.
    SetUlong(off, OID_KS_RADIO_OFF, 1);
    off.Advance(now + ScanDuration);
    EXPECT_TRUE(Ssids(List(*this, off)).empty());
}

TEST_F(Scan, ItemsInThePublishedLayout) {
    NetworkConfig open = Network(1, "open cafe", 11, -67);
    NetworkConfig locked = WepNetwork(2, "", "abcdefghijklm");  // a hidden SSID
    locked.kind = NetworkKind::AdHoc;
    locked.beaconPeriod = 200;
    locked.atimWindow = 10;
    locked.rates = {0x82, 0x84, 0x0B, 0x16};
    NetworkConfig fiveGigahertz = Network(3, "five", 30, -75);
    for (const NetworkConfig& network : {open, locked, fiveGigahertz}) {
        world.AddNetwork(network);
    }
    SimAdapter& adapter = Make(AdapterModel::AX10);
    Pass(ScanDuration);
    std::vector<BYTE> list = List(*this, adapter);

    BssidListReader reader(list);
    EXPECT_EQ(reader.StatedCount(), 3u);
    NDIS_WLAN_BSSID_EX item;
    std::span<const BYTE> ies;
    // Starts at 4 for the item count that precedes the first item. Adding each Length must end
    // exactly at the size of the list.
    size_t walked = 4;
    // The items are expected in the order in which the networks were added.
    for (const NetworkConfig& network : {open, locked, fiveGigahertz}) {
        SCOPED_TRACE(network.bssid[5]);
        ASSERT_TRUE(reader.Next(item, &ies));
        EXPECT_EQ(item.Length % 4, 0u);
        // Each item is padded to a multiple of four so that the next one is aligned: a sum of 145
        // becomes 148.
        EXPECT_EQ(item.Length, (NDIS_WLAN_BSSID_EX_FIXED_SIZE + item.IELength + 3) & ~3u);
        walked += item.Length;
        EXPECT_TRUE(std::equal(network.bssid.begin(), network.bssid.end(), item.MacAddress));
        EXPECT_EQ(item.Ssid.SsidLength, network.ssid.size());
        EXPECT_EQ(item.Privacy, network.privacy ? 1u : 0u);
        EXPECT_LE(std::abs(item.Rssi - network.rssiDbm), MaxSignalDriftDb);
        // The reported signal drifts with the BSSID and the time, so the expected value is
        // computed for the same moment.
        EXPECT_EQ(item.Rssi, network.rssiDbm + SignalDrift(network.bssid, now));
        EXPECT_EQ(item.NetworkTypeInUse, NetworkTypeOf(network));
        EXPECT_EQ(item.Configuration.Length, 32u);
        EXPECT_EQ(item.Configuration.BeaconPeriod, network.beaconPeriod);
        EXPECT_EQ(item.Configuration.ATIMWindow, network.atimWindow);
        EXPECT_EQ(item.Configuration.DSConfig, FrequencyFromPosition(network.channelPosition));
        EXPECT_EQ(item.InfrastructureMode, network.kind == NetworkKind::AdHoc ? 0u : 1u);
        std::vector<BYTE> rates = EffectiveRates(network);
        EXPECT_TRUE(std::equal(rates.begin(), rates.end(), item.SupportedRates));
        // The beacon's elements: fixed fields, then the SSID element.
        ASSERT_GE(ies.size(), 14u);
        EXPECT_EQ(le::LoadU16(ies.data() + 8), network.beaconPeriod);
        EXPECT_EQ(ies[12], 0);
        EXPECT_EQ(ies[13], network.ssid.size());
    }
    EXPECT_EQ(list.size(), walked);
    // 802.11b/g rates carry their basic-rate bit.
    EXPECT_EQ(Ssids(list)[0], "open cafe");
    FindBssid(list, 0, item);
    // Rates count in units of 500 kbit/s, with the top bit marking a basic rate: 0x82 is 1 Mbit/s
    // and basic, 0x0C is 6 Mbit/s without the mark.
    EXPECT_EQ(item.SupportedRates[0], 0x82);
    EXPECT_EQ(item.SupportedRates[4], 0x0C);

    // Too small a buffer for the whole list: nothing written, the size needed told.
    std::vector<BYTE> small(list.size() - 1);
    ULONG written = 0;
    ULONG needed = 0;
    EXPECT_EQ(adapter.Query(now, OID_802_11_BSSID_LIST, small.data(),
                            static_cast<ULONG>(small.size()), written, needed),
              NDIS_STATUS_INVALID_LENGTH);
    EXPECT_EQ(needed, list.size());
}

}  // namespace
