// The tray's adapter monitor, one pass at a time on the test's thread against an in-process
// computer on the manual clock: what it reports to the window, what it opens, and the requests
// of auto-connect as the adapters' trace records them (the pass's own wait is the thread's,
// tested with the window).
#include <gtest/gtest.h>

#include <chrono>

#include "afx/controls/control_messages.h"
#include "private_oids.h"
#include "registry_value_path.h"
#include "tray_apply.h"
#include "tray_fixture.h"
#include "tray_plug_thread.h"
#include "win32/ndis_oids.h"
#include "win32/window.h"

namespace {

using namespace std::chrono_literals;

// What the applying of the built-in or a profile's infrastructure settings sets, open system and
// WEP off: the network type, the mode, the authentication, the four keys removed, the WEP status,
// rate, power, thresholds, and last the SSID.
const std::vector<NDIS_OID> kOpenInfrastructureSets = {OID_802_11_NETWORK_TYPE_IN_USE,
                                                       OID_802_11_INFRASTRUCTURE_MODE,
                                                       OID_802_11_AUTHENTICATION_MODE,
                                                       OID_802_11_REMOVE_WEP,
                                                       OID_802_11_REMOVE_WEP,
                                                       OID_802_11_REMOVE_WEP,
                                                       OID_802_11_REMOVE_WEP,
                                                       OID_802_11_WEP_STATUS,
                                                       OID_KS_RATE_INDEX,
                                                       OID_802_11_POWER_MODE,
                                                       OID_802_11_RTS_THRESHOLD,
                                                       OID_802_11_FRAGMENTATION_THRESHOLD,
                                                       OID_802_11_SSID};

class TrayMonitorTest : public TrayComputerTest {
  protected:
    void Start(const std::string& scenario) {
        Boot(scenario);
        InitCommonControls();
        owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        monitor = std::make_unique<tray::CPlugThread>();
        monitor->SetOwner(owner, &hidden);
    }
    void TearDown() override {
        monitor.reset();
        if (owner != nullptr) {
            DestroyWindow(owner);
        }
        TrayComputerTest::TearDown();
    }
    // The presence reports (wParam of WM_USER + 1 with lParam 0x99) since the last call.
    std::vector<WPARAM> Reports() {
        std::vector<WPARAM> reports;
        MSG message;
        while (PeekMessageA(&message, owner, WM_USER + 1, WM_USER + 1, PM_REMOVE)) {
            EXPECT_EQ(message.lParam, 0x99);
            reports.push_back(message.wParam);
        }
        return reports;
    }
    void AutoConnectWithDefault(const char* device, const StoredProfile& profile,
                                const std::string& defaultName) {
        ASSERT_TRUE(WriteProfileRecord(0, MakeProfileRecord(profile)));
        ASSERT_TRUE(WriteDefaultProfileName(device, defaultName));
        ASSERT_TRUE(WriteAutoConnect(1));
    }

