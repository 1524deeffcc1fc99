// OpenSlot against the simulated adapters: the requests of an opening in their order, what the
// slot holds afterwards for each model, the stored "DesiredSSID" of every length, and an access
// point recognised at opening.
#include <gtest/gtest.h>

#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "profile_record.h"
#include "registry_value_path.h"
#include "slot_fixture.h"
#include "win32/ndis_oids.h"

namespace {

constexpr const char* kAx10 = "{00000000-0000-0000-0000-0000000B0001}";
constexpr BYTE kAx10Mac[6] = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01};

std::string OneAdapter(const std::string& adapterFields) {
    return R"({"os": {"name": "xp", "servicePack": 2},
      "adapters": [{"mac": "00:0A:1B:00:00:01", "instance": 7, "zeroConfig": false,
                    "driverVersion": "2.1", "driverBuild": 15,
                    "deviceName": "{00000000-0000-0000-0000-0000000B0001}", )" +
           adapterFields + R"(}],
      "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6, "rssi": -52}]})";
}

std::string SsidText(const NDIS_802_11_SSID& ssid) {
    return std::string(reinterpret_cast<const char*>(ssid.Ssid), ssid.SsidLength);
}

using OpenSlotTest = SlotTest;

// Which requests an opening makes depends on the model: the radio-switch item of the AX10 (23)
// and AX20 (24), none on the 802.11b-only model, whose indicator therefore stays unknown (2)
// and whose radio state is not asked for; the channel from "Channel" when stored, otherwise
// from the adapter.
struct OpeningCase {
    const char* name;
    const char* adapterFields;
    std::vector<NDIS_OID> privateRequests;  // what follows the infrastructure mode query
    ULONG adapterId;
    BYTE radioSwitch;
    BYTE channel;
    BYTE radioOff;  // 1, as initialised, unless the radio state was asked for
};

class OpeningOrder : public SlotTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningOrder, RequestsInOrderAndSlotFilled) {
    const OpeningCase& c = GetParam();
    BootSlots(OneAdapter(c.adapterFields));
    clock->Advance(3s);  // associated with Lobby
    const ULONGLONG before = LastSequence();

    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));

    std::vector<NDIS_OID> expected = {
        OID_802_11_NETWORK_TYPES_SUPPORTED, OID_802_11_BSSID_LIST, OID_802_11_NETWORK_TYPE_IN_USE,
        OID_GEN_VENDOR_DRIVER_VERSION,      OID_KS_ADAPTER_ID,     OID_802_11_INFRASTRUCTURE_MODE};
    expected.insert(expected.end(), c.privateRequests.begin(), c.privateRequests.end());
    EXPECT_EQ(OidsSince(before, kAx10), expected);

    const AdapterSlotState state = AdapterSlots[0].Copy();
    EXPECT_EQ(state.open, 1u);
    EXPECT_EQ(state.adapterId, c.adapterId);
    EXPECT_EQ(state.radioSwitch, c.radioSwitch);
    EXPECT_EQ(state.desired.desiredChannel, c.channel);
    EXPECT_EQ(state.channel, c.channel);
    EXPECT_EQ(state.desired.desiredMode, 1);
    EXPECT_EQ(SsidText(state.desired.desiredSsid), "ANY");
    EXPECT_STREQ(state.openedInfo.name, kAx10);
    EXPECT_EQ(state.driverVersion, 0x00020001u);
    EXPECT_EQ(state.driverBuild, c.adapterId != 0 ? 15u : 0u);  // not asked without one
    EXPECT_EQ(state.radioOff, c.radioOff);
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[0]);
    EXPECT_EQ(OpenSlotCount.load(), 1);
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"enable", "notify 6 0"}));
}

const std::vector<NDIS_OID> kAx10Tail = {OID_KS_PRIVATE_READ,         OID_KS_CHANNEL,
                                         OID_KS_RATE_INDEX,           OID_KS_DRIVER_BUILD,
                                         OID_KS_CHANNEL_AVAILABILITY, OID_KS_RADIO_OFF};

