/*
 * Checks the traffic an adapter makes up while associated and the counters, frames and link speed
 * that report it. The fixture tests join a network, let simulated time pass and read the counters
 * through their OIDs, while the Traffic tests call AddSlotTraffic directly, one time slot after
 * another. Traffic depends on the seed, the slot and the link conditions, so equal inputs must
 * give equal counters. Counters are 32 bits wide and wrap.
 */
#include <optional>

#include "adapter_fixture.h"

namespace {

using Statistics = AdapterFixture;

// Every counter the statistics pages show (desktop and CE), by its OID.
const NDIS_OID PageCounters[] = {
    OID_GEN_XMIT_OK,
    OID_GEN_XMIT_ERROR,
    OID_GEN_DIRECTED_FRAMES_XMIT,
    OID_GEN_DIRECTED_BYTES_XMIT,
    OID_GEN_MULTICAST_FRAMES_XMIT,
    OID_GEN_MULTICAST_BYTES_XMIT,
    OID_GEN_BROADCAST_FRAMES_XMIT,
    OID_GEN_BROADCAST_BYTES_XMIT,
    OID_802_3_XMIT_ONE_COLLISION,
    OID_802_3_XMIT_MORE_COLLISIONS,
    OID_802_3_XMIT_DEFERRED,
    OID_KS_TX_RETRY_TIMEOUTS,
    OID_KS_TX_TIMEOUTS,
    OID_GEN_RCV_OK,
    OID_GEN_RCV_ERROR,
    OID_GEN_RCV_NO_BUFFER,
    OID_GEN_DIRECTED_FRAMES_RCV,
    OID_GEN_DIRECTED_BYTES_RCV,
    OID_GEN_MULTICAST_FRAMES_RCV,
    OID_GEN_MULTICAST_BYTES_RCV,
    OID_GEN_BROADCAST_FRAMES_RCV,
    OID_GEN_BROADCAST_BYTES_RCV,
    OID_GEN_RCV_CRC_ERROR,
    OID_802_3_RCV_ERROR_ALIGNMENT,
};

// The twelve 802.11 counters, low halves, from the 104-byte form.
std::vector<ULONG> MacCounters(Statistics& test, SimAdapter& adapter) {
    // The form is an 8-byte head and twelve 8-byte counters, 8 + 12 * 8 = 104. Index i of the
    // result comes from offset 8 + 8 * i.
    std::vector<BYTE> buffer(104);
    EXPECT_EQ(test.Query(adapter, OID_802_11_STATISTICS, buffer), NDIS_STATUS_SUCCESS);
    std::vector<ULONG> counters;
    for (size_t offset = 8; offset < 104; offset += 8) {
        EXPECT_EQ(le::LoadU32(buffer.data() + offset + 4), 0u);  // 32-bit counters underneath
        counters.push_back(le::LoadU32(buffer.data() + offset));
    }
    return counters;
}

std::vector<ULONG> AllCounters(Statistics& test, SimAdapter& adapter) {
    // The 802.11 counters fill indexes 0 to 11 and PageCounters follows in its own order, so a
    // failure at "counter 12" is OID_GEN_XMIT_OK.
    std::vector<ULONG> counters = MacCounters(test, adapter);
    for (NDIS_OID oid : PageCounters) {
        counters.push_back(test.Ulong(adapter, oid));
    }
    return counters;
}

TEST_F(Statistics, EveryCounterMovesWhileAssociatedAndNoneWhileNot) {
    world.AddNetwork(Network(1, "home", 6, -78));
    // The stored SSID matches no network, so the adapter stays unassociated for the whole first
    // minute.
    SimAdapter& adapter = Make(AdapterModel::AX10, StoredSsid("elsewhere"));
    Pass(60s);
    for (ULONG counter : AllCounters(*this, adapter)) {
        EXPECT_EQ(counter, 0u);
    }
    SetSsid(adapter, "home");
    // The error counters must move as well, which is why the signal is weak at -78 dBm and the
    // time is long.
    Pass(10min);
    std::vector<ULONG> counters = AllCounters(*this, adapter);
    for (size_t i = 0; i < counters.size(); ++i) {
        EXPECT_NE(counters[i], 0u) << "counter " << i;
    }
}

TEST_F(Statistics, AWeakerSignalBringsMoreRetriesAndFailures) {
    struct Sample {
        ULONG ok, error, crc;
    };
    auto run = [this](LONG rssi) {
        // Each run has its own world, so the two samples differ only in signal strength. The
        // adapter is declared after the world it works in and is therefore destroyed before it.
        RadioWorld air;
        air.AddNetwork(Network(1, "home", 6, rssi));
        SimAdapter adapter(air, ConfigOf(AdapterModel::AX20));
        adapter.Start(now, {});
        adapter.Advance(now + 5min);
        return Sample{Ulong(adapter, OID_GEN_XMIT_OK), Ulong(adapter, OID_GEN_XMIT_ERROR),
                      Ulong(adapter, OID_GEN_RCV_CRC_ERROR)};
    };
    Sample strong = run(-50);
    Sample weak = run(-86);
    EXPECT_GT(strong.ok, weak.ok);
    EXPECT_LT(strong.error, weak.error);
    EXPECT_LT(strong.crc, weak.crc);
    // Fewer than one error for 50 good frames, which is under 2 percent.
    EXPECT_LT(strong.error * 50, strong.ok);  // a good link loses little
}

TEST_F(Statistics, AWrongKeyUnderOpenAuthenticationFailsEveryDataFrame) {
    world.AddNetwork(WepNetwork(1, "locked", "abcde"));
    SimAdapter& adapter = Make(AdapterModel::AX10);
    // The wrong key has the same length as the right one, so only its content differs. Open
    // authentication does not prove the key, so the association succeeds and the mismatch shows
    // only in the data frames.
    UseWep(adapter, Ndis802_11AuthModeOpen, "wrong");
    SetSsid(adapter, "locked");
    Pass(2min);
    EXPECT_TRUE(Associated(adapter));
    EXPECT_EQ(Ulong(adapter, OID_GEN_XMIT_OK), 0u);
    EXPECT_EQ(Ulong(adapter, OID_GEN_RCV_OK), 0u);
    EXPECT_EQ(Ulong(adapter, OID_GEN_DIRECTED_BYTES_XMIT), 0u);
    EXPECT_GT(Ulong(adapter, OID_GEN_XMIT_ERROR), 0u);
    EXPECT_GT(Ulong(adapter, OID_GEN_RCV_ERROR), 0u);
    EXPECT_GT(MacCounters(*this, adapter)[2], 0u);  // FailedCount
    std::vector<BYTE> frame(60, 0xFF);
    EXPECT_EQ(adapter.SendFrame(now, frame), NDIS_STATUS_FAILURE);
}

TEST_F(Statistics, ClearedByEitherFormOfTheClearRequest) {
    world.AddNetwork(Network(1, "home"));
    SimAdapter& adapter = Make(AdapterModel::AX10);
    for (size_t zeros : {4u, 104u}) {
        // Lets the counters move again before each clear, so that the second form also has
        // something to reset.
        Pass(1min);
        ASSERT_NE(Ulong(adapter, OID_GEN_RCV_OK), 0u);
        ASSERT_EQ(Set(adapter, OID_KS_CLEAR_STATISTICS, std::vector<BYTE>(zeros, 0)),
                  NDIS_STATUS_SUCCESS);
        // Read at the same simulated time as the clear, before new traffic can count.
        for (ULONG counter : AllCounters(*this, adapter)) {
            EXPECT_EQ(counter, 0u) << zeros;
        }
    }
    // Clearing does not stop the counting: one second later frames are coming in again.
    Pass(1s);
    EXPECT_NE(Ulong(adapter, OID_GEN_RCV_OK), 0u);
}

TEST(Traffic, CountersWrapAtThirtyTwoBits) {
    TrafficCounters counters;
    // Starts 256 bytes below the wrap, and the frame counter at its very last value, so a single
    // received frame takes that one to 0.
    counters.directedBytesRcv = 0xFFFFFF00;
    counters.rcvOk = 0xFFFFFFFF;
    ULONG64 bytes = counters.directedBytesRcv;
    ULONG64 frames = counters.rcvOk;
    FrameAddresses addresses{};
    for (ULONG64 slot = 0; slot < 100; ++slot) {
        ULONG before = counters.directedBytesRcv;
        ULONG framesBefore = counters.rcvOk;
        AddSlotTraffic(counters, 1, slot, {}, addresses, nullptr);
        // The difference is taken in unsigned 32 bits and stays right across a wrap: from
        // 0xFFFFFF00 to 0x00000100 it is 0x200. The 64-bit totals therefore hold what the counters
        // would show without wrapping.
        bytes += static_cast<ULONG>(counters.directedBytesRcv - before);
        frames += static_cast<ULONG>(counters.rcvOk - framesBefore);
    }
    EXPECT_GT(bytes, 0xFFFFFFFFull);
    EXPECT_EQ(counters.directedBytesRcv, static_cast<ULONG>(bytes));
    EXPECT_EQ(counters.rcvOk, static_cast<ULONG>(frames));
    // A counter that stopped at its maximum instead of wrapping would fail here.
    EXPECT_LT(counters.rcvOk, 0x1000u);
}

TEST(Traffic, TheSameSeedGivesTheSameTraffic) {
    TrafficCounters first;
    TrafficCounters second;
    TrafficConditions conditions;
    conditions.rssiDbm = -80;
    for (ULONG64 slot = 0; slot < 500; ++slot) {
        AddSlotTraffic(first, 7, slot, conditions, {}, nullptr);
        AddSlotTraffic(second, 7, slot, conditions, {}, nullptr);
    }
    // Compares the whole structure byte by byte, so a counter added later is covered without a
    // change here.
    EXPECT_EQ(std::memcmp(&first, &second, sizeof(first)), 0);
    TrafficCounters other;
    for (ULONG64 slot = 0; slot < 500; ++slot) {
        AddSlotTraffic(other, 8, slot, conditions, {}, nullptr);
    }
    EXPECT_NE(other.directedBytesRcv, first.directedBytesRcv);
}

TEST_F(Statistics, GeneratedFramesMatchTheReceiveCounters) {
    world.AddNetwork(Network(1, "home"));
    SimAdapter& adapter = Make(AdapterModel::AX20);
    Pass(AssociationDelay);
    ASSERT_TRUE(Associated(adapter));
    adapter.EnableFrameSource(true);
    // Read at the moment the frame source is switched on, so the difference taken later covers the
    // same span as the collected frames.
    ULONG before = Ulong(adapter, OID_GEN_RCV_OK);
    std::optional<SimTime> next = adapter.NextEventTime();
    ASSERT_TRUE(next.has_value());
    EXPECT_LE(*next - now, TrafficSlot);

    Pass(5s);
    std::vector<std::vector<BYTE>> frames = adapter.TakeReceivedFrames(now);
    // Each received frame that is counted must also be handed out, and none besides.
    EXPECT_EQ(frames.size(), Ulong(adapter, OID_GEN_RCV_OK) - before);
    const MacAddress& mac = adapter.Config().mac;
    size_t directed = 0;
    for (const std::vector<BYTE>& frame : frames) {
        EXPECT_GE(frame.size(), 60u);
        EXPECT_LE(frame.size(), 1514u);
        bool toUs = std::equal(mac.begin(), mac.end(), frame.begin());
        directed += toUs ? 1 : 0;
        // The lowest bit of the first address byte marks a multicast or broadcast destination.
        EXPECT_TRUE(toUs || (frame[0] & 1) != 0);  // ours, or a group address
    }
    EXPECT_GT(directed, frames.size() / 2);
    // Taking the frames empties the queue, so a second call at the same time finds nothing.
    EXPECT_TRUE(adapter.TakeReceivedFrames(now).empty());

    // Frames a protocol sends are counted by their destination.
    ULONG broadcast = Ulong(adapter, OID_GEN_BROADCAST_FRAMES_XMIT);
    // Filled with 0xFF, the frame has the broadcast address as its destination.
    std::vector<BYTE> frame(100, 0xFF);
    EXPECT_EQ(adapter.SendFrame(now, frame), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(Ulong(adapter, OID_GEN_BROADCAST_FRAMES_XMIT), broadcast + 1);
    // 13 bytes are one short of an Ethernet header.
    EXPECT_EQ(adapter.SendFrame(now, std::vector<BYTE>(13)), NDIS_STATUS_INVALID_PACKET);
}

TEST_F(Statistics, LinkSpeedAndQualityFollowTheSignal) {
    NetworkConfig home = Network(1, "home", 6, -50);
    world.AddNetwork(home);
    SimAdapter& adapter = Make(AdapterModel::AX10);
    Pass(AssociationDelay);
    // Link speed counts in units of 100 bit/s, so 540000 is 54 Mbit/s.
    EXPECT_EQ(Ulong(adapter, OID_GEN_LINK_SPEED), 540000u);
    // The CE edition reads the link quality as one byte.
    std::vector<BYTE> quality(1);
    ASSERT_EQ(Query(adapter, OID_KS_LINK_QUALITY, quality), NDIS_STATUS_SUCCESS);
    EXPECT_GE(quality[0], 80);
    EXPECT_LE(quality[0], 100);

    world.SetSignal(home.bssid, -87);
    Pass(1ms);
    EXPECT_LE(Ulong(adapter, OID_GEN_LINK_SPEED), 110000u);
    EXPECT_LT(Ulong(adapter, OID_KS_LINK_QUALITY), 30u);
    // A fixed rate the network offers is used as it is.
    SetUlong(adapter, OID_KS_RATE_INDEX, 7);  // 18 Mbit/s
    EXPECT_EQ(Ulong(adapter, OID_GEN_LINK_SPEED), 180000u);
}

}  // namespace

// On an 802.11g network each model uses what it and its network type setting allow: an
// 802.11b radio, or one set to DS, talks DS at 11 Mbit/s at most.
TEST_F(Statistics, TheLinkUsesOnlyWhatTheAdapterCanSend) {
    struct Case {
        AdapterModel model;
        std::optional<ULONG> networkType;  // set before associating
        bool dsOnlyNetwork;
        ULONG typeInUse;
        ULONG linkSpeed;
    };
    // The lower of the two sides decides. The AX20 drops to DS either through its own setting or
    // through a network that offers only DS rates.
    const Case cases[] = {
        {AdapterModel::AX10, std::nullopt, false, Ndis802_11OFDM24, 540000},
        {AdapterModel::Kestrin11b, std::nullopt, false, Ndis802_11DS, 110000},
        {AdapterModel::Kestrin11b, Ndis802_11Automode, false, Ndis802_11DS, 110000},
        {AdapterModel::AX20, Ndis802_11DS, false, Ndis802_11DS, 110000},
        {AdapterModel::AX20, std::nullopt, true, Ndis802_11DS, 110000},
    };
    BYTE last = 1;
    for (const Case& c : cases) {
        // A new id for each row gives each network its own BSSID and name.
        const BYTE id = last++;
        NetworkConfig network = Network(id, "g" + std::to_string(id), 6, -50);
        if (c.dsOnlyNetwork) {
            // The four 802.11b rates, each marked basic; the highest, 0x96, is 22 units of 500
            // kbit/s, or 11 Mbit/s.
            network.rates = {0x82, 0x84, 0x8B, 0x96};
        }
        world.AddNetwork(network);
        SimAdapter& adapter = Make(c.model);
        if (c.networkType) {
            // The type is set before the SSID, so that it already applies when the adapter
            // associates.
            ASSERT_EQ(SetUlong(adapter, OID_802_11_NETWORK_TYPE_IN_USE, *c.networkType),
                      NDIS_STATUS_SUCCESS);
        }
        SetSsid(adapter, std::string(network.ssid.begin(), network.ssid.end()));
        Pass(AssociationDelay);
        ASSERT_TRUE(Associated(adapter));
        EXPECT_EQ(Ulong(adapter, OID_802_11_NETWORK_TYPE_IN_USE), c.typeInUse);
        EXPECT_EQ(Ulong(adapter, OID_GEN_LINK_SPEED), c.linkSpeed);
        EXPECT_EQ(adapter.Status(now).linkSpeed, c.linkSpeed);
        // Takes the network off the air so that the next row's adapter finds only its own.
        world.RemoveNetwork(network.bssid);
    }
}