    HWND owner = nullptr;
    std::atomic<ULONG> hidden{0};
    std::unique_ptr<tray::CPlugThread> monitor;
};

TEST_F(TrayMonitorTest, WithoutAnAdapterOfTheMakerTheIconIsRemovedOnEveryPass) {
    // Unplugged, another maker's and a wired adapter: none counts.
    Start(TrayScenario({TrayAdapter(1, false), TrayAdapter(2, true, "foreign"),
                        TrayAdapter(3, true, "ethernet")}));
    ASSERT_TRUE(WriteAutoConnect(1));
    const ULONGLONG before = LastSequence();
    monitor->Pass();
    monitor->Pass();
    EXPECT_EQ(Reports(), (std::vector<WPARAM>{1, 1}));
    EXPECT_TRUE(SetsSince(before).empty());
    // The foreign adapter is asked for its medium and identifier only; the wired one for its
    // medium.
    EXPECT_EQ(OidsSince(before, "{00000000-0000-0000-0000-0000000B0003}"),
              (std::vector<NDIS_OID>{OID_GEN_PHYSICAL_MEDIUM, OID_GEN_PHYSICAL_MEDIUM}));
}

TEST_F(TrayMonitorTest, APresentAdapterIsShownOpenedForThePassAndClosedAgain) {
    Start(TrayScenario({TrayAdapter(1)}));
    const ULONGLONG before = LastSequence();
    monitor->Pass();
    EXPECT_EQ(Reports(), std::vector<WPARAM>{0});
    // Found (medium, identifier, address), then opened for the pass (identifier); auto-connect
    // is off, so nothing is set.
    EXPECT_EQ(OidsSince(before, kFirstDevice),
              (std::vector<NDIS_OID>{OID_GEN_PHYSICAL_MEDIUM, OID_KS_ADAPTER_ID,
                                     OID_802_3_CURRENT_ADDRESS, OID_KS_ADAPTER_ID}));
    const TraySlot& slot = monitor->Slot(0);
    EXPECT_EQ(slot.open, 0u);
    EXPECT_EQ(slot.handle, W32N_INVALID_HANDLE);
    EXPECT_STREQ(slot.registryInfo.name, kFirstDevice);
    EXPECT_EQ(slot.macAddress[5], 1);

    hidden.store(1);  // "Hide Tray Icon": the monitor keeps asking for removal
    monitor->Pass();
    EXPECT_EQ(Reports(), std::vector<WPARAM>{1});
}

TEST_F(TrayMonitorTest, RemovingOneOfTwoAdaptersGivesOnePassWithoutOpeningOrReporting) {
    Start(TrayScenario({TrayAdapter(1), TrayAdapter(2)}));
    ASSERT_TRUE(WriteAutoConnect(1));
    monitor->Pass();
    EXPECT_EQ(Reports(), std::vector<WPARAM>{0});

    ASSERT_TRUE(computer->Unplug("00:0A:1B:00:00:02").ok);
    ASSERT_TRUE(clock->RunUntilIdle());
    ULONGLONG before = LastSequence();
    monitor->Pass();
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(OidsSince(before, kFirstDevice),
              (std::vector<NDIS_OID>{OID_GEN_PHYSICAL_MEDIUM, OID_KS_ADAPTER_ID,
                                     OID_802_3_CURRENT_ADDRESS}))
        << "found, never opened";

    before = LastSequence();
    monitor->Pass();
    EXPECT_EQ(Reports(), std::vector<WPARAM>{0});
    const std::vector<NDIS_OID> oids = OidsSince(before, kFirstDevice);
    ASSERT_GE(oids.size(), 4u);
    EXPECT_EQ(oids[3], OID_KS_ADAPTER_ID) << "found and opened again";
}

TEST_F(TrayMonitorTest, AutoConnectOffSetsNothingWhateverTheStoreSays) {
    Start(TrayScenario({TrayAdapter(1)}));
    AutoConnectWithDefault(kFirstDevice, {"Work", "Office", 1, 0, 1, 0, {"0a1b2c3d4e"}}, "Work");
    // Off, and an AutoConnect value of another type whose first byte is not 1.
    for (const auto& [type, data] : std::vector<std::pair<DWORD, std::string>>{
             {REG_DWORD, std::string("\0\0\0\0", 4)}, {REG_SZ, std::string("1\0", 2)}}) {
        ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\AutoConnect")
                        .Write(type, data.data(), static_cast<DWORD>(data.size())));
        const ULONGLONG before = LastSequence();
        monitor->Pass();
        EXPECT_EQ(Reports(), std::vector<WPARAM>{0});
        EXPECT_TRUE(SetsSince(before).empty()) << type;
    }
}

