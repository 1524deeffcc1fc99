// The poll thread against the simulated adapters: one cycle's requests in order, associated and
// not; unchecked queries that fail leaving 0xFFFFFFFF; counters only behind OID_GEN_XMIT_OK; a
// handle that stopped working; the radio state changing under the slot.
#include <gtest/gtest.h>

#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "slot_fixture.h"
#include "win32/ndis_oids.h"

namespace {

constexpr const char* kAx10 = "{00000000-0000-0000-0000-0000000C0001}";
constexpr BYTE kAx10Mac[6] = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01};
constexpr const char* kForeign = "{00000000-0000-0000-0000-0000000C0002}";
constexpr BYTE kForeignMac[6] = {0x00, 0x1B, 0x0F, 0x00, 0x00, 0x02};

// An AX10 and another maker's wireless adapter; `networks` decides whether they associate.
std::string Computer(const std::string& networks) {
    return R"({"os": {"name": "xp", "servicePack": 2},
      "adapters": [
        {"model": "AX10", "mac": "00:0A:1B:00:00:01", "instance": 7, "zeroConfig": false,
         "deviceName": "{00000000-0000-0000-0000-0000000C0001}"},
        {"model": "foreign", "mac": "00:1B:0F:00:00:02", "instance": 8, "zeroConfig": false,
         "deviceName": "{00000000-0000-0000-0000-0000000C0002}"}],
      "networks": )" +
           networks + "}";
}
const std::string kLobby =
    R"([{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6, "rssi": -52}])";

// After OID_GEN_XMIT_OK: the transmit rows, the receive rows, the 802.11 statistics, and the
// maker's two time-out counters.
const std::vector<NDIS_OID> kCounterOids = {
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
    OID_802_11_STATISTICS,
    OID_KS_TX_RETRY_TIMEOUTS,
    OID_KS_TX_TIMEOUTS,
};

std::vector<NDIS_OID> Joined(std::vector<NDIS_OID> first, const std::vector<NDIS_OID>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

using PollThreadTest = SlotTest;

TEST_F(PollThreadTest, AssociatedCycleInOrder) {
    BootSlots(Computer(kLobby));
    clock->Advance(3s);
    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));
    RunPollCycles(5);  // traffic flows
    const ULONGLONG before = LastSequence();

    RunPollCycles(1);

    const std::vector<NDIS_OID> linkState = {
        OID_802_11_BSSID,
        OID_802_11_SSID,
        OID_802_11_INFRASTRUCTURE_MODE,
        OID_802_11_CONFIGURATION,
        OID_KS_CHANNEL,
        OID_GEN_LINK_SPEED,
        OID_802_11_WEP_STATUS,
        OID_802_11_AUTHENTICATION_MODE,
        OID_802_11_NETWORK_TYPE_IN_USE,
        OID_802_11_POWER_MODE,
        OID_802_11_FRAGMENTATION_THRESHOLD,
        OID_802_11_RTS_THRESHOLD,
        OID_802_11_RX_ANTENNA_SELECTED,
        OID_802_11_TX_ANTENNA_SELECTED,
        OID_802_11_RSSI,
        OID_KS_LINK_QUALITY,
    };
    const std::vector<NDIS_OID> cycle = Joined(Joined(linkState, kCounterOids), {OID_KS_RADIO_OFF});
    EXPECT_EQ(OidsSince(before, kAx10), cycle);

    // On the real clock the runs of queries that do not depend on each other's answers go out
    // together, answered into slots: the adapter is still asked the same, in the same order.
    const ULONGLONG manualEnd = LastSequence();
    {
        win32::ClockScope realClock(std::make_shared<win32::RealClock>());
        PollAdapterOnce(AdapterSlots[0]);
    }
    EXPECT_EQ(OidsSince(manualEnd, kAx10), cycle);

    const AdapterSlotState state = AdapterSlots[0].Copy();
    EXPECT_EQ(state.associated, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.ssid.Ssid), state.ssid.SsidLength),
              "Lobby");
    EXPECT_EQ(FormatMacAddress(state.bssid), "02:10:00:00:00:01");
    EXPECT_EQ(state.channel, 6u);
    EXPECT_EQ(state.configuration.DSConfig, 2437000u);
    EXPECT_GE(state.rssi, -54);
    EXPECT_LE(state.rssi, -50);
    EXPECT_EQ(state.infrastructureMode, 1u);
    EXPECT_EQ(state.encryptionStatus, 1u);  // WEP disabled
    EXPECT_EQ(state.fragThreshold, 2312u);
    EXPECT_GT(state.transmitCounters[0], 0u);
    EXPECT_GT(state.receiveCounters[0], 0u);
    EXPECT_EQ(state.receiveCounters[ReceiveCounterCount - 1], 0u);  // the page computes it
}

// Without a network the BSSID query fails: the link state is cleared at once and the counters
// are still asked for.
// XP's stock clock ticks every 15.625 ms: the 200 sleeps of 1 ms before a cycle take 3125 ms.
TEST_F(PollThreadTest, ACycleComesAfterTwoHundredTicks) {
    BootSlots(Computer("[]"));
    ASSERT_EQ(AdapterSlots[0].cycleMilliseconds, 3125u);
    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));
    const ULONGLONG before = LastSequence();

    ASSERT_TRUE(clock->Advance(3124ms));
    std::this_thread::sleep_for(20ms);  // what a cycle set off would have asked by now
    EXPECT_EQ(AdapterSlots[0].Copy().pollCycles, 0u);
    EXPECT_TRUE(OidsSince(before, kAx10).empty());

    ASSERT_TRUE(clock->Advance(1ms));
    EXPECT_TRUE(WaitForCycle(AdapterSlots[0], 0));
}

