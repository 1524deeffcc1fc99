// The slots against faulty adapters: an AX10 that fails chosen OIDs or answers them with 0xFF
// bytes. Enumeration turns it away when it cannot tell what it is; an opening whose every
// request fails or lies still leaves defined values; the poll cycle keeps the link state when
// the counters fail and keeps a lying SSID inside its field.
#include <gtest/gtest.h>

#include <algorithm>

#include "kestrin_ids.h"
#include "private_oids.h"
#include "slot_fixture.h"
#include "win32/ndis_oids.h"
#include "win32/ntstatus.h"

namespace {

constexpr const char* kFaulty = "{00000000-0000-0000-0000-0000000F0001}";
constexpr const char* kHealthy = "{00000000-0000-0000-0000-0000000F0002}";
constexpr BYTE kFaultyMac[6] = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01};

// A faulty AX10 (instance 7, so enumerated first) and a healthy one beside it, both in reach of
// the network Lobby.
std::string Computer(const std::string& faults) {
    return R"({"os": {"name": "xp", "servicePack": 2},
      "adapters": [
        {"model": "AX10", "mac": "00:0A:1B:00:00:01", "instance": 7, "zeroConfig": false,
         "deviceName": "{00000000-0000-0000-0000-0000000F0001}", "faults": )" +
           faults + R"(},
        {"model": "AX10", "mac": "00:0A:1B:00:00:02", "instance": 8, "zeroConfig": false,
         "deviceName": "{00000000-0000-0000-0000-0000000F0002}"}],
      "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6, "rssi": -52}]})";
}

std::string Quoted(NDIS_OID oid) {
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%08X\"", static_cast<unsigned>(oid));
    return text;
}

std::string OidList(const std::vector<NDIS_OID>& oids) {
    std::string list;
    for (NDIS_OID oid : oids) {
        list += (list.empty() ? "" : ", ") + Quoted(oid);
    }
    return "[" + list + "]";
}

std::string Faults(const std::vector<NDIS_OID>& fail, const std::vector<NDIS_OID>& garbage) {
    return R"({"fail": )" + OidList(fail) + R"(, "garbage": )" + OidList(garbage) + "}";
}

using FaultyAdapterTest = SlotTest;