TEST_F(TrayMonitorTest, ADefaultProfileIsFollowedOnceAndThenLeftAloneOnEveryPass) {
    Start(TrayScenario({TrayAdapter(1)}, R"(
      {"ssid": "Office", "bssid": "02:10:00:00:00:02", "channel": 11, "wepKey": "0a1b2c3d4e",
       "authentication": "shared"})"));
    AutoConnectWithDefault(kFirstDevice, {"Work", "Office", 1, 0, 1, 2, {"", "", "0a1b2c3d4e"}},
                           "Work");
    ULONGLONG before = LastSequence();
    monitor->Pass();
    const std::vector<TraceEntry> entries = EntriesSince(before, kFirstDevice);
    std::vector<NDIS_OID> sets;
    std::vector<BYTE> addedKey;
    for (const TraceEntry& entry : entries) {
        if (entry.type == TraceRequestType::Set) {
            sets.push_back(entry.oid);
            if (entry.oid == OID_802_11_ADD_WEP) {
                addedKey = entry.data;
            }
        }
    }
    EXPECT_EQ(sets,
              (std::vector<NDIS_OID>{
                  OID_802_11_NETWORK_TYPE_IN_USE, OID_802_11_INFRASTRUCTURE_MODE,
                  OID_802_11_AUTHENTICATION_MODE, OID_802_11_REMOVE_WEP, OID_802_11_REMOVE_WEP,
                  OID_802_11_ADD_WEP, OID_802_11_REMOVE_WEP, OID_802_11_WEP_STATUS,
                  OID_KS_RATE_INDEX, OID_802_11_POWER_MODE, OID_802_11_RTS_THRESHOLD,
                  OID_802_11_FRAGMENTATION_THRESHOLD, OID_802_11_SSID}));
    // Key 2, the transmit key: Length 17, index with bit 31, five bytes and the trailing zero.
    // The trace shows a mark for each byte after the header; that the key was descrambled and
    // read as hexadecimal shows in the association below.
    EXPECT_EQ(addedKey, (std::vector<BYTE>{17, 0, 0, 0, 2, 0, 0, 0x80, 5, 0, 0, 0, kTraceKeyMark,
                                           kTraceKeyMark, kTraceKeyMark, kTraceKeyMark,
                                           kTraceKeyMark, kTraceKeyMark}));

    ASSERT_TRUE(clock->Advance(3s));
    ASSERT_EQ(AssociatedSsid(kFirstDevice), "Office");
    for (int pass = 0; pass < 3; ++pass) {
        before = LastSequence();
        monitor->Pass();
        EXPECT_TRUE(SetsSince(before).empty()) << "pass " << pass;
    }
}

// The default profile's name matches only letter for letter; otherwise, or with no profile, the
// built-in settings ("ANY") apply: an adapter associated in infrastructure mode is left alone.
struct MatchCase {
    const char* defaultName;
    bool followsProfile;
};
class DefaultProfileMatch : public TrayMonitorTest,
                            public ::testing::WithParamInterface<MatchCase> {};

TEST_P(DefaultProfileMatch, OnlyAnExactNameIsFollowed) {
    Start(TrayScenario({TrayAdapter(1)}));
    ASSERT_TRUE(clock->Advance(3s));
    ASSERT_EQ(AssociatedSsid(kFirstDevice), "Lobby");  // on its own, to the open network
    AutoConnectWithDefault(kFirstDevice, {"Work", "Office", 1, 0, 1, 0, {"0a1b2c3d4e"}},
                           GetParam().defaultName);
    const ULONGLONG before = LastSequence();
    monitor->Pass();
    EXPECT_EQ(SetsSince(before).empty(), !GetParam().followsProfile);
    ASSERT_TRUE(clock->Advance(3s));
    EXPECT_EQ(AssociatedSsid(kFirstDevice), GetParam().followsProfile ? "Office" : "Lobby");
}

INSTANTIATE_TEST_SUITE_P(Names, DefaultProfileMatch,
                         ::testing::Values(MatchCase{"Work", true}, MatchCase{"work", false},
                                           MatchCase{"", false}, MatchCase{"Home", false}),
                         [](const ::testing::TestParamInfo<MatchCase>& info) {
                             const std::string name = info.param.defaultName;
                             return name.empty() ? std::string("NoName") : name;
                         });

TEST_F(TrayMonitorTest, TheBuiltInSettingsJoinAnyNetworkWhenNotAssociated) {
    // Nothing in the air at first: the adapter is not associated, so "ANY" is sent as length 0.
    Start(TrayScenario({TrayAdapter(1)}, R"(
      {"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6, "rssi": -52})"));
    ASSERT_TRUE(WriteAutoConnect(1));
    ASSERT_TRUE(computer->Unplug("00:0A:1B:00:00:01").ok);
    ASSERT_TRUE(computer->Plug("00:0A:1B:00:00:01").ok);
    ASSERT_TRUE(clock->RunUntilIdle());
    const ULONGLONG before = LastSequence();
    monitor->Pass();
    std::vector<BYTE> ssid;
    for (const TraceEntry& entry : EntriesSince(before, kFirstDevice)) {
        if (entry.type == TraceRequestType::Set && entry.oid == OID_802_11_SSID) {
            ssid = entry.data;
        }
    }
    EXPECT_EQ(SetsSince(before), kOpenInfrastructureSets);
    ASSERT_GE(ssid.size(), 4u);
    EXPECT_EQ(ssid[0], 0);  // SsidLength 0: any network
}

TEST_F(TrayMonitorTest, ATruncatedProfileRecordIsNoProfile) {
    Start(TrayScenario({TrayAdapter(1)}));
    ASSERT_TRUE(clock->Advance(3s));
    const ProfileRecord whole = MakeProfileRecord({"Work", "Office", 1, 0, 1, 0, {"0a1b2c3d4e"}});
    ASSERT_TRUE(RegistryValuePath(HKEY_LOCAL_MACHINE, "Software\\Halvo\\Ravlan\\profile0")
                    .Write(REG_BINARY, whole.data(), 100));
    ASSERT_TRUE(WriteDefaultProfileName(kFirstDevice, "Work"));
    ASSERT_TRUE(WriteAutoConnect(1));
    const ULONGLONG before = LastSequence();
    monitor->Pass();
    EXPECT_TRUE(SetsSince(before).empty()) << "the built-in settings leave Lobby alone";
    EXPECT_EQ(monitor->Slot(0).desired.desiredSsid.SsidLength, 3u);
}

// Key texts: the key bytes themselves, or hexadecimal pairs of either case (another character
// reads as 0); any other length is left out.
TEST(TrayWepKeyRecord, LengthsDecideHowTheTextIsRead) {
    struct Case {
        std::string text;
        std::vector<BYTE> key;  // empty: does not convert
    };
    const std::vector<Case> cases = {
        {"abcde", {'a', 'b', 'c', 'd', 'e'}},
        {"0A1b2C3d4E", {0x0a, 0x1b, 0x2c, 0x3d, 0x4e}},
        {"zz1b2c3d4e", {0x00, 0x1b, 0x2c, 0x3d, 0x4e}},
        {"abcdefghijklm",
         std::vector<BYTE>({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'})},
        {std::string(26, 'f'), std::vector<BYTE>(13, 0xff)},
        {std::string(29, 'x'), std::vector<BYTE>(29, 'x')},
        {std::string(58, '1'), std::vector<BYTE>(29, 0x11)},
        {"", {}},
        {"abcd", {}},
        {"0a1b2c3d4e5", {}},
        {std::string(127, 'a'), {}},
    };
    for (const Case& c : cases) {
        char text[128] = {};
        std::memcpy(text, c.text.data(), c.text.size());
        const auto record = TrayWepKeyRecord(text, sizeof text, 1, false);
        if (c.key.empty()) {
            EXPECT_FALSE(record) << c.text;
            continue;
        }
        ASSERT_TRUE(record) << c.text;
        std::vector<BYTE> expected = {static_cast<BYTE>(c.key.size() + 12), 0, 0, 0, 1, 0, 0, 0,
                                      static_cast<BYTE>(c.key.size()),      0, 0, 0};
        expected.insert(expected.end(), c.key.begin(), c.key.end());
        expected.push_back(0);
        EXPECT_EQ(*record, expected) << c.text;
    }
    // A full 128-byte field without a NUL is read no further than the field.
    char full[128];
    std::memset(full, 'a', sizeof full);
    EXPECT_FALSE(TrayWepKeyRecord(full, sizeof full, 0, true));
    char transmit[128] = "abcde";
    EXPECT_EQ((*TrayWepKeyRecord(transmit, sizeof transmit, 3, true))[7], 0x80);
}

}  // namespace