TEST_F(PollThreadTest, NotAssociatedCycle) {
    BootSlots(Computer("[]"));
    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));
    {
        // What an earlier association would have left.
        SlotLock hold(AdapterSlots[0]);
        AdapterSlots[0].state.associated = 1;
        AdapterSlots[0].state.rssi = -40;
        AdapterSlots[0].state.ssid.SsidLength = 5;
        AdapterSlots[0].state.bssid[0] = 2;
    }
    const ULONGLONG before = LastSequence();

    RunPollCycles(1);

    EXPECT_EQ(OidsSince(before, kAx10),
              Joined(Joined({OID_802_11_BSSID}, kCounterOids), {OID_KS_RADIO_OFF}));
    const AdapterSlotState state = AdapterSlots[0].Copy();
    EXPECT_EQ(state.associated, 0u);
    EXPECT_EQ(state.rssi, RssiNotAssociated);
    EXPECT_EQ(state.channel, 0u);
    EXPECT_EQ(state.ssid.SsidLength, 0u);
    EXPECT_EQ(state.bssid[0], 0);
}

// Another maker's adapter answers no private OID: the unchecked channel query leaves
// 0xFFFFFFFF, the maker's time-out counters read 0, and the radio state is left alone.
TEST_F(PollThreadTest, FailedUncheckedQueriesLeaveAllOnes) {
    BootSlots(Computer(kLobby));
    clock->Advance(3s);
    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kForeign, kForeignMac));
    RunPollCycles(2);

    const AdapterSlotState state = AdapterSlots[0].Copy();
    EXPECT_EQ(state.associated, 1u);
    EXPECT_EQ(state.channel, 0xFFFFFFFFu);
    EXPECT_GT(state.transmitCounters[0], 0u);
    EXPECT_EQ(state.transmitCounters[17], 0u);
    EXPECT_EQ(state.transmitCounters[18], 0u);
    EXPECT_EQ(state.radioOff, 1);
    EXPECT_EQ(RadioStateChanged.load(), 0u);
}

// An adapter that went away fails every request, OID_GEN_XMIT_OK included: the counters of that
// cycle are all 0. A reopen that fails leaves handle 0, and no request reaches any adapter.
TEST_F(PollThreadTest, VanishedAdapterGivesZeroCounters) {
    BootSlots(Computer(kLobby));
    clock->Advance(3s);
    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));
    RunPollCycles(3);
    ASSERT_GT(AdapterSlots[0].Copy().transmitCounters[0], 0u);

    ASSERT_TRUE(computer->Unplug(kAx10));
    RunPollCycles(1);
    AdapterSlotState state = AdapterSlots[0].Copy();
    EXPECT_EQ(state.associated, 0u);
    EXPECT_EQ(state.rssi, RssiNotAssociated);
    for (ULONG counter : state.transmitCounters) {
        EXPECT_EQ(counter, 0u);
    }
    for (ULONG counter : state.receiveCounters) {
        EXPECT_EQ(counter, 0u);
    }

    ReopenSlot(AdapterSlots[0]);
    EXPECT_EQ(AdapterSlots[0].Copy().handle, 0);
    const ULONGLONG before = LastSequence();
    RunPollCycles(2);
    EXPECT_EQ(LastSequence(), before);
    EXPECT_EQ(AdapterSlots[0].Copy().transmitCounters[0], 0u);
}

// A reopen of a present adapter gives a working handle again.
TEST_F(PollThreadTest, ReopenKeepsPolling) {
    BootSlots(Computer(kLobby));
    clock->Advance(3s);
    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));
    const W32N_HANDLE first = AdapterSlots[0].Copy().handle;

    ReopenSlot(AdapterSlots[0]);
    const W32N_HANDLE second = AdapterSlots[0].Copy().handle;
    EXPECT_NE(second, first);
    EXPECT_NE(second, 0);
    RunPollCycles(1);
    EXPECT_EQ(AdapterSlots[0].Copy().associated, 1u);
}

// Switching the radio from elsewhere shows in the next cycle and raises the flag the Config
// page watches; a cycle without a change leaves the flag alone.
TEST_F(PollThreadTest, RadioStateChangeIsNoticed) {
    BootSlots(Computer(kLobby));
    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));
    RunPollCycles(1);
    ASSERT_EQ(AdapterSlots[0].Copy().radioOff, 0);
    EXPECT_EQ(RadioStateChanged.load(), 0u);

    const W32N_HANDLE adapter = AdapterSlots[0].Copy().handle;
    ASSERT_EQ(NdisSetUlong(adapter, OID_KS_RADIO_OFF, 1), 0u);
    RunPollCycles(1);
    EXPECT_EQ(AdapterSlots[0].Copy().radioOff, 1);
    EXPECT_EQ(RadioStateChanged.load(), 1u);
}

}  // namespace