// An adapter that cannot say it is wireless, or whose identifier cannot be read or is nonsense,
// is not one the utility may use; the healthy adapter behind it is still found.
TEST_F(FaultyAdapterTest, EnumerationTurnsAwayWhatItCannotIdentify) {
    struct Case {
        const char* name;
        std::vector<NDIS_OID> fail;
        std::vector<NDIS_OID> garbage;
    };
    const Case cases[] = {
        {"identifier fails", {OID_KS_ADAPTER_ID}, {}},
        {"physical medium fails", {OID_GEN_PHYSICAL_MEDIUM}, {}},
        {"identifier garbage", {}, {OID_KS_ADAPTER_ID}},
        {"physical medium garbage", {}, {OID_GEN_PHYSICAL_MEDIUM}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootSlots(Computer(Faults(c.fail, c.garbage)));
        AdapterEntry entries[MaxAdapterEntries];
        BYTE count = 0xEE;
        EnumerateAdapters(entries, &count);
        ASSERT_EQ(count, 1);
        EXPECT_STREQ(entries[0].info.name, kHealthy);
        TearDown();
    }
}

// What an opening leaves when every request it makes fails or lies. Failures give zeros, the
// infrastructure mode 1, the channel availability of positions 1 to 14 and, for an AX10 whose
// radio-switch item cannot be read, an indicator of 1 (so the radio state is not asked for).
// Without an identifier the opening ends before the private settings. Garbage is stored as
// answered (the identifier matches no model, so the indicator stays unknown), the mode above 1
// is an access point, and the BSSID list is copied, never walked.
struct OpeningCase {
    const char* name;
    std::vector<NDIS_OID> fail;
    std::vector<NDIS_OID> garbage;
    ULONG adapterId;
    BYTE radioSwitch;
    BYTE desiredMode;
    ULONG channel;
    BYTE desiredRate;
    ULONG driverVersion;
    ULONG driverBuild;
    BYTE listByte;  // the lists' counts and the BSSID list's first item, every byte
    BYTE desiredNetworkType;
    int usablePositions;  // availability: positions 1 to n are 1 (0xFF for garbage), the rest 0
    BYTE availabilityByte;
};

class FaultyOpening : public SlotTest, public ::testing::WithParamInterface<OpeningCase> {};

const std::vector<NDIS_OID> kOpeningOids = {OID_802_11_NETWORK_TYPES_SUPPORTED,
                                            OID_802_11_BSSID_LIST,
                                            OID_802_11_NETWORK_TYPE_IN_USE,
                                            OID_GEN_VENDOR_DRIVER_VERSION,
                                            OID_KS_ADAPTER_ID,
                                            OID_802_11_INFRASTRUCTURE_MODE,
                                            OID_KS_PRIVATE_READ,
                                            OID_KS_CHANNEL,
                                            OID_KS_RATE_INDEX,
                                            OID_KS_DRIVER_BUILD,
                                            OID_KS_CHANNEL_AVAILABILITY};

std::vector<NDIS_OID> OpeningOidsBut(NDIS_OID left) {
    std::vector<NDIS_OID> oids = kOpeningOids;
    oids.erase(std::find(oids.begin(), oids.end(), left));
    return oids;
}

TEST_P(FaultyOpening, LeavesDefinedValuesAndPollsOn) {
    const OpeningCase& c = GetParam();
    BootSlots(Computer(Faults(c.fail, c.garbage)));
    const ULONGLONG before = LastSequence();

    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kFaulty, kFaultyMac));

    const AdapterSlotState state = AdapterSlots[0].Copy();
    EXPECT_EQ(state.open, 1u);
    EXPECT_EQ(state.adapterId, c.adapterId);
    EXPECT_EQ(state.radioSwitch, c.radioSwitch);
    EXPECT_EQ(state.radioOff, 1);  // as initialised: the radio state was not asked for
    EXPECT_EQ(state.desired.desiredMode, c.desiredMode);
    EXPECT_EQ(state.channel, c.channel);
    EXPECT_EQ(state.desired.desiredChannel, static_cast<BYTE>(c.channel));
    EXPECT_EQ(state.desired.desiredRate, c.desiredRate);
    EXPECT_EQ(state.driverVersion, c.driverVersion);
    EXPECT_EQ(state.driverBuild, c.driverBuild);
    EXPECT_EQ(state.desired.desiredNetworkType, c.desiredNetworkType);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.desired.desiredSsid.Ssid),
                          state.desired.desiredSsid.SsidLength),
              "ANY");
    // The count of the supported types and of the list's items, and the list's first item.
    for (ULONG offset = 0; offset < 4; ++offset) {
        ASSERT_EQ(state.networkTypesSupported[offset], c.listByte) << offset;
    }
    for (ULONG offset = 0; offset < 4 + NDIS_WLAN_BSSID_EX_FIXED_SIZE; ++offset) {
        ASSERT_EQ(state.bssidList[offset], c.listByte) << offset;
    }
    for (int position = 1; position <= 56; ++position) {
        EXPECT_EQ(state.channelAvailability[position - 1],
                  position <= c.usablePositions ? c.availabilityByte : 0)
            << position;
    }

    // The adapter's trace holds every request of the opening with the status it got.
    TraceFilter filter;
    filter.adapter = kFaulty;
    filter.afterSequence = before;
    for (const TraceEntry& entry : computer->TraceSnapshotOf(filter).entries) {
        const bool failed = std::find(c.fail.begin(), c.fail.end(), entry.oid) != c.fail.end();
        EXPECT_EQ(entry.status, failed ? NDIS_STATUS_FAILURE : NDIS_STATUS_SUCCESS)
            << std::hex << entry.oid;
    }

    clock->Advance(3s);  // the adapter associates with Lobby
    RunPollCycles(2);
    EXPECT_EQ(AdapterSlots[0].Copy().associated, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FaultyOpening,
    ::testing::Values(OpeningCase{"EveryOneFailsButTheIdentifier",
                                  OpeningOidsBut(OID_KS_ADAPTER_ID),
                                  {},
                                  AdapterIdAX10,
                                  1,
                                  1,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  14,
                                  1},
                      OpeningCase{
                          "EveryOneFails", kOpeningOids, {}, 0, 2, 1, 0, 12, 0, 0, 0, 0, 0, 0},
                      OpeningCase{"EveryOneAnswersGarbage",
                                  {},
                                  kOpeningOids,
                                  0xFFFFFFFF,
                                  2,
                                  3,
                                  0xFF,
                                  0xFF,
                                  0xFFFFFFFF,
                                  0xFFFFFFFF,
                                  0xFF,
                                  0xFF,
                                  56,
                                  0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

// One poll cycle against an associated adapter that fails the first counter or lies about the
// SSID: the link state is kept either way; the counters are all 0 without OID_GEN_XMIT_OK, and
// an SSID length above 32 is stored as 32.
TEST_F(FaultyAdapterTest, PollCycleKeepsTheLinkStateThroughFaults) {
    struct Case {
        const char* name;
        std::vector<NDIS_OID> fail;
        std::vector<NDIS_OID> garbage;
        std::string ssid;  // as stored
        bool countersZero;
    };
    const Case cases[] = {
        {"counters fail", {OID_GEN_XMIT_OK}, {}, "Lobby", true},
        {"ssid garbage", {}, {OID_802_11_SSID}, std::string(32, '\xFF'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootSlots(Computer(Faults(c.fail, c.garbage)));
        clock->Advance(3s);  // associated with Lobby
        ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kFaulty, kFaultyMac));
        RunPollCycles(2);
        const ULONGLONG before = LastSequence();
        RunPollCycles(1);

        const AdapterSlotState state = AdapterSlots[0].Copy();
        EXPECT_EQ(state.associated, 1u);
        EXPECT_EQ(state.channel, 6u);
        EXPECT_GT(state.rssi, -100);
        ASSERT_EQ(state.ssid.SsidLength, c.ssid.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.ssid.Ssid), c.ssid.size()),
                  c.ssid);
        const bool allZero =
            std::all_of(std::begin(state.transmitCounters), std::end(state.transmitCounters),
                        [](ULONG value) { return value == 0; }) &&
            std::all_of(std::begin(state.receiveCounters), std::end(state.receiveCounters),
                        [](ULONG value) { return value == 0; });
        EXPECT_EQ(allZero, c.countersZero);
        if (c.countersZero) {
            // Nothing but the radio state is asked after the failed first counter.
            const std::vector<NDIS_OID> oids = OidsSince(before, kFaulty);
            ASSERT_GE(oids.size(), 2u);
            EXPECT_EQ(oids[oids.size() - 2], OID_GEN_XMIT_OK);
            EXPECT_EQ(oids.back(), OID_KS_RADIO_OFF);
        }
        TearDown();
    }
}

}  // namespace
