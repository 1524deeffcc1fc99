/*
 * Checks which networks count as valid, the type and rates derived from them, the bookkeeping of
 * RadioWorld and the signal drift. Each test builds its own networks and worlds, so no state
 * passes from one test to the next. Times are passed in as plain values and the drift depends on
 * nothing else but the address, so the expected values hold in every run.
 */
#include <gtest/gtest.h>

#include <set>

#include "world/radio_world.h"
#include "world/signal_drift.h"

namespace {

using namespace std::chrono_literals;

// Networks made here differ in BSSID only by the last byte, so that byte is the identity the world
// sees. The SSID is copied without its terminating zero; everything else keeps the defaults of
// NetworkConfig.
NetworkConfig Network(BYTE last, const char* ssid) {
    NetworkConfig network;
    network.ssid.assign(ssid, ssid + std::char_traits<char>::length(ssid));
    network.bssid = {0x00, 0x11, 0x22, 0x33, 0x44, last};
    return network;
}

TEST(NetworkConfig, Validity) {
    struct Case {
        const char* what;
        void (*change)(NetworkConfig&);
        bool valid;
    };
    const Case cases[] = {
        {"plain", [](NetworkConfig&) {}, true},
        {"32-byte SSID", [](NetworkConfig& n) { n.ssid.assign(32, 'x'); }, true},
        {"33-byte SSID", [](NetworkConfig& n) { n.ssid.assign(33, 'x'); }, false},
        {"channel 0", [](NetworkConfig& n) { n.channelPosition = 0; }, false},
        {"channel 56", [](NetworkConfig& n) { n.channelPosition = 56; }, true},
        {"channel 57", [](NetworkConfig& n) { n.channelPosition = 57; }, false},
        {"privacy with a key nobody knows", [](NetworkConfig& n) { n.privacy = true; }, true},
        {"key without privacy", [](NetworkConfig& n) { n.wepKey.assign(5, 1); }, false},
        {"shared key without privacy",
         [](NetworkConfig& n) { n.authentication = NetworkAuthentication::Shared; }, false},
        {"privacy, 13-byte key",
         [](NetworkConfig& n) {
             n.privacy = true;
             n.wepKey.assign(13, 1);
         },
         true},
        {"privacy, 6-byte key",
         [](NetworkConfig& n) {
             n.privacy = true;
             n.wepKey.assign(6, 1);
         },
         false},
        {"17 rates", [](NetworkConfig& n) { n.rates.assign(17, 2); }, false},
        {"beacon period 0", [](NetworkConfig& n) { n.beaconPeriod = 0; }, false},
    };
    // Each case changes a fresh network that is valid as it stands, so a refusal can only come
    // from that one change.
    for (const Case& c : cases) {
        NetworkConfig network = Network(1, "net");
        c.change(network);
        EXPECT_EQ(IsValidNetwork(network), c.valid) << c.what;
    }
}

TEST(NetworkConfig, BandAndTypeFollowChannelAndRates) {
    NetworkConfig g = Network(1, "g");
    EXPECT_EQ(NetworkTypeOf(g), 3u);
    // Rates count units of 500 kbit/s: 108 is 54 Mbit/s, and 22 below is 11 Mbit/s.
    EXPECT_EQ(HighestRate(g), 108);
    NetworkConfig b = g;
    // The top bit marks a basic rate and is not part of the speed: 0x82 is rate 2 with the mark,
    // 0x16 is rate 22 without it.
    b.rates = {0x82, 0x84, 0x0B, 0x16};
    EXPECT_EQ(NetworkTypeOf(b), 1u);
    EXPECT_EQ(HighestRate(b), 22);
    NetworkConfig a = g;
    a.channelPosition = 30;  // 36@5GHz
    EXPECT_EQ(NetworkTypeOf(a), 2u);
    EXPECT_EQ(EffectiveRates(a).front(), 0x8C);
    NetworkConfig cell = g;
    cell.kind = NetworkKind::AdHoc;
    EXPECT_EQ(NetworkTypeOf(cell), 1u);
    // Rates given without basic-rate bits get the band's mandatory ones.
    b.rates = {2, 4, 11, 22, 12, 108};
    // 2, 4, 11 and 22 gain 0x80 (11 is 0x0B and becomes 0x8B); 12 and 108 are not mandatory in
    // this band and stay unmarked.
    EXPECT_EQ(EffectiveRates(b), (std::vector<BYTE>{0x82, 0x84, 0x8B, 0x96, 12, 108}));
    a.rates = {12, 18, 24, 48};
    // On this channel the marked rates are 12, 24 and 48, giving 0x8C, 0x98 and 0xB0, while 18
    // stays as it is.
    EXPECT_EQ(EffectiveRates(a), (std::vector<BYTE>{0x8C, 18, 0x98, 0xB0}));
    a.rates = {0x8C, 24};  // bits given are kept as they are
    EXPECT_EQ(EffectiveRates(a), (std::vector<BYTE>{0x8C, 24}));
}

TEST(RadioWorld, ScenarioNetworksByBssid) {
    RadioWorld world;
    EXPECT_TRUE(world.AddNetwork(Network(1, "one")));
    EXPECT_FALSE(world.AddNetwork(Network(1, "again")));  // BSSID taken
    NetworkConfig invalid = Network(2, "bad");
    invalid.channelPosition = 0;
    EXPECT_FALSE(world.AddNetwork(invalid));

    NetworkConfig changed = Network(1, "renamed");
    // The BSSID finds the entry to replace, so the SSID can change under the same identity.
    EXPECT_TRUE(world.SetNetwork(changed));
    EXPECT_FALSE(world.SetNetwork(Network(9, "unknown")));
    EXPECT_TRUE(world.SetSignal(changed.bssid, -80));
    EXPECT_FALSE(world.SetSignal(Network(9, "").bssid, -80));

    std::vector<NetworkConfig> networks = world.ScenarioNetworks();
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(networks[0].ssid, changed.ssid);
    EXPECT_EQ(networks[0].rssiDbm, -80);

    EXPECT_TRUE(world.RemoveNetwork(changed.bssid));
    EXPECT_FALSE(world.RemoveNetwork(changed.bssid));
    EXPECT_TRUE(world.ScenarioNetworks().empty());
}

TEST(RadioWorld, AdaptersHearEachOtherButNotThemselves) {
    RadioWorld world;
    world.AddNetwork(Network(1, "scenario"));
    OwnerId a = world.NewOwner();
    OwnerId b = world.NewOwner();
    EXPECT_NE(a, b);
    EXPECT_TRUE(world.Publish(a, Network(0xA1, "cell of a")));
    EXPECT_FALSE(world.Publish(b, Network(0xA1, "steals a's BSSID")));
    EXPECT_FALSE(world.Publish(b, Network(1, "steals the scenario's BSSID")));
    // The scenario's owner id is no adapter's identity, so it cannot publish.
    EXPECT_FALSE(world.Publish(ScenarioOwner, Network(0xB1, "nobody")));
    // A second publication replaces the first: one network of its own per adapter.
    EXPECT_TRUE(world.Publish(a, Network(0xA2, "cell of a, moved")));

    // Only the scenario's network is left for this listener, as its own cell is filtered out.
    EXPECT_EQ(world.HeardBy(a, 0s).size(), 1u);
    std::vector<HeardNetwork> heardByB = world.HeardBy(b, 0s);
    ASSERT_EQ(heardByB.size(), 2u);
    // Index 1 relies on the answer keeping the scenario's network, added first, in front of the
    // published one.
    EXPECT_EQ(heardByB[1].owner, a);
    EXPECT_EQ(heardByB[1].network.bssid[5], 0xA2);
    EXPECT_FALSE(world.Hear(a, Network(0xA2, "").bssid, 0s).has_value());
    EXPECT_TRUE(world.Hear(b, Network(0xA2, "").bssid, 0s).has_value());
    // The scenario cannot remove an adapter's network; the adapter withdraws it.
    EXPECT_FALSE(world.RemoveNetwork(Network(0xA2, "").bssid));
    world.Withdraw(a);
    EXPECT_EQ(world.HeardBy(b, 0s).size(), 1u);
}

TEST(RadioWorld, ObserversHearEveryChange) {
    RadioWorld world;
    int calls = 0;
    int subscription = world.Subscribe([&calls] { ++calls; });
    world.AddNetwork(Network(1, "x"));
    world.SetSignal(Network(1, "").bssid, -60);
    world.AddNetwork(Network(1, "x"));  // refused: no change, no call
    OwnerId owner = world.NewOwner();
    world.Publish(owner, Network(2, "own"));
    world.Withdraw(owner);
    world.Withdraw(owner);  // nothing left to withdraw
    // The four calls are the first add, the signal change, the publication and the first
    // withdrawal.
    EXPECT_EQ(calls, 4);
    world.Unsubscribe(subscription);
    world.RemoveNetwork(Network(1, "").bssid);
    EXPECT_EQ(calls, 4);
}

TEST(SignalDrift, SmallSteadyWithinASecondAndMovingOverTime) {
    MacAddress transmitter = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::set<LONG> seen;
    for (int second = 0; second < 200; ++second) {
        SimTime start = std::chrono::seconds(second);
        LONG drift = SignalDrift(transmitter, start);
        EXPECT_LE(std::abs(drift), MaxSignalDriftDb);
        // Each start lies on a whole second, so 999 ms later is still the same drift period and
        // must give the same value.
        EXPECT_EQ(SignalDrift(transmitter, start + 999ms), drift);
        seen.insert(drift);
    }
    // All five values from -2 to +2 must turn up within the 200 seconds; a drift stuck on part of
    // the range fails here.
    EXPECT_EQ(seen.size(), static_cast<size_t>(2 * MaxSignalDriftDb + 1));

    RadioWorld world;
    NetworkConfig network = Network(1, "x");
    network.rssiDbm = -70;
    world.AddNetwork(network);
    for (SimTime t : {0s, 5s, 17s}) {
        // The listener here is the scenario's own id, which must still hear the scenario's
        // networks.
        EXPECT_EQ(world.HeardBy(ScenarioOwner, t)[0].rssiDbm, -70 + SignalDrift(network.bssid, t));
    }
}

}  // namespace