INSTANTIATE_TEST_SUITE_P(
    Models, OpeningOrder,
    ::testing::Values(OpeningCase{"AX10", R"("model": "AX10")", kAx10Tail, AdapterIdAX10, 0, 6, 0},
                      OpeningCase{"AX10StoredChannel",
                                  R"("model": "AX10", "parameters": {"Channel": "11"})",
                                  {OID_KS_PRIVATE_READ, OID_KS_RATE_INDEX, OID_KS_DRIVER_BUILD,
                                   OID_KS_CHANNEL_AVAILABILITY, OID_KS_RADIO_OFF},
                                  AdapterIdAX10,
                                  0,
                                  11,
                                  0},
                      OpeningCase{"AX20HardwareSwitch",
                                  R"("model": "AX20", "hardwareSwitch": true)",
                                  {OID_KS_PRIVATE_READ, OID_KS_CHANNEL, OID_KS_RATE_INDEX,
                                   OID_KS_DRIVER_BUILD, OID_KS_CHANNEL_AVAILABILITY},
                                  AdapterIdAX20,
                                  1,
                                  6,
                                  1},
                      // No identifier (a wired adapter answers no private OID): the opening ends
                      // early and no default profile is looked for.
                      OpeningCase{"NoIdentifier", R"("model": "ethernet")", {}, 0, 2, 0, 1},
                      OpeningCase{"Model11b",
                                  R"("model": "11b")",
                                  {OID_KS_CHANNEL, OID_KS_RATE_INDEX, OID_KS_DRIVER_BUILD,
                                   OID_KS_CHANNEL_AVAILABILITY},
                                  AdapterId11b,
                                  2,
                                  6,
                                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored "DesiredSSID" becomes the slot's wish: empty means any network, and at most the
// 32 bytes of the field are taken, so a longer value never runs into desiredMode beside it.
TEST_F(OpenSlotTest, DesiredSsidOfEveryLength) {
    const std::string bytes32(32, 'S');
    struct Case {
        std::string stored;
        std::string expected;
    };
    const Case cases[] = {{"", "ANY"}, {bytes32, bytes32}, {bytes32 + "T", bytes32}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored length " + std::to_string(c.stored.size()));
        BootSlots(
            OneAdapter(R"("model": "AX10", "parameters": {"DesiredSSID": ")" + c.stored + R"("})"));
        ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));
        const AdapterSlotState state = AdapterSlots[0].Copy();
        EXPECT_EQ(SsidText(state.desired.desiredSsid), c.expected);
        EXPECT_EQ(state.desired.desiredMode, 1);
        TearDown();
    }
}

// The default profile is loaded last, over the wishes the opening took from the adapter and
// its stored parameters.
TEST_F(OpenSlotTest, DefaultProfileLoadedLast) {
    BootSlots(OneAdapter(R"("model": "AX10", "parameters": {"DesiredSSID": "Lobby"})"));
    ProfileRecord record{};
    std::memcpy(record.data() + profile_offset::name, "Office", 6);
    const NDIS_802_11_SSID office{6, {'O', 'f', 'f', 'i', 'c', 'e'}};
    std::memcpy(record.data() + profile_offset::ssid, &office, sizeof office);
    record[profile_offset::mode] = 0;
    record[profile_offset::channel] = 3;
    ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\profile0")
                    .Write(REG_BINARY, record.data(), ProfileRecordBytes));
    ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE,
                                  std::string("Software\\Halvo\\Ravlan\\Device\\") + kAx10)
                    .WriteString("Office"));

    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));
    const AdapterSlotState state = AdapterSlots[0].Copy();
    EXPECT_EQ(SsidText(state.desired.desiredSsid), "Office");
    EXPECT_EQ(state.desired.desiredMode, 0);
    EXPECT_EQ(state.desired.desiredChannel, 3);
    EXPECT_EQ(state.channel, 6u);  // what the adapter is on stays
}

// An adapter already working as an access point answers "automatic" (2) to the infrastructure
// mode; the slot then wants access-point operation.
TEST_F(OpenSlotTest, AccessPointAtOpening) {
    BootSlots(OneAdapter(R"("model": "AX10")"));
    const W32N_HANDLE adapter = W32N_OpenAdapterA((std::string("\\Device\\") + kAx10).c_str());
    ASSERT_NE(adapter, W32N_INVALID_HANDLE);
    ASSERT_EQ(NdisSetUlong(adapter, OID_KS_OPERATION_MODE, KsOperationModeAccessPoint), 0u);
    W32N_CloseAdapter(adapter);

    ASSERT_TRUE(BindAndOpen(AdapterSlots[0], kAx10, kAx10Mac));
    EXPECT_EQ(AdapterSlots[0].Copy().desired.desiredMode, 3);
}

// A failed open leaves the slot bound and closed and announces nothing.
TEST_F(OpenSlotTest, FailedOpenChangesNothing) {
    BootSlots(OneAdapter(R"("model": "AX10", "plugged": false)"));
    AdapterInfoRecord info{};
    std::snprintf(info.name, sizeof info.name, "%s", kAx10);
    AdapterSlots[1].state.boundInfo = info;

    EXPECT_FALSE(OpenSlot(host, AdapterSlots[1], info));
    const AdapterSlotState state = AdapterSlots[1].Copy();
    EXPECT_EQ(state.open, 0u);
    EXPECT_EQ(state.handle, -1);
    EXPECT_EQ(AdapterSlots[1].pollThread, nullptr);
    EXPECT_EQ(OpenSlotCount.load(), 0);
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[0]);
    EXPECT_TRUE(host.Take().empty());
}

}  // namespace
